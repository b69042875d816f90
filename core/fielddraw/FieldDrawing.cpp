// The field's drawing object: its creation, settings, scenery build and frame, and the services it gives
// the field.

#include "core/fielddraw/FieldDrawing.h"

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/AttachedModels.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/FieldImages.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/MessageWindowDrawing.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/ParticleStep.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/PlayerCamera.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fielddraw/SpriteFilePlaces.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/fielddraw/VramRequests.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace Varnoth
{

namespace
{

// The rectangles the drawing writes itself: the scenery build's palette row, and the per-frame palette
// rows (eight blocks of 16 colours, the first the system images' own, SavedClut).
constexpr FVramRect SceneryPaletteRowRect{256, 240, 32, 1};
constexpr FVramRect FramePaletteRowsRect{0, 251, 128, 1};
constexpr std::size_t PaletteBlockColours = 16;

// Where the pause picture goes past the tables' own place: 136 units right, and 100 rows down in frames
// of odd parity, 356 in frames of even parity (the overlay layer shows it from there).
constexpr std::int32_t PausePictureShiftX = 136;
constexpr std::int32_t PausePictureShiftOdd = 100;
constexpr std::int32_t PausePictureShiftEven = 356;

// The draw modes in which a frame can continue the one before it, and the one whose sprites are kept.
constexpr std::uint8_t NormalDrawMode = 0;
constexpr std::uint8_t PausedDrawMode = 2;
constexpr std::uint8_t MenuDrawMode = 6;

constexpr std::int32_t FarLimitMost = 65535;

// The field's fix switches that the drawing reads (the settings' fix flags in their numbering, as
// core/field/FieldState.h lists the ones the field's own steps read).
constexpr std::size_t FieldFixScenePictures = 15; // "fix.scene_pictures"
constexpr std::size_t FieldFixMoonGlow = 18;      // "fix.moon_glow"

// The image as a plain one at the rectangle: nothing that other writes left in the record (edge marks, a
// palette, a tag of its own) goes along, so that the write carries the memory's tag.
void SetPlainRect(FVramImage& image, const FVramRect& rect) noexcept
{
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    image.MarkEdges = false;
    image.PaletteView.reset();
    image.Tag = 0;
}

// Scratch takes the rectangle and the texels (as many as the rectangle covers) and is uploaded.
void UploadThroughScratch(FFieldDrawing& drawing, const FVramRect& rect,
                          std::span<const std::uint16_t> texels)
{
    SetPlainRect(drawing.Scratch, rect);
    drawing.Scratch.Units.assign(texels.begin(), texels.end());
    drawing.Vram.Upload(drawing.Scratch);
}

// The map's sprite images again (with the row lift when the state's move settings ask for it) and the
// moon glow fix when it is on.
void UploadSpriteImagesOfMap(FFieldDrawing& drawing, const FFieldMap& map, const FFieldState& state)
{
    UploadSpriteImages(map, drawing.Vram, state.MoveSettings[1] != 0);
    if (state.FixFlags[FieldFixMoonGlow] != 0)
        ApplyMoonGlowFix(state.MapNumber, drawing.Vram);
}

// The texture refresh: when the screen's refresh count moved, the map's sprite images are written again.
void RefreshTexturesWhenAsked(FFieldDrawing& drawing, FFieldSession& session)
{
    FFieldState& state = session.State;
    if (state.Screen.TextureRefreshCount == drawing.TextureRefreshSeen)
        return;
    if (session.Map != nullptr)
        UploadSpriteImagesOfMap(drawing, *session.Map, state);
    drawing.TextureRefreshSeen = state.Screen.TextureRefreshCount;
}

// The sprite engine's pending cells into the video memory (tag 4).
void UploadPendingSpriteCells(FFieldDrawing& drawing, FFieldSession& session)
{
    if (session.ActorModels == nullptr)
        return;
    const FVramTagScope tag(drawing.Vram, FieldVramTag::SpriteCells);
    session.ActorModels->Engine().UploadPendingCells(drawing.Vram);
}

// The pause picture of the tables, moved to where the overlay layer shows it from.
void WritePausePicture(FFieldDrawing& drawing, const FFieldState& state)
{
    const FPausePicture& picture = drawing.Tables.PausePicture;
    const std::int32_t shiftY = (state.FrameParity & 1) != 0 ? PausePictureShiftOdd : PausePictureShiftEven;
    const FVramRect rect{Wrap16(picture.X + PausePictureShiftX), Wrap16(picture.Y + shiftY), picture.Width,
                         picture.Height};
    // A picture that holds fewer texels than its size asks for is not written (the video memory would
    // refuse it whole).
    const std::uint64_t wanted = static_cast<std::uint64_t>(std::max<std::int32_t>(picture.Width, 0)) *
                                 static_cast<std::uint64_t>(std::max<std::int32_t>(picture.Height, 0));
    if (picture.Texels.size() < wanted)
        return;
    UploadThroughScratch(drawing, rect, std::span<const std::uint16_t>(picture.Texels).first(wanted));
}

// The eight palette blocks of row 251: block k is zero when the tables' mask k and the camera's lock mask
// share a bit, else the system images' own colours.
void WriteFramePaletteRows(FFieldDrawing& drawing, const FFieldState& state)
{
    std::array<std::uint16_t, 128> row{};
    const std::array<std::uint16_t, 8>& masks = drawing.Tables.CompassLayout.PaletteRowMasks;
    for (std::size_t k = 0; k < masks.size(); ++k)
        if ((masks[k] & state.Camera.LockMask) == 0)
            std::copy(drawing.SavedClut.begin(), drawing.SavedClut.end(),
                      row.begin() + k * PaletteBlockColours);
    UploadThroughScratch(drawing, FramePaletteRowsRect, row);
}

// The row fade's scaled palette at the rectangle the screen holds (the script's operands): nothing when
// the rectangle has no area or asks for more texels than the last palette save holds.
void WriteRowFadePalette(FFieldDrawing& drawing, const FFieldScreen& screen)
{
    const std::array<std::int16_t, 4>& rect = screen.RowFade;
    if (rect[2] <= 0 || rect[3] <= 0)
        return;
    const std::uint64_t wanted = static_cast<std::uint64_t>(rect[2]) * static_cast<std::uint64_t>(rect[3]);
    FVramImage& target = drawing.ClutTarget;
    if (target.Units.size() < wanted)
        return;
    SetPlainRect(target, {rect[0], rect[1], rect[2], rect[3]});
    drawing.Vram.Upload(target);
}

// The field camera's own view of the frame: its derived views and their distance, and its eye and target
// in whole units.
FFieldView ConsoleViewOf(const FFieldCamera& camera)
{
    FFieldView view;
    view.DerivedViews = camera.DerivedViews;
    view.Distance = camera.DerivedDistance;
    view.Eye = {ShiftRightArithmetic(camera.Eye.X, 16), ShiftRightArithmetic(camera.Eye.Y, 16),
                ShiftRightArithmetic(camera.Eye.Z, 16)};
    view.Target = {ShiftRightArithmetic(camera.Target.X, 16), ShiftRightArithmetic(camera.Target.Y, 16),
                   ShiftRightArithmetic(camera.Target.Z, 16)};
    return view;
}

void CopyViewInto(const FFieldView& view, FFieldFrameBuffer& frame)
{
    frame.DerivedViews = view.DerivedViews;
    frame.Distance = view.Distance;
    frame.Zoom = view.Zoom;
    frame.Pitch = view.Pitch;
    frame.Yaw = view.Yaw;
    frame.FloatLookAt = view.FloatLookAt;
    frame.HasFloatLookAt = view.HasFloatLookAt;
    frame.Eye = view.Eye;
    frame.Target = view.Target;
}

// The frame step with the drawing as its sink; the drawing's frame and session are set only while it runs.
FOptionalError RunFrameStep(FFieldDrawing& drawing, FFieldSession& session,
                            std::span<const FPadSample> samples, FFieldFrameBuffer& frame)
{
    drawing.CurrentFrame = &frame;
    drawing.CurrentSession = &session;
    drawing.ChildInstances.clear();
    drawing.Fault.reset();
    if (drawing.GearPerformers != nullptr)
        drawing.GearPerformers->BeginFrame();
    drawing.SpriteChecksDone = 0;
    FOptionalError result = session.StepFrame(samples, &drawing);
    drawing.CurrentFrame = nullptr;
    drawing.CurrentSession = nullptr;
    if (result)
        return result;
    if (drawing.Fault)
        return FOptionalError(*drawing.Fault);
    return std::nullopt;
}

} // namespace

FFieldDrawing::FFieldDrawing(const FFieldDrawingTables& tables, const FIso9660* disc,
                             const FDiscFileIndex* index)
    : Tables(tables), Disc(disc), FileIndex(index), PartyLooks(std::make_unique<FPartyLooks>(disc, index))
{
    Vram.Recording = true;
}

FFieldDrawing::~FFieldDrawing() = default;
FFieldDrawing::FFieldDrawing(FFieldDrawing&&) noexcept = default;
FFieldDrawing& FFieldDrawing::operator=(FFieldDrawing&&) noexcept = default;

void FFieldDrawing::EnableSpriteSlots(std::int32_t value)
{
    if (value == 0)
        DetailedPilots.reset();
    else if (DetailedPilots == nullptr)
        DetailedPilots = std::make_unique<FDetailedPilots>(Disc, FileIndex);
}

void FFieldDrawing::EnableGearPerformers(std::int32_t value)
{
    if (value == 0)
    {
        GearPerformers.reset();
        EffectDecisions.fill(0);
        EffectAnchors.fill({});
    }
    else if (GearPerformers == nullptr)
        GearPerformers = std::make_unique<FGearPerformers>(Disc, FileIndex);
    GearModelsInScenes = value == 2;
}

FOptionalError FFieldDrawing::DrawFrame(FFieldSession& session, std::span<const FPadSample> samples,
                                        std::uint8_t culling, FFieldFrameBuffer& frame, FPlayerCamera* camera)
{
    if (!Scenery)
        return MakeError("the field's drawing has no map");
    frame.SpriteInstances.clear();
    frame.SpriteParts.clear();
    PreviousScenery.reset();

    // What the step may change, as it is before it; the step's writes and the requests carry tag 5.
    FFieldState& state = session.State;
    const std::int32_t inputFreezeBefore = state.InputFreeze;
    const std::uint32_t captureBefore = state.Screen.CaptureNumber;
    const FVramTagScope stepTag(Vram, FieldVramTag::Step);

    if (static_cast<std::uint32_t>(state.GearTextureGeneration) != GearTextureGenerationSeen)
    {
        UploadGearTextures(state);
        GearTextureGenerationSeen = static_cast<std::uint32_t>(state.GearTextureGeneration);
    }
    RefreshTexturesWhenAsked(*this, session);

    if (FOptionalError fault = RunFrameStep(*this, session, samples, frame))
        return fault;
    FFieldScreen& screen = state.Screen;

    SnapshotTaken = screen.CaptureNumber != captureBefore;
    if (SnapshotTaken)
        VramSnapshot = Vram;

    // The sprites of the last frame of draw mode 0 stay on screen in the other modes.
    const std::uint8_t drawMode = session.PhaseDrawMode;
    if (drawMode == NormalDrawMode)
    {
        KeptInstances = frame.SpriteInstances;
        KeptParts = frame.SpriteParts;
    }
    else
    {
        frame.SpriteInstances = KeptInstances;
        frame.SpriteParts = KeptParts;
    }

    // The same map: its requests; a map entered during the step: its scenery built.
    const bool mapEntered = session.EntryCount != EntryCountSeen;
    if (!mapEntered)
    {
        ExecuteVramRequests(*this, screen, screen.Requests);
        UploadGearTextures(state);
        GearTextureGenerationSeen = static_cast<std::uint32_t>(state.GearTextureGeneration);
        RefreshTexturesWhenAsked(*this, session);
        ExecuteVramRequests(*this, screen, screen.LateRequests);
    }
    else
    {
        frame.SpriteInstances.clear();
        frame.SpriteParts.clear();
        PreviousScenery = std::move(Scenery);
        Scenery.reset();
        KeptInstances.clear();
        KeptParts.clear();
        PreviousChildInstances.clear();
        if (FOptionalError fault = BuildFieldScenery(*this, session))
            return fault;
    }

    if (drawMode == PausedDrawMode)
    {
        const FVramTagScope tag(Vram, FieldVramTag::FrameImages);
        WritePausePicture(*this, state);
    }
    else if (drawMode == NormalDrawMode)
    {
        const FVramTagScope tag(Vram, FieldVramTag::FrameImages);
        WriteFramePaletteRows(*this, state);
    }

    if (FOptionalError fault = ShowFieldImage(*this, screen.ShownImage))
        return fault;
    if (FOptionalError fault = LoadPortraits(*this, state))
        return fault;
    {
        const FVramTagScope tag(Vram, FieldVramTag::Scenery);
        WriteMessageTextToVram(state, Tables, Vram);
    }

    UploadPendingSpriteCells(*this, session);
    ExecuteVramRequests(*this, screen, screen.LineScrollRequests);
    if (screen.RowFadeDrawn)
        WriteRowFadePalette(*this, screen);

    // Frame id and continuity.
    const bool mapChangeFrame = mapEntered && session.Phase == EFieldPhase::MapChangeIn;
    const bool continuous =
        !mapChangeFrame && inputFreezeBefore == 0 &&
        (drawMode == NormalDrawMode || drawMode == PausedDrawMode || drawMode == MenuDrawMode);
    frame.FrameId = FrameCounter;
    FrameCounter += 1;
    frame.Continuous = continuous ? 1 : 0;
    frame.ClearColour = continuous ? screen.ClearColour : std::array<std::uint8_t, 3>{};
    frame.AreaX = screen.AreaX;
    frame.AreaY = screen.AreaY;
    frame.AreaWidth = screen.AreaWidth;
    frame.AreaHeight = screen.AreaHeight;

    // The view.
    View = ConsoleViewOf(state.Camera);
    if (camera != nullptr)
        View = UpdatePlayerCamera(*camera, state, drawMode == NormalDrawMode, mapEntered);
    CopyViewInto(View, frame);

    DrawSceneryPass(*this, state, culling, View, frame);
    if (!View.ConsoleView)
        ShiftSpritesIntoView(*this, state.Camera.DerivedViews[0], View, frame);
    if (continuous && state.ArctanTable != nullptr)
        MakeSpriteDrawContext(frame.BackdropBand, state, View);
    else
        frame.BackdropBand = FBackdropBand{};
    DrawSpriteShadows(*this, session, View, frame);

    // The children queued in the last frame of draw mode 0 are drawn.
    if (drawMode == NormalDrawMode)
        std::swap(ChildInstances, PreviousChildInstances);
    const auto farLimit = static_cast<std::uint16_t>(
        Clamp<std::int64_t>(std::int64_t{View.DepthShift} + screen.Word12, 0, FarLimitMost));
    DrawChildModels(PreviousChildInstances, View, screen, farLimit, culling == 1, frame.SpriteModelOutput);

    if (FOptionalError fault = BuildGearDrawList(*this, session, culling != 0, View, frame))
        return fault;
    if (FOptionalError fault = DrawParticles(*this, state, View, frame))
        return fault;

    BuildDrawOrder(*this, frame);
    ForgetOverwrittenScreenCopies(*this);
    frame.ScreenCopies = ScreenCopies;
    DrawCompassInstrument(screen.HudAngle, screen.HudVisible, Tables.CompassLayout, View, Instrument);
    FillLayer(*this, session, mapChangeFrame, frame);

    // The caller's tag comes back with the scope's end.
    return std::nullopt;
}

FOptionalError BuildFieldScenery(FFieldDrawing& drawing, FFieldSession& session)
{
    if (session.Map == nullptr)
        return MakeError("the map's scenery cannot be built: the field has entered no map");
    const FFieldMap& map = *session.Map;
    FFieldState& state = session.State;
    FFieldScreen& screen = state.Screen;
    FVram& vram = drawing.Vram;

    // The palette row.
    const FVramTagScope callerTag(vram, FieldVramTag::Scenery);
    UploadThroughScratch(drawing, SceneryPaletteRowRect, drawing.Tables.PaletteRow);

    // The map's images, the requests, the gear textures and the sprite cells.
    {
        const FVramTagScope tag(vram, FieldVramTag::Step);
        UploadTimImages(map, vram);
        ExecuteVramRequests(drawing, screen, screen.Requests);
        drawing.UploadGearTextures(state);
        UploadSpriteImagesOfMap(drawing, map, state);
        UploadPendingSpriteCells(drawing, session);
        ExecuteVramRequests(drawing, screen, screen.LateRequests);
    }

    // The scenery.
    TResult<FSceneryModel> scenery = BuildSceneryModel(map);
    if (scenery.HasError())
    {
        const FError& error = scenery.Error();
        return FError("the map's scenery cannot be built: " + error.What(), error.Code());
    }
    if (state.FixFlags[FieldFixScenePictures] != 0)
        MarkSceneryScreens(state.MapNumber, *scenery);
    drawing.Scenery = std::move(scenery).Value();
    drawing.SheetRegions = FieldSpriteSheetRegions(map);

    // The counters, and the frame ids from 0.
    drawing.EntryCountSeen = session.EntryCount;
    drawing.GearTextureGenerationSeen = static_cast<std::uint32_t>(state.GearTextureGeneration);
    drawing.TextureRefreshSeen = screen.TextureRefreshCount;
    drawing.FrameCounter = 0;

    // What the old map's drawing held.
    if (drawing.DetailedPilots != nullptr)
        drawing.DetailedPilots->ReleaseAll();
    if (drawing.GearPerformers != nullptr)
        drawing.GearPerformers->Clear();
    if (drawing.PartyLooks != nullptr)
        drawing.PartyLooks->ReleaseAll();
    drawing.CutsceneDetector.InScene = false;
    drawing.CutsceneDetector.CameraWasFree = false;
    drawing.PartyFormation = FPartyFormationState{};

    // The caller's tag comes back with the scope's end.
    return std::nullopt;
}

// The services: what the field's steps ask of the drawing.

FOptionalError FFieldDrawing::DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal)
{
    return Varnoth::DrawGearActors(field, actor, ordinal);
}

