#pragma once

// The battle's show: it makes what the rules decide visible and audible. The rules drive it through
// IBattleShow, the battle objects call it through IBattleObjectsHost and the stage tint through
// IStageEffectHost. It owns its state (sprite engine, sprite actors, camera, stage floor, screen fade and
// shake, geometry state, fix switches, video memory, screen effect, step counts, fault) and borrows the
// host's links, the battle's sound set and the HUD, any of which may be absent. Nothing here throws: a
// failing step keeps the show's first fault (code and text), and the host stops the battle once slot 29
// reports it.

#include "core/battle/BattlePresentation.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleShow.h"
#include "core/battle/ScreenEffectGrid.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/BattleScene.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battledraw/BattleStageGraphics.h"
#include "core/battledraw/Scene51Sprites.h"
#include "core/battledraw/SpriteObjectPackets.h"
#include "core/battledraw/StageFloor.h"
#include "core/battledraw/StageLayers.h"
#include "core/battledraw/StagePalette.h"
#include "core/battleshow/BattleActorServices.h"
#include "core/battleshow/BattleHudInterface.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/battleshow/BattleSpriteLoadJob.h"
#include "core/battleshow/NumberPopups.h"
#include "core/battleshow/ScreenFade.h"
#include "core/battleshow/ShowTasks.h"
#include "core/battleshow/StageEffectHost.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/SpriteQuads.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class IBattleSound;

// The show's fault codes, the first of which it keeps.
namespace ShowFault
{
inline constexpr std::uint8_t SpriteEngine = 1;
inline constexpr std::uint8_t MissingFile = 2;
inline constexpr std::uint8_t SpriteLoad = 3;
inline constexpr std::uint8_t EffectPhase = 4;
inline constexpr std::uint8_t ImageUpload = 5;
inline constexpr std::uint8_t Objects = 6;
inline constexpr std::uint8_t NoActor = 7;
inline constexpr std::uint8_t Text = 8;
inline constexpr std::uint8_t NoEffectFile = 9;
inline constexpr std::uint8_t MarkerScale = 10;
inline constexpr std::uint8_t SpriteModel = 11;
inline constexpr std::uint8_t NoEventEffectSet = 12;
inline constexpr std::uint8_t EventMusic = 13;
inline constexpr std::uint8_t BeginKind = 14;
inline constexpr std::uint8_t NoActorEffectSet = 15;
inline constexpr std::uint8_t HudStopped = 16; // never stored: the HUD's own stop
} // namespace ShowFault

// The screen effect's frame counter while no effect runs.
inline constexpr std::int32_t ScreenEffectIdle = 334;

// An event's sprite file the battle objects loaded (objects-host slot 13), with where it came from.
struct FLoadedEventSprites
{
    std::unique_ptr<FSpriteFile> File;
    FSpriteSourceRecord Source;
};

// A model instance of the battle objects as the frame's draw order reads it (kind 4, at the instance's
// depth).
struct FShowSceneInstance
{
    std::uint32_t Depth = 0;
};

// A draw-order entry under its sort key: its depth above its place in the list.
struct FShowDrawOrderKey
{
    std::uint64_t Key = 0;
    FShowDrawOrderEntry Entry;
};

// What a battle begins with (FBattleShow::BeginBattle); everything borrowed.
struct FBattleShowSetup
{
    FBattleRulesState* RulesState = nullptr;
    const FArctangentTable* ArctangentTable = nullptr;
    const FBattleSpriteFiles* SpriteFiles = nullptr;
    const FBattleStageGraphics* StageGraphics = nullptr;
    const FBattleSceneGraphics* SceneGraphics = nullptr;
    const FScene51Sprites* Scene51 = nullptr; // none when not loaded
    const FBattleHudSheet* HudSheet = nullptr;
    const FMarkerModel* MarkerModel = nullptr;
    const FGearFileSource* GearFiles = nullptr;
    const FBattleEventProgram* EventProgram = nullptr;
    std::uint8_t BeginKind = 0;
    std::uint8_t KeepWhite = 0;
    IBattleSound* Sound = nullptr;
    IBattleHud* Hud = nullptr;
};

