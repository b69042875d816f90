// The gear models' draw lists: the pieces each slot lists (header entries, piece order, ids and primitive
// indexes, a performer's pieces), which slots are drawn, both culling rules and the far limit, tints,
// lighting through the slot's light rotation, ground quads, billboards, scaled slots and their float
// transforms, the float-to-fixed rounding, cloths and their fault, the draw order, the records' growth
// and a rebuild; then the field's model pass (far limit, draw flag, the session's light values, the key)
// and the gear textures' uploads and copies.

#include "core/fielddraw/ModelDrawList.h"

#include "core/field/FieldLocation.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/gear/GearModels.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/ModelLightSetup.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/gear/GearSlotInstaller.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FColour = std::array<std::uint8_t, 3>;
using FTriangle = std::array<FShortVector, 3>;

// The camera 1,024 units in front of the world's origin, looking along z, at projection distance 256: a
// model point (x, y, 0) lands on screen at (160 + x / 4, 112 + y / 4).
constexpr std::int32_t ViewDepth = 1024;
// Only the camera and the projection distance are set here; the view's other fields keep their
// defaults. The field tests take their camera and distance from this function too, so the screen
// positions and sort depths worked out for the shapes below hold for them as well.
FModelDrawView FacingView()
{
    FModelDrawView view;
    view.Camera = FFixedTransform::Identity();
    view.Camera.Translation = {0, 0, ViewDepth};
    view.Distance = 256;
    return view;
}

// Triangles of the culling cases, each facing the camera unless said otherwise. At the view's depth a
// triangle's sort depth is 63 (three depths of 1,024 averaged to a quarter, shifted by 2).
constexpr FTriangle OnScreen{{{0, 0, 0}, {40, 0, 0}, {0, 40, 0}}};
// At a quarter of a pixel per unit, x 700 lands on column 160 + 175 = 335 and x 740 on 345, both
// past the last column, 319, while the rows stay on the screen.
constexpr FTriangle RightOfScreen{{{700, 0, 0}, {740, 0, 0}, {700, 40, 0}}};    // every x past 319
// The left corner lands on column 160 - 161 = -1 and the other two on 335, so the triangle covers
// visible columns although none of its corners lies between 0 and 319.
constexpr FTriangle AcrossTheScreen{{{-644, 0, 0}, {700, 0, 0}, {700, 40, 0}}}; // x -1 and past 319
// The corners of OnScreen with the last two swapped: the winding on the screen is reversed, while
// the positions and the sort depth stay the same.
constexpr FTriangle BackFacing{{{0, 0, 0}, {0, 40, 0}, {40, 0, 0}}};
// Its corners are 3,000 + 1,024 = 4,024 units from the camera; about a quarter of that is 1,006,
// and shifted right by 2 it is 251. Far limits between 63 and 251 therefore part it from the other
// shapes.
constexpr FTriangle Deep{{{0, 0, 3000}, {40, 0, 3000}, {0, 40, 3000}}}; // sort depth 251
// A full quarter of 1,024 would be 256 and end at 64 after the shift. The average of three depths
// falls just short of a quarter and so ends at 63. A ground quad at the same distance does come
// out at 64, so the two values must not be interchanged in expectations.
constexpr std::uint16_t OnScreenDepth = 63;

// Each triangle brings its own three vertices, even where corners coincide, and its primitive
// names them by their place in the part's vertex list. The primitives keep the order of the
// arguments, so triangle k of the call is primitive k of the part.
FMdlPart PartOf(std::initializer_list<FTriangle> triangles)
{
    FMdlPart part;
    for (const FTriangle& triangle : triangles)
    {
        FMdlPrimitive primitive;
        primitive.Kind = 0; // a flat untextured triangle
        primitive.Code = 0x20;
        // Taken before this triangle's corners are appended, so it is the place of the first of
        // them: 0 for the first triangle, 3 for the second, 6 for the third.
        const auto first = static_cast<std::uint16_t>(part.Vertices.size());
        // The fourth index stays 0, as a triangle has only three corners.
        primitive.Indices = {first, static_cast<std::uint16_t>(first + 1),
                             static_cast<std::uint16_t>(first + 2), 0};
        part.Vertices.insert(part.Vertices.end(), triangle.begin(), triangle.end());
        part.Primitives.push_back(primitive);
    }
    return part;
}

// The colour goes to four corners, as a record has room for a quad. With the same colour on each,
// a test can compare whichever corners the build writes with a single expected value.
FMdlShading PlainRecord(const FColour& colour)
{
    FMdlShading record;
    record.Code = 0x20;
    for (std::size_t v = 0; v < 4; ++v)
        for (std::size_t c = 0; c < 3; ++c)
            record.Colours[3 * v + c] = colour[c];
    // With lighting off, the record's colours reach the draw list unchanged but for the slot's
    // tint, so tests can expect the colour they passed in.
    record.LightingMode = MdlLighting::None;
    return record;
}

// A cloth of one triangle over three world points at the origin's depth, facing the camera, its point
// normals along +z.
FCloth OneTriangleCloth(std::int16_t bone = 0)
{
    // The bone works as a switch in these tests: with 0 the cloth is drawn, with -1 it is left out
    // and needs no light matrix.
    FCloth cloth;
    cloth.Bone = bone;
    // The two colours differ in each channel, so a result shows which of them was used. Seen from
    // the test camera it is ColourB that appears: under a white back light the expected corner is
    // (119, 89, 59), just under (120, 90, 60).
    cloth.ColourA = {200, 100, 50};
    cloth.ColourB = {120, 90, 60};
    for (const FShortVector& at : OnScreen)
    {
        FClothPoint point;
        point.X = at.X;
        point.Y = at.Y;
        point.Z = at.Z;
        point.TriangleCount = 1;
        // 4,096 is 1.0 in the 4.12 fixed-point format. The camera looks along +z, so these normals
        // point away from it.
        point.NormalZ = 4096;
        cloth.Points.push_back(point);
    }
    cloth.Triangles.push_back({{0, 1, 2}, {}});
    return cloth;
}

// Slot n of the set holding hand-made parts: each part one joint, drawn at the root (identity transforms),
// the slot shown and visible at scale 1.0, each primitive's light record of lighting mode 0 in the colour.
FGearModelSlot& AddHandMadeSlot(FGearModels& models, std::int32_t n, std::vector<FMdlPart> parts,
                                const FColour& colour = {100, 150, 200},
                                const Support::FGearSlotSpec& spec = {})
{
    // The installer hands back a null pointer when it cannot fill the slot. The exception then
    // ends the calling test at once, as a gtest ASSERT cannot be used in a function that returns a
    // reference.
    FGearModelSlot* slot = Support::InstallGearSlot(models, n, spec);
    if (slot == nullptr)
        throw std::runtime_error("slot " + std::to_string(n) + " does not install");
    // A slot's draw state lies in the set's own table under the same number n as the slot. The
    // slot says what there is to draw, the state where it stands and whether it shows, and the two
    // have to be filled together.
    FGearSlotDrawState& state = models.DrawStates[static_cast<std::size_t>(n)];
    for (std::size_t p = 0; p < parts.size(); ++p)
    {
        FModelLitPart lit;
        // Part p gets bone p + 1, and the joint below repeats the same bone and part. A lit part
        // and a joint are added in the same step, so their counts agree, without which the build
        // draws nothing of the slot.
        lit.Bone = static_cast<std::uint16_t>(p + 1);
        lit.Part = static_cast<std::uint16_t>(p);
        // One light record for each primitive of the part, in the primitives' order. A test that
        // wants another lighting mode or normal changes these records after the slot is added.
        lit.Shading.assign(parts[p].Primitives.size(), PlainRecord(colour));
        slot->LitParts.push_back(lit);
        FGearSlotPartEntry joint;
        joint.Bone = lit.Bone;
        joint.Part = lit.Part;
        joint.Shown = 1;
        // With the identity here and in both root transforms below, a model point's coordinates
        // are world coordinates, and the screen positions and depths given for the shapes at the
        // top apply as they stand.
        joint.World = FFixedTransform::Identity();
        state.Parts.push_back(joint);
    }
    // The parts are moved away only here, after the loop has read each part's primitive count;
    // moving them earlier would leave the loop with an empty vector. The model is shared and
    // constant from now on, so a test cannot edit its vertices in place.
    slot->Parts = std::make_shared<const FMdlModel>(std::move(parts));
    state.Drawn = 1;
    state.Animated = 1;
    state.ModelScale = 4096;
    state.RootLocal = FFixedTransform::Identity();
    state.RootWorld = FFixedTransform::Identity();
    // The state points at the slot's own vector of cloths, not at a copy. Tests can therefore
    // assign or extend slot.Cloths after this call and the build sees the change, as long as the
    // slot itself stays where it is.
    state.ClothsLink = &slot->Cloths;
    return *slot;
}

struct FHandMadeGears
{
    // Returns the slot inside this struct's own set, so the reference must not outlive the struct.
    // Callers go on to change the slot through it, mostly to give it cloths or a float transform;
    // what changes from frame to frame is reached through State with the same number.
    FGearModelSlot& Add(std::int32_t n, std::vector<FMdlPart> parts, const FColour& colour = {100, 150, 200},
                        const Support::FGearSlotSpec& spec = {})
    {
        return AddHandMadeSlot(Models, n, std::move(parts), colour, spec);
    }
    FGearSlotDrawState& State(std::int32_t n) { return Models.DrawStates[static_cast<std::size_t>(n)]; }

    FGearModels Models;
};

// A build's arguments beside the models and the list.
struct FBuild
{
    // Added to a slot's number to give the id its entries carry: with base 20, slot 3 is listed as
    // 23. Tests that append a second set to one list use it to tell the sets apart.
    std::int32_t IdBase = 0;
    // Indexed by slot number. A slot whose number lies past the end is drawn untinted, so the
    // empty default tints nothing.
    std::vector<FModelTint> Tints = {};
    FModelDrawView View = FacingView();
    FModelLightSetup Light = {};
    // Far beyond the depths of the shapes above (63 and 251), so nothing is lost to distance
    // unless a test lowers it.
    std::int32_t FarLimit = 1000;
    bool Keep = false;
    bool Draw = true;
    std::int32_t DepthShift = 2;
    // Holds a value by default, so a cloth finds a light matrix even when no joint was drawn
    // before it. Only std::nullopt means that nothing was handed down, and then such a cloth makes
    // the build fail.
    std::optional<FFixedTransform> Inherited = FFixedTransform{};
};