FFixedTransform FFieldDrawing::ComposeFieldGearTransform(const FSceneryPartPose& part,
                                                         const std::array<FFixedTransform, 6>& views) const
{
    return Varnoth::ComposeFieldGearTransform(part, views);
}

FOptionalError FFieldDrawing::UpdateParticleOwners(FFieldState& field)
{
    return Varnoth::UpdateParticleOwners(field);
}

// The callers keep the slots within 0 to 2; a slot outside them holds nothing and takes nothing.
std::int32_t FFieldDrawing::PartySpriteCode(const FPartySprites& sprites, std::int32_t slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= sprites.SlotCodes.size())
        return NoPartySprite;
    return sprites.SlotCodes[static_cast<std::size_t>(slot)];
}

void FFieldDrawing::SetPartySpriteCode(FPartySprites& sprites, std::int32_t slot, std::int32_t code)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= sprites.SlotCodes.size())
        return;
    sprites.SlotCodes[static_cast<std::size_t>(slot)] = code;
}

FOptionalError FFieldDrawing::LoadSpriteFile(FPartySprites& sprites, std::int32_t slot, std::int32_t code)
{
    return sprites.LoadSpriteFile(slot, code);
}

FOptionalError FFieldDrawing::LoadGearSprites(FPartySprites& sprites, bool riding, const FGameState& game,
                                              std::array<std::uint8_t, 3>& partyCharacters)
{
    return sprites.LoadGearSprites(riding, game, partyCharacters);
}

