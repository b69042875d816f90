#pragma once

// The field's drawing object. The Field program host owns one while a field runs, beside the session and
// the player's camera. It holds the field's own video memory and everything that turns one frame of game
// logic into drawable data: the map's built scenery, the system images and portraits in video memory, the
// sprite results of the last frame, the gear performers, the party's looks and the detailed pilots.
//
// Once a game frame the host calls DrawFrame: the session's frame step runs (the drawing draws the sprite
// actors during it, as the field's draw sink), then the screen's video-memory requests and the passes,
// which fill one of the host's two frame buffers. Every frame carries an id counted from 0 after each
// scenery build and whether it continues the frame before it.
//
// Every write into the video memory carries a tag (FieldVramTag) that the memory keeps with the written
// rectangle; the drawing sets the memory's default tag before each kind of write and restores the caller's
// afterwards.

#include "core/base/Result.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldHud.h"
#include "core/field/FieldServices.h"
#include "core/fielddraw/DetailedPilots.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/fielddraw/PartyLooks.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/fielddraw/SpriteChildModels.h"
#include "core/formats/TimImage.h"
#include "core/graphics/SpriteQuads.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

class FFieldSession;
class FPlayerCamera;
struct FPadSample;

// The drawing's video-memory write tags.
namespace FieldVramTag
{
inline constexpr std::uint8_t Movie = 0;        // movie frames
inline constexpr std::uint8_t Scenery = 1;      // the scenery build's palette row, the message windows' text
inline constexpr std::uint8_t Portraits = 2;
inline constexpr std::uint8_t FrameImages = 3;  // the per-frame palette rows and the shown images
inline constexpr std::uint8_t SpriteCells = 4;  // cells handed over by the sprite engine
inline constexpr std::uint8_t Step = 5;         // the frame step's writes, the requests, the map's images
inline constexpr std::uint8_t GearTextures = 6;
} // namespace FieldVramTag

class FFieldDrawing : public IFieldDrawSink, public IFieldDrawingServices
{
  public:
    // The drawing before its system images: the tables copied, video memory cleared with its list of
    // written rectangles on, every list empty (LoadFieldSystemImages makes the drawing).
    FFieldDrawing(const FFieldDrawingTables& tables, const FIso9660* disc, const FDiscFileIndex* index);
    ~FFieldDrawing() override;
    FFieldDrawing(const FFieldDrawing&) = delete;
    FFieldDrawing& operator=(const FFieldDrawing&) = delete;
    FFieldDrawing(FFieldDrawing&&) noexcept;
    FFieldDrawing& operator=(FFieldDrawing&&) noexcept;

    // "field.detailed_pilots": 0 destroys the detailed pilots, any other value creates them.
    void EnableSpriteSlots(std::int32_t value);
    // "field.gear_models" (0 "false", 1 "outside_cutscenes", 2 "true"): 0 destroys the gear performers and
    // clears the particle decisions and anchors, any other value creates them; 2 draws gears in scenes too.
    void EnableGearPerformers(std::int32_t value);

    // One game frame: the session's step with the frame's pad samples, then the passes into the frame
    // buffer. `culling` is "field.culling"; the player camera may be null. "the field's drawing has no map"
    // before the first scenery build; the step's and the passes' errors unchanged.
    FOptionalError DrawFrame(FFieldSession& session, std::span<const FPadSample> samples, std::uint8_t culling,
                             FFieldFrameBuffer& frame, FPlayerCamera* camera);

    // The field's gear models' queued texture uploads, then their queued copies, written into video memory
    // (tag 6); the queues stay.
    void UploadGearTextures(const FFieldState& state);

    // The field's draw sink: the sprite actors' drawing hands over its sprites and spawned children during
    // the frame step.
    void DrawActorSprite(std::int32_t actor, FSprite& sprite, const FSpriteDrawRecord& record) override;
    void AddSpriteChild(const FSpriteChildRecord& child) override;