// Appends to the list and does not empty it first: several tests call it twice on one list to
// follow how the second set's entries go on from the first's. A successful build returns
// std::nullopt.
FOptionalError Build(const FGearModels& models, FModelDrawList& list, const FBuild& build = {})
{
    return BuildModelDrawList(models, build.IdBase, build.Tints, build.View, build.Light, build.FarLimit,
                              build.Keep, build.Draw, list, build.DepthShift, build.Inherited);
}

// A transform record as nothing drew it: all zero (its float matrix too) but for the slot's position.
FModelPieceTransform UndrawnRecord(const std::array<std::int32_t, 3>& position)
{
    FModelPieceTransform record;
    // Filled by hand, so that the expected record does not lean on whatever matrix a default float
    // transform holds.
    record.FloatTransform.Matrix.fill(0.0f);
    record.SlotPosition = position;
    return record;
}

// Replaces the translation and does not add to it; the matrix part is passed on unchanged. The
// argument is a copy, so the caller's transform stays as it was.
FFixedTransform Translated(FFixedTransform transform, const FLongVector& translation)
{
    transform.Translation = translation;
    return transform;
}

// The value is in 4.12 fixed point: 2,048 is a half, 4,096 is one and 8,192 is two. Only the
// diagonal is written; the other elements and the translation are those of a default transform.
FFixedTransform Diagonal(std::int16_t value)
{
    FFixedTransform diagonal;
    diagonal.At(0, 0) = value;
    diagonal.At(1, 1) = value;
    diagonal.At(2, 2) = value;
    return diagonal;
}

// The float counterpart of Diagonal, with plain scales: 2.0 here matches 8,192 there. The
// translation is in world units in both.
FFloatTransform FloatDiagonal(float value, const FFloatVector& translation)
{
    FFloatTransform transform;
    transform.Matrix = {value, 0, 0, 0, value, 0, 0, 0, value};
    transform.Translation = translation;
    return transform;
}

// The two placements lie on either side of row 512. Slots placed with the first list their pieces
// with HighRows clear, those placed with the second, with its rows 768 and 980, have it set.
constexpr FModelPlacement LowPlace{320, 256, 0, 480};
constexpr FModelPlacement HighPlace{320, 768, 0, 980};

// The gear files' test gears placed as an owner places them.
struct FPlacedGears
{
    // The table is declared before the models, so it is built first and destroyed last, and is
    // there for as long as the models are.
    FPlacedGears() { Support::PrepareTestGearModels(Models, Table); }

    // Makes the files for one test gear and places it in slot n. The seed and the number of parts
    // decide what the files hold. Both ways to fail throw, because the function returns a
    // reference and gtest's ASSERT macros need a function that returns nothing.
    const FGearModelSlot& Place(std::int32_t n, std::uint32_t seed, std::size_t parts,
                                const FModelPlacement& placement = LowPlace)
    {
        TResult<FGearModel> files = Support::MakeTestGearFiles(seed, parts);
        if (!files)
            throw std::runtime_error(std::string(files.ErrorText()));
        // The packs are moved out of the files, so what is left in the result must not be used
        // after this call. PlaceModel reports a fault as text, and an empty optional means that
        // the gear was placed.
        if (const std::optional<std::string> fault = Models.PlaceModel(
                n, std::move(files->ModelPack), std::move(files->MotionPack), placement, {}))
            throw std::runtime_error(*fault);
        return *Models.Slot(n);
    }

    FArctangentTable Table = Support::MakeTestArctangentTable();
    FGearModels Models;
};

// ---------------------------------------------------------------------------------------------------------
// The pieces

TEST(ModelDrawListTest, EachOccupiedSlotListsItsHeaderEntryThenItsPiecesInSlotOrder)
{
    // Slot 3 is filled before slot 0, so the expected order can only come from the slot numbers
    // and not from the order of placing. The two slots also differ in their number of parts and in
    // which side of row 512 they lie on.
    FPlacedGears gears;
    const FGearModelSlot& three = gears.Place(3, 5, 3, HighPlace);
    const FGearModelSlot& zero = gears.Place(0, 2, 2);
    ASSERT_EQ(zero.LitParts.size(), 2u);
    ASSERT_EQ(three.LitParts.size(), 3u);

    // A list whose last entry ends at primitive 7: the set's primitives are numbered on from there.
    std::vector<FModelPiece> pieces(1);
    // The hand-made entry covers primitives 4 to 6, that is 4 + 3 = 7 for the next free one.
    // Appending has to read this from the last entry, as the vector holds no other record of it.
    pieces[0].SlotId = 99;
    pieces[0].FirstPrimitive = 4;
    pieces[0].PrimitiveCount = 3;
    AppendGearPieces(gears.Models, 20, pieces);

    struct FEntry
    {
        std::int32_t SlotId;
        std::int32_t Piece; // -1 the header entry
        std::uint32_t FirstPrimitive;
        bool HighRows;
    };
    // Every test part has one primitive.
    const FEntry expected[] = {{99, -1, 4, false}, {20, -1, 7, false}, {20, 0, 8, false}, {20, 1, 9, false},
                               {23, -1, 10, true}, {23, 0, 11, true},  {23, 1, 12, true}, {23, 2, 13, true}};
    ASSERT_EQ(pieces.size(), std::size(expected));
    // Starts at 1, as entry 0 was put there by hand and not by the function under test.
    for (std::size_t i = 1; i < pieces.size(); ++i)
    {
        const FModelPiece& piece = pieces[i];
        const FGearModelSlot& slot = piece.SlotId == 20 ? zero : three;
        EXPECT_EQ(piece.SlotId, expected[i].SlotId) << i;
        EXPECT_EQ(piece.FirstPrimitive, expected[i].FirstPrimitive) << i;
        EXPECT_EQ(piece.HighRows, expected[i].HighRows) << i;
        // A header entry names no piece and no part, and it alone carries the slot's half sizes.
        // It still takes up one primitive, the place of the slot's ground quad, whether or not
        // that quad is drawn.
        if (expected[i].Piece < 0)
        {
            EXPECT_EQ(piece.Piece, nullptr) << i;
            EXPECT_EQ(piece.Part, nullptr) << i;
            EXPECT_EQ(piece.HalfWidth, slot.HalfWidth) << i;
            EXPECT_EQ(piece.HalfDepth, slot.HalfDepth) << i;
            EXPECT_EQ(piece.PrimitiveCount, 1) << i;
            continue;
        }
        const FModelLitPart& lit = slot.LitParts[static_cast<std::size_t>(expected[i].Piece)];
        EXPECT_EQ(piece.Piece, &lit) << i;
        EXPECT_EQ(piece.Part, &(*slot.Parts)[lit.Part]) << i;
        EXPECT_EQ(piece.HalfWidth, 0) << i;
        EXPECT_EQ(piece.HalfDepth, 0) << i;
        EXPECT_EQ(piece.PrimitiveCount, 1) << i;
    }
    // Without this the checks above could not tell a header that carries the slot's half width
    // from a piece that lists 0.
    EXPECT_NE(zero.HalfWidth, 0);

    // Collecting starts the list anew with id base 0.
    CollectGearPieces(gears.Models, pieces);
    // One header and two pieces for slot 0, one header and three pieces for slot 3. The hand-made
    // entry with id 99 is gone, and ids and primitives are counted from 0 again.
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(pieces[0].SlotId, 0);
    EXPECT_EQ(pieces[0].FirstPrimitive, 0u);
    EXPECT_EQ(pieces[3].SlotId, 3);
    EXPECT_EQ(pieces[6].FirstPrimitive, 6u);
}

// The slot keeps its own single part while the performer brings two pieces and another part table.
// With the header that makes three entries, so the slot's own part is not listed beside the
// performer's.
TEST(ModelDrawListTest, ASlotWithAPerformerListsThePerformersPiecesAndParts)
{
    FHandMadeGears gears;
    FGearModelSlot& slot = gears.Add(1, {PartOf({OnScreen})});
    auto performer = std::make_shared<Support::FTestGearPerformer>();
    performer->TestPack.Parts = {PartOf({OnScreen, Deep})};
    performer->TestParts.resize(2);
    performer->TestParts[0].Part = 0;
    performer->TestParts[1].Part = 5; // past the performer's part table
    slot.Performer = performer;

    std::vector<FModelPiece> pieces;
    AppendGearPieces(gears.Models, 0, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].Piece, &performer->TestParts[0]);
    EXPECT_EQ(pieces[1].Part, &performer->TestPack.Parts[0]);
    EXPECT_EQ(pieces[1].PrimitiveCount, 2);
    // A piece naming no part of the table lists no part and no primitives.
    EXPECT_EQ(pieces[2].Piece, &performer->TestParts[1]);
    EXPECT_EQ(pieces[2].Part, nullptr);
    EXPECT_EQ(pieces[2].PrimitiveCount, 0);
    // The header takes primitive 0 and the first piece primitives 1 and 2, so this piece starts at
    // 3. It has no primitives of its own, but its start still follows from the pieces before it.
    EXPECT_EQ(pieces[2].FirstPrimitive, 3u);
}

// The two middle cases are the last row below the limit and the first one at it. The -1 has to be
// compared as a signed number: read as unsigned it would be 65,535 and would count as a high row.
TEST(ModelDrawListTest, HighRowsMarkTexturesPlacedPastTheConsolesRows)
{
    struct FCase
    {
        std::int16_t ImageY;
        bool High;
    };
    for (const FCase& c : {FCase{-1, false}, FCase{511, false}, FCase{512, true}, FCase{1023, true}})
    {
        FHandMadeGears gears;
        gears.Add(0, {PartOf({OnScreen})}).Placement.ImageY = c.ImageY;
        std::vector<FModelPiece> pieces;
        AppendGearPieces(gears.Models, 0, pieces);
        ASSERT_EQ(pieces.size(), 2u);
        for (const FModelPiece& piece : pieces)
            EXPECT_EQ(piece.HighRows, c.High) << c.ImageY;
    }
}

