// Content keys of texture regions checked against sha1sum over bytes assembled here from what the tests
// put into video memory; the palette rules of the keys; the names of replacement pictures; and the
// identity cache that tells the renderer whether a texture shows anything.

#include "core/graphics/ContentKeys.h"
#include "core/graphics/TextureIdentityCache.h"
#include "core/graphics/TextureWindow.h"
#include "tests/graphics/VramTestSupport.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using namespace VramTest;

// The SHA-1 that sha1sum gives for the bytes; empty when sha1sum is missing.
std::string Sha1sumOf(const FBytes& bytes)
{
    const std::optional<std::filesystem::path> tool = Support::FindTool("sha1sum");
    if (!tool)
        return {};
    const Support::FTempFolder folder;
    const std::filesystem::path file = folder.Write("bytes", bytes);
    const Support::FToolRun run = Support::RunTool(*tool, {file.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // The tool prints the digest first and the file's name after it, and 20 digest bytes make 40
    // hex digits, so the cut keeps the digest alone. A run that printed nothing would give an
    // empty string here, which callers take as the tool being absent, but the exit code check
    // above has reported a failed run by then.
    return run.Output.substr(0, 40);
}

// Sixteen hex digits are eight bytes, and the first digit becomes the highest four bits, so the
// result compares directly with ReadU64Be over the same digest. The text must hold at least one
// hex digit: std::stoull throws on an empty string, which is why callers test for an absent
// sha1sum first.
std::uint64_t First8BytesOfHex(const std::string& hex)
{
    return std::stoull(hex.substr(0, 16), nullptr, 16);
}

// A console area of random units, and the same units for the tests' own reading.
struct FRandomVram
{
    FVram Vram;
    std::vector<std::uint16_t> Units;

    // The standard fixes the output of std::mt19937 for a seed, so a failure repeats on each run.
    // Units are stored row by row, 1024 to a row, and Texel relies on that order when it turns a
    // row and a column into one index.
    explicit FRandomVram(unsigned seed)
    {
        std::mt19937 random(seed);
        for (std::size_t i = 0; i < 1024 * 512; ++i)
            Units.push_back(static_cast<std::uint16_t>(random()));
        Vram.UploadUntracked(
            MakeImage(0, 0, 1024, 512,
                      [&](std::int32_t i, std::int32_t j)
                      { return Units[static_cast<std::size_t>(i) * 1024 + static_cast<std::size_t>(j)]; }));
    }

    // Texel column t of console row r at a colour depth, read straight from the units.
    std::uint16_t Texel(std::int32_t column, std::int32_t row, std::uint8_t depth) const
    {
        const std::int32_t bits = depth == 0 ? 4 : depth == 1 ? 8 : 16;
        const std::int32_t perUnit = 16 / bits;
        // The column wraps while it still counts texels, since C++ division rounds towards zero
        // and would put column -1 in unit 0 instead of the last one. A direct page at x 960 read
        // at u 64 gives column 1024, which wraps to unit 0 of the same row.
        const std::int32_t unitColumn = Mod(Mod(column, 1024 * perUnit) / perUnit, 1024);
        const std::uint16_t unit =
            Units[static_cast<std::size_t>(Mod(row, 512)) * 1024 + static_cast<std::size_t>(unitColumn)];
        if (bits == 16)
            return unit;
        // The leftmost texel lies in a unit's lowest bits. For a 4-bit unit 0x1231, column 1
        // shifts by 4 and masks with 15, giving 3, and column 3 shifts by 12 and gives 1.
        return static_cast<std::uint16_t>((unit >> (bits * Mod(column, perUnit))) & ((1u << bits) - 1));
    }
};

// ---- The first digest ----

TEST(ContentKeys, RegionDigestsMatchSha1sum)
{
    const FRandomVram memory(5);
    struct FCase
    {
        const char* Name;
        FTexturePage Page;
        FTextureRegion Region;
    };
    // Starts from a whole-page region and fills the four wide fields. The loop below takes a
    // WideWidth other than 0 as the sign to read these fields in place of the plain box, so a wide
    // case needs a width above 0.
    const auto wide = [](TextureKey key, std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h)
    {
        FTextureRegion region = FTextureRegion::WholePage(key);
        region.WideX = x;
        region.WideY = y;
        region.WideWidth = w;
        region.WideHeight = h;
        return region;
    };
    const FTexturePage page4{64, 0, ColourDepthIndex4, 0}, page8{512, 256, ColourDepthIndex8, 0},
        direct{960, 256, ColourDepthDirect, 0};
    const TextureKey key4 = EncodeTextureKey(page4, {0, 480}), key8 = EncodeTextureKey(page8, {0, 481}),
                     keyDirect = EncodeTextureKey(direct, {});
    // The boxes are chosen for their edges. The wide one starts at texel column 64 * 4 - 8 = 248,
    // left of its page, and its rows -2 and -1 wrap to 510 and 511. The direct one starts at unit
    // 960 + 60 = 1020 and runs over the right end of video memory to column 0.
    const FCase cases[] = {
        {"4-bit box", page4, FTextureRegion(key4, 2, 1, 40, 6)},
        {"8-bit box", page8, FTextureRegion(key8, 250, 250, 255, 255)},
        {"direct box at the last column", direct, FTextureRegion(keyDirect, 60, 3, 70, 9)},
        {"4-bit wide, above and left of the page", page4, wide(key4, -8, -2, 300, 5)},
        {"direct, one texel", direct, FTextureRegion(keyDirect, 0, 0, 0, 0)},
    };
    for (const FCase& c : cases)
    {
        const bool isWide = c.Region.WideWidth != 0;
        const std::int32_t u0 = isWide ? c.Region.WideX : c.Region.U,
                           v0 = isWide ? c.Region.WideY : c.Region.V;
        const std::int32_t w = isWide ? c.Region.WideWidth : c.Region.Width,
                           h = isWide ? c.Region.WideHeight : c.Region.Height;
        const std::int32_t perUnit = c.Page.ColourDepth == 0 ? 4 : c.Page.ColourDepth == 1 ? 2 : 1;
        // The digest covers a five-byte header before the texels: the depth, then width and height
        // with the low byte first. A width of 300 is 0x012C and goes in as 2C 01. Without the
        // header, two regions of different shape holding the same run of texels would share a
        // digest.
        FBytes bytes = {c.Page.ColourDepth, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                        static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)};
        std::array<bool, 256> used{};
        for (std::int32_t v = v0; v < v0 + h; ++v)
            for (std::int32_t u = u0; u < u0 + w; ++u)
            {
                // The page's X counts 16-bit units while u counts texels, so X is scaled by the
                // texels in a unit before the two are added. For a 4-bit page at x 64, u 0 is
                // texel column 256.
                const std::uint16_t texel =
                    memory.Texel(c.Page.X * perUnit + u, c.Page.Y + v, c.Page.ColourDepth);
                // Direct texels enter the bytes as two bytes, low byte first, and mark no palette
                // index, so the check of Uses below expects false for all 256 indices. Indexed
                // texels take a whole byte each even at 4 bits.
                if (perUnit == 1)
                {
                    bytes.push_back(static_cast<std::uint8_t>(texel));
                    bytes.push_back(static_cast<std::uint8_t>(texel >> 8));
                }
                else
                {
                    bytes.push_back(static_cast<std::uint8_t>(texel));
                    used[texel] = true;
                }
            }

        const FRegionHash hash = HashTextureRegion(memory.Vram, c.Region);
        EXPECT_EQ(hash.Digest, ComputeSha1(bytes)) << c.Name;
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(hash.Uses(static_cast<std::uint8_t>(i)), used[i]) << c.Name << " index " << i;
        // The digest has been compared with ComputeSha1 by this point, so the case is checked even
        // on a machine without the tool. The second comparison guards against an error that
        // ComputeSha1 and the region hash would share, as both belong to the code under test.
        const std::string sha1sum = Sha1sumOf(bytes);
        if (sha1sum.empty())
            GTEST_SKIP() << "sha1sum is missing";
        EXPECT_EQ(Sha1ToHex(hash.Digest), sha1sum) << c.Name;
    }
}

// ---- The content key ----

TEST(ContentKeys, PalettedKeysMatchSha1sumOverDigestAndUsedColours)
{
    // The key is worked out from the digest, the used indices and the colours, so a made-up digest
    // will do and no video memory is needed.
    FRegionHash hash;
    for (std::size_t i = 0; i < 20; ++i)
        hash.Digest[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // The used indices are kept as bits in 64-bit words: index 200 is bit 8 of word 3. The values
    // 63 and 64 lie on either side of a word's border, and 3 and 4 put an ordinary colour next to
    // a transparent one.
    for (const std::uint8_t index : {0, 3, 4, 63, 64, 200, 255})
        hash.Used[index / 64] |= std::uint64_t{1} << (index % 64);
    std::vector<std::uint16_t> palette(256);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint16_t>(i * 0x0123);
    palette[4] = 0; // the transparent colour stays 0

    // With 16 colours the used indices 63, 64, 200 and 255 lie past the palette's end. They still
    // enter the hashed bytes, with colour 0, so they are neither skipped nor read out of bounds.
    for (const std::size_t length : {std::size_t{256}, std::size_t{16}})
    {
        const std::span<const std::uint16_t> colours(palette.data(), length);
        FBytes bytes(hash.Digest.begin(), hash.Digest.end());
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            if (!hash.Uses(static_cast<std::uint8_t>(i)))
                continue;
            std::uint16_t colour = i < length ? palette[i] : 0;
            // The value 0x0C63 sets the two lowest bits of each five-bit channel, so colours that
            // differ there alone become equal: colour 3 is 0x0369 and turns into 0x0F6B. Colour 0
            // is left as it is, or a transparent entry would hash like a nearly black opaque one.
            if (colour != 0)
                colour |= 0x0C63;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(colour),
                                       static_cast<std::uint8_t>(colour >> 8)});
        }
        const std::uint64_t key = HashTextureWithPalette(hash, colours);
        EXPECT_EQ(key, ReadU64Be(ComputeSha1(bytes).data())) << length << " colours";
        const std::string sha1sum = Sha1sumOf(bytes);
        if (sha1sum.empty())
            GTEST_SKIP() << "sha1sum is missing";
        EXPECT_EQ(key, First8BytesOfHex(sha1sum)) << length << " colours";
    }
    // An empty palette means no second hash: the key is then the first eight bytes of the digest
    // itself.
    EXPECT_EQ(HashTextureWithPalette(hash, {}), ReadU64Be(hash.Digest.data())) << "without a palette";
}

