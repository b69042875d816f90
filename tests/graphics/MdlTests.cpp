// MDL models: every error text of the readers with its prefixes, counts that wrap in 32 bits, parts that
// share arrays, one primitive of every kind, texture words, shading and re-lighting, texture coordinates,
// the last texture words and vertex morphs.

#include "core/graphics/Mdl.h"
#include "tests/support/graphics/MdlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A part of one flat triangle (kind 0) over three vertices.
Support::FMdlPartSpec TrianglePart()
{
    // A well-formed part that the tests below damage in one place at a time.
    Support::FMdlPartSpec part;
    part.Vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    // The fourth index is filler for a triangle. The data bytes are red 1, green 2, blue 3 and the
    // code 0x20.
    part.Groups = {{0, {Support::FMdlPrimitiveSpec{{0, 1, 2, 0}, {1, 2, 3, 0x20}}}}};
    return part;
}

// Wraps the part as the sole one of a model, which is why the reader's errors come back with the
// prefix "part 0: ".
FBytes ModelOf(const Support::FMdlPartSpec& part)
{
    return Support::WriteMdlModel({{part}});
}

// Gives a fixed text for a result that succeeded, so a comparison with an expected error fails
// with a readable message instead of asking a successful result for its error.
std::string ErrorOf(const TResult<FMdlModel>& result)
{
    return result.HasError() ? result.Error().What() : std::string("(no error)");
}

TEST(MdlReadTest, ModelErrorsKeepTheirPartPrefix)
{
    struct FCase
    {
        const char* Name;
        // Receives a sound part and damages it before it is written out as bytes.
        std::function<void(Support::FMdlPartSpec&)> Break;
        std::string Error;
    };
    // The members ending in Word, and the offsets, put a chosen number into the file in place of
    // the true one, so the bytes can claim what the lists do not hold. At 8 bytes a vector, for
    // example, 5,000 vertices would need 40,000 bytes, far more than this little model has.
    const FCase cases[] = {
        {"vertices past the model", [](auto& p) { p.VertexOffset = 100000; },
         "MDL vectors run past the model"},
        {"vertices that do not fit", [](auto& p) { p.VertexCountWord = 5000; },
         "MDL vectors run past the model"},
        {"normals past the model", [](auto& p) { p.NormalOffset = 0xFFFFFFF0u; },
         "MDL vectors run past the model"},
        {"groups past the model", [](auto& p) { p.GroupOffset = 100000; },
         "MDL primitive groups run past the model"},
        {"a kind above 16", [](auto& p) { p.Groups[0].Kind = 17; }, "MDL primitive group of unknown type 17"},
        {"a negative primitive count", [](auto& p) { p.Groups[0].CountWord = -1; },
         "MDL primitive group runs past the model"},
        {"more primitives than bytes", [](auto& p) { p.Groups[0].CountWord = 2000; },
         "MDL primitive group runs past the model"},
        {"an index past the vertices", [](auto& p) { p.Groups[0].Primitives[0].Indices[2] = 3; },
         "MDL primitive uses a vertex the part does not have: primitive 0 of group 0 names vertex 3 of 3"},
        {"packets past the model", [](auto& p) { p.PacketOffset = 100000; },
         "MDL packet source runs past the model"},
        {"Gouraud without normals", [](auto& p) { p.Groups[0].Kind = 2; },
         "MDL part has Gouraud polygons but no normals"},
        {"MIMe data past the model", [](auto& p) { p.MimeOffset = 100000; }, "MIMe data lies past the model"},
        {"a negative key count", [](auto& p) { p.Mime = Support::FMdlMimeSpec{.KeyCountWord = 0x80000001u}; },
         "MIMe key table runs past the model"},
        // 12 x 0x15555556 wraps to 8 in 32 bits, a table that would fit.
        {"a key count whose table wraps",
         [](auto& p) { p.Mime = Support::FMdlMimeSpec{.KeyCountWord = 0x15555556u}; },
         "MIMe key table runs past the model"},
        {"a delta of a vertex the part lacks",
         [](auto& p) {
             // The last number of a delta is the vertex it moves. The part has vertices 0 to 2, so
             // 3 is the first index that is out of range.
             p.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{{1, 1, 1, 3}}}};
         },
         "MIMe delta moves a vertex the part does not have"},
        {"a negative reset count",
         [](auto& p) {
             // The delta is valid here, so the reader gets past the keys and the error can only
             // come from the reset count, whose top bit makes it negative.
             p.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{{1, 1, 1, 0}}}, .ResetCountWord = 0x80000000u};
         },
         "MIMe reset list runs past the model"},
        {"resets past the model",
         [](auto& p) {
             // Again a valid delta, followed by a count that claims 40 resets where none were
             // given.
             p.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{{1, 1, 1, 0}}}, .ResetCountWord = 40};
         },
         "MIMe reset list runs past the model"},
        {"a reset of a vertex the part lacks",
         [](auto& p) {
             // The first reset is valid and the second is not, so checking the first entry alone
             // would let this through.
             p.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{}}, .Resets = {0, 3}};
         },
         "MIMe resets a vertex the part does not have"},
    };
    for (const FCase& c : cases)
    {
        // Built anew for each case, so that the damage of one case does not carry over into the
        // next.
        Support::FMdlPartSpec part = TrianglePart();
        c.Break(part);
        const TResult<FMdlModel> model = ReadMdlModel(ModelOf(part));
        // Compares the whole text, so the prefix must appear exactly once and in front.
        EXPECT_EQ(ErrorOf(model), "part 0: " + c.Error) << c.Name;
    }
}

