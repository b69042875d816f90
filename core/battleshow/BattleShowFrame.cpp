// The battle's set-up and its frame: loading and beginning a battle, the frame step, the end of frame with
// its draw order and published snapshot, and the end of the battle.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSound.h"
#include "core/battleshow/BattleShow.h"
#include "core/gear/GearFileSource.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The geometry every battle frame projects with: the screen's centre (160, 164) in 16.16, the projection
// distance and the average-depth factors of three and four vertices.
constexpr std::int32_t BattleScreenOffsetX = 160 * 65536;
constexpr std::int32_t BattleScreenOffsetY = 164 * 65536;
constexpr std::uint16_t BattleProjectionDistance = 512;
constexpr std::int16_t BattleAverageZFactor3 = 341;
constexpr std::int16_t BattleAverageZFactor4 = 256;

constexpr std::int16_t BeginPitch = 192;
constexpr std::int32_t BeginFadeSteps = 20;
constexpr std::uint8_t FadeBlendMode = 2;
// The video memory's write-source tags of the stage's sequence images and of the sprites' cells.
constexpr std::uint8_t StageSequencesTag = 5;
constexpr std::uint8_t SpriteCellsTag = 4;
// An enemy's place record counts as present with a cell of 16 or less and a type byte not 0.
constexpr std::uint8_t LastEnemyCell = 16;
// A party slot's in-gear byte while the member stands on foot: with the fourth character option set,
// such a member takes scene 51's replacement sprites.
constexpr std::uint8_t OnFoot = 0;

// The enemy slots 3-10 whose place record holds a cell of 16 or less and a type byte not 0.
std::int32_t CountPresentEnemies(const FBattleRulesState& rules) noexcept
{
    std::int32_t count = 0;
    for (std::size_t slot = FirstEnemySlot; slot < BattleSlotCount; ++slot)
    {
        const FBattleSlot& place = rules.Slots[slot];
        if (place.Cell <= LastEnemyCell && place.Character != 0)
            ++count;
    }
    return count;
}

// The video memory's default write-source tag set for the scope, then put back.
class FScopedVramTag
{
  public:
    FScopedVramTag(FVram& vram, std::uint8_t tag) : Vram(vram), Saved(vram.DefaultTag)
    {
        vram.DefaultTag = tag;
    }
    ~FScopedVramTag() { Vram.DefaultTag = Saved; }
    FScopedVramTag(const FScopedVramTag&) = delete;
    FScopedVramTag& operator=(const FScopedVramTag&) = delete;

  private:
    FVram& Vram;
    std::uint8_t Saved;
};

} // namespace

