/*
 * Turns the field's frame buffers into pictures for the render thread, each with its own scene,
 * primitive list and cover state, but sharing the static scene and the video-memory texture.
 * Update must run first: it captures covers, rebuilds the static scene when the map or gears
 * change, brings the texture up to date and matches the primitives of the two frames. GetPicture
 * then builds a picture at a given fraction from those results, while GetStillPicture keeps one
 * unblended picture until its inputs change. Both give null while there is no static scene.
 */
#include "Private/Screens/FieldPictureBuilder.h"

#include "Private/Screens/FieldCameraCorrection.h"
#include "core/assets/TexturePacks.h"
#include "core/fielddraw/FieldScene.h"
#include "core/settings/GameSettings.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{
namespace
{

// The interpolation id of the field layer's menu fade (the full-screen quad that darkens the field as the
// menu opens), which the still picture behind the menu leaves out.
constexpr std::uint32_t MenuFadeInterpolationId = 3;

// The identity cache is worth following only while the textures are the console's own and no captured
// screen lies in video memory (its texels change without a write the cache would see).
FTextureIdentityCache* IdentityCacheFor(FTextureIdentityCache& cache, const FFieldFrameBuffer& frame,
                                        const FVram& vram)
{
    if (GetTexturePackState().PacksOn || !frame.ScreenCopies.empty())
        return nullptr;
    // The cache is brought up to the video memory that the scene build is about to read; with null
    // the build goes without it.
    cache.Follow(vram);
    return &cache;
}

} // namespace

// The still picture is compared by these values, so a setting that is not copied here neither
// reaches the pictures nor causes the still one to be made again.
FFieldPictureSettings FieldPictureSettingsOf(const FGameSettings& settings) noexcept
{
    FFieldPictureSettings out;
    out.Sorting = settings.FieldSorting;
    out.SceneryFilter = settings.SceneryFilter;
    out.SpriteFilter = settings.SpriteFilter;
    out.AntiAliasing = settings.AntiAliasing;
    out.Culling = settings.Culling;
    out.MovieFilter = settings.MovieFilter;
    out.DetailedPilots = settings.DetailedPilots;
    out.GearModels = settings.GearModels;
    out.BattleFlashes = settings.BattleFlashes;
    out.Compass = settings.Compass;
    return out;
}

FFieldSceneSettings FieldSceneSettingsOf(const FFieldPictureSettings& settings) noexcept
{
    FFieldSceneSettings out;
    out.Sorting = settings.Sorting;
    out.SceneryFilter = settings.SceneryFilter;
    out.SpriteFilter = settings.SpriteFilter;
    out.AntiAliasing = settings.AntiAliasing;
    return out;
}

// Scenery and sprites are drawn from one shared texture, so either filter is enough to ask for
// upscaling.
bool WantsVramUpscaling(const FFieldPictureSettings& settings) noexcept
{
    return settings.SceneryFilter == FieldFilter::Upscaled || settings.SpriteFilter == FieldFilter::Upscaled;
}

FFieldCoverState FieldCoverStateOf(const FFieldFrameBuffer& frame) noexcept
{
    FFieldCoverState state;
    state.Visible = frame.BlendOn;
    state.Mode = frame.BlendTranslucent;
    state.Enabled = frame.BlendHidden == 0 ? 1 : 0;
    state.Strength = frame.BlendLevel;
    state.Zoom = frame.BlendZoom;
    state.Generation = frame.CaptureNumber;
    // This index counts in the frame's unchanged layer. A caller that inserts or drops primitives
    // has to move it along with them.
    state.SplitIndex = frame.LayerResult;
    return state;
}

void SendFieldScreenWrites(Gpu::FRenderCommandQueue& queue, FVramTexture& texture,
                           std::span<const FFieldScreenWrite> writes, const FPictureCoverMap& covers)
{
    std::vector<FFieldScreenWriteCommand> commands;
    commands.reserve(writes.size());
    for (const FFieldScreenWrite& write : writes)
    {
        FFieldScreenWriteCommand command;
        command.Left = write.X;
        command.Top = write.Y;
        // Right and bottom are one past the last texel: X 100 and width 64 give 164.
        command.Right = std::int32_t{write.X} + write.Width;
        command.Bottom = std::int32_t{write.Y} + write.Height;
        command.ScreenX = write.SourceX;
        command.ScreenY = write.SourceY;
        command.Brightness = write.Brightness;
        // A write whose picture has no cover in the map is still sent, with its cover left unset.
        if (const auto found = covers.find(write.Picture); found != covers.end())
            command.Cover = found->second;
        commands.push_back(std::move(command));
    }
    if (!commands.empty())
        RunWriteFieldScreenIntoVramCommand(queue, texture, std::move(commands));
}