TEST(MdlReadTest, DeltaListsThatLeaveTheModel)
{
    Support::FMdlPartSpec part = TrianglePart();
    part.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{{1, 1, 1, 0}}}};
    // The bytes are patched after writing, because the delta offset of a key is worked out by the
    // writer. In the address below, 16 is the model header and 28 the place of the MIMe offset
    // within the part header.
    FBytes bytes = ModelOf(part);
    // The key's delta offset is the one word at the MIMe offset + 8.
    const std::uint32_t mime = LoadU32Le(&bytes[16 + 28]);
    // The first offset lies inside the model but leaves four bytes, too few for the one delta. The
    // second is so large that adding any length to it wraps in 32 bits, so an end computed that
    // way would look small.
    for (const std::uint32_t offset : {static_cast<std::uint32_t>(bytes.size()) - 4, 0xFFFFFFFFu})
    {
        StoreU32Le(&bytes[mime + 8], offset);
        EXPECT_EQ(ErrorOf(ReadMdlModel(bytes)), "part 0: MIMe deltas run past the model") << offset;
    }
    StoreU32Le(&bytes[mime + 4], 0x80000001u); // a negative delta count
    EXPECT_EQ(ErrorOf(ReadMdlModel(bytes)), "part 0: MIMe deltas run past the model");
}

TEST(MdlReadTest, ModelHeaders)
{
    // One byte short of the 16-byte header.
    EXPECT_EQ(ErrorOf(ReadMdlModel(FBytes(15, 0))), "MDL model is shorter than its header");
    FBytes relocated(16, 0);
    // Any bit in the word at byte 4 marks a model whose offsets were already turned into
    // addresses.
    relocated[4] = 1;
    EXPECT_EQ(ErrorOf(ReadMdlModel(relocated)), "MDL model's offsets are already relocated");
    FBytes negative(16, 0);
    // The count is read as signed, so this one is negative. It gives a model with no parts, not an
    // error, unlike the negative counts inside a part.
    StoreU32Le(&negative[0], 0x80000001u);
    const TResult<FMdlModel> none = ReadMdlModel(negative);
    ASSERT_TRUE(none.HasValue());
    EXPECT_TRUE(none->empty());
    // Room for the header and one part header of 56 bytes, 72 in all, while the count of two needs
    // 128.
    FBytes two(16 + 56, 0);
    StoreU32Le(&two[0], 2);
    EXPECT_EQ(ErrorOf(ReadMdlModel(two)), "MDL model's parts run past it");
    // 16 + 56 x 0x04924925 wraps to 40 in 32 bits.
    FBytes wrapping(100, 0);
    // Computed in 32 bits, the end of the part headers would come out as 40 and seem to fit into
    // these 100 bytes. The size must be formed in a wider type.
    StoreU32Le(&wrapping[0], 0x04924925u);
    EXPECT_EQ(ErrorOf(ReadMdlModel(wrapping)), "MDL model's parts run past it");
}

