/*
 * Checks how a message font is assembled from a disc image: glyphs and name tables come from two
 * packed files, the extra glyph and the palettes from the executable, and a catalogue may add
 * button glyphs, a marked symbol and proportional widths. LoadFromDisc opens a built disc and runs
 * LoadMessageFont on it, while a few cases hand bytes straight to MakeMessageFont. A font sheet
 * and text overrides then change what the disc supplied. Faults in needed data come back as error
 * text, whereas a catalogue that does not match only leaves its extras out.
 */
#include "core/text/MesFont.h"

#include "core/formats/Lzss.h"
#include "core/text/MessageCodec.h"
#include "tests/support/text/FakeTextInputs.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr auto One = Support::OneByteFontCode;

struct FLoaded
{
    Support::FOpenedGameDisc Opened;
    TResult<FMesFont> Font;
};

// Throws if the disc itself cannot be opened, because GoogleTest's ASSERT macros work only in
// functions that return void; the framework reports the exception as a failure of the running
// test. A failed font load is not thrown but returned, so that callers can check its error text.
FLoaded LoadFromDisc(const Support::FGameDiscBuilder& builder, const FMesFontCatalogue& catalogue = {},
                     const FMesFontInputs& inputs = {})
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    TResult<FMesFont> font =
        LoadMessageFont(opened->Disc, opened->Index, opened->Executable, catalogue, inputs);
    // The disc is moved out only now because the load above still reads from it.
    return FLoaded{std::move(*opened), std::move(font)};
}

TEST(LoadMessageFont, ReadsTheFontTheNameTablesAndThePalettesFromTheDisc)
{
    const Support::FFontFileLayout layout;
    const Support::FFontExecutableTables exe;
    const FLoaded loaded = LoadFromDisc(
        Support::MakeFontDisc(Support::BuildMesFontFile(layout), Support::MakeTestNameTables(), exe));
    ASSERT_TRUE(loaded.Font) << loaded.Font.ErrorText();
    const FMesFont& font = *loaded.Font;
    EXPECT_EQ(font.GlyphRows(One(60)), Support::GlyphOfLayout(layout, One(60)));
    EXPECT_EQ(font.ExtraGlyph(), *exe.ExtraGlyph);
    EXPECT_EQ(font.TextCluts(), *exe.Cluts);
    EXPECT_EQ(font.NameTables().TableCount(), 28u);
    EXPECT_EQ(DecodeMessageText(font.NameTables().GetMessage(12, 0)), "Name 12");
    EXPECT_EQ(font.NameTables().GetNameEntry(1).size(), 2u);
    // The built-in catalogue knows no real disc's data: fixed widths, no button glyphs, no marked symbol.
    EXPECT_FALSE(font.IsProportional());
    EXPECT_EQ(font.ButtonGlyphFlags(), 0);
    EXPECT_EQ(font.MarkedCode(), std::nullopt);
}

TEST(LoadMessageFont, TheCatalogueFindsButtonsAndTheMarkedSymbol)
{
    const Support::FFontFileLayout layout;
    const FLoaded loaded =
        LoadFromDisc(Support::MakeFontDisc(Support::BuildMesFontFile(layout), Support::MakeTestNameTables()),
                     Support::MakeTestCatalogue(layout, 150));
    ASSERT_TRUE(loaded.Font) << loaded.Font.ErrorText();
    EXPECT_EQ(loaded.Font->ButtonGlyphFlags(), 0x0F);
    // Code 127 is 0x7F, the glyph that message text writes as {Cross}.
    EXPECT_EQ(loaded.Font->ButtonOfGlyph(One(127)), EPadButton::Cross);
    EXPECT_EQ(loaded.Font->MarkedCode(), 150);
}