void FBattleShow::LoadAndBegin(bool keepWhite)
{
    // Without the rules or a disc there is nothing to read the battle's stage and scene numbers from.
    if (RulesState == nullptr || Links.Disc == nullptr || Links.FileIndex == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    const FIso9660& disc = *Links.Disc;
    const FDiscFileIndex& index = *Links.FileIndex;
    TResult<FBattleStageGraphics> stage =
        LoadBattleStageGraphics(disc, index, RulesState->Formation.StageNumber());
    TResult<FBattleSceneGraphics> scene =
        ReadBattleSceneGraphics(disc, index, RulesState->Formation.SceneNumber());
    if (!stage || !scene)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    StageGraphics = std::move(stage).Value();
    SceneGraphics = std::move(scene).Value();
    Scene51.reset();

    const FTextCodeOptions options = RulesState->GetCharacterOptions();
    for (std::size_t slot = 0; slot < PartySlotCount; ++slot)
    {
        if (RulesState->SlotRecords[slot].SlotInGear != OnFoot || options.D == 0 || Scene51)
            continue;
        TResult<FScene51Sprites> sprites = ReadScene51Sprites(disc, index);
        if (!sprites)
        {
            Fail(ShowFault::MissingFile);
            return;
        }
        Scene51 = std::move(sprites).Value();
    }

    FBattleShowSetup setup;
    setup.RulesState = RulesState;
    setup.ArctangentTable = Links.ArctangentTable;
    setup.SpriteFiles = Links.SpriteFiles;
    setup.StageGraphics = &*StageGraphics;
    setup.SceneGraphics = &*SceneGraphics;
    setup.Scene51 = Scene51 ? &*Scene51 : nullptr;
    setup.HudSheet = Links.HudSheet;
    setup.MarkerModel = Links.MarkerModel;
    setup.GearFiles = Links.GearFiles;
    setup.EventProgram = Links.EventProgram;
    setup.BeginKind = BeginKind;
    setup.KeepWhite = keepWhite ? 1 : 0;
    setup.Sound = Sound;
    setup.Hud = Hud;
    BeginBattle(setup);
    Begun = true;
}

void FBattleShow::BeginBattle(const FBattleShowSetup& setup)
{
    // 1: the links.
    RulesState = setup.RulesState;
    State.Stage = setup.StageGraphics;
    State.SpriteFiles = setup.SpriteFiles;
    State.MarkerModel = setup.MarkerModel;
    State.GearFiles = setup.GearFiles;
    State.EventProgram = setup.EventProgram;
    State.HudSheet = setup.HudSheet;
    State.ArctangentTable = setup.ArctangentTable;
    Sound = setup.Sound;
    Hud = setup.Hud;

    // 2: the performance machine afresh, and no event sprite files.
    State.Performance.ResetForBattle();
    State.EventSprites.clear();

    // 3.
    State.Published.Reset();

    // 4: the random seed and the arctangent table, the sprite actors', the number pop-ups', the battle
    // objects' and the show task lists' links; every show task is free again. The rules state keeps no
    // byte for the pop-ups to clear.
    std::uint32_t* seed = RulesState != nullptr ? RulesState->Random : nullptr;
    State.ShowTasks.Seed = seed;
    State.ShowTasks.ArctangentTable = setup.ArctangentTable;
    State.ShowTasks.ClearFlags();
    State.SpriteEngine.Seed = seed;
    State.SpriteEngine.ArctangentTable = setup.ArctangentTable;
    State.Popups.Seed = seed;
    State.Popups.Sheet = setup.HudSheet;
    State.Popups.ClearedByte = nullptr;
    State.SpriteActors.Seed = seed;
    State.SpriteActors.ArctangentTable = setup.ArctangentTable;
    State.SpriteActors.Rules = RulesState;
    FBattleObjects& objects = State.Objects;
    objects.RandomSeed = seed;
    objects.ArctangentTable = setup.ArctangentTable;
    objects.Rules = RulesState;
    objects.Floor = &State.Floor;
    objects.Camera = &State.Camera;
    if (setup.GearFiles != nullptr)
    {
        State.GearPlaces = GearPlaceRecords(setup.GearFiles->ObjectTables());
        objects.GearPlaces = &State.GearPlaces;
        objects.ObjectTables = &setup.GearFiles->ObjectTables();
    }
    else
    {
        objects.GearPlaces = nullptr;
        objects.ObjectTables = nullptr;
    }
    objects.Stage = setup.StageGraphics;
    objects.Host = this;
    objects.Geometry = &State.Geometry;
    objects.FixSwitches = &State.FixSwitches;
    objects.Tasks = &State.SpriteEngine;
    objects.SetupByte = setup.BeginKind;

    // 5.
    State.Geometry.ScreenOffsetX = BattleScreenOffsetX;
    State.Geometry.ScreenOffsetY = BattleScreenOffsetY;
    State.Geometry.ProjectionDistance = BattleProjectionDistance;
    State.Geometry.AverageZFactor3 = BattleAverageZFactor3;
    State.Geometry.AverageZFactor4 = BattleAverageZFactor4;

    // 6.
    State.Instances.clear();
    State.Scene.Geometry = &State.Geometry;
    State.Scene.CameraView = &State.Camera.View;
    State.Scene.Frame = &State.Filling;
    State.Scene.DrawOrder = &State.DrawOrder;
    State.Scene.Placements.clear();
    State.Scene.ResetInstances();

    // 7.
    SetUpStage();

    // 8: the first frame's steps.
    const std::int32_t enemies = RulesState != nullptr ? CountPresentEnemies(*RulesState) : 0;
    State.ExtraObjectSteps = std::max(0, enemies / 2 - 1);
    State.ExtraTicks = 0;
    State.NextExtraTicks = 0;
    State.ScreenEffectCounter = ScreenEffectIdle;
    State.CaptureFlag = 0;
    State.SpriteActors.FrameParity = 1;
    State.Ready = 0;

    // 9: the event performance block resets with its part.
    State.SpriteActors.Reset();
    State.Popups.Reset();
    State.Popups.ReserveParts();
    State.Markers.Reset();

    // 10.
    State.Camera.Pitch = BeginPitch;
    State.Camera.Reset();

    // 11: a new sprite load job; the last one goes (off the engine, with its files) and the new one joins the
    // engine's tasks.
    State.LoadJob = std::make_unique<FBattleSpriteLoadJob>(*this, setup);
    State.SpriteEngine.AddTask(*State.LoadJob, nullptr);

    // 12.
    if (Sound != nullptr)
        Sound->UnloadSwapBank();

    // 13.
    if (State.Stage != nullptr)
    {
        if (const std::optional<FStageCameraPreset> preset = ReadStageCameraPreset(State.Stage->Record, 0))
        {
            State.Camera.Eye = State.Camera.EyeGoal = preset->First;
            State.Camera.Target = State.Camera.TargetGoal = preset->Second;
        }
    }

    // 14: white at once, then to black unless the battle keeps it.
    State.ScreenFade.Start(0, FadeBlendMode, 255, 255, 255, 0);
    if (setup.KeepWhite == 0)
        State.ScreenFade.Start(BeginFadeSteps, FadeBlendMode, 0, 0, 0, 0);

    // 15.
    State.Camera.Focus(RulesState != nullptr ? RulesState->CameraMask : 0, State.SpriteActors.TakeSnapshot(),
                       State.Geometry);

    // 16.
    if (objects.HasFault())
        Fail(ShowFault::Objects);
}

void FBattleShow::SetUpStage()
{
    const FBattleStageGraphics* stage = State.Stage;
    if (stage == nullptr)
        return;
    FBattleObjects& objects = State.Objects;
    objects.SetUpStage(*stage);
    {
        const FScopedVramTag tag(State.Vram, StageSequencesTag);
        objects.LoadStageSequences(*stage);
    }
    ComputeInstanceBounds(State.StagePalette, stage->Model.Pack.Textures);
    State.Backdrops = ReadSceneImageEntries(stage->Record);
    // A floor the mesh checks refuse stays empty.
    State.Floor.Assign(stage->Record.Corners, stage->Record.Triangles);

    FBattleSpriteActors& actors = State.SpriteActors;
    const bool fogged = stage->Record.HasKind5Layer();
    actors.FogFlag = fogged ? 1 : 0;
    actors.FogColour = fogged ? stage->Record.GetFogColour() : FStageColour{};
    actors.SavedFogFlag = 0;
    actors.SavedFogColour = {};
    actors.ObjectsPaused = 0;
    State.StageColours = {};
}

void FBattleShow::Step(std::uint32_t, std::uint32_t)
{
    FBattleSpriteActors& actors = State.SpriteActors;
    FBattleObjects& objects = State.Objects;
    FBattleRenderSnapshot& snapshot = State.Filling;

    // 1-3.
    actors.FrameParity = static_cast<std::uint8_t>(actors.FrameParity ^ 1);
    State.FrameParity = actors.FrameParity;
    if (Hud != nullptr)
        Hud->ToggleFlag();
    ++State.FrameCounter;
    snapshot.FrameNumber = State.FrameCounter;

    // 4: the scene's lit instances take this frame's parity.
    snapshot.ClearLists();
    State.Instances.clear();
    State.Scene.Placements.clear();
    State.Scene.FrameCounter = State.FrameParity;
    State.DrawOrder.clear();

    // 5.
    if (State.ArctangentTable != nullptr)
        State.Camera.Step(actors.TakeSnapshot(), State.Geometry, *State.ArctangentTable);
    State.Camera.BuildView(State.ScreenShake.Shake.Output);

    // 6.
    const bool paused = actors.ObjectsPaused != 0;
    if (!paused)
    {
        objects.StepStageClutAnimations(State.ExtraObjectSteps);
        StepStagePalette(State.StagePalette, State.StageColours, objects.SceneClutAnimation, this,
                         State.Backdrops, actors.FogColour);
    }

    // 7.
    objects.BeginFrame(State.Camera.View, !paused);
    const std::size_t before = State.Instances.size();

    // 8.
    if (paused || State.ArctangentTable == nullptr)
    {
        snapshot.Backdrop.Quads.clear();
        snapshot.Backdrop.Bands = {};
    }
    else
    {
        PlaceStageBackdrops(State.Backdrops, State.Camera.Eye, State.Camera.Target, State.Geometry,
                            State.Camera.View, *State.ArctangentTable, State.BackdropDrawing,
                            snapshot.Backdrop);
    }

    // 9.
    snapshot.View = State.Camera.View;
    snapshot.Eye = State.Camera.Eye;
    snapshot.Target = State.Camera.Target;
    snapshot.SceneFlag = paused ? 0 : 1;

    // 10.
    objects.StepFrame(State.ExtraObjectSteps, State.FrameParity);

    // 11: the boundary after the instances that were present before the objects' step.
    const std::size_t instances = State.Instances.size();
    const FShowDrawOrderEntry boundary{ShowDrawKind::Boundary, 0, BoundaryDepth};
    for (std::size_t i = 0; i < instances; ++i)
    {
        if (i == before && !paused)
            State.DrawOrder.push_back(boundary);
        State.DrawOrder.push_back(
            {ShowDrawKind::Instance, static_cast<std::uint32_t>(i), State.Instances[i].Depth});
    }
    if (instances == before && !paused)
        State.DrawOrder.push_back(boundary);

    // 12.
    State.SpriteEngine.BuildPendingFrames();
    snapshot.ScreenX = ShiftRightArithmetic(State.Geometry.ScreenOffsetX, 16);
    snapshot.ScreenY = ShiftRightArithmetic(State.Geometry.ScreenOffsetY, 16);
    snapshot.ProjectionDistance = State.Geometry.ProjectionDistance;

    // 13.
    DrawScene();

    // 14.
    State.SpriteEngine.Tick();
    for (std::int32_t tick = 0; tick < State.ExtraTicks; ++tick)
    {
        if (State.ArctangentTable != nullptr)
            State.Camera.Step(actors.TakeSnapshot(), State.Geometry, *State.ArctangentTable);
        State.SpriteEngine.Tick();
    }

    // 15.
    if (State.SpriteEngine.FaultCode != 0)
        Fail(ShowFault::SpriteEngine);
    if (objects.HasFault())
        Fail(ShowFault::Objects);

    // 16.
    if (Hud != nullptr)
    {
        Hud->BuildDrawList(snapshot.Hud, actors.HudMode);
        const std::span<const FTextureRegion> regions = Hud->SheetRegions();
        snapshot.HudRegions.assign(regions.begin(), regions.end());
        State.DrawOrder.push_back({ShowDrawKind::Hud, 0, HudDepth});
    }
}

void FBattleShow::SortDrawOrder()
{
    // Deepest first; among equal depths the entry added last comes first. Each entry is sorted under one
    // key, its depth above its place in the list, so that the sort needs no buffer of its own and the
    // kept scratch list allocates only when the draw order outgrows it.
    std::vector<FShowDrawOrderKey>& keys = State.DrawOrderKeys;
    keys.clear();
    for (std::size_t i = 0; i < State.DrawOrder.size(); ++i)
        keys.push_back(
            {(static_cast<std::uint64_t>(State.DrawOrder[i].Depth) << 32) | static_cast<std::uint32_t>(i),
             State.DrawOrder[i]});
    std::sort(keys.begin(), keys.end(),
              [](const FShowDrawOrderKey& a, const FShowDrawOrderKey& b) { return a.Key > b.Key; });
    std::vector<FShowDrawOrderEntry>& order = State.Filling.DrawOrder;
    order.clear();
    for (const FShowDrawOrderKey& key : keys)
        order.push_back(key.Entry);
}

bool FBattleShow::EndFrame()
{
    FBattleSpriteActors& actors = State.SpriteActors;
    FBattleRenderSnapshot& snapshot = State.Filling;

    // 1.
    State.ExtraObjectSteps = State.NextExtraTicks;
    State.ExtraTicks = State.NextExtraTicks;
    State.NextExtraTicks = 0;
    State.ScreenEffectCounter = ScreenEffectIdle;

    // 2.
    {
        const FScopedVramTag tag(State.Vram, SpriteCellsTag);
        State.SpriteEngine.UploadPendingCells(State.Vram);
    }

    // 3.
    snapshot.Vram = &State.Vram;
    snapshot.VramWriteCount = State.Vram.WriteCount;
    const bool captured = State.CaptureFlag != 0;
    snapshot.FogFlag = actors.FogFlag != 0 || captured ? 1 : 0;
    snapshot.FogColour = captured ? std::array<std::uint8_t, 3>{} : actors.FogColour;
    State.CaptureFlag = 0;

    // 4, 5.
    SortDrawOrder();
    State.Objects.CollectTextureIdentities(snapshot.ObjectLists);
    snapshot.HasObjectLists = true;

    // 6: the filled snapshot is published; the old one's lists come back to be filled again.
    std::swap(State.Filling, State.Published);

    // 7.
    State.Instances.clear();
    State.Scene.Placements.clear();

    // 8.
    CheckEffectPhase();
    State.EffectPhase = State.SpriteEngine.EffectPhase;

    // 9, 10.
    const bool done = State.Performance.RunTurnRoutines();
    if (State.Objects.HasFault())
        Fail(ShowFault::Objects);
    return done;
}

void FBattleShow::CheckEffectPhase()
{
    if (State.SpriteEngine.EffectPhase != State.EffectPhase && State.ShowTasks.CountLive())
        Fail(ShowFault::EffectPhase);
}

bool FBattleShow::RunRoutinesChecked()
{
    const bool done = State.Performance.RunRoutines();
    if (State.Objects.HasFault())
        Fail(ShowFault::Objects);
    return done;
}

void FBattleShow::EndBattle()
{
    State.SpriteActors.Stop();
    // Its destruction takes a job still at work off the engine first.
    State.LoadJob.reset();
    RulesState = nullptr;
}

} // namespace Varnoth
