// The battle's objects driven by the input: enemy slots made from model and motion packs of the input
// (ReadGearModelSlot with flags of the input), cloned and freed in input order; a stage record of the
// input set up with its sequences; palette animations of descriptors from the input started, stepped,
// fed and stopped on two objects. Every run ends; the sanitizers check that nothing is touched outside its
// bytes, a vector or video memory, or through a freed record. Rectangles are kept to 64 x 64 colours, so
// that a run stays short (the module itself refuses more than video memory holds).
//
// Input: a stream of operations, each an op byte and its operands (little-endian, 0 past the end); a
// chunk is a 16-bit length and that many bytes (cut to what is left).

#include "FuzzReader.h"

#include "core/battledraw/BattleObjects.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

constexpr int MaxOperations = 48;
constexpr std::int16_t MaxSide = 64;

FByteSpan Chunk(FFuzzReader& in)
{
    const std::size_t length = std::min<std::size_t>(in.Word(), in.Size - std::min(in.At, in.Size));
    const FByteSpan bytes(in.Data + std::min(in.At, in.Size), length);
    in.At += length;
    return bytes;
}

FClutAnimationDesc ReadDesc(FFuzzReader& in)
{
    FClutAnimationDesc desc;
    desc.Kind = static_cast<std::uint8_t>(in.Byte() % 7);
    desc.Flags = in.Word();
    desc.Link = static_cast<std::int16_t>(static_cast<std::int8_t>(in.Byte()));
    desc.MatrixFeed = static_cast<std::uint8_t>(in.Byte());
    for (std::int16_t& value : desc.FirstSource)
        value = static_cast<std::int16_t>(in.Word());
    for (std::int16_t& value : desc.SecondSource)
        value = static_cast<std::int16_t>(in.Word());
    desc.X = static_cast<std::int16_t>(in.Word());
    desc.Y = static_cast<std::int16_t>(in.Word());
    desc.Width = static_cast<std::int16_t>(1 + in.Byte() % MaxSide);
    desc.Rows = static_cast<std::int16_t>(1 + in.Byte() % MaxSide);
    desc.Speed = static_cast<std::int16_t>(in.Word());
    desc.Divisor = static_cast<std::int16_t>(in.Word());
    desc.BaseLevel = static_cast<std::int16_t>(in.Word());
    desc.Curve = static_cast<std::uint8_t>(in.Byte());
    return desc;
}

// Animation `index` (0-3) of the slot's object when it is in use, the list grown to four at once so that
// no later call moves the records a caller holds; none for a free slot.
FClutAnimation* AnimationOf(FBattleObjects& objects, std::uint32_t slot, std::uint32_t index)
{
    FObjectSlot& entry = objects.Slots[slot % BattleObjectSlotCount];
    if (!entry)
        return nullptr;
    std::vector<FClutAnimation>& list = entry->ClutAnimations;
    if (list.size() < 4)
        list.resize(4);
    return &list[index % 4];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    static Test::FBattleObjectsFixture* const fixture = new Test::FBattleObjectsFixture(1);
    // Each run starts from a fresh module over the shared fixture's links.
    auto objects = std::make_unique<FBattleObjects>();
    objects->Rules = &fixture->Rules.Rules();
    objects->Camera = &fixture->Camera;
    objects->Floor = &fixture->Floor;
    objects->GearPlaces = &fixture->GearPlaces;
    objects->Geometry = &fixture->Geometry;
    objects->Host = &fixture->Host;
    objects->FixSwitches = &fixture->FixSwitches;
    objects->Tasks = nullptr;
    fixture->Host.Calls.clear();
    FBattleStageGraphics stage = fixture->Stage;

    FFuzzReader in{data, size};
    for (int operation = 0; operation < MaxOperations && !in.Empty(); ++operation)
    {
        switch (in.Byte() % 9)
        {
        case 0:
        {
            const std::int32_t slot = static_cast<std::int32_t>(3 + in.Byte() % 8);
            const std::uint32_t flags = in.Byte() | MakeFlag::NotOwner;
            const FByteSpan motion = Chunk(in);
            const FByteSpan model = Chunk(in);
            objects->ReadGearModelSlot(
                slot, flags, motion, model, static_cast<std::int16_t>(in.Word() % 1024),
                static_cast<std::int16_t>(in.Word() % 512), static_cast<std::int16_t>(in.Word() % 512));
            break;
        }
        case 1:
            objects->CloneObject(static_cast<std::int32_t>(in.Byte() % 34) - 1,
                                 static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte())),
                                 static_cast<std::int32_t>(in.Byte()));
            break;
        case 2:
            objects->FreeSlot(static_cast<std::int32_t>(in.Byte() % 34) - 1);
            break;
        case 3:
        {
            TResult<FBattleStageRecord> record = ReadBattleStageRecord(Chunk(in));
            if (record)
            {
                stage.Record = std::move(*record);
                objects->SetUpStage(stage);
                objects->LoadStageSequences(stage);
            }
            break;
        }
        case 4:
            if (FClutAnimation* animation = AnimationOf(*objects, in.Byte(), in.Byte()))
                objects->StartClutAnimation(*animation, ReadDesc(in));
            break;
        case 5:
        {
            const std::uint32_t slot = in.Byte() % BattleObjectSlotCount;
            if (FClutAnimation* animation = AnimationOf(*objects, slot, in.Byte()))
                objects->StepClutAnimations(*objects->Slots[slot], *animation,
                                            static_cast<std::int32_t>(in.Byte() % 4));
            break;
        }
        case 6:
            if (FClutAnimation* animation = AnimationOf(*objects, in.Byte(), in.Byte()))
                objects->StopClutAnimation(*animation);
            break;
        case 7:
        {
            const std::uint32_t slot = in.Byte() % BattleObjectSlotCount;
            const std::uint32_t from = in.Byte();
            const std::uint32_t to = in.Byte();
            FClutAnimation* source = AnimationOf(*objects, slot, from);
            FClutAnimation* target = AnimationOf(*objects, slot, to);
            if (source != nullptr && target != nullptr && source != target)
                objects->FeedLinkedClutAnimation(*objects->Slots[slot], *source, *target);
            break;
        }
        default:
            objects->StartClutAnimation(objects->SceneClutAnimation, ReadDesc(in));
            break;
        }
    }
    return 0;
}
