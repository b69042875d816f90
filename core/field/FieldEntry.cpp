// The session's map entry: the map loaded with its scripts, sprite files and messages, a fresh field state,
// the actors on their floors, the init scripts, the party placed and the first phase.
//
// A map entry builds the whole field anew around the session. Its loading half (LoadMapState) and its
// placing half (PlaceParty) serve the map change too, which runs its own steps between them. Every fault of
// an entry names the map ("field map " N ": "), but those that name their own things: the map's loading,
// the init scripts, the mime animations, the party's sprites and the sprite engine's.

#include "core/field/FieldSession.h"

#include "core/base/Checksums.h"
#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldMovement.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/ProgramRequest.h"
#include "core/state/GameRandom.h"
#include "core/state/GameRecord.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t MapNumberMask = 0xFFF;
// Bits 14 and 15 of the map word: the party rides its gears into the map.
constexpr std::uint32_t EntryFlagsMask = 0xC000;
// Encounter data of 528 bytes or more holds the map's 16 enemy-group weights at bytes 512 to 527.
constexpr std::size_t EncounterWeightsOffset = 512;
constexpr std::size_t EncounterWeightsEnd = 528;
// The blend level of the entry: 128.0 in 16.16.
constexpr std::int32_t EntryBlendLevel = 0x800000;
// The screen's request queue and marker list take a frame's worth without growing.
constexpr std::size_t ScreenRequestRoom = 32;
constexpr std::size_t ScreenMarkerRoom = 33;
constexpr std::int16_t EntryProjectionDistance = 512;
// The random value the script state's reset takes: the seed's bits 16 to 30.
constexpr std::uint32_t ScriptRandomMask = 0x7FFF;

std::int32_t MapNumberOf(std::uint32_t mapWord) noexcept
{
    return static_cast<std::int32_t>(mapWord & MapNumberMask);
}

// The kept values of a return state (its snapshot aside) into the fresh field.
void TakeReturnState(FFieldState& state, const FFieldResume& kept) noexcept
{
    state.EncounterWeights = kept.FieldBytes;
    state.BattleNumber = kept.BattleSet;
    state.OnFoot = kept.WorldMapFlag;
    state.BattleResult = kept.Byte18;
    state.Timer.Time = static_cast<std::int32_t>(kept.Value19);
    state.Timer.State = kept.Byte23;
    state.MenuKind = kept.MenuParameter;
    state.MenuCount = static_cast<std::int32_t>(kept.MenuScreenRequests);
}

} // namespace

FError FFieldSession::DescribeEntryFault(std::uint32_t mapWord, std::string_view text)
{
    return MakeError("field map ", MapNumberOf(mapWord), ": ", text);
}

FOptionalError FFieldSession::EnterMap(std::uint32_t mapWord, const FFieldResume* returnState, bool resume,
                                       FFieldEntryEffect effect)
{
    // 1. The snapshot the return state holds, or none.
    const FFieldSnapshot* kept = returnState != nullptr ? GetFieldSnapshot(returnState->Snapshot) : nullptr;
    HasSnapshot = kept != nullptr;
    Snapshot = kept != nullptr ? *kept : FFieldSnapshot{};

    // 2-4. The map, then the init scripts or the battle return, then the party.
    if (FOptionalError error = LoadMapState(mapWord, nullptr, returnState, resume))
        return error;
    State.Resumed = resume;
    FGameState* game = Environment.GameRecord != nullptr ? &Environment.GameRecord->State : nullptr;
    if (FOptionalError error = resume ? RestoreFieldAfterBattle(Snapshot, game, State) : State.RunInitScripts())
        return error;
    if (FOptionalError error = PlaceParty(mapWord, resume))
        return error;

    // 5-6. The sprite engine's first fault; the gears' models told that a field with gears runs.
    if (ActorModels != nullptr)
        if (FOptionalError error = ActorModels->Engine().DescribeFault())
            return error;
    if (State.GearCount != 0 && State.GearModels != nullptr)
        State.GearModels->SetInUse(true);

    // 7. The entry's effect and the blend it starts from.
    EntryEffect = effect;
    EntryResumed = resume;
    FFieldScreen& screen = State.Screen;
    screen.CaptureNumber += 1; // unsigned: wraps
    screen.BlendTranslucent = effect.Low == 0 && effect.High == 0;
    screen.BlendLevels = {0x80, 0x80};
    screen.BlendZoom = 4096;
    screen.BlendHidden = true;
    Request = FFieldRequest{};
    RequestExtra = 0;
    RequestReason = 0;
    BlendLevel = EntryBlendLevel;

    // 8. The blend runs down first, or the entry ends now.
    if (effect.High != 0)
    {
        Phase = EFieldPhase::EntryBlend;
        return std::nullopt;
    }
    return FinishEntry();
}

