/*
 * Pins down how texture pack folders are listed, ordered and turned into lookup tables, and how
 * the process-wide pack configuration reacts to a change. The scan tests build a small folder tree
 * in a temporary folder, start a log capture, scan into freshly reset tables, and then compare
 * both the tables and the exact log lines. Helpers near the top rewrite the found paths relative
 * to the temporary folder and build the expected log texts, so a change of wording in the scanner
 * must be matched there. The later tests go through ConfigureTexturePacks instead, whose state
 * outlives a single test and is therefore reset by a fixture.
 */
#include "core/assets/TexturePacks.h"

#include "core/assets/ReplacementPictures.h"
#include "core/base/Path.h"

#include "tests/support/assets/TexturePackFolders.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;

// Gives the paths as text below the folder, with forward slashes, so that expected lists do not
// depend on where the temporary folder lies. The order is kept as it came, which lets the listing
// tests check the sorting as well as the contents.
std::vector<std::string> Relative(const fs::path& folder, const std::vector<fs::path>& paths)
{
    std::vector<std::string> texts;
    for (const fs::path& path : paths)
        texts.push_back(path.lexically_relative(folder).generic_string());
    return texts;
}

// Copies the key-to-path table into an ordered map with relative paths, so that a comparison does
// not depend on the order in which the table yields its keys.
std::map<std::uint64_t, std::string> RelativePictures(const fs::path& folder,
                                                      const FTexturePackTables& tables)
{
    std::map<std::uint64_t, std::string> pictures;
    for (const auto& [key, path] : tables.Pictures)
        pictures[key] = path.lexically_relative(folder).generic_string();
    return pictures;
}

// Keeps the depth beside the path, because the depth decides between pictures of the same name. It
// counts path elements below the folder: a file directly in it has 1, "z/name" has 2 and
// "deep/original/name" has 3.
std::map<std::uint64_t, std::pair<std::string, std::int32_t>>
RelativeBeetlePictures(const fs::path& folder, const FTexturePackTables& tables)
{
    std::map<std::uint64_t, std::pair<std::string, std::int32_t>> pictures;
    for (const auto& [key, place] : tables.BeetlePictures)
        pictures[key] = {place.Path.lexically_relative(folder).generic_string(), place.Depth};
    return pictures;
}

// Passes the tables through ResetTexturePackTables before handing them out, so that each scan
// starts from the reset state and not merely from default-built members.
FTexturePackTables FreshTables()
{
    FTexturePackTables tables;
    ResetTexturePackTables(tables);
    return tables;
}

// The line a pack scan logs even when it found nothing. The entries are those that won their key,
// not all the rows in the sheets: two sheets with 3 and 2 rows give 3 when two of the rows repeat
// a key already taken.
std::string FoundLine(const fs::path& folder, int pictures, int entries, int sheets)
{
    return "Display: Texture replacements found in " + PathToText(folder) + ": " + std::to_string(pictures) +
           ", and " + std::to_string(entries) + " on " + std::to_string(sheets) + " sheets";
}

// The line of the Beetle scan. The second number counts usable pictures that lost to another of
// the same key; names that are no key at all are not in it.
std::string BeetleFoundLine(int pictures, int farther)
{
    return "Display: Texture pack pictures found: " + std::to_string(pictures) + ", and " +
           std::to_string(farther) + " more of the same names in folders farther in, not used";
}

// Letters are compared without ASCII case first, and only paths equal that way are told apart by
// their bytes: "/t/A.png" comes before "/t/a.png" because 0x41 is below 0x61. The tie-break gives
// paths differing only in case a fixed order, so the first by path is always the same one.
TEST(PackPathLess, IgnoresAsciiCaseAndBreaksTiesByBytes)
{
    struct FCase
    {
        const char* A;
        const char* B;
        bool Less;
    };
    // A path is not less than itself, as std::sort requires of its comparison. In the last pair
    // the byte 0xC3 must rank above 'z' (0x7A), which holds only when bytes are compared as
    // unsigned; as a negative char it would sort first.
    const FCase cases[] = {
        {"/t/a/x.png", "/t/B/x.png", true},
        {"/t/B/x.png", "/t/a/x.png", false},
        {"/t/A.png", "/t/a.png", true},
        {"/t/a.png", "/t/A.png", false},
        {"/t/a", "/t/ab", true},
        {"/t/AB", "/t/a", false},
        {"/t/a.png", "/t/a.png", false},
        {"/t/Z2/x", "/t/a/x", false},
        {"/t/\xc3\xa9", "/t/z", false},
    };
    for (const FCase& test : cases)
        EXPECT_EQ(PackPathLess(test.A, test.B), test.Less) << test.A << " < " << test.B;
}

