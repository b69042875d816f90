// The special sprites' draw records: sprites drawn as lines, dots and squares, as the model of their part
// animation, the show's sprite objects (strips and waved rows), and the trails' ribbons.

#include "core/battleshow/BattleShow.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteQuads.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t DotGroupKind = 6;
constexpr std::uint8_t LineGroupKind = 7;
constexpr std::uint8_t RibbonGroupKind = 8;
constexpr std::uint8_t SpriteObjectGroupKind = 10;
constexpr std::uint32_t RibbonCode = 0x30000000;
constexpr std::uint32_t SpriteObjectCode = 0x30000000;

// The dot, line and ribbon records name their sprite record in 16 bits: a frame that already holds 65,536
// sprite records takes no more of them.
constexpr std::size_t LastGroupIndex = 0xFFFF;

// The colour mode of a line: draw flags bits 5-7, less one, in 0-3; 255 when those bits are 0.
constexpr std::uint16_t NoColourMode = 255;

// The ribbon: its weights, segments and texture.
constexpr std::size_t WeightsPerEntry = 4;
// Entries in the weight table run eight to a row, so row 4 starts at entry 32, which is weight
// 128.
constexpr std::int32_t SamplesPerRow = 8;
constexpr std::int32_t FirstRow = 0;
constexpr std::int32_t SecondRow = 4;
constexpr std::int32_t SegmentsPerFlag = 8;
constexpr std::int32_t DepthStep = 2;
constexpr std::int32_t QuarterTurn = 1024;
constexpr std::int32_t HalfWidthDivisor = 8192;
constexpr std::int32_t RibbonLeftU = 192;
constexpr std::uint8_t RibbonTopV = 240;
constexpr std::uint8_t RibbonBottomV = 247;
constexpr std::uint16_t RibbonClutBase = 31;
constexpr std::uint16_t RibbonClutStep = 32;
constexpr std::uint16_t RibbonTexpage = 0x7BBF;
constexpr std::uint32_t RibbonColour = 0x2DF0F0F0;
constexpr std::uint32_t RibbonColourSemiTransparent = 0x2FF0F0F0;

// The show's fix switches.
constexpr std::size_t WeaponTrails = 0;
constexpr std::size_t SpellLighting = 1;
constexpr std::int32_t AmbientScale = 16;

// Saturates instead of wrapping: 40000 becomes 32767.
std::int16_t Clamp16(std::int32_t value) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// Values 1 to 4 give modes 0 to 3; the mask folds a value of 5 back to mode 0.
std::uint16_t LineColourMode(const FSprite& sprite) noexcept
{
    const std::uint32_t bits = sprite.BlendMode();
    return bits == 0 ? NoColourMode : static_cast<std::uint16_t>((bits - 1) & 3);
}

std::uint16_t RibbonClut(std::uint8_t choice) noexcept
{
    // Without this branch, choice 0 would wrap to step 3 and give 127. Choices 0 and 1 both give
    // 31, 2 gives 63, 3 gives 95 and 4 gives 127.
    if (choice == 0)
        return RibbonClutBase;
    return static_cast<std::uint16_t>(((choice - 1) & 3) * RibbonClutStep + RibbonClutBase);
}

// The engine's sprite whose identity is the key, or null.
FSprite* FindSpriteObject(FSpriteEngine& engine, std::uint32_t key) noexcept
{
    // A linear scan in entry order, so the first match wins. The engine's entry keeps ownership of
    // the sprite; the caller gets a plain pointer.
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
    {
        FSprite* sprite = engine.EntryAt(i).Sprite.get();
        if (sprite != nullptr && SpriteIdentity(*sprite) == key)
            return sprite;
    }
    return nullptr;
}

