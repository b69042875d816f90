// The show's draw pass: one walk of the sprite engine's list that turns every shown sprite and every
// drawable task into records of the render snapshot being filled (sprite quads, marker triangles, group
// headers and draw-order entries).

#include "core/battleshow/BattleShow.h"

#include "core/base/ConsoleMath.h"
#include "core/battledraw/MarkerModel.h"
#include "core/graphics/SpriteQuads.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace Varnoth
{

namespace
{

// Group kinds and the kind bits of their codes.
constexpr std::uint8_t PartsGroup = 0;
constexpr std::uint8_t ShadowGroup = 1;
constexpr std::uint8_t PopupGroup = 2;
constexpr std::uint8_t DigitsGroup = 3;
constexpr std::uint8_t PanelGroup = 4;
constexpr std::uint8_t MarkerGroup = 5;
constexpr std::uint8_t SpriteObjectGroup = 10;
// The kind bits sit above the identity or serial they are ORed with, so those must leave the bits
// clear. A sprite identity of 0x12 gives 0x12 for its parts, 0x20000012 for its shadow and
// 0x30000012 for its sprite object, which keeps the three groups of one sprite apart.
constexpr std::uint32_t ShadowCode = 0x20000000;
constexpr std::uint32_t SpriteObjectCode = 0x30000000;
constexpr std::uint32_t PopupCode = 0x40000000;
constexpr std::uint32_t DigitsKindBits = 0x0A000000; // times 8: 0x50000000
constexpr std::uint32_t PanelCode = 0x60000000;
constexpr std::uint32_t PanelFrameCode = 0x68000000;
constexpr std::uint32_t MarkerCode = 0x70000000;

// The actors' stepper kinds (FBattleSpriteActors::StepperKind).
constexpr std::int32_t NoStepper = 0;
constexpr std::int32_t PlainStepper = 2;
constexpr std::int32_t SlotStepper = 3;

// Draw styles.
constexpr std::uint8_t StreakStyle = 1;
constexpr std::uint8_t LinkLineStyle = 2;
constexpr std::uint8_t ModelStyle = 3;

// Draw flags: the shadow (bit 2), screen space or prebuilt parts (bit 24), the farthest depth for
// prebuilt parts (bit 25), the linked sprite's depth (bit 29).
constexpr std::uint32_t ShadowFlag = 1u << 2;
constexpr std::uint32_t ScreenSpaceFlag = SpriteFlags::ThroughHostTransform;
constexpr std::uint32_t FarthestFlag = 1u << 25;
constexpr std::uint32_t LinkedDepthFlag = 1u << 29;
// The next-animation flag that the actors' freeze hides.
constexpr std::uint32_t FrozenWithFreeze = 0x100;

// Projection flags: bit 15 gives a sprite depth 0; bit 14 (screen x outside the range) skips a triangle.
constexpr std::uint32_t NoDepthFlag = 1u << 15;
constexpr std::uint32_t OffScreenFlag = 1u << 14;

constexpr std::int32_t NearestMarkerDepth = 5;
// 4096 x 4096, so that dividing it by a ratio with 12 fraction bits gives the inverse ratio, again
// with 12 fraction bits.
constexpr std::int32_t MarkerScaleNumerator = 16777216;

// The pop-ups, the panel and the digit bursts.
constexpr std::int32_t PanelSheetFrame = 129;
constexpr std::uint16_t PanelBlendBits = 3u << 5; // texture page bits 5-6
constexpr std::uint32_t PanelFrameColour = 0x2D808080;
constexpr std::int32_t PopupCentreX = 320;
constexpr std::int32_t PopupCentreY = 140;
constexpr std::int32_t PopupLift = 512;
constexpr std::int32_t DigitCopies = 6;
constexpr std::int32_t DigitCopyTurn = 5;
constexpr std::int32_t DigitCopyShrink = 816;

// The depth kept in the sprite, for the linked sprites and the frame's other readers.
void KeepDepth(FSprite& sprite, std::int32_t depth) noexcept
{
    // Only the low 16 bits are kept: a depth of -1 is stored as 65535.
    sprite.Depth = static_cast<std::uint16_t>(depth);
}

std::int32_t ScreenOffsetX(const FGeometryState& geometry) noexcept
{
    // The offset has 16 fraction bits, and the arithmetic shift rounds down: 160.5 becomes 160 and
    // -0.5 becomes -1.
    return ShiftRightArithmetic(geometry.ScreenOffsetX, 16);
}

std::int32_t ScreenOffsetY(const FGeometryState& geometry) noexcept
{
    return ShiftRightArithmetic(geometry.ScreenOffsetY, 16);
}

// Where the panel and the digit bursts stand: (320 - 2 x screen offset x, 140 - 2 x screen offset y) at the
// projection distance.
FLongVector PanelTranslation(const FGeometryState& geometry) noexcept
{
    // The offsets are doubled to match the lift that PopupTransform adds. With a projection
    // distance of 512 and a screen offset x of 160, the x here is 320 - 320 = 0, which projects to
    // the offset itself, 160: half of 320.
    return {Sub32(PopupCentreX, Mul32(2, ScreenOffsetX(geometry))),
            Sub32(PopupCentreY, Mul32(2, ScreenOffsetY(geometry))), geometry.ProjectionDistance};
}

FShortVector WholePosition(std::int32_t x, std::int32_t y, std::int32_t z) noexcept
{
    // Drops the 16 fraction bits and wraps the rest to 16 bits: 6553600 becomes 100, and a whole
    // part of 32768 comes out as -32768.
    return {Wrap16(ShiftRightArithmetic(x, 16)), Wrap16(ShiftRightArithmetic(y, 16)),
            Wrap16(ShiftRightArithmetic(z, 16))};
}

std::uint32_t Colour24(const std::array<std::uint8_t, 3>& colour) noexcept
{
    // The first component goes in the lowest byte: {0x10, 0x20, 0x30} becomes 0x302010. The top
    // byte stays 0, and DrawMarkerModel relies on that when it ORs the triangle's mode into it.
    return std::uint32_t{colour[0]} | (std::uint32_t{colour[1]} << 8) | (std::uint32_t{colour[2]} << 16);
}

// Styles 1 and 2: a streak along the sprite's speed, or a line to its linked sprite.
void DrawLineSprite(FBattleShow& show, FSprite& sprite)
{
    // On any frame but 0 nothing is drawn, and the sprite's kept depth stays as it was.
    if (sprite.Frame != 0)
        return;
    FBattleShowState& state = show.State;
    // The same view projects the start here and is handed on with the end point, so both ends of
    // the line lie in one space. Only a streak can leave the camera out; a link line uses the
    // camera's view even when its sprite has the screen-space flag.
    FFixedTransform view = state.Camera.View;
    if (sprite.DrawStyle == StreakStyle && (sprite.Flags & ScreenSpaceFlag) != 0)
        view = FFixedTransform::Identity();
    state.Geometry.Transform = view;
    const FShortVector position = SpriteWholePosition(sprite);
    // Unlike SpriteDepth, this takes neither the sprite's depth offset nor the no-depth flag into
    // account: a projected depth of 1600 gives 100 whatever the offset is.
    const std::int32_t depth = ProjectToScreen(state.Geometry, position).Depth >> 4;
    KeepDepth(sprite, depth);

    FShortVector end;
    if (sprite.DrawStyle == StreakStyle)
    {
        // The speed is brought down to whole position units and subtracted, so the streak trails
        // behind the movement. With an offset shift of 4 the shift is 12, and a speed of 8192 puts
        // the end 2 units back.
        const unsigned shift = sprite.OffsetShift() + 8;
        end = {Sub16(position.X, ShiftRightArithmetic(sprite.SpeedX, shift)),
               Sub16(position.Y, ShiftRightArithmetic(sprite.SpeedY, shift)),
               Sub16(position.Z, ShiftRightArithmetic(sprite.SpeedZ, shift))};
    }
    else
    {
        // The depth is already kept when the link turns out to be empty; the fault is recorded, no
        // line is added, and the walk goes on with the next entry.
        const FSprite* linked = sprite.Parent.Get();
        if (linked == nullptr)
        {
            show.Fail(ShowFault::NoActor);
            return;
        }
        end = SpriteWholePosition(*linked);
    }
    show.AddActorLineRecord(sprite, view, end, depth);
}

// A sprite without a stepper, by its draw style and then its mode: the depth its parts are drawn at, or
// none when it is drawn already (or not at all).
std::optional<std::int32_t> UnsteppedSpriteDepth(FBattleShow& show, FSprite& sprite)
{
    FBattleShowState& state = show.State;
    // The style wins over the mode: a streak, link line or model sprite never reaches the mode
    // switch below, whatever its mode is.
    switch (sprite.DrawStyle)
    {
    case StreakStyle:
    case LinkLineStyle:
        DrawLineSprite(show, sprite);
        return std::nullopt;
    case ModelStyle:
        show.DrawActorModel(sprite, 1);
        return std::nullopt;
    default:
        break;
    }

    const std::uint32_t mode = sprite.Kind();
    switch (mode)
    {
    case 0:
    case 5:
    case 6:
    case 14:
    {
        // A sprite hidden by the freeze leaves before its depth is renewed, so a sprite linked to
        // it goes on reading the last depth it kept.
        if ((sprite.ReleaseFlags & FrozenWithFreeze) != 0 && state.SpriteActors.Freeze != 0)
            return std::nullopt;
        // Computed and kept even for a sprite that is then drawn at another depth (screen space or
        // linked), since others read this sprite's own projected depth from it.
        const std::int32_t depth = show.SpriteDepth(sprite, state.Camera.View);
        KeepDepth(sprite, depth);
        if ((sprite.Flags & ScreenSpaceFlag) != 0)
        {
            // Prebuilt parts in screen space, under the sprite's own transform.
            sprite.Flags &= ~SpriteFlags::TransformChanged;
            const std::int32_t at =
                (sprite.Flags & FarthestFlag) != 0 ? FarthestDrawnDepth : sprite.DepthOffset;
            // The test is made here because an empty result ends DrawSprite before its own depth
            // test. These sprites also skip DrawSpriteParts, so the shadow flag has no effect on
            // them.
            if (!IsDrawnDepth(at))
                return std::nullopt;
            state.PreparedParts.clear();
            ComputeSpritePartTransforms(sprite, ComputeSpriteTransform(sprite), at, &state.PreparedParts);
            show.AddEngineSpriteParts(sprite, PartsGroup);
            return std::nullopt;
        }
        if ((sprite.Flags & LinkedDepthFlag) != 0)
        {
            const FSprite* linked = sprite.Parent.Get();
            if (linked == nullptr)
            {
                show.Fail(ShowFault::NoActor);
                return std::nullopt;
            }
            // This is the depth the linked sprite last kept. If that sprite stands later in the
            // engine's list, it has not been visited yet in this walk, and the value is an earlier
            // one.
            return std::int32_t{linked->Depth};
        }
        return depth;
    }
    case 2:
    case 7:
        sprite.Flags &= ~SpriteFlags::TransformChanged;
        if (sprite.Model != nullptr)
            show.Fail(ShowFault::SpriteModel);
        return std::nullopt;
    case 8:
    case 9:
    {
        // As with the line sprites, only frame 0 is drawn and the depth offset is not added. Modes
        // 8 and 9 differ only in the dot flag passed on, 1 or 0.
        if (sprite.Frame != 0)
            return std::nullopt;
        state.Geometry.Transform = state.Camera.View;
        const std::int32_t depth = ProjectToScreen(state.Geometry, SpriteWholePosition(sprite)).Depth >> 4;
        KeepDepth(sprite, depth);
        show.AddActorDotRecord(sprite, mode == 8 ? 1u : 0u, depth);
        return std::nullopt;
    }
    case 15:
        show.DrawActorModel(sprite, 0);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// One of the 16 number pop-ups: its parts facing the screen where its position projects.
void DrawNumberPopup(FBattleShow& show, const FNumberPopup& popup)
{
    FBattleShowState& state = show.State;
    FGeometryState& geometry = state.Geometry;
    geometry.Transform = state.Camera.View;
    const FShortVector position = WholePosition(popup.X, popup.Y, popup.Z);
    const FProjectedVertex projected = ProjectToScreen(geometry, position);
    // The distance from the screen offset is doubled because PopupTransform pushes the pop-up
    // farther away. With a screen offset of 160, a projected x of 200 gives (200 - 160) x 2 = 80;
    // at a projection distance of 512 the pop-up then stands at depth 1024, where 80 shrinks back
    // to 40 and lands on 200.
    const FLongVector translation{Mul32(Sub32(projected.ScreenX, ScreenOffsetX(geometry)), 2),
                                  Mul32(Sub32(projected.ScreenY, ScreenOffsetY(geometry)), 2),
                                  geometry.ProjectionDistance};
    show.AddSpriteGroup(PopupCode | popup.Serial, PopupGroup, position,
                        FBattleShow::PopupTransform(popup.Angles, translation, popup.Scales), popup.Parts,
                        popup.Colour.Word());
}

// A task of the engine's list that the frame draws; any other task draws nothing.
void DrawTask(FBattleShow& show, ISpriteTask& task)
{
    // Tasks are told apart by their address, not by a type tag, and the first match ends the
    // search. A new kind of drawable task needs its own test here, or it runs in the engine
    // without being seen.
    FBattleShowState& state = show.State;
    if (&task == &state.ScreenFade)
    {
        const FScreenFade& fade = state.ScreenFade.Fade;
        // The snapshot holds a single fade, so the draw-order entry's index is 0 and the fade's
        // place among the quads comes from its depth alone.
        state.Filling.Fade = {fade.BlendMode, fade.Current, fade.Flag};
        state.DrawOrder.push_back({ShowDrawKind::Fade, 0, FadeDepth});
        return;
    }
    if (&task == &state.StageTint)
    {
        // The tint adds no draw-order entry. It only refreshes the shared colour records, which
        // the stage palette step reads.
        state.StageTint.Tint.ToColourRecord(state.StageColours);
        return;
    }
    if (&task == &state.Popups.Panel)
    {
        show.DrawPopupPanel();
        return;
    }
    if (const FTargetMarker* marker = state.Markers.MarkerOfTask(&task))
    {
        show.DrawMarkerModel(*marker);
        return;
    }
    if (const std::optional<FActorRibbon> ribbon = state.SpriteActors.TrailOf(task))
    {
        show.DrawActorRibbon(*ribbon);
        return;
    }
    FShowTaskLists& tasks = state.ShowTasks;
    if (const FShowShatterTask* shatter = tasks.FindShatter(&task))
    {
        DrawBattleSceneModel(state.Scene, shatter->SceneModel());
        return;
    }
    if (const FShowDriftTask* drift = tasks.FindDrift(&task))
    {
        // The task can outlive its sprite; with the link empty it draws nothing and raises no
        // fault. The follow task below does the same when its sprite check gives none.
        if (const FSprite* sprite = drift->Sprite.Get())
            show.DrawSpriteObjectB({SpriteIdentity(*sprite), drift->WaveCommand()});
        return;
    }
    if (FShowFollowTask* follow = tasks.FindFollow(&task))
    {
        if (const FSprite* sprite = tasks.CheckedSpriteOf(*follow))
            show.DrawSpriteObjectA({SpriteIdentity(*sprite), follow->StripCommand()});
        return;
    }
    for (const FNumberPopup& popup : state.Popups.Popups)
    {
        // The comparison converts the pop-up to its task base, so the pop-up must still be in this
        // very array: a copy of it would not match.
        if (&task == &popup)
        {
            DrawNumberPopup(show, popup);
            return;
        }
    }
    for (const FNumberDigitTask& digits : state.Popups.DigitTasks)
    {
        if (&task == &digits)
        {
            show.DrawPopupDigits(digits);
            return;
        }
    }
}

} // namespace

void FBattleShow::DrawScene()
{
    // The list is walked by index: nothing drawn adds or removes an entry, and the bound is read anew at
    // every step all the same.
    FSpriteEngine& engine = State.SpriteEngine;
    // The walk only appends: neither the snapshot nor the draw order is emptied here, so both must
    // be ready for the frame beforehand. The order of the walk matters too, since the place in the
    // draw order decides between entries of equal depth.
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
    {
        FSpriteEntry& entry = engine.EntryAt(i);
        if (entry.Sprite != nullptr)
            DrawSprite(*entry.Sprite);
        else if (entry.Task != nullptr)
            DrawTask(*this, *entry.Task);
    }
}

void FBattleShow::DrawSprite(FSprite& sprite)
{
    FBattleSpriteActors& actors = State.SpriteActors;
    std::int32_t depth = 0;
    switch (actors.StepperKind(sprite))
    {
    case PlainStepper:
        // A freeze hides these sprites altogether and leaves their kept depth unchanged.
        if (actors.Freeze != 0)
            return;
        depth = SpriteDepth(sprite, State.Camera.View);
        KeepDepth(sprite, depth);
        break;
    case SlotStepper:
    {
        // A slot's actor adds no quads here. It takes its size from the battle object of its slot
        // and keeps its depth for sprites that read it. The unsigned shift halves 201 to 100.
        const std::int16_t size = Wrap16(
            State.Objects.ObjectSize(static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(sprite))));
        sprite.Size = size;
        sprite.HalfSize = static_cast<std::int16_t>(static_cast<std::uint16_t>(size) >> 1);
        KeepDepth(sprite, SpriteDepth(sprite, State.Camera.View));
        return;
    }
    case NoStepper:
    {
        const std::optional<std::int32_t> at = UnsteppedSpriteDepth(*this, sprite);
        if (!at)
            return;
        depth = *at;
        break;
    }
    default:
        return;
    }
    // The depth was kept before this test, so a sprite too near or too far to be drawn can still
    // lend its depth to a linked one.
    if (IsDrawnDepth(depth))
        DrawSpriteParts(sprite, depth);
}

void FBattleShow::DrawSpriteParts(FSprite& sprite, std::int32_t depth)
{
    // A sprite turned away by the depth test in DrawSprite does not get this far, so its flag
    // stays set until it is drawn.
    sprite.Flags &= ~SpriteFlags::TransformChanged;
    std::vector<FSpriteQuad>& parts = State.PreparedParts;
    parts.clear();
    const FFixedTransform anchor =
        ComputeSpriteAnchorTransform(sprite, ComputeSpriteTransform(sprite), State.Camera.View);
    ComputeSpritePartTransforms(sprite, anchor, depth, &parts);
    AddEngineSpriteParts(sprite, PartsGroup);
    if ((sprite.Flags & ShadowFlag) != 0)
    {
        // The scratch list is reused for the shadow, which is possible only because the call above
        // has already copied the sprite's own parts into the snapshot. Filling it earlier would
        // mix the two groups.
        parts.clear();
        DrawScaledSpriteObject(sprite, State.Camera.View, depth, parts);
        AddEngineSpriteParts(sprite, ShadowGroup);
    }
}

std::int32_t FBattleShow::SpriteDepth(FSprite& sprite, const FFixedTransform& view)
{
    // The view stays in the shared geometry state after the call, so a caller that needs another
    // transform must set it again.
    State.Geometry.Transform = view;
    const FProjectedVertex projected = ProjectToScreen(State.Geometry, SpriteWholePosition(sprite));
    if ((projected.Flags & NoDepthFlag) != 0)
        return 0;
    // A projected depth of 1600 with an offset of -4 gives 96. The offset is left out when the
    // no-depth flag is set: the result is then exactly 0.
    return Add32(sprite.DepthOffset, projected.Depth / 16);
}

void FBattleShow::AddSpriteGroup(std::uint32_t code, std::uint8_t kind, const FShortVector& position,
                                 const FFixedTransform& transform, std::span<const FSheetSprite> parts,
                                 std::uint32_t colour)
{
    // Without parts no group header is added either, so each header written here has at least one
    // quad.
    if (parts.empty())
        return;
    FBattleRenderSnapshot& frame = State.Filling;
    // The size before the push is the index the new header gets, and every quad below refers to
    // it.
    const auto group = static_cast<std::uint32_t>(frame.Groups.size());
    frame.Groups.push_back({code, kind, position});
    for (const FSheetSprite& part : parts)
    {
        const std::int16_t x1 = Add16(part.X, part.Width);
        const std::int16_t y1 = Add16(part.Y, part.Height);
        FShowSpriteQuad quad;
        quad.Transform = transform;
        quad.Corners = {FShortVector{part.X, part.Y, 0}, FShortVector{x1, part.Y, 0},
                        FShortVector{part.X, y1, 0}, FShortVector{x1, y1, 0}};
        // The texture coordinates are bytes: their sums wrap at 256.
        quad.LeftU = part.U;
        // A part at U 240 that is 16 wide ends at 256, which is stored as 0: the right edge can be
        // smaller than the left one.
        quad.RightU = static_cast<std::uint16_t>((part.U + part.Width) & 0xFF);
        quad.TopV = part.V;
        quad.BottomV = static_cast<std::uint16_t>((part.V + part.Height) & 0xFF);
        quad.Texpage = part.Texpage;
        quad.Clut = part.Clut;
        quad.Colour = colour;
        quad.Group = group;
        // The entry takes the list's size as its index, so it must be pushed before the quad; the
        // other way round it would point one past it. Sheet sprites all go in at depth 0.
        State.DrawOrder.push_back(
            {ShowDrawKind::SpriteQuad, static_cast<std::uint32_t>(frame.SpriteQuads.size()), 0});
        frame.SpriteQuads.push_back(quad);
    }
}

void FBattleShow::AddEngineSpriteParts(FSprite& sprite, std::uint8_t kind)
{
    const std::vector<FSpriteQuad>& parts = State.PreparedParts;
    if (parts.empty())
        return;
    FBattleRenderSnapshot& frame = State.Filling;
    const std::uint32_t kindCode = kind == ShadowGroup         ? ShadowCode
                                   : kind == SpriteObjectGroup ? SpriteObjectCode
                                                               : 0;
    const auto group = static_cast<std::uint32_t>(frame.Groups.size());
    frame.Groups.push_back({kindCode | SpriteIdentity(sprite), kind, SpriteWholePosition(sprite)});
    for (const FSpriteQuad& part : parts)
    {
        // A part of group g drawn by group is at depth - g: one that would come out nearer than 0 is at 0.
        const auto depth = static_cast<std::uint32_t>(std::max(part.Order, 0));
        // The index is again that of the quad pushed next. The depth comes from the part itself,
        // so the parts of one sprite may lie at different depths; an order of -3 is entered as 0.
        State.DrawOrder.push_back(
            {ShowDrawKind::SpriteQuad, static_cast<std::uint32_t>(frame.SpriteQuads.size()), depth});
        frame.SpriteQuads.push_back(
            {part.Transform, part.Corners, static_cast<std::uint16_t>(part.U0 & 0xFF),
             static_cast<std::uint16_t>(part.U1 & 0xFF), static_cast<std::uint16_t>(part.V0 & 0xFF),
             static_cast<std::uint16_t>(part.V1 & 0xFF), part.Texpage, part.Clut, part.Colour, group});
    }
}

void FBattleShow::DrawMarkerModel(const FTargetMarker& marker)
{
    const FMarkerModel* model = State.MarkerModel;
    if (model == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    FGeometryState& geometry = State.Geometry;
    // The marker turns about its Y axis only, and its position is in whole units, unlike the
    // pop-ups' positions with their 16 fraction bits.
    FFixedTransform placed = MakeRotationMatrixXyz({0, marker.Spin, 0});
    placed.Translation = {marker.X, marker.Y, marker.Z};
    const FFixedTransform composed = ComposeTransforms(State.Camera.View, placed);

    // Scaled so that the model keeps its size on the screen: half size at the projection distance.
    std::int32_t c = std::int32_t{geometry.ProjectionDistance} * 4096;
    // At a view depth of 0 the division is left out and the ratio stays at its undivided value.
    if (composed.Translation.Z != 0)
        c /= composed.Translation.Z;
    // The ratio becomes 0 when the marker is more than 4096 projection distances away, or when the
    // projection distance is 0. It is the divisor of the next step, so the marker is given up with
    // a fault.
    if (c == 0)
    {
        Fail(ShowFault::MarkerScale);
        return;
    }
    // With a projection distance of 512, a marker at depth 512 has a ratio of 4096 and a scale of
    // 2048 (one half); at 1024 the ratio is 2048 and the scale 4096. Twice the scale at twice the
    // distance gives the same size on the screen.
    const std::int32_t scale = MarkerScaleNumerator / c / 2;
    geometry.Transform = ScaleMatrixColumns(composed, {scale, scale, scale});

    FBattleRenderSnapshot& frame = State.Filling;
    const auto group = static_cast<std::uint32_t>(frame.Groups.size());
    frame.Groups.push_back(
        {MarkerCode | marker.Serial, MarkerGroup, {Wrap16(marker.X), Wrap16(marker.Y), Wrap16(marker.Z)}});
    const std::size_t vertexCount = model->Vertices.size();
    for (const FMarkerTriangle& triangle : model->Triangles)
    {
        // The loader checks every index; a model put together otherwise skips a triangle that names a vertex
        // past its vertices.
        if (std::any_of(triangle.Indices.begin(), triangle.Indices.end(),
                        [vertexCount](std::uint16_t index) { return index >= vertexCount; }))
            continue;
        std::array<FShortVector, 3> vertices{};
        std::array<FProjectedVertex, 3> projected{};
        bool offScreen = false;
        for (std::size_t k = 0; k < 3; ++k)
        {
            vertices[k] = model->Vertices[triangle.Indices[k]];
            projected[k] = ProjectToScreen(geometry, vertices[k]);
            offScreen = offScreen || (projected[k].Flags & OffScreenFlag) != 0;
        }
        // One vertex off the screen drops the whole triangle, with no clipping. The winding test
        // drops triangles that face away and those without area.
        if (offScreen || ScreenWinding(projected[0].ScreenX, projected[0].ScreenY, projected[1].ScreenX,
                                       projected[1].ScreenY, projected[2].ScreenX, projected[2].ScreenY) < 1)
            continue;
        // The two ends are treated differently: a triangle nearer than 5 is still drawn, at 5,
        // while one beyond the farthest depth is left out.
        const std::int32_t depth = std::max<std::int32_t>(
            NearestMarkerDepth,
            AverageZ3(geometry, projected[0].Depth, projected[1].Depth, projected[2].Depth) >> 2);
        if (depth > FarthestDrawnDepth)
            continue;
        FShowTriangle record;
        record.Transform = geometry.Transform;
        record.Vertices = vertices;
        // The mode goes in the top byte with its lowest bit forced on: a colour of 0x302010 with
        // mode 0x34 becomes 0x35302010. The other two vertex colours travel in the record's texel
        // fields.
        record.Colour = Colour24(triangle.Colours[0]) |
                        (std::uint32_t{static_cast<std::uint8_t>(triangle.Mode | 1)} << 24);
        record.Texels = {Colour24(triangle.Colours[1]), Colour24(triangle.Colours[2])};
        record.Group = group;
        State.DrawOrder.push_back({ShowDrawKind::Triangle, static_cast<std::uint32_t>(frame.Triangles.size()),
                                   static_cast<std::uint32_t>(depth)});
        frame.Triangles.push_back(record);
    }
}

void FBattleShow::DrawPopupPanel()
{
    const FNumberPanelTask& panel = State.Popups.Panel;
    std::vector<FSheetSprite>& parts = State.PanelFrameParts;
    parts.clear();
    if (State.HudSheet != nullptr)
        static_cast<void>(State.HudSheet->AppendFrameSprites(PanelSheetFrame, panel.X, panel.Y, parts));
    // A missing sheet and a sheet that yields no sprites end alike: a fault, and the total is not
    // drawn without its frame.
    if (parts.empty())
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    for (FSheetSprite& part : parts)
        part.Texpage = static_cast<std::uint16_t>(part.Texpage & ~PanelBlendBits);

    // The frame in screen coordinates; the total over it, facing the screen.
    const FGeometryState& geometry = State.Geometry;
    // At the projection distance one unit is one pixel, and the negative offsets cancel the screen
    // offset added by the projection. With an offset of 160, a part at x 40 goes to -120 and comes
    // out at 40 again.
    FFixedTransform flat = FFixedTransform::Identity();
    flat.Translation = {Neg32(ScreenOffsetX(geometry)), Neg32(ScreenOffsetY(geometry)),
                        geometry.ProjectionDistance};
    AddSpriteGroup(PanelFrameCode, PanelGroup, {}, flat, parts, PanelFrameColour);
    AddSpriteGroup(PanelCode, PanelGroup, {},
                   PopupTransform(panel.Angles, PanelTranslation(geometry), panel.Scales), panel.Parts,
                   panel.Colour.Word());
}

void FBattleShow::DrawPopupDigits(const FNumberDigitTask& task)
{
    // Six copies, each turned and shrunk a little more than the one before.
    const FLongVector translation = PanelTranslation(State.Geometry);
    // Working copies: the task's own angles and scales stay untouched, so every frame starts again
    // from the first copy.
    std::array<std::int16_t, 3> angles = task.Angles;
    std::array<std::int32_t, 3> scale = task.Scales;
    // The factor 8 frees the three lowest bits for the copy's number, 0 to 5. Serial 3 gives
    // 0x50000018, and its copies run up to 0x5000001D.
    const std::uint32_t code = (task.Serial | DigitsKindBits) * 8;
    for (std::int32_t i = 0; i < DigitCopies; ++i)
    {
        AddSpriteGroup(code | static_cast<std::uint32_t>(i), DigitsGroup, {},
                       PopupTransform(angles, translation, scale), task.Parts, task.Colour.Word());
        // Starting from angle 0 and scale 4096, the sixth copy has angle -25 and scale 16. More
        // copies, or a start below 4080, would take the scale under zero.
        angles[2] = Sub16(angles[2], DigitCopyTurn);
        for (std::int32_t& component : scale)
            component = Sub32(component, DigitCopyShrink);
    }
}

FFixedTransform FBattleShow::PopupTransform(const std::array<std::int16_t, 3>& angles,
                                            const FLongVector& translation,
                                            const std::array<std::int32_t, 3>& scale)
{
    // The lift is composed in front of the turn, so it moves the finished figure 512 away from the
    // viewer whatever its angles are. Callers pass the projection distance as z and double their x
    // and y to make up for it.
    FFixedTransform lift = FFixedTransform::Identity();
    lift.Translation = {0, 0, PopupLift};
    FFixedTransform turned = MakeRotationMatrixXyz({angles[0], angles[1], angles[2]});
    turned.Translation = translation;
    return ScaleMatrixColumns(ComposeTransforms(lift, turned), {scale[0], scale[1], scale[2]});
}

} // namespace Varnoth
