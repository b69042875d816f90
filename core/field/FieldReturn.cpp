// The return from a battle: the map entered again is rebuilt from the snapshot the departure kept, in
// three steps that the entry calls in order. The first, right after the map is loaded, checks that the
// snapshot belongs to this map and puts the saved field back; the second, while the party is placed, the
// sprites' saved states; the third, at the end of the entry, the map's return script and the gears.
//
// A snapshot may come from a save state: its values are taken as they are, and the steps that read them
// later refuse what they cannot take. Nothing here indexes by a saved value without its bounds.

#include "core/field/FieldSession.h"

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldMovement.h"
#include "core/graphics/SpriteEngine.h"
#include "core/state/GameState.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The first flag word's walk masks: 0x200 moves as a gear, 0x400 on foot, 0x100 the third.
constexpr std::uint32_t WalkMaskOther = 0x100;
constexpr std::uint32_t WalkMaskGear = 0x200;
constexpr std::uint32_t WalkMaskFoot = 0x400;
// The actor record's kind flag of a gear whose member sits in it.
constexpr std::uint16_t GearRecordBoarded = 0x20;

// The kept sprite request: bit 7 of its value byte marks a body from one of the map's sprite files; the
// flags byte holds the palette in bits 0-3 and the no-start flag in bit 4.
constexpr std::uint8_t RequestFromMapFile = 0x80;
constexpr std::uint8_t RequestPaletteMask = 0x0F;
constexpr std::uint32_t RequestNoStartShift = 4;

// The model words that the texture opcodes write: bits 16-17 of the first say which sets are in use (1
// the first alone, 2 both), bits 18-27 hold the first set's page x; the second holds the first set's
// colour row in bits 0-8, the second set's page x in bits 9-18 and its colour row in bits 19-27.
constexpr std::uint32_t SetsInUseShift = 16;
constexpr std::uint32_t SetsInUseMask = 3;
constexpr std::uint32_t FirstPageXShift = 18;
constexpr std::uint32_t SecondPageXShift = 9;
constexpr std::uint32_t SecondRowShift = 19;
constexpr std::uint32_t PageXMask = 0x3FF;
constexpr std::uint32_t RowMask = 0x1FF;

// The map's return-from-battle entry of its first actor.
constexpr std::int32_t ReturnEntry = 2;
// The leader standing on a platform is lifted by this much (16.16) before the first frame.
constexpr std::int32_t PlatformLift = 8;
// The scenery drift's mode without its on bit.
constexpr std::uint8_t SceneryModeMask = 0x7F;
constexpr std::uint16_t AxisWordTurnBits = 0x3;

std::uint8_t RideFlag(const FGameState* game, std::int32_t slot) noexcept
{
    return game != nullptr ? GetStateFlagByte(*game, slot) : 0;
}

FFieldActorScript* ScriptAt(FFieldState& state, std::size_t actor) noexcept
{
    return actor < state.ActorScripts.size() ? &state.ActorScripts[actor] : nullptr;
}

FFieldActor* RecordAt(FFieldState& state, std::size_t actor) noexcept
{
    return actor < state.Actors.size() ? &state.Actors[actor] : nullptr;
}

void ReplaceControlBits(FFieldActorScript& script, std::uint32_t cleared, std::uint32_t set) noexcept
{
    script.SetControlFlags((script.ControlFlags() & ~cleared) | set);
}

// Steps 6 and 7: the saved camera but for the members the map entry made, and the saved screen block.
void RestoreCameraAndScreen(const FFieldSnapshot& snapshot, FFieldState& state)
{
    const FFieldCamera entered = state.Camera;
    FFieldCamera& camera = state.Camera;
    camera = snapshot.Camera;
    camera.SceneRotationMatrix = entered.SceneRotationMatrix;
    camera.TargetHeightTaken = entered.TargetHeightTaken;
    camera.FrameCounter = entered.FrameCounter;
    camera.CatchUpCounter = entered.CatchUpCounter;
    camera.Pitch = entered.Pitch;
    camera.View = entered.View;
    state.ViewVectors = snapshot.Camera.DerivedViews[0];

    const FFieldSnapshotScreen& saved = snapshot.Screen;
    FFieldScreen& screen = state.Screen;
    screen.ClearColour = saved.ClearColour;
    screen.Word12 = saved.Word12;
    screen.FogOn = saved.FogOn;
    screen.FogColours = saved.FogColours;
    screen.FogNear = saved.FogNear;
    screen.FogFar = saved.FogFar;
    screen.Backdrop = saved.Backdrop;
    screen.Light = saved.Light;
    screen.PointLights = saved.PointLights;
    screen.SceneryScrollMode = saved.SceneryScrollMode;
    screen.SceneryScroll = saved.SceneryScroll;
    screen.SceneryScrollTotal = saved.SceneryScrollTotal;
    screen.Fades = saved.Fades;
    screen.Wave = saved.Wave;
    screen.Wave.Stepped = 0;
}

