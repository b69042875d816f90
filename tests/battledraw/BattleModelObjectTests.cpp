/*
 * Checks the reader of battle model objects, the colour word made from a read primitive, and the
 * in-place change of a packet's blend mode. Most tests describe an object as a spec, turn it into
 * bytes with WriteBattleModelObject, sometimes damage those bytes, and compare what comes back
 * with the spec or with values worked out by hand. MakeSmallObject gives a valid object to start
 * from, so a test changes just the part it is about. Reading refuses an object as a whole, while
 * the blend change works packet by packet and can stop after some are already changed.
 */
#include "core/battledraw/BattleModelObject.h"

#include "tests/support/battledraw/BattleModelObjectWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::ExpectedModelPrimitive;
using Test::FModelObjectSpec;
using Test::FModelPacketSpec;
using Test::FWrittenModelObject;
using Test::MakeModelPacket;
using Test::WriteBattleModelObject;

// Stands in each vertex of a lit flat textured packet, which has no colour bytes of its own.
constexpr FStageColour Grey{128, 128, 128};
// The fourth colour slot of a triangle, which the reader leaves at zero.
constexpr FStageColour NoColour{0, 0, 0};

// Indices left out become 0, so a triangle given three vertices has a fourth index of 0, and a
// packet without normals names normal 0.
FModelPacketSpec MakePacket(std::uint32_t selector, std::array<std::uint16_t, 4> vertices,
                            std::array<std::uint16_t, 3> normals = {})
{
    FModelPacketSpec packet = MakeModelPacket(selector);
    packet.Vertices = vertices;
    packet.Normals = normals;
    return packet;
}

// Three vertices, three normals, an unlit flat triangle and a lit gouraud textured triangle (the last
// packet); it reads.
FModelObjectSpec MakeSmallObject()
{
    FModelObjectSpec spec;
    spec.Vertices = {{1, 2, 3}, {-4, 5, -6}, {700, -800, 900}};
    spec.Normals = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}};
    spec.Packets = {MakePacket(0, {0, 1, 2}), MakePacket(276, {2, 1, 0}, {0, 1, 2})};
    spec.Packets[0].Colours[0] = {10, 20, 30};
    return spec;
}

// Turns a refusal into an empty optional, so a test can't go on to look at a model that was only
// partly filled.
std::optional<FBattleModelObject> Read(const FBytes& bytes, std::uint64_t at = 0)
{
    FBattleModelObject model;
    if (!ReadBattleModel(model, bytes, at))
        return std::nullopt;
    return model;
}