FOptionalError FFieldSession::LoadMapState(std::uint32_t mapWord, const FFieldState* oldState,
                                           const FFieldResume* returnState, bool resume)
{
    // 1. The disc map that stands for map m under the player's map sources.
    const std::int32_t map = MapNumberOf(mapWord);
    FStoryMapContext context;
    context.Packs = Environment.MapSources;
    context.FixFlags = Environment.FixFlags;
    context.SecondDisc =
        Environment.GameRecord != nullptr && Environment.GameRecord->TextMode == TextModeExpansion;
    const FBuiltInMapSources builtIn;
    const IFieldMapSources& sources = Environment.MapAdditions != nullptr
                                          ? *Environment.MapAdditions
                                          : static_cast<const IFieldMapSources&>(builtIn);
    const std::int32_t baseMap = sources.BaseMapOf(map, context);

    // 2. The map itself; the loading names its own faults.
    if (Environment.DiscSource == nullptr || Environment.FileIndex == nullptr ||
        Environment.ArchiveImages == nullptr)
        return DescribeEntryFault(mapWord,
                                  "the field has no disc, file index or image reader to load it from");
    TResult<FFieldMap> loaded =
        LoadFieldMap(*Environment.DiscSource, *Environment.FileIndex, baseMap, *Environment.ArchiveImages);
    if (!loaded)
        return std::move(loaded).Error();
    auto newMap = std::make_unique<FFieldMap>(std::move(*loaded));

    // 3. Its scripts with the built-in fixes and the map sources' changes; a source written for other bytes
    // than the disc's stops the entry when it names a map.
    std::vector<FUnappliedMapSource> unapplied;
    TResult<FEventScripts> scripts = sources.ApplyFieldMapAdditions(
        map, *newMap, Environment.DiscSource, Environment.FileIndex, context, unapplied);
    if (!scripts)
        return DescribeEntryFault(mapWord, scripts.Error().What());
    for (const FUnappliedMapSource& source : unapplied)
        if (source.Map)
            return DescribeEntryFault(mapWord, JoinText(source.Name, ": field map ", *source.Map,
                                                        " or the disc's text is not what it expects"));
    auto newScripts = std::make_unique<FEventScripts>(std::move(*scripts));

    // 4. Its sprite files and messages. The message table is a view of the map's bytes, which the session
    // keeps from here on.
    std::vector<FSpriteFile> spriteFiles;
    if (Environment.Drawing != nullptr)
    {
        TResult<std::vector<FSpriteFile>> parsed =
            Environment.Drawing->ParseSpriteSection(newMap->SpriteSection);
        if (!parsed)
            return DescribeEntryFault(mapWord, "its scripts, sprite files or messages cannot be read");
        spriteFiles = std::move(*parsed);
    }
    TResult<FMessageTable> messages = FMessageTable::Parse(newMap->Messages);
    if (!messages)
        return DescribeEntryFault(mapWord, "its scripts, sprite files or messages cannot be read");

    // 5. The sprite engine's two kept words: the old system's, or the return state's.
    std::array<std::uint32_t, 2> keptWords{};
    if (returnState != nullptr)
        keptWords = returnState->FollowedValues;
    else if (ActorModels != nullptr)
        keptWords = ActorModels->Engine().KeptWords;

    // 6. The old actor model system goes (before the script states it works on); the new map, scripts and
    // sprite files take the old ones' place.
    State.ActorModels = nullptr;
    ActorModels.reset();
    Map = std::move(newMap);
    EventScripts = std::move(newScripts);
    SpriteFiles = std::move(spriteFiles);

    // 7-8. A fresh field with what the map change or the return state carries, moved over the old one.
    {
        auto fresh = std::make_unique<FFieldState>();
        if (oldState != nullptr)
            oldState->CarryOverInto(*fresh);
        else if (returnState != nullptr)
            TakeReturnState(*fresh, *returnState);
        State = std::move(*fresh);
    }
    FFieldState& state = State;

    // 9. Room for a frame's screen requests and markers; the kept area's backup.
    state.Screen.Requests.reserve(ScreenRequestRoom);
    state.Screen.Markers.reserve(ScreenMarkerRoom);
    if (oldState == nullptr)
        state.Screen.QueueVramBackup();

    // 10. What the field points at and its first values.
    FGameState* game = Environment.GameRecord != nullptr ? &Environment.GameRecord->State : nullptr;
    state.EventScripts = EventScripts.get();
    state.MapChecksum = Crc32(Map->EventScripts);
    state.MapNumber = map;
    state.MapWord = mapWord;
    state.Areas = Map->Areas;
    state.Models = Map->Models;
    state.Walkmesh = &Map->Walkmesh;
    state.ArctanTable = Environment.ArctanTable;
    state.RandomSeed = Environment.RandomSeed;
    state.Drawing = Environment.Drawing;
    state.SoundPlayer = Environment.SoundPlayer;
    state.SoundDriver = Environment.SoundDriver;
    state.SoundDriverPart = Environment.SoundDriverPart;
    state.GameState = game;
    state.TextCodeOptions =
        Environment.GameRecord != nullptr ? &Environment.GameRecord->TextCodeOptions : nullptr;
    state.FixFlags = Environment.FixFlags;
    state.EncounterSetting = Environment.EncounterSetting;
    state.Notices = Environment.Notices;
    state.ViewAngle = ViewAngle;
    state.AlwaysRun = AlwaysRun;
    state.AnalogMove = AnalogMove;
    state.WalkIntoDoors = WalkIntoDoors;
    state.DiscNumber = Environment.DiscNumber;
    state.FileReader = &FileReader;
    state.InputFreeze = 4;
    state.Encounter.Ticks.fill(-1);
    static_assert(EncounterWeightsEnd - EncounterWeightsOffset == sizeof(FFieldState::EncounterWeights));
    if (Map->EncounterData.size() >= EncounterWeightsEnd)
        std::copy_n(Map->EncounterData.begin() + EncounterWeightsOffset, state.EncounterWeights.size(),
                    state.EncounterWeights.begin());

    // 11. Variables 0 to 511 from the game state, the rest zero.
    if (game != nullptr)
        LoadFieldVariables(state.Variables, *game);

    // 12. The actor records and one script state per script actor.
    state.Actors = BuildFieldActors(Map->ActorDefinitions);
    state.ActorScripts.resize(EventScripts->Entries.size());

    // 13. Every script actor takes one step of the console's random sequence, in actor order, and stands
    // on its floor. An actor without a record stands where a record of kind flags 0 would.
    std::uint32_t ownSeed = 0;
    std::uint32_t& seed = Environment.RandomSeed != nullptr ? *Environment.RandomSeed : ownSeed;
    for (std::size_t i = 0; i < state.ActorScripts.size(); ++i)
    {
        FFieldActorScript& script = state.ActorScripts[i];
        const std::uint32_t drawn = AdvanceRandomSeed(seed);
        ResetActorScriptState(script, static_cast<std::uint16_t>((drawn >> 16) & ScriptRandomMask));
        FFieldActor unrecorded;
        FFieldActor& record = i < state.Actors.size() ? state.Actors[i] : unrecorded;
        if (!script.SnapToFloor(record, Map->Walkmesh))
            return DescribeEntryFault(mapWord, JoinText("actor ", i, " stands on no floor of its layer"));
    }

    // 14. The models' vertex animations and the actors' morph buffers.
    if (Environment.Drawing != nullptr)
        if (FOptionalError error = Environment.Drawing->LoadActorMimeAnimation(state))
            return error;

    // 15. The party's sprites: from the snapshot when the field comes back, else for walking or riding.
    if (resume)
    {
        if (Environment.Drawing != nullptr && Environment.PartySprites != nullptr)
            if (FOptionalError error =
                    Environment.Drawing->RestorePartySprites(*Environment.PartySprites, Snapshot.PartySpriteCodes))
                return error;
    }
    else if (Environment.Drawing != nullptr && Environment.PartySprites != nullptr && game != nullptr)
    {
        if (FOptionalError error = Environment.Drawing->LoadGearSprites(
                *Environment.PartySprites, (mapWord & EntryFlagsMask) != 0, *game, state.PartyCharacters))
            return error;
    }

    // 16. The texts.
    state.PartySprites = Environment.PartySprites;
    state.Messages = std::move(*messages);
    state.MessageOverrides = &Map->MessageOverrides;
    if (Environment.TextOptions != nullptr)
        state.TextOptions = *Environment.TextOptions;
    state.ResetMessageWindows();

    // 17. The camera looks at its start: the look without its translation is the view vectors.
    const FFixedTransform look = FieldLookAt(state.Camera.Eye, state.Camera.Target);
    state.Camera.View = look;
    state.ViewVectors = look;
    state.ViewVectors.Translation = {};
    state.ProjectionDistance = EntryProjectionDistance;

    // 18. The actor model system over the map's sprite files and the script states.
    if (Environment.Drawing != nullptr)
    {
        ActorModels = Environment.Drawing->MakeActorModelSystem(SpriteFiles, *Map, Environment.PartySprites,
                                                                state.ActorScripts, Environment.DiscSource,
                                                                Environment.FileIndex);
        if (ActorModels != nullptr)
        {
            FSpriteEngine& engine = ActorModels->Engine();
            engine.Seed = Environment.RandomSeed;
            engine.ArctangentTable = Environment.ArctanTable;
            engine.KeptWords = keptWords;
            engine.SpriteFramesFix = Environment.FixFlags[FieldFixSpriteFrames];
        }
    }
    state.ActorModels = ActorModels.get();

    // 19. The gear models' loader, made once for the session.
    if (GearSource == nullptr && Environment.Drawing != nullptr)
        GearSource = Environment.Drawing->MakeGearSource(Environment.DiscSource, Environment.FileIndex);
    state.GearSource = GearSource.get();

    // 20. A new map for the drawing; the map's lights as the session's light values.
    EntryCount += 1; // unsigned: wraps
    if (Environment.Drawing != nullptr)
    {
        const FLightSetup lights = Environment.Drawing->BuildFieldLights(*Map);
        const FGeometryState geometry = Environment.Drawing->MakeFieldLightingGeometry(lights);
        LightTransform = geometry.LightMatrix;
        LightColours = geometry.ColourMatrix;
        LightBackColour = geometry.BackColour;
    }
    ViewValid = true;
    return std::nullopt;
}

