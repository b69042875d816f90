// The player's folders beside the games folder, from the command line and the program's folders, checked
// against coreutils' realpath for the normalisation; and the readers of the font folder and the text
// folder with the lines they log.

#include "core/assets/AssetFolders.h"

#include "core/assets/PngImage.h"
#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/text/MesFontSheet.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageOverrides.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// Runs the folder lookup and the font and text readers through tables of inputs, and compares
// paths, decoded values and exact log lines. The path tests work on made-up absolute paths and
// share one table of option values, which is checked once against written answers and once against
// an outside tool. The reader tests build small files in a temporary folder of their own, call the
// finder, then take the captured log, so a stray or missing line fails as surely as a wrong
// result. Absent files must give a quiet null, while files that are present but unreadable must
// give null and a warning.
const fs::path Base = "/opt/varnoth/bin";
// A relative option value is resolved against Base, while Root holds the Games folder when no
// option is given: "-Games=Discs" leads to /opt/varnoth/bin/Discs, no option to
// /opt/varnoth/Games. The tests create neither folder, so the lookup has to work on the path's
// text alone.
const fs::path Root = "/opt/varnoth";

// The name matches in either case but needs its single dash and its "=", so "-Games" alone counts
// as no option. No value and an empty one are told apart: std::nullopt against "".
TEST(GamesOption, TheLastOptionsValueWithoutItsQuotes)
{
    struct FCase
    {
        std::vector<std::string> Arguments;
        std::optional<std::string> Value;
    };
    // A quote counts as such only at the start of the value, which then runs to the next quote or,
    // without one, to the end: "/srv/a"tail gives /srv/a, but /srv/a"b" keeps its quotes. An
    // unquoted value keeps its spaces.
    const std::vector<FCase> cases = {
        {{}, std::nullopt},
        {{"-Windowed", "Games=/a", "-Gamesx=/b", "--Games=/c", "-Games"}, std::nullopt},
        {{"-Games=/mnt/Discs"}, "/mnt/Discs"},
        {{"-games=Discs"}, "Discs"},
        {{"-GAMES=Discs"}, "Discs"},
        {{"-Games=/first", "-Windowed", "-gAmEs=/second"}, "/second"},
        {{"-Games=\"/srv/My Games\""}, "/srv/My Games"},
        {{"-Games=\"/srv/open"}, "/srv/open"},
        {{"-Games=\"/srv/a\"tail"}, "/srv/a"},
        {{"-Games=/srv/My Games"}, "/srv/My Games"},
        {{"-Games=/srv/a\"b\""}, "/srv/a\"b\""},
        {{"-Games="}, ""},
        {{"-Games=\"\""}, ""},
    };
    for (const FCase& c : cases)
    {
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments.back();
        EXPECT_EQ(FindGamesOption(c.Arguments), c.Value) << shown;
    }
}

// One command line with the games folder it must give and the folder next to which Mods and Assets
// are expected. Games is written in its final form: absolute, with no dot parts and no trailing or
// doubled separators.
struct FFolderCase
{
    std::vector<std::string> Arguments;
    std::string Games;
    std::string Beside; // the folder that holds Mods and Assets
};