// The selector is a sum: 4 for a texture, 8 for a quad, 16 for gouraud shading and 256 for light,
// so 276 is a lit gouraud textured triangle. The thirteen rows are the supported sums; 272, 280
// and 284 are refused in a later test.
TEST(BattleModelObjectTests, ReadsEverySupportedSelectorWithItsFieldsInPlace)
{
    struct FRow
    {
        std::uint32_t Selector;
        // How many normals the read primitive keeps: one for a lit flat face and three for the lit
        // gouraud triangle. The lit flat textured quad, 268, keeps none.
        std::uint8_t NormalCount;
        // 0 just for the lit untextured kinds, 256 and 264; MakePrimitiveColourWord adds its tint
        // only where this is 1.
        std::uint8_t PlainColour;
    };
    const FRow rows[] = {{0, 0, 1},   {8, 0, 1},   {4, 0, 1},  {12, 0, 1},  {16, 0, 1},
                         {20, 0, 1},  {24, 0, 1},  {28, 0, 1}, {256, 1, 0}, {264, 1, 0},
                         {260, 1, 1}, {268, 0, 1}, {276, 3, 1}};

    FModelObjectSpec spec;
    // An entry away from the start of the bytes shows that the reader honours the position it is
    // given.
    spec.EntryAt = 12;
    // Eight points that differ on each axis, with negative Y, so a swapped axis, a lost sign or a
    // wrong index changes the result.
    for (std::int16_t v = 0; v < 8; ++v)
        spec.Vertices.push_back(
            {v, static_cast<std::int16_t>(-100 * v), static_cast<std::int16_t>(v * 1000)});
    spec.Normals = {{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}, {-2896, 2896, 0}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        FModelPacketSpec packet = MakeModelPacket(rows[i].Selector);
        packet.Flag |= 2; // flag bits above bit 0 do not change the kind
        packet.Mode |= 0x21;
        for (std::size_t k = 0; k < 4; ++k)
        {
            // Steps of 3 modulo 8 give each packet four different corners, all within the eight
            // vertices: packet 0 names 1, 4, 7 and 2.
            packet.Vertices[k] = static_cast<std::uint16_t>((i + 3 * k + 1) % 8);
            packet.Colours[k] = {static_cast<std::uint8_t>(200 + k), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(50 + 10 * k)};
            // The row number stays below 16, so 16 * k + i differs for each corner of each packet;
            // the largest value, 0x80 + 48 + 12 = 0xBC, still fits a byte.
            packet.Texels[k] = {static_cast<std::uint8_t>(0x80 + 16 * k + i),
                                static_cast<std::uint8_t>(0x40 + k)};
        }
        // Three neighbouring indices modulo 4 are different and stay within the four normals.
        packet.Normals = {static_cast<std::uint16_t>(i % 4), static_cast<std::uint16_t>((i + 1) % 4),
                          static_cast<std::uint16_t>((i + 2) % 4)};
        packet.Clut = static_cast<std::uint16_t>(0x7A00 + i);
        packet.Texpage = static_cast<std::uint16_t>(0x0110 + i);
        spec.Packets.push_back(packet);
    }

    const std::optional<FBattleModelObject> model = Read(WriteBattleModelObject(spec).Bytes, spec.EntryAt);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Vertices, spec.Vertices);
    EXPECT_EQ(model->Normals, spec.Normals);
    ASSERT_EQ(model->Primitives.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].Selector);
        const FBattleModelPrimitive& primitive = model->Primitives[i];
        EXPECT_EQ(primitive, ExpectedModelPrimitive(spec.Packets[i]));
        // These checks take their values from the spec and the table, so they hold even if
        // ExpectedModelPrimitive shared a mistake with the reader. The mode must come back whole,
        // with bit 0 still set.
        EXPECT_EQ(primitive.Mode, spec.Packets[i].Mode);
        EXPECT_EQ(primitive.VertexCount, (rows[i].Selector & 8) != 0 ? 4 : 3);
        EXPECT_EQ(primitive.NormalCount, rows[i].NormalCount);
        EXPECT_EQ(primitive.PlainColour, rows[i].PlainColour);
    }
}

TEST(BattleModelObjectTests, VerticesTakeTheirPacketsColoursOrGrey)
{
    struct FCase
    {
        std::uint32_t Selector;
        std::array<FStageColour, 4> Written;
        std::array<FStageColour, 4> Expected;
    };
    const FStageColour a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90}, d{100, 110, 120};
    const FCase cases[] = {
        {0, {a, b, c, d}, {a, a, a, NoColour}},            // one colour for the flat triangle
        {8, {a, b, c, d}, {a, a, a, a}},                   // and the flat quad
        {16, {a, b, c, d}, {a, b, c, NoColour}},           // gouraud triangle
        {24, {a, b, c, d}, {a, b, c, d}},                  // gouraud quad: each vertex its own
        {260, {a, b, c, d}, {Grey, Grey, Grey, NoColour}}, // lit flat textured triangle: no colour bytes
        {268, {a, b, c, d}, {Grey, Grey, Grey, Grey}},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Selector);
        FModelObjectSpec spec = MakeSmallObject();
        // The fourth index is 0, within the small object's three vertices, so the same list serves
        // triangles and quads.
        spec.Packets = {MakePacket(test.Selector, {0, 1, 2, 0})};
        spec.Packets[0].Colours = test.Written;
        const std::optional<FBattleModelObject> model = Read(WriteBattleModelObject(spec).Bytes);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->Primitives.at(0).Colours, test.Expected);
    }
}

TEST(BattleModelObjectTests, LitFlatTexturedQuadNeverReadsItsNormalWord)
{
    FModelObjectSpec spec = MakeSmallObject();
    spec.Packets = {MakePacket(268, {2, 0, 1, 2})};
    FWrittenModelObject written = WriteBattleModelObject(spec);
    // 0xFFFF is far beyond the three normals. If the reader took the word at byte 20 as an index,
    // it would refuse the object.
    StoreU16Le(written.Bytes.data() + written.PacketAt[0] + 20, 0xFFFF);

    const std::optional<FBattleModelObject> model = Read(written.Bytes);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Primitives.at(0).NormalCount, 0);
    EXPECT_EQ(model->Primitives.at(0).Normals, (std::array<std::uint16_t, 3>{}));
    EXPECT_EQ(model->Primitives.at(0).Vertices, (std::array<std::uint16_t, 4>{2, 0, 1, 2}));
}