class ContentKeyPalettes : public testing::Test
{
  protected:
    FVram Vram;
    const FTexturePage Page{128, 0, ColourDepthIndex4, 0};

    void SetUp() override
    {
        // Texels use indices 1, 2 and 3 only.
        Vram.Upload(MakeImage(128, 0, 8, 8,
                              [](std::int32_t i, std::int32_t j)
                              { return static_cast<std::uint16_t>(0x1231 + ((i + j) % 2) * 0x0002); }));
        // Index 4 has a colour but no texel uses it, which gives the tests an entry whose change
        // must not show. The units are 0x1231 and 0x1233, whose four digits are the indices 1, 2
        // and 3.
        SetClut(300, {0x0000, 0x1111, 0x2222, 0x3333, 0x4444});
    }

    void SetClut(std::int32_t row, std::vector<std::uint16_t> colours)
    {
        // The entries a test does not name get the same filler in each row, so two rows differ in
        // the named colours alone.
        colours.resize(16, 0x7FFF);
        Vram.UploadUntracked(MakeImage(0, row, 16, 1,
                                       [&](std::int32_t, std::int32_t j)
                                       { return colours[static_cast<std::size_t>(j)]; }));
    }

    // The page and its box of 32 by 8 texels stay the same from call to call and just the
    // palette's row changes, so two unequal keys can be put down to the colours.
    std::uint64_t KeyWithClut(std::int32_t row) const
    {
        return HashTextureRegionKey(Vram, FTextureRegion(EncodeTextureKey(Page, {0, row}), 0, 0, 31, 7));
    }
};