struct FBattleShowState
{
    FSpriteEngine SpriteEngine;
    // The four stage colour records the stage tint writes and the stage palette step reads.
    FStageEffectChannels StageColours;
    FBattleSpriteActors SpriteActors;
    FBattleCamera Camera;
    FStageFloor Floor;
    FScreenFadeTask ScreenFade{SpriteEngine};
    FScreenShakeTask ScreenShake{SpriteEngine};
    FStageTintTask StageTint{SpriteEngine, StageColours};
    FNumberPopups Popups{SpriteEngine};
    FTargetMarkers Markers{SpriteEngine};
    FShowTaskLists ShowTasks;
    // Its transform is the 32-byte camera block the host shares with the next-program request: copied in
    // when the show is made, back after every frame.
    FGeometryState Geometry;
    // "Weapon trails", "Spell lighting", "Stage colors" and one without a menu row; the host copies the
    // settings' bytes over them before every frame.
    std::array<std::uint8_t, 4> FixSwitches{1, 1, 1, 1};
    FVram Vram;
    FScreenEffectGrid ScreenEffect;
    std::int32_t ScreenEffectCounter = ScreenEffectIdle; // 0 to 334
    std::int32_t ExtraObjectSteps = 0;                   // of this frame
    std::int32_t ExtraTicks = 0;                         // of this frame
    std::int32_t NextExtraTicks = 0;                     // asked for the next frame
    std::uint8_t CaptureFlag = 0;
    std::int32_t EffectPhase = 0; // the sprite engine's, seen at the last end of frame
    std::uint8_t Ready = 0;       // the party stands in place
    std::uint8_t FaultCode = 0;   // 0 none
    std::string FaultText;        // empty when none was kept
    // "field.culling", which the host writes before every frame for the battle objects.
    std::uint8_t Culling = 0;
    // The last image placed in or copied within the video memory (objects-host slots 22-24 and 26).
    FVramImage Upload;
    FBattlePerformance Performance;
    // The battle's sprite load job, made anew by every battle begin.
    std::unique_ptr<FBattleSpriteLoadJob> LoadJob;
    FBattleObjects Objects;
    // The stage's palette effects: their area and saved colours, and the scene's two backdrop entries.
    FStagePaletteState StagePalette;
    FStageLayers Backdrops;
    FStageLayerDrawing BackdropDrawing; // the layers' drawing of the frame, reused
    // The frame lists: the render snapshot being filled and the one last published, the frame counter,
    // the draw order, the scene's model instances and the event sprite files loaded.
    FBattleRenderSnapshot Filling;
    FBattleRenderSnapshot Published;
    std::uint32_t FrameCounter = 0;
    std::uint8_t FrameParity = 0; // the sprite actors' parity as this frame's lists took it
    std::vector<FShowDrawOrderEntry> DrawOrder;
    std::vector<FShowDrawOrderKey> DrawOrderKeys; // the sort's scratch
    std::vector<FShowSceneInstance> Instances;
    FBattleScene Scene;
    std::vector<FLoadedEventSprites> EventSprites;
    // The links BeginBattle takes from its setup.
    const FBattleStageGraphics* Stage = nullptr;
    const FBattleSpriteFiles* SpriteFiles = nullptr;
    const FMarkerModel* MarkerModel = nullptr;
    const FGearFileSource* GearFiles = nullptr;
    const FBattleEventProgram* EventProgram = nullptr;
    const FBattleHudSheet* HudSheet = nullptr;
    const FArctangentTable* ArctangentTable = nullptr;
    // The gear file source's three gear places as the battle objects read them (image x, y first).
    std::array<std::array<std::int16_t, 4>, 3> GearPlaces{};
    // The sprite objects' packets of the last one drawn (emptied before each), and the spline weights of
    // the trails' ribbons: a table of the Battle program's data that the host links (entries of four
    // 4.12 weights, entry 8 x row + sample); empty until it does, which makes every weight 0.
    std::vector<FSpriteObjectPacket> SpriteObjectPackets;
    std::span<const std::int16_t> RibbonWeights;
    // The draw pass's scratch, emptied before each use: a sprite's prepared parts (each at its depth) and
    // the pop-up panel's frame of the HUD sheet.
    std::vector<FSpriteQuad> PreparedParts;
    std::vector<FSheetSprite> PanelFrameParts;
};