TEST(MdlReadTest, PartsReadAlone)
{
    // One byte short of a part header.
    EXPECT_EQ(ReadMdlPart(FBytes(55, 0)).Error().What(), "MDL part is shorter than its header");
    Support::FMdlPartSpec part = TrianglePart();
    // The bit that says the part's offsets are already addresses. It is tested when a part is read
    // by itself.
    part.Flags = 0x20;
    EXPECT_EQ(ReadMdlPart(Support::WriteMdlPart(part)).Error().What(),
              "MDL part's offsets are already relocated");
    // Inside a model the bit is not looked at.
    EXPECT_TRUE(ReadMdlModel(ModelOf(part)).HasValue());
    part.Flags = 0;
    const TResult<FMdlPart> alone = ReadMdlPart(Support::WriteMdlPart(part));
    ASSERT_TRUE(alone.HasValue()) << alone.Error().What();
    EXPECT_EQ(alone->Vertices, part.Vertices);
    // Both ways in must produce the same part, so the model around it may not change anything that
    // is read.
    EXPECT_EQ(*alone, ReadMdlModel(ModelOf(part))->at(0));
}

TEST(MdlReadTest, ModelLists)
{
    // Serves as the sound neighbour in the lists below, so that an error can be tied to the one
    // bad model.
    const FBytes good = ModelOf(TrianglePart());
    Support::FMdlPartSpec broken = TrianglePart();
    broken.Groups[0].Kind = 17;
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Error;
    };
    FBytes pastOffsets(8, 0);
    // Two offsets after the count need 12 bytes and there are 8.
    StoreU32Le(&pastOffsets[0], 2);
    // 4 + 4 x 0x40000000 wraps to 4 in 32 bits: a billion offsets read past the bytes.
    FBytes wrapping(8, 0);
    StoreU32Le(&wrapping[0], 0x40000000u);
    FBytes beyond = Support::WriteMdlModelList({good});
    // The word at byte 4 is the offset of model 0. One past the size is outside the list, so the
    // list itself refuses it.
    StoreU32Le(&beyond[4], static_cast<std::uint32_t>(beyond.size()) + 1);
    FBytes atTheEnd = Support::WriteMdlModelList({good, good});
    // The offset of model 1, set to exactly the size. The list accepts that as a place with no
    // bytes left, and the error then comes from the model reader, which finds no header there.
    StoreU32Le(&atTheEnd[8], static_cast<std::uint32_t>(atTheEnd.size()));
    const FCase cases[] = {
        {"no count", FBytes(3, 0), "MDL model list has no count"},
        {"offsets past the list", pastOffsets, "MDL model list's offsets run past it"},
        {"offsets whose end wraps", wrapping, "MDL model list's offsets run past it"},
        {"a model past the list", beyond, "model 0 lies past its list"},
        {"a model at the list's end", atTheEnd, "model 1: MDL model is shorter than its header"},
        {"a part's error", Support::WriteMdlModelList({good, ModelOf(broken)}),
         "model 1: part 0: MDL primitive group of unknown type 17"},
    };
    // A nested error gathers a prefix at each level, the model's number first and then the part's.
    for (const FCase& c : cases)
    {
        const TResult<std::vector<FMdlModel>> list = ReadMdlModelList(c.Bytes);
        ASSERT_TRUE(list.HasError()) << c.Name;
        EXPECT_EQ(list.Error().What(), c.Error) << c.Name;
    }
    const TResult<std::vector<FMdlModel>> list = ReadMdlModelList(Support::WriteMdlModelList({good, good}));
    ASSERT_TRUE(list.HasValue());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1).at(0).Primitives.size(), 1u);
}