TEST_F(ContentKeyPalettes, TheTwoLowestBitsOfAChannelAndUnusedColoursDoNotCount)
{
    const std::uint64_t original = KeyWithClut(300);
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Colours;
        bool Same;
    };
    // With the low bits set, 0x1111 and 0x1112 both become 0x1D73, so the key stays. 0x1115
    // differs in the third bit and becomes 0x1D77, so the key changes. The last case sets the top
    // bit of a used colour, which belongs to no channel and is left out of the rounding.
    const FCase cases[] = {
        {"the same colours", {0x0000, 0x1111, 0x2222, 0x3333, 0x4444}, true},
        {"low red bits of a used colour", {0x0000, 0x1112, 0x2222, 0x3333, 0x4444}, true},
        {"low bits of all three channels", {0x0000, 0x1111 ^ 0x0C63, 0x2222, 0x3333, 0x4444}, true},
        {"an unused colour", {0x7FFF, 0x1111, 0x2222, 0x3333, 0x1234}, true},
        {"the third bit of red", {0x0000, 0x1115, 0x2222, 0x3333, 0x4444}, false},
        {"a used colour becomes transparent", {0x0000, 0x1111, 0x0000, 0x3333, 0x4444}, false},
        {"the semi-transparency bit", {0x0000, 0x1111, 0xA222, 0x3333, 0x4444}, false},
    };
    // Each case writes a row of its own, 301 onwards, so the palette in row 300 stays as it was
    // when the first key was taken.
    std::int32_t row = 301;
    for (const FCase& c : cases)
    {
        SetClut(row, c.Colours);
        EXPECT_EQ(KeyWithClut(row) == original, c.Same) << c.Name;
        ++row;
    }
}

