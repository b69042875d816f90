// The gear models' draw list over gears placed from the input's model and motion pack: the pair placed in up
// to three slots (and stepped once, or not), then every occupied slot's drawing record, float transform
// and joints taken from the input (a joint more or fewer than its pieces among them), a random view, light
// setup, far limit, flags, depth shift, handed-down light matrix and tints; the set rebuilt into a list
// and then appended to it again as a performer set. Every build ends with no fault or the cloth's; the
// pieces number their primitives without gaps, each set's ids lie within its ten, every draw-order entry
// names a visible primitive or a cloth triangle of its depth, and the culling rule holds for every drawn
// primitive.

#include "core/fielddraw/ModelDrawList.h"
#include "core/gear/GearModels.h"
#include "core/graphics/ModelLightSetup.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <bit>

using namespace Varnoth;

namespace
{

FFixedTransform ReadTransform(FFuzzReader& in)
{
    FFixedTransform transform;
    for (std::int16_t& value : transform.Matrix)
        value = static_cast<std::int16_t>(in.Word());
    transform.Translation = {in.Signed(), in.Signed(), in.Signed()};
    return transform;
}

// Any float, infinities and NaNs among them.
float ReadFloat(FFuzzReader& in)
{
    return std::bit_cast<float>(in.Long());
}

FFloatTransform ReadFloatTransform(FFuzzReader& in)
{
    FFloatTransform transform;
    for (float& value : transform.Matrix)
        value = ReadFloat(in);
    for (float& value : transform.Translation)
        value = ReadFloat(in);
    return transform;
}

void ReadSlotInstance(FFuzzReader& in, FGearModelSlot& slot, FGearSlotDrawState& state)
{
    const std::uint32_t flags = in.Byte();
    slot.HasFloatTransform = static_cast<std::uint8_t>((flags >> 3) & 1);
    if (slot.HasFloatTransform != 0)
        slot.FloatTransform = ReadFloatTransform(in);
    if ((flags & 1) == 0)
        return; // the record as the module left it
    state.Drawn = static_cast<std::uint8_t>((flags >> 1) & 1);
    state.Animated = static_cast<std::uint8_t>((flags >> 2) & 1);
    state.ModelScale = static_cast<std::int16_t>(in.Word());
    state.RootLocal = ReadTransform(in);
    state.RootWorld = ReadTransform(in);
    // Mostly one joint per piece; now and then one more or one fewer.
    const std::uint32_t joints = in.Byte();
    if (joints == 1 && !state.Parts.empty())
        state.Parts.pop_back();
    else if (joints == 2)
        state.Parts.emplace_back();
    for (FGearSlotPartEntry& joint : state.Parts)
    {
        const std::uint32_t kind = in.Byte();
        joint.Shown = static_cast<std::uint8_t>(kind & 1);
        joint.DrawKind = static_cast<std::int16_t>(static_cast<std::int32_t>((kind >> 1) % 5) - 1);
        if ((kind & 0x80) != 0)
            joint.World = ReadTransform(in);
    }
    state.Shadow = static_cast<std::uint8_t>(in.Byte() & 1);
    state.ShadowX = in.Signed();
    state.ShadowFloor = in.Signed();
    state.ShadowZ = in.Signed();
    state.ShadowYaw = static_cast<std::int16_t>(in.Word());
    state.ShadowSize = static_cast<std::int16_t>(in.Word());
    state.ClothsLink = (in.Byte() & 1) != 0 ? &slot.Cloths : nullptr;
}

void CheckList(const FModelDrawList& list, const FOptionalError& result, bool keep, std::int32_t farLimit,
               std::size_t setStart, std::int32_t idBase)
{
    FuzzCheck(!result || result->What() == ClothLightUnknownText);
    FuzzCheck(list.PieceTransforms.size() == list.Pieces.size());
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < list.Pieces.size(); ++i)
    {
        const FModelPiece& piece = list.Pieces[i];
        FuzzCheck(piece.FirstPrimitive == next && piece.PrimitiveCount >= 0);
        if (piece.Piece == nullptr)
            FuzzCheck(piece.Part == nullptr && piece.PrimitiveCount == 1);
        else
            FuzzCheck(piece.Part == nullptr ||
                      static_cast<std::size_t>(piece.PrimitiveCount) == piece.Part->Primitives.size());
        if (i >= setStart)
            FuzzCheck(piece.SlotId >= idBase && piece.SlotId < idBase + GearModelSlotCount);
        next += static_cast<std::uint32_t>(piece.PrimitiveCount);
    }
    FuzzCheck(list.Primitives.size() == next);