std::shared_ptr<FFieldPicture> MakeFieldPicture(std::shared_ptr<const FFieldSceneStatic> scene,
                                                std::shared_ptr<FVramTexture> vram)
{
    return std::make_shared<FFieldPicture>(std::move(scene), std::move(vram));
}

// The gear pieces are appended after the scenery's arrays and before the finishing step. The scene
// is handed out as const, so pictures can go on sharing it while the builder moves to a newer one.
std::shared_ptr<const FFieldSceneStatic> MakeFieldSceneStatic(const FSceneryModel& scenery,
                                                              std::span<const FModelPiece> gearPieces,
                                                              std::uint32_t gearHash,
                                                              std::span<const FTextureRegion> textureRegions)
{
    auto scene = std::make_shared<FFieldSceneStatic>();
    BuildFieldSceneStaticArrays(*scene, scenery);
    AppendFieldGearPieces(*scene, gearPieces);
    FinishFieldSceneStatic(*scene, scenery, textureRegions);
    scene->GearHash = gearHash;
    return scene;
}

FFieldPictureBuilder::FFieldPictureBuilder(Gpu::FRenderCommandQueue& queue)
    : Queue(queue), VramTexture(MakeVramTexture(queue)), GlyphTexture(MakeVramTexture(queue))
{
}

// The new values show gradually: upscaling of the shared texture is switched by the next Update,
// the rest is read when the next picture is filled.
void FFieldPictureBuilder::ApplySettings(const FGameSettings& settings)
{
    Settings = FieldPictureSettingsOf(settings);
}

void FFieldPictureBuilder::Update(const IFieldPictureQuery& field, bool reset,
                                  std::shared_ptr<IScreenPicture> lastPicture)
{
    // Only a reset takes over lastPicture; otherwise the argument is ignored. The stored map
    // counter and gear hash can stay, because an empty Static is enough to force a rebuild below.
    // With the cover generation at 0, a frame whose capture number is not 0 gets its cover in this
    // same call.
    if (reset)
    {
        LastPicture = std::move(lastPicture);
        Static.reset();
        GearPieces.clear();
        CurrentCover.reset();
        CoverGeneration = 0;
        Covers.clear();
        WritesSent.clear();
        MatchTable.clear();
        Pool.Reset();
        Still.reset();
        StillStatic.reset();
    }

    const FFieldFrameBuffer* current = field.GetCurrentFrameBuffer();
    if (current == nullptr)
        return;

    // A new captured screen: its cover is made before the static scene follows a new map, since the
    // capture shows the frame before, drawn with the map that was left.
    if (current->CaptureNumber != CoverGeneration)
    {
        // Set before the capture, which files the new cover under this number.
        CoverGeneration = current->CaptureNumber;
        CaptureCover(field);
    }

    const std::uint32_t mapCounter = field.GetMapCounter();
    const std::uint32_t gearHash = field.GetGearsHash();
    if (!Static || mapCounter != StaticMapCounter || gearHash != StaticGearHash)
    {
        // Pictures still on the render thread keep the old scene alive through their own reference.
        Pool.Reset();
        // Dropped before the new scene is known to be available. Without scenery or video memory
        // it stays empty, and the next Update tries again even if the counters are the same.
        Static.reset();
        if (const FSceneryModel* scenery = field.GetFieldScenery();
            scenery != nullptr && field.GetFieldVram())
        {
            field.CollectGearPieces(GearPieces);
            StaticGearHash = gearHash;
            Static = MakeFieldSceneStatic(*scenery, GearPieces, gearHash, field.GetTextureRegions());
            StaticMapCounter = mapCounter;
        }
    }

    SetVramUpscaling(*VramTexture, WantsVramUpscaling(Settings));
    const FVram* vram = field.GetFieldVram();
    const bool vramChanged = vram != nullptr && FollowVram(*VramTexture, *vram);

    // A new snapshot overwrites what the writes drew, so they go again with it.
    if (vramChanged || !std::ranges::equal(current->ScreenCopies, WritesSent))
    {
        // Remembered so that an unchanged list over unchanged video memory is not sent again on
        // the next Update.
        WritesSent = current->ScreenCopies;
        SendFieldScreenWrites(Queue, *VramTexture, WritesSent, Covers);
    }

    // Besides the newest cover, those named by the current writes have to stay, since a later
    // snapshot sends these writes again. This runs after WritesSent is replaced, so covers that
    // only the old list used can go.
    std::erase_if(Covers,
                  [this](const auto& entry)
                  {
                      return entry.first != CoverGeneration &&
                             std::ranges::none_of(WritesSent, [&](const FFieldScreenWrite& write)
                                                  { return write.Picture == entry.first; });
                  });

    // The table belongs to this pair of layers. It is cleared without an other frame, so that no
    // match from an earlier pair remains.
    if (const FFieldFrameBuffer* other = field.GetOtherFrameBuffer())
        MatchScreenPrimitivesById(other->Layer, current->Layer, MatchTable, MatchScratch);
    else
        MatchTable.clear();
}