    // The field's drawing services.
    FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal) override;
    FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part,
                                              const std::array<FFixedTransform, 6>& views) const override;
    FOptionalError UpdateParticleOwners(FFieldState& field) override;
    std::int32_t PartySpriteCode(const FPartySprites& sprites, std::int32_t slot) const override;
    void SetPartySpriteCode(FPartySprites& sprites, std::int32_t slot, std::int32_t code) override;
    FOptionalError LoadSpriteFile(FPartySprites& sprites, std::int32_t slot, std::int32_t code) override;
    FOptionalError LoadGearSprites(FPartySprites& sprites, bool riding, const FGameState& game,
                                   std::array<std::uint8_t, 3>& partyCharacters) override;
    void CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to) override;
    std::uint8_t PartySpritesLoadedFor(const FPartySprites& sprites) const override;
    void SetPartySpritesLoadedFor(FPartySprites& sprites, std::uint8_t loadedFor) override;
    FOptionalError RestorePartySprites(FPartySprites& sprites, const std::array<std::int32_t, 3>& codes) override;
    FOptionalError ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites,
                                          const FGameState& game) override;
    std::optional<std::int32_t> PartySpriteFileOf(const FGameState& game, std::int32_t character,
                                                  bool riding) const override;
    std::optional<std::int32_t> SpriteFileOfPartySlot(std::int32_t character, std::int32_t base) const override;
    TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section) override;
    std::unique_ptr<IActorModelSystem> MakeActorModelSystem(std::span<const FSpriteFile> spriteFiles,
                                                            const FFieldMap& map, FPartySprites* partySprites,
                                                            std::vector<FFieldActorScript>& scripts,
                                                            const FIso9660* disc,
                                                            const FDiscFileIndex* index) override;
    std::unique_ptr<IFieldGearSource> MakeGearSource(const FIso9660* disc, const FDiscFileIndex* index) override;
    FLightSetup BuildFieldLights(const FFieldMap& map) const override;
    FGeometryState MakeFieldLightingGeometry(const FLightSetup& lights) const override;
    FOptionalError LoadActorMimeAnimation(FFieldState& field) override;
    FOptionalError SetUpGearActors(FFieldState& field) override;
    FOptionalError UpdateAttachedModels(FFieldState& field) override;
    FOptionalError StepGearModels(FFieldState& field) override;
    void RebindPartySprites(FFieldState& field) override;
    FOptionalError ReloadGears(FFieldState& field) override;
    FOptionalError ReplayGearAnimations(FFieldState& field) override;

    FFieldDrawingTables Tables;
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    FVram Vram;
    FVramImage Scratch;
    FVramImage SavedRect;
    FVramImage ClutSource;
    FVramImage ClutTarget;
    std::optional<FSceneryModel> Scenery; // the drawing has a map while it holds one
    std::vector<FTextureRegion> SheetRegions;
    bool SnapshotTaken = false;
    FVram VramSnapshot;
    std::optional<FSceneryModel> PreviousScenery; // only during the frame that built a new map's scenery
    FVramImage ImageSave;
    std::uint8_t ShownImage = 0;
    std::vector<std::uint32_t> OrderScratchA;
    std::array<std::uint32_t, 3> PortraitStamps{};
    FFieldFrameBuffer* CurrentFrame = nullptr; // only while the frame step runs
    std::vector<FSpriteQuad> PartTransforms;
    std::vector<std::uint32_t> OrderScratchB;
    std::vector<std::uint32_t> OrderScratchC;
    std::vector<std::uint32_t> OrderScratchD;
    std::array<std::uint16_t, 4> WindowOpenCounts{};
    std::array<std::uint8_t, 4> WindowAnchored{};
    std::array<std::array<std::int16_t, 2>, 4> WindowOffsets{};
    std::vector<FScreenCopy> ScreenCopies;
    std::vector<FScreenCopy> ScreenCopiesScratch;
    FFieldSession* CurrentSession = nullptr; // only while the frame step runs
    FChildModelList ChildModels;
    std::uint32_t ChildModelsEntry = 0xFFFFFFFFu; // the session entry count the child models belong to
    std::vector<FChildInstance> ChildInstances;
    std::vector<FChildInstance> PreviousChildInstances;
    std::optional<FError> Fault; // set by AddSpriteChild during the step
    std::vector<std::array<std::int32_t, 4>> ViewShifts;
    FFieldView View;
    std::vector<FSpriteInstance> KeptInstances; // the sprites of the last frame of draw mode 0
    std::vector<FFieldSpritePart> KeptParts;
    std::unique_ptr<FDetailedPilots> DetailedPilots;
    std::unique_ptr<FGearPerformers> GearPerformers;
    bool GearModelsInScenes = false;
    std::unique_ptr<FPartyLooks> PartyLooks;
    std::array<std::uint8_t, 64> EffectDecisions{}; // 0 undecided, 1 drawn, 2 left to the gear performers
    std::array<std::array<std::int32_t, 3>, 64> EffectAnchors{};
    FInstrumentQuads Instrument; // the compass of the last frame
    FCutsceneDetector CutsceneDetector;
    FPartyFormationState PartyFormation;
    std::uint8_t SpriteChecksDone = 0;
    std::array<std::uint16_t, 16> SavedClut{};
    std::uint32_t FrameCounter = 0;
    std::uint32_t EntryCountSeen = 0;
    std::uint32_t GearTextureGenerationSeen = 0;
    std::uint32_t TextureRefreshSeen = 0;
};

// Builds the map's scenery after an entry: the palette row, the map's images, the screen's requests, the
// gear textures, the sprite cells, the scenery model and the sprite sheets' regions; "the map's scenery
// cannot be built: " and why.
FOptionalError BuildFieldScenery(FFieldDrawing& drawing, FFieldSession& session);

// Sets the memory's default tag for the scope, and restores the caller's after it.
class FVramTagScope
{
  public:
    FVramTagScope(FVram& vram, std::uint8_t tag) : Memory(vram), Saved(vram.DefaultTag) { vram.DefaultTag = tag; }
    ~FVramTagScope() { Memory.DefaultTag = Saved; }
    FVramTagScope(const FVramTagScope&) = delete;
    FVramTagScope& operator=(const FVramTagScope&) = delete;

  private:
    FVram& Memory;
    std::uint8_t Saved;
};

} // namespace Varnoth
