#pragma once

// The field's pictures, made on the game thread from the Field program's two frame records: after every
// field frame the builder brings its own state up to date (Update: the covers of captured screens, the
// static scene of the map and its gears, the GPU copy of video memory, the captured screens written into
// it, the match of the two records' screen lists); between game frames it fills a pooled picture for the
// moment asked (GetPicture), with the camera corrections, and keeps a still picture of the current frame
// for the in-game menu (GetStillPicture). Pictures reach the render thread by shared pointer and are
// rewritten only once the pool holds the last reference.

#include "Private/Rendering/FieldCovers.h"
#include "Private/Rendering/FieldPictures.h"
#include "Private/Rendering/VramTexture.h"
#include "Private/Screens/ButtonGlyphCache.h"
#include "Private/Screens/PicturePool.h"
#include "core/fielddraw/FieldPictureQuery.h"
#include "core/graphics/DrawListInterpolation.h"
#include "core/graphics/TextureIdentityCache.h"
#include "platform/Gpu/RenderCommands.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth
{

struct FGameSettings;
struct FSceneryModel;

// A rectangle of video memory that holds a copy of a captured field screen, as the frame record keeps it.
using FFieldScreenWrite = FScreenCopy;

// The ten field bytes of the settings, "field.sorting" to "field.compass", in their order.
struct FFieldPictureSettings
{
    std::uint8_t Sorting = 0;
    std::uint8_t SceneryFilter = 0;
    std::uint8_t SpriteFilter = 0;
    std::uint8_t AntiAliasing = 0;
    std::uint8_t Culling = 0;
    std::uint8_t MovieFilter = 0;
    std::uint8_t DetailedPilots = 0;
    std::uint8_t GearModels = 0;
    std::uint8_t BattleFlashes = 0;
    std::uint8_t Compass = 0;

    friend constexpr bool operator==(const FFieldPictureSettings&, const FFieldPictureSettings&) = default;
};
FFieldPictureSettings FieldPictureSettingsOf(const FGameSettings& settings) noexcept;
// The first four, as the scene takes them.
FFieldSceneSettings FieldSceneSettingsOf(const FFieldPictureSettings& settings) noexcept;
// Video memory is upscaled while either filter is 3 ("upscaled").
bool WantsVramUpscaling(const FFieldPictureSettings& settings) noexcept;

// The frame record's cover block: visible = BlendOn, mode = BlendTranslucent, enabled = not BlendHidden,
// strength = BlendLevel, zoom = BlendZoom, generation = CaptureNumber, split index = LayerResult.
FFieldCoverState FieldCoverStateOf(const FFieldFrameBuffer& frame) noexcept;

using FPictureCoverMap = std::map<std::uint32_t, std::shared_ptr<FPictureCover>>;

// One write command per write with the cover of its generation (none when the map has none), enqueued as
// "WriteFieldScreenIntoVram" on the texture when there is at least one.
void SendFieldScreenWrites(Gpu::FRenderCommandQueue& queue, FVramTexture& texture,
                           std::span<const FFieldScreenWrite> writes, const FPictureCoverMap& covers);

// A new picture over the static scene and the video-memory texture.
std::shared_ptr<FFieldPicture> MakeFieldPicture(std::shared_ptr<const FFieldSceneStatic> scene,
                                                std::shared_ptr<FVramTexture> vram);
// The static scene of the scenery and gear pieces: the scenery's arrays, the gear pieces', then the
// regions of both and of the field's textures; kept for the gear hash.
std::shared_ptr<const FFieldSceneStatic> MakeFieldSceneStatic(const FSceneryModel& scenery,
                                                              std::span<const FModelPiece> gearPieces,
                                                              std::uint32_t gearHash,
                                                              std::span<const FTextureRegion> textureRegions);

class FFieldPictureBuilder
{
  public:
    explicit FFieldPictureBuilder(Gpu::FRenderCommandQueue& queue);

    // The settings' ten field bytes, taken whenever the settings change.
    void ApplySettings(const FGameSettings& settings);
    // The controller in use's button pictures (none: the empty style).
    void SetGlyphSource(const IButtonGlyphs* style) noexcept { GlyphSource = style; }

    // After every game frame of the Field program; `reset` on the first after a program change, which
    // keeps `lastPicture` (the picture on screen before) for the first cover.
    void Update(const IFieldPictureQuery& field, bool reset, std::shared_ptr<IScreenPicture> lastPicture);
    // The picture of the moment `fraction` between the last two game frames; none without a frame or a
    // static scene.
    std::shared_ptr<FFieldPicture> GetPicture(const IFieldPictureQuery& field, float fraction);
    // The still picture of the current frame for the in-game menu, kept while the map, the frame, the
    // settings and the static scene stay the same; none without a frame or a static scene.
    std::shared_ptr<FFieldStillPicture> GetStillPicture(const IFieldPictureQuery& field);

    // The cover of the current cover generation: from the frame before the current one when there is one
    // and a static scene, otherwise the picture that was on screen before.
    void CaptureCover(const IFieldPictureQuery& field);
    // Fills the picture from the frame records (the other one and the match table may be null); the
    // scene's result.
    bool FillPicture(FFieldPicture& picture, const FSceneryModel& scenery, const FVram& vram,
                     const FFieldFrameBuffer& current, const FFieldFrameBuffer* other, float fraction,
                     const std::vector<std::int32_t>* matchTable);

    Gpu::FRenderCommandQueue& Queue;
    FFieldPictureSettings Settings;
    std::shared_ptr<FVramTexture> VramTexture;
    const IButtonGlyphs* GlyphSource = nullptr;
    FButtonGlyphCache Glyphs;
    std::shared_ptr<FVramTexture> GlyphTexture;

    std::shared_ptr<const FFieldSceneStatic> Static;
    std::uint32_t StaticMapCounter = 0;
    std::uint32_t StaticGearHash = 0;
    std::vector<FModelPiece> GearPieces;

    std::shared_ptr<IScreenPicture> LastPicture;
    std::uint32_t CoverGeneration = 0;
    std::shared_ptr<FPictureCover> CurrentCover;
    FPictureCoverMap Covers;
    std::vector<FFieldScreenWrite> WritesSent;

    std::vector<FIdIndex> MatchScratch;
    std::vector<std::int32_t> MatchTable;

    TPicturePool<FFieldPicture> Pool;
    FTextureIdentityCache IdentityCache;

    std::shared_ptr<FFieldStillPicture> Still;
    std::uint32_t StillMapCounter = 0;
    std::uint32_t StillFrameId = 0;
    FFieldPictureSettings StillSettings;
    std::shared_ptr<const FFieldSceneStatic> StillStatic;
};

} // namespace Varnoth