TEST(LoadMessageFont, ProportionalWidthsWhenTheExecutablesTableAreaIsKnown)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t FirstCode;
    };
    // A first code past 256 reads only the 256 draw widths the table has.
    for (const FCase& c :
         {FCase{"first code 16", 16}, FCase{"first code 0", 0}, FCase{"first code 300", 300}})
    {
        SCOPED_TRACE(c.Name);
        Support::FFontFileLayout layout;
        layout.FirstCode = c.FirstCode;
        // One-byte glyphs end before code 254, since FE and FF start two-byte codes. First code 16
        // leaves 238 glyphs and 0 leaves 254, while 300 would make the difference negative and so
        // gets 0.
        layout.OneByteGlyphs = c.FirstCode < 254 ? 254 - c.FirstCode : 0;
        Support::FFontExecutableTables exe;
        exe.FirstCode = c.FirstCode;
        exe.Proportional = Support::MakeTestProportionalTables(c.FirstCode, 3);
        const Support::FGameDiscBuilder disc =
            Support::MakeFontDisc(Support::BuildMesFontFile(layout), Support::MakeTestNameTables(), exe);
        const TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(disc);
        ASSERT_TRUE(opened) << opened.ErrorText();
        const FMesFontCatalogue catalogue =
            Support::MakeTestCatalogue(layout, std::nullopt, &opened->Executable);
        const TResult<FMesFont> font =
            LoadMessageFont(opened->Disc, opened->Index, opened->Executable, catalogue);
        ASSERT_TRUE(font) << font.ErrorText();
        ASSERT_TRUE(font->IsProportional());
        EXPECT_EQ(font->WidthTable(), exe.Proportional->Widths);
        // The draw widths are the plain widths with the codes below FirstCode replaced by
        // LowWidths. With first code 16 only entries 0 to 15 change, with 0 none do, and with 300
        // the 256 low widths replace the whole table.
        std::array<std::uint8_t, 256> draw = exe.Proportional->Widths;
        std::copy(exe.Proportional->LowWidths.begin(), exe.Proportional->LowWidths.end(), draw.begin());
        EXPECT_EQ(font->DrawWidthTable(), draw);
        EXPECT_EQ(exe.Proportional->LowWidths.size(), std::min<std::size_t>(c.FirstCode, 256));
        // The width class comes from the plain table, not the draw table: with first code 300,
        // entry 70 of the draw table holds a low width instead.
        EXPECT_EQ(font->GlyphWidthClass(One(70)), exe.Proportional->Widths[70]);

        // Another executable's area, or none at all, leaves the font fixed.
        FMesFontCatalogue other = catalogue;
        // Whichever digit comes first, this swaps it for a different one, so the digest can no
        // longer match.
        other.ProportionalWidthDigest[0] = other.ProportionalWidthDigest[0] == '0' ? '1' : '0';
        EXPECT_FALSE(
            LoadMessageFont(opened->Disc, opened->Index, opened->Executable, other)->IsProportional());
    }

    // An executable loaded above the width tables cannot be proportional, whatever the catalogue says.
    Support::FFontExecutableTables exe;
    // The executable covers 0x80040000 up to 0x80050400, which still holds the palettes and the
    // extra glyph. The load therefore has to succeed, with fixed widths in place of an error.
    const FBootExecutable high = Support::MakeFontExecutable(exe, 0x80040000, 0x10400);
    FMesFontCatalogue catalogue;
    catalogue.ProportionalWidthDigest = std::string(40, 'a');
    const TResult<FMesFont> font =
        MakeMessageFont(Support::BuildMesFontFile(), Support::MakeTestNameTables(), high, catalogue);
    ASSERT_TRUE(font) << font.ErrorText();
    EXPECT_FALSE(font->IsProportional());
}

