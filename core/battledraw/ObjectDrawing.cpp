// The battle objects' drawing: each frame every drawn bone becomes a camera-space record with its visible
// primitives and their colours, in the console's depths, and the stage's bones are drawn by their kinds.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/BoneMatrices.h"
#include "core/gear/ModelArithmetic.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <utility>

namespace Varnoth
{

namespace
{

// A bone with this part number has nothing to draw, and both the bone walk and the performer's
// kept pieces skip it without a fault.
constexpr std::uint16_t NoPart = 0xFFFF;
constexpr std::int32_t ScreenWidth = 320;
constexpr std::int32_t ScreenHeight = 239;
// Brings an 8-bit ambient component up to the range of the 4.12 values: 128 becomes 2048.
constexpr std::int32_t BackColourScale = 16;
constexpr std::int16_t Unit = 4096;
// Header flags: no shadow under the object; its bones are drawn without the screen-box culling.
constexpr std::int16_t NoShadowFlag = 0x01;
constexpr std::int16_t NoCullFlag = 0x40;
// Word bits of a classified primitive: its screen flags, and the 3-D facing bit.
constexpr std::uint32_t ScreenFlagBits = 0x00FF0000;
// Read in place of the screen flags when ThreeDDrawing is on.
constexpr std::uint32_t FacingBit = 0x01000000;
// The lighting mode that relights lit primitives with the bone's light matrix.
constexpr std::uint8_t RelitMode = 1;
// Environment-mapped primitives take their texture coordinates from their turned normals.
constexpr std::uint8_t EnvironmentMappedKind = 16;
constexpr FMdlUvMapping EnvironmentMapping{2, 2, 64, 64};
// The stage's background bones sort behind everything.
constexpr std::int32_t BackgroundDepthShift = 16;
constexpr std::int32_t BackgroundDepthBias = 4095;

// Wraps a bare rotation for MultiplyMatrix; the translation stays as a new FFixedTransform has it.
FFixedTransform MatrixOf(const std::array<std::int16_t, 9>& rows) noexcept
{
    FFixedTransform m;
    m.Matrix = rows;
    return m;
}

// A billboard's rotation for draw kind 1 (x and z kept at `scale`, y the given column) or 2 and up (an even
// scale); the translation stays.
void FaceCamera(FFixedTransform& t, std::int16_t scale, std::int16_t kind, const FFixedTransform& columnFrom)
{
    // The column is copied out before the matrix is written, because DrawObjectBonePart passes the
    // same transform as both `t` and `columnFrom`. Writing first would read back the new values.
    const std::int16_t y0 = kind == 1 ? columnFrom.At(0, 1) : 0;
    const std::int16_t y1 = kind == 1 ? columnFrom.At(1, 1) : scale;
    const std::int16_t y2 = kind == 1 ? columnFrom.At(2, 1) : 0;
    // The matrix is stored row by row, so the y column falls at places 1, 4 and 7.
    t.Matrix = {scale, y0, 0, 0, y1, 0, 0, y2, scale};
}

// Whether any of the part's nine box points (its corners and centre) lands on the screen with a depth
// the console draws.
bool BoxOnScreen(const FGeometryState& state, const FMdlPart& part)
{
    const FShortVector& lo = part.BoundsMin;
    const FShortVector& hi = part.BoundsMax;
    // The difference of two 16-bit bounds can need 17 bits, so it is taken in 32. From -10 to 5
    // the half is -10 + 15 / 2 = -3.
    const auto half = [](std::int16_t a, std::int16_t b)
    { return static_cast<std::int16_t>(a + (std::int32_t{b} - a) / 2); };
    // The centre is tested too because a part close to the camera can have all its corners off the
    // screen while its middle is on it.
    const std::array<FShortVector, 9> points{{
        lo,
        hi,
        {half(lo.X, hi.X), half(lo.Y, hi.Y), half(lo.Z, hi.Z)},
        {hi.X, lo.Y, lo.Z},
        {lo.X, hi.Y, lo.Z},
        {hi.X, hi.Y, lo.Z},
        {lo.X, lo.Y, hi.Z},
        {hi.X, lo.Y, hi.Z},
        {lo.X, hi.Y, hi.Z},
    }};
    for (const FShortVector& point : points)
    {
        const FProjectedVertex v = ProjectToScreen(state, point);
        // Each unsigned comparison tests both ends of a range. Depth 0 wraps to the largest value,
        // so depths 1 to 65534 pass; a negative screen coordinate also turns huge, which leaves
        // rows 0 to 238 and columns 0 to 319.
        if (static_cast<std::uint32_t>(v.Depth) - 1u < 65534u &&
            static_cast<std::uint32_t>(std::int32_t{v.ScreenY}) < static_cast<std::uint32_t>(ScreenHeight) &&
            static_cast<std::uint32_t>(std::int32_t{v.ScreenX}) < static_cast<std::uint32_t>(ScreenWidth))
            return true;
    }
    return false;
}

// What one object's bones share while they are drawn.
struct FBoneContext
{
    FBattleObject& Object;
    std::int32_t Number = 0;
    FFixedTransform Root; // camera . bone 0 local
    FFixedTransform Lit;  // light matrix . bone 0 world rotation
    FObjectDrawSettings Settings;
    std::array<std::uint8_t, 3> Ambient{};
};

// One bone of an object: its light matrix, its camera-space transform (a billboard's turned to the
// camera), its record and its primitives.
void DrawObjectBonePart(FBattleObjects& objects, const FBoneContext& context, const FBone& bone,
                        const FMdlPart& part, const FBonePackets& packets, std::int32_t number)
{
    // The geometry state is shared by all drawing, so each bone must set its own light matrix and
    // transform before its primitives are drawn. The context holds the products with bone 0,
    // worked out once per object; here they are joined with the bone's World, which is relative to
    // that root.
    FGeometryState& state = *objects.Geometry;
    state.LightMatrix = MultiplyBoneMatrix(context.Lit, bone.World);
    FFixedTransform t = ComposeBoneTransforms(context.Root, bone.World);
    // Any positive draw kind makes an object's bone a billboard. It takes the object's ModelScale,
    // and kind 1 keeps the y column the bone already has in camera space.
    if (bone.DrawKind > 0)
        FaceCamera(t, context.Object.ModelScale, bone.DrawKind, t);
    FBoneDrawRecord record;
    record.Transform = t;
    // The record keeps plain pointers and goes into the frame's lists, so the part and the packets
    // must stay where they are for as long as those lists are read.
    record.Part = &part;
    record.Packets = &packets;
    record.Object = static_cast<std::uint8_t>(context.Number);
    record.Bone = static_cast<std::uint16_t>(number);
    record.Ambient = context.Ambient;
    record.IsObject = 1;
    // DrawBonePackets projects with the state's transform, not the record's, so the two must be
    // set to the same value before the call.
    state.Transform = t;
    objects.DrawBonePackets(record, context.Settings);
}

// The part a bone names, or none with the fault.
const FMdlPart* PartOf(FBattleObjects& objects, const FMdlModel* parts, std::int32_t object,
                       std::int32_t bone, std::uint16_t part)
{
    // A null model is treated like a part number past its end: both fault.
    if (parts != nullptr && part < parts->size())
        return &(*parts)[part];
    objects.Fail(
        JoinText("object ", object, "'s bone ", bone, " names part ", part, ", which its model lacks"));
    return nullptr;
}

// Each shown bone from 1 that has a part, in bone order, with its packets (found in one forward pass) and
// its part: visit (bone, part, packets, number) returns whether the walk goes on. A missing packet or part
// faults and ends the walk, as does any fault.
template <class TVisit>
void ForEachDrawnBone(FBattleObjects& objects, const FSkeleton& bones, std::span<const FBonePackets> packets,
                      const FMdlModel* parts, std::int32_t object, TVisit visit)
{
    // One cursor serves the whole walk and never moves back, which works because bones are visited
    // in rising order and needs the packets sorted by bone number.
    std::size_t cursor = 0;
    for (std::size_t i = 1; i < bones.size() && !objects.HasFault(); ++i)
    {
        const FBone& bone = bones[i];
        if (bone.Part == NoPart || bone.Shown == 0)
            continue;
        const auto number = static_cast<std::int32_t>(i);
        const FBonePackets* found = objects.FindBonePackets(packets, object, number, cursor);
        // FindBonePackets has already recorded the fault here, so the walk just ends.
        if (found == nullptr)
            return;
        const FMdlPart* part = PartOf(objects, parts, object, number, bone.Part);
        if (part == nullptr || !visit(bone, *part, *found, number))
            return;
    }
}

// One primitive of these kinds is enough to count the whole part. DrawStage asks this for draw
// kinds 6 and 7.
bool InFog(const FMdlPart& part)
{
    for (const FMdlPrimitive& primitive : part.Primitives)
        if (primitive.Kind == 1 || primitive.Kind == 5 || primitive.Kind == 9 || primitive.Kind == 13)
            return true;
    return false;
}

} // namespace

// Starts a frame and must run before its DrawObject calls, since it empties the lists they add to.
// The stage is drawn at once, so its records and primitives come first. Lights and Textures are
// left alone: PlacePointLights and CollectTextureIdentities fill those.
void FBattleObjects::BeginFrame(const FFixedTransform& camera, bool drawStage)
{
    FBattleFrameLists& lists = FrameLists;
    lists.BoneRecords.clear();
    lists.Primitives.clear();
    lists.Shadows.clear();
    lists.LitTriangles.clear();
    lists.Trails.clear();
    lists.DrawOrder.clear();
    lists.Camera = camera;
    if (drawStage && Slots[StageObjectSlot].IsInUse() && !HasFault())
        DrawStage(camera);
}

// Draws one object in a fixed order: back colour, point lights, shadow, bones, a performer's kept
// pieces, cloths, colour table animations and trails. A fault at any stage stops the rest. A slot
// out of range faults, while an empty slot is simply passed over. `steps` matters to the colour
// table animations alone.
void FBattleObjects::DrawObject(std::int32_t slot, const FFixedTransform& camera, std::int32_t steps)
{
    if (HasFault())
        return;
    if (slot < 0 || slot >= static_cast<std::int32_t>(BattleObjectSlotCount))
    {
        Fail(JoinText("the objects draw slot ", slot, ", past their slots"));
        return;
    }
    if (!Slots[static_cast<std::size_t>(slot)].IsInUse())
        return;
    if (Geometry == nullptr)
    {
        Fail(JoinText("object ", slot, " is drawn without the geometry state"));
        return;
    }
    FBattleObject& object = *Slots[static_cast<std::size_t>(slot)];
    FGeometryState& state = *Geometry;

    // The back colour: the pulsed ambient for a glowing object, else the stage's.
    std::array<std::uint8_t, 3> ambient{};
    // The mask has one bit per slot. With neither a glow nor a stage the ambient stays black.
    if ((GlowMask & (1u << static_cast<std::uint32_t>(slot))) != 0)
        ambient = StagePulse.ObjectsAmbient;
    else if (Stage != nullptr)
        ambient = ReadStageAmbientColour(Stage->Record);
    for (std::size_t c = 0; c < ambient.size(); ++c)
        state.BackColour[c] = std::int32_t{ambient[c]} * BackColourScale;
    if (object.Animated == 0)
        return;
    const FBone* root = BoneOf(object, slot, 0);
    if (root == nullptr)
        return;

    // The point lights as rows 1 and 2 of the light matrix: their direction from the object's middle,
    // weakened with distance.
    const std::int32_t scaled = (std::int32_t{object.ModelScale} * root->Scale.Y) >> 12;
    // The shift by 13 is the 4.12 shift by 12 plus one more for the half. With a scale of 2048
    // (one half) and a HeaderValue of 300, the product 614400 gives 75, half of the scaled height
    // of 150. It is subtracted from y below because up is negative.
    const std::int32_t halfHeight = ShiftRightArithmetic(Mul32(scaled, object.HeaderValue), 13);
    const FLongVector& at = root->Translation;
    for (std::size_t i = 0; i < PointLights.size() && !HasFault(); ++i)
    {
        const FPointLight& light = PointLights[i];
        const std::int32_t s = light.Strength;
        std::array<std::int16_t, 3> row{};
        if (s != 0)
        {
            const std::array<std::int32_t, 3> d{
                Wrap16(Sub32(light.World.X, at.X)),
                Wrap16(Sub32(light.World.Y, Sub32(at.Y, halfHeight))),
                Wrap16(Sub32(light.World.Z, at.Z)),
            };
            // The added 1 keeps the divisor above zero when the light stands exactly at the
            // object's middle.
            const std::int32_t g = ModelDistance(*this, d[0], d[1], d[2]) + 1;
            // The inner division makes a direction of length about 4096; the outer one weakens it
            // by s / (g + s), so a light as far away as its strength counts half. With s 1000, an
            // x offset of 300 and a distance of 500, g is 501: 300 * 4096 / 501 is about 2452, and
            // 2452 * 1000 / 1501 about 1633.
            for (std::size_t c = 0; c < row.size(); ++c)
                row[c] = Wrap16(ModelDivide(*this, Mul32(s, ModelDivide(*this, d[c] * Unit, g)), g + s));
        }
        // Light 0 fills places 3 to 5 and light 1 places 6 to 8; row 0 is not touched here. A
        // light of strength 0 writes a row of zeros, which clears what the object drawn before
        // left there.
        for (std::size_t c = 0; c < row.size(); ++c)
            LightMatrix[3 * (i + 1) + c] = row[c];
    }
    if (HasFault())
        return;

    FBoneContext context{object, slot, ComposeTransforms(camera, root->Local), {}, {}, ambient};
    if ((object.HeaderFlags & NoShadowFlag) == 0 && ShadowsOn != 0)
    {
        DrawShadow(object, slot, camera);
        if (HasFault())
            return;
    }
    // Must follow the loop above, which rewrites rows of LightMatrix for this object.
    context.Lit = MultiplyMatrix(MatrixOf(LightMatrix), root->World);
    context.Settings = {RelitMode, DepthShift, 0,
                        static_cast<std::uint8_t>((object.HeaderFlags & NoCullFlag) == 0)};

    // A performer's drawn model follows the object's skeleton; else the object draws its own.
    const FGearPerformer* performer = object.Performer.get();
    const FSkeleton* bones = &object.Skeleton;
    const FMdlModel* parts = object.Parts ? &object.Parts->Parts : nullptr;
    std::span<const FBonePackets> packets;
    if (object.RelitParts)
        packets = *object.RelitParts;
    // Bones, parts and packets are switched together, because DrawBonePackets matches a part's
    // primitives with its packets by index. The geometry is built before the walk, which then
    // reads SecondBones instead of the object's own skeleton.
    if (performer != nullptr)
    {
        performer->BuildFrameGeometry(object.Skeleton, object.SecondBones);
        bones = &object.SecondBones;
        parts = &performer->DrawnPack().Parts;
        packets = performer->DrawnParts();
    }
    ForEachDrawnBone(
        *this, *bones, packets, parts, slot,
        [&](const FBone& bone, const FMdlPart& part, const FBonePackets& found, std::int32_t number)
        {
            DrawObjectBonePart(*this, context, bone, part, found, number);
            return true;
        });
    if (HasFault())
        return;

    // The performer's own pieces that stay in the picture, on the object's own bones.
    if (performer != nullptr)
    {
        const FMdlModel* own = object.Parts ? &object.Parts->Parts : nullptr;
        // Kept pieces are numbered after the drawn model's bones so that their records cannot
        // share a number with them: with 40 drawn bones, a piece on bone 3 is recorded as 43.
        const auto base = static_cast<std::int32_t>(bones->size());
        for (const FBonePackets& entry : performer->KeptInstances)
        {
            if (HasFault())
                return;
            // The piece's bone number refers to the object's own skeleton, not to SecondBones, and
            // its part to the object's own model.
            const FBone* bone = BoneOf(object, slot, entry.Bone);
            if (bone == nullptr)
                return;
            if (bone->Part == NoPart || bone->Shown == 0)
                continue;
            const FMdlPart* part = PartOf(*this, own, slot, entry.Bone, entry.Part);
            if (part == nullptr)
                return;
            DrawObjectBonePart(*this, context, *bone, *part, entry, base + entry.Bone);
        }
    }

    if (!object.Cloths.empty() && !HasFault())
        DrawObjectCloths(object, slot);
    for (FClutAnimation& animation : object.ClutAnimations)
    {
        if (HasFault())
            return;
        StepClutAnimations(object, animation, steps);
    }
    if (!HasFault())
        SampleObjectTrails(object, slot, context.Root);
}

// Adds one bone's record and its visible primitives to the frame's lists. The caller must have set
// Geometry's transform, and its light matrix too when the lighting mode is RelitMode.
void FBattleObjects::DrawBonePackets(const FBoneDrawRecord& record, const FObjectDrawSettings& settings)
{
    if (HasFault())
        return;
    if (Geometry == nullptr || record.Part == nullptr || record.Packets == nullptr)
    {
        Fail(JoinText("object ", record.Object, "'s bone ", record.Bone,
                      " is drawn without its part, its packets or the geometry state"));
        return;
    }
    const FGeometryState& state = *Geometry;
    const FMdlPart& part = *record.Part;
    const FBonePackets& packets = *record.Packets;
    // The box test is skipped in 3-D drawing, where a part outside the console's screen may still
    // be seen.
    if (settings.Cull != 0 && ThreeDDrawing == 0 && !BoxOnScreen(state, part))
        return;
    // Shading is parallel to Primitives, one entry each. The check comes before anything is added,
    // so a mismatch leaves no half-filled record in the lists.
    if (part.Primitives.size() != packets.Shading.size())
    {
        Fail(JoinText("object ", record.Object, "'s bone ", record.Bone,
                      " draws packets built for another part"));
        return;
    }
    FBattleFrameLists& lists = FrameLists;
    // Taken before the push, so it is the index of the new record, which each primitive below
    // refers to. The record stays even if none of its primitives turns out visible.
    const auto recordIndex = static_cast<std::uint32_t>(lists.BoneRecords.size());
    lists.BoneRecords.push_back(record);

    // Every vertex is projected once, as primitives share them; the scratch buffer is reused from
    // bone to bone.
    ProjectionScratch.resize(part.Vertices.size());
    ProjectToScreenSpan(state, part.Vertices, ProjectionScratch);

    for (std::size_t p = 0; p < part.Primitives.size(); ++p)
    {
        const FMdlPrimitive& primitive = part.Primitives[p];
        const std::uint32_t t = DrawModelPrimitive(primitive, ProjectionScratch, settings.LightingMode, state,
                                                   settings.DepthShift, ScreenHeight, ScreenWidth);
        // On the console's screen any set flag hides the primitive, whichever way the facing bit
        // stands. In 3-D drawing the screen flags are ignored and the facing bit alone decides.
        const bool visible = ThreeDDrawing != 0 ? (t & FacingBit) != 0 : (t & ScreenFlagBits) == 0;
        if (!visible)
            continue;
        // A copy, so that relighting changes this frame's colours and leaves the packets as they
        // were built.
        FMdlShading shading = packets.Shading[p];
        if (settings.LightingMode == RelitMode && shading.LightingMode != MdlLighting::None)
            LightMdlPrimitive(shading, primitive, part, state);
        FPrimitiveRef ref;
        ref.BoneRecord = recordIndex;
        ref.Primitive = static_cast<std::uint16_t>(p);
        // The colours are packed three bytes to a vertex: the second component of vertex 2 is at 3
        // * 2 + 1 = 7.
        for (std::size_t v = 0; v < ref.Colours.size(); ++v)
            for (std::size_t c = 0; c < 3; ++c)
                ref.Colours[v][c] = shading.Colours[3 * v + c];
        if (primitive.Kind == EnvironmentMappedKind)
            ref.Texels = ComputeTextureUvs(part, primitive, record.Transform, EnvironmentMapping);
        // The order entry names the primitive by the index it is about to get, so it must be added
        // before the push below. The depth is the word's low 16 bits plus the bias: a word of
        // 0x01000050 with a bias of 4095 sorts at 80 + 4095 = 4175.
        lists.DrawOrder.push_back({ObjectDrawKind::Primitive,
                                   static_cast<std::uint32_t>(lists.Primitives.size()),
                                   (t & 0xFFFFu) + static_cast<std::uint32_t>(settings.DepthBias)});
        lists.Primitives.push_back(ref);
    }
}

const FBonePackets* FBattleObjects::FindBonePackets(std::span<const FBonePackets> packets,
                                                    std::int32_t object, std::int32_t bone,
                                                    std::size_t& cursor)
{
    // Packets of lower bones are passed over for good. With packets for bones 2 and 5, asking for
    // 5 moves past 2, and asking for 3 after that faults. On a match the cursor stays on the entry
    // found.
    while (cursor < packets.size() && std::int32_t{packets[cursor].Bone} < bone)
        ++cursor;
    if (cursor < packets.size() && std::int32_t{packets[cursor].Bone} == bone)
        return &packets[cursor];
    Fail(JoinText("object ", object, "'s bone ", bone, " has a part its making built nothing for"));
    return nullptr;
}

// Returns a pointer into the skeleton's own storage, so it must not be kept across a change of the
// skeleton's size. A number out of range faults and gives null.
FBone* FBattleObjects::BoneOf(FBattleObject& object, std::int32_t number, std::int32_t bone)
{
    if (bone >= 0 && static_cast<std::size_t>(bone) < object.Skeleton.size())
        return &object.Skeleton[static_cast<std::size_t>(bone)];
    Fail(JoinText("object ", number, "'s drawing names bone ", bone, ", which it does not have"));
    return nullptr;
}

void FBattleObjects::DrawStage(const FFixedTransform& camera)
{
    if (HasFault() || !Slots[StageObjectSlot].IsInUse())
        return;
    if (Geometry == nullptr)
    {
        Fail("the stage is drawn without the geometry state");
        return;
    }
    FBattleObject& stage = *Slots[StageObjectSlot];
    const FMdlModel* parts = stage.Parts ? &stage.Parts->Parts : nullptr;
    std::span<const FBonePackets> packets;
    if (stage.RelitParts)
        packets = *stage.RelitParts;
    ForEachDrawnBone(
        *this, stage.Skeleton, packets, parts, StageObjectSlot,
        [&](const FBone& bone, const FMdlPart& part, const FBonePackets& found, std::int32_t number)
        {
            // The stage has no root step: a bone's World is joined directly with the camera,
            // unlike an object's bone, which goes through bone 0.
            FFixedTransform m = ComposeTransforms(camera, bone.World);
            // Here kinds 1 and 2 alone are billboards, at unit scale. Kind 1 takes its y column
            // from the camera, so it stays upright in the world whatever the bone's own rotation.
            if (bone.DrawKind == 1 || bone.DrawKind == 2)
                FaceCamera(m, Unit, bone.DrawKind, camera);
            // The stage starts with no relighting and no box culling. Since none of its kinds
            // selects RelitMode, the bone's light matrix is not set before drawing.
            FObjectDrawSettings settings{0, DepthShift, 0, 0};
            switch (bone.DrawKind)
            {
            case 0:
                settings.DepthShift = BackgroundDepthShift;
                settings.DepthBias = BackgroundDepthBias;
                break;
            case 4:
                settings.LightingMode = 2;
                break;
            case 5:
                settings.LightingMode = 3;
                break;
            case 6:
            case 7:
                if (InFog(part))
                {
                    Fail(JoinText(
                        "the stage's bone ", number,
                        " is drawn in fog, whose colours the battle's fog state would give: no stage asks "
                        "for it"));
                    // Ends the bone walk; the stage's remaining bones are not drawn after the
                    // fault. A part without such primitives goes on with the plain settings.
                    return false;
                }
                break;
            default:
                break;
            }
            FBoneDrawRecord record;
            record.Transform = m;
            record.Part = &part;
            record.Packets = &found;
            record.Object = static_cast<std::uint8_t>(StageObjectSlot);
            record.Bone = static_cast<std::uint16_t>(number);
            record.IsObject = 0;
            Geometry->Transform = m;
            DrawBonePackets(record, settings);
            return true;
        });
}

// Works out where each light stands. It must run before the DrawObject calls that should see the
// new places, since they read World. A light of strength 0 keeps its old place, which DrawObject
// does not use.
void FBattleObjects::PlacePointLights()
{
    for (FPointLight& light : PointLights)
    {
        if (HasFault())
            return;
        if (light.Strength == 0)
            continue;
        if (light.Object >= 0 && light.Object <= StageObjectSlot &&
            Slots[static_cast<std::size_t>(light.Object)].IsInUse())
        {
            FBattleObject& object = *Slots[static_cast<std::size_t>(light.Object)];
            // A light counts bones without the root, so its bone 0 is bone 1 of the skeleton.
            const FBone* bone = BoneOf(object, light.Object, std::int32_t{light.Bone} + 1);
            if (bone == nullptr)
                return;
            const FLongVector at =
                RotateTranslate(ComposeTransforms(object.Skeleton[0].Local, bone->World), light.Offset);
            light.World = {Wrap16(at.X), Wrap16(at.Y), Wrap16(at.Z)};
        }
        else
        {
            // With no object in use to follow, the offset itself is the place in the world.
            light.World = light.Offset;
        }
    }
    FrameLists.Lights = PointLights;
}

// Ends the frame by handing its lists to the snapshot, so it must come after all drawing and after
// PlacePointLights. Until more is drawn, the object's own lists are empty.
void FBattleObjects::CollectTextureIdentities(FBattleFrameLists& snapshot)
{
    FBattleFrameLists& lists = FrameLists;
    lists.Textures.clear();
    const std::vector<FTextureUse>* last = nullptr;
    for (const FObjectSlot& slot : Slots)
    {
        // Only the last set taken is compared, so neighbouring slots that share one list it once,
        // while slots holding sets A, A, B, A give A, B, A.
        if (!slot.IsInUse() || slot->Textures == nullptr || slot->Textures.get() == last)
            continue;
        last = slot->Textures.get();
        lists.Textures.insert(lists.Textures.end(), last->begin(), last->end());
    }
    // The snapshot's previous lists come back to be filled again: their storage is reused.
    std::swap(snapshot, lists);
    // After the swap these are the snapshot's old contents, so they are cleared here and not
    // before it.
    lists.BoneRecords.clear();
    lists.Primitives.clear();
    lists.Shadows.clear();
    lists.LitTriangles.clear();
    lists.Trails.clear();
    lists.DrawOrder.clear();
    lists.Textures.clear();
    lists.Camera = {};
    lists.Lights = {};
}

} // namespace Varnoth