// The packets as one group of kind 10 under the key's code, each a sprite quad at its own depth.
void AddSpriteObjectPackets(FBattleRenderSnapshot& frame, std::vector<FShowDrawOrderEntry>& order,
                            const FSprite& sprite, std::uint32_t key,
                            const std::vector<FSpriteObjectPacket>& packets)
{
    // Returning here keeps a group with no quads out of the frame.
    if (packets.empty())
        return;
    // The index is read before the push, so it names the group about to be added; every quad below
    // carries it.
    const auto group = static_cast<std::uint32_t>(frame.Groups.size());
    frame.Groups.push_back({SpriteObjectCode | key, SpriteObjectGroupKind, SpriteWholePosition(sprite)});
    for (const FSpriteObjectPacket& packet : packets)
    {
        // The order entry must be pushed before its quad, because it takes the current size of
        // SpriteQuads as the quad's index.
        order.push_back({ShowDrawKind::SpriteQuad, static_cast<std::uint32_t>(frame.SpriteQuads.size()),
                         static_cast<std::uint32_t>(packet.Depth)});
        frame.SpriteQuads.push_back({packet.Transform, packet.Corners, packet.LeftU, packet.RightU,
                                     packet.TopV, packet.BottomV, packet.Texpage, packet.Clut, packet.Colour,
                                     group});
    }
}

} // namespace

void FBattleShow::AddActorLineRecord(FSprite& sprite, const FFixedTransform& view, const FShortVector& end,
                                     std::int32_t depth)
{
    FBattleRenderSnapshot& frame = State.Filling;
    // A size of 65,535 still passes and yields the last index that fits; at 65,536 the line is
    // dropped whole, before any list is touched.
    if (frame.Groups.size() > LastGroupIndex)
        return;
    const auto group = static_cast<std::uint16_t>(frame.Groups.size());
    const FShortVector position = SpriteWholePosition(sprite);
    frame.Groups.push_back({SpriteIdentity(sprite), LineGroupKind, position});
    State.DrawOrder.push_back({ShowDrawKind::Line, static_cast<std::uint32_t>(frame.Lines.size()),
                               static_cast<std::uint32_t>(depth)});
    // The view and both end points are stored unprojected, so the projection is left to whoever
    // reads the record.
    frame.Lines.push_back({view, position, end, sprite.Colour(), LineColourMode(sprite), group});
}

void FBattleShow::AddActorDotRecord(FSprite& sprite, std::uint32_t dotFlag, std::int32_t depth)
{
    FBattleRenderSnapshot& frame = State.Filling;
    if (frame.Groups.size() > LastGroupIndex)
        return;
    // The index is kept as a signed 16-bit value, so group 40,000 is stored as -25,536, which has
    // the same bits.
    const auto group = static_cast<std::int16_t>(frame.Groups.size());
    const FShortVector position = SpriteWholePosition(sprite);
    frame.Groups.push_back({SpriteIdentity(sprite), DotGroupKind, position});
    State.DrawOrder.push_back({ShowDrawKind::Dot, static_cast<std::uint32_t>(frame.Dots.size()),
                               static_cast<std::uint32_t>(depth)});
    // Unlike a line's colour mode, nothing is subtracted first and there is no 255 for "none": a
    // blend mode of 4 gives 0 here but 3 for a line.
    const auto blendBits = static_cast<std::int16_t>(sprite.BlendMode() & 3);
    // A non-zero dot flag replaces the sprite's own size with 0; the flag itself is stored beside
    // it.
    frame.Dots.push_back(
        {position, dotFlag != 0 ? std::int16_t{0} : sprite.Size, dotFlag, sprite.Colour(), blendBits, group});
}