// Only the elements below the folder count. A pack folder that itself lies under a dotted one,
// such as "/home/.cache/t", would otherwise have every file in it hidden.
TEST(IsHiddenPackPath, AnElementBelowTheFolderBeginningWithADotHidesThePath)
{
    struct FCase
    {
        const char* Folder;
        const char* Path;
        bool Hidden;
    };
    // A dot inside an element ("a.b", "x..png") hides nothing, and a folder given with a trailing
    // slash must behave like one without it.
    const FCase cases[] = {
        {"/t", "/t/a/x.png", false},   {"/t", "/t/.x.png", true},
        {"/t", "/t/.a/x.png", true},   {"/t", "/t/a/.b/c/x.png", true},
        {"/t", "/t/a.b/x.png", false}, {"/t/", "/t/.x.png", true},
        {"/.t", "/.t/x.png", false},   {"/home/.cache/t", "/home/.cache/t/a/x.png", false},
        {"/t", "/t/a/x..png", false},
    };
    for (const FCase& test : cases)
        EXPECT_EQ(IsHiddenPackPath(test.Folder, test.Path), test.Hidden)
            << test.Path << " below " << test.Folder;
}

// The skipped folder is matched without case and only directly below the listed folder: skipping
// "ORIGINAL" drops "Original/g.png" but keeps "deep/original/h.png". Wildcards ignore case too, so
// "*.png" takes "c.PnG".
TEST(ListTexturePackFiles, ListsMatchingFilesSortedWithoutTheSkippedFolderOrHiddenPaths)
{
    const FTempFolder temp;
    for (const char* name :
         {"b.png", "A.png", "c.PnG", "sub/d.png", "sub/deeper/f.png", "Original/g.png", "deep/original/h.png",
          ".hidden/i.png", "sub/.j.png", "sub/.dir/k.png", "l.tsv", "sub/m.TSV", "n.txt", "noext"})
        temp.WriteText(name, "x");

    struct FCase
    {
        const char* Wildcard;
        const char* Skip;
        std::vector<std::string> Files;
    };
    // The expected lists stand in PackPathLess order, hence "deep/..." before "Original/..."
    // although a capital O is the smaller byte. The pattern "*.*" needs a dot in the name, so
    // "noext" is in none of the lists.
    const FCase cases[] = {
        {"*.png",
         "original",
         {"A.png", "b.png", "c.PnG", "deep/original/h.png", "sub/d.png", "sub/deeper/f.png"}},
        {"*.png",
         "",
         {"A.png", "b.png", "c.PnG", "deep/original/h.png", "Original/g.png", "sub/d.png",
          "sub/deeper/f.png"}},
        {"*.tsv", "original", {"l.tsv", "sub/m.TSV"}},
        {"*.*",
         "ORIGINAL",
         {"A.png", "b.png", "c.PnG", "deep/original/h.png", "l.tsv", "n.txt", "sub/d.png", "sub/deeper/f.png",
          "sub/m.TSV"}},
    };
    for (const FCase& test : cases)
    {
        EXPECT_EQ(Relative(temp.Path(), ListTexturePackFiles(temp.Path(), test.Skip, test.Wildcard)),
                  test.Files)
            << test.Wildcard << " skipping " << test.Skip;
    }
    // A folder that does not exist, or no folder at all, gives an empty list and not an error.
    EXPECT_TRUE(ListTexturePackFiles(temp / "missing", "original", "*.png").empty());
    EXPECT_TRUE(ListTexturePackFiles(fs::path(), "original", "*.png").empty());
}