void FFieldPictureBuilder::CaptureCover(const IFieldPictureQuery& field)
{
    std::shared_ptr<FPictureCover> cover;
    const FFieldFrameBuffer* previous = field.GetPreviousFrameBuffer();
    const FVram* vram = field.GetCaptureVram();
    const FSceneryModel* scenery = field.GetCaptureScenery();
    // Static is still the scene the previous frame was drawn with, because Update replaces it only
    // after this call.
    if (previous != nullptr && Static && vram != nullptr && scenery != nullptr)
    {
        LastPicture.reset();
        // Video memory as it stood at the capture, with the screens captured before written into it.
        std::shared_ptr<FVramTexture> texture = MakeVramTexture(Queue);
        SetVramUpscaling(*texture, WantsVramUpscaling(Settings));
        FollowVram(*texture, *vram);
        // The new cover is not in the map yet, so these writes find only screens captured earlier.
        SendFieldScreenWrites(Queue, *texture, previous->ScreenCopies, Covers);

        std::shared_ptr<FFieldPicture> picture = MakeFieldPicture(Static, texture);
        // Fraction 1 without an other frame gives the previous frame exactly as it stood.
        // CurrentCover still holds the older cover here, so a cover shown in that frame is drawn
        // with the screen it had then.
        FillPicture(*picture, *scenery, *vram, *previous, nullptr, 1.0f, nullptr);
        std::shared_ptr<IScreenPicture> held = std::move(picture);
        cover = MakePictureCover(Queue, held);
    }
    else
    {
        // The builder keeps its own reference: later captures without a frame before wrap it again.
        std::shared_ptr<IScreenPicture> held = LastPicture;
        cover = MakePictureCover(Queue, held);
    }
    // Replaced only now that the captured picture has been filled. The copy comes before the move
    // into the map, which empties the local pointer.
    CurrentCover = cover;
    Covers[CoverGeneration] = std::move(cover);
}

// Fills a new or a reused picture, so everything an earlier use may have left is overwritten or
// cleared. The result tells whether the scene was really blended with the other frame, which
// decides how the camera corrections are computed; without a static scene it is false.
bool FFieldPictureBuilder::FillPicture(FFieldPicture& picture, const FSceneryModel& scenery,
                                       const FVram& vram, const FFieldFrameBuffer& current,
                                       const FFieldFrameBuffer* other, float fraction,
                                       const std::vector<std::int32_t>* matchTable)
{
    picture.Compass = Settings.Compass;
    picture.Fraction = fraction;
    picture.Cover = FFieldCoverState{};
    picture.CoverSource.reset();

    bool blended = false;
    if (picture.Static)
        blended = BuildFieldSceneFrame(scenery, current, other, fraction, *picture.Static,
                                       FieldSceneSettingsOf(Settings), picture.Scene,
                                       IdentityCacheFor(IdentityCache, current, vram), FUploadLog(vram));
    else
        picture.Scene.Clear();

    // A copy, because the button replacement below edits the list while the frame's layer must
    // serve further pictures.
    picture.List = current.Layer;
    // A match table made for another list would send the blend to primitives the list does not have.
    if (other != nullptr && matchTable != nullptr && matchTable->size() == current.Layer.size())
    {
        picture.PreviousList = other->Layer;
        // Copied for the same reason: inserted primitives add entries of -1 to the map, and
        // MatchTable has to keep fitting the unedited layer for the next picture.
        picture.MatchMap = *matchTable;
        picture.HasPrevious = true;
    }
    else
    {
        picture.PreviousList.clear();
        picture.MatchMap.clear();
        picture.HasPrevious = false;
    }

    // The cover block first: the button pictures inserted below the frame's split index move it, so that
    // the cover stays between the same primitives.
    picture.Cover = FieldCoverStateOf(current);
    // The split index is passed by reference and grows with primitives inserted below it: with a
    // split of 10, two insertions below it make 12.
    ApplyButtonPicturesToPicture(Glyphs, picture.List, picture.HasPrevious ? &picture.MatchMap : nullptr,
                                 picture.Cover.SplitIndex, current.OverlayExtras, GlyphSource, GlyphTexture,
                                 picture.ButtonPictures);
    if (picture.Cover.Shown())
        picture.CoverSource = CurrentCover;
    return blended;
}