// Three routes to a key must agree: hashing with a palette read by hand, finishing a region hash
// with the palette in video memory, and the single call that does both. The direct key below names
// palette row 300 as well, which must have no effect on it.
TEST_F(ContentKeyPalettes, KeysFinishWithTheClutInVideoMemory)
{
    const FTextureRegion region(EncodeTextureKey(Page, {0, 300}), 0, 0, 31, 7);
    const FRegionHash hash = HashTextureRegion(Vram, region);
    std::array<std::uint16_t, 256> buffer{};
    const std::uint64_t expected = HashTextureWithPalette(hash, ReadKeyClut(Vram, region.Key, buffer));
    EXPECT_EQ(FinishRegionHashWithVramPalette(Vram, region.Key, hash), expected);
    EXPECT_EQ(HashTextureRegionKey(Vram, region), expected);
    EXPECT_TRUE(hash.Uses(1) && hash.Uses(2) && hash.Uses(3));
    EXPECT_FALSE(hash.Uses(0) || hash.Uses(4));

    const FTextureRegion direct(EncodeTextureKey({128, 0, ColourDepthDirect, 0}, {0, 300}), 0, 0, 7, 7);
    EXPECT_EQ(HashTextureRegionKey(Vram, direct), ReadU64Be(HashTextureRegion(Vram, direct).Digest.data()))
        << "a direct-colour key is the first 8 bytes of its digest";
}

// ---- Names of replacement pictures ----

TEST(ContentKeys, ReplacementNamesAreTwoHexNumbersAroundADash)
{
    struct FCase
    {
        const char* Text;
        bool Parses;
        std::uint32_t First, Second;
    };
    // Each side holds one to eight hex digits in either case, since nine digits would not fit in
    // 32 bits. Leading spaces and plus signs are listed because common number parsers such as
    // strtoul accept them, and a name must be refused if anything stands before, after or between
    // the two numbers but the one dash.
    const FCase cases[] = {
        {"deadbeef-0a", true, 0xDEADBEEF, 0x0A},
        {"DEADBEEF-0A", true, 0xDEADBEEF, 0x0A},
        {"00000000-ffffffff", true, 0, 0xFFFFFFFF},
        {"1-2", true, 1, 2},
        {"123456789-01", false, 0, 0},
        {"1-123456789", false, 0, 0},
        {"-12", false, 0, 0},
        {"12-", false, 0, 0},
        {"-", false, 0, 0},
        {"12", false, 0, 0},
        {"", false, 0, 0},
        {"1-2-3", false, 0, 0},
        {"g1-2", false, 0, 0},
        {"1-2g", false, 0, 0},
        {" 1-2", false, 0, 0},
        {"1-2.png", false, 0, 0},
        {"+1-2", false, 0, 0},
    };
    for (const FCase& c : cases)
    {
        const auto parsed = ParseTextureNameHash(c.Text);
        ASSERT_EQ(parsed.has_value(), c.Parses) << '"' << c.Text << '"';
        if (parsed)
        {
            EXPECT_EQ(parsed->first, c.First) << c.Text;
            EXPECT_EQ(parsed->second, c.Second) << c.Text;
        }
    }
}

// ---- The identity cache ----

class TextureIdentity : public testing::Test
{
  protected:
    FVram Vram;
    static constexpr std::int32_t ClutRow = 400;