// Places the sprite's model in the battle scene rather than adding a draw record. The changed flag
// is cleared before the model test, so a sprite without a model loses it too.
void FBattleShow::DrawActorModel(FSprite& sprite, std::uint32_t flag)
{
    sprite.Flags &= ~SpriteFlags::TransformChanged;
    if (sprite.Model == nullptr)
        return;
    FBattleScene& scene = State.Scene;
    // With the switch off, the scene's light override is left exactly as it was.
    if (State.FixSwitches[SpellLighting] != 0)
    {
        // Switched off first and back on only once filled, so that without a stage no override
        // from an earlier model stays in force.
        scene.LightOverrideOn = 0;
        const FBattleObjects& objects = State.Objects;
        if (objects.Stage != nullptr)
        {
            FLightSetup& light = scene.LightOverride;
            // Resets the fields that are not set below, so none keeps a value from the previous
            // override.
            light = {};
            light.LightMatrix.Matrix = objects.LightMatrix;
            light.ColourMatrix.Matrix = objects.ColourMatrix;
            const FStageColour ambient = ReadStageAmbientColour(objects.Stage->Record);
            // Each ambient component is scaled by 16: 100 becomes 1600.
            for (std::size_t c = 0; c < ambient.size(); ++c)
                light.BackColour[c] = std::int32_t{ambient[c]} * AmbientScale;
            scene.LightOverrideOn = 1;
        }
    }
    if (!PlaceBattleModelInstance(scene, sprite, ComputeSpriteTransform(sprite), SpriteIdentity(sprite),
                                  flag != 0))
        Fail(ShowFault::SpriteModel);
}

void FBattleShow::DrawSpriteObjectA(const FShowSpriteObjectStrip& record)
{
    FSprite* sprite = FindSpriteObject(State.SpriteEngine, record.Key);
    if (sprite == nullptr)
        return;
    // The packet list is shared by both sprite object methods and reused on each call; without the
    // clear, the last object's packets would be drawn again under this key.
    State.SpriteObjectPackets.clear();
    FSpriteObjectPacker packer{&State.Geometry, &State.Camera.View, &State.SpriteObjectPackets};
    // A failed build raises the fault and returns before anything is copied, so packets from a
    // partial build do not reach the frame.
    if (!BuildSpriteObjectPacket(packer, *sprite, record.Command))
    {
        Fail(ShowFault::EffectPhase);
        return;
    }
    AddSpriteObjectPackets(State.Filling, State.DrawOrder, *sprite, record.Key, State.SpriteObjectPackets);
}

// Follows the same steps as the strip version, with the packets built by the waved builder from
// the wave's command.
void FBattleShow::DrawSpriteObjectB(const FShowSpriteObjectWave& record)
{
    FSprite* sprite = FindSpriteObject(State.SpriteEngine, record.Key);
    if (sprite == nullptr)
        return;
    State.SpriteObjectPackets.clear();
    FSpriteObjectPacker packer{&State.Geometry, &State.Camera.View, &State.SpriteObjectPackets};
    if (!BuildWavedSpriteObjectPacket(packer, *sprite, record.Command))
    {
        Fail(ShowFault::EffectPhase);
        return;
    }
    AddSpriteObjectPackets(State.Filling, State.DrawOrder, *sprite, record.Key, State.SpriteObjectPackets);
}

// Blends four consecutive points, starting at the window, with one table entry of weights. Weights
// totalling 16384 leave equal points unchanged: four weights of 4096 on X = 100 sum to 400, and
// the final shift by 2 gives 100.
FShortVector FBattleShow::RibbonPoint(const FActorRibbon& ribbon, std::int32_t row, std::int32_t sample,
                                      std::int32_t window) const noexcept
{
    // The four weights of the entry; those past the table are 0.
    std::array<std::int32_t, WeightsPerEntry> weights{};
    // Row 4, sample 3 is entry 35, whose weights are at table positions 140 to 143.
    const std::int64_t entry = std::int64_t{row} * SamplesPerRow + sample;
    const std::span<const std::int16_t> table = State.RibbonWeights;
    // The division drops an incomplete entry at the table's end, so four weights can be read from
    // any entry that passes.
    if (entry >= 0 && static_cast<std::uint64_t>(entry) < table.size() / WeightsPerEntry)
        for (std::size_t k = 0; k < WeightsPerEntry; ++k)
            weights[k] = table[static_cast<std::size_t>(entry) * WeightsPerEntry + k];

    std::array<std::int32_t, 3> sums{};
    for (std::size_t k = 0; k < WeightsPerEntry; ++k)
    {
        const std::int64_t index = std::int64_t{window} + static_cast<std::int64_t>(k);
        // A point outside the ribbon adds nothing, and the other weights are not rescaled to make
        // up for it.
        if (index < 0 || static_cast<std::uint64_t>(index) >= ribbon.Points.size())
            continue;
        const FShortVector& p = ribbon.Points[static_cast<std::size_t>(index)];
        const std::array<std::int32_t, 3> axes{p.X, p.Y, p.Z};
        // Each product is cut toward zero and clamped before it is added. Four clamped terms
        // shifted right by 2 stay within 16 bits, so the casts below lose nothing.
        for (std::size_t axis = 0; axis < axes.size(); ++axis)
            sums[axis] += Clamp16(weights[k] * axes[axis] / 4096);
    }
    return {static_cast<std::int16_t>(ShiftRightArithmetic(sums[0], 2)),
            static_cast<std::int16_t>(ShiftRightArithmetic(sums[1], 2)),
            static_cast<std::int16_t>(ShiftRightArithmetic(sums[2], 2))};
}