// Two tests walk this table, so a new row is also compared with realpath if its last argument
// begins with exactly "-Games=".
const std::vector<FFolderCase>& FolderCases()
{
    // The last row has an empty value: joined to Base it leaves /opt/varnoth/bin itself as the
    // games folder, not the default under Root, and Mods and Assets then lie in /opt/varnoth. In
    // "../Discs/./PS1/.." the first ".." removes bin and the last one removes PS1, which leaves
    // /opt/varnoth/Discs.
    static const std::vector<FFolderCase> cases = {
        {{}, "/opt/varnoth/Games", "/opt/varnoth"},
        {{"-Windowed"}, "/opt/varnoth/Games", "/opt/varnoth"},
        {{"-Games=Discs"}, "/opt/varnoth/bin/Discs", "/opt/varnoth/bin"},
        {{"-Games=Discs/"}, "/opt/varnoth/bin/Discs", "/opt/varnoth/bin"},
        {{"-Games=/mnt/D/Discs/Calderune"}, "/mnt/D/Discs/Calderune", "/mnt/D/Discs"},
        {{"-Games=/mnt/D/Discs/Calderune/"}, "/mnt/D/Discs/Calderune", "/mnt/D/Discs"},
        {{"-Games=/mnt/D/Discs/Calderune//"}, "/mnt/D/Discs/Calderune", "/mnt/D/Discs"},
        {{"-Games=/mnt/D//Discs///Calderune/./"}, "/mnt/D/Discs/Calderune", "/mnt/D/Discs"},
        {{"-Games=\"/srv/My Games/\""}, "/srv/My Games", "/srv"},
        {{"-games=/srv/lower"}, "/srv/lower", "/srv"},
        {{"-Games=/srv/one", "-GAMES=/srv/two"}, "/srv/two", "/srv"},
        {{"-Games=../Discs/./PS1/.."}, "/opt/varnoth/Discs", "/opt/varnoth"},
        {{"-Games=/mnt/a/../b/./c"}, "/mnt/b/c", "/mnt/b"},
        {{"-Games=/Games"}, "/Games", "/"},
        {{"-Games=//srv//Games"}, "/srv/Games", "/srv"},
        {{"-Games=///srv/Games"}, "/srv/Games", "/srv"},
        {{"-Games=/../Games"}, "/Games", "/"},
        {{"-Games="}, "/opt/varnoth/bin", "/opt/varnoth"},
    };
    return cases;
}

TEST(GamesFolder, TheOptionMadeAbsoluteAndTheFoldersBesideIt)
{
    for (const FFolderCase& c : FolderCases())
    {
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments.back();
        const TResult<fs::path> games = GetGamesFolder(c.Arguments, Base, Root);
        // The assertion comes before the result is dereferenced, and a failure here ends the whole
        // test, so later rows are then not tried.
        ASSERT_TRUE(games) << shown << ": " << games.ErrorText();
        EXPECT_EQ(games->string(), c.Games) << shown;

        const TResult<FAssetFolders> folders = GetAssetFolders(c.Arguments, Base, Root);
        ASSERT_TRUE(folders) << shown << ": " << folders.ErrorText();
        const fs::path beside = c.Beside;
        EXPECT_EQ(folders->Games, *games) << shown;
        EXPECT_EQ(folders->Mods, beside / "Mods") << shown;
        EXPECT_EQ(folders->Assets, beside / "Assets") << shown;
        EXPECT_EQ(folders->Font, beside / "Assets" / "font") << shown;
        EXPECT_EQ(folders->Textures, beside / "Assets" / "textures") << shown;
        EXPECT_EQ(folders->Text, beside / "Assets" / "text") << shown;
        EXPECT_EQ(folders->Music, beside / "Assets" / "music") << shown;
    }
}

// A root has no folder beside it to hold Mods and Assets, so both lookups must refuse it with the
// same message. The check has to follow the unquoting and the normalising, as "/mnt/.." and a
// quoted "/" become a root only then. From Base, "../../.." climbs exactly to the root, and the
// longer row climbs past it and stays there.
TEST(GamesFolder, ARootIsRefused)
{
    const std::vector<std::string> values = {"/",   "//",      "///",         "\"/\"",    "/..",
                                             "/./", "/mnt/..", "/a/b/../../", "../../..", "../../../../.."};
    for (const std::string& value : values)
    {
        const std::vector<std::string> arguments = {"-Games=" + value};
        EXPECT_EQ(GetGamesFolder(arguments, Base, Root).ErrorText(),
                  "the games folder cannot be a root folder: /")
            << value;
        EXPECT_EQ(GetAssetFolders(arguments, Base, Root).ErrorText(),
                  "the games folder cannot be a root folder: /")
            << value;
    }
    // The root folder's "Games" is never a root itself.
    const TResult<fs::path> fromRoot = GetGamesFolder({}, Base, "/");
    ASSERT_TRUE(fromRoot) << fromRoot.ErrorText();
    EXPECT_EQ(*fromRoot, fs::path("/Games"));
}