    // Colours: 0 transparent, 1 opaque, 2 semi-transparent, the rest opaque unless set otherwise.
    void SetPalette(std::uint8_t depth, std::vector<std::uint16_t> colours, std::int32_t row = ClutRow)
    {
        // The list is padded with 0x0421, which is neither 0 nor has its top bit set and so counts
        // as opaque. A test that names three colours therefore still has an opaque rest, and this
        // alone can decide a palette's class.
        const std::int32_t count = depth == ColourDepthIndex4 ? 16 : 256;
        colours.resize(static_cast<std::size_t>(count), 0x0421);
        FVramImage image =
            MakeImage(0, row, count, 1,
                      [&](std::int32_t, std::int32_t j) { return colours[static_cast<std::size_t>(j)]; });
        // Rows from 512 on lie below the console's 512 rows and are written by WriteRect, while
        // the rows above go in through the untracked upload.
        if (row >= 512)
            Vram.WriteRect(image);
        else
            Vram.UploadUntracked(image);
    }

    // 8-bit texels at page x 256: index 1 everywhere, index 2 in the box from (100, 100) to (109, 109).
    void SetIndices8()
    {
        Vram.UploadUntracked(MakeImage(256, 0, 128, 256,
                                       [](std::int32_t i, std::int32_t j)
                                       {
                                           const auto index = [&](std::int32_t u)
                                           { return (i >= 100 && i < 110 && u >= 100 && u < 110) ? 2 : 1; };
                                           // Two 8-bit texels share a unit, the left one in the
                                           // low byte, so 128 units make a row of 256 texels. In
                                           // row 100, unit 50 holds texels 100 and 101, both index
                                           // 2, and becomes 0x0202.
                                           return static_cast<std::uint16_t>(index(2 * j) | index(2 * j + 1)
                                                                                                << 8);
                                       }));
    }

    TextureKey Key8(std::int32_t clutRow = ClutRow) const
    {
        return EncodeTextureKey({256, 0, ColourDepthIndex8, 0}, {0, clutRow});
    }
};

// The classes are 0 for nothing visible, 1 for opaque, 2 for semi-transparent, and 3 for both
// kinds or no certain answer. Transparent entries beside opaque ones do not change a 1. Each
// palette has a row of its own, and Follow runs after each write so that the cache takes the new
// contents.
TEST_F(TextureIdentity, PalettesDecideWhenTheyHoldOneKindOnly)
{
    SetIndices8();
    FTextureIdentityCache cache;
    EXPECT_EQ(cache.Classify(Key8(), 0, 0, 10, 10, 0, false), 3) << "nothing followed yet";

    SetPalette(ColourDepthIndex8, {0x0000, 0x0000, 0x0000}); // the texels use only transparent 0-2
    cache.Follow(Vram);
    EXPECT_EQ(cache.Classify(Key8(), 0, 0, 10, 10, 0, false), 1)
        << "transparent and opaque colours only: the answer comes from the palette, not the texels";

    SetPalette(ColourDepthIndex8, std::vector<std::uint16_t>(256, 0x8000), 402);
    cache.Follow(Vram);
    EXPECT_EQ(cache.Classify(Key8(402), 0, 0, 10, 10, 0, false), 2);
    SetPalette(ColourDepthIndex8, std::vector<std::uint16_t>(256, 0), 403);
    cache.Follow(Vram);
    EXPECT_EQ(cache.Classify(Key8(403), 0, 0, 10, 10, 0, false), 0);
}

