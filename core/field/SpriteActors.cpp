// The drawing of the field's sprite actors, once a tick: the sprite engine's pending frames, its spawned
// models and its tick; then each sprite actor placed through the camera's views, flagged off screen or
// not, tinted by the fog, scaled and handed to the field drawing with the extra draws it asks for; gear
// actors through the field drawing's gear drawing; last the waits of the animations that tick.
//
// How our sprite holds what this drawing touches (core/graphics/Sprite.h):
// - the spawned sprites "in use" are the engine's entries that hold a sprite made by a spawn (OwnerGroup
//   bit 29); a released sprite leaves the entry list for the engine's free list;
// - a spawned sprite's kind bits are its part class (Flags AND 3: 1 frames of parts, 2 a model), which the
//   engine derives from its kind number; the 32-bit word with the kind number in bits 13-16 is BuildFlags,
//   and its bit 18 (0x40000, which a spawn inherits from its parent) is the fog flag;
// - the picture is the model file (Model) at ModelPos, with the three rectangle words ModelCellsSet,
//   ModelCellAreaX and ModelCellAreaY; the sprite's last value is its record's last member, Counted (1 for
//   the models of kind 7 that the engine counts every tick);
// - the mode word of the two halves of animations -34 and -33 is the sprite's hidden anchor groups, Flags
//   bits 8-15, the high byte of the word's low half: 0xEF00 shows group 4 alone, 0xF700 group 3 alone;
// - the byte flag that is cleared before a sprite is drawn has no member of its own: GroupMark, a flag
//   byte that the engine only writes (1 when made, 0 when its group is released), stands for it.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldState.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteQuads.h"

#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

constexpr std::string_view NoSpriteSystem = "the field's characters have no sprite system";
constexpr std::string_view FogWithoutDistance = "the field's fog divides by a projection distance of 0";
constexpr std::string_view DrawnWithoutSprite = "a sprite actor without a sprite is drawn";
constexpr std::string_view TickedWithoutSprite = "the animation of an actor without a sprite is ticked";

// The two animations that draw a sprite in two halves, each with one tint and one anchor group shown.
constexpr std::int16_t HalvesAnimationA = -34;   // 0xFFDE
constexpr std::int16_t HalvesAnimationB = -33;   // 0xFFDF
constexpr std::uint32_t FirstHalfGroups = 0xEF;  // the mode word 0xEF00: bit 0x1000 cleared
constexpr std::uint32_t SecondHalfGroups = 0xF7; // the mode word 0xF700: bit 0x800 cleared

// The script state's draw mode bits (DrawFlags, written by the SetDrawMode opcode) that ask for the extra
// draws: 0x20 the draw raised by the extra-draw height (mode 1), 0x40 the second draw (mode 2).
constexpr std::uint32_t RaisedDraw = 0x20;
constexpr std::uint32_t SecondDraw = 0x40;

// A spawned sprite's fog flag: bit 18 of its BuildFlags.
constexpr std::uint32_t SpriteFogFlag = 1u << 18;

// The depth order of a projected depth: its sixteenths, less 2 above 1.
std::int32_t DepthKeyOf(std::uint16_t depth) noexcept
{
    const std::int32_t key = depth >> 4;
    return key > 1 ? key - 2 : key;
}

// Screen x and y within (-offsetX .. limitX - offsetX - 1) and (-9 .. 313), as unsigned comparisons.
bool WithinScreen(const FProjectedVertex& point, std::int32_t offsetX, std::uint32_t limitX) noexcept
{
    return static_cast<std::uint32_t>(point.ScreenY + 9) < 323u &&
           static_cast<std::uint32_t>(point.ScreenX + offsetX) < limitX;
}

FFixedTransform ActorTransform(const FFixedTransform& view, const FFieldActor& record) noexcept
{
    FFixedTransform own;
    own.Matrix = record.Matrix;
    own.Translation = record.DrawnPosition;
    return ComposeTransforms(view, own);
}