TEST(BattleModelObjectTests, EntryNeedsTwentyEightBytes)
{
    // An empty object (counts 0, every table at the entry's end), alone and after one byte.
    const FBytes bytes = WriteBattleModelObject(FModelObjectSpec{}).Bytes;
    ASSERT_EQ(bytes.size(), BattleModelEntryBytes);
    FModelObjectSpec later;
    later.EntryAt = 1;
    const FBytes padded = WriteBattleModelObject(later).Bytes;

    // The last position tests overflow: adding 28 to the largest 64-bit value wraps to 27, which
    // would look as if it lay inside the 28 bytes.
    struct FCase
    {
        const FBytes* Bytes;
        std::uint64_t At;
        bool Reads;
    };
    const FCase cases[] = {
        {&bytes, 0, true},   {&padded, 1, true},  {&bytes, 1, false}, // 27 bytes before the end
        {&bytes, 28, false}, {&bytes, 29, false}, {&bytes, std::numeric_limits<std::uint64_t>::max(), false},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.At);
        FBattleModelObject model;
        // Two stale primitives show that the list is emptied both when the read is refused and
        // when the object has none.
        model.Primitives.resize(2);
        EXPECT_EQ(ReadBattleModel(model, *test.Bytes, test.At), test.Reads);
        EXPECT_TRUE(model.Primitives.empty());
        FBytes copy = *test.Bytes;
        EXPECT_EQ(SetModelPacketBlendMode(copy, test.At, 2), test.Reads);
        // An object without packets gives the blend change nothing to write, so the bytes stay the
        // same whether it succeeds or refuses.
        EXPECT_EQ(copy, *test.Bytes);
    }
}

TEST(BattleModelObjectTests, RefusesObjectsThatDoNotFitOrNameMissingPoints)
{
    // An edit of the spec acts before the object is written, an edit of the bytes afterwards; each
    // case uses one and leaves the other null.
    struct FCase
    {
        const char* Name;
        void (*EditSpec)(FModelObjectSpec&);
        void (*EditBytes)(FBytes&);
    };
    // The large counts are chosen to wrap in 32 bits: 0x20000000 points of 8 bytes, or 0x40000000
    // packets of at least 4, both come to 0. The tables short by a byte start at size - 23, where
    // three points need 24 bytes.
    const FCase cases[] = {
        {"vertex count above length / 8", [](FModelObjectSpec& s) { s.VertexCount = 0x20000000; }, nullptr},
        {"vertex table past the end",
         [](FModelObjectSpec& s)
         {
             // With a count of 0 the table needs no bytes, so only its offset can cause the
             // refusal.
             s.VertexOffset = 0xFFFFFFFF;
             s.VertexCount = 0;
         },
         nullptr},
        {"vertex table short by a byte", nullptr,
         [](FBytes& b) { StoreU32Le(b.data(), static_cast<std::uint32_t>(b.size() - 3 * 8 + 1)); }},
        {"normal count above length / 8", [](FModelObjectSpec& s) { s.NormalCount = 0x20000000; }, nullptr},
        {"normal table past the end",
         [](FModelObjectSpec& s)
         {
             s.NormalOffset = 0xFFFFFFFF;
             s.NormalCount = 0;
         },
         nullptr},
        {"normal table short by a byte", nullptr,
         [](FBytes& b) { StoreU32Le(b.data() + 8, static_cast<std::uint32_t>(b.size() - 3 * 8 + 1)); }},
        {"primitive count above length / 4", [](FModelObjectSpec& s) { s.PrimitiveCount = 0x40000000; },
         nullptr},
        {"primitive table past the end", [](FModelObjectSpec& s) { s.PrimitiveOffset = 0xFFFFFFF0; },
         nullptr},
        {"a packet starting at the end", [](FModelObjectSpec& s) { s.PrimitiveCount = 3; }, nullptr},
        {"a packet header cut short", nullptr,
         [](FBytes& b)
         {
             // Three spare bytes are one too few for a third packet's 4-byte header. The count at
             // byte 20 of the entry is raised to 3 so that the reader gets that far.
             b.resize(b.size() + 3, 0);
             StoreU32Le(b.data() + 20, 3);
         }},
        {"a packet's data cut short", nullptr, [](FBytes& b) { b.pop_back(); }},
        {"lit gouraud untextured triangle", [](FModelObjectSpec& s) { s.Packets[1] = MakeModelPacket(272); },
         nullptr},
        {"lit gouraud untextured quad", [](FModelObjectSpec& s) { s.Packets[1] = MakeModelPacket(280); },
         nullptr},
        {"lit gouraud textured quad", [](FModelObjectSpec& s) { s.Packets[1] = MakeModelPacket(284); },
         nullptr},
        {"last vertex field past the data", [](FModelObjectSpec& s) { s.Packets[1].DataLength = 5; },
         nullptr},
        {"vertex index equal to the count", [](FModelObjectSpec& s) { s.Packets[0].Vertices[2] = 3; },
         nullptr},
        {"normal index equal to the count", [](FModelObjectSpec& s) { s.Packets[1].Normals[2] = 3; },
         nullptr},
    };

    // The unedited object must read first; otherwise the refusals below could come from something
    // other than their edits.
    ASSERT_TRUE(Read(WriteBattleModelObject(MakeSmallObject()).Bytes));
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FModelObjectSpec spec = MakeSmallObject();
        if (test.EditSpec != nullptr)
            test.EditSpec(spec);
        FBytes bytes = WriteBattleModelObject(spec).Bytes;
        if (test.EditBytes != nullptr)
            test.EditBytes(bytes);
        EXPECT_FALSE(Read(bytes));
    }
}