// A linked file counts as a file of the pack even when its target lies outside, while a linked
// folder is passed over whole, wherever it points.
TEST(ListTexturePackFiles, LinksToFilesAreListedAndLinksToFoldersAreNotEntered)
{
    const FTempFolder temp;
    const fs::path textures = temp / "textures";
    temp.WriteText("textures/real.png", "x");
    temp.WriteText("textures/sub/inner.png", "x");
    temp.WriteText("outside/out.png", "x");
    temp.WriteText("outside/also.png", "x");
    // The links can be made only after the files above, since writing those creates "textures" and
    // "textures/sub" for the links to lie in.
    fs::create_symlink(temp / "outside/out.png", textures / "escape.png");
    fs::create_symlink(temp / "outside", textures / "linkedsub");
    fs::create_symlink(temp / "outside", textures / "sub/linkeddeeper");
    // This link and "sub/up" lead back to the textures folder itself, the second because ".." is
    // resolved from the folder holding the link. A walk that entered them would meet the same
    // files again and again.
    fs::create_symlink(textures, textures / "loop");
    fs::create_symlink("..", textures / "sub/up");
    // The target does not exist, so although the name matches the wildcard there is no file to
    // list.
    fs::create_symlink(temp / "nowhere.png", textures / "dangling.png");

    EXPECT_EQ(Relative(textures, ListTexturePackFiles(textures, "original", "*.png")),
              (std::vector<std::string>{"escape.png", "real.png", "sub/inner.png"}));
}

// The sixteen digits must not be preceded by a further hex digit. "10123456789abcdef.png" has
// seventeen; if its last sixteen were taken it would sort before "prefix-0123456789abcdef.png" and
// win that key. Fifteen digits, a "g" among them, a hidden path or another extension also leave a
// file out.
TEST(ScanTexturePacks, AKeyIsTheLastSixteenHexDigitsOfTheName)
{
    const FTempFolder temp;
    for (const char* name :
         {"prefix-0123456789abcdef.png", "FEDCBA9876543210.PNG", "sub/dir/name_00000000000000ff.png",
          "10123456789abcdef.png", "123456789abcdef.png", "x0123456789abcdeg.png", ".00000000000000dd.png",
          ".hidden/00000000000000de.png", "00000000000000cc.jpg"})
        WritePackPicture(temp, name);

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    const fs::path canonical = MakeCanonicalPath(temp.Path());
    // The folder is passed in two forms: the paths in the tables are built on the one given, while
    // the canonical one is stored and decides whether a sheet index lies inside.
    ScanTexturePacks(tables, temp.Path(), canonical, "original");
    EXPECT_EQ(RelativePictures(temp.Path(), tables),
              (std::map<std::uint64_t, std::string>{
                  {0x0123456789abcdefULL, "prefix-0123456789abcdef.png"},
                  {0xfedcba9876543210ULL, "FEDCBA9876543210.PNG"},
                  {0xffULL, "sub/dir/name_00000000000000ff.png"},
              }));
    EXPECT_TRUE(tables.Sheets.empty());
    EXPECT_TRUE(tables.BeetlePictures.empty());
    EXPECT_EQ(tables.CanonicalFolder, canonical);
    EXPECT_TRUE(tables.HasPackPicture(0xffULL));
    // The only file with this key has a name beginning with a dot, so it never reached the table.
    EXPECT_FALSE(tables.HasPackPicture(0xddULL));
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{FoundLine(temp.Path(), 3, 0, 0)}));
}

// Two rules are at work: single pictures take their keys before any sheet entry does, and among
// equals the first in PackPathLess order wins. That order ignores case, so "a/" beats "B/" here,
// though by bytes "B" would come first.
TEST(ScanTexturePacks, APictureWinsOverSheetEntriesAndTheFirstByPathOverTheRest)
{
    const FTempFolder temp;
    WritePackPicture(temp, "a/" + PackPictureName(0xaa));
    WritePackPicture(temp, "B/" + PackPictureName(0xaa));
    // The sheets sort before the pictures, and still lose the key they share with one.
    WritePackSheet(temp, "0first", MakeRowSheet({0xaa, 0xbb, 0xcc}));
    WritePackSheet(temp, "1second", MakeRowSheet({0xcc, 0xdd}));

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    ScanTexturePacks(tables, temp.Path(), MakeCanonicalPath(temp.Path()), "original");
    EXPECT_EQ(RelativePictures(temp.Path(), tables),
              (std::map<std::uint64_t, std::string>{{0xaa, "a/" + PackPictureName(0xaa)}}));
    // Asserted and not merely expected, since the lines below index into the list.
    ASSERT_EQ(tables.Sheets.size(), 2u);
    EXPECT_EQ(tables.Sheets[0]->PngPath, temp / "0first.png");
    // The sheet keeps its whole index, including the entry for 0xaa that lost to a picture. Entry
    // places are positions in this index, so dropping the loser would shift the ones after it.
    EXPECT_EQ(tables.Sheets[0]->Index, MakeRowSheet({0xaa, 0xbb, 0xcc}));
    EXPECT_EQ(tables.Sheets[1]->PngPath, temp / "1second.png");
    // Each place is the sheet's number and then the entry's number in it: 0xcc is the third entry
    // of the first sheet, so {0, 2}, and the second sheet's own 0xcc is passed over.
    const std::unordered_map<std::uint64_t, FSheetEntryPlace> entries = {
        {0xbb, {0, 1}},
        {0xcc, {0, 2}},
        {0xdd, {1, 1}},
    };
    EXPECT_EQ(tables.SheetEntries, entries);
    EXPECT_TRUE(tables.HasPackPicture(0xdd));
    // The three repeats are the picture in "B/", the first sheet's 0xaa and the second sheet's
    // 0xcc. That leaves one picture and the three entries 0xbb, 0xcc and 0xdd.
    EXPECT_EQ(log.TakeText(),
              (std::vector<std::string>{
                  FoundLine(temp.Path(), 1, 3, 2),
                  "Warning: 3 texture replacements repeat another's key; the first by path is used",
              }));
}