TEST(MdlReadTest, PartsThatShareOneArrayAreBounded)
{
    // 9,000 part headers in about 1 MiB, all naming one array of 65,535 vectors as their vertices and (one
    // record on) as their normals: read as they stand they would build about 7 GB.
    constexpr std::uint32_t parts = 9000;
    // The largest count that a 16-bit field can hold.
    constexpr std::uint32_t vertices = 65535;
    const std::uint32_t array = 16 + 56 * parts;
    // One vector more than the count, because the normals start 8 bytes after the vertices and so
    // end one record later. The whole comes to 1,028,304 bytes.
    FBytes bytes(array + 8 * std::size_t{vertices + 1}, 0);
    StoreU32Le(&bytes[0], parts);
    for (std::uint32_t i = 0; i < parts; ++i)
    {
        // Three fields of the header are enough here: the vertex count at byte 2, the vertex
        // offset at 8 and the normal offset at 12. The rest stay zero, so the parts have no
        // primitives.
        std::uint8_t* h = &bytes[16 + 56 * std::size_t{i}];
        StoreU16Le(h + 2, vertices);
        StoreU32Le(h + 8, array);
        StoreU32Le(h + 12, array + 8);
    }
    const TResult<FMdlModel> model = ReadMdlModel(bytes);
    ASSERT_TRUE(model.HasError());
    const std::string error = model.Error().What();
    // Only the start of the text is pinned. The number of the part where the limit is reached
    // depends on the size of the records in memory, so it is left open.
    EXPECT_EQ(error.rfind("part ", 0), 0u) << error;
    // The limit is 32 times the size of the input, here 32,905,728 bytes, counted over the parts
    // together. No single part comes near it.
    EXPECT_NE(error.find(": MDL data builds more than " + std::to_string(32 * bytes.size()) +
                         " bytes of records from its " + std::to_string(bytes.size()) + " bytes"),
              std::string::npos)
        << error;

    // A few parts sharing one array read well.
    FBytes few(bytes.begin(), bytes.end());
    // The same bytes with a count of 4. Four parts build 524,280 vectors, about 3 MB at three
    // 16-bit numbers each, which is well under the limit.
    StoreU32Le(&few[0], 4);
    EXPECT_TRUE(ReadMdlModel(few).HasValue());
}

TEST(MdlReadTest, EveryKindOfPrimitive)
{
    const TResult<FMdlPart> read = ReadMdlPart(Support::WriteMdlPart(Support::EveryKindPart()));
    ASSERT_TRUE(read.HasValue()) << read.Error().What();
    // Must hold before the loop, which uses the kind as an index into the primitives.
    ASSERT_EQ(read->Primitives.size(), MdlKindCount);
    for (std::uint8_t kind = 0; kind < MdlKindCount; ++kind)
    {
        const FMdlPrimitive& p = read->Primitives[kind];
        const FPrimitiveKind& k = GetPrimitiveKind(kind);
        // The value of data byte b for this kind: byte 5 of kind 3 is 53. Kinds 0 to 15 therefore
        // have different bytes, and data read from the wrong primitive is noticed.
        const auto d = [&](int b) { return static_cast<std::uint8_t>(16 * kind + b); };
        EXPECT_EQ(p.Kind, kind);
        EXPECT_EQ(p.Indices[3], k.Vertices == 4 ? 3 : 999) << int{kind}; // a triangle's fourth is not tested
        // Textured kinds carry a texture page and a palette word unless their data is just 4
        // bytes. The others report zero, apart from kind 16 with its fixed page of 128.
        const bool words = k.Textured && k.DataSize != 4;
        EXPECT_EQ(p.Texpage, words ? 0x0123 : kind == 16 ? 128 : 0) << int{kind};
        EXPECT_EQ(p.Clut, words ? 0x4567 : 0) << int{kind};
        EXPECT_EQ(p.NoTexpageWord, 0) << int{kind};
        EXPECT_EQ(p.NoClutWord, 0) << int{kind};
        if (kind == 16)
        {
            EXPECT_EQ(p.Code, 0x25);
            EXPECT_EQ(p.Red, 0);
        }
        else if (k.DataSize == 8)
        {
            // With 8 bytes of data the coordinates are not stored in vertex order: the first two
            // pairs come from bytes 4 to 7 and the third from bytes 0 and 1. The last pair stays
            // zero, and there is no colour.
            EXPECT_EQ(p.Uvs, (std::array<std::uint8_t, 8>{d(4), d(5), d(6), d(7), d(0), d(1), 0, 0}))
                << int{kind};
            EXPECT_EQ(p.Red, 0) << int{kind};
        }
        else
        {
            EXPECT_EQ(p.Red, d(0)) << int{kind};
            EXPECT_EQ(p.Green, d(1)) << int{kind};
            EXPECT_EQ(p.Blue, d(2)) << int{kind};
            // 12 bytes hold a colour in the first four and then four pairs in order. With 4 bytes
            // there is just the colour.
            if (k.DataSize == 12)
            {
                EXPECT_EQ(p.Uvs,
                          (std::array<std::uint8_t, 8>{d(4), d(5), d(6), d(7), d(8), d(9), d(10), d(11)}));
            }
        }
    }
    // The first number past the table answers with an entry of no vertices, so an unknown kind can
    // be recognised by that.
    EXPECT_EQ(GetPrimitiveKind(17).Vertices, 0);
}