// The parent of "/x/Calderune/" is "/x/Calderune" in std::filesystem, because the trailing
// separator counts as an empty last part. Taking the parent before that separator is removed would
// put Mods and Assets inside the games folder.
TEST(GamesFolder, ATrailingSeparatorKeepsModsAndAssetsOutOfTheGamesFolder)
{
    // The games folder is scanned with everything below it: dumped files in Assets must not lie there.
    FTempFolder temp;
    const fs::path games = temp / "Discs" / "Calderune";
    for (const std::string suffix : {"", "/", "//"})
    {
        const std::vector<std::string> arguments = {"-Games=" + games.string() + suffix};
        const TResult<FAssetFolders> folders = GetAssetFolders(arguments, Base, Root);
        ASSERT_TRUE(folders) << folders.ErrorText();
        EXPECT_EQ(folders->Games, games) << suffix;
        EXPECT_EQ(folders->Mods, temp / "Discs" / "Mods") << suffix;
        EXPECT_EQ(folders->Assets, temp / "Discs" / "Assets") << suffix;
        for (const fs::path& folder : {folders->Mods, folders->Assets, folders->Music})
        {
            // A folder beside the games folder gives "../Mods", which starts with "..", while one
            // inside it would give "Mods" and fail. An empty result means that no relative path
            // exists between the two, so the folder cannot lie inside either.
            const fs::path relative = folder.lexically_relative(folders->Games);
            EXPECT_TRUE(relative.empty() || *relative.begin() == "..") << folder << " " << suffix;
        }
    }
    EXPECT_FALSE(fs::exists(temp / "Discs")) << "finding the folders makes none of them";
}

TEST(GamesFolder, TheSameFoldersAsRealpath)
{
    const std::optional<fs::path> realpath = FindTool("realpath");
    if (!realpath)
        GTEST_SKIP() << "realpath is not installed";
    // realpath without links (-s) and without asking that the path exists (-m) normalises lexically.
    for (const FFolderCase& c : FolderCases())
    {
        // The prefix is compared with its case, so rows that end in "-games=" or "-GAMES=" are
        // passed over along with those without the option. A row that gets past this has an option
        // value, which the dereference below needs.
        if (c.Arguments.empty() || c.Arguments.back().rfind("-Games=", 0) != 0)
            continue;
        std::string value = *FindGamesOption(c.Arguments);
        // Joining with an absolute value drops Base, and a relative value is appended to it, so
        // realpath gets the same starting point as the lookup.
        const FToolRun run = RunTool(*realpath, {"-s", "-m", (Base / value).string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const TResult<fs::path> games = GetGamesFolder(c.Arguments, Base, Root);
        ASSERT_TRUE(games) << games.ErrorText();
        // realpath ends its answer with a newline.
        EXPECT_EQ(games->string() + "\n", run.Output) << value;
    }
}

TEST(Subfolders, JoinedAbsoluteAndNormalised)
{
    struct FCase
    {
        fs::path Folder;
        std::string Name;
        std::string Expected;
    };
    // A relative folder is resolved against Base: "../Assets/./x/.." with "text" loses bin and x
    // and becomes /opt/varnoth/Assets/text. An empty name gives the folder itself without a
    // trailing separator, and UTF-8 bytes in a name come through unchanged.
    const std::vector<FCase> cases = {
        {"/srv/Assets", "font", "/srv/Assets/font"},
        {"/srv/Assets/", "font", "/srv/Assets/font"},
        {"/srv/Assets", "font/", "/srv/Assets/font"},
        {"Assets", "music", "/opt/varnoth/bin/Assets/music"},
        {"../Assets/./x/..", "text", "/opt/varnoth/Assets/text"},
        {"/srv/Assets", "\xC3\x89tudes", "/srv/Assets/\xC3\x89tudes"},
        {"/srv/Assets", "", "/srv/Assets"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(PathToText(MakeSubfolder(c.Folder, c.Name, Base)), c.Expected) << c.Folder << " " << c.Name;

    FTempFolder temp;
    EXPECT_EQ(MakeSubfolder(temp.Path(), "made", Base), temp / "made");
    EXPECT_FALSE(fs::exists(temp / "made"));
}

// --- The font folder ---------------------------------------------------------------------------------------

class FontFolder : public ::testing::Test
{
  protected:
    // The members are initialised in the order they are declared, and each path is built from the
    // one before, so Temp has to stay first and Folder ahead of Table and Picture.
    FTempFolder Temp;
    fs::path Folder = Temp / "font";
    fs::path Table = Folder / "font.tsv";
    fs::path Picture = Folder / "font.png";
    // TakeText hands over the lines logged since it was last called, which lets one test check
    // several lookups in turn.
    FScopedLogCapture Log;

    // An ASSERT needs a function that returns void, and its failure leaves only this helper: the
    // calling test runs on. Some tests call this before the font folder exists and count on
    // WritePngFile to make it.
    void WritePicture(const FRgbaImage& image) { ASSERT_FALSE(WritePngFile(Picture, image)); }
};

// The two files count only under their exact names and directly in the folder: font.txt and the
// table in the "original" subfolder are both passed over without a word.
TEST_F(FontFolder, NeitherFileGivesNoSheetAndLogsNothing)
{
    EXPECT_EQ(FindFontSheet(Folder), nullptr) << "a missing folder";
    fs::create_directories(Folder);
    Temp.WriteText("font/font.txt", "41\t1\n");
    Temp.WriteText("font/original/font.tsv", "41\t1\n");
    EXPECT_EQ(FindFontSheet(Folder), nullptr) << "other files only";
    EXPECT_TRUE(Log.TakeText().empty());
}

TEST_F(FontFolder, APictureWithoutATableTakesEveryCell)
{
    // Without a table the cells follow the order of the codes from 0x10, so cell 33 is 0x10 + 33 =
    // 0x31. The codes 10 to FD, FE00 to FE3C and FFFF make 238 + 61 + 1 = 300 cells, and blank
    // ones are counted as glyphs too.
    FRgbaImage image = BlankFontSheetPicture(2);
    SetFontSheetPixel(image, 2, 33, 0, 0); // cell 33 holds code 0x31
    WritePicture(image);
    const std::shared_ptr<const FMesFontSheet> sheet = FindFontSheet(Folder);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Scale, 2);
    ASSERT_EQ(sheet->Glyphs.size(), static_cast<std::size_t>(FontSheetCellCount));
    EXPECT_EQ(sheet->Glyphs[33].Code, FGlyphCode::OneByte(0x31));
    // The leftmost pixel of a row is its highest bit, and the rows not named here are zero.
    EXPECT_EQ(sheet->Glyphs[33].Rows, (FGlyphRows{0x8000}));
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{"Display: Font sheet found: 300 glyphs drawn, 2x"}));
}

TEST_F(FontFolder, ATableWithoutAPictureGivesCharactersAndWidthsOnly)
{
    Temp.WriteText("font/font.tsv", "code\tcell\twidth\tcharacter\n41\t49\t12\t\xC3\xA9\n0F\t1\n");
    const std::shared_ptr<const FMesFontSheet> sheet = FindFontSheet(Folder);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Scale, 0);
    EXPECT_TRUE(sheet->Glyphs.empty());
    EXPECT_EQ(sheet->Widths, (FGlyphWidthMap{{0x41, 3}}));
    EXPECT_EQ(sheet->CharacterMap.TextOfCode(FGlyphCode::OneByte(0x41)), "\xC3\xA9");
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{
                                  "Warning: Font sheet: font.tsv line 3: a cell is a glyph's code (10 to FD, "
                                  "FE00 to FE3C, FFFF) and its number in the sheet: the line is left out",
                                  "Display: Font sheet found: 0 glyphs drawn, 0x"}));
}