// Checked twice, as an empty list and a filled one could go wrong in different ways: first nothing
// may appear, then nothing may change. The second time the id base is 10, so an entry added by
// mistake would also show by its id.
TEST(ModelDrawListTest, AModelSetWithoutOccupiedSlotsAddsNothing)
{
    const FGearModels empty;
    FModelDrawList list;
    ASSERT_EQ(Build(empty, list), std::nullopt);
    EXPECT_TRUE(list.Pieces.empty());
    EXPECT_TRUE(list.PieceTransforms.empty());
    EXPECT_TRUE(list.Primitives.empty()); // an empty list's primitives end at 0
    EXPECT_TRUE(list.DrawOrder.empty());
    EXPECT_TRUE(list.TextureRegions.empty());

    // After another set, nothing of that set changes.
    FHandMadeGears gears;
    gears.Add(0, {PartOf({OnScreen})}).Cloths.push_back(OneTriangleCloth());
    ASSERT_EQ(Build(gears.Models, list), std::nullopt);
    const std::vector<FModelPiece> pieces = list.Pieces;
    const std::vector<FModelPieceTransform> transforms = list.PieceTransforms;
    const std::vector<FModelPrimitiveEntry> primitives = list.Primitives;
    const std::vector<FModelDrawOrderEntry> order = list.DrawOrder;
    const std::vector<FLitTriangle> triangles = list.ClothTriangles;
    ASSERT_EQ(Build(empty, list, {.IdBase = 10}), std::nullopt);
    EXPECT_EQ(list.Pieces, pieces);
    EXPECT_EQ(list.PieceTransforms, transforms);
    EXPECT_EQ(list.Primitives, primitives);
    EXPECT_EQ(list.DrawOrder, order);
    EXPECT_EQ(list.ClothTriangles, triangles);
}

// ---------------------------------------------------------------------------------------------------------
// Which slots are drawn

TEST(ModelDrawListTest, ASlotIsDrawnOnlyWhenShownVisibleAskedForAndWithOneJointPerPiece)
{
    // The first case meets each condition and the others break one at a time, so a failing case
    // points at its condition. Listing is kept apart from drawing: an undrawn slot still gets its
    // entries and its position, because later sets and pieces are numbered past them.
    struct FCase
    {
        const char* Name;
        bool Draw;
        std::uint8_t Shown;
        std::uint8_t Visible;
        int ExtraJoints;
        bool Drawn;
    };
    const FCase cases[] = {
        {"every condition met", true, 1, 1, 0, true},
        {"the draw flag clear", false, 1, 1, 0, false},
        {"not shown", true, 0, 1, 0, false},
        {"not visible", true, 1, 0, 0, false},
        {"a joint short of the pieces", true, 1, 1, -1, false},
        {"a joint past the pieces", true, 1, 1, 1, false},
    };
    const std::array<std::int32_t, 3> position{11, 22, 33};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        FGearModelSlot& slot = gears.Add(2, {PartOf({OnScreen}), PartOf({OnScreen})});
        slot.Cloths.push_back(OneTriangleCloth());
        FGearSlotDrawState& state = gears.State(2);
        state.Drawn = c.Shown;
        state.Animated = c.Visible;
        // With no float transform, the root's translation is what the records report as the slot's
        // position. It is written even when the slot is not drawn.
        state.RootLocal.Translation = {position[0], position[1], position[2]};
        // Gives the header something to draw. Without a ground quad its record would stay undrawn
        // even in the case where each condition is met.
        state.Shadow = 1;
        state.ShadowSize = 4096;
        // One joint too few or one too many: the counts must be equal, and having enough joints
        // for the pieces does not do. The extra joint is a copy of the last one, so nothing but
        // the count is wrong.
        if (c.ExtraJoints < 0)
            state.Parts.pop_back();
        if (c.ExtraJoints > 0)
            state.Parts.push_back(state.Parts.back());

        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list, {.Draw = c.Draw}), std::nullopt);
        // Listed and placed either way.
        ASSERT_EQ(list.Pieces.size(), 3u);
        ASSERT_EQ(list.PieceTransforms.size(), 3u);
        ASSERT_EQ(list.Primitives.size(), 3u);
        for (const FModelPieceTransform& record : list.PieceTransforms)
            EXPECT_EQ(record.SlotPosition, position);
        if (c.Drawn)
        {
            EXPECT_EQ(list.DrawOrder.size(), 4u); // the ground quad, two triangles and the cloth's
            for (const FModelPieceTransform& record : list.PieceTransforms)
                EXPECT_EQ(record.Drawn, 1);
            continue;
        }
        EXPECT_TRUE(list.DrawOrder.empty());
        EXPECT_TRUE(list.ClothTriangles.empty());
        // The records of an undrawn slot are zero but for the position, and its primitives are
        // default entries, so nothing is left to show which of the conditions failed.
        for (const FModelPieceTransform& record : list.PieceTransforms)
            EXPECT_EQ(record, UndrawnRecord(position));
        for (const FModelPrimitiveEntry& primitive : list.Primitives)
            EXPECT_EQ(primitive, FModelPrimitiveEntry{});
    }
}

// ---------------------------------------------------------------------------------------------------------
// Culling

TEST(ModelDrawListTest, BothCullingRulesDecideEachPrimitivesVisibility)
{
    struct FCase
    {
        const char* Name;
        FTriangle Triangle;
        std::uint8_t Flags;
        bool VisibleOriginal; // keep flag clear: no flag at all
        bool VisibleInRange;  // keep flag set: within the far limit and facing, whatever else
    };
    const FCase cases[] = {
        {"on screen", OnScreen, 0x00, true, true},
        {"wholly right of the screen", RightOfScreen, 0x04, false, true},
        {"across the screen with no vertex on it", AcrossTheScreen, 0x04, false, false},
        {"facing away", BackFacing, 0x08, false, false},
        {"past the far limit", Deep, 0x20, false, false},
    };
    FHandMadeGears gears;
    FMdlPart part;
    for (const FCase& c : cases)
    {
        const FMdlPart one = PartOf({c.Triangle});
        for (FMdlPrimitive primitive : one.Primitives)
        {
            // Shifts the indexes by the vertices already gathered. The shift is right only because
            // this triangle's own vertices are added after the loop; if they were added first, the
            // indexes would point three places too far.
            for (std::uint16_t& index : primitive.Indices)
                index = static_cast<std::uint16_t>(index + part.Vertices.size());
            part.Primitives.push_back(primitive);
        }
        part.Vertices.insert(part.Vertices.end(), one.Vertices.begin(), one.Vertices.end());
    }
    gears.Add(0, {part});

    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "in range" : "original");
        FModelDrawList list;
        // A limit of 200 lies between the sort depth of the near triangles, 63, and that of the
        // deep one, 251, so only the last case is past it.
        ASSERT_EQ(Build(gears.Models, list, {.FarLimit = 200, .Keep = keep}), std::nullopt);
        // The slot's header entry holds primitive 0, so case i is found at 1 + i. The order
        // entries below use the same numbering.
        ASSERT_EQ(list.Primitives.size(), 1 + std::size(cases));
        std::vector<FModelDrawOrderEntry> order;
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            const FCase& c = cases[i];
            const FModelPrimitiveEntry& primitive = list.Primitives[1 + i];
            const bool visible = keep ? c.VisibleInRange : c.VisibleOriginal;
            EXPECT_EQ(primitive.Flags, c.Flags) << c.Name;
            EXPECT_EQ(primitive.Visible, visible ? 1 : 0) << c.Name;
            // Only visible primitives get an entry in the draw order, in the order in which they
            // are listed. The slot has no ground quad here, so the header adds none.
            if (visible)
                order.push_back(
                    {ModelDrawKind::Primitive, static_cast<std::int32_t>(1 + i), primitive.Depth});
        }
        EXPECT_EQ(list.Primitives[1].Depth, OnScreenDepth);
        EXPECT_EQ(list.Primitives[5].Depth, 251);
        EXPECT_EQ(list.DrawOrder, order);
    }
}

TEST(ModelDrawListTest, APrimitiveAtTheFarLimitIsWithinIt)
{
    struct FCase
    {
        std::int32_t FarLimit;
        bool Keep;
        std::uint8_t Flags;
        bool Visible;
    };
    // The limit is inclusive: a depth of 63 passes a limit of 63 and fails one of 62, under both
    // rules. A limit of -1 hides the triangle too, so a negative limit does not mean that there is
    // none.
    const FCase cases[] = {{OnScreenDepth, false, 0, true},
                           {OnScreenDepth, true, 0, true},
                           {OnScreenDepth - 1, false, 0x20, false},
                           {OnScreenDepth - 1, true, 0x20, false},
                           {-1, true, 0x20, false}};
    FHandMadeGears gears;
    gears.Add(0, {PartOf({OnScreen})});
    for (const FCase& c : cases)
    {
        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list, {.FarLimit = c.FarLimit, .Keep = c.Keep}), std::nullopt);
        EXPECT_EQ(list.Primitives[1].Depth, OnScreenDepth) << c.FarLimit;
        EXPECT_EQ(list.Primitives[1].Flags, c.Flags) << c.FarLimit << " " << c.Keep;
        EXPECT_EQ(list.Primitives[1].Visible, c.Visible ? 1 : 0) << c.FarLimit << " " << c.Keep;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Colours