// Adds one quad from a to b, joined to the quad before it. It projects through State.Geometry, so
// the ribbon's transform must already be set there. The early returns leave Segment and
// PreviousEdge untouched, so a skipped segment uses up neither a texture column nor a place in a
// flag's group.
void FBattleShow::AddRibbonSegment(FRibbonDrawing& drawing, const FShortVector& a, const FShortVector& b)
{
    // 1.
    if (drawing.Ribbon == nullptr || drawing.Ribbon->Sprite == nullptr || State.ArctangentTable == nullptr ||
        a == b)
        return;
    const FActorRibbon& ribbon = *drawing.Ribbon;

    // 2.
    const FProjectedVertex first = ProjectToScreen(State.Geometry, a);
    const FProjectedVertex second = ProjectToScreen(State.Geometry, b);

    // 3. The flag byte of the segment's group of eight (none past the three: 0).
    const std::int32_t flagIndex = drawing.Segment / SegmentsPerFlag;
    // Segment 9 reads flag 1. With a depth base of 100, a set flag gives depth 102 and a clear one
    // 98.
    const bool raised = flagIndex >= 0 && static_cast<std::size_t>(flagIndex) < ribbon.Flags.size() &&
                        ribbon.Flags[static_cast<std::size_t>(flagIndex)] != 0;
    const std::int32_t depth = std::int32_t{ribbon.DepthBase} + (raised ? DepthStep : -DepthStep);
    // The depth depends on Segment, which does not advance on this return, so once one segment is
    // rejected here the rest of the trail is rejected as well.
    if (!IsDrawnDepth(depth))
        return;

    // 4.
    const std::int32_t dx = std::int32_t{second.ScreenX} - first.ScreenX;
    const std::int32_t dy = std::int32_t{second.ScreenY} - first.ScreenY;
    // The quarter turn makes the angle perpendicular to the segment on screen, so the offsets
    // widen the ribbon sideways rather than along its path.
    const std::int32_t d = Atan2Fixed(dy, dx, *State.ArctangentTable) + QuarterTurn;
    const std::int32_t gx = std::int32_t{ribbon.HalfWidth} * CosFixed(d) / HalfWidthDivisor;
    const std::int32_t gy = std::int32_t{ribbon.HalfWidth} * SinFixed(d) / HalfWidthDivisor;
    const auto edgeAt = [gx, gy](const FProjectedVertex& p) -> std::array<std::array<std::int16_t, 2>, 2> {
        return {{{Sub16(p.ScreenX, gx), Sub16(p.ScreenY, gy)}, {Add16(p.ScreenX, gx), Add16(p.ScreenY, gy)}}};
    };

    // 5.
    FBattleRenderSnapshot& frame = State.Filling;
    // The group is opened by the first segment that gets this far, so a trail that draws nothing
    // adds no group. If the group list is full, Segment stays 0 and later segments stop here too.
    if (drawing.Segment == 0)
    {
        if (frame.Groups.size() > LastGroupIndex)
            return;
        drawing.Group = static_cast<std::uint16_t>(frame.Groups.size());
        const FSprite& sprite = *ribbon.Sprite;
        const FSprite* leader = sprite.Leader.Get();
        // The group's code carries the leader's identity, not that of the ribbon's own sprite;
        // without a leader it is the bare ribbon code.
        const std::uint32_t code = RibbonCode | (leader != nullptr ? SpriteIdentity(*leader) : 0);
        frame.Groups.push_back({code, RibbonGroupKind, SpriteWholePosition(sprite)});
        // The first quad has no predecessor, so its starting edge is made from point a with this
        // segment's own perpendicular.
        drawing.PreviousEdge = edgeAt(first);
    }

    // 6.
    const std::int32_t texel = drawing.Segment & 7;
    FShowRibbonQuad quad;
    // Reusing the last quad's far edge closes the joint where the ribbon bends, since the two
    // segments' perpendiculars differ there.
    quad.PreviousEdge = drawing.PreviousEdge;
    quad.NewEdge = edgeAt(second);
    quad.FirstDepth = first.Depth;
    quad.SecondDepth = second.Depth;
    quad.LeftU = static_cast<std::uint8_t>(RibbonLeftU + texel);
    // Wraps in 8 bits to 193 + texel, one more than LeftU: segment 9 has texel 1 and spans U 193
    // to 194.
    quad.RightU = static_cast<std::uint8_t>(texel - 63);
    quad.TopV = RibbonTopV;
    quad.BottomV = RibbonBottomV;
    quad.Clut = RibbonClut(ribbon.PaletteChoice);
    quad.Texpage = RibbonTexpage;
    quad.Colour = State.FixSwitches[WeaponTrails] != 0 ? RibbonColourSemiTransparent : RibbonColour;
    quad.Group = drawing.Group;
    State.DrawOrder.push_back({ShowDrawKind::RibbonQuad, static_cast<std::uint32_t>(frame.RibbonQuads.size()),
                               static_cast<std::uint32_t>(depth)});
    frame.RibbonQuads.push_back(quad);
    drawing.PreviousEdge = quad.NewEdge;
    // Advanced only after the quad is stored, since the flag group, the texture column and the
    // opening of the group all depend on it.
    drawing.Segment = Add32(drawing.Segment, 1);
}

