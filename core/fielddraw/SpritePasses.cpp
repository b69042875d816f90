// The sprites of a frame: the sprite actors' sprites and spawned children as the frame step hands them
// over, the scenery pass, the sprites' shift into a turned view, the sky band and the shadows.
//
// Sprite instances carry ids that stay the same for the same sprite from one frame to the next, so that
// the picture builder can match them between frames: actor n's first sprite of a frame is n x 8, each
// further sprite of the same actor in a row one more, up to n x 8 + 6 (every later one keeps 6), and its
// shadow n x 8 + 7. The parts' index of their instance is 16 bits wide, so a frame holds at most 65,536
// instances; sprites past them are not drawn.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteQuads.h"
#include "core/state/GameRecord.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{
namespace
{

constexpr std::uint32_t ShadowSubIndex = 7;
constexpr std::uint32_t LastRepeatSubIndex = 6; // a further sprite of the same actor keeps it
constexpr std::size_t MostSpriteInstances = 65536;

constexpr std::int32_t FarLimitMost = 65535;
constexpr std::uint8_t NeverCulledBit = 0x80; // of the screen's scenery scroll mode

// Actor kind flags: 0x40 drawn by the actor model system, 0x20 without a map model; a sprite actor has
// 0x40 alone of the two, and a scenery part whose actor has either is hidden.
constexpr std::uint16_t SystemKindBits = 0x60;
constexpr std::uint16_t SpriteActorKind = 0x40;

// The actor draw kinds as the scenery part takes them: 1 lit, 2 and 5 sorted by the far vertex, 4 and 5
// in one tint.
constexpr std::uint16_t LitDrawKind = 1;
constexpr std::uint16_t FarVertexDrawKind = 2;
constexpr std::uint16_t TintDrawKind = 4;
constexpr std::uint16_t TintedFarVertexDrawKind = 5;

// The actors without a shadow: held with their animation (first flag word), off screen, standing as a
// gear or not turned (second flag word, 0x200, 0x800, 0x2000, 0x100000), or on a floor whose attribute
// word shows none.
constexpr std::uint32_t NoShadowControl = 0x10000;
constexpr std::uint32_t NoShadowStatus = 0x102A00;
constexpr std::uint32_t NoShadowFloor = 0x200002;
// In gear mode, an actor whose first flag word has 0x400 casts a quarter of the shadow's size.
constexpr std::uint32_t SmallShadowControl = 0x400;
constexpr std::int32_t ShadowScale = 3072; // three quarters of the actor's scale
constexpr unsigned ShadowScaleShift = 12;
constexpr unsigned SmallShadowScaleShift = 14;

// The shadow's quad: 48 units square on the floor, the 16 x 16 texels at (0, 224) of the system images'
// page 0x5A (640, 256, 4-bit, subtracted from what lies below) through the palette at (256, 243), grey
// 128, a semi-transparent textured quad.
constexpr std::array<FShortVector, 4> ShadowCorners{FShortVector{24, 0, 24}, FShortVector{-24, 0, 24},
                                                    FShortVector{24, 0, -24}, FShortVector{-24, 0, -24}};
constexpr std::uint32_t ShadowColumns = 0x100000;   // u 0 to 16
constexpr std::uint32_t ShadowRows = 0xF000E0;      // v 224 to 240
constexpr std::uint32_t ShadowPartRows = 0;         // a shadow has no rows of a part
constexpr std::uint32_t ShadowTexture = 0x3CD0005A; // texture page 0x5A, palette 0x3CD0
constexpr std::uint32_t ShadowColour = 0x2E808080;

std::int16_t Low16(std::uint32_t word) noexcept
{
    return static_cast<std::int16_t>(word & 0xFFFF);
}
std::int16_t High16(std::uint32_t word) noexcept
{
    return static_cast<std::int16_t>(word >> 16);
}

FSpriteQuad ShadowQuad(const FFixedTransform& transform, std::int32_t depth) noexcept
{
    FSpriteQuad quad;
    quad.Transform = transform;
    quad.Corners = ShadowCorners;
    quad.U0 = Low16(ShadowColumns);
    quad.U1 = High16(ShadowColumns);
    quad.V0 = Low16(ShadowRows);
    quad.V1 = High16(ShadowRows);
    quad.PartV0 = Low16(ShadowPartRows);
    quad.PartV1 = High16(ShadowPartRows);
    quad.Texpage = static_cast<std::uint16_t>(ShadowTexture & 0xFFFF);
    quad.Clut = static_cast<std::uint16_t>(ShadowTexture >> 16);
    quad.Colour = ShadowColour;
    quad.Order = depth;
    return quad;
}

FShortVector ShortOf(const std::array<std::int32_t, 3>& v) noexcept
{
    return {Wrap16(v[0]), Wrap16(v[1]), Wrap16(v[2])};
}

std::array<float, 3> FloatsOf(const FLongVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

void SetRow(FFixedTransform& m, int row, const FLongVector& v) noexcept
{
    m.At(row, 0) = Wrap16(v.X);
    m.At(row, 1) = Wrap16(v.Y);
    m.At(row, 2) = Wrap16(v.Z);
}

// Sub-index s of a new instance of actor n: one more than the instance before it when that one is also
// actor n's (at most 6, so that the id never reaches the shadow's or the next actor's), else 0.
std::uint32_t NextSubIndex(const std::vector<FSpriteInstance>& instances, std::uint32_t base) noexcept
{
    if (instances.empty())
        return 0;
    const FSpriteInstance& previous = instances.back();
    if (previous.Shadow != 0 || (previous.InstanceId & ~7u) != base)
        return 0;
    return std::min((previous.InstanceId & 7u) + 1, LastRepeatSubIndex);
}

// The screen's far limit under the view: its Word12 moved by the view's depth shift, within 0..65535.
std::uint16_t FarLimitOf(const FFieldScreen& screen, const FFieldView& view) noexcept
{
    return static_cast<std::uint16_t>(
        Clamp<std::int64_t>(std::int64_t{view.DepthShift} + screen.Word12, 0, FarLimitMost));
}

} // namespace

void FFieldDrawing::DrawActorSprite(std::int32_t actor, FSprite& sprite, const FSpriteDrawRecord& record)
{
    if (CurrentFrame == nullptr)
        return;
    FFieldFrameBuffer& frame = *CurrentFrame;

    // Once a frame, at its first sprite: whether a scene runs, whether the party walks in its formation,
    // and which look each party position shows (the party in its stored order while the formation shows
    // and no scene runs).
    std::optional<FLookSprite> look;
    if (CurrentSession != nullptr)
    {
        FFieldState& state = CurrentSession->State;
        if (SpriteChecksDone == 0)
        {
            CutsceneDetector.Update(state);
            UpdatePartyFormationState(PartyFormation, state);
            const FGameRecord* game = CurrentSession->Environment.GameRecord;
            if (PartyLooks != nullptr && state.GameState != nullptr && game != nullptr)
                PartyLooks->Update(state, game->PartyOrder, game->TextCodeOptions,
                                   PartyFormation.Shown != 0 && !CutsceneDetector.InScene);
            SpriteChecksDone = 1;
        }
        // The party's looks may give the actor a look sprite.
        if (PartyLooks != nullptr)
            look = PartyLooks->LookSpriteFor(state, CurrentSession->SpriteFiles, actor, sprite,
                                             DetailedPilots != nullptr, FrameCounter, Vram);
    }

    // The gear performers may draw the actor as its gear (then it gets no sprite of its own); a look of a
    // gear names the gear.
    const FSprite& shown = look ? *look->Sprite : sprite;
    if (GearPerformers != nullptr && CurrentSession != nullptr &&
        (GearModelsInScenes || !CutsceneDetector.InScene) &&
        PrepareFieldGearPerformer(*GearPerformers, *CurrentSession, actor, shown, record.Transform, Vram,
                                  look && look->Gear ? std::optional<std::int32_t>(look->Value)
                                                     : std::nullopt))
        return;

    // A look sprite takes over the draw record; the detailed pilots may replace the actor's sprite once
    // more, at a quarter of its size, with what the looks give for its position.
    const FSprite* drawnSprite = &sprite;
    FSpriteDrawRecord drawnRecord = record;
    if (look)
    {
        drawnSprite = look->Sprite;
        drawnRecord = CopySpriteDrawingFrame(sprite, *look->Sprite, record, SpriteSlotFullScale);
    }
    if (DetailedPilots != nullptr && CurrentSession != nullptr)
    {
        const FFieldState& state = CurrentSession->State;
        std::optional<std::int32_t> character;
        FLookFileChoice choice;
        if (PartyLooks != nullptr)
        {
            character = PartyLooks->DisplayCharacterOf(state, actor);
            choice = PartyLooks->LookFileFor(state, actor);
        }
        if (FSprite* pilot =
                DetailedPilots->PilotSpriteFor(state, CurrentSession->SpriteFiles, actor, sprite,
                                               FrameCounter, Vram, character, choice.File, choice.Image))
        {
            drawnSprite = pilot;
            drawnRecord = CopySpriteDrawingFrame(sprite, *pilot, record, DetailedPilotScale);
        }
    }
    const FSprite& drawn = *drawnSprite;

    if (frame.SpriteInstances.size() >= MostSpriteInstances)
        return;
    PartTransforms.clear();
    if (drawnRecord.Mode == 0)
        ComputeSpritePartTransforms(drawn, drawnRecord.Transform, drawnRecord.DepthKey, &PartTransforms);
    else
        AppendClippedSpriteQuads(drawn, drawnRecord.Transform, drawnRecord.DepthKey, drawnRecord.Mode,
                                 drawnRecord.Value, PartTransforms);

    const std::uint32_t base = static_cast<std::uint32_t>(actor) * 8;
    FSpriteInstance instance;
    instance.InstanceId = base + NextSubIndex(frame.SpriteInstances, base);
    instance.CameraPosition = FloatsOf(drawnRecord.Transform.Translation);
    instance.FieldPosition = {ShiftRightArithmetic(drawn.X, 16), ShiftRightArithmetic(drawn.Y, 16),
                              ShiftRightArithmetic(drawn.Z, 16)};
    instance.Shadow = 0;
    instance.RecordByte = drawnRecord.Mode;
    frame.SpriteInstances.push_back(instance);

    const auto index = static_cast<std::uint16_t>(frame.SpriteInstances.size() - 1);
    for (const FSpriteQuad& quad : PartTransforms)
        frame.SpriteParts.push_back({quad, index});
}

void FFieldDrawing::AddSpriteChild(const FSpriteChildRecord& child)
{
    if (CurrentSession == nullptr || Fault)
        return;
    // The models belong to one map entry: the first child after an entry drops the old ones, with every
    // queued instance that still points at them.
    if (ChildModelsEntry != CurrentSession->EntryCount)
    {
        ChildInstances.clear();
        PreviousChildInstances.clear();
        ChildModels.clear();
        ChildModelsEntry = CurrentSession->EntryCount;
    }
    const FChildModelKey key{child.Picture, child.PictureOffset, child.PlaceSet, child.PlaceX, child.PlaceY};
    TResult<const FChildModel*> model = FindOrBuildChildModel(ChildModels, key);
    if (model.HasError())
    {
        Fault = model.Error();
        return;
    }
    ChildInstances.push_back({*model, child.Transform, child.Fog, static_cast<std::uint32_t>(child.Value)});
}

void DrawSceneryPass(FFieldDrawing& drawing, FFieldState& state, std::uint8_t culling, const FFieldView& view,
                     FFieldFrameBuffer& frame)
{
    if (!drawing.Scenery)
        return;
    FSceneryModel& scenery = *drawing.Scenery;

    // What the drawing reads of the field's screen, the far clip moved by the view.
    const FFieldScreen& screen = state.Screen;
    FFieldScreen& own = scenery.Screen;
    own.ClearColour = screen.ClearColour;
    own.Word12 = FarLimitOf(screen, view);
    own.CullMarginX = screen.CullMarginX;
    own.CullMarginY = screen.CullMarginY;
    own.FogOn = screen.FogOn;
    own.FogColours = screen.FogColours;
    own.FogNear = screen.FogNear;
    own.FogFar = screen.FogFar;
    own.SceneryScrollMode = screen.SceneryScrollMode;
    const std::uint8_t neverCulled = (screen.SceneryScrollMode & NeverCulledBit) != 0 ? 1 : 0;

    FSceneryFrame& output = frame.SceneryOutput;
    output.PartPositions.resize(scenery.Parts.size());
    output.Morphs.clear();
    output.MorphVertices.clear();
    output.TextureScrolls.clear();

    // Each part posed by its actor. A part whose actor has no record stands hidden.
    for (std::size_t i = 0; i < scenery.Parts.size(); ++i)
    {
        FSceneryPart& part = scenery.Parts[i];
        const auto index = static_cast<std::uint32_t>(i);
        const FFieldActor* actor =
            part.ActorIndex < state.Actors.size() ? &state.Actors[part.ActorIndex] : nullptr;
        part.Hidden = actor == nullptr || (actor->Flags & SystemKindBits) != 0 ? 1 : 0;
        const std::uint16_t kind = actor != nullptr ? actor->DrawKind : 0;
        part.FlatColour = kind == TintDrawKind || kind == TintedFarVertexDrawKind ? 1 : 0;
        part.DrawKind = kind == LitDrawKind                                            ? 1
                        : kind == FarVertexDrawKind || kind == TintedFarVertexDrawKind ? 2
                                                                                       : 0;
        if (actor != nullptr)
        {
            const std::size_t count = actor->MorphVertices.size();
            const FMdlModel* model =
                part.ModelIndex < scenery.Models.size() ? &scenery.Models[part.ModelIndex] : nullptr;
            if (count != 0 && model != nullptr && !model->empty() && model->front().Vertices.size() == count)
            {
                output.Morphs.push_back({index, static_cast<std::uint32_t>(count),
                                         static_cast<std::uint32_t>(output.MorphVertices.size())});
                output.MorphVertices.insert(output.MorphVertices.end(), actor->MorphVertices.begin(),
                                            actor->MorphVertices.end());
            }
            const auto [du, dv] = FindModelUvScroll(screen, static_cast<std::int16_t>(part.ActorIndex));
            if (du != 0 || dv != 0)
                output.TextureScrolls.push_back({index, du, dv});
        }
        state.ComposeActorModelRotation(part, neverCulled);
        output.PartPositions[i] =
            part.Attached != 0 && actor != nullptr ? actor->Position : part.Transform.Translation;
    }

    // The morphed parts take their vertices for the drawing only.
    for (const FSceneryMorph& morph : output.Morphs)
        scenery.Parts[morph.Part].ModelVertexPositions =
            std::span<const FShortVector>(output.MorphVertices).subspan(morph.First, morph.Count);
    scenery.DrawFrame(view, culling, output);
    for (const FSceneryMorph& morph : output.Morphs)
        scenery.Parts[morph.Part].ModelVertexPositions = {};
}

void ShiftSpritesIntoView(FFieldDrawing& drawing, const FFixedTransform& cameraView, const FFieldView& view,
                          FFieldFrameBuffer& frame)
{
    if (view.ConsoleView)
        return;
    // Each sprite moves by where its field position lies in the frame's view against the camera's, so
    // that it keeps facing the screen as it did.
    const FFixedTransform& turned = view.DerivedViews[0];
    const FLongVector& from = cameraView.Translation;
    const FLongVector& to = turned.Translation;
    drawing.ViewShifts.clear();
    for (FSpriteInstance& instance : frame.SpriteInstances)
    {
        const FShortVector p = ShortOf(instance.FieldPosition);
        const FLongVector c = ApplyMatrix(cameraView, p);
        const FLongVector a = ApplyMatrix(turned, p);
        const std::array<std::int32_t, 4> shift{
            Sub32(Sub32(Add32(a.X, to.X), from.X), c.X), Sub32(Sub32(Add32(a.Y, to.Y), from.Y), c.Y),
            Sub32(Sub32(Add32(a.Z, to.Z), from.Z), c.Z),
            Sub32(ShiftRightArithmetic(Add32(a.Z, to.Z), 4), ShiftRightArithmetic(Add32(c.Z, from.Z), 4))};
        drawing.ViewShifts.push_back(shift);
        for (std::size_t k = 0; k < 3; ++k)
            instance.CameraPosition[k] += static_cast<float>(shift[k]);
    }
    for (FFieldSpritePart& part : frame.SpriteParts)
    {
        if (part.Instance >= drawing.ViewShifts.size())
            continue;
        const std::array<std::int32_t, 4>& shift = drawing.ViewShifts[part.Instance];
        FLongVector& t = part.Quad.Transform.Translation;
        t = {Add32(t.X, shift[0]), Add32(t.Y, shift[1]), Add32(t.Z, shift[2])};
        part.Quad.Order = Add32(part.Quad.Order, shift[3]);
    }
}

void MakeSpriteDrawContext(FBackdropBand& band, const FFieldState& state, const FFieldView& view)
{
    // The screen's band while it is on and the field has not come back faded; its zoom stays what the
    // band held when the settings have no distance scale.
    const FFieldScreen& screen = state.Screen;
    if (screen.BackdropCurrent.On == 0 || screen.Backdrop.Faded != 0 || state.ArctanTable == nullptr)
    {
        band = FBackdropBand{};
        return;
    }
    FGeometryState geometry;
    geometry.Transform = view.DerivedViews[0];
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;
    geometry.ProjectionDistance = static_cast<std::uint16_t>(view.Distance);
    const FLongVector eye{view.Eye[0], view.Eye[1], view.Eye[2]};
    const FLongVector target{view.Target[0], view.Target[1], view.Target[2]};
    MakeFoggedSpriteDrawContext(screen.BackdropCurrent, eye, target, geometry, *state.ArctanTable, band);
}

void DrawSpriteShadows(FFieldDrawing&, FFieldSession& session, const FFieldView& view,
                       FFieldFrameBuffer& frame)
{
    FFieldState& state = session.State;
    if (session.ActorModels == nullptr)
        return;
    IActorModelSystem& models = *session.ActorModels;
    const FFixedTransform& view0 = view.DerivedViews[0];
    FGeometryState geometry = MakeFieldGeometryState(view);
    const std::size_t actors = std::min(state.ActorScripts.size(), state.Actors.size());
    for (std::size_t i = 0; i < actors; ++i)
    {
        const FFieldActor& actor = state.Actors[i];
        const FFieldActorScript& script = state.ActorScripts[i];
        if ((actor.Flags & SystemKindBits) != SpriteActorKind ||
            (script.ControlFlags() & NoShadowControl) != 0 || (script.StatusFlags() & NoShadowStatus) != 0 ||
            (script.FloorAttribute() & NoShadowFloor) != 0)
            continue;
        const FSprite* sprite = models.SpriteOf(static_cast<std::int32_t>(i));
        if (sprite == nullptr)
            continue;
        if (frame.SpriteInstances.size() >= MostSpriteInstances)
            return;

        // Laid on the floor: rows a, n, b with n the floor's normal, a across it and b along it.
        const FLongVector n{script.FloorNormal(0), script.FloorNormal(1), script.FloorNormal(2)};
        const FLongVector a = NormalizeVector(CrossProductFixed({0, 0, 4096}, n));
        const FLongVector b = NormalizeVector(CrossProductFixed(a, n));
        FFixedTransform floor;
        SetRow(floor, 0, a);
        SetRow(floor, 1, n);
        SetRow(floor, 2, b);

        const unsigned shift = state.GearMode != 0 && (script.ControlFlags() & SmallShadowControl) != 0
                                   ? SmallShadowScaleShift
                                   : ShadowScaleShift;
        const FLongVector scales{ShiftRightArithmetic(Mul32(script.Scale(0), ShadowScale), shift),
                                 ShiftRightArithmetic(Mul32(script.Scale(1), ShadowScale), shift),
                                 ShiftRightArithmetic(Mul32(script.Scale(2), ShadowScale), shift)};
        FFixedTransform transform = ScaleMatrixColumns(MultiplyMatrix(view0, floor), scales);
        const std::array<std::int32_t, 3> place{actor.Position.X, sprite->Floor, actor.Position.Z};
        transform.Translation = RotateTranslate(view0, ShortOf(place));

        geometry.Transform = transform;
        std::array<std::uint16_t, 4> depths{};
        for (std::size_t k = 0; k < depths.size(); ++k)
            depths[k] = ProjectToScreen(geometry, ShadowCorners[k]).Depth;
        const std::int32_t depth = AverageZ4(geometry, depths[0], depths[1], depths[2], depths[3]) >> 2;

        FSpriteInstance instance;
        instance.InstanceId = static_cast<std::uint32_t>(i) * 8 + ShadowSubIndex;
        instance.CameraPosition = FloatsOf(transform.Translation);
        instance.FieldPosition = place;
        instance.Shadow = 1;
        frame.SpriteInstances.push_back(instance);
        frame.SpriteParts.push_back(
            {ShadowQuad(transform, depth), static_cast<std::uint16_t>(frame.SpriteInstances.size() - 1)});
    }
}

} // namespace Varnoth