// A sprite object to draw as a strip of copies (the follow task's) or as waved rows (the drift task's):
// the identity of the sprite and the command the packets are built with.
struct FShowSpriteObjectStrip
{
    std::uint32_t Key = 0;
    FSpriteStripCommand Command;
};

struct FShowSpriteObjectWave
{
    std::uint32_t Key = 0;
    FSpriteWaveCommand Command;
};

// A ribbon being drawn segment by segment: the ribbon, its sprite record, the count of segments added and
// the last edge's two screen corners (x, y).
struct FRibbonDrawing
{
    const FActorRibbon* Ribbon = nullptr;
    std::uint16_t Group = 0;
    std::int32_t Segment = 0;
    std::array<std::array<std::int16_t, 2>, 2> PreviousEdge{};
};

class FBattleShow final : public IBattleShow,
                          public IBattleActorServices,
                          public IBattleObjectsHost,
                          public IStageEffectHost
{
  public:
    FBattleShow(const FBattleShowLinks& links, IBattleSound* sound, IBattleHud* hud);
    ~FBattleShow() override;
    FBattleShow(const FBattleShow&) = delete;
    FBattleShow& operator=(const FBattleShow&) = delete;

    FBattleShowState State;
    FBattleShowLinks Links;
    IBattleSound* Sound = nullptr; // not owned, may be none
    IBattleHud* Hud = nullptr;     // not owned, may be none
    FBattleRulesState* RulesState = nullptr;
    std::uint8_t BeginKind = 0;
    FBytes EffectSetBytes;
    std::optional<FBattleStageGraphics> StageGraphics;
    std::optional<FBattleSceneGraphics> SceneGraphics;
    std::optional<FScene51Sprites> Scene51;
    bool Begun = false;

    // Faults: only the first code (and its text) is kept.
    void Fail(std::uint8_t code);
    void FailWithText(std::uint8_t code, std::string_view text);
    // The show's code; else 16 when the HUD has stopped; else 0.
    std::uint8_t GetFaultCode(const FBattleRulesState* state) const;

    // The show's own operations behind the slots.
    // The battle start sounds of the kind (Prepare kind 0).
    void BeginBattleSounds(std::uint8_t kind);
    // Loads the stage and scene graphics and begins the battle (Prepare kind 2).
    void LoadAndBegin(bool keepWhite);
    // One battle frame (slot 19, begun only).
    void Step(std::uint32_t pad, std::uint32_t b);
    // The end of a battle frame; false while the show still has work under way.
    bool EndFrame();
    // The performance machine's routines, the battle objects' fault checked afterwards (slot 25).
    bool RunRoutinesChecked();
    // Stops the battle's presentation and forgets the rules state.
    void EndBattle();
    // The per-battle set-up, in its sixteen steps.
    void BeginBattle(const FBattleShowSetup& setup);
    // The stage of the setup: objects, sequences, palette bounds, backdrops, floor and fog.
    void SetUpStage();
    // The draw order into the snapshot being filled, deepest first (equal depths: the last added first).
    void SortDrawOrder();
    // The frame's sprites and show tasks into the snapshot being filled, in one walk of the engine's list
    // (BattleShowDrawPass.cpp).
    void DrawScene();
    void DrawSprite(FSprite& sprite);
    void DrawSpriteParts(FSprite& sprite, std::int32_t depth);
    std::int32_t SpriteDepth(FSprite& sprite, const FFixedTransform& view);
    void AddSpriteGroup(std::uint32_t code, std::uint8_t kind, const FShortVector& position,
                        const FFixedTransform& transform, std::span<const FSheetSprite> parts,
                        std::uint32_t colour);
    void AddEngineSpriteParts(FSprite& sprite, std::uint8_t kind);
    void DrawMarkerModel(const FTargetMarker& marker);
    void DrawPopupPanel();
    void DrawPopupDigits(const FNumberDigitTask& task);
    static FFixedTransform PopupTransform(const std::array<std::int16_t, 3>& angles,
                                          const FLongVector& translation,
                                          const std::array<std::int32_t, 3>& scale);
    // Fault 4 when the engine's effect phase changed since the last end of frame while a show task lives.
    void CheckEffectPhase();
    // The battle's bank of its first place unloaded, with a sound set.
    void UnloadFirstBank();
    // Sound banks and images for the performance machine; a failed read is fault 2.
    void LoadCommonSoundBank();
    void ReloadEffectsBank();
    void LoadBankSeven();
    bool UploadCommonEffectImages();
    TResult<FBattleSpriteFile> ReadAttackFile(std::int32_t slot);
    void UnloadEventSpriteEffectSets(FByteSpan file);
    // One show command of the command processor.
    void RunCommand(const FBattleShowCommand& command);

    // The show effects and the video memory services behind the sprite actors' slots 10-13.
    void RequestShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands& operands,
                           const FShowEffectRecord& record);
    // Show effect 84: the displayed picture kept at (704, 256) and the screen wave started over it.
    void CaptureScreenForEffect();

    // The special sprites' draw records (BattleShowDrawRecords.cpp).
    void AddActorLineRecord(FSprite& sprite, const FFixedTransform& view, const FShortVector& end,
                            std::int32_t depth);
    void AddActorDotRecord(FSprite& sprite, std::uint32_t dotFlag, std::int32_t depth);
    void DrawActorModel(FSprite& sprite, std::uint32_t flag);
    void DrawActorRibbon(const FActorRibbon& ribbon);
    // The spline point of the ribbon's control points `window` to `window` + 3 at entry 8 x row + sample.
    FShortVector RibbonPoint(const FActorRibbon& ribbon, std::int32_t row, std::int32_t sample,
                             std::int32_t window) const noexcept;
    // One segment from a to b under the current geometry; nothing for a == b or a depth outside 1-4,095.
    void AddRibbonSegment(FRibbonDrawing& drawing, const FShortVector& a, const FShortVector& b);
    // The sprite object of the record's key drawn as its strip (A) or its waved rows (B); fault 4 when the
    // packets cannot be built.
    void DrawSpriteObjectA(const FShowSpriteObjectStrip& record);
    void DrawSpriteObjectB(const FShowSpriteObjectWave& record);

    // IBattleShow.
    std::uint16_t FrameCombatants(std::uint16_t slots) override;
    void ShowMessage(std::uint8_t window, std::uint16_t message) override;
    void ShowBattleMessage(std::uint16_t message) override;
    bool StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                       std::uint8_t tail) override;
    void ReturnMemberToPlace() override;
    void MarkTargets(std::uint16_t slots) override;
    void PlayEffect(std::uint16_t effect) override;
    void CallMemberGear(std::uint8_t slot) override;
    bool ShowNumbers(std::uint8_t slot, const FTurnEndLosses& numbers) override;
    void BeginBattleEvent() override;
    void LoadSoundBank() override;
    void DispatchCommand(const FBattleShowCommand& command, std::uint32_t value) override;
    bool IsPerforming() override;
    void Notify(std::uint8_t kind, std::uint32_t a) override;
    void RunHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b) override;
    void Cue(std::uint8_t kind, std::uint32_t a) override;
    void SetRulesState(FBattleRulesState* state) override;
    void Prepare(std::uint8_t kind, std::uint32_t a, std::uint32_t b) override;
    void StepFrame(std::uint32_t pad, std::uint32_t unused, std::uint32_t b) override;
    bool IsScreenEffectRunning() override;
    void StepScreenEffect() override;
    std::int32_t ExtraTicks() override;
    bool IsEvenFrame() override;
    bool EndFrameSlot() override;
    bool RunRoutines() override;
    bool IsReady() override;
    void AnimateCursor(std::uint8_t kind) override;
    void SetPaused(std::uint32_t flag) override;
    bool HasStopped() override;

    // IBattleObjectsHost.
    std::int32_t CurrentPerformance() override;
    void ShowPerformanceNumbers() override;
    bool HasActiveTasks() override;
    void ClearActiveTasks() override;
    void MarkSlot(std::uint8_t slot) override;
    void CountPendingRecord() override;
    void PerformEvent(std::int32_t a, std::int32_t b) override;
    void LaunchEffect(const FLaunchRecord& record) override;
    void SwapBoneSprites(std::int32_t a, std::int32_t b) override;
    void SetPendingEffect(std::uint16_t effect) override;
    bool IsPendingEffectDone() override;
    bool CountSignal() override;
    void LoadEventSprites(const FSpriteSourceRecord& source) override;
    bool HasEffectSet(std::uint16_t setId) override;
    void LoadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override;
    void UnloadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override;
    std::int32_t SoundSetBase() override;
    std::int32_t EventSoundSetBase() override;
    void PlaySound(std::int32_t effectId) override;
    void SetEffectVolume(std::int32_t effectId, std::int32_t volume) override;
    void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) override;
    void UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y) override;
    void WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y) override;
    void CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y) override;
    std::int32_t ReadVram(const FVramRect& rect, std::span<std::uint16_t> output) override;
    void UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels) override;
    TResult<FBattleModel> ReadGearVariant(std::int32_t gear, std::int32_t variant) override;
    TResult<FBattleModel> ReadSpecialModel(std::int32_t model) override;
    TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t file) override;
    TResult<FBattleModel> ReadSceneModels(std::int32_t scene, std::int64_t entry) override;
    void Spare() override;
    FSprite* CreateSlotActor(std::uint8_t slot) override;

    // IBattleActorServices (BattleShowActorServices.cpp).
    bool RequestWait() override;
    bool ObjectPosition(std::int32_t slot, FLongVector& out) override;
    bool BonePosition(std::int32_t slot, std::int32_t bone, const FShortVector& offset, bool ground,
                      FLongVector& out) override;
    void ObjectReaction(std::int32_t slot, std::uint16_t mask, std::int32_t value) override;
    void ObjectSwitch(std::int32_t value) override;
    void HostRecord(std::int32_t index, std::int32_t number, const FActorOperands& operands) override;
    void SpecialModel(std::int32_t kind, std::uint16_t mask) override;
    void FreeObjectSlot11() override;
    bool MarkInstances(FSprite& sprite) override;
    void ShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands& operands,
                    const FShowEffectRecord& record) override;
    void CopyVramArea(const FVramRect& rect, std::int32_t x, std::int32_t y) override;
    bool UploadImageSet(FByteSpan bytes, std::uint32_t position) override;
    void RestoreGearPlaces() override;
    void SoundEffect(std::int32_t number) override;
    void SystemSoundEffect(std::int32_t number) override;
    void StopSoundEffect(std::int32_t number) override;
    void SoundEffectOnChannel(std::int32_t number, std::int32_t channel) override;
    void SequenceFade(std::int32_t volume, std::int32_t ticks) override;
    void LoadBundleEffectSet(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) override;
    void LoadBundleSoundBank(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) override;

    // IStageEffectHost.
    void StartStageEffects() override;
    void StopStageEffects() override;

  private:
    // The effect id of an effect number of the sprite actors' current set: (set id << 16) | number, the
    // shift done on the unsigned bits so that a set id of -1 wraps as the console's does.
    std::int32_t ActorEffectId(std::uint8_t effect) const noexcept;
};

} // namespace Varnoth