TEST(ModelDrawListTest, ASlotsTintScalesItsPrimitivesAndClothsButNotItsGroundQuad)
{
    // A tint channel is a factor with 128 as 1.0: the result is colour * tint / 128, rounded down
    // and held at 255. With 255, 100 becomes 199, 200 would be 398 and stays at 255, and 60
    // becomes 119; with 64, 100 becomes 50.
    const FColour colour{100, 200, 60};
    struct FCase
    {
        const char* Name;
        std::vector<FModelTint> Tints;
        FColour Expected;
    };
    const FCase cases[] = {
        {"no tints", {}, colour},
        {"the neutral tint", {{9, 9, 9}, {128, 128, 128}}, colour},
        {"255 nearly doubles a channel and clamps it", {{0, 0, 0}, {255, 255, 255}}, {199, 255, 119}},
        {"each channel by its own", {{0, 0, 0}, {64, 128, 255}}, {50, 200, 119}},
        {"a span too short for the slot", {{255, 255, 255}}, colour},
    };
    FHandMadeGears gears;
    // The slot is number 1, so it takes the second tint of the span. A span of one tint does not
    // reach it, and the slot then keeps its colours.
    gears.Add(1, {PartOf({OnScreen})}, colour).Cloths.push_back(OneTriangleCloth());
    gears.State(1).Shadow = 1;
    gears.State(1).ShadowSize = 4096;
    // A white back light, so that the cloth's colours are its own, nearly.
    FModelLightSetup light;
    light.BackColour = {255, 255, 255};
    FModelDrawList plain;
    // An untinted build of the same set. Its cloth colours are the base from which the tinted ones
    // are worked out below, so the test need not repeat the cloth lighting.
    ASSERT_EQ(Build(gears.Models, plain, {.Light = light}), std::nullopt);
    ASSERT_EQ(plain.ClothTriangles.size(), 1u);

    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list, {.Tints = c.Tints, .Light = light}), std::nullopt);
        for (const FColour& vertex : list.Primitives[1].Colours)
            EXPECT_EQ(vertex, c.Expected);
        for (const FColour& vertex : list.Primitives[0].Colours)
            EXPECT_EQ(vertex, (FColour{64, 64, 64}));
        // The cloth's lit colours scale as the primitives' do.
        ASSERT_EQ(list.ClothTriangles.size(), 1u);
        // Decides by the expected colour whether the tint has an effect. This also keeps the loop
        // from reading Tints[1] in the cases whose span has no such element; there a factor of 128
        // stands in, which changes nothing.
        const bool tinted = c.Expected != colour;
        for (std::size_t v = 0; v < 3; ++v)
            for (std::size_t ch = 0; ch < 3; ++ch)
            {
                const std::uint32_t lit = plain.ClothTriangles[0].Colours[v][ch];
                const std::uint32_t scale = tinted ? c.Tints[1][ch] : 128;
                // The product is formed first and then shifted, as multiplication binds tighter
                // than the shift. For example, 119 * 255 is 30,345, and shifted right by 7 that is
                // 237.
                EXPECT_EQ(list.ClothTriangles[0].Colours[v][ch], std::min(255u, lit * scale >> 7));
            }
    }
    EXPECT_EQ(plain.ClothTriangles[0].Colours[0], (FColour{119, 89, 59}));
}