// With a table present, the sheet takes just the cells it lists, under the codes it gives them:
// cell 1, which would be 0x11 by default, becomes 0x41, and the other cells yield no glyph.
TEST_F(FontFolder, BothFilesMakeTheSheet)
{
    Temp.WriteText("font/font.tsv", "41\t1\t8\n");
    FRgbaImage image = BlankFontSheetPicture(1);
    SetFontSheetPixel(image, 1, 1, 10, 5);
    WritePicture(image);
    const std::shared_ptr<const FMesFontSheet> sheet = FindFontSheet(Folder);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->Glyphs.size(), 1u);
    EXPECT_EQ(sheet->Glyphs[0].Code, FGlyphCode::OneByte(0x41));
    FGlyphRows rows{};
    // The pixel was set in row 10 and column 5, and 0x8000 shifted right by 5 is 0x0400.
    rows[10] = 0x0400;
    EXPECT_EQ(sheet->Glyphs[0].Rows, rows);
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{"Display: Font sheet found: 1 glyphs drawn, 1x"}));
}

TEST_F(FontFolder, APictureThatCannotBeReadGivesNoSheet)
{
    FRgbaImage wide;
    // One pixel wider than the largest sheet allowed, and a single row high to keep the buffer
    // small. It is refused while being read, unlike the 100 x 50 picture further down, which is
    // read and then fails the check of its size.
    wide.Width = FontSheetWidth * FontSheetMaxScale + 1;
    wide.Height = 1;
    wide.Pixels.assign(static_cast<std::size_t>(wide.Width) * 4, 0);
    const TResult<FBytes> wideFile = EncodePng(wide);
    ASSERT_TRUE(wideFile) << wideFile.ErrorText();
    const TResult<FBytes> good = EncodePng(BlankFontSheetPicture(1));
    ASSERT_TRUE(good) << good.ErrorText();
    const FBytes cut(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(good->size() / 2));

    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        // Zero leaves the file at the length of its bytes.
        std::uint64_t SparseSize = 0;
    };
    // The last case is a whole, valid PNG stretched to one byte over 64 MiB, so its length alone
    // is what gets it refused.
    const std::vector<FCase> cases = {
        {"not a PNG", ToBytes("GIF89a, not a PNG at all")},
        {"a cut file", cut},
        {"wider than the largest sheet", *wideFile},
        {"over 64 MiB", *good, (std::uint64_t{64} << 20) + 1},
    };
    // A table on its own would give a sheet of characters and widths. Null in the cases below
    // therefore shows that a broken picture is not treated as a missing one.
    Temp.WriteText("font/font.tsv", "41\t1\n");
    for (const FCase& c : cases)
    {
        Temp.Write("font/font.png", c.Bytes);
        if (c.SparseSize != 0)
            fs::resize_file(Picture, c.SparseSize); // sparse: costs nothing
        EXPECT_EQ(FindFontSheet(Folder), nullptr) << c.Name;
        EXPECT_EQ(Log.TakeText(),
                  (std::vector<std::string>{"Warning: Font sheet: cannot read " + Picture.string()}))
            << c.Name;
    }
}