std::shared_ptr<FFieldPicture> FFieldPictureBuilder::GetPicture(const IFieldPictureQuery& field,
                                                                float fraction)
{
    const FFieldFrameBuffer* current = field.GetCurrentFrameBuffer();
    const FSceneryModel* scenery = field.GetFieldScenery();
    const FVram* vram = field.GetFieldVram();
    if (current == nullptr || !Static || scenery == nullptr || vram == nullptr)
        return nullptr;

    // A pooled picture keeps the static scene it was made with. Update resets the pool whenever it
    // replaces that scene, so a reused picture cannot bring back an old one.
    std::shared_ptr<FFieldPicture> picture =
        Pool.Take([this] { return MakeFieldPicture(Static, VramTexture); });
    const FFieldFrameBuffer* other = field.GetOtherFrameBuffer();
    const bool blended = FillPicture(*picture, *scenery, *vram, *current, other, fraction,
                                     other != nullptr ? &MatchTable : nullptr);

    // The precise correction goes first, since it starts from the console view the transforms were
    // built in; the player's turn is then multiplied on after it.
    if (const std::optional<FMatrix4> correction =
            BlendedPreciseCameraCorrection(*current, other, blended, fraction))
        CorrectSceneObjects(picture->Scene, *correction);
    // When the scene was not blended, the other frame is withheld here as well, so that the game's
    // angles are those of the current frame alone and match the objects.
    if (const std::optional<FMatrix4> correction =
            ComputePlayerCameraCorrection(field, *current, blended ? other : nullptr, fraction))
        CorrectSceneObjects(picture->Scene, *correction);
    return picture;
}

// The picture is built from the current frame alone at fraction 1, without camera corrections or
// button replacement, and the same one is returned until its inputs change.
std::shared_ptr<FFieldStillPicture> FFieldPictureBuilder::GetStillPicture(const IFieldPictureQuery& field)
{
    const FFieldFrameBuffer* current = field.GetCurrentFrameBuffer();
    const FSceneryModel* scenery = field.GetFieldScenery();
    const FVram* vram = field.GetFieldVram();
    if (current == nullptr || !Static || scenery == nullptr || vram == nullptr)
        return nullptr;

    // The static scene is compared as well as the map counter, because new gears replace the scene
    // while the map stays the same.
    const std::uint32_t mapCounter = field.GetMapCounter();
    if (Still && StillMapCounter == mapCounter && StillFrameId == current->FrameId &&
        StillSettings == Settings && StillStatic == Static)
        return Still;

    // Made outside the pool, since Still may hold it over many frames and it must not be refilled
    // meanwhile.
    std::shared_ptr<FFieldPicture> picture = MakeFieldPicture(Static, VramTexture);
    picture->Compass = Settings.Compass;
    picture->Fraction = 1.0f;
    BuildFieldSceneFrame(*scenery, *current, nullptr, 1.0f, *Static, FieldSceneSettingsOf(Settings),
                         picture->Scene, IdentityCacheFor(IdentityCache, *current, *vram), FUploadLog(*vram));

    picture->Cover = FieldCoverStateOf(*current);
    // Leaving out primitives shifts the split, so the kept ones below it are counted. With a split
    // of 5 and one fade at index 2, indices 0, 1, 3 and 4 count and the new split is 4.
    std::uint32_t split = 0;
    picture->List.reserve(current->Layer.size());
    for (std::size_t i = 0; i < current->Layer.size(); ++i)
    {
        const FScreenPrimitive& primitive = current->Layer[i];
        if (primitive.InterpolationId == MenuFadeInterpolationId)
            continue;
        picture->List.push_back(primitive);
        if (i < current->LayerResult)
            ++split;
    }
    // Replaces the index taken over from the full layer, which would place the cover too high in
    // the shortened list.
    picture->Cover.SplitIndex = split;
    if (picture->Cover.Shown())
        picture->CoverSource = CurrentCover;

    Still = std::make_shared<FFieldStillPicture>(std::move(picture));
    StillMapCounter = mapCounter;
    StillFrameId = current->FrameId;
    StillSettings = Settings;
    // Holding a reference keeps the compared scene alive, so a newer scene cannot take its address
    // and pass for it.
    StillStatic = Static;
    return Still;
}

} // namespace Varnoth