TEST(BattleModelObjectTests, ReadModelPointsEmptiesTheListAndReadsOnlyWholeTables)
{
    FBytes bytes;
    // Sixteen bytes hold two points of four words each. The fourth word, here 0x1234 and 8, is not
    // part of the point, and the others are signed: 0xFFFF reads as -1.
    for (std::uint16_t word : {0xFFFFu, 0x8000u, 0x7FFFu, 0x1234u, 5u, 6u, 7u, 8u})
        AppendU16Le(bytes, static_cast<std::uint16_t>(word));
    struct FCase
    {
        std::uint64_t Offset;
        std::uint64_t Count;
        std::vector<FShortVector> Expected; // none when refused
        bool Reads;
    };
    // The last two cases wrap in 64 bits: 0x2000000000000000 points of 8 bytes come to 0, and the
    // largest offset plus 8 comes to 7, so a plain sum would seem to fit.
    const FCase cases[] = {
        {0, 2, {{-1, -32768, 32767}, {5, 6, 7}}, true},
        {16, 0, {}, true},  // the end itself with no points
        {17, 0, {}, false}, // past the end
        {8, 2, {}, false},  // 8 bytes short
        {0, 0x2000000000000000u, {}, false},
        {std::numeric_limits<std::uint64_t>::max(), 1, {}, false},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Offset);
        // A leftover point makes it visible that the list is cleared on refusal too, and is not
        // appended to on success.
        std::vector<FShortVector> list{{9, 9, 9}};
        EXPECT_EQ(ReadModelPoints(bytes, test.Offset, test.Count, list), test.Reads);
        if (test.Reads)
            EXPECT_EQ(list, test.Expected);
        else
            EXPECT_TRUE(list.empty());
    }
}

// The word holds red in its low byte, then green, then blue, so (250, 20, 30) is 0x1E14FA. Vertex
// 0 also carries the command in the top byte. Offsets are clamped per channel: with +1, -21 and
// +300 the channels become 251, 0 and 255, giving 0x00FF00FB.
TEST(BattleModelObjectTests, ColourWordAddsTheTintToPlainColoursAndCarriesTheCommand)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::uint8_t PlainColour;
        std::size_t K;
        // In order: semi-transparency, raw texture, then the red, green and blue offsets. The
        // first two count as on for values other than 1 as well, as the cases with 9 and 7 show.
        FModelColourTint Tint;
        std::uint32_t Expected;
    };
    // Every vertex has colour (250, 20, 30).
    const FCase cases[] = {
        {"red 250 + 10 stops at 255", 0x20, 1, 1, {0, 0, 10, 0, 0}, 0x001E14FF},
        {"red - 300 stops at 0", 0x20, 1, 2, {0, 0, -300, 0, 0}, 0x001E1400},
        {"each channel its own offset", 0x20, 1, 3, {0, 0, 1, -21, 300}, 0x00FF00FB},
        {"lit untextured colours ignore the tint", 0x20, 0, 1, {0, 0, 10, -20, 30}, 0x001E14FA},
        {"vertex 0: the mode without bit 0", 0x25, 0, 0, {}, 0x241E14FA},
        {"vertex 0: raw texture sets bit 0", 0x24, 0, 0, {0, 7, 0, 0, 0}, 0x251E14FA},
        {"vertex 0: semi-transparency sets bit 1", 0x25, 0, 0, {9, 0, 0, 0, 0}, 0x261E14FA},
        {"vertex 0: the mode's own bit 1 stays", 0x3E, 0, 0, {0, 1, 0, 0, 0}, 0x3F1E14FA},
        {"other vertices: top byte 0", 0x3F, 0, 3, {1, 1, 0, 0, 0}, 0x001E14FA},
        {"no fifth vertex", 0x3F, 1, 4, {1, 1, 5, 5, 5}, 0},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FBattleModelPrimitive primitive;
        primitive.Mode = test.Mode;
        primitive.PlainColour = test.PlainColour;
        primitive.Colours.fill({250, 20, 30});
        EXPECT_EQ(MakePrimitiveColourWord(primitive, test.K, test.Tint), test.Expected);
    }
}