TEST_F(FontFolder, APictureOfTheWrongSizeLogsTheSheetsError)
{
    FRgbaImage image;
    image.Width = 100;
    image.Height = 50;
    image.Pixels.assign(100 * 50 * 4, 0);
    WritePicture(image);
    EXPECT_EQ(FindFontSheet(Folder), nullptr);
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Font sheet: the font sheet's picture is 100 x 50 "
                                        "pixels: it is the export's grid of 192 x 209, or that "
                                        "grid 2 to 16 times as large"}));
}

TEST_F(FontFolder, ATableThatCannotBeReadGivesNoSheet)
{
    // The picture is good and would make a sheet without any table, so null in the three steps
    // below means that an unreadable table stops the lookup and is not taken for an absent one.
    WritePicture(BlankFontSheetPicture(1));

    fs::create_directories(Table); // a folder under the table's name
    EXPECT_EQ(FindFontSheet(Folder), nullptr);
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Font sheet: cannot read " + Table.string()}));

    fs::remove(Table);
    Temp.WriteText("font/font.tsv", "41\t1\n");
    fs::resize_file(Table, MaxTextFileBytes + 1); // sparse: costs nothing
    EXPECT_EQ(FindFontSheet(Folder), nullptr);
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Font sheet: cannot read " + Table.string()}));

    fs::remove(Table);
    // A plain existence check follows the link and reports nothing there, which would let the
    // picture load without its table. The link itself has to be noticed.
    fs::create_symlink(Temp / "nowhere.tsv", Table);
    EXPECT_EQ(FindFontSheet(Folder), nullptr) << "a link that leads nowhere";
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Font sheet: cannot read " + Table.string()}));
}

// --- The text folder ---------------------------------------------------------------------------------------

class TextFolder : public ::testing::Test
{
  protected:
    FTempFolder Temp;
    fs::path Folder = Temp / "text";
    FScopedLogCapture Log;

    // Builds the sheet from table text with no picture, so it carries a character and a width but
    // no drawn glyphs. It returns null after a failed read, as ASSERT cannot be used in a function
    // with a result, so callers have to check the pointer.
    static std::shared_ptr<const FMesFontSheet> SheetWithAccent()
    {
        // Glyph 0x41 stands for "é" and is 12 pixels wide.
        TResult<std::shared_ptr<const FMesFontSheet>> sheet =
            ReadMesFontSheet("41\t33\t12\t\xC3\xA9\n", nullptr, {});
        EXPECT_TRUE(sheet) << sheet.ErrorText();
        return sheet ? *sheet : nullptr;
    }
};