TEST_F(TextureIdentity, TexelsDecideWhenThePaletteHoldsBothKinds)
{
    SetIndices8();
    SetPalette(ColourDepthIndex8, {0x0000, 0x0421, 0x8421});
    FTextureIdentityCache cache;
    cache.Follow(Vram);
    struct FCase
    {
        const char* Name;
        std::uint8_t U0, V0, U1, V1, Margin;
        bool PaletteOnly;
        std::uint8_t Class;
    };
    // Box corners are inclusive and the margin widens each side: 101 to 108 with margin 2 becomes
    // 99 to 110 and meets index 1 at 99. A start of 1 - 2 = -1 or an end of 254 + 2 = 256 leaves
    // the page, and the answer falls back to 3.
    const FCase cases[] = {
        {"opaque texels only", 0, 0, 50, 50, 0, false, 1},
        {"the box holds the semi-transparent ones", 95, 95, 120, 120, 0, false, 3},
        {"only semi-transparent texels", 101, 101, 108, 108, 0, false, 2},
        {"the margin reaches the opaque ones", 101, 101, 108, 108, 2, false, 3},
        {"palette only", 0, 0, 50, 50, 0, true, 3},
        {"the widened box would start at -1", 1, 5, 50, 50, 2, false, 3},
        {"the widened box would end at 256", 10, 10, 254, 20, 2, false, 3},
        {"a reversed box", 50, 50, 40, 60, 0, false, 3},
        {"a wide margin is answered but not kept", 101, 101, 108, 108, 64, false, 3},
        {"the last texel", 255, 255, 255, 255, 0, false, 1},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(cache.Classify(Key8(), c.U0, c.V0, c.U1, c.V1, c.Margin, c.PaletteOnly), c.Class) << c.Name;
    // Each case but the one with margin 64 leaves an entry, those answered with 3 included, so ten
    // cases give nine.
    EXPECT_EQ(cache.Size(), std::size(cases) - 1);
}

// Direct colours have no palette to decide from, so asking for a palette-only answer gives 3. The
// painted texels are 0 in the first 8 by 8 box, opaque in the rest of rows 0 to 15 and
// semi-transparent below: growing the box by one row, to row 8, turns class 0 into 1.
TEST_F(TextureIdentity, DirectPagesAndThePortsRows)
{
    Vram.UploadUntracked(
        MakeImage(512, 0, 64, 64,
                  [](std::int32_t i, std::int32_t j) {
                      return static_cast<std::uint16_t>(i < 8 && j < 8 ? 0 : i < 16 ? 0x0001 : 0x8001);
                  }));
    const TextureKey direct = EncodeTextureKey({512, 0, ColourDepthDirect, 0}, {});
    FTextureIdentityCache cache;
    cache.Follow(Vram);
    EXPECT_EQ(cache.Classify(direct, 0, 0, 7, 7, 0, false), 0);
    EXPECT_EQ(cache.Classify(direct, 0, 0, 7, 8, 0, false), 1);
    EXPECT_EQ(cache.Classify(direct, 0, 0, 20, 20, 0, false), 3);
    EXPECT_EQ(cache.Classify(direct, 0, 0, 7, 7, 0, true), 3);
    EXPECT_EQ(cache.Classify(direct, 0, 0, 7, 7, 1, false), 3) << "the widened box leaves the page";

    // A 4-bit key whose palette lies in the port's rows.
    SetPalette(ColourDepthIndex4, std::vector<std::uint16_t>(16, 0x8000), 900);
    cache.Follow(Vram);
    // The key's texel page is not painted by this test. The palette holds semi-transparent colours
    // alone, so it settles the answer without the texels.
    EXPECT_EQ(cache.Classify(EncodeTextureKey({0, 0, ColourDepthIndex4, 0}, {0, 900}), 0, 0, 3, 3, 0, false),
              2);
}

TEST_F(TextureIdentity, AnyWriteEmptiesTheCacheAtTheNextFollow)
{
    SetIndices8();
    SetPalette(ColourDepthIndex8, {0x0000, 0x0421, 0x8421});
    FTextureIdentityCache cache;
    cache.Follow(Vram);
    EXPECT_EQ(cache.Classify(Key8(), 0, 0, 50, 50, 0, false), 1);
    cache.Follow(Vram);
    EXPECT_EQ(cache.Size(), 1u) << "nothing was written";
    const FVram copy = Vram;
    cache.Follow(copy);
    EXPECT_EQ(cache.Size(), 1u) << "a copy answers to the same identity and count";

    // The changed unit lies inside the box already answered, so the kept answer 1 is out of date
    // from here on. It is replaced when Follow notices the write and empties the cache, not by
    // Classify.
    Vram.UploadUntracked(MakeFilledImage(256, 0, 1, 1, 0x0202)); // texels (0, 0) and (1, 0) now use index 2
    EXPECT_EQ(cache.Classify(Key8(), 0, 0, 50, 50, 0, false), 1) << "answers stand until the next Follow";
    cache.Follow(Vram);
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Classify(Key8(), 0, 0, 50, 50, 0, false), 3);

    Vram.WriteRect(MakeFilledImage(0, 1000, 1, 1, 1)); // even a write far away
    cache.Follow(Vram);
    EXPECT_EQ(cache.Size(), 0u);

    // Puts an entry back before another memory is followed. The cache is empty at this point, so
    // without this call the size of 0 below would prove nothing.
    cache.Classify(Key8(), 0, 0, 50, 50, 0, false);
    const FVram other;
    cache.Follow(other);
    EXPECT_EQ(cache.Size(), 0u) << "another memory";
}

} // namespace
} // namespace Varnoth