// A face is lit by the product of three things: the setup's light matrix, the slot's RootWorld and
// the joint's rotation. The cases turn one transform at a time, and RootLocal, which places the
// vertices, must have no effect on the light.
TEST(ModelDrawListTest, ALitRecordIsLitThroughTheSlotsLightRotationAndItsJoint)
{
    // The setup's one red light shines along -z onto the face normal -z; its back colour is (30, 40, 50).
    FModelLightSetup light;
    // Row 0 is the first light's direction. Its product with the normal (0, 0, -4096) is +1.0 when
    // nothing is turned, and -1.0 after a half turn, which counts as no light.
    light.LightMatrix.At(0, 2) = -4096;
    light.ColourMatrix.At(0, 0) = 4096;
    light.BackColour = {30, 40, 50};
    // At full strength the red light on top of the back colour's 30 passes the top of the range
    // and is held at 255. Green and blue have no light and show the back colour alone.
    const FColour lit{255, 40, 50};
    const FColour unlit{30, 40, 50};
    // A full turn is 4,096 angle units. Half a turn about y sends z to -z, so the normal that
    // faced the light now faces away from it.
    const FFixedTransform turned = MakeRotationY(2048); // half a turn about y

    struct FCase
    {
        const char* Name;
        FFixedTransform RootLocal;
        FFixedTransform RootWorld;
        FFixedTransform Joint;
        std::uint8_t LightingMode;
        FColour Expected;
    };
    const FFixedTransform identity = FFixedTransform::Identity();
    const FCase cases[] = {
        {"facing the light", identity, identity, identity, MdlLighting::FlatLight, lit},
        {"the light rotation turned away", identity, turned, identity, MdlLighting::FlatLight, unlit},
        {"the joint turned away", identity, identity, turned, MdlLighting::FlatLight, unlit},
        {"only the scaled root turned", turned, identity, identity, MdlLighting::FlatLight, lit},
        {"a record that keeps its colours", identity, identity, identity, MdlLighting::None, {7, 8, 9}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        FGearModelSlot& slot = gears.Add(0, {PartOf({OnScreen})}, {7, 8, 9});
        slot.LitParts[0].Shading[0].LightingMode = c.LightingMode;
        slot.LitParts[0].Shading[0].Normal = {0, 0, -4096};
        gears.State(0).RootLocal = c.RootLocal;
        gears.State(0).RootWorld = c.RootWorld;
        gears.State(0).Parts[0].World = c.Joint;
        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list, {.Light = light}), std::nullopt);
        // Only the colour is checked. A half turn of the root or the joint also shows the
        // triangle's back to the camera, and the colours are expected even then.
        EXPECT_EQ(list.Primitives[1].Colours[0], c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Ground quads, billboards and scaled slots

TEST(ModelDrawListTest, AGroundQuadLiesUnderTheSlotAndIsOrderedByItsNearestCorner)
{
    // The slot's model is 400 x 200 (half sizes 200 and 100); the quad stands 300 units behind the origin
    // at half scale, so its corners lie 1,274 to 1,374 units deep (50 nearer or farther), or 1,224 to
    // 1,424 when it is turned a quarter about y.
    struct FCase
    {
        const char* Name;
        std::int16_t Heading;
        std::int32_t FarLimit;
        bool Keep;
        std::int32_t DepthShift;
        std::uint16_t Depth;
        bool Visible;
    };
    const FCase cases[] = {
        {"within the far limit", 0, 1000, false, 2, 79, true},
        {"the culling rule does not matter", 0, 1000, true, 2, 79, true},
        {"at the far limit", 0, 79, false, 2, 79, true},
        {"past the far limit", 0, 78, true, 2, 79, false},
        {"no depth shift", 0, 1000, false, 0, 318, true},
        {"turned a quarter", 1024, 1000, false, 2, 76, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        // At half scale the half depth of 100 becomes 50 and the centre lies at 300 + 1,024 =
        // 1,324, so the nearest corner is at 1,274. A quarter of that is 318, and shifted by 2 it
        // is 79. Turned a quarter, the half width of 200 lies along z instead: 1,224, then 306,
        // then 76.
        gears.Add(5, {PartOf({OnScreen})}, {1, 2, 3}, {.HalfWidth = 200, .HalfDepth = 100});
        FGearSlotDrawState& state = gears.State(5);
        state.Shadow = 1;
        state.ShadowX = 50;
        state.ShadowFloor = -20;
        state.ShadowZ = 300;
        state.ShadowYaw = c.Heading;
        state.ShadowSize = 2048;
        FModelDrawList list;
        // Ten tints reach past slot 5, so this slot does have a tint, one that would take green
        // and blue to 0. The quad's grey below therefore shows that the tint is not applied to it.
        ASSERT_EQ(Build(gears.Models, list,
                        {.Tints = std::vector<FModelTint>(10, FModelTint{255, 0, 0}),
                         .FarLimit = c.FarLimit,
                         .Keep = c.Keep,
                         .DepthShift = c.DepthShift}),
                  std::nullopt);
        const FModelPieceTransform& record = list.PieceTransforms[0];
        EXPECT_EQ(record.Drawn, 1);
        const FFixedTransform placed = Translated(MakeRotationY(c.Heading), {50, -20, 300 + ViewDepth});
        // The scale goes into the matrix only. The translation is the quad's own place seen from
        // the camera and must not be halved with it.
        EXPECT_EQ(record.Transform, Translated(MultiplyMatrix(placed, Diagonal(2048)), placed.Translation));
        const FModelPrimitiveEntry& quad = list.Primitives[0];
        EXPECT_EQ(quad.Depth, c.Depth);
        EXPECT_EQ(quad.Visible, c.Visible ? 1 : 0);
        // A quad past the limit keeps its depth and its transform and gets the same 0x20 flag as a
        // distant triangle. It loses only its entry in the draw order.
        EXPECT_EQ(quad.Flags, c.Visible ? 0 : 0x20);
        for (const FColour& vertex : quad.Colours)
            EXPECT_EQ(vertex, (FColour{64, 64, 64}));
        // The slot's triangle has depth 63 and passes even the lowest limit used here, 78, so the
        // order has an entry in each case. When the quad is left out, that first entry must be
        // another primitive than 0.
        ASSERT_FALSE(list.DrawOrder.empty());
        if (c.Visible)
            EXPECT_EQ(list.DrawOrder[0], (FModelDrawOrderEntry{ModelDrawKind::Primitive, 0, c.Depth}));
        else
            EXPECT_NE(list.DrawOrder[0].Index, 0);
    }

    // A slot without its ground quad leaves the header entry as it is.
    FHandMadeGears gears;
    gears.Add(0, {PartOf({OnScreen})});
    FModelDrawList list;
    ASSERT_EQ(Build(gears.Models, list), std::nullopt);
    EXPECT_EQ(list.PieceTransforms[0], UndrawnRecord({0, 0, 0}));
    EXPECT_EQ(list.Primitives[0], FModelPrimitiveEntry{});
}

TEST(ModelDrawListTest, ABillboardsRotationFacesTheCameraAtTheSlotsScale)
{
    // The slot at half scale, its root tilted about x, its joint turned about z and moved.
    const FFixedTransform root = MakeRotationX(512);
    // The joint's own turn and offset make the composed matrix differ from the slot's view.
    // Without them the kinds that take their vertical axis from the one or from the other could
    // not be told apart.
    const FFixedTransform joint = Translated(MakeRotationZ(300), {5, 6, 7});
    const FFixedTransform slotView = ComposeTransforms(FacingView().Camera, root);
    const FFixedTransform composed = ComposeTransforms(slotView, joint);
    // Builds the expected billboard from its middle column, the vertical axis, which is all that
    // differs between the kinds. The first and third columns are the camera's axes at 2,048, the
    // slot's half scale, and the translation stays that of the joint.
    const auto billboard = [&](std::int16_t m01, std::int16_t m11, std::int16_t m21)
    {
        FFixedTransform expected = composed;
        expected.Matrix = {2048, m01, 0, 0, m11, 0, 0, m21, 2048};
        return expected;
    };
    struct FCase
    {
        const char* Name;
        std::int16_t DrawKind;
        FFixedTransform Expected;
    };
    const FCase cases[] = {
        {"no billboard", 0, composed},
        {"a negative kind is none", -1, composed},
        {"keeping the camera's vertical axis", 1,
         billboard(slotView.At(0, 1), slotView.At(1, 1), slotView.At(2, 1))},
        {"facing the camera fully", 2, billboard(0, 2048, 0)},
        {"another kind keeps its own vertical axis", 3,
         billboard(composed.At(0, 1), composed.At(1, 1), composed.At(2, 1))},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        gears.Add(0, {PartOf({OnScreen})});
        FGearSlotDrawState& state = gears.State(0);
        // The root is a plain rotation and carries no scale, so the 2,048 in a billboard's matrix
        // can only have come from this field.
        state.ModelScale = 2048;
        state.RootLocal = root;
        state.Parts[0].World = joint;
        state.Parts[0].DrawKind = c.DrawKind;
        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list), std::nullopt);
        EXPECT_EQ(list.PieceTransforms[1].Transform, c.Expected);
        EXPECT_EQ(list.PieceTransforms[1].HasFloatTransform, 0);
    }
}

// The float transform applies after the slot's fixed ones: the root at x 100 ends at 2 * 100 + 10
// = 210, and the joint at x 105 ends at 2 * 105 + 10 = 220. In z only the 30 is added, so the
// piece lies 1,054 units from the camera.
TEST(ModelDrawListTest, AScaledSlotIsDrawnThroughItsFloatTransformAndWithoutAGroundQuad)
{
    // Twice the size and moved by (10, 20, 30) over a root at x 100; the joint at x 5 of the root.
    FHandMadeGears gears;
    FGearModelSlot& slot = gears.Add(4, {PartOf({OnScreen})});
    slot.FloatTransform = FloatDiagonal(2.0f, {10, 20, 30});
    slot.HasFloatTransform = 1;
    slot.Cloths = {OneTriangleCloth(), OneTriangleCloth()};
    FGearSlotDrawState& state = gears.State(4);
    state.RootLocal.Translation = {100, 0, 0};
    state.Parts[0].World.Translation = {5, 0, 0};
    state.Shadow = 1;
    state.ShadowSize = 4096;

    FModelDrawList list;
    ASSERT_EQ(Build(gears.Models, list), std::nullopt);
    ASSERT_EQ(list.PieceTransforms.size(), 2u);
    const std::array<std::int32_t, 3> position{210, 20, 30};
    // Shadow and its size are both set above, yet the header stays as undrawn: a slot with a float
    // transform gets no ground quad. Its position is still reported, after the float transform.
    EXPECT_EQ(list.PieceTransforms[0], UndrawnRecord(position));
    EXPECT_EQ(list.Primitives[0], FModelPrimitiveEntry{});
    const FModelPieceTransform& piece = list.PieceTransforms[1];
    EXPECT_EQ(piece.SlotPosition, position);
    EXPECT_EQ(piece.Drawn, 1);
    EXPECT_EQ(piece.HasFloatTransform, 1);
    EXPECT_EQ(piece.FloatTransform, FloatDiagonal(2.0f, {220, 20, 30 + ViewDepth}));
    // The fixed transform is the float one brought back to 4.12, so 2.0 becomes 8,192.
    EXPECT_EQ(piece.Transform, Translated(Diagonal(8192), {220, 20, 30 + ViewDepth}));

    // The cloths are drawn through the view after the float transform, and the slot's float view is kept
    // once for them.
    ASSERT_EQ(list.ClothTriangles.size(), 2u);
    EXPECT_EQ(list.ClothTriangles[0].Depth, 65); // three depths of 1,054, a quarter, shifted by 2
    // Two cloths share one entry, which holds the view of the slot itself. Its translation is
    // therefore 10 in x, without the root's 100 or the joint's 5.
    ASSERT_EQ(list.ClothTransforms.size(), 1u);
    EXPECT_EQ(list.ClothTransforms[0].SlotId, 4);
    EXPECT_EQ(list.ClothTransforms[0].FloatTransform, FloatDiagonal(2.0f, {10, 20, 30 + ViewDepth}));

    // Unscaled, the same slot keeps no float transforms and its cloths lie at the view's own depth.
    slot.HasFloatTransform = 0;
    FModelDrawList plain;
    ASSERT_EQ(Build(gears.Models, plain), std::nullopt);
    EXPECT_EQ(plain.PieceTransforms[1].HasFloatTransform, 0);
    // Only the float transforms are compared, so the position passed to UndrawnRecord plays no
    // part.
    EXPECT_EQ(plain.PieceTransforms[1].FloatTransform, UndrawnRecord({}).FloatTransform);
    EXPECT_EQ(plain.PieceTransforms[0].Drawn, 1);
    EXPECT_EQ(plain.ClothTriangles[0].Depth, OnScreenDepth);
    EXPECT_TRUE(plain.ClothTransforms.empty());
}

// The scale is the length of the first column times the slot's scale. After a quarter turn the
// first diagonal element is 0, so reading the scale from the diagonal would give nothing. For
// example, a length of 2.0 at a slot scale of 2,048 gives 1.0, or 4,096 in fixed point.
TEST(ModelDrawListTest, AScaledBillboardTakesItsScaleFromTheFloatRotation)
{
    struct FCase
    {
        const char* Name;
        float RotationScale;
        std::int16_t ModelScale;
        float FloatScale; // the float rotation's first column's length at the slot's scale
        std::int16_t Fixed;
    };
    const FCase cases[] = {
        {"twice the size", 2.0f, 4096, 2.0f, 8192},
        {"twice the size at half scale", 2.0f, 2048, 1.0f, 4096},
        {"past the fixed range", 9.0f, 4096, 9.0f, 32767},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        FGearModelSlot& slot = gears.Add(0, {PartOf({OnScreen})});
        // The float rotation turned a quarter about z at the case's scale.
        slot.FloatTransform = FloatDiagonal(0.0f, {0, 0, 0});
        slot.FloatTransform.At(1, 0) = c.RotationScale;
        slot.FloatTransform.At(0, 1) = -c.RotationScale;
        slot.FloatTransform.At(2, 2) = c.RotationScale;
        slot.HasFloatTransform = 1;
        gears.State(0).ModelScale = c.ModelScale;
        gears.State(0).Parts[0].DrawKind = 2;
        FModelDrawList list;
        ASSERT_EQ(Build(gears.Models, list), std::nullopt);
        const FModelPieceTransform& piece = list.PieceTransforms[1];
        // The quarter turn is gone, as a billboard of kind 2 keeps only the scale. At 9.0 the
        // fixed matrix would need 36,864 and is held at 32,767, while the float matrix keeps the
        // full 9.0.
        EXPECT_EQ(piece.Transform.Matrix, Diagonal(c.Fixed).Matrix);
        EXPECT_EQ(piece.FloatTransform.Matrix, FloatDiagonal(c.FloatScale, {}).Matrix);
    }
}

TEST(ModelDrawListTest, FloatsComeBackIntoFixedPointRoundedToNearestAndClamped)
{
    struct FCase
    {
        const char* Name;
        float Element; // on the float transform's diagonal
        FFloatVector Translation;
        std::int16_t Expected;
        FLongVector ExpectedTranslation;
    };
    // A float holds this value exactly, so the case meets a true half and not a number slightly to
    // one side of it.
    const float half = 1.0f + 1.0f / 8192.0f; // 4,096.5 in 4.12
    const FCase cases[] = {
        {"an exact element", 1.0f, {0, 0, 0}, 4096, {0, 0, 0}},
        {"a half rounds away from zero", half, {0, 0, 0}, 4097, {0, 0, 0}},
        {"a negative half too", -half, {0, 0, 0}, -4097, {0, 0, 0}},
        {"a fraction rounds up", 0.7f / 4096.0f, {0, 0, 0}, 1, {0, 0, 0}},
        {"past 16 bits clamps", 9.0f, {0, 0, 0}, 32767, {0, 0, 0}},
        {"below 16 bits clamps", -9.0f, {0, 0, 0}, -32768, {0, 0, 0}},
        {"the translation is neither scaled nor clamped",
         1.0f,
         {100000.6f, -0.5f, 2.5f},
         4096,
         {100001, -1, 3}},
    };
    for (const FCase& c : cases)
    {
        const FFixedTransform out =
            ComposeFloatWithFixed(FloatDiagonal(c.Element, c.Translation), FFixedTransform::Identity());
        EXPECT_EQ(out, Translated(Diagonal(c.Expected), c.ExpectedTranslation)) << c.Name;
    }

    // The fixed transform applies first: a quarter turn about z and x 10, then twice the size and (1, 2, 3).
    const FFixedTransform turned = Translated(MakeRotationZ(1024), {10, 0, 0});
    const FFixedTransform out = ComposeFloatWithFixed(FloatDiagonal(2.0f, {1, 2, 3}), turned);
    FFixedTransform expected = MultiplyMatrix(Diagonal(8192), turned);
    // The joint's x of 10 is doubled and then moved: 2 * 10 + 1 = 21. Applied the other way round,
    // the offset would have been turned and not scaled.
    expected.Translation = {21, 2, 3};
    EXPECT_EQ(out, expected);
}

// Infinities and values far out of range end at the limits, and a value that is not a number
// becomes 0. The clamp has to come before the conversion, as converting a float that the integer
// type cannot hold is undefined in C++.
TEST(ModelDrawListTest, RoundToShortClampsThenRoundsToNearest)
{
    struct FCase
    {
        float Value;
        std::int16_t Expected;
    };
    const FCase cases[] = {{0.4f, 0},
                           {0.5f, 1},
                           {-0.5f, -1},
                           {1.5f, 2},
                           {-2.6f, -3},
                           {32767.4f, 32767},
                           {40000.0f, 32767},
                           {-40000.0f, -32768},
                           {std::numeric_limits<float>::infinity(), 32767},
                           {-std::numeric_limits<float>::infinity(), -32768},
                           {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const FCase& c : cases)
        EXPECT_EQ(RoundToShort(c.Value), c.Expected) << c.Value;
}

// ---------------------------------------------------------------------------------------------------------
// Cloths and the draw order

TEST(ModelDrawListTest, AClothNeedsALightMatrixFromAJointOrFromTheDrawingBefore)
{
    // What counts is that a joint was drawn, not that it was lit: the hand-made records have
    // lighting off, and a shown joint still leaves a light matrix for the cloths after it. That
    // matrix carries over from one slot to the next.
    struct FCase
    {
        const char* Name;
        bool Inherited;
        bool EarlierSlotDrawsAJoint;
        bool OwnJointDrawn;
        std::int16_t ClothBone;
        bool Fails;
    };
    const FCase cases[] = {
        {"nothing lit yet and nothing handed down", false, false, false, 0, true},
        {"a light matrix handed down", true, false, false, 0, false},
        {"a joint of an earlier slot drawn", false, true, false, 0, false},
        {"its own joint drawn before it", false, false, true, 0, false},
        {"the cloth is off", false, false, false, -1, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FHandMadeGears gears;
        gears.Add(0, {PartOf({OnScreen})}).Cloths.clear();
        // A hidden joint still has its piece and its place in the list, but it is not drawn and
        // leaves no light matrix.
        gears.State(0).Parts[0].Shown = c.EarlierSlotDrawsAJoint ? 1 : 0;
        gears.Add(1, {PartOf({OnScreen})}).Cloths = {OneTriangleCloth(c.ClothBone)};
        gears.State(1).Parts[0].Shown = c.OwnJointDrawn ? 1 : 0;
        gears.State(1).Shadow = 1;
        gears.State(1).ShadowSize = 4096;
        // A slot after the one with the cloth, there to show that drawing stops at the fault and
        // does not go on to the next slot.
        gears.Add(2, {PartOf({OnScreen})});

        FModelDrawList list;
        const FOptionalError result = Build(
            gears.Models, list,
            {.Inherited = c.Inherited ? std::optional<FFixedTransform>(FFixedTransform{}) : std::nullopt});
        if (!c.Fails)
        {
            EXPECT_EQ(result, std::nullopt);
            EXPECT_EQ(list.ClothTriangles.size(), c.ClothBone < 0 ? 0u : 1u);
            continue;
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->What(),
                  "the gears' drawing: a cloth is lit by the light matrix the drawing before the gears left, "
                  "which is not known");
        // What came before the cloth stays: every slot's entries, slot 1's ground quad; slot 2 is not drawn.
        EXPECT_EQ(list.Pieces.size(), 6u);
        // Three slots with a header and one piece each. Slot 1's header is entry 2 and slot 2's
        // piece is entry 5. The positions are fixed before any drawing, so a fault does not
        // shorten the list.
        EXPECT_EQ(list.PieceTransforms.size(), 6u);
        EXPECT_EQ(list.PieceTransforms[2].Drawn, 1);
        // Slot 1's quad is drawn before its joints and cloths, so it is already in the order when
        // the cloth fails. Its depth is 1,024 / 4 = 256, shifted by 2 to 64. Slot 0 adds nothing,
        // as its joint is hidden and it has no quad.
        EXPECT_EQ(list.DrawOrder, (std::vector<FModelDrawOrderEntry>{{ModelDrawKind::Primitive, 2, 64}}));
        EXPECT_EQ(list.PieceTransforms[5].Drawn, 0);
        EXPECT_TRUE(list.ClothTriangles.empty());
    }
}

// The order is that of drawing, not of depth: within a slot first the quad, then the pieces'
// primitives, then the cloth's triangles. Primitives and cloth triangles are numbered apart, each
// going on from where the first set stopped.
TEST(ModelDrawListTest, TheDrawOrderFollowsWhatWasDrawnAcrossSets)
{
    // A first set of one slot with a ground quad, a triangle and a cloth, then a second set (base 10) of
    // the same: the second set's indexes go on from the first's.
    FHandMadeGears first;
    first.Add(0, {PartOf({OnScreen})}).Cloths = {OneTriangleCloth()};
    FHandMadeGears second;
    second.Add(3, {PartOf({OnScreen, OnScreen})}).Cloths = {OneTriangleCloth()};
    for (FHandMadeGears* gears : {&first, &second})
        for (FGearSlotDrawState& state : gears->Models.DrawStates)
        {
            state.Shadow = 1;
            state.ShadowSize = 4096;
        }

    FModelDrawList list;
    ASSERT_EQ(Build(first.Models, list), std::nullopt);
    ASSERT_EQ(Build(second.Models, list, {.IdBase = 10}), std::nullopt);
    ASSERT_EQ(list.Pieces.size(), 4u);
    EXPECT_EQ(list.Pieces[2].SlotId, 13);
    EXPECT_EQ(list.Pieces[2].FirstPrimitive, 2u);
    ASSERT_EQ(list.ClothTriangles.size(), 2u);
    EXPECT_EQ(list.ClothTriangles[1].Object, 13);
    const std::uint16_t quad = list.Primitives[0].Depth;
    const std::uint16_t cloth = list.ClothTriangles[0].Depth;
    // The first set holds primitives 0 (the quad) and 1, the second 2 (the quad), 3 and 4. Both
    // sets stand at the same distance, so the first set's depths serve for the second as well.
    const std::vector<FModelDrawOrderEntry> expected = {
        {ModelDrawKind::Primitive, 0, quad},          {ModelDrawKind::Primitive, 1, OnScreenDepth},
        {ModelDrawKind::ClothTriangle, 0, cloth},     {ModelDrawKind::Primitive, 2, quad},
        {ModelDrawKind::Primitive, 3, OnScreenDepth}, {ModelDrawKind::Primitive, 4, OnScreenDepth},
        {ModelDrawKind::ClothTriangle, 1, cloth},
    };
    EXPECT_EQ(list.DrawOrder, expected);
}

// ---------------------------------------------------------------------------------------------------------
// Growth, texture regions and rebuilds

TEST(ModelDrawListTest, RecordsAGrownListAppendsAreZero)
{
    // A set drawn, then a second set appended without drawing: its records are zero but for the slot's
    // position, the float transforms' matrices too; the first set's stay as drawn.
    FHandMadeGears first;
    // The first set has a float transform, so its records hold more than zeros and a careless
    // clearing when the list grows would show.
    FGearModelSlot& scaled = first.Add(0, {PartOf({OnScreen})});
    scaled.FloatTransform = FloatDiagonal(2.0f, {});
    scaled.HasFloatTransform = 1;
    FHandMadeGears second;
    second.Add(1, {PartOf({OnScreen}), PartOf({Deep})});
    second.State(1).RootLocal.Translation = {-7, 8, -9};

    FModelDrawList list;
    ASSERT_EQ(Build(first.Models, list), std::nullopt);
    const FModelPieceTransform drawn = list.PieceTransforms[1];
    const FModelPrimitiveEntry drawnPrimitive = list.Primitives[1];
    ASSERT_EQ(drawn.HasFloatTransform, 1);
    ASSERT_EQ(Build(second.Models, list, {.IdBase = 20, .Draw = false}), std::nullopt);
    // Two entries of the first set, then a header and two pieces of the second. The primitive
    // count is the same, as each piece has a single triangle.
    ASSERT_EQ(list.PieceTransforms.size(), 5u);
    ASSERT_EQ(list.Primitives.size(), 5u);
    EXPECT_EQ(list.PieceTransforms[1], drawn);
    EXPECT_EQ(list.Primitives[1], drawnPrimitive);
    for (std::size_t i = 2; i < 5; ++i)
    {
        EXPECT_EQ(list.PieceTransforms[i], UndrawnRecord({-7, 8, -9})) << i;
        EXPECT_EQ(list.Primitives[i], FModelPrimitiveEntry{}) << i;
    }
}

// Slot 2 is placed first but slot 0's regions are expected first, so the gathering follows the
// slot numbers. Drawing is switched off, as texture regions are needed whether or not their slot
// shows.
TEST(ModelDrawListTest, EveryOccupiedSlotsTextureRegionsAreGatheredDrawnOrNot)
{
    FPlacedGears gears;
    const FGearModelSlot& two = gears.Place(2, 3, 2);
    const FGearModelSlot& zero = gears.Place(0, 4, 1, HighPlace);
    ASSERT_NE(zero.TextureIdentities, nullptr);
    ASSERT_NE(two.TextureIdentities, nullptr);
    ASSERT_FALSE(zero.TextureIdentities->empty());

    FModelDrawList list;
    ASSERT_EQ(Build(gears.Models, list, {.Draw = false}), std::nullopt);
    std::vector<const FTextureUse*> expected;
    for (const FGearModelSlot* slot : {&zero, &two})
        for (const FTextureUse& identity : *slot->TextureIdentities)
            expected.push_back(&identity);
    ASSERT_EQ(list.TextureRegions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(list.TextureRegions[i].Region, expected[i]->Region) << i;
        EXPECT_EQ(list.TextureRegions[i].Palette, expected[i]->Palette) << i;
        EXPECT_EQ(list.TextureRegions[i].OwnKey, expected[i]->OwnKey) << i;
    }
}

// Unlike a plain build, a rebuild starts from an empty list. It runs twice here with the same set,
// and the counts stay those of one build.
TEST(ModelDrawListTest, ARebuildEmptiesTheListKeepingItsStorageAndTakesTheChangeCounter)
{
    FHandMadeGears gears;
    FGearModelSlot& slot = gears.Add(0, {PartOf({OnScreen, OnScreen})});
    slot.Cloths = {OneTriangleCloth()};
    slot.FloatTransform = FloatDiagonal(1.0f, {});
    slot.HasFloatTransform = 1;
    auto palette = std::make_shared<const std::vector<std::uint16_t>>(16, std::uint16_t{0x7FFF});
    slot.TextureIdentities = std::make_shared<const std::vector<FTextureUse>>(
        std::vector<FTextureUse>{{.Region = {}, .Palette = palette, .OwnKey = 77}});
    // The key is the counter's bit pattern read as an unsigned number, so -2 becomes 0xFFFFFFFE.
    gears.Models.ChangeCounter = -2;

    FModelDrawList list;
    list.Key = 5;
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_EQ(RebuildModelDrawList(gears.Models, FacingView(), {}, 1000, false, true, list, 2,
                                       FFixedTransform{}),
                  std::nullopt);
    EXPECT_EQ(list.Key, 0xFFFFFFFEu);
    EXPECT_EQ(list.Pieces.size(), 2u);
    EXPECT_EQ(list.TextureRegions.size(), 1u);
    EXPECT_EQ(list.ClothTriangles.size(), 1u);
    EXPECT_EQ(list.ClothTransforms.size(), 1u);
    // Two triangles and one cloth triangle; the slot asks for no ground quad.
    EXPECT_EQ(list.DrawOrder.size(), 3u);
    EXPECT_EQ(palette.use_count(), 3); // here, the slot's record and the list's copy
    // Kept to find out later whether the primitives still lie in the same memory. The pointer is
    // only compared and not read through.
    const FModelPrimitiveEntry* primitives = list.Primitives.data();
    const std::size_t capacity = list.DrawOrder.capacity();

    // An empty set: everything emptied, nothing given back, the regions' shared palettes let go.
    const FGearModels empty;
    // With nothing handed down the build still succeeds, as an empty set has no cloth that would
    // need a light matrix.
    ASSERT_EQ(RebuildModelDrawList(empty, FacingView(), {}, 1000, false, true, list, 2, std::nullopt),
              std::nullopt);
    EXPECT_EQ(list.Key, 0u);
    EXPECT_TRUE(list.Pieces.empty());
    EXPECT_TRUE(list.PieceTransforms.empty());
    EXPECT_TRUE(list.Primitives.empty());
    EXPECT_TRUE(list.ClothTriangles.empty());
    EXPECT_TRUE(list.ClothTransforms.empty());
    EXPECT_TRUE(list.DrawOrder.empty());
    EXPECT_TRUE(list.TextureRegions.empty());
    // The list's copy of the region must really be destroyed, not just hidden from view. Otherwise
    // a palette would be held for as long as the list keeps its storage.
    EXPECT_EQ(palette.use_count(), 2);
    EXPECT_EQ(list.DrawOrder.capacity(), capacity);

    // Rebuilt into the storage it had.
    ASSERT_EQ(
        RebuildModelDrawList(gears.Models, FacingView(), {}, 1000, false, true, list, 2, FFixedTransform{}),
        std::nullopt);
    // The same address means that nothing was allocated anew: the second set of entries is no
    // larger than the first, so the kept storage is enough.
    EXPECT_EQ(list.Primitives.data(), primitives);
}

// ---------------------------------------------------------------------------------------------------------
// The field's model pass

// A session without a map, its field's gear models in a set of the field's own, and a drawing over no disc.
struct FGearField
{
    // Sets up the least a model pass needs in order to draw: one gear, a continuous frame and the
    // test camera as the first view. A test then changes just the value it is about. FFieldDrawing
    // is given null pointers, so no test here may ask it for anything from the disc.
    FGearField()
        : Session(std::make_unique<FFieldSession>(FFieldEnvironment{})),
          Drawing(std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr)),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
        auto models = std::make_unique<FFieldGearModels>();
        // The pointer is taken before ownership moves to the session's state, as the unique
        // pointer is empty afterwards.
        FieldModels = models.get();
        State().GearModels = std::move(models);
        State().GearCount = 1;
        View.DerivedViews[0] = FacingView().Camera;
        View.Distance = FacingView().Distance;
        Frame->Continuous = 1;
    }

    FFieldState& State() { return Session->State; }
    FGearModels& Models() { return FieldModels->Models(); }
    FOptionalError Pass(bool keep = false)
    {
        // Goes through the field's own entry point, so it takes the far limit, the draw flag and
        // the light values from the session and the view and not from the test. The result lands
        // in Frame->GearModels and replaces that of the pass before.
        return BuildGearDrawList(*Drawing, *Session, keep, View, *Frame);
    }

    std::unique_ptr<FFieldSession> Session;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
    FFieldView View;
    // Does not own the set; the session's state does. Once a test resets or replaces
    // State().GearModels, this pointer and Models() must no longer be used, so tests fill the set
    // before they swap it.
    FFieldGearModels* FieldModels = nullptr;
};

// A slot of the field's set that is only a ground quad 1,274 to 1,374 units deep (sort depth 79).
void AddGroundQuadSlot(FGearModels& models, std::int32_t n)
{
    FGearModelSlot* slot =
        Support::InstallGearSlot(models, n, Support::FGearSlotSpec{.HalfWidth = 200, .HalfDepth = 100});
    // A failed ASSERT leaves only this helper. The calling test goes on, and without the slot its
    // own checks then fail as well.
    ASSERT_NE(slot, nullptr);
    FGearSlotDrawState& state = models.DrawStates[static_cast<std::size_t>(n)];
    state.Drawn = 1;
    state.Animated = 1;
    state.ModelScale = 4096;
    state.Shadow = 1;
    state.ShadowZ = 300;
    // Half scale makes the half depth 50, so the nearest corner lies at 300 + 1,024 - 50 = 1,274.
    // The slot has no parts and lists its header alone, which puts the quad at primitive 0.
    state.ShadowSize = 2048;
}

// The quad's depth is 79, so the sum of the two values must be at least 79: -21 + 100 passes and
// -22 + 100 does not. 0xFFFF counts as 65,535 and not as -1. The last sum, -4,465, must stay below
// the range; wrapped to 16 bits it would be 61,071 and show the quad.
TEST(ModelDrawListTest, TheFieldsFarLimitIsTheViewsShiftPlusTheScreensFarClipWithinSixteenBits)
{
    struct FCase
    {
        std::int32_t DepthShift;
        std::uint16_t Word12;
        bool Visible;
    };
    const FCase cases[] = {{0, 79, true},     {0, 78, false},      {-21, 100, true},       {-22, 100, false},
                           {0, 0xFFFF, true}, {100, 0xFFFF, true}, {-70000, 0xFFFF, false}};
    for (const FCase& c : cases)
    {
        FGearField field;
        AddGroundQuadSlot(field.Models(), 0);
        field.View.DepthShift = c.DepthShift;
        field.State().Screen.Word12 = c.Word12;
        ASSERT_EQ(field.Pass(), std::nullopt);
        const FModelPrimitiveEntry& quad = field.Frame->GearModels.Primitives.at(0);
        EXPECT_EQ(quad.Depth, 79);
        EXPECT_EQ(quad.Visible, c.Visible ? 1 : 0) << c.DepthShift << " " << c.Word12;
    }
}

// Both conditions are needed, a continuous frame and a gear count above 0. They act as the draw
// flag does: the entries are listed either way, but left undrawn. One field serves for both passes
// of a case, since each pass rebuilds the list.
TEST(ModelDrawListTest, TheFieldDrawsItsGearsInContinuousFramesOfAMapWithGears)
{
    struct FCase
    {
        std::uint8_t Continuous;
        std::int32_t GearCount;
        bool Drawn;
    };
    const FCase cases[] = {{1, 1, true}, {1, 4, true}, {0, 1, false}, {1, 0, false}};
    for (const FCase& c : cases)
    {
        FGearField field;
        AddHandMadeSlot(field.Models(), 0, {PartOf({RightOfScreen})});
        field.Frame->Continuous = c.Continuous;
        field.State().GearCount = c.GearCount;
        // The culling setting "in_range" is the keep flag: a primitive wholly off the screen's side shows.
        for (const bool keep : {false, true})
        {
            ASSERT_EQ(field.Pass(keep), std::nullopt);
            const FModelDrawList& list = field.Frame->GearModels;
            ASSERT_EQ(list.Pieces.size(), 2u);
            EXPECT_EQ(list.PieceTransforms[1].Drawn, c.Drawn ? 1 : 0) << int(c.Continuous) << c.GearCount;
            EXPECT_EQ(list.Primitives[1].Visible, c.Drawn && keep ? 1 : 0)
                << int(c.Continuous) << c.GearCount;
        }
    }
}

TEST(ModelDrawListTest, TheFieldsClothsAreLitByTheSessionsLightValues)
{
    // A slot of only a cloth: no joint lights anything before it, so it takes the session's light
    // transform. The screen's light setup gives the one light red and no back colour; the cloth's front
    // face is lit from -z.
    struct FCase
    {
        std::int16_t LightZ;
        bool Lit;
    };
    for (const FCase& c : {FCase{-4096, true}, FCase{4096, false}})
    {
        FGearField field;
        FGearModelSlot* slot = Support::InstallGearSlot(field.Models(), 0, Support::FGearSlotSpec{});
        ASSERT_NE(slot, nullptr);
        // The default bone of 0 leaves the cloth on. With no parts in the slot, no joint can
        // replace the session's light matrix before the cloth is lit.
        slot->Cloths = {OneTriangleCloth()};
        FGearSlotDrawState& state = field.Models().DrawStates[0];
        state.Drawn = 1;
        state.Animated = 1;
        state.ClothsLink = &slot->Cloths;
        // The screen gives only the light's colour here; the direction comes from the session's
        // light transform. The back colour is black, so an unlit face ends at 0.
        field.State().Screen.Light = {};
        field.State().Screen.Light.ColourMatrix.At(0, 0) = 4096;
        field.Session->LightTransform = FFixedTransform{};
        field.Session->LightTransform.At(0, 2) = c.LightZ;

        ASSERT_EQ(field.Pass(), std::nullopt);
        const FModelDrawList& list = field.Frame->GearModels;
        ASSERT_EQ(list.ClothTriangles.size(), 1u);
        // Full light gives back the cloth's own ColourB, and red is the only channel with any
        // light: 120 when lit, 0 when not. The light along -z reaches the visible side although
        // the points' normals are +z, so that side is lit with the normal turned round.
        const FColour expected{c.Lit ? slot->Cloths[0].ColourB[0] : std::uint8_t{0}, 0, 0};
        EXPECT_EQ(list.ClothTriangles[0].Colours[0], expected) << c.LightZ;
        // Depth shift 2: three depths of 1,024 averaged to a quarter.
        EXPECT_EQ(list.ClothTriangles[0].Depth, OnScreenDepth);
    }
}

// The key is the first argument times 0x9E3779B1, cut to 32 bits, then XORed with the second. For
// 0xFFFFFFFF the product is 0x61C8864F, and the XOR with 1 clears its lowest bit, giving
// 0x61C8864E.
TEST(ModelDrawListTest, TheFieldsKeyIsItsGearsHash)
{
    EXPECT_EQ(FieldGearsKey(0, 0x00030005u), 0x00030005u);
    EXPECT_EQ(FieldGearsKey(1, 0), 0x9E3779B1u);
    EXPECT_EQ(FieldGearsKey(2, 0), 0x3C6EF362u); // modulo 2^32
    EXPECT_EQ(FieldGearsKey(0xFFFFFFFFu, 1), 0x61C8864Eu);
    EXPECT_EQ(FieldGearsKey(1, 0x9E3779B1u), 0u); // XOR, not OR

    // The field's gear models: the list's key is the hash of its gears, not the models' change counter,
    // with the performers on or off (their set counts no changes yet).
    for (const std::int32_t performers : {0, 1})
    {
        FGearField field;
        field.Drawing->EnableGearPerformers(performers);
        AddGroundQuadSlot(field.Models(), 0);
        // Wider than 16 bits on purpose of the check below: the upper half of the key must still
        // read 3, the texture generation, and the whole key must not be the counter itself.
        field.Models().ChangeCounter = 0x12345;
        field.State().GearTextureGeneration = 3;
        ASSERT_EQ(field.Pass(), std::nullopt);
        EXPECT_EQ(field.Frame->GearModels.Key, FieldGearsHash(*field.Drawing, field.State()));
        EXPECT_EQ(field.Frame->GearModels.Key, GetGearActorKey(field.State()));
        EXPECT_EQ(field.Frame->GearModels.Key >> 16, 3u);
    }
}

// The list is filled by a first pass, so the second one has something to clear. A frame that kept
// the old entries would go on drawing models that are no longer there.
TEST(ModelDrawListTest, AFieldWithoutGearModelsEmptiesTheList)
{
    struct FCase
    {
        const char* Name;
        bool FakeModule;
    };
    for (const FCase& c :
         {FCase{"no gear models", false}, FCase{"a module that is not the field's set", true}})
    {
        SCOPED_TRACE(c.Name);
        FGearField field;
        AddGroundQuadSlot(field.Models(), 0);
        ASSERT_EQ(field.Pass(), std::nullopt);
        ASSERT_FALSE(field.Frame->GearModels.Pieces.empty());
        // The ground quad slot has no textures and no cloths. These entries are put in by hand so
        // that the checks below have something to find gone.
        field.Frame->GearModels.TextureRegions.resize(2);
        field.Frame->GearModels.ClothTriangles.resize(1);
        field.Frame->GearModels.ClothTransforms.resize(1);

        if (c.FakeModule)
        {
            // A module of another type: it can report its changes but has no set of slots to draw
            // from, so the pass treats it as no models at all.
            auto fake = std::make_unique<Support::FFakeGearModels>();
            fake->Changes = 0x5678;
            field.State().GearModels = std::move(fake);
        }
        else
            field.State().GearModels.reset();
        field.State().GearTextureGeneration = 9;
        ASSERT_EQ(field.Pass(), std::nullopt);
        const FModelDrawList& list = field.Frame->GearModels;
        EXPECT_TRUE(list.Pieces.empty());
        EXPECT_TRUE(list.PieceTransforms.empty());
        EXPECT_TRUE(list.Primitives.empty());
        EXPECT_TRUE(list.ClothTriangles.empty());
        EXPECT_TRUE(list.ClothTransforms.empty());
        EXPECT_TRUE(list.DrawOrder.empty());
        EXPECT_TRUE(list.TextureRegions.empty());
        EXPECT_EQ(list.Key, GetGearActorKey(field.State()));
        // The texture generation, 9, fills the upper 16 bits and the module's change count the
        // lower ones. Without a module the lower half is 0. The key is set even though the list is
        // empty.
        EXPECT_EQ(list.Key, c.FakeModule ? 0x00095678u : 0x00090000u);

        // Starts with three stale entries, as the collecting function has to empty the vector even
        // when it finds no models to list.
        std::vector<FModelPiece> pieces(3);
        CollectFieldGearPieces(*field.Drawing, field.State(), pieces);
        EXPECT_TRUE(pieces.empty());
    }
}

// The slots are added as 6 and then 2, and are listed in the order of their numbers. The vector
// starts with one stale entry, which must be gone afterwards.
TEST(ModelDrawListTest, TheFieldsPiecesAreItsOwnGearModelsWithBaseZero)
{
    FGearField field;
    AddGroundQuadSlot(field.Models(), 6);
    AddGroundQuadSlot(field.Models(), 2);
    std::vector<FModelPiece> pieces(1);
    CollectFieldGearPieces(*field.Drawing, field.State(), pieces);
    std::vector<FModelPiece> own;
    CollectGearPieces(field.Models(), own);
    EXPECT_EQ(pieces, own);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].SlotId, 2);
    EXPECT_EQ(pieces[1].SlotId, 6);
}