// The gear drawing's text for the gear actor that it has no model for; without the field drawing's
// services no gear actor has one. (The console's drawing writes past its table of models instead.)
FError GearWithoutModel(std::int32_t actor, std::int32_t ordinal)
{
    return MakeError("the field's gears: gear actor ", actor, " is the gear actor ", ordinal,
                     " the drawing meets, and there is no model loaded for it (the original writes into the "
                     "module's memory)");
}

// A scale of the script state, three quarters of it, and five quarters of that for a gear's pilot.
std::int32_t DrawnScale(std::int16_t scale, bool gearPilot) noexcept
{
    std::int32_t s = ShiftRightArithmetic(Mul32(scale, 3), 2);
    if (gearPilot)
        s = ShiftRightArithmetic(Mul32(s, 5), 2);
    return s;
}

void ShowAnchorGroups(FSprite& sprite, std::uint32_t hidden) noexcept
{
    sprite.Flags = (sprite.Flags & ~(0xFFu << SpriteFlags::HiddenGroupsShift)) |
                   (hidden << SpriteFlags::HiddenGroupsShift);
}

} // namespace

FError FieldActorError(std::int32_t actor, std::string_view text)
{
    return MakeError("field actor ", actor, ": ", text);
}

FOptionalError FFieldState::DrawSpriteActors(const std::array<FFixedTransform, 6>& views,
                                             IFieldDrawSink* sink)
{
    if (ActorModels == nullptr)
        return FError(std::string(NoSpriteSystem));
    FSpriteEngine& engine = ActorModels->Engine();
    engine.BuildPendingFrames();
    if (FOptionalError error = DrawSpawnedSprites(sink))
        return error;
    engine.Tick();

    // The projection of the camera: the screen's centre and the camera's distance (its low 16 bits), and
    // with the fog on its depth cue towards the fog's far colour.
    FGeometryState camera;
    camera.ScreenOffsetX = 160 << 16;
    camera.ScreenOffsetY = 112 << 16;
    camera.ProjectionDistance = static_cast<std::uint16_t>(Camera.Distance);
    if (Screen.FogOn != 0)
    {
        for (std::size_t c = 0; c < 3; ++c)
            camera.FarColour[c] = Screen.FogColours[3 + c] * 16;
        if (!SetDepthCueRange(camera, Screen.FogNear, Screen.FogFar, camera.ProjectionDistance))
            return FError(std::string(FogWithoutDistance));
    }
    const std::int32_t third = Camera.Elevation / 3;
    const FShortVector anchor{0, Wrap16(Mul32(-2, third)), 0};
    const bool wideView = FixFlags[FieldFixActorsRunInWideView] != 0;

    std::int32_t gears = 0;
    for (std::size_t i = 0; i < Actors.size(); ++i)
    {
        FFieldActor& record = Actors[i];
        if ((record.Flags & FieldActorDrawnBySystem) == 0)
            continue;
        const auto actor = static_cast<std::int32_t>(i);
        if (i >= ActorScripts.size())
            return FieldActorError(actor, DrawnWithoutSprite);
        FFieldActorScript& script = ActorScripts[i];
        record.DrawnPosition = record.Position;
        if ((script.StatusFlags() & ActorStatus::Gear) != 0)
        {
            const std::int32_t ordinal = gears++;
            if (Drawing == nullptr)
                return GearWithoutModel(actor, ordinal);
            if (FOptionalError error = Drawing->DrawGearActors(*this, actor, ordinal))
                return error;
            continue;
        }
        FSprite* sprite = ActorModels->SpriteOf(actor);
        if (sprite == nullptr)
            return FieldActorError(actor, DrawnWithoutSprite);

        camera.Transform = ActorTransform(views[0], record);
        FProjectedVertex point = ProjectToScreen(camera, anchor);
        bool onScreen = WithinScreen(point, 39, 399);
        if (!onScreen && wideView)
        {
            FGeometryState wide = camera;
            wide.Transform = ActorTransform(SpriteActorViewOn != 0 ? SpriteActorView : views[0], record);
            onScreen = WithinScreen(ProjectToScreen(wide, anchor), 305, 931);
        }
        const std::uint32_t status = script.StatusFlags();
        script.SetStatusFlags(onScreen ? status & ~ActorStatus::OffScreen : status | ActorStatus::OffScreen);
        if ((record.Flags & FieldActorNoMapModel) != 0 || (point.Flags & GeometryFlag::Error) != 0)
            continue;

        // On a ladder the sprite is ordered from above or below its anchor by the way the ladder faces the
        // camera: the attribute's bits 11-13 name the ladder's direction in eighths of a turn.
        const std::uint32_t attribute = script.FloorAttribute();
        if ((attribute & FloorAttributeBits::Ladder) != 0)
        {
            const std::int32_t yaw = Sub32(Add32(Camera.WantedViewYaw, ViewAngle), 256);
            const std::int32_t m =
                Sub32(~ShiftRightArithmetic(yaw, 9), static_cast<std::int32_t>(((attribute >> 11) - 2) & 7));
            if ((m & 7) != 0 && (m & 7) != 4)
                point = ProjectToScreen(camera, {0, static_cast<std::int16_t>((m & 4) != 0 ? 128 : -128), 0});
        }
        DrawSpriteActor(actor, *sprite, script, camera, point, views, sink);
    }

    // The animations' waits: a sprite actor's unless it stands off screen (and not also flagged 0x400), on
    // a ladder or held; any other actor's when its sprite follows its move direction.
    for (std::size_t i = 0; i < Actors.size() && i < ActorScripts.size(); ++i)
    {
        const std::uint16_t kind = Actors[i].Flags;
        const FFieldActorScript& script = ActorScripts[i];
        const std::uint32_t status = script.StatusFlags();
        bool ticks = false;
        if ((kind & FieldActorDrawnBySystem) != 0 && (kind & FieldActorNoMapModel) == 0)
            ticks = (status & ActorStatus::OffScreenMask) != ActorStatus::OffScreen &&
                    (status & ActorStatus::OnLadder) == 0 &&
                    (script.ControlFlags() & ActorControl::Held) == 0;
        else
            ticks = (status & ActorStatus::SpriteByMoveDirection) != 0;
        if (!ticks)
            continue;
        const auto actor = static_cast<std::int32_t>(i);
        FSprite* sprite = ActorModels->SpriteOf(actor);
        if (sprite == nullptr)
            return FieldActorError(actor, TickedWithoutSprite);
        engine.AdvanceWait(*sprite);
    }
    return std::nullopt;
}