// Only an index that is read and found malformed is worth a warning. One without its picture, one
// linked from outside and one in a hidden folder are left out silently.
TEST(ScanTexturePacks, SheetsWithoutTheirPictureOutsideTheFolderOrMalformedAreLeftOut)
{
    const FTempFolder temp;
    const fs::path textures = temp / "textures";
    WritePackSheet(temp, "textures/good", MakeRowSheet({5}));
    // An index an editor saved with a byte-order mark reads as the same text.
    WritePackPicture(temp, "textures/marked.png");
    temp.WriteText("textures/marked.tsv", "\xEF\xBB\xBF" + WriteTextureSheetIndex(MakeRowSheet({4})));
    temp.WriteText("textures/lonely.tsv", WriteTextureSheetIndex(MakeRowSheet({6})));
    WritePackPicture(temp, "textures/broken.png");
    // The text holds nothing but a comment line, so the parser reaches the end without having met
    // the sheet's size.
    const fs::path broken = temp.WriteText("textures/broken.tsv", "# nothing here\n");
    WritePackPicture(temp, "textures/bad.png", 4, 1);
    const fs::path bad = temp.WriteText("textures/bad.tsv", "sheet\t4\t1\n0000000000000007\t9\t0\t1\t1\n");
    // A link to an index outside the folder is never read, though its picture stands beside the link.
    temp.WriteText("outside.tsv", WriteTextureSheetIndex(MakeRowSheet({8})));
    WritePackPicture(temp, "textures/linked.png");
    fs::create_symlink(temp / "outside.tsv", textures / "linked.tsv");
    WritePackSheet(temp, "textures/.hidden/sheet", MakeRowSheet({9}));

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    ScanTexturePacks(tables, textures, MakeCanonicalPath(textures), "original");
    ASSERT_EQ(tables.Sheets.size(), 2u);
    EXPECT_EQ(tables.Sheets[0]->PngPath, textures / "good.png");
    EXPECT_EQ(tables.Sheets[1]->PngPath, textures / "marked.png");
    const std::unordered_map<std::uint64_t, FSheetEntryPlace> entries = {{5, {0, 0}}, {4, {1, 0}}};
    EXPECT_EQ(tables.SheetEntries, entries);
    // Warnings come in path order, "bad" before "broken", and precede the summary line, which
    // counts only the two sheets that were kept.
    EXPECT_EQ(log.TakeText(),
              (std::vector<std::string>{
                  "Warning: Texture sheet layout " + PathToText(bad) +
                      ": line 2: the picture lies outside the sheet",
                  "Warning: Texture sheet layout " + PathToText(broken) + ": the sheet's size is missing",
                  FoundLine(textures, 0, 2, 2),
              }));

    // Without a canonical folder no index is inside it.
    ScanTexturePacks(tables, textures, fs::path(), "original");
    // The tables were still filled from the first scan, so this also shows that a scan replaces
    // the earlier result and does not add to it.
    EXPECT_TRUE(tables.Sheets.empty());
    // TakeText empties the capture, so only the second scan's line is here. The malformed indexes
    // bring no warnings this time because none of the indexes is read.
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{FoundLine(textures, 0, 0, 0)}));
}