// ---------------------------------------------------------------------------------------------------------
// The gear textures' uploads

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // The texels lie row by row, VramWidth to a row. The coordinates are not wrapped, so callers
    // pass places inside the memory.
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// Gives the tag of the first source piece whose rectangle holds the texel. The right and bottom
// edges are exclusive, and a texel that no piece covers yields an empty optional.
std::optional<std::uint8_t> TagAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    for (const FVramSourcePiece& piece : vram.SourceMap.Pieces)
        if (x >= piece.Rect.X && x < piece.Rect.X + piece.Rect.Width && y >= piece.Rect.Y &&
            y < piece.Rect.Y + piece.Rect.Height)
            return piece.Source->Tag;
    return std::nullopt;
}

FGearTextureUpload UploadOf(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                            std::uint16_t first)
{
    FGearTextureUpload upload{.X = x, .Y = y, .Width = width, .Height = height, .Texels = {}};
    // The texels count up from first, row by row, so a value tells where in the upload it came
    // from: in a 4 by 2 upload starting at 0x100, column 1 of row 1 holds 0x105.
    for (std::uint16_t i = 0; i < width * height; ++i)
        upload.Texels.push_back(static_cast<std::uint16_t>(first + i));
    return upload;
}

// The three sources name the same rectangle, as the memory wraps every 1,024 columns and 512 rows:
// 1,124 - 1,024 = 100 and 562 - 512 = 50, and likewise -924 + 1,024 = 100 and -462 + 512 = 50.
TEST(ModelDrawListTest, GearTexturesAreUploadedThenCopiedUnderTheGearTag)
{
    struct FCase
    {
        const char* Name;
        std::int16_t SourceX;
        std::int16_t SourceY;
    };
    // The copy's source is the upload's rectangle, named inside the memory or past its wraps.
    const FCase cases[] = {{"inside the memory", 100, 50},
                           {"columns past 1,024 and rows past 512", 1124, 562},
                           {"negative", -924, -462}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearField field;
        FGearModels& models = field.Models();
        models.Uploads = {UploadOf(100, 50, 4, 2, 0x100), UploadOf(300, 70, 2, 1, 0x200)};
        // The source's corner, the size, then the target's corner. The source is the first
        // upload's rectangle, so the copy gives the expected texels only if the uploads are done
        // first.
        models.CopyRequests = {{c.SourceX, c.SourceY, 4, 2, 200, 60}};
        FVram& vram = field.Drawing->Vram;
        // A value of the test's own, which must still be there afterwards: the gear tag is for
        // these writes alone and must not pass to whatever is written next.
        vram.DefaultTag = 9;
        field.Drawing->UploadGearTextures(field.State());

        // The copy read what the upload before it wrote.
        for (std::int32_t j = 0; j < 2; ++j)
            for (std::int32_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ(TexelAt(vram, 100 + i, 50 + j), 0x100 + 4 * j + i);
                EXPECT_EQ(TexelAt(vram, 200 + i, 60 + j), 0x100 + 4 * j + i);
            }
        EXPECT_EQ(TexelAt(vram, 301, 70), 0x201);
        EXPECT_EQ(TagAt(vram, 100, 50), FieldVramTag::GearTextures);
        EXPECT_EQ(TagAt(vram, 301, 70), FieldVramTag::GearTextures);
        // The last texel of the copy's target, which spans columns 200 to 203 and rows 60 to 61,
        // so the tag has to cover the rectangle up to its far corner.
        EXPECT_EQ(TagAt(vram, 203, 61), FieldVramTag::GearTextures);
        EXPECT_EQ(vram.DefaultTag, 9);
        // The queues stay for the models' owner to drop.
        EXPECT_EQ(models.Uploads.size(), 2u);
        EXPECT_EQ(models.CopyRequests.size(), 1u);
    }
}