TEST(MdlReadTest, TextureWordsPersistAcrossPrimitives)
{
    Support::FMdlPartSpec part;
    part.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The first primitive brings a texture page word but no palette word.
    Support::FMdlPrimitiveSpec first{{0, 1, 2, 3}, {1, 2, 3, 0x2D}, {0xC4000000u | 0x0077}};
    // Gives no texture words and stands in a group of another kind, so its page can only come from
    // the primitive before it.
    Support::FMdlPrimitiveSpec second{{0, 1, 2, 3}, {4, 5, 6, 0x2D}};
    part.Groups = {{9, {first}}, {13, {second}}};
    const TResult<FMdlPart> read = ReadMdlPart(Support::WriteMdlPart(part));
    ASSERT_TRUE(read.HasValue()) << read.Error().What();
    for (const FMdlPrimitive& p : read->Primitives)
    {
        EXPECT_EQ(p.Texpage, 0x0077);
        EXPECT_EQ(p.NoTexpageWord, 0);
        // Marks that no palette word has appeared so far in the part, which keeps a missing one
        // apart from a real value of zero.
        EXPECT_EQ(p.NoClutWord, 1);
        EXPECT_EQ(p.Clut, 0);
    }
    EXPECT_EQ(read->Primitives[1].Red, 4);
    // The two words fall back separately: the page comes from the part, while the palette, which
    // the part never sets, comes from the values passed in.
    EXPECT_EQ(FMdlPart::FindLastTexture(*read, {5, 6}), (FMdlTextureWords{0x0077, 6}));
}

TEST(MdlReadTest, MimeKeysAndResets)
{
    Support::FMdlPartSpec part = TrianglePart();
    part.Flags = 0x10;
    // The part needs normals of its own, since a normal delta names one of them by index.
    part.Normals = part.Vertices;
    // The second key is empty in both lists. It must still be kept as a key, because weights are
    // matched to keys by position and dropping it would shift the later ones.
    part.Mime = Support::FMdlMimeSpec{
        .VertexDeltas = {{{1, 2, 3, 2}}, {}}, .NormalDeltas = {{{4, 5, 6, 1}}, {}}, .Resets = {2, 0}};
    const TResult<FMdlPart> read = ReadMdlPart(Support::WriteMdlPart(part));
    ASSERT_TRUE(read.HasValue()) << read.Error().What();
    ASSERT_TRUE(read->Mime.has_value());
    EXPECT_EQ(read->MimeNormals, 1);
    // The empty key counts as well.
    ASSERT_EQ(read->Mime->Keys.size(), 2u);
    EXPECT_EQ(read->Mime->Keys[0].VertexDeltas, (std::vector<FMdlDelta>{{1, 2, 3, 2}}));
    EXPECT_EQ(read->Mime->Keys[0].NormalDeltas, (std::vector<FMdlDelta>{{4, 5, 6, 1}}));
    // The order is kept as stored, not sorted.
    EXPECT_EQ(read->Mime->Resets, (std::vector<std::uint16_t>{2, 0}));
}

FGeometryState LitState()
{
    FGeometryState state;
    FLightSetup lights;
    // A single light along z whose three channels all differ, over an equal back colour, so that
    // exchanged channels change the result.
    lights.SetLight(0, {0, 0, 4096}, {4096, 2048, 1024});
    lights.SetBackColour({512, 512, 512});
    // With the identity as the model's turn, the part's normals meet the light unrotated.
    lights.LoadIntoGeometry(state, FFixedTransform::Identity());
    return state;
}