    std::size_t visible = 0;
    for (const FModelPrimitiveEntry& primitive : list.Primitives)
        visible += primitive.Visible != 0 ? 1 : 0;
    std::size_t primitives = 0;
    std::size_t triangles = 0;
    for (const FModelDrawOrderEntry& entry : list.DrawOrder)
    {
        FuzzCheck(entry.Index >= 0);
        const auto index = static_cast<std::size_t>(entry.Index);
        if (entry.Kind == ModelDrawKind::Primitive)
        {
            FuzzCheck(index < list.Primitives.size() && list.Primitives[index].Visible == 1 &&
                      list.Primitives[index].Depth == entry.Depth);
            ++primitives;
        }
        else
        {
            FuzzCheck(entry.Kind == ModelDrawKind::ClothTriangle && index < list.ClothTriangles.size() &&
                      list.ClothTriangles[index].Depth == entry.Depth);
            ++triangles;
        }
    }
    FuzzCheck(primitives == visible && triangles == list.ClothTriangles.size());
    for (std::size_t i = 0; i < list.ClothTransforms.size(); ++i)
        for (std::size_t j = i + 1; j < list.ClothTransforms.size(); ++j)
            FuzzCheck(list.ClothTransforms[i].SlotId != list.ClothTransforms[j].SlotId);

    // The culling rules over every piece's drawn primitives (header entries are the ground quads, shown
    // whenever within the far limit).
    for (std::size_t i = setStart; i < list.Pieces.size(); ++i)
    {
        const FModelPiece& piece = list.Pieces[i];
        if (piece.Piece == nullptr || list.PieceTransforms[i].Drawn == 0)
            continue;
        for (std::int32_t p = 0; p < piece.PrimitiveCount; ++p)
        {
            const FModelPrimitiveEntry& primitive = list.Primitives[piece.FirstPrimitive + p];
            const bool past = std::int32_t{primitive.Depth} > farLimit;
            FuzzCheck(((primitive.Flags & 0x20) != 0) == past);
            if (!keep)
                FuzzCheck((primitive.Visible != 0) == (primitive.Flags == 0));
            else if (primitive.Visible != 0)
                FuzzCheck(!past);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearAnimationFuzzInput input = Test::SplitGearAnimationFuzzInput(FByteSpan(data, size));
    if (!ParseGearModelPack(input.ModelPack) || !ParseGearMotionPack(input.MotionPack))
        return 0;
    FFuzzReader in{input.Operations.data(), input.Operations.size()};

    const FArctangentTable table = Test::MakeTestArctangentTable();
    std::uint32_t seed = in.Long();
    FGearModels models;
    models.RandomSeed = &seed;
    Test::PrepareTestGearModels(models, table);

    const FModelPlacement placement{std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF),
                                    std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF)};
    const std::uint32_t places = 1 + in.Byte() % 3;
    for (std::uint32_t p = 0; p < places; ++p)
    {
        TResult<FGearModelPack> modelPack = ParseGearModelPack(input.ModelPack);
        TResult<FGearMotionPack> motionPack = ParseGearMotionPack(input.MotionPack);
        const std::int32_t n = static_cast<std::int32_t>(in.Byte() % GearModelSlotCount);
        (void)models.PlaceModel(n, std::move(modelPack).Value(), std::move(motionPack).Value(), placement,
                                {});
    }
    if ((in.Byte() & 1) != 0)
        (void)models.StepFrame();
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
        if (FGearModelSlot* slot = models.Slot(n))
            ReadSlotInstance(in, *slot, models.DrawStates[static_cast<std::size_t>(n)]);

    FModelDrawView view;
    view.Camera = ReadTransform(in);
    view.Distance = static_cast<std::int32_t>(in.Word());
    FModelLightSetup light;
    light.LightMatrix = ReadTransform(in);
    light.ColourMatrix = ReadTransform(in);
    light.BackColour = {std::uint8_t(in.Byte()), std::uint8_t(in.Byte()), std::uint8_t(in.Byte())};
    const std::uint32_t flags = in.Byte();
    const bool keep = (flags & 1) != 0;
    const bool draw = (flags & 2) == 0;
    const std::int32_t farLimit = (flags & 4) != 0 ? in.Signed() : static_cast<std::int32_t>(in.Word());
    const std::int32_t depthShift = (flags & 8) != 0 ? static_cast<std::int8_t>(in.Byte()) : 2;
    std::optional<FFixedTransform> inherited;
    if ((flags & 16) != 0)
        inherited = ReadTransform(in);
    std::vector<FModelTint> tints(in.Byte() % 12);
    for (FModelTint& tint : tints)
        tint = {std::uint8_t(in.Byte()), std::uint8_t(in.Byte()), std::uint8_t(in.Byte())};

    FModelDrawList list;
    const FOptionalError first =
        RebuildModelDrawList(models, view, light, farLimit, keep, draw, list, depthShift, inherited);
    FuzzCheck(list.Key == static_cast<std::uint32_t>(models.ChangeCounter));
    CheckList(list, first, keep, farLimit, 0, 0);
    if (first)
        return 0;

    // The same set again as a performer set, behind the first.
    const std::size_t start = list.Pieces.size();
    const std::int32_t idBase = PerformerSetIdBase(static_cast<std::int32_t>(in.Byte() % 4));
    const FOptionalError second = BuildModelDrawList(models, idBase, tints, view, light, farLimit, keep, draw,
                                                     list, depthShift, inherited);
    CheckList(list, second, keep, farLimit, start, idBase);
    return 0;
}
