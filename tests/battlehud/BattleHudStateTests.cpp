// The HUD state's construction and attach step: the party panels' kinds and the party count, the image
// list and text CLUT uploads, the position records, the party portraits (recoloured, the persona's face,
// the shared portrait, refused blocks), the palette rows with their cycle, the window edge textures and
// the texture-window packets, and the cursor's counters and blink.

#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/formats/PaletteRecolour.h"
#include "core/state/PersonaFace.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/state/PersonaFaceFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Marks an empty party slot. The value 255 is a second way to leave a slot empty, which the
// panel-kind cases cover separately.
constexpr std::uint8_t None = NoCharacter;

// Reads one 16-bit unit, which holds four pixels of a 4-bit picture, so x counts units and not
// pixels. The coordinates are not range-checked: a caller must stay inside video memory.
std::uint16_t Texel(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// The units of a rectangle of video memory, row by row.
std::vector<std::uint16_t> ReadUnits(const FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height)
{
    std::vector<std::uint16_t> units;
    // Row by row is also the order of FVramImage::Units, so a result can be compared directly with
    // an image's units.
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t column = 0; column < width; ++column)
            units.push_back(Texel(vram, x + column, y + row));
    return units;
}

// Portrait frames 97-99 all at u 0 of page (768, 256), each with a CLUT row of its own (500 + slot): the
// slots' pictures then lie at x 768, 774 and 780.
Support::FHudDataSpec PortraitFramesAtU0()
{
    Support::FHudDataSpec spec;
    for (std::int16_t s = 0; s < 3; ++s)
    {
        // Starts from the fixture's own part and changes just two fields, so page and size stay as
        // the fixture has them. The separate CLUT rows let a test read each slot's colours back
        // without another slot having overwritten them.
        FSheetPart part = Support::HudFixturePart(97 + s);
        part.U = 0;
        part.ClutY = static_cast<std::int16_t>(500 + s);
        spec.Frames.push_back({97 + s, {part}});
    }
    return spec;
}

// A portrait of saturated orange (the recolour's target), every pixel colour 1.
FBytes OrangePortrait()
{
    Support::FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = 24;
    picture.Height = 24;
    picture.Pixels.assign(24 * 24, 1);
    picture.Palette.assign(16, 0);
    // Red 31, green 8, blue 0 in the 5-bit colour layout, which gives 0x011F. All pixels use entry
    // 1, so this is the one colour the picture shows.
    picture.Palette[1] = 31 | 8 << 5;
    FBytes bytes = Support::WriteTimPicture(picture);
    // Portraits are found at character * HudPortraitBytes, so the picture is padded with zeros to
    // a full block. Without the padding the portraits joined after it would start too early.
    bytes.resize(HudPortraitBytes, 0);
    return bytes;
}