TEST(ModelDrawListTest, ACopyLargerThanTheMemoryKeepsOnlyWhatLandsLast)
{
    // Every texel of the memory's console rows names its own place; the copy of the whole plane and more,
    // moved by (7, 3), leaves every texel holding the one 7 columns left and 3 rows up of it.
    FGearField field;
    FVram& vram = field.Drawing->Vram;
    // The row enters only modulo 64, because the value has to fit in 16 bits: the largest is 1,023
    // + 1,024 * 63 = 65,535. Rows 64 apart therefore hold the same values, while within 64 rows
    // each texel is distinct.
    for (std::int32_t y = 0; y < VramConsoleRows; ++y)
        for (std::int32_t x = 0; x < VramWidth; ++x)
            vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>(x + 1024 * (y % 64));
    // A copy of the whole memory, as the copy request reads and writes the same plane and the
    // expected values must come from before it.
    const FVram before = vram;
    field.Models().CopyRequests = {{0, 0, 32767, 32767, 7, 3}};
    field.Drawing->UploadGearTextures(field.State());
    // The width and the height are added before the offset is taken off, so the remainder is not
    // negative: texel (0, 0) expects what stood at (1,017, 509). The places lie on both sides of
    // the target's corner and at the plane's edges.
    for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 0}, {7, 3}, {6, 2}, {1023, 511}, {500, 300}, {3, 510}})
        EXPECT_EQ(TexelAt(vram, x, y), TexelAt(before, (x + 1024 - 7) % 1024, (y + 512 - 3) % 512))
            << x << ", " << y;
}

// The write counter shows more than the texels could, since a write of equal values would leave
// them unchanged. The first request has no width and the second a negative height, and neither may
// count as a write.
TEST(ModelDrawListTest, NothingIsWrittenWithoutGearModelsOrForAnEmptyCopy)
{
    FGearField field;
    field.Models().CopyRequests = {{0, 0, 0, 5, 10, 10}, {0, 0, 5, -1, 10, 10}};
    const std::uint32_t writes = field.Drawing->Vram.WriteCount;
    field.Drawing->UploadGearTextures(field.State());
    EXPECT_EQ(field.Drawing->Vram.WriteCount, writes);

    field.Models().Uploads = {UploadOf(0, 0, 1, 1, 5)};
    // Replacing the module destroys the field's own set together with the upload just queued in
    // it. The new module has no such queue, so nothing is written.
    field.State().GearModels = std::make_unique<Support::FFakeGearModels>();
    field.Drawing->UploadGearTextures(field.State());
    EXPECT_EQ(field.Drawing->Vram.WriteCount, writes);
}

} // namespace
} // namespace Varnoth