void FFieldState::DrawSpriteActor(std::int32_t actor, FSprite& sprite, const FFieldActorScript& script,
                                  const FGeometryState& camera, const FProjectedVertex& point,
                                  const std::array<FFixedTransform, 6>& views, IFieldDrawSink* sink)
{
    FSpriteEngine& engine = ActorModels->Engine();
    // The fog tints the sprite's neutral colour (the fog's first three bytes) towards its far colour.
    if (Screen.FogOn != 0)
    {
        const FRgbCode tint{Screen.FogColours[0], Screen.FogColours[1], Screen.FogColours[2], 0};
        const FRgbCode fogged = DepthCueColour(camera, tint, point.DepthCueFactor);
        engine.SetColour(sprite, fogged.R, fogged.G, fogged.B);
    }

    FSpriteDrawRecord record;
    if (sink != nullptr)
    {
        // The tilt rotation (derived view 2) scaled by the actor's scales as the sprite's rotation, at its
        // place under view 0.
        const bool gearPilot = script.CharacterId() == 7 && GearMode != 0;
        const FLongVector scales{DrawnScale(script.Scale(0), gearPilot),
                                 DrawnScale(script.Scale(1), gearPilot),
                                 DrawnScale(script.Scale(2), gearPilot)};
        record.Transform =
            ComputeSpriteAnchorTransform(sprite, ScaleMatrixColumns(views[2], scales), views[0]);
    }
    record.DepthKey = DepthKeyOf(point.Depth);

    const bool notDrawn = (script.ControlFlags() & ActorControl::NotDrawn) != 0;
    const std::int16_t animation = script.Animation();
    if (animation != HalvesAnimationA && animation != HalvesAnimationB)
    {
        sprite.GroupMark = 0;
        if (notDrawn)
            return;
        const std::uint32_t extra = script.DrawFlags() & (RaisedDraw | SecondDraw);
        if (extra == 0)
        {
            SetSpriteTint(sprite, script, 0);
            if (sink != nullptr)
                sink->DrawActorSprite(actor, sprite, record);
            return;
        }
        if ((extra & RaisedDraw) != 0)
        {
            SetSpriteTint(sprite, script, 0);
            FSpriteDrawRecord raised = record;
            raised.Mode = 1;
            raised.Value = script.DrawValue();
            const std::int32_t third = Camera.Elevation / 3;
            const FShortVector top{0, Wrap16(Mul32(Sub32(script.DrawValue(), third), 2)), 0};
            raised.DepthKey = DepthKeyOf(ProjectToScreen(camera, top).Depth);
            if (sink != nullptr)
                sink->DrawActorSprite(actor, sprite, raised);
        }
        if ((extra & SecondDraw) != 0)
        {
            SetSpriteTint(sprite, script, 1);
            FSpriteDrawRecord second = record;
            second.Mode = 2;
            second.Value = script.DrawValue();
            if (sink != nullptr)
                sink->DrawActorSprite(actor, sprite, second);
        }
        return;
    }

    // The two halves: the first tint with anchor group 4 alone, ordered 16 nearer; then the second tint
    // with group 3 alone, ordered at the point 300 below the sprite's last anchor group.
    if (notDrawn)
        return;
    engine.SetColour(sprite, script.TintA(0), script.TintA(1), script.TintA(2));
    ShowAnchorGroups(sprite, FirstHalfGroups);
    record.DepthKey = Sub32(record.DepthKey, 16);
    if (sink != nullptr)
    {
        sink->DrawActorSprite(actor, sprite, record);
        FGeometryState parts = camera;
        parts.Transform = ComputeSpritePartTransforms(sprite, record.Transform, record.DepthKey, nullptr);
        record.DepthKey = ProjectToScreen(parts, {0, 300, 0}).Depth >> 4;
    }
    engine.SetColour(sprite, script.TintB(0), script.TintB(1), script.TintB(2));
    ShowAnchorGroups(sprite, SecondHalfGroups);
    if (sink != nullptr)
        sink->DrawActorSprite(actor, sprite, record);
}