// Step 8: the play values after the screen block.
void RestorePlayValues(const FFieldSnapshot& snapshot, FFieldState& state)
{
    state.Encounter = snapshot.Encounter;
    state.PadMask = snapshot.PadMask;
    state.ReverseControls = snapshot.ReverseControls != 0;
    state.FollowMode = snapshot.FollowMode != 0;
    state.FollowTight = snapshot.FollowTight != 0;
    state.LeaderChanged = snapshot.LeaderChanged != 0;
    state.MoveSettings = snapshot.MoveSettings;
    state.ConstantWord = snapshot.ConstantWord;
    state.TickByte = static_cast<std::uint8_t>(snapshot.ExtraByteWord >> 8); // TickRan stays the entry's
    state.ScriptWords.Listener = snapshot.ScriptWords[0];
    state.ScriptWords.Range = snapshot.ScriptWords[1];
    state.ScriptWords.KeepMask = snapshot.ScriptWords[2];
    state.GearCount = snapshot.GearCount;
    state.GearModelWords = snapshot.GearModelWords;
    state.GearLastAnimations = snapshot.GearLastAnimations;
    state.GearBaseScales = snapshot.GearBaseScales;
    state.GearTexturePageOffsets = snapshot.GearTexturePageOffsets;
    state.GearChannelCount = snapshot.GearChannelCount;
    state.PlayerLock = snapshot.PlayerLock;
    state.MenuDisabled = snapshot.MenuDisabled;
    state.HudHidden = snapshot.HudHidden;
    state.BattleKind = snapshot.BattleKind;
    state.BattleKind2 = snapshot.BattleKind2;
    state.GearModeOverride = snapshot.GearModeOverride;
    state.ModelTurnSpeed = snapshot.ModelTurnSpeed;
    state.PartyGathered = snapshot.PartyGathered != 0;
    state.OpenWindowMask = snapshot.OpenWindowMask;
    state.MessageSpeed = snapshot.MessageSpeed;
    state.ExtraVblanks = snapshot.ExtraVblanks;
    state.LeaderActor = snapshot.LeaderActor;
    state.GearMode = snapshot.GearMode;
    state.PartyGatherCount = snapshot.PartyGatherCount;
    state.LeaderWalk = snapshot.LeaderWalk;
    state.PauseDisabled = snapshot.PauseDisabled;
}

// Step 11: the actor records' rotations and kind flags, and the script states but for their last bytes,
// which keep what the map entry gave them.
void RestoreActorScripts(const FFieldSnapshot& snapshot, FFieldState& state)
{
    constexpr std::size_t SavedBytes = FFieldActorScript::Size - ActorScriptLayout::EntryOwnedBytes;
    for (std::size_t i = 0; i < state.ActorScripts.size() && i < snapshot.Actors.size(); ++i)
    {
        const FFieldActorSave& save = snapshot.Actors[i];
        if (FFieldActor* record = RecordAt(state, i))
        {
            record->Rotation = save.Rotation;
            record->Flags = save.KindFlags;
        }
        const FByteSpan from = save.Script.Bytes();
        std::copy_n(from.begin(), SavedBytes, state.ActorScripts[i].Bytes().begin());
    }
}

// Step 12's texture sets: the sprite's texture slot records as the texture opcodes left them.
void RestoreTextureSlots(FSpriteEngine& engine, FSprite& sprite, const FFieldActorScript& script)
{
    const std::uint32_t sets = (script.TextureBits() >> SetsInUseShift) & SetsInUseMask;
    if (sets != 1 && sets != 2)
        return;
    engine.ResetTextureSlots(sprite, static_cast<std::int32_t>(sets) + 1);
    const std::uint32_t first = script.TextureBits();
    const std::uint32_t second = script.TextureBits2();
    sprite.TextureSlots[1] = {static_cast<std::int16_t>((first >> FirstPageXShift) & PageXMask),
                              static_cast<std::int16_t>(second & RowMask)};
    if (sets == 2)
        sprite.TextureSlots[2] = {static_cast<std::int16_t>((second >> SecondPageXShift) & PageXMask),
                                  static_cast<std::int16_t>((second >> SecondRowShift) & RowMask)};
}

} // namespace

