// The battle objects' drawing over a full battle whose drawing fields come from the input: bones' shown
// flags, part numbers and draw kinds, header flags, scales and ground heights, weapon trails, cloth pulls,
// the point lights, the drawing settings (3-D drawing, shadows, depth shift, glow mask) and the frame's
// camera; then frames of BeginFrame and the objects' frame step, and the lists handed over. Every run
// ends; every draw-order entry names a record of its list and every bone record its part and packets; the
// sanitizers check that nothing is touched outside a vector.
//
// Input: the settings, then a stream of edits (an op byte and its operands, little-endian, 0 past the
// end), then the frames.

#include "FuzzReader.h"
#include "GearFuzzing.h"

#include "core/battledraw/BattleObjects.h"
#include "tests/support/battledraw/MaximalBattle.h"

#include <cstdint>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr int MaxEdits = 32;
constexpr int Frames = 3;

FBattleObject* SlotOf(FBattleObjects& objects, std::uint32_t slot)
{
    FObjectSlot& entry = objects.Slots[slot % BattleObjectSlotCount];
    return entry.IsInUse() ? &*entry : nullptr;
}

void Edit(FFuzzReader& in, FBattleObjects& objects)
{
    const std::uint32_t op = in.Byte() % 6;
    FBattleObject* object = SlotOf(objects, in.Byte());
    switch (op)
    {
    case 0: // a bone
        if (object != nullptr && !object->Skeleton.empty())
        {
            FBone& bone = object->Skeleton[in.Word() % object->Skeleton.size()];
            bone.Shown = static_cast<std::uint8_t>(in.Byte() & 1);
            bone.Part = static_cast<std::uint16_t>(in.Word());
            bone.DrawKind = static_cast<std::int16_t>(in.Byte() % 9);
        }
        break;
    case 1: // the object's own values
        if (object != nullptr)
        {
            object->HeaderFlags = static_cast<std::int16_t>(in.Word());
            object->ModelScale = static_cast<std::int16_t>(in.Word());
            object->FloorHeight = static_cast<std::int16_t>(in.Word());
            object->ClothPull = static_cast<std::int16_t>(in.Word());
            object->Animated = static_cast<std::uint8_t>(in.Byte() & 1);
            if (!object->Skeleton.empty())
                object->Skeleton[0].Translation = {in.Signed(), in.Signed(), in.Signed()};
        }
        break;
    case 2: // a weapon trail
        if (object != nullptr)
        {
            object->Trails.resize(in.Byte() % 4);
            if (!object->Trails.empty())
            {
                FObjectTrail& trail = object->Trails[in.Byte() % object->Trails.size()];
                trail.Bone = static_cast<std::int16_t>(in.Word());
                trail.ThreeD = static_cast<std::uint8_t>(in.Byte() & 1);
                trail.Segment = in.Signed();
                trail.FrameCounter = static_cast<std::int16_t>(in.Word());
                trail.SegmentFrames = static_cast<std::int16_t>(in.Word());
                trail.SegmentLifetime = static_cast<std::int16_t>(in.Word());
                trail.RingIndex = static_cast<std::int16_t>(in.Word());
                trail.PointA = {static_cast<std::int16_t>(in.Word()), static_cast<std::int16_t>(in.Word()),
                                static_cast<std::int16_t>(in.Word())};
                for (std::int16_t& c : trail.Colour)
                    c = static_cast<std::int16_t>(in.Word());
                for (std::int16_t& f : trail.Fade)
                    f = static_cast<std::int16_t>(in.Word());
            }
        }
        break;
    case 3: // a point light
    {
        FPointLight& light = objects.PointLights[in.Byte() & 1];
        light.Strength = static_cast<std::int16_t>(in.Word());
        light.Offset = {static_cast<std::int16_t>(in.Word()), static_cast<std::int16_t>(in.Word()),
                        static_cast<std::int16_t>(in.Word())};
        light.Object = static_cast<std::int16_t>(in.Word());
        light.Bone = static_cast<std::int16_t>(in.Word());
        break;
    }
    case 4: // the trail pool
        objects.TrailSegments.resize(in.Byte() % 8);
        objects.TrailSegmentHint = static_cast<std::uint16_t>(in.Word());
        break;
    default: // the settings
        objects.ThreeDDrawing = static_cast<std::uint8_t>(in.Byte() & 1);
        objects.ShadowsOn = static_cast<std::uint8_t>(in.Byte() & 1);
        objects.DepthShift = in.Signed();
        objects.GlowMask = in.Long();
        break;
    }
}

void CheckLists(const FBattleFrameLists& lists)
{
    for (const FBoneDrawRecord& record : lists.BoneRecords)
        FuzzCheck(record.Part != nullptr && record.Packets != nullptr);
    for (const FPrimitiveRef& primitive : lists.Primitives)
        FuzzCheck(primitive.BoneRecord < lists.BoneRecords.size());
    for (const FObjectDrawOrderEntry& entry : lists.DrawOrder)
    {
        const std::size_t size = entry.Kind == ObjectDrawKind::Primitive     ? lists.Primitives.size()
                                 : entry.Kind == ObjectDrawKind::Shadow      ? lists.Shadows.size()
                                 : entry.Kind == ObjectDrawKind::LitTriangle ? lists.LitTriangles.size()
                                                                             : lists.Trails.size();
        FuzzCheck(entry.Kind <= ObjectDrawKind::Trail && entry.Index < size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    auto battle = std::make_unique<Test::FMaximalBattle>();
    FBattleObjects& objects = battle->Objects;
    for (int edit = 0; edit < MaxEdits && !in.Empty(); ++edit)
        Edit(in, objects);
    FFixedTransform camera = FFixedTransform::Identity();
    camera.Translation = {in.Signed() % 8192, in.Signed() % 8192,
                          4000 + static_cast<std::int32_t>(in.Word())};
    const bool drawStage = (in.Byte() & 1) != 0;
    for (int frame = 0; frame < Frames && !objects.HasFault(); ++frame)
    {
        objects.BeginFrame(camera, drawStage);
        objects.StepFrame(static_cast<std::int32_t>(in.Byte() % 4), frame & 1);
        CheckLists(objects.FrameLists);
        FBattleFrameLists handed;
        objects.CollectTextureIdentities(handed);
        FuzzCheck(objects.FrameLists.BoneRecords.empty() && objects.FrameLists.DrawOrder.empty());
    }
    return 0;
}