// Draws the trail as a chain of at most 16 segments: 7 from the first row, 8 from the second and
// one to the last point.
void FBattleShow::DrawActorRibbon(const FActorRibbon& ribbon)
{
    // A trail whose sprite has gone draws nothing.
    if (ribbon.Sprite == nullptr)
        return;
    FSprite& sprite = *ribbon.Sprite;

    // 1.
    sprite.Flags &= ~SpriteFlags::TransformChanged;
    // Must come before the first segment, because the projection of every ribbon point reads this
    // shared transform.
    State.Geometry.Transform =
        ComputeSpriteAnchorTransform(sprite, ComputeSpriteTransform(sprite), State.Camera.View);

    // 2-4.
    FRibbonDrawing drawing;
    drawing.Ribbon = &ribbon;
    // A provisional value; the first segment drawn sets it again when it opens the group.
    drawing.Group = static_cast<std::uint16_t>(State.Filling.Groups.size());
    FShortVector previous = RibbonPoint(ribbon, FirstRow, 0, 0);
    // The previous point moves on even when the segment was skipped.
    const auto through = [&](const FShortVector& next)
    {
        AddRibbonSegment(drawing, previous, next);
        previous = next;
    };
    // Starts at 1 because sample 0 is already the starting point. This row blends points 0 to 3.
    for (std::int32_t s = 1; s < SamplesPerRow; ++s)
        through(RibbonPoint(ribbon, FirstRow, s, 0));
    // The window moves on by one, so this row blends points 1 to 4, and sample 0 is included as
    // the link from the first row.
    for (std::int32_t s = 0; s < SamplesPerRow; ++s)
        through(RibbonPoint(ribbon, SecondRow, s, 1));
    // Ends on the fifth point itself, unweighted, so the trail reaches it exactly.
    through(ribbon.Points[4]);
}

} // namespace Varnoth