FError DescribeBattleReturnFault(const FFieldState& state, std::string_view text)
{
    return MakeError("field map ", state.MapNumber, " comes back from a battle: ", text);
}

FOptionalError RestoreFieldAfterBattle(const FFieldSnapshot& snapshot, const FGameState* game,
                                       FFieldState& state)
{
    // 1-4. The snapshot is this map's, as it was saved, and the field can give its actors sprites.
    if (snapshot.ScriptChecksum != state.MapChecksum)
        return DescribeBattleReturnFault(state, "its scripts are not the ones it was saved with");
    if (snapshot.Actors.size() != state.ActorScripts.size())
        return DescribeBattleReturnFault(state,
                                         JoinText("it saved ", snapshot.Actors.size(),
                                                  " script actors and has ", state.ActorScripts.size()));
    if (state.Walkmesh == nullptr || state.Walkmesh->Attributes.size() != snapshot.WalkmeshAttributes.size())
        return DescribeBattleReturnFault(state, "its walkmesh's attributes are not the ones it saved");
    if (state.ActorModels == nullptr)
        return DescribeBattleReturnFault(state, "its actors have no sprites");

    // 5-10. The party, the camera, the screen, the play values, the walkmesh's attributes (doors and
    // switches stay as the scripts left them) and the variables.
    state.PartyCharacters = snapshot.PartyCharacters;
    state.PartyActors = snapshot.PartyActors;
    state.GearActorOf = snapshot.PartyGearActors;
    RestoreCameraAndScreen(snapshot, state);
    RestorePlayValues(snapshot, state);
    state.Walkmesh->Attributes = snapshot.WalkmeshAttributes;
    state.Variables = snapshot.Variables;

    // 11-12. The actors' script states, then their bodies from the sprite requests the states keep.
    RestoreActorScripts(snapshot, state);
    FSpriteEngine& engine = state.ActorModels->Engine();
    for (std::size_t i = 0; i < state.ActorScripts.size(); ++i)
    {
        const auto actor = static_cast<std::int32_t>(i);
        const FFieldActorScript& script = state.ActorScripts[i];
        const std::uint8_t value = script.BodyValue();
        const std::uint8_t flags = script.BodyFlags();
        if (!state.SetActorModel(actor, script.BodyKind(), script.BodyFileOrSlot(),
                                 flags & RequestPaletteMask, value,
                                 static_cast<std::uint8_t>((flags >> RequestNoStartShift) & 1)))
            return state.TakeReturnFault();
        if ((value & RequestFromMapFile) != 0)
            if (FSprite* sprite = state.ActorSprite(actor))
                RestoreTextureSlots(engine, *sprite, state.ActorScripts[i]);
    }

    // 13. The gears parked for the party: a member who rides is drawn as its gear.
    if (state.GearMode != 0)
        for (std::int32_t slot = 0; slot < 3; ++slot)
        {
            const std::uint8_t member = state.PartyActors[static_cast<std::size_t>(slot)];
            if (member == NoPartyMember)
                continue;
            const std::uint8_t gear = state.GearActorOf[static_cast<std::size_t>(slot)];
            FFieldActorScript* gearScript = ScriptAt(state, gear);
            if (gearScript == nullptr)
                return DescribeBattleReturnFault(state,
                                                 JoinText("party slot ", slot, "'s gear, actor ",
                                                          std::int32_t{gear}, ", has no script state"));
            if (RideFlag(game, slot) != 0)
            {
                state.ActorModels->SwapSprites(member, gear);
                ReplaceControlBits(*gearScript, WalkMaskOther | WalkMaskFoot, WalkMaskGear);
                if (FFieldActor* record = RecordAt(state, gear))
                    record->Flags = static_cast<std::uint16_t>(record->Flags | GearRecordBoarded);
            }
            else
                ReplaceControlBits(*gearScript, WalkMaskOther | WalkMaskGear, WalkMaskFoot);
        }

    // 14. A fault that the steps above left.
    return state.TakeReturnFault();
}