void FFieldDrawing::CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to)
{
    Varnoth::CopyPartySpriteSlot(sprites, from, to);
}

std::uint8_t FFieldDrawing::PartySpritesLoadedFor(const FPartySprites& sprites) const
{
    return sprites.LoadedFor;
}

void FFieldDrawing::SetPartySpritesLoadedFor(FPartySprites& sprites, std::uint8_t loadedFor)
{
    sprites.LoadedFor = loadedFor;
}

FOptionalError FFieldDrawing::RestorePartySprites(FPartySprites& sprites,
                                                  const std::array<std::int32_t, 3>& codes)
{
    return sprites.Restore(codes);
}

FOptionalError FFieldDrawing::ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites,
                                                     const FGameState& game)
{
    return Varnoth::ChangePartyGearSprites(field, sprites, game);
}

std::optional<std::int32_t> FFieldDrawing::PartySpriteFileOf(const FGameState& game, std::int32_t character,
                                                             bool riding) const
{
    return Varnoth::PartySpriteFileOf(game, character, riding);
}

std::optional<std::int32_t> FFieldDrawing::SpriteFileOfPartySlot(std::int32_t character,
                                                                 std::int32_t base) const
{
    return Varnoth::SpriteFileOfPartySlot(character, base);
}

TResult<std::vector<FSpriteFile>> FFieldDrawing::ParseSpriteSection(FByteSpan section)
{
    return Varnoth::ParseSpriteSection(section);
}