TEST(LoadMessageFont, EachFailureOnce)
{
    const FBytes font = Support::BuildMesFontFile();
    const FBytes names = Support::MakeTestNameTables();
    FBytes pastHeader = font;
    // Puts the largest 16-bit value into the header at bytes 2 and 3, which sends the glyphs past
    // the end of the font.
    StoreU16Le(pastHeader.data() + 2, 0xFFFF);
    const FBytes notLzss = {0x10, 0x00, 0x00, 0x00, 0xFF};
    FBytes notLzssSector = notLzss;
    notLzssSector.resize(2048, 0); // as the disc's sectors deliver it

    struct FCase
    {
        const char* Name;
        Support::FGameDiscBuilder Disc;
        std::string Error;
    };
    std::vector<FCase> cases;
    {
        Support::FGameDiscBuilder disc;
        disc.Executable() = Support::FGameExecutableBuilder(Support::GameLoadAddress, Support::FontTextBytes);
        disc.AddIndexedFile(2, 7, Support::PackForDisc(names));
        cases.push_back({"no font file", disc, "the disc lacks file 6 of directory 1"});
    }
    {
        Support::FGameDiscBuilder disc;
        disc.Executable() = Support::FGameExecutableBuilder(Support::GameLoadAddress, Support::FontTextBytes);
        disc.AddIndexedFile(1, 6, Support::PackForDisc(font));
        cases.push_back({"no name tables", disc, "the disc lacks file 7 of directory 1"});
    }
    {
        // A record that holds no bytes is no file either.
        Support::FGameDiscBuilder disc = Support::MakeFontDisc(font, names);
        disc.SetIndexRecord(1, 6, FDiscFileRecord{40, 0});
        cases.push_back({"an empty font record", disc, "the disc lacks file 6 of directory 1"});
    }
    {
        Support::FGameDiscBuilder disc = Support::MakeFontDisc(font, names);
        disc.AddIndexedFile(1, 6, notLzss);
        // The expected text is taken from the decompressor itself, so the case checks that the
        // loader hands the error on unchanged, whatever its wording.
        cases.push_back(
            {"a font that is no LZSS stream", disc, std::string(DecompressLzss(notLzssSector).ErrorText())});
    }
    {
        Support::FGameDiscBuilder disc = Support::MakeFontDisc(FBytes(8, 0), names);
        cases.push_back({"a font of 8 bytes", disc, "the message font is too short"});
    }
    {
        // The text ends at 0x800501D0: the palettes are there, the extra glyph is not.
        Support::FGameDiscBuilder disc = Support::MakeFontDisc(font, names);
        Support::FFontExecutableTables layout;
        layout.ExtraGlyph.reset();
        // The size follows from the load address: 0x80010000 + 0x401D0 = 0x800501D0. The extra
        // glyph is reset above so that WriteFontTables has none to place beyond that end.
        disc.Executable() = Support::FGameExecutableBuilder(Support::GameLoadAddress, 0x401D0);
        Support::WriteFontTables(disc.Executable(), layout);
        cases.push_back({"no extra glyph in the executable", disc, "the message font is too short"});
    }
    {
        Support::FGameDiscBuilder disc = Support::MakeFontDisc(pastHeader, names);
        cases.push_back({"a header past the font", disc, "the message font's glyphs lie outside it"});
    }
    {
        // The first word claims 9 tables. Their offsets alone would need 4 + 4 * 9 = 40 bytes, and
        // the file has 8.
        Support::FGameDiscBuilder disc =
            Support::MakeFontDisc(font, {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        cases.push_back(
            {"name tables past their file", disc, "the kernel's name table list runs past its file"});
    }
    {
        // Both files are bad here, which pins the order of the checks: callers see the font's
        // error, not that of the name tables.
        Support::FGameDiscBuilder disc =
            Support::MakeFontDisc(FBytes(8, 0), {0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        cases.push_back({"the font's fault comes first", disc, "the message font is too short"});
    }
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FLoaded loaded = LoadFromDisc(c.Disc);
        EXPECT_EQ(loaded.Font.ErrorText(), c.Error);
    }

    // A record past the disc's end: the sector reader's error comes through.
    Support::FGameDiscBuilder far = Support::MakeFontDisc(font, names);
    // Opening the disc does not check where the records point, so the bad one shows up only when
    // the font is read.
    far.SetIndexRecord(1, 6, {900000, 4096});
    const TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(far);
    ASSERT_TRUE(opened);
    const TResult<FBytes> direct = ReadIndexedFileSectors(opened->Disc, {900000, 4096});
    ASSERT_FALSE(direct);
    EXPECT_EQ(LoadMessageFont(opened->Disc, opened->Index, opened->Executable).ErrorText(),
              direct.ErrorText());

    // An executable loaded above the palettes holds the extra glyph but not them.
    Support::FFontExecutableTables noPalettes;
    noPalettes.Cluts.reset();
    // This executable covers 0x800501A0 up to 0x800502A0. The palettes lie below its start, so
    // they are reset above and not written.
    const FBootExecutable high = Support::MakeFontExecutable(noPalettes, 0x800501A0, 0x100);
    EXPECT_EQ(MakeMessageFont(font, names, high).ErrorText(), "the executable lacks the text's CLUTs");
}

TEST(LoadMessageFont, TheFontSheetChangesGlyphsAndWidthsLast)
{
    const Support::FFontFileLayout layout;
    Support::FFakeFontSheet sheet;
    FGlyphRows rows{};
    rows.fill(0x0FF0);
    // Code 70 gets both new rows and a new width, and the width 9 must hold although this font is
    // not proportional. The inputs only point to the sheet, so it has to outlive the load.
    sheet.Glyphs = {{One(70), rows}, {One(5), rows}};
    sheet.Widths = {{One(70), 9}};
    FMesFontInputs inputs;
    inputs.FontSheet = &sheet;
    const FLoaded loaded = LoadFromDisc(
        Support::MakeFontDisc(Support::BuildMesFontFile(layout), Support::MakeTestNameTables()), {}, inputs);
    ASSERT_TRUE(loaded.Font) << loaded.Font.ErrorText();
    EXPECT_EQ(loaded.Font->GlyphRows(One(70)), rows);
    EXPECT_EQ(loaded.Font->GlyphWidthClass(One(70)), 9);
    EXPECT_FALSE(loaded.Font->GlyphRows(One(5))) << "a code the font lacks is passed over";
}

TEST(LoadMessageFont, TextOverridesRebuildTheNameTables)
{
    Support::FFakeTableOverrides overrides;
    overrides.Replacements["names/3"] = {{1, *EncodeMessageWithSize("Moniker")}};
    // This replacement must stay unused: table 27 holds the name characters, not messages, and is
    // not offered for overriding.
    overrides.Replacements["names/27"] = {{0, *EncodeMessageWithSize("never")}};
    FMesFontInputs inputs;
    inputs.TextOverrides = &overrides;
    const FBytes names = Support::MakeTestNameTables(8);
    const FLoaded loaded =
        LoadFromDisc(Support::MakeFontDisc(Support::BuildMesFontFile(), names), {}, inputs);
    ASSERT_TRUE(loaded.Font) << loaded.Font.ErrorText();
    const FMessageTableSet& set = loaded.Font->NameTables();
    EXPECT_EQ(DecodeMessageText(set.GetMessage(3, 1)), "Moniker");
    EXPECT_EQ(DecodeMessageText(set.GetMessage(3, 0)), "Name 3");
    EXPECT_EQ(DecodeMessageText(set.GetMessage(4, 1)), "Alias 4");
    EXPECT_EQ(set.TableOffsets()[3], names.size()) << "the rebuilt table goes to the end of the file";
    EXPECT_EQ(FBytes(set.GetNameEntry(7).begin(), set.GetNameEntry(7).end()), (FBytes{0x82, 0x67}));

    ASSERT_EQ(overrides.Requests.size(), 27u) << "every table but the name characters";
    for (std::size_t table = 0; table < overrides.Requests.size(); ++table)
    {
        const std::size_t i = table;
        EXPECT_EQ(overrides.Requests[i].TableName, "names/" + std::to_string(table));
        EXPECT_EQ(overrides.Requests[i].Fit, EOverrideFit::LargestOfTable);
        // The list stores only where tables start, with the count in the first word and table n's
        // offset at byte 4 + 4 * n, so a request's bytes run on through the tables behind it.
        // Sizes are taken from the disc's file: the table appended for names/3 must not lengthen
        // the later requests.
        EXPECT_EQ(overrides.Requests[i].Table.size(), names.size() - LoadU32Le(names.data() + 4 + 4 * table))
            << "a table's bytes reach the end of the file as the disc holds it";
    }
}

TEST(ApplyNameTableOverrides, WalksOnlyTheTablesTheListCounts)
{
    // Two tables. The bytes after the two offsets are table 0's header; read as more offsets they would
    // lie inside the file, and a rebuilt "table 2" would overwrite table 0's first bytes.
    const std::vector<FBytes> tables = {
        *MakeMessageTable(std::vector<FEncodedMessage>{*EncodeMessageWithSize("Zero")}),
        *MakeMessageTable(std::vector<FEncodedMessage>{*EncodeMessageWithSize("One")})};
    // The count takes bytes 0 to 3 and the two offsets bytes 4 to 11, so table 0 starts at byte
    // 12, just where a third offset would be.
    FBytes file = Support::BuildNameTableSet(tables);
    ASSERT_LT(LoadU32Le(file.data() + 12), file.size()) << "the fixture's table bytes pass for an offset";
    Support::FFakeTableOverrides overrides;
    for (const char* name : {"names/0", "names/1", "names/2", "names/3"})
        overrides.Replacements[name] = {{0, *EncodeMessageWithSize("Changed")}};
    const FBytes before = file;
    ApplyNameTableOverrides(file, overrides);
    ASSERT_EQ(overrides.Requests.size(), 2u);
    // Only the offsets in the first 12 bytes may change, as rebuilt tables are added behind the
    // old ones.
    EXPECT_TRUE(std::equal(before.begin() + 12, before.end(), file.begin() + 12)) << "the disc's tables stay";
    const TResult<FMessageTableSet> set = FMessageTableSet::Parse(file);
    ASSERT_TRUE(set) << set.ErrorText();
    EXPECT_EQ(DecodeMessageText(set->GetMessage(0, 0)), "Changed");
    EXPECT_EQ(DecodeMessageText(set->GetMessage(1, 0)), "Changed");

    // Short files, offsets outside the file and counts past the list are passed over: here only table 0
    // (an empty table at 8) is inside, and entry 1 (that table's bytes) points outside.
    struct FCase
    {
        FBytes File;
        std::size_t Requests;
    };
    // The first two files are too short to hold a count. The third counts 5 tables, but its first
    // offset, 0xFF, lies outside its 8 bytes. The last claims 0xFFFFFFFF tables in 12 bytes, so
    // the walk has to be bounded by the file and not by the count. Each case is copied because the
    // call changes the file in place.
    for (FCase c :
         {FCase{{}, 0}, FCase{{0x01, 0x00}, 0}, FCase{{0x05, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, 0},
          FCase{{0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, 1}})
    {
        SCOPED_TRACE(c.File.size());
        // The same overrides object serves all cases, so requests left from the previous call
        // would spoil the count.
        overrides.Requests.clear();
        const FBytes copy = c.File;
        ApplyNameTableOverrides(c.File, overrides);
        EXPECT_EQ(overrides.Requests.size(), c.Requests);
        // The file with one request is left out of this check, since names/0 has a replacement and
        // its table may be rebuilt.
        if (c.Requests == 0)
        {
            EXPECT_EQ(c.File, copy);
        }
    }
}

} // namespace
} // namespace Varnoth