TEST_F(TextFolder, WithoutASheetTheDiscFontsCharactersEncode)
{
    Temp.WriteText("text/a.txt", "message menu/1\n{\nHello\n}\nmessage field/2/3\n{\nThere\n}\n");
    const std::shared_ptr<const FMessageOverrides> overrides = FindMessageOverrides(Folder, nullptr);
    ASSERT_NE(overrides, nullptr);
    EXPECT_EQ(overrides->Count(), 2u);
    ASSERT_NE(overrides->FindOverride("menu", 1), nullptr);
    // The expected bytes come from the encoder's form without a sheet, so this checks that a null
    // sheet selects the same characters, not what the codes are.
    EXPECT_EQ(overrides->FindOverride("menu", 1)->Bytes, *EncodeMessageText("Hello"));
    EXPECT_TRUE(overrides->Widths.empty());
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{"Display: Text overrides found: 2 messages"}));

    // Later warnings of the overrides reach the log too.
    overrides->Warn("menu", 1, "a later doubt");
    // The place named is the line on which the message's block starts, kept from the reading for
    // warnings that come later.
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Text overrides: menu/1 (a.txt line 1): a later doubt"}));
}

TEST_F(TextFolder, TheSheetsCharactersAndWidthsEncode)
{
    Temp.WriteText("text/a.txt", "message menu/3\n{\ncaf\xC3\xA9\n}\n");
    const std::shared_ptr<const FMesFontSheet> sheet = SheetWithAccent();
    ASSERT_NE(sheet, nullptr);
    const std::shared_ptr<const FMessageOverrides> overrides = FindMessageOverrides(Folder, sheet.get());
    ASSERT_NE(overrides, nullptr);
    ASSERT_NE(overrides->FindOverride("menu", 3), nullptr);
    // The disc font's letters keep their codes, with c and f at 2 and 5 after a, which is 0x3D.
    // The accented letter takes 0x41 from the sheet's table, and a zero byte follows the text.
    EXPECT_EQ(overrides->FindOverride("menu", 3)->Bytes, (FBytes{0x3F, 0x3D, 0x42, 0x41, 0x00}));
    EXPECT_EQ(overrides->Widths, (FGlyphWidthMap{{0x41, 3}}));
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{"Display: Text overrides found: 1 messages"}));

    // The disc's font has no glyph for the character: the message is left out, with its warning.
    EXPECT_EQ(FindMessageOverrides(Folder, nullptr), nullptr);
    EXPECT_EQ(Log.TakeText(), (std::vector<std::string>{"Warning: Text overrides: a.txt line 1: menu/3 has "
                                                        "\"\xC3\xA9\", which no glyph of the font is: the "
                                                        "disc's text is kept"}));
}

// The result is null, not an empty set, when no message is replaced. A file with just a comment
// passes silently, while an unknown id is warned about, and neither brings the "found" line.
TEST_F(TextFolder, FilesThatReplaceNothingLogNoFoundLine)
{
    EXPECT_EQ(FindMessageOverrides(Folder, nullptr), nullptr) << "a missing folder";
    EXPECT_TRUE(Log.TakeText().empty());

    Temp.WriteText("text/notes.txt", "; only a comment\n");
    Temp.WriteText("text/b.txt", "message nothing/1\n{\nx\n}\n");
    EXPECT_EQ(FindMessageOverrides(Folder, nullptr), nullptr);
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Text overrides: b.txt line 1: nothing/1 is no "
                                        "message's id (Docs/Modding.md lists them)"}));
}

TEST_F(TextFolder, AFolderThatCannotBeReadGivesNoOverrides)
{
    // A link that names itself cannot be looked at.
    fs::create_symlink(Folder, Folder);
    // A missing folder is silent, but this one exists as a link and fails with an error when it is
    // followed, so it must be reported. The end of the expected line is the system's own text for
    // that error.
    EXPECT_EQ(FindMessageOverrides(Folder, nullptr), nullptr);
    EXPECT_EQ(Log.TakeText(),
              (std::vector<std::string>{"Warning: Text overrides: cannot list the text overrides: " +
                                        Folder.string() + ": Too many levels of symbolic links"}));
}

} // namespace
} // namespace Varnoth