std::unique_ptr<IActorModelSystem>
FFieldDrawing::MakeActorModelSystem(std::span<const FSpriteFile> spriteFiles, const FFieldMap& map,
                                    FPartySprites* partySprites, std::vector<FFieldActorScript>& scripts,
                                    const FIso9660* disc, const FDiscFileIndex* index)
{
    return std::make_unique<FFieldSprites>(spriteFiles, map.SlotPlacements, partySprites, scripts, disc,
                                           index);
}

std::unique_ptr<IFieldGearSource> FFieldDrawing::MakeGearSource(const FIso9660* disc, const FDiscFileIndex* index)
{
    return MakeFieldGearSource(disc, index);
}

FLightSetup FFieldDrawing::BuildFieldLights(const FFieldMap& map) const
{
    return Varnoth::BuildFieldLights(map);
}

FGeometryState FFieldDrawing::MakeFieldLightingGeometry(const FLightSetup& lights) const
{
    return Varnoth::MakeFieldLightingGeometry(lights);
}

FOptionalError FFieldDrawing::LoadActorMimeAnimation(FFieldState& field)
{
    return Varnoth::LoadActorMimeAnimation(field);
}

FOptionalError FFieldDrawing::SetUpGearActors(FFieldState& field)
{
    return LoadGearsAtEntry(field);
}

FOptionalError FFieldDrawing::UpdateAttachedModels(FFieldState& field)
{
    return Varnoth::UpdateAttachedModels(field);
}

FOptionalError FFieldDrawing::StepGearModels(FFieldState& field)
{
    return Varnoth::StepGearModels(field);
}

void FFieldDrawing::RebindPartySprites(FFieldState&) {}

FOptionalError FFieldDrawing::ReloadGears(FFieldState& field)
{
    return Varnoth::ReloadGears(field);
}

FOptionalError FFieldDrawing::ReplayGearAnimations(FFieldState& field)
{
    return Varnoth::ReplayGearAnimations(field);
}

} // namespace Varnoth