void FFieldState::SetSpriteTint(FSprite& sprite, const FFieldActorScript& script, std::int32_t tint)
{
    if (Screen.FogOn != 0)
        return;
    if (tint == 0)
        ActorModels->Engine().SetColour(sprite, script.TintA(0), script.TintA(1), script.TintA(2));
    else
        ActorModels->Engine().SetColour(sprite, script.TintB(0), script.TintB(1), script.TintB(2));
}

FOptionalError FFieldState::DrawSpawnedSprites(IFieldDrawSink* sink) const
{
    const FSpriteEngine& engine = ActorModels->Engine();
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
    {
        const FSprite* sprite = engine.EntryAt(i).Sprite.get();
        if (sprite == nullptr || (sprite->OwnerGroup & SpriteOwnerGroup::Spawned) == 0)
            continue;
        const std::uint32_t kind = sprite->PartClass();
        if (kind == 1)
            return MakeError("a sprite's spawned child of kind ", sprite->Kind(),
                             " is drawn, which the field's sprites never ask for");
        if (kind != 2 || sprite->Model == nullptr || sink == nullptr)
            continue;
        FSpriteChildRecord child;
        child.Picture = sprite->Model;
        child.PictureOffset = sprite->ModelPos;
        child.PlaceSet = sprite->ModelCellsSet;
        child.PlaceX = sprite->ModelCellAreaX;
        child.PlaceY = sprite->ModelCellAreaY;
        child.Transform = ComputeSpriteTransform(*sprite);
        child.Fog = sprite->BuildFlags & SpriteFogFlag;
        child.Value = sprite->Counted;
        sink->AddSpriteChild(child);
    }
    return std::nullopt;
}

} // namespace Varnoth