// An untextured triangle between two textured packets; the page words' low bytes are 0xFF and 0x00.
struct FBlendFixture
{
    FWrittenModelObject Written;
    std::vector<std::size_t> PageBytes; // the textured packets' byte 10
};

FBlendFixture MakeBlendFixture()
{
    FModelObjectSpec spec = MakeSmallObject();
    // The middle packet's vertex indices of 0xFF lie beyond the three vertices, so the reader
    // would refuse this object; the blend change doesn't check indices. The 0xFF bytes would
    // reveal bits cleared by mistake in an untextured packet.
    spec.Packets = {MakePacket(4, {0, 1, 2}), MakePacket(0, {0, 0xFF, 0xFF}), MakePacket(268, {0, 1, 2, 0})};
    spec.Packets[0].Texpage = 0x12FF;
    spec.Packets[1].Colours[0] = {0xFF, 0xFF, 0xFF};
    spec.Packets[2].Texpage = 0x3400;
    FBlendFixture fixture{WriteBattleModelObject(spec), {}};
    fixture.PageBytes = {fixture.Written.PacketAt[0] + 10, fixture.Written.PacketAt[2] + 10};
    return fixture;
}

TEST(BattleModelObjectTests, BlendModeReplacesBitsFiveAndSixOfTexturedPagesOnly)
{
    struct FCase
    {
        std::int32_t Blend;
        std::uint8_t Bits;
    };
    // The bits are the blend less one, modulo 4: 2 gives 1, 0 gives 3, 5 gives 0 and -1 gives 2.
    // The smallest 32-bit value gives 3 by wrapping, which a signed subtraction could not do
    // without overflow.
    const FCase cases[] = {
        {1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 3}, {5, 0}, {std::numeric_limits<std::int32_t>::min(), 3},
        {-1, 2}};
    const FBlendFixture fixture = MakeBlendFixture();
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Blend);
        FBytes bytes = fixture.Written.Bytes;
        ASSERT_TRUE(SetModelPacketBlendMode(bytes, 0, test.Blend));
        FBytes expected = fixture.Written.Bytes;
        // 0x9F keeps all but bits 5 and 6. The page byte of 0xFF shows that old bits are cleared,
        // the one of 0x00 that new ones are set.
        for (std::size_t at : fixture.PageBytes)
            expected[at] = static_cast<std::uint8_t>((expected[at] & 0x9F) | (test.Bits << 5));
        // Comparing all the bytes also covers the page words' high bytes and the untextured
        // packet.
        EXPECT_EQ(bytes, expected);
    }
}

TEST(BattleModelObjectTests, BlendModeStopsAtAPacketWithoutTwelveBytes)
{
    const FBlendFixture fixture = MakeBlendFixture();
    const std::size_t last = fixture.Written.PacketAt[2];
    struct FCase
    {
        std::size_t Size;
        bool Sets;
    };
    // The last packet is cut to 12 bytes (it is still changed) or 11 (refused, the first one changed).
    for (const FCase test : {FCase{last + 12, true}, FCase{last + 11, false}})
    {
        SCOPED_TRACE(test.Size);
        FBytes bytes(fixture.Written.Bytes.begin(), fixture.Written.Bytes.begin() + test.Size);
        EXPECT_EQ(SetModelPacketBlendMode(bytes, 0, 2), test.Sets);
        // Blend 2 sets bits 01, so 0xFF becomes 0x9F | 0x20 = 0xBF. This holds in both cases,
        // because a refusal at the last packet does not undo the first.
        EXPECT_EQ(bytes[fixture.PageBytes[0]], 0xBF);
        // Even the cut to 11 bytes leaves byte 10 in place, so it can be checked: it must stay
        // 0x00 although it was within reach.
        EXPECT_EQ(bytes[fixture.PageBytes[1]], test.Sets ? 0x20 : 0x00);
    }
}

} // namespace
} // namespace Varnoth