FOptionalError FFieldSession::PlaceParty(std::uint32_t mapWord, bool resume)
{
    FFieldState& state = State;
    // 1. The door pause of a fresh entry, and the sky backdrop the scripts set up taken into use.
    DoorPauseLeft = resume ? 0 : DoorPauseFrames;
    state.Screen.BackdropCurrent = state.Screen.Backdrop;

    // 2-3. The camera on its followed actor. The camera keeps no rotation of its own beside the scene
    // rotation's, and the screen no projection values, for this step to set.
    FFieldCamera& camera = state.Camera;
    if (camera.FollowedActor >= state.Actors.size())
        return DescribeEntryFault(mapWord,
                                  JoinText("its camera follows actor ", std::int32_t{camera.FollowedActor},
                                           ", which it does not have"));
    const FLongVector& followed = state.Actors[camera.FollowedActor].Position;
    camera.Target = {ShiftLeft32(followed.X, 16), ShiftLeft32(followed.Y, 16), ShiftLeft32(followed.Z, 16)};
    if (SaveStateEntry)
    {
        // The camera as the player saw it, with the counters its follow runs on.
        const FFieldCamera& saved = Snapshot.Camera;
        camera.Target = saved.Target;
        camera.TargetHeightTaken = saved.TargetHeightTaken;
        camera.FrameCounter = saved.FrameCounter;
        camera.CatchUpCounter = saved.CatchUpCounter;
    }

    // 4. The first frame draws every actor from where it stands.
    for (FFieldActor& actor : state.Actors)
    {
        actor.DrawnMatrix = actor.Matrix;
        actor.DrawnPosition = actor.Position;
    }

    // 5-6. The gear actors, then the gears' light view.
    if (Environment.Drawing != nullptr)
        if (FOptionalError error = Environment.Drawing->SetUpGearActors(state))
            return DescribeEntryFault(mapWord, error->What());
    RefreshLightView();

    // 7. The actors' sprites and views from the snapshot when the field comes back.
    if (resume)
    {
        const FGameState* game = Environment.GameRecord != nullptr ? &Environment.GameRecord->State : nullptr;
        if (FOptionalError error = state.RestoreActorSprites(Snapshot, game))
            return error;
    }

    // 8. The draw kinds under the fog, then the party on the leader.
    ApplyFogToActors(state.Actors, state.Screen.FogOn != 0);
    if (FOptionalError error = PlacePartyOnLeader(mapWord))
        return error;

    // 9. Every sprite actor's sprite faces as its script state does, seen from the view.
    if (state.ActorModels == nullptr)
        return std::nullopt;
    FSpriteEngine& engine = state.ActorModels->Engine();
    const std::size_t count = std::min(state.Actors.size(), state.ActorScripts.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        if ((state.Actors[i].Flags & FieldActorDrawnBySystem) == 0)
            continue;
        FSprite* sprite = state.ActorSprite(static_cast<std::int32_t>(i));
        if (sprite == nullptr)
            continue;
        const FFieldActorScript& script = state.ActorScripts[i];
        const std::int32_t facing = script.ShownFacing();
        if ((script.StatusFlags() & ActorStatus::SpriteByMoveDirection) != 0)
            engine.SetMoveDirection(*sprite, facing);
        else
            engine.SetFacing(*sprite, Add32(Add32(ViewAngle, camera.ViewYaw), facing));
    }
    return std::nullopt;
}

FOptionalError FFieldSession::PlacePartyOnLeader(std::uint32_t mapWord)
{
    // The gathering's layer step moves each member by its step. A save state's steps were taken in the
    // frame it was saved after: they are held at 0 while the party gathers, then kept for the next frame.
    std::vector<std::array<std::int32_t, 3>> heldSteps;
    if (SaveStateEntry)
        for (FFieldActorScript& script : State.ActorScripts)
        {
            heldSteps.push_back({script.MoveStep(0), script.MoveStep(1), script.MoveStep(2)});
            for (std::int32_t axis = 0; axis < 3; ++axis)
                script.SetMoveStep(axis, 0);
        }
    const FFieldState::FGatherResult gathered = State.GatherPartyAtLeader(true);
    for (std::size_t i = 0; i < heldSteps.size() && i < State.ActorScripts.size(); ++i)
        for (std::int32_t axis = 0; axis < 3; ++axis)
            State.ActorScripts[i].SetMoveStep(axis, heldSteps[i][static_cast<std::size_t>(axis)]);
    if (gathered.Failed)
        return DescribeEntryFault(
            mapWord, JoinText("party actor ", gathered.Actor, " cannot be placed on the leader"));
    return std::nullopt;
}

} // namespace Varnoth
