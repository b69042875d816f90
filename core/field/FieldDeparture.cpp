// The field's departure for another program (a battle, the world map, the arena, a script's program):
// the snapshot of the field for a battle that comes back to this map, the departure's preparation and the
// request to the host.

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldSession.h"
#include "core/field/Walkmesh.h"
#include "core/graphics/Sprite.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"

#include <array>
#include <cstddef>
#include <utility>

namespace Varnoth
{
namespace
{

// The request kinds that leave the field.
constexpr std::uint8_t DepartForBattle = 1;
constexpr std::uint8_t DepartForWorldMap = 2;
constexpr std::uint8_t DepartForArena = 3;
constexpr std::uint8_t DepartForScriptProgram = 4;

// The programs the host starts: the battle, the world map and the arena.
constexpr std::uint8_t BattleProgram = 2;
constexpr std::uint8_t WorldMapProgram = 3;
constexpr std::uint8_t ArenaProgram = 4;

// A random encounter's battle asks the battle program for this value in the request's bytes 8-9.
constexpr std::uint16_t RandomEncounterWord = 29;

// What the snapshot saves where the field has no party sprites.
constexpr std::int32_t NoPartySpriteCode = 255;

// The game state's location for the program that comes back to this map: its extra word the field song
// that plays now, its parameter state word 1.
void StoreDepartureLocation(FFieldState& state)
{
    if (state.GameState == nullptr)
        return;
    const std::int32_t song = state.SoundPlayer != nullptr ? state.SoundPlayer->CurrentSong() : FieldSongNone;
    SetLocationExtra(*state.GameState, static_cast<std::uint16_t>(static_cast<std::uint32_t>(song) & 0xFFFF));
    SetLocationParam(*state.GameState, GetStateWord(*state.GameState, 1));
}

// The truth values that the field keeps as bools, as the snapshot's bytes.
constexpr std::uint8_t TruthByte(bool value) noexcept
{
    return value ? 1 : 0;
}

// An actor's record as the snapshot saves it: an actor without one saves what a record of kind flags 0
// holds.
FFieldActorSave SaveActor(const FFieldState& state, std::size_t actor, const FSprite& sprite)
{
    FFieldActorSave save;
    if (actor < state.Actors.size())
    {
        save.Rotation = state.Actors[actor].Rotation;
        save.KindFlags = state.Actors[actor].Flags;
    }
    save.Sprite = FSpriteSnapshot(sprite);
    save.Script = state.ActorScripts[actor];
    return save;
}

} // namespace

FOptionalError SaveFieldForBattle(const FFieldState& state, IActorModelSystem* models,
                                  FFieldSnapshot& snapshot)
{
    snapshot.ScriptChecksum = state.MapChecksum;
    snapshot.Actors.resize(state.ActorScripts.size());
    if (state.Walkmesh != nullptr)
        snapshot.WalkmeshAttributes = state.Walkmesh->Attributes;
    else
        snapshot.WalkmeshAttributes.clear();
    snapshot.Variables = state.Variables;
    snapshot.Camera = state.Camera;
    snapshot.Screen = TakeSnapshotScreen(state.Screen);
    snapshot.Encounter = state.Encounter;
    snapshot.PadMask = state.PadMask;
    snapshot.ReverseControls = TruthByte(state.ReverseControls);
    snapshot.FollowMode = TruthByte(state.FollowMode);
    snapshot.FollowTight = TruthByte(state.FollowTight);
    snapshot.LeaderChanged = TruthByte(state.LeaderChanged);
    snapshot.MoveSettings = state.MoveSettings;
    snapshot.ConstantWord = state.ConstantWord;
    snapshot.ExtraByteWord = static_cast<std::uint16_t>(state.TickRan | state.TickByte << 8);
    snapshot.ScriptWords = {state.ScriptWords.Listener, state.ScriptWords.Range, state.ScriptWords.KeepMask};
    snapshot.GearCount = state.GearCount;
    snapshot.GearModelWords = state.GearModelWords;
    snapshot.GearLastAnimations = state.GearLastAnimations;
    snapshot.GearBaseScales = state.GearBaseScales;
    snapshot.GearTexturePageOffsets = state.GearTexturePageOffsets;
    snapshot.GearChannelCount = state.GearChannelCount;
    snapshot.PlayerLock = state.PlayerLock;
    snapshot.MenuDisabled = state.MenuDisabled;
    snapshot.HudHidden = state.HudHidden;
    snapshot.BattleKind = state.BattleKind;
    snapshot.BattleKind2 = state.BattleKind2;
    snapshot.GearModeOverride = state.GearModeOverride;
    snapshot.ModelTurnSpeed = state.ModelTurnSpeed;
    snapshot.PartyGathered = TruthByte(state.PartyGathered);
    snapshot.OpenWindowMask = state.OpenWindowMask;
    snapshot.MessageSpeed = state.MessageSpeed;
    snapshot.ExtraVblanks = state.ExtraVblanks;
    snapshot.LeaderActor = state.LeaderActor;
    snapshot.GearMode = state.GearMode;
    snapshot.PartyGatherCount = state.PartyGatherCount;
    snapshot.LeaderWalk = state.LeaderWalk;
    snapshot.PauseDisabled = state.PauseDisabled;
    for (std::size_t slot = 0; slot < snapshot.PartySpriteCodes.size(); ++slot)
        snapshot.PartySpriteCodes[slot] =
            state.Drawing != nullptr && state.PartySprites != nullptr
                ? state.Drawing->PartySpriteCode(*state.PartySprites, static_cast<std::int32_t>(slot))
                : NoPartySpriteCode;
    snapshot.PartyCharacters = state.PartyCharacters;
    snapshot.PartyActors = state.PartyActors;
    snapshot.PartyGearActors = state.GearActorOf;
    // Flag byte k of the game state: party member k sits in its gear.
    for (std::size_t slot = 0; slot < snapshot.RideFlags.size(); ++slot)
        snapshot.RideFlags[slot] = state.GameState != nullptr
                                       ? GetStateFlagByte(*state.GameState, static_cast<std::int32_t>(slot))
                                       : 0;

    for (std::size_t actor = 0; actor < state.ActorScripts.size(); ++actor)
    {
        const FSprite* sprite =
            models != nullptr ? models->SpriteOf(static_cast<std::int32_t>(actor)) : nullptr;
        if (sprite == nullptr)
            return MakeError("field map ", state.MapNumber, " saves itself for a battle, and actor ", actor,
                             " has no sprite");
        snapshot.Actors[actor] = SaveActor(state, actor, *sprite);
    }
    return std::nullopt;
}

FOptionalError FFieldState::PrepareDeparture(FFieldRequest& request)
{
    // 1-4: what runs on the field stops; the party's sprites are loaded again by the next field.
    Screen.QueueVramRestore();
    if (FOptionalError error = StoreLocation(KeptClock()))
        return error;
    for (std::int32_t slot = 0; slot < ParticleEffectSlots; ++slot)
        StopParticleEffect(Particles, slot);
    StopPositionalSounds();
    CloseAllMessageWindows();
    if (Drawing != nullptr && PartySprites != nullptr)
        Drawing->SetPartySpritesLoadedFor(*PartySprites, 0);

    // 5: what the next program needs.
    switch (request.Kind)
    {
    case DepartForBattle:
    {
        if (LeaderActor >= ActorScripts.size())
            return MakeError("the field leaves for a battle, and its leader, actor ", LeaderActor,
                             ", has no script state");
        SyncSystemVariables(ActorScripts[LeaderActor]);
        StoreDepartureLocation(*this);
        const bool random = BattleIsRandom != 0;
        request.Target = BattleProgram;
        request.Flag3 = TruthByte(BattleRequest.ThenMap == 0);
        request.Value4 = BattleNumber;
        request.Value5 = random ? BattleKind : BattleRequest.BattleKindCopy;
        request.Flag6 = BattleIsRandom;
        request.Word8 = random ? RandomEncounterWord : 0;
        break;
    }
    case DepartForWorldMap:
        request.Target = WorldMapProgram;
        break;
    case DepartForArena:
    {
        StoreDepartureLocation(*this);
        const std::array<std::uint8_t, 6>& arena = BattleRequest.ArenaBytes;
        request.Target = ArenaProgram;
        request.Flag3 = 1;
        request.Value10 = std::uint32_t{arena[0]} | std::uint32_t{arena[1]} << 8 |
                          std::uint32_t{arena[2]} << 16 | std::uint32_t{arena[3]} << 24;
        request.Word14 = static_cast<std::uint16_t>(arena[4] | arena[5] << 8);
        break;
    }
    case DepartForScriptProgram:
    {
        const std::uint8_t program = static_cast<std::uint8_t>(BattleRequest.Program & 0xFF);
        request.Target = static_cast<std::uint8_t>(program & 0x7F);
        request.Flag2 = static_cast<std::uint8_t>(program >> 7);
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

FOptionalError FFieldSession::PostDepartureRequest(FFieldRequest request)
{
    // A battle that comes back to this map, and an arena bout, keep the field to rebuild it after.
    if ((request.Kind == DepartForBattle && State.BattleRequest.ThenMap == 0) ||
        request.Kind == DepartForArena)
    {
        FFieldSnapshot saved;
        if (FOptionalError error = SaveFieldForBattle(State, ActorModels.get(), saved))
            return error;
        Snapshot = std::move(saved);
        HasSnapshot = true;
    }
    if (FOptionalError error = State.PrepareDeparture(request))
        return error;
    PostRequest(request, 0, 0);
    return std::nullopt;
}

FOptionalError FFieldSession::SaveSnapshot(FFieldSnapshot& out)
{
    return SaveFieldForBattle(State, ActorModels.get(), out);
}

} // namespace Varnoth