// Pictures under the top "original" folder must not act as replacements, yet their keys tell which
// textures were captured already. The same tree is therefore read twice, by two scans with
// different rules.
TEST(ScanTexturePacks, TheTopOriginalFolderIsNoPackButHoldsTheCapturedKeys)
{
    const FTempFolder temp;
    for (const char* name : {"original/0000000000000001.png", "ORIGINAL/sub/0000000000000002.png",
                             "original/.x/0000000000000004.png", "original/notakey.png",
                             "deep/original/0000000000000003.png", "0000000000000010.png"})
        WritePackPicture(temp, name);

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    ScanTexturePacks(tables, temp.Path(), MakeCanonicalPath(temp.Path()), "original");
    EXPECT_EQ(RelativePictures(temp.Path(), tables), (std::map<std::uint64_t, std::string>{
                                                         {0x3, "deep/original/0000000000000003.png"},
                                                         {0x10, "0000000000000010.png"},
                                                     }));
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{FoundLine(temp.Path(), 2, 0, 0)}));

    // The capture scan takes the textures folder and finds "original" below it in either case.
    // Unlike the pack scan it enters dotted folders, which is where 0x4 comes from; "notakey.png"
    // yields no key and is ignored.
    EXPECT_EQ(ScanCapturedOriginals(temp.Path()), (std::unordered_set<std::uint64_t>{0x1, 0x2, 0x4}));
    EXPECT_TRUE(ScanCapturedOriginals(temp / "missing").empty());
    // A path that names a file instead of a folder gives an empty set, just as a missing folder
    // does.
    EXPECT_TRUE(ScanCapturedOriginals(temp / "deep/original/0000000000000003.png").empty());
}

// The first number fills the upper 32 bits of the key and the second the lower: "1-2.tga" becomes
// 0x0000000100000002. Each side needs one to eight hex digits, so nine digits, an empty side or a
// third number make the name no key.
TEST(ScanBeetleTexturePacks, ANameOfTwoHexNumbersJoinedByAHyphenIsTheKey)
{
    struct FCase
    {
        const char* Name;
        // No value means that the scan must leave the file out, without counting it as found or as
        // farther in.
        std::optional<std::uint64_t> Key;
    };
    const FCase cases[] = {
        {"0123ABCD-89EFCDEF.PNG", 0x0123ABCD89EFCDEFULL},
        {"1-2.tga", 0x0000000100000002ULL},
        {"abcdef01-2.jpg", 0xabcdef0100000002ULL},
        {"3-ffffffff.jpeg", 0x00000003ffffffffULL},
        {"4-4.BMP", 0x0000000400000004ULL},
        {"123456789-5.png", std::nullopt},
        {"6-123456789.png", std::nullopt},
        {"6.png", std::nullopt},
        {"-7.png", std::nullopt},
        {"8-.png", std::nullopt},
        {"9-9-9.png", std::nullopt},
        {"g-1.png", std::nullopt},
        {"a-1.gif", std::nullopt},
        {"a-2", std::nullopt},
        {"b-1.png.txt", std::nullopt},
        {".c-1.png", std::nullopt},
    };
    const FTempFolder temp;
    std::map<std::uint64_t, std::pair<std::string, std::int32_t>> expected;
    for (const FCase& test : cases)
    {
        // The contents are no picture at all, which is enough because this scan goes by names and
        // does not decode.
        temp.WriteText(test.Name, "x");
        if (test.Key)
            expected[*test.Key] = {test.Name, 1};
    }

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    ScanBeetleTexturePacks(tables, temp.Path(), "original");
    EXPECT_EQ(RelativeBeetlePictures(temp.Path(), tables), expected);
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{BeetleFoundLine(5, 0)}));
}