TEST(MdlShadingTest, EveryKindShadesByItsRow)
{
    const FMdlPart part = *ReadMdlPart(Support::WriteMdlPart(Support::EveryKindPart()));
    const FGeometryState state = LitState();
    const TResult<std::vector<FMdlShading>> shaded = ShadeMdlPartPrimitives(part, true, state);
    ASSERT_TRUE(shaded.HasValue()) << shaded.Error().What();
    ASSERT_EQ(shaded->size(), MdlKindCount);
    // All flat primitives of this part are expected to share this one normal, taken from the first
    // three vertices.
    const FShortVector face = ComputeTriangleNormal(part.Vertices[0], part.Vertices[1], part.Vertices[2]);
    const auto rgb = [](const FRgbCode& c) { return std::array<std::uint8_t, 3>{c.R, c.G, c.B}; };
    // The colours are one run of 12 bytes, three per vertex. Slot 2, for example, is bytes 6 to 8.
    const auto slot = [](const FMdlShading& s, int i) {
        return std::array<std::uint8_t, 3>{s.Colours[3 * i], s.Colours[3 * i + 1], s.Colours[3 * i + 2]};
    };
    // Indexed by kind. Modes 1 to 4 tell LightMdlPrimitive what to recompute, and 0 marks a
    // primitive whose colours stay as they were built.
    const std::uint8_t modes[MdlKindCount] = {1, 2, 3, 4, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    for (std::uint8_t kind = 0; kind < MdlKindCount; ++kind)
    {
        const FMdlShading& s = (*shaded)[kind];
        const FMdlPrimitive& p = part.Primitives[kind];
        const FRgbCode stored{p.Red, p.Green, p.Blue, p.Code};
        EXPECT_EQ(s.Code, p.Code) << int{kind};
        EXPECT_EQ(s.LightingMode, modes[kind]) << int{kind};
        const FPrimitiveKind& k = GetPrimitiveKind(kind);
        if (kind == 0 || kind == 8)
        {
            EXPECT_EQ(s.Normal, face);
            // Flat and untextured: the light is applied to the stored colour, and one slot serves
            // the whole face.
            EXPECT_EQ(slot(s, 0), rgb(ComputeLitColour(state, face, stored))) << int{kind};
        }
        else if (kind == 1 || kind == 9)
        {
            // Flat and textured: there is no stored colour to tint, so the light's own colour for
            // the normal is used and the texture supplies the rest.
            EXPECT_EQ(slot(s, 0), rgb(ComputeNormalColour(state, face))) << int{kind};
        }
        else if (k.Gouraud)
        {
            // One colour per corner, from the normal that the corner's index names. A triangle
            // checks three slots and a quad four.
            for (int i = 0; i < k.Vertices; ++i)
            {
                const FShortVector n = part.Normals[p.Indices[static_cast<std::size_t>(i)]];
                const FRgbCode expected =
                    k.Textured ? ComputeNormalColour(state, n) : ComputeLitColour(state, n, stored);
                EXPECT_EQ(slot(s, i), rgb(expected)) << int{kind} << " vertex " << i;
            }
            // The face normal stays zero here, since the corners look up their own normals in the
            // part.
            EXPECT_EQ(s.Normal, FShortVector{}) << int{kind};
        }
        else if (kind == 4 || kind == 12 || kind == 13)
        {
            // These kinds are not lit, so the stored colour passes through unchanged.
            EXPECT_EQ(slot(s, 0), rgb(stored)) << int{kind};
        }
        else
        {
            // The kinds left over have no colour to write, and all 12 bytes remain zero.
            EXPECT_EQ(s.Colours, (std::array<std::uint8_t, 12>{})) << int{kind};
        }
        // Mode 4 does not count as shaded even though it is lit again, which is why the
        // re-lighting check below has to name it separately.
        EXPECT_EQ(IsShadedLightingMode(s.LightingMode), s.LightingMode >= 1 && s.LightingMode <= 3);
    }
    EXPECT_FALSE(IsShadedLightingMode(4));

    // Without light, flat colours keep the stored ones; raw textures stay 0; per-vertex light still comes.
    const TResult<std::vector<FMdlShading>> unlit = ShadeMdlPartPrimitives(part, false, state);
    ASSERT_TRUE(unlit.HasValue());
    // The colour bytes of kind 0 are 0, 1 and 2 in this part, so the expected value is the stored
    // colour itself.
    EXPECT_EQ(slot((*unlit)[0], 0), (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(slot((*unlit)[1], 0), (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ((*unlit)[2], (*shaded)[2]);

    // Re-lighting under another light gives what shading under it gives.
    FGeometryState other = state;
    // Changing the back colour alone is enough to move the lit results, while the matrices stay as
    // they were.
    other.BackColour = {4096, 0, 2048};
    const std::vector<FMdlShading> again = *ShadeMdlPartPrimitives(part, true, other);
    for (std::uint8_t kind = 0; kind < MdlKindCount; ++kind)
    {
        // Starts from the shading made under the first light, so whatever LightMdlPrimitive leaves
        // alone keeps its old value and can be told from what it recomputed.
        FMdlShading s = (*shaded)[kind];
        LightMdlPrimitive(s, part.Primitives[kind], part, other);
        // Modes 1 to 4 must match a full shading under the new light, and mode 0 must not change.
        // Kind 2, with mode 3, takes the new colours, while kind 4, with mode 0, keeps the old.
        const FMdlShading& expected =
            IsShadedLightingMode(s.LightingMode) || s.LightingMode == 4 ? again[kind] : (*shaded)[kind];
        EXPECT_EQ(s, expected) << int{kind};
    }
}

TEST(MdlShadingTest, TexturesModulatedByNothingFail)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t Code;
        bool Lit;
        std::string Error;
    };
    // The codes 0x24 and 0x25 differ in their lowest bit alone. With it set the texture is drawn
    // raw and needs no colour, so kind 5 is accepted. With it clear, kind 5 fails even when the
    // part is lit, as no light is ever computed for it.
    const FCase cases[] = {
        {1, 0x24, false,
         "a lightable textured polygon built without light is drawn modulated by a color nothing wrote"},
        {9, 0x2C, false,
         "a lightable textured polygon built without light is drawn modulated by a color nothing wrote"},
        {5, 0x24, true, "a static textured triangle is drawn modulated by a color nothing wrote"},
        {1, 0x24, true, ""},
        {5, 0x25, false, ""},
    };
    for (const FCase& c : cases)
    {
        FMdlPart part;
        // Four vertices, so that the quads of kind 9 have a valid fourth corner. There are no
        // normals, as the kinds used here are flat.
        part.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        FMdlPrimitive p;
        p.Kind = c.Kind;
        p.Code = c.Code;
        p.Indices = {0, 1, 2, 3};
        part.Primitives = {p, p};
        const TResult<std::vector<FMdlShading>> shaded = ShadeMdlPartPrimitives(part, c.Lit, LitState());
        if (c.Error.empty())
        {
            EXPECT_TRUE(shaded.HasValue()) << int{c.Kind};
            // A case without an error text expects success and has no message to compare.
            continue;
        }
        ASSERT_TRUE(shaded.HasError()) << int{c.Kind};
        EXPECT_EQ(shaded.Error().What(), c.Error);
    }
}

TEST(MdlShadingTest, TextureCoordinatesFromTurnedNormals)
{
    FMdlPart part;
    // The coordinates are chosen for a shift by 5: 64 gives 2 and 32 gives 1.
    part.Vertices = {{64, 32, 0}, {0, 0, 0}, {-4096, 0, 0}};
    FMdlPrimitive p;
    p.Indices = {0, 1, 2, 0};
    const FMdlUvMapping mapping{5, 37, 3, 250}; // 37 counts as 5
    // Without normals, the vertices.
    const auto uvs = ComputeTextureUvs(part, p, FFixedTransform::Identity(), mapping);
    // Shifted first, then offset: 64 >> 5 is 2, plus 3 makes 5, and 32 >> 5 is 1, plus 250 makes
    // 251.
    EXPECT_EQ(uvs[0], (std::array<std::uint8_t, 2>{2 + 3, 1 + 250}));
    // A vertex at zero leaves just the offsets.
    EXPECT_EQ(uvs[1], (std::array<std::uint8_t, 2>{3, 250}));
    // -4,096 as unsigned, shifted: 0x07FFFF80, low byte 0x80.
    EXPECT_EQ(uvs[2], (std::array<std::uint8_t, 2>{0x80 + 3, 250}));
    // With normals, the normals; a half turn about z negates x and y.
    part.Normals = {{0, 4096, 0}, {320, 0, 0}, {0, 0, 0}};
    const FFixedTransform turn = MakeRotationZ(2048);
    // Without shifts and offsets the coordinates are the low bytes of the turned normal, which
    // makes them easy to compare.
    const auto turned = ComputeTextureUvs(part, p, turn, {0, 0, 0, 0});
    // The expected values come from ApplyMatrix itself, so the check is about which vector is
    // turned and how it is cut to a byte, not about the rotation's rounding.
    const FLongVector r0 = ApplyMatrix(turn, part.Normals[0]);
    EXPECT_EQ(turned[0][0], static_cast<std::uint8_t>(r0.X));
    EXPECT_EQ(turned[0][1], static_cast<std::uint8_t>(r0.Y));
    // The normal's 320 turns into -320, whose low byte is 192.
    EXPECT_EQ(turned[1][0], static_cast<std::uint8_t>(ApplyMatrix(turn, part.Normals[1]).X));
}

TEST(MdlShadingTest, TheLastTextureWords)
{
    FMdlPart part;
    FMdlPrimitive plain;
    plain.Kind = 16;
    // A page of 128 on kind 16 is not a texture word, so the search has to pass over it and return
    // what it was given.
    plain.Texpage = 128;
    part.Primitives = {plain, plain};
    EXPECT_EQ(FMdlPart::FindLastTexture(part, {7, 8}), (FMdlTextureWords{7, 8}));
    FMdlPrimitive quad;
    quad.Kind = 11;
    quad.Texpage = 0x11;
    quad.Clut = 0x22;
    // Says that the page of 0x11 did not come from a word in the data. The page then falls back to
    // 7, while the palette 0x22 is still taken.
    quad.NoTexpageWord = 1;
    // Placed in front, so the search must look past the two primitives of kind 16 behind it to
    // find the palette.
    part.Primitives.insert(part.Primitives.begin(), quad);
    EXPECT_EQ(FMdlPart::FindLastTexture(part, {7, 8}), (FMdlTextureWords{7, 0x22}));
    EXPECT_EQ(FMdlPart::FindLastTexture(FMdlPart{}, {7, 8}), (FMdlTextureWords{7, 8}));
}

TEST(MdlShadingTest, VertexMorphs)
{
    FMdlPart part;
    part.Vertices = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // Key 1 also moves vertex 9 and the resets name vertex 7, neither of which exists. Both must
    // be skipped without a write.
    part.Mime =
        FMdlMime{{FMdlMimeKey{{{10, -3, 0, 2}}, {}}, FMdlMimeKey{{{-1, -1, 0x7FFF, 1}, {5, 5, 5, 9}}, {}},
                  FMdlMimeKey{{{100, 100, 100, 0}}, {}}},
                 {2, 7}};
    // Unlike the part's own vertices, so that a reset to the base can be told from a position that
    // was kept.
    std::vector<FShortVector> out = {{50, 50, 50}, {60, 60, 60}, {70, 70, 70}};
    // 4,096 is the whole delta and 2,048 half of it. There are three keys and two weights, so the
    // last key takes no part.
    const std::vector<std::int32_t> weights = {4096, 2048};
    ApplyVertexMorphs(part, weights, out);
    EXPECT_EQ(out[0], (FShortVector{50, 50, 50}));          // not reset, key 2 has no weight
    EXPECT_EQ(out[1], (FShortVector{59, 59, 60 + 0x3FFF})); // -1 x 2,048 >> 12 is -1
    EXPECT_EQ(out[2], (FShortVector{13, 0, 3}));            // reset to (3, 3, 3), then the whole delta

    // The span bounds every write: a shorter array takes what fits.
    std::vector<FShortVector> shorter = {{0, 0, 0}, {0, 0, 0}};
    // Two entries for three vertices: the reset and the delta of vertex 2 fall outside and are
    // dropped, while vertex 1 still gets its half delta, 32,767 x 2,048 >> 12 = 16,383 in Z.
    ApplyVertexMorphs(part, weights, shorter);
    EXPECT_EQ(shorter[1], (FShortVector{-1, -1, 0x3FFF}));
    // With an empty span no index is in range, so the call must return without touching anything.
    ApplyVertexMorphs(part, weights, std::span<FShortVector>{});
}

} // namespace
} // namespace Varnoth