FOptionalError FFieldState::RestoreActorSprites(const FFieldSnapshot& snapshot, const FGameState* game)
{
    if (ActorModels == nullptr)
        return DescribeBattleReturnFault(*this, "its actors have no sprites");

    // 1-2. The extra animation sets the actors had loaded, read again and attached to their sprites.
    for (std::size_t i = 0; i < ActorScripts.size(); ++i)
    {
        const std::int32_t set = ActorScripts[i].ExtAnimFile();
        if (set != -1 && !ActorModels->LoadExtraAnimationSet(static_cast<std::int32_t>(i), set))
            return DescribeBattleReturnFault(
                *this, JoinText("actor ", i, "'s extra animation set ", set, " cannot be read"));
    }
    for (std::size_t i = 0; i < ActorScripts.size(); ++i)
        if (ActorScripts[i].ExtAnimFile() != -1)
            ActorModels->AttachExtraAnimationSet(static_cast<std::int32_t>(i));

    // 3-4. The saved view again; the party slots whose riding the battle changed.
    ViewVectors = snapshot.Camera.DerivedViews[0];
    std::int32_t changed = 0;
    for (std::int32_t slot = 0; slot < 3; ++slot)
        if (snapshot.RideFlags[static_cast<std::size_t>(slot)] != RideFlag(game, slot))
            ++changed;

    // 5. The sprites' saved states, but for sprites moved by their directions and for the gears whose
    // riding changed, which their new state draws.
    FSpriteEngine& engine = ActorModels->Engine();
    for (std::size_t i = 0; i < ActorScripts.size() && i < snapshot.Actors.size(); ++i)
    {
        const FFieldActorScript& script = ActorScripts[i];
        FSpriteSnapshot saved = snapshot.Actors[i].Sprite;
        if (script.ExtAnimFile() != -1 && script.AnimOverride() != 255)
            saved.Animation = script.AnimOverride();
        FSprite* sprite = ActorSprite(static_cast<std::int32_t>(i));
        if (sprite == nullptr || (script.StatusFlags() & ActorStatus::SpriteByMoveDirection) != 0)
            continue;
        const bool gearRideChanged =
            GearMode != 0 && (script.ControlFlags() & (WalkMaskGear | WalkMaskFoot)) != 0 && changed != 0;
        if (!gearRideChanged)
            engine.RestoreSprite(*sprite, saved);
    }

    // 6. The sprite engine's first fault.
    if (FOptionalError fault = engine.DescribeFault())
        return DescribeBattleReturnFault(*this, fault->What());

    // 7. The wave goes on, the party variables, and every actor's model matrix from its rotation.
    if (Screen.Wave.Active != 0)
        Screen.Wave.Stopping = 0;
    ResetPartyVariables();
    for (std::size_t i = 0; i < ActorScripts.size(); ++i)
        RebuildActorRotation(static_cast<std::int32_t>(i));
    return std::nullopt;
}

FOptionalError FFieldState::FinishBattleReturn(const FGameState* game)
{
    // 1. The map's return-from-battle script.
    if (FOptionalError fault = RunFirstActorScript(ReturnEntry))
        return fault;

    // 2. The members who sit in their gears move as gears.
    if (GearMode != 0)
        for (std::int32_t slot = 0; slot < 3; ++slot)
            if (FFieldActorScript* member = ScriptAt(*this, PartyActors[static_cast<std::size_t>(slot)]))
                if (RideFlag(game, slot) == 1)
                    ReplaceControlBits(*member, WalkMaskOther | WalkMaskFoot, WalkMaskGear);

    // 3. The gears' last animations.
    if (Drawing != nullptr)
        if (FOptionalError fault = Drawing->ReplayGearAnimations(*this))
            return DescribeBattleReturnFault(*this, fault->What());

    // 4. The leader on a platform stands a little above it.
    if (FFieldActorScript* leader = ScriptAt(*this, LeaderActor))
        if (leader->PlatformActor() != NoActorByte)
            leader->SetPosition(1, Sub32(leader->Position(1), PlatformLift));

    // 5. The scenery's drift carries the actors that drift with it.
    const std::uint8_t mode = Screen.SceneryScrollMode & SceneryModeMask;
    const FLongVector& drift = Screen.SceneryScrollTotal;
    for (std::size_t i = 0; i < Actors.size(); ++i)
    {
        const FFieldActorScript* script = ScriptAt(*this, i);
        const bool drifts =
            script != nullptr ? (script->MiscFlags() & AxisWordTurnBits) == 0 && mode == 1 : mode <= 1;
        if (!drifts)
            continue;
        FLongVector& position = Actors[i].Position;
        position = {Add32(position.X, drift.X), Add32(position.Y, drift.Y), Add32(position.Z, drift.Z)};
    }
    return std::nullopt;
}

FOptionalError FFieldState::TakeReturnFault()
{
    if (!Fault.IsSet())
        return std::nullopt;
    const FFieldScriptFault fault = Fault;
    Fault.Clear();
    return DescribeBattleReturnFault(*this, DescribeFieldFault(*this, fault.Kind, fault.Argument));
}

} // namespace Varnoth