// Depth is compared before the path: "z/" at depth 2 beats "x/y/" at depth 3 although it sorts
// later. At equal depth PackPathLess decides, so "a/" beats "Z2/".
TEST(ScanBeetleTexturePacks, ThePictureNearestTheFolderWinsAndTheOthersAreCounted)
{
    const FTempFolder temp;
    for (const std::string& name :
         {"x/y/" + BeetlePictureName(7, 7), "z/" + BeetlePictureName(7, 7), "Z2/" + BeetlePictureName(8, 8),
          "a/" + BeetlePictureName(8, 8), "Original/" + BeetlePictureName(9, 9),
          "deep/original/" + BeetlePictureName(9, 9), ".hidden/" + BeetlePictureName(10, 10)})
        WritePackPicture(temp, name);

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    ScanBeetleTexturePacks(tables, temp.Path(), "original");
    // Key 9 comes from depth 3 because the nearer copy lies in the skipped top folder, and key 10
    // is missing because its only picture is hidden.
    const std::map<std::uint64_t, std::pair<std::string, std::int32_t>> expected = {
        {0x0000000700000007ULL, {"z/" + BeetlePictureName(7, 7), 2}},
        {0x0000000800000008ULL, {"a/" + BeetlePictureName(8, 8), 2}},
        {0x0000000900000009ULL, {"deep/original/" + BeetlePictureName(9, 9), 3}},
    };
    EXPECT_EQ(RelativeBeetlePictures(temp.Path(), tables), expected);
    // The two losers are "x/y/" for key 7 and "Z2/" for key 8. Pictures in the skipped or hidden
    // folders are not among them.
    EXPECT_EQ(log.TakeText(), (std::vector<std::string>{BeetleFoundLine(3, 2)}));
}

// Files that are recognised but cannot be used are reported, so that a pack without effect has an
// explanation in the log. The pages folder is known by the end of its name, without case, and its
// subfolders belong to it.
TEST(ScanBeetleTexturePacks, PagesFoldersAndWebpOrDdsPicturesAreCountedAndNotUsed)
{
    const FTempFolder temp;
    for (const char* name :
         {"game-texture-replacements-pages/1-1.png", "Game-Texture-Replacements-PAGES/sub/1-2.jpg",
          "game-texture-replacements-pages/1-6.webp", "1-3.webp", "x/1-4.DDS", "notes.webp",
          "replacements-pages/1-7.gif"})
        temp.WriteText(name, "x");

    FScopedLogCapture log;
    FTexturePackTables tables = FreshTables();
    // The warnings come from this scan, following its summary line, and not from
    // ScanBeetleTexturePacks.
    ScanTexturePacks(tables, temp.Path(), MakeCanonicalPath(temp.Path()), "original");
    EXPECT_TRUE(tables.BeetlePictures.empty());
    // The three are 1-6.webp, 1-3.webp and x/1-4.DDS; the one in the pages folder counts by its
    // format and not again as a page, which leaves 1-1.png and 1-2.jpg as the two pages.
    // "notes.webp" has no key name and the GIF no known format, so neither is counted.
    EXPECT_EQ(
        log.TakeText(),
        (std::vector<std::string>{
            FoundLine(temp.Path(), 0, 0, 0),
            "Warning: 3 texture pack pictures are WEBP or DDS, which are not read: convert them to PNG",
            "Warning: 2 texture pack pictures name whole VRAM pages (a -texture-replacements-pages folder), "
            "which are not read",
        }));
}

// The state is the process's: every test starts and ends with the packs off and no folder.
class TexturePackConfiguration : public testing::Test
{
  protected:
    void SetUp() override { ConfigureTexturePacks(fs::path(), false, false, 0xFF); }
    void TearDown() override { ConfigureTexturePacks(fs::path(), false, false, 0xFF); }
};