// Portraits 0 to count - 1: character c's every pixel colour c + 1, character 1's the orange portrait
// when asked.
FBytes MakePortraits(std::int32_t count, bool orangeCharacter1)
{
    // Blocks are joined in character order, and a count below 12 gives data that ends early.
    // Colour c + 1 is never 0, so a drawn portrait differs from blank memory: character 0 fills
    // units with 0x1111 and character 11 with 0xCCCC.
    FBytes all;
    for (std::int32_t c = 0; c < count; ++c)
    {
        const FBytes one = c == 1 && orangeCharacter1
                               ? OrangePortrait()
                               : Support::MakeHudPortraitPicture(static_cast<std::uint8_t>(c),
                                                                 static_cast<std::uint8_t>(c + 1));
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// Cuts out the character's block and decodes it. Both steps are unchecked, so the data must reach
// past that block and the block must be a readable picture.
FTimImage PortraitOf(FByteSpan portraits, std::uint8_t character)
{
    return *ReadTimImage(portraits.subspan(std::size_t{character} * HudPortraitBytes, HudPortraitBytes));
}

// Keeps the tags in the order the uploads arrive, which is how a test sees the tag an image
// finally went out with.
class FRecordingListener : public IHudUploadListener
{
  public:
    void OnHudUpload(const FVramImage& image) override { Tags.push_back(image.Tag); }
    std::vector<std::uint8_t> Tags;
};

// Neutral means code 0 and HudNeutral in all three colour channels of every vertex. It takes a
// span so that whole lists and, through a span of length 1, single pairs can be checked alike.
void ExpectNeutral(std::span<const FHudPrimitivePair> pairs)
{
    for (const FHudPrimitivePair& pair : pairs)
        for (const FGpuPacket& packet : pair.Packets)
        {
            EXPECT_EQ(packet.Code, 0);
            for (const FGpuVertex& vertex : packet.Vertices)
            {
                EXPECT_EQ(vertex.Red, HudNeutral);
                EXPECT_EQ(vertex.Green, HudNeutral);
                EXPECT_EQ(vertex.Blue, HudNeutral);
            }
        }
}

TEST(BattleHudState, IsBuiltWithNeutralPacketsAndBlankTextStrips)
{
    // The state keeps a pointer to this data's sheet, so the data is declared first and outlives
    // it. No attach step runs here: what follows is the constructor's work alone.
    const FBattleHudData data = Support::MakeHudData();
    FVram vram;
    const FBattleHudState state(data, {}, vram);

    EXPECT_EQ(state.Sheet, &data.HudSheet);
    // The count is stored less one, so -1 stands for no party members, as no party has been read
    // yet.
    EXPECT_EQ(state.PartyLast, -1);
    ExpectNeutral(state.Panels[2].Digits.Entries);
    ExpectNeutral(std::span(&state.Panels[0].StatusBar, 1));
    ExpectNeutral(state.Steps.Layout.Entries);
    ExpectNeutral(state.Combo.Buttons.Entries);
    ExpectNeutral(state.Picture.Entries);
    ExpectNeutral(state.Menu.Cursor.Entries);
    ExpectNeutral(std::span(&state.Marker.Quad, 1));
    ExpectNeutral(state.Flight.List.Entries);
    ExpectNeutral(state.TextureWindows);
    ExpectNeutral(state.Windows[6].Corners.Entries);
    ExpectNeutral(state.Windows[6].Edges[3]);
    ExpectNeutral(std::span(&state.Windows[6].Body, 1));
    // The message entries know their image places from the start, hidden.
    for (std::size_t i = 0; i < state.Entries.size(); ++i)
    {
        // Two entries share each 13-row strip and are told apart by their plane: entries 4 and 5
        // both lie at y 26, in planes 0 and 1. The strips are as tall as the entry images, so
        // neighbours touch without overlapping.
        EXPECT_EQ(state.Entries[i].ImageX, 960) << i;
        EXPECT_EQ(state.Entries[i].ImageY, 13 * static_cast<std::int16_t>(i / 2)) << i;
        EXPECT_EQ(state.Entries[i].Plane, i & 1) << i;
        EXPECT_EQ(state.Entries[i].Shown, 0) << i;
    }

    for (const FVramImage& image : state.EntryImages)
    {
        // Width is in 16-bit units, as the 60 * 13 units of the buffer show.
        EXPECT_EQ(image.Width, 60);
        EXPECT_EQ(image.Height, 13);
        EXPECT_EQ(image.Units, std::vector<std::uint16_t>(60 * 13, 0));
    }
    for (const FVramImage& image : state.Digits)
    {
        EXPECT_EQ(image.Width, 6);
        EXPECT_EQ(image.Height, 13);
        EXPECT_EQ(image.Units, std::vector<std::uint16_t>(6 * 13, 0));
    }
    EXPECT_EQ(state.BlankDigit.Width, 6);
    EXPECT_EQ(state.BlankDigit.Units.size(), 6u * 13u);
}

TEST(BattleHudState, PanelKindsAndPartyCountFollowThePartyAndItsGear)
{
    struct FCase
    {
        std::array<std::uint8_t, 3> Party;
        std::array<bool, 3> InGear;
        std::array<std::uint8_t, 3> Kinds;
        // Occupied slots less one, not the index of the last occupied slot: a lone member in slot
        // 1 gives 0, and members in slots 0 and 2 give 1.
        std::int8_t PartyLast;
    };
    // Kind 0 is an empty slot, 1 a character on foot and 2 a character in its gear, with character
    // 7 as the exception.
    const FCase cases[] = {
        {{0, 1, 2}, {false, false, false}, {1, 1, 1}, 2},
        {{0, 7, None}, {true, true, false}, {2, 1, 0}, 1}, // character 7 in its gear keeps kind 1
        {{None, 3, None}, {false, true, false}, {0, 2, 0}, 0},
        {{None, None, None}, {false, false, false}, {0, 0, 0}, -1},
        {{0, 255, 2}, {false, false, false}, {1, 0, 1}, 1}, // 255 is empty too: no portrait read for it
    };
    for (const FCase& c : cases)
    {
        // The last argument holds back the fixture's Begin. The attach step reads the party and
        // gear, so the gear flags have to be set before it runs.
        Support::FHudFixture fixture(c.Party, {}, false);
        for (std::uint8_t s = 0; s < 3; ++s)
            if (c.InGear[s])
                fixture.Rules.SetInGear(s, true);
        fixture.Begin();
        const FBattleHudState& state = fixture.State();
        for (std::size_t s = 0; s < 3; ++s)
            EXPECT_EQ(state.Panels[s].Kind, c.Kinds[s]) << int{c.Party[0]} << " slot " << s;
        EXPECT_EQ(state.PartyLast, c.PartyLast) << int{c.Party[0]};
        EXPECT_EQ(state.Fault, 0);
    }
}

TEST(BattleHudState, AttachUploadsTheImageListAndTheTextCluts)
{
    // With default arguments the fixture begins the HUD itself, so the uploads have already
    // happened when the memory is read.
    Support::FHudFixture fixture;
    EXPECT_EQ(ReadUnits(fixture.Vram, 640, 256, 4, 2), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const std::vector<std::uint16_t> cluts(fixture.Data.TextCluts.begin(), fixture.Data.TextCluts.end());
    EXPECT_EQ(ReadUnits(fixture.Vram, 0, 496, 32, 1), cluts);
    // A CLUT word is y << 6 | x >> 4. Row 496 gives 0x7C00 at x 0 and 0x7C01 at x 16: the 32
    // uploaded units are two 16-colour CLUTs side by side.
    EXPECT_EQ(fixture.State().ClutA, 0x7C00);
    EXPECT_EQ(fixture.State().ClutB, 0x7C01);
}

TEST(BattleHudState, UploadsKeepAnImagesOwnTagAndTellTheListener)
{
    const FBattleHudData data = Support::MakeHudData();
    FVram vram;
    FBattleHudState state(data, {}, vram);
    FRecordingListener listener;
    state.Listener = &listener;

    FVramImage image;
    image.X = 100;
    image.Y = 20;
    image.Width = 2;
    image.Height = 1;
    image.Units = {5, 6};
    // The image has no tag of its own yet, so the one passed in is used. The second upload passes
    // the same tag, but the image's own 9 wins.
    state.UploadImage(image, HudUploadTag::Portrait);
    image.Tag = 9;
    image.Units = {7, 8};
    state.UploadImage(image, HudUploadTag::Portrait);

    EXPECT_EQ(listener.Tags, (std::vector<std::uint8_t>{HudUploadTag::Portrait, 9}));
    // Both uploads go to the same place, so finding 7 and 8 shows that the later one replaced the
    // earlier.
    EXPECT_EQ(ReadUnits(vram, 100, 20, 2, 1), (std::vector<std::uint16_t>{7, 8}));
}

TEST(BattleHudState, PositionRecordsTakeTheRingValuesOfTheSlotsCharacters)
{
    Support::FHudFixture fixture({0, 7, None}, {}, false);
    // Three different values make it visible which one a record took. Character 0 and the empty
    // slot take the first, character 7 the second, and all three records end with the third. They
    // must be in place before Begin, which fills the records.
    fixture.Data.Tables.RingValues = {11, 22, 33};
    fixture.Begin();
    const auto& positions = fixture.State().Steps.Positions;
    EXPECT_EQ(positions[0].Values, (std::array<std::uint32_t, 2>{11, 33}));
    EXPECT_EQ(positions[1].Values, (std::array<std::uint32_t, 2>{22, 33}));
    EXPECT_EQ(positions[2].Values, (std::array<std::uint32_t, 2>{11, 33}));
}

// The portraits lie at their frames' texture places plus 6 halfwords a slot. The texture x of a 4-bit
// part is its page's x plus u >> 4 (FSpriteSheet::DescribeFrame): with frames 97-99 at u 0 the slots land
// at 768, 774 and 780, six halfwords apart as the three 24-pixel pictures need; the fixture's frames at u
// 0, 24 and 48 name 768, 769 and 771 and put them at 768, 775 and 783 (four texels a unit would name 768,
// 774 and 780, and 768, 780 and 792 with the slots' halfwords).
TEST(BattleHudState, PortraitsLieAtTheirFramesPlacesSixHalfwordsASlot)
{
    struct FCase
    {
        bool FramesAtU0;
        std::array<std::int32_t, 3> X;
    };
    for (const FCase& c : {FCase{true, {768, 774, 780}}, FCase{false, {768, 775, 783}}})
    {
        Support::FHudFixture fixture({0, 1, 2}, c.FramesAtU0 ? PortraitFramesAtU0() : Support::FHudDataSpec{},
                                     false);
        // Replaces the fixture's portraits before the attach step reads them. Characters 0 to 2
        // then have pixel colours 1 to 3, so a portrait in the wrong slot shows up as a wrong
        // colour.
        fixture.Data.PortraitPictures = MakePortraits(12, false);
        fixture.Begin();
        for (std::size_t s = 0; s < 3; ++s)
        {
            // Four equal 4-bit pixels share a unit, so slot 2, with colour 3, reads 0x3333. The
            // check takes the picture's leftmost column of units over its 24 rows.
            const auto colour = static_cast<std::uint16_t>(0x1111 * (s + 1));
            EXPECT_EQ(ReadUnits(fixture.Vram, c.X[s], 256, 1, 24), std::vector<std::uint16_t>(24, colour))
                << c.FramesAtU0 << " slot " << s;
        }
        EXPECT_EQ(fixture.State().Fault, 0);
    }
}

TEST(BattleHudState, PortraitsFollowTheCharacterOptions)
{
    enum class EPicture
    {
        Plain,
        Recoloured,
        Persona,
    };
    struct FCase
    {
        std::uint8_t Character;
        FTextCodeOptions Options;
        bool PersonaFace;
        EPicture Expected;
    };
    // The third option byte recolours character 1. The fourth gives character 0 the persona's
    // face, but only together with the third and only when the data has a face. Character 2 stays
    // plain with both set, which shows that the options are tied to those characters.
    const FCase cases[] = {
        {1, {0, 0, 1, 0}, true, EPicture::Recoloured},
        {1, {0, 0, 0, 1}, true, EPicture::Plain},
        {0, {0, 0, 1, 1}, true, EPicture::Persona},
        {0, {0, 0, 0, 1}, false, EPicture::Plain}, // no face in the data
        {0, {0, 0, 1, 0}, true, EPicture::Plain},
        {2, {0, 0, 1, 1}, true, EPicture::Plain},
    };
    const FBytes face = Support::MakePersonaFaceFile();
    for (const FCase& c : cases)
    {
        Support::FHudFixture fixture({c.Character, None, None}, PortraitFramesAtU0(), false);
        // Character 1 gets the orange portrait here, because a recolour that found none of its
        // target colour would leave nothing to tell apart.
        fixture.Data.PortraitPictures = MakePortraits(12, true);
        if (c.PersonaFace)
            fixture.Data.PersonaFace = face;
        // The rules state is given a pointer to the case's options, and the cases outlive the
        // fixture. It is set before Begin, when the portraits are chosen.
        fixture.RulesState().CharacterOptionBytes = &c.Options;
        fixture.Begin();

        const FTimImage plain = PortraitOf(fixture.Data.PortraitPictures, c.Character);
        FTimImage expected = plain;
        if (c.Expected == EPicture::Recoloured)
        {
            RecolourIndexedImage(expected);
            // Guards the comparison below: if the recolour changed nothing, the expected picture
            // would equal the plain one and the case would prove nothing.
            ASSERT_NE(expected.Clut->Units, plain.Clut->Units);
        }
        else if (c.Expected == EPicture::Persona)
            expected = *LoadPersonaFaceSmall(face);

        const FVramImage& picture = expected.Picture;
        // The character sits in slot 0, so its picture is at (768, 256) and its colours are in row
        // 500. A recolour alters the CLUT, so both places are compared.
        EXPECT_EQ(ReadUnits(fixture.Vram, 768, 256, picture.Width, picture.Height), picture.Units)
            << int{c.Character} << " " << static_cast<int>(c.Expected);
        // Taken from the expected picture, so that a palette is compared over its whole length
        // whatever its size.
        const auto clutWidth = static_cast<std::int32_t>(expected.Clut->Units.size());
        EXPECT_EQ(ReadUnits(fixture.Vram, 0, 500, clutWidth, 1), expected.Clut->Units)
            << int{c.Character} << " " << static_cast<int>(c.Expected);
        EXPECT_EQ(fixture.State().Fault, 0);
    }
}

TEST(BattleHudState, TheSharedPortraitStandsForSlots1And2)
{
    Support::FHudFixture fixture({0, 1, 2}, PortraitFramesAtU0(), false);
    fixture.Data.PortraitPictures = MakePortraits(12, false);
    // With this set, slots 1 and 2 show character 11's portrait in place of those of characters 1
    // and 2, while slot 0 keeps its own.
    fixture.RulesState().FixedCompanions = 1;
    fixture.Begin();
    // Character 11 has pixel colour 12, hence 0xCCCC in both companion slots.
    const std::array<std::uint16_t, 3> pixels{0x1111, 0xCCCC, 0xCCCC};
    // Read from CLUT entry 1. The values follow (c + 1) << 10 | 1: 0x0401 for character 0 and
    // 0x3001 for character 11. They show that the colours were switched along with the pixels.
    const std::array<std::uint16_t, 3> firstColours{0x0401, 0x3001, 0x3001}; // characters 0, 11, 11
    for (std::size_t s = 0; s < 3; ++s)
    {
        EXPECT_EQ(Texel(fixture.Vram, 768 + 6 * static_cast<std::int32_t>(s), 256), pixels[s]) << s;
        EXPECT_EQ(Texel(fixture.Vram, 1, 500 + static_cast<std::int32_t>(s)), firstColours[s]) << s;
    }
}

TEST(BattleHudState, AShortOrBadPortraitBlockStopsThePortraitsWithFault3)
{
    struct FCase
    {
        std::string Name;
        std::int32_t PortraitCount;
        std::array<std::uint8_t, 3> Party;
        bool Shared;
        bool BreakCharacter1;
        std::uint8_t Fault;
        std::array<bool, 3> Uploaded;
    };
    // Slots are handled in order and the first bad block ends the work: with character 1 broken,
    // slot 2 stays empty although its own block is good. Eleven blocks end at character 10, one
    // short of the shared portrait. An empty party needs no block, so even empty data raises no
    // fault.
    const FCase cases[] = {
        {"whole", 12, {0, 1, 2}, false, false, 0, {true, true, true}},
        {"short for character 2", 2, {0, 1, 2}, false, false, HudFault::OutOfRange, {true, true, false}},
        {"shared portrait missing", 11, {0, 1, 2}, true, false, HudFault::OutOfRange, {true, false, false}},
        {"character 1 not a picture", 12, {0, 1, 2}, false, true, HudFault::OutOfRange, {true, false, false}},
        {"nobody", 0, {None, None, None}, false, false, 0, {false, false, false}},
    };
    for (const FCase& c : cases)
    {
        Support::FHudFixture fixture(c.Party, PortraitFramesAtU0(), false);
        fixture.Data.PortraitPictures = MakePortraits(c.PortraitCount, false);
        // Clears the first byte of the second block, the start of the TIM identifier, so the block
        // has its full length but cannot be read as a picture.
        if (c.BreakCharacter1)
            fixture.Data.PortraitPictures[HudPortraitBytes] = 0;
        fixture.RulesState().FixedCompanions = c.Shared ? 1 : 0;
        fixture.Begin();
        EXPECT_EQ(fixture.State().Fault, c.Fault) << c.Name;
        // Portrait pixels are never 0 here, so a nonzero first unit means that the slot's portrait
        // was uploaded.
        for (std::size_t s = 0; s < 3; ++s)
            EXPECT_EQ(Texel(fixture.Vram, 768 + 6 * static_cast<std::int32_t>(s), 256) != 0, c.Uploaded[s])
                << c.Name << " slot " << s;
    }
}

// The fixture's frame 92 has its CLUT at (0, 492): the palette rows are rows 491, 492, 490 and 489, each
// filled beforehand with a value per column.
class FPaletteRows : public testing::Test
{
  protected:
    // Listed in the order in which the state keeps its rows and status CLUTs, not in order of
    // position. The index is therefore shared between this array and both of those.
    static constexpr std::array<std::int32_t, 4> Rows{491, 492, 490, 489};

    void SetUp() override
    {
        // Has to come before Begin, which copies these rows. A value names its row and column: row
        // 491 holds 1001 at column 1, and row 492 holds 2198 at column 198.
        for (std::size_t i = 0; i < Rows.size(); ++i)
            for (std::int32_t x = 0; x < 200; ++x)
                Fixture.Vram
                    .Texels[static_cast<std::size_t>(Rows[i]) * VramWidth + static_cast<std::size_t>(x)] =
                    static_cast<std::uint16_t>(1000 * (i + 1) + static_cast<std::size_t>(x));
        Fixture.Begin();
    }

    Support::FHudFixture Fixture{{0, 1, 2}, PortraitFramesAtU0(), false};
};

TEST_F(FPaletteRows, AreFourCopiesOfTheRowsAroundFrame92sClut)
{
    const FBattleHudState& state = Fixture.State();
    EXPECT_EQ(state.PaletteFrame.ClutY, 492);
    // These are CLUT words for x 0, so the column part is zero and the row alone is shifted into
    // place.
    EXPECT_EQ(state.StatusCluts, (std::array<std::uint16_t, 4>{491 << 6, 492 << 6, 490 << 6, 489 << 6}));
    for (std::size_t i = 0; i < Rows.size(); ++i)
    {
        const FVramImage& row = state.Palette.Rows[i];
        // The copied stretch is columns 1 to 198, leaving out column 0.
        EXPECT_EQ(row.X, 1);
        EXPECT_EQ(row.Y, Rows[i]);
        EXPECT_EQ(row.Width, 198);
        EXPECT_EQ(row.Height, 1);
        // The copies lie end to end, so copy 2 of row 491 takes values 396 to 593 and runs from
        // 1001 to 1198. An upload starting at the highest offset, 196, ends at value 393, inside
        // the second copy, and so needs no wrapping.
        for (std::size_t copy = 0; copy < 4; ++copy)
        {
            EXPECT_EQ(state.Palette.Values[i][198 * copy], static_cast<std::uint16_t>(1000 * (i + 1) + 1))
                << i;
            EXPECT_EQ(state.Palette.Values[i][198 * copy + 197],
                      static_cast<std::uint16_t>(1000 * (i + 1) + 198))
                << i;
        }
    }
}

TEST_F(FPaletteRows, CycleByFourEntriesEverySecondCall)
{
    FBattleHudState& state = Fixture.State();
    // The offsets the uploads start at, read back from row 491's first cycled entry (column 1).
    std::vector<std::int32_t> offsets;
    // Odd calls upload and even calls do not, so 102 calls give 51 uploads: one full round of 50
    // offsets and the start of the next.
    for (int call = 1; call <= 102; ++call)
    {
        const std::uint16_t before = Texel(Fixture.Vram, 1, 491);
        // Clears the entry so that an upload can be told from a call that did nothing, even if the
        // upload would write the same value again.
        Fixture.Vram.Texels[491 * VramWidth + 1] = 0;
        state.StepPaletteCycle();
        const std::uint16_t after = Texel(Fixture.Vram, 1, 491);
        if (call % 2 == 0)
        {
            EXPECT_EQ(after, 0) << "call " << call;
            // No upload refilled the entry, so the test puts its value back to leave the row whole
            // for the next call.
            Fixture.Vram.Texels[491 * VramWidth + 1] = before;
            continue;
        }
        // Column 1 held 1001 at first, so the difference is the offset: 1005 means 4. At that
        // offset column 198 of row 492 shows 2001 + 201 % 198 = 2004.
        offsets.push_back(after - 1001);
        // The row rotates as a whole: entry 198 takes the value after the offset's last.
        EXPECT_EQ(Texel(Fixture.Vram, 198, 492), 2001 + (offsets.back() + 197) % 198) << "call " << call;
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t offset = 0; offset <= 196; offset += 4)
        expected.push_back(offset);
    // The step after 196 would be 200, past the 198 entries. The cycle starts again at 0 and does
    // not carry on at 200 - 198 = 2.
    expected.push_back(0);
    EXPECT_EQ(offsets, expected);
}

TEST(BattleHudState, EdgeTexturesAndTextureWindowPackets)
{
    // Begin is held back because the attach step copies the edge textures out of video memory, so
    // their pixels must be there first.
    Support::FHudFixture fixture({0, 1, 2}, {}, false);
    // Frames 75 and 80 (8 x 8, 4-bit, u 88 and 128, v 16 of page (640, 256)) name texture places (645, 272)
    // and (648, 272): two units by eight rows each, copied to (960, 52) and (968, 52).
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 2; ++x)
        {
            // The value tells frame, row and column apart, so a shifted or swapped copy would not
            // match.
            fixture.Vram.Texels[static_cast<std::size_t>(272 + y) * VramWidth + 645 + x] =
                static_cast<std::uint16_t>(0x100 + 16 * y + x);
            fixture.Vram.Texels[static_cast<std::size_t>(272 + y) * VramWidth + 648 + x] =
                static_cast<std::uint16_t>(0x200 + 16 * y + x);
        }
    fixture.Begin();
    const FBattleHudState& state = fixture.State();
    EXPECT_EQ(ReadUnits(fixture.Vram, 960, 52, 2, 8), ReadUnits(fixture.Vram, 645, 272, 2, 8));
    EXPECT_EQ(ReadUnits(fixture.Vram, 968, 52, 2, 8), ReadUnits(fixture.Vram, 648, 272, 2, 8));
    // Ties the copy to a known value: row 7, column 1 of frame 80 is 0x200 + 0x70 + 1. Comparing
    // the two areas alone would also succeed if both were blank.
    EXPECT_EQ(Texel(fixture.Vram, 969, 59), 0x271);

    struct FCase
    {
        std::int32_t TextureX, TextureY, U, V;
        std::uint32_t DrawMode, TextureWindow;
    };
    // Pages 15 (the copies) and 10 with bit 4 (row 256); windows of 8 x 8 (masks 31, 31) at (u, v) / 8.
    const FCase cases[] = {
        {960, 52, 0, 52, 0xE100000F, 0xE20303FF},    // frame 75 moved
        {968, 52, 32, 52, 0xE100000F, 0xE20313FF},   // frame 80 moved
        {646, 272, 104, 16, 0xE100001A, 0xE20137FF}, // frame 77
        {647, 272, 112, 16, 0xE100001A, 0xE2013BFF}, // frame 78
    };
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FHudFramePlace& place = state.EdgePlaces[k];
        EXPECT_EQ(place.TextureX, cases[k].TextureX) << k;
        EXPECT_EQ(place.TextureY, cases[k].TextureY) << k;
        EXPECT_EQ(place.U, cases[k].U) << k;
        EXPECT_EQ(place.V, cases[k].V) << k;
        // The four packets fill two pairs in the order of the edge places: the moved frames 75 and
        // 80 in the first pair, 77 and 78 in the second.
        const FGpuPacket& packet = state.TextureWindows[k / 2].Packets[k % 2];
        EXPECT_EQ(packet.Code, HudDrawModeCode) << k;
        EXPECT_EQ(packet.DrawMode, cases[k].DrawMode) << k;
        EXPECT_EQ(packet.TextureWindow, cases[k].TextureWindow) << k;
    }
}

TEST(BattleHudState, TextureWindowMasksAreTheNegatedSizesInEightTexelSteps)
{
    FHudFramePlace place;
    // The offsets are whole steps of eight texels, so 248 and 255 both give 31, the largest value
    // five bits hold.
    place.U = 248;
    place.V = 255;
    place.Width = 32;
    place.Height = 64;
    // Offsets 31, 31; masks -4 and -8 in five bits: 28 and 24.
    EXPECT_EQ(HudTextureWindowWord(place), 0xE2000000u | 31u << 15 | 31u << 10 | 24u << 5 | 28u);
    place.Width = 0;
    place.Height = 4; // below one step: no mask
    // A height of 4 is 4 / 8 = 0 steps, and zero negated is still zero. The low ten bits hold both
    // masks, so the offsets left from above do not matter here.
    EXPECT_EQ(HudTextureWindowWord(place) & 0x3FF, 0u);
}

TEST(BattleHudState, CursorCountersAndBlink)
{
    const FBattleHudData data = Support::MakeHudData();
    FVram vram;
    FBattleHudState state(data, {}, vram);
    state.Marker.Shown = 1;
    state.Marker.Shade = 0;

    struct FPoint
    {
        int Step;
        std::int32_t Blink;
        std::uint8_t Down;
    };
    // The shade climbs by 4 a step to 128 at step 32 and falls back to 0 at step 64. The direction
    // flag changes on the step after each end, so it is still 0 at the peak and still 1 at the
    // bottom.
    const FPoint points[] = {
        {1, 4, 0}, {31, 124, 0}, {32, 128, 0}, {33, 124, 1}, {63, 4, 1}, {64, 0, 1}, {65, 4, 0}, {66, 8, 0},
    };
    int step = 0;
    for (const FPoint& point : points)
    {
        // The step count carries over from one point to the next, so the points must be listed in
        // rising order.
        while (step < point.Step)
        {
            state.StepCursor();
            ++step;
        }
        EXPECT_EQ(state.Marker.Shade, point.Blink) << "step " << step;
        EXPECT_EQ(state.Marker.ShadeDown, point.Down) << "step " << step;
    }
    // Each step adds 6 to an eight-bit count: 66 * 6 = 396 wraps to 140. The spin count rises by 1
    // a step.
    EXPECT_EQ(state.Flight.PendingFrames, static_cast<std::uint8_t>(66 * 6));
    EXPECT_EQ(state.Flight.PendingSpins, 66);

    // With the blink off only the counters move.
    state.Marker.Shown = 0;
    // The shade stays at the 8 it reached at step 66, while the spin count moves on to 67.
    state.StepCursor();
    EXPECT_EQ(state.Marker.Shade, 8);
    EXPECT_EQ(state.Flight.PendingSpins, 67);
}

} // namespace
} // namespace Varnoth