// One folder fills three tables: 0x11 goes to the pack pictures, the hyphenated name to the Beetle
// pictures and 0x22 under "original" to the captured keys. Repeating the configuration with the
// folder's case changed must leave all of it untouched.
TEST_F(TexturePackConfiguration, ScansOnEveryChangeAndNotForAFolderDifferingInCase)
{
    const FTempFolder temp;
    WritePackPicture(temp, PackPictureName(0x11));
    WritePackPicture(temp, "original/" + PackPictureName(0x22));
    WritePackPicture(temp, BeetlePictureName(1, 2));
    // A reference to the one shared state, so the checks below see what each ConfigureTexturePacks
    // call did to it.
    FTexturePackState& state = GetTexturePackState();
    FScopedLogCapture log;

    // The state is shared with the tests run before, so the generation is checked by its steps
    // from here and not by an absolute value.
    const std::uint64_t generation = state.Generation;
    ConfigureTexturePacks(temp.Path(), true, true, 0x7F);
    EXPECT_EQ(state.Generation, generation + 1);
    EXPECT_EQ(state.TexturesFolder, temp.Path());
    EXPECT_EQ(state.CanonicalFolder, MakeCanonicalPath(temp.Path()));
    EXPECT_EQ(state.Tables.CanonicalFolder, state.CanonicalFolder);
    EXPECT_TRUE(state.PacksOn);
    EXPECT_TRUE(state.CaptureOn);
    EXPECT_EQ(state.KindMask, 0x7F);
    EXPECT_EQ(state.Tables.KindMask, 0x7F);
    EXPECT_EQ(RelativePictures(temp.Path(), state.Tables),
              (std::map<std::uint64_t, std::string>{{0x11, PackPictureName(0x11)}}));
    EXPECT_EQ(state.Tables.BeetlePictures.size(), 1u);
    EXPECT_EQ(state.OriginalKeys, (std::unordered_set<std::uint64_t>{0x22}));
    EXPECT_EQ(log.TakeText(),
              (std::vector<std::string>{FoundLine(temp.Path(), 1, 0, 0), BeetleFoundLine(1, 0)}));

    std::string upper = PathToText(temp.Path());
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    // Without a lower-case letter in the temporary path both texts would be equal, and the check
    // below would show nothing about case.
    ASSERT_NE(upper, PathToText(temp.Path()));
    // Kept for comparing identity: the same cache object after the second call means that the
    // tables were not rebuilt.
    const auto cache = state.Tables.PictureCache;
    ConfigureTexturePacks(TextToPath(upper), true, true, 0x7F);
    EXPECT_EQ(state.Generation, generation + 1);
    EXPECT_EQ(state.TexturesFolder, temp.Path());
    EXPECT_EQ(state.Tables.PictureCache, cache);
    // Where file names are case-sensitive the upper-case folder need not exist, and a scan of it
    // would come back empty; the picture still being here shows that no scan took place.
    EXPECT_EQ(state.Tables.Pictures.size(), 1u);
    EXPECT_TRUE(log.TakeText().empty());
}

// The two switches are independent: packs fill the picture tables, capture fills the original
// keys, and turning one off must clear its own part only. Every change raises the generation by
// one.
TEST_F(TexturePackConfiguration, TurningASwitchOffEmptiesWhatItFilled)
{
    const FTempFolder temp;
    WritePackPicture(temp, PackPictureName(0x11));
    WritePackPicture(temp, BeetlePictureName(1, 2));
    WritePackPicture(temp, "original/" + PackPictureName(0x22));
    FTexturePackState& state = GetTexturePackState();
    FScopedLogCapture log;
    ConfigureTexturePacks(temp.Path(), true, true, 0xFF);
    const std::uint64_t generation = state.Generation;
    const auto cache = state.Tables.PictureCache;
    // Drops the lines of the first configuration, so that the later checks see only what the
    // changes log.
    log.TakeText();

    ConfigureTexturePacks(temp.Path(), false, true, 0xFF);
    EXPECT_EQ(state.Generation, generation + 1);
    EXPECT_TRUE(state.Tables.Pictures.empty());
    EXPECT_TRUE(state.Tables.BeetlePictures.empty());
    // The cache is replaced by a new, empty-handed object and not set to null, so pictures held by
    // the old one are no longer reached through the tables.
    ASSERT_NE(state.Tables.PictureCache, nullptr);
    EXPECT_NE(state.Tables.PictureCache, cache);
    EXPECT_EQ(state.OriginalKeys, (std::unordered_set<std::uint64_t>{0x22}));
    // With the packs off no pack scan runs, and reading the captured keys logs nothing.
    EXPECT_TRUE(log.TakeText().empty());

    ConfigureTexturePacks(temp.Path(), true, false, 0xFF);
    EXPECT_EQ(state.Generation, generation + 2);
    EXPECT_TRUE(state.OriginalKeys.empty());
    EXPECT_EQ(state.Tables.Pictures.size(), 1u);

    // The kinds of uploads alone are a change too.
    ConfigureTexturePacks(temp.Path(), true, false, 0x03);
    EXPECT_EQ(state.Generation, generation + 3);
    EXPECT_EQ(state.Tables.KindMask, 0x03);
    // Two pairs of lines, one for turning the packs on again and one for the new mask: a change of
    // the mask alone scans the folder afresh.
    EXPECT_EQ(log.TakeText(),
              (std::vector<std::string>{FoundLine(temp.Path(), 1, 0, 0), BeetleFoundLine(1, 0),
                                        FoundLine(temp.Path(), 1, 0, 0), BeetleFoundLine(1, 0)}));
}

} // namespace
} // namespace Varnoth
