// The player's text override files: the format line by line, the ids, the encoding of each text with
// its problem in words, the overrides built from several files with their warnings, and the walk of a
// real folder (byte order marks, line ends, dot names, the export's "original" folder, symbolic links,
// file name cases, a file past the size limit).

#include "core/text/MessageOverrides.h"

#include "tests/support/base/TempFolder.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

std::string NoText(std::string_view id)
{
    return "the message " + std::string(id) + " has no text: a brace on its own line begins it";
}
std::string NeverEnds(std::string_view id)
{
    return "the message " + std::string(id) + " never ends: a brace on its own line ends it";
}
// The line is quoted whole, with its comment and blanks: a header without an id comes back as
// "message  ;".
std::string Outside(std::string_view line)
{
    return "a line outside the messages: \"" + std::string(line) + "\"";
}

// Messages and errors are both compared whole, so one too many fails a case as surely as a missing
// one. A bad message does not end the reading: the good ones after it still come out.
TEST(OverrideDocument, MessagesAndErrorsLineByLine)
{
    struct FCase
    {
        const char* Name;
        std::string Content;
        std::vector<FOverrideMessageText> Messages;
        std::vector<FOverrideParseError> Errors;
    };
    // A text is the lines between its braces joined by line feeds, with none added after the last.
    // The lines "  two", "\tand" and "" become "  two\n\tand\n", where the final line feed is the
    // one before the empty line. A brace ends the text only when it shares its line with nothing
    // but blanks and tabs, so a line "{page}" stays text.
    const std::vector<FCase> cases = {
        {"a header, an empty line, the braces and a line",
         "message field/12/3\n\n{\nHello\n}\n",
         {{"field/12/3", "Hello", 1}},
         {}},
        {"a byte order mark",
         "\xEF\xBB\xBFmessage field/12/3\n{\nHello\n}\n",
         {{"field/12/3", "Hello", 1}},
         {}},
        {"carriage returns before the line feeds",
         "message field/12/3\r\n{\r\nHello\r\nthere\r\n}\r\n",
         {{"field/12/3", "Hello\nthere", 1}},
         {}},
        {"blanks around the braces", "message a/1\n  {\t\nHello\n \t}  \n", {{"a/1", "Hello", 1}}, {}},
        {"text lines keep their blanks",
         "message a/1\n{\n  two\n\tand\n\n}\n",
         {{"a/1", "  two\n\tand\n", 1}},
         {}},
        {"braces at once: the empty text", "message a/1\n{\n}\n", {{"a/1", "", 1}}, {}},
        {"comments and empty lines outside",
         "; notes\n   ;more\n\n\t\nmessage a/1\n{\nx\n}\n; end",
         {{"a/1", "x", 5}},
         {}},
        {"comments after the id",
         "message a/1 ; one\nmessage b/2;two\nmessage c/3\t;\n{\n}\n",
         {{"c/3", "", 3}},
         {{1, NoText("a/1")}, {2, NoText("b/2")}}},
        {"a second word after the id", "message a/1 b\n", {}, {{1, Outside("message a/1 b")}}},
        {"no blank after message", "messagea/1\n", {}, {{1, Outside("messagea/1")}}},
        {"a tab after message", "message\ta/1\n{\nx\n}", {{"a/1", "x", 1}}, {}},
        {"a header without an id", "message  ;\n", {}, {{1, Outside("message  ;")}}},
        {"a text line without its opening brace",
         "message a/1\nHello\n}\n",
         {},
         {{1, NoText("a/1")}, {2, Outside("Hello")}, {3, Outside("}")}}},
        {"a header where the text should begin",
         "message a/1\nmessage b/2\n{\nB\n}\n",
         {{"b/2", "B", 2}},
         {{1, NoText("a/1")}}},
        {"the file ends inside a message", "message a/1\n{\nHello\n", {}, {{1, NeverEnds("a/1")}}},
        {"the file ends after a header", "\nmessage a/1\n", {}, {{2, NeverEnds("a/1")}}},
        {"braces inside the text are its codes",
         "message a/1\n{\n{page}\n{Circle}\n}",
         {{"a/1", "{page}\n{Circle}", 1}},
         {}},
        {"a lone close brace outside", "}\n", {}, {{1, Outside("}")}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Fresh for each case, so that no case sees the errors of the one before.
        std::vector<FOverrideParseError> errors;
        // This call fills the errors, so it has to come before they are compared.
        EXPECT_EQ(ParseOverrideDocument(c.Content, errors), c.Messages);
        EXPECT_EQ(errors, c.Errors);
    }
}

// Writer and parser have to agree on the format, so the exact output is checked first and then
// read back.
TEST(OverrideDocument, WrittenMessagesReadBack)
{
    std::string out;
    // Each call appends to the string, so several messages make one document. The last argument
    // becomes a comment after the id; when it is empty, as in the second call, no semicolon is
    // written.
    WriteOverrideMessage(out, "field/12/3", "Hello\n  there", "the innkeeper");
    WriteOverrideMessage(out, "menu/0", "", "");
    EXPECT_EQ(out, "message field/12/3  ; the innkeeper\n{\nHello\n  there\n}\nmessage menu/0\n{\n}\n");
    std::vector<FOverrideParseError> errors;
    EXPECT_EQ(ParseOverrideDocument(out, errors),
              (std::vector<FOverrideMessageText>{{"field/12/3", "Hello\n  there", 1}, {"menu/0", "", 6}}));
    EXPECT_TRUE(errors.empty());
}

// These are the checks behind the warnings about ids and behind the choice of files in a folder.
TEST(OverrideIds, TablesNamesAndFileNames)
{
    // A table id is one of the known words, with a number after the slash where its kind has
    // numbered tables. Nine digits are the most it takes: 999999999 still fits in 32 signed bits,
    // while ten digits may not. The tables of battle-help have words in place of numbers. Capitals
    // are refused, unlike in the extension of a file name.
    const std::vector<std::pair<std::string, bool>> tables = {
        {"field/12", true},
        {"field/123456789", true},
        {"names/0", true},
        {"menu-help/4", true},
        {"enemies/7", true},
        {"battle-events/9", true},
        {"worldmap/1", true},
        {"battle-help/items", true},
        {"battle-help/ethers", true},
        {"battle-help/gear-ethers", true},
        {"battle-help/specials", true},
        {"menu", true},
        {"battle", true},
        {"battling", true},
        {"chapters", true},
        {"field", false},
        {"field/", false},
        {"field/x", false},
        {"field/1234567890", false},
        {"field/-1", false},
        {"Menu", false},
        {"battle-help/potions", false},
        {"battle-help", false},
        {"field/1/2", false},
        {"", false},
    };
    for (const auto& [name, valid] : tables)
        EXPECT_EQ(IsMessageTableId(name), valid) << name;

    // The last extension decides, in any case of its letters, and something has to stand before
    // it: "a.b.txt" counts, "a.txt.bak" and a bare ".txt" do not.
    const std::vector<std::pair<std::string, bool>> files = {
        {"a.txt", true},      {"Notes.TXT", true}, {"x.tXt", true},   {"a.b.txt", true}, {".txt", false},
        {"a.txt.bak", false}, {"txt", false},      {"a.text", false}, {"a.", false},
    };
    for (const auto& [name, text] : files)
        EXPECT_EQ(IsTextFileName(name), text) << name;

    EXPECT_EQ(TrimBlanks(" \t x y \t "), "x y");
    EXPECT_EQ(TrimBlanks("\n x"), "\n x") << "only blanks and tabs";
    // The id comes back without the blanks around it and without the comment. No value means that
    // the line is no header, as for the bare word or a capital M below.
    EXPECT_EQ(ParseOverrideHeader("message field/1/2"), std::optional<std::string_view>("field/1/2"));
    EXPECT_EQ(ParseOverrideHeader("message \t field/1/2\t; x y"),
              std::optional<std::string_view>("field/1/2"));
    EXPECT_FALSE(ParseOverrideHeader("message"));
    EXPECT_FALSE(ParseOverrideHeader("Message a/1"));
}

TEST(OverrideEncoding, TheFirstProblemInWords)
{
    // Text on the left, the words for its first problem on the right. A mark is quoted with its
    // bytes, and a character beyond ASCII is quoted whole: both bytes of C3 A9. "\xE3\x81" is the
    // start of a three-byte character that lacks its third byte, so it counts as broken UTF-8 and
    // not as an unknown glyph.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hello {name 01", "a { that no } closes"},
        {"Hi {shout}", "the mark {shout}, which is none of the marks"},
        {"{wait 1E 02}", "the mark {wait 1E 02}, which is none of the marks"},
        {"{00}", "the mark {00}, which is none of the marks"},
        {"ok\n\xFF", "bytes that are not UTF-8"},
        {"ok \xE3\x81", "bytes that are not UTF-8"},
        {"caf\xC3\xA9", "\"\xC3\xA9\", which no glyph of the font is"},
        {"a~b", "\"~\", which no glyph of the font is"},
        {"{page}\n{Circle}fine", "a part it cannot read"},
    };
    for (const auto& [text, problem] : cases)
    {
        EXPECT_EQ(DescribeEncodingProblem(text, GetAsciiCharacterMap()), problem) << text;
        // The last case has no problem to find, so the describing function falls back on its
        // general words. For the others the encoder has to refuse the text as well; otherwise a
        // warning would name a fault in a text that is used.
        if (problem != "a part it cannot read")
        {
            EXPECT_FALSE(EncodeMessageTextWith(text, GetAsciiCharacterMap())) << text;
        }
    }
    // The full map has the kana.
    EXPECT_EQ(DescribeEncodingProblem("\xE3\x81\x82~", GetGlyphCharacterMap()),
              "\"~\", which no glyph of the font is");
}

TEST(OverrideFiles, EveryProblemIsOneWarningThatNamesItsPlace)
{
    const std::vector<FOverrideFile> files = {
        {"a.txt", "message field/1/0\n{\nFirst\n}\n"
                  "message field/12\n{\nx\n}\n"
                  "message field/x/3\n{\nx\n}\n"
                  "message battle-help/potions/1\n{\nx\n}\n"
                  "message Menu/1\n{\nx\n}\n"
                  "message field/1234567890/1\n{\nx\n}\n"
                  "message field/1/1234567890\n{\nx\n}\n"
                  "message field/1/1\n{\ncaf\xC3\xA9\n}\n"
                  "message menu/0\n{\nMenu\n}\n"
                  "stray\n"},
        {"sub/b.txt", "message field/1/0\n{\nSecond\n}\nmessage field/1/0\n{\nThird\n}\n"
                      "message chapters/2\n{\nChapter\n}\nmessage battle-help/items/7\n{\nItem\n}\n"},
    };
    Support::FWarningCollector warnings;
    // Later files win over earlier ones, and within one file a later message wins over an earlier
    // one with the same id.
    const std::shared_ptr<const FMessageOverrides> overrides =
        ParseOverrideFiles(files, GetAsciiCharacterMap(), warnings.Sink(), {{0x41, 3}});
    EXPECT_EQ(warnings.Take(),
              (std::vector<std::string>{
                  "a.txt line 37: a line outside the messages: \"stray\"",
                  "a.txt line 5: field/12 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 9: field/x/3 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 13: battle-help/potions/1 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 17: Menu/1 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 21: field/1234567890/1 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 25: field/1/1234567890 is no message's id (Docs/Modding.md lists them)",
                  "a.txt line 29: field/1/1 has \"\xC3\xA9\", which no glyph of the font is: the "
                  "disc's text is kept",
                  "sub/b.txt line 1: field/1/0 was given before, at a.txt line 1: this one is used",
                  "sub/b.txt line 5: field/1/0 was given before, at sub/b.txt line 1: this one is used",
              }));
    // field/1/0 counts once although it was given three times; menu/0, chapters/2 and
    // battle-help/items/7 are the other three.
    EXPECT_EQ(overrides->Count(), 4u);
    EXPECT_EQ(overrides->MessagesOfTable("field/1"), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(overrides->MessagesOfTable("field/2").empty());
    // Stops the test here when the message is missing, before the result is dereferenced.
    ASSERT_TRUE(overrides->Find("field/1", 0));
    EXPECT_EQ(*overrides->Find("field/1", 0), "Third");
    // The place moves with the winning text, so later warnings point the player to the text in
    // use.
    EXPECT_EQ(overrides->FindOverride("field/1", 0)->Place, "sub/b.txt line 5");
    EXPECT_EQ(overrides->FindOverride("field/1", 0)->Bytes, *EncodeMessageText("Third"));
    EXPECT_EQ(*overrides->Find("chapters", 2), "Chapter");
    EXPECT_EQ(*overrides->Find("battle-help/items", 7), "Item");
    EXPECT_EQ(*overrides->Find("menu", 0), "Menu");
    EXPECT_FALSE(overrides->Find("field/1", 1)) << "the disc's text is kept";
    EXPECT_EQ(overrides->Widths, (FGlyphWidthMap{{0x41, 3}}));

    // The sink stays with the overrides for the warnings of later rebuilds.
    overrides->Warn("menu", 0, "a later doubt");
    EXPECT_EQ(warnings.Take(), (std::vector<std::string>{"menu/0 (a.txt line 33): a later doubt"}));
}

TEST(OverrideFiles, TheFontSheetsCharactersEncodeTheTexts)
{
    // A copy of the built-in map, changed for this test alone.
    FGlyphCharacterMap characters = GetGlyphCharacterMap();
    characters.Set(FGlyphCode::OneByte(0x41), "\xC3\xA9");
    const std::vector<FOverrideFile> files = {{"a.txt", "message menu/3\n{\ncaf\xC3\xA9\n}\n"}};
    Support::FWarningCollector warnings;
    const std::shared_ptr<const FMessageOverrides> overrides =
        ParseOverrideFiles(files, characters, warnings.Sink(), {});
    EXPECT_TRUE(warnings.Take().empty());
    ASSERT_TRUE(overrides->FindOverride("menu", 3));
    // The first three bytes are c, a and f as the built-in map has them, 41 is the code just given
    // to the accented letter, and the zero ends the message.
    EXPECT_EQ(overrides->FindOverride("menu", 3)->Bytes, (FBytes{0x3F, 0x3D, 0x42, 0x41, 0x00}));
}

class OverrideFolder : public ::testing::Test
{
  protected:
    // Declared before Root, which is built from it: members are initialised in the order of their
    // declaration.
    Support::FTempFolder Temp;
    // Only a path: the folder comes into being with the first file written below it. The tests of
    // a missing folder and of a link in its place rely on that.
    fs::path Root = Temp / "text";
    Support::FWarningCollector Warnings;

    void Write(const std::string& relative, const std::string& id, const std::string& text)
    {
        Temp.WriteText("text/" + relative, "message " + id + "\n{\n" + text + "\n}\n");
    }

    TResult<std::shared_ptr<const FMessageOverrides>> Read()
    {
        return ReadMessageOverrides(Root, GetAsciiCharacterMap(), Warnings.Sink(), {});
    }

    // Each message's text by id, "table/number".
    static std::map<std::string, std::string> Texts(const FMessageOverrides& overrides)
    {
        // A sorted map of plain strings, so that the comparison does not depend on how the
        // overrides keep their tables.
        std::map<std::string, std::string> texts;
        for (const auto& [table, messages] : overrides.Tables)
            for (const auto& [number, message] : messages)
                texts[table + "/" + std::to_string(number)] = message.Text;
        return texts;
    }
};

// Each file has a message number of its own, so a file read by mistake shows up in the result by
// its number.
TEST_F(OverrideFolder, ReadsTheTextFilesBelowItAndNoOthers)
{
    Temp.WriteText("text/a.txt", "\xEF\xBB\xBFmessage field/1/0\r\n{\r\nMarked\r\n}\r\n");
    Write("Notes.TXT", "field/1/1", "Upper case");
    Write("deep/er/c.txt", "field/1/2", "Deep");
    // The name "original" is passed over only directly below the root; this deeper folder is read
    // like any other.
    Write("deep/original/d.txt", "field/1/3", "A deeper original");
    Write("original/e.txt", "field/1/4", "The export's");
    Write(".hidden.txt", "field/1/5", "Hidden");
    Write(".dotted/f.txt", "field/1/6", "In a dotted folder");
    Write("g.text", "field/1/7", "Not a text file");
    Write("README", "field/1/8", "No extension");
    // These lie beside the root, so nothing but the links below could lead to them.
    Temp.WriteText("outside/h.txt", "message field/1/9\n{\nLinked\n}\n");
    Temp.WriteText("outside/dir/i.txt", "message field/1/10\n{\nLinked folder\n}\n");
    fs::create_symlink(Temp / "outside" / "h.txt", Root / "link.txt");
    fs::create_symlink(Temp / "outside" / "dir", Root / "linked");
    // A link to nothing is passed over like the other links, and is not an error of the read.
    fs::create_symlink(Temp / "nowhere.txt", Root / "dangling.txt");

    const TResult<std::shared_ptr<const FMessageOverrides>> overrides = Read();
    ASSERT_TRUE(overrides) << overrides.ErrorText();
    EXPECT_EQ(Texts(**overrides), (std::map<std::string, std::string>{{"field/1/0", "Marked"},
                                                                      {"field/1/1", "Upper case"},
                                                                      {"field/1/2", "Deep"},
                                                                      {"field/1/3", "A deeper original"}}));
    // Files that are passed over are passed over in silence.
    EXPECT_TRUE(Warnings.Take().empty());
    EXPECT_EQ((*overrides)->FindOverride("field/1", 2)->Place, "deep/er/c.txt line 1");
}

TEST_F(OverrideFolder, LaterFilesInPathOrderWin)
{
    Write("b.txt", "menu/1", "From b");
    Write("a.txt", "menu/1", "From a");
    Write("a/z.txt", "menu/1", "From a/z");
    const TResult<std::shared_ptr<const FMessageOverrides>> overrides = Read();
    ASSERT_TRUE(overrides) << overrides.ErrorText();
    // Paths compare folder by folder: "a/z.txt" before "a.txt" before "b.txt".
    EXPECT_EQ(*(*overrides)->Find("menu", 1), "From b");
    // Each warning names the text that held the id until then, so the chain runs from a/z.txt over
    // a.txt to b.txt.
    EXPECT_EQ(Warnings.Take(),
              (std::vector<std::string>{
                  "a.txt line 1: menu/1 was given before, at a/z.txt line 1: this one is used",
                  "b.txt line 1: menu/1 was given before, at a.txt line 1: this one is used"}));
}

TEST_F(OverrideFolder, MissingAndEmptyFoldersGiveNoOverrides)
{
    // Nothing has been written yet, so the root does not exist. The result is an empty set and not
    // a null pointer, so callers can ask it for its count.
    const TResult<std::shared_ptr<const FMessageOverrides>> missing = Read();
    ASSERT_TRUE(missing) << missing.ErrorText();
    EXPECT_EQ((*missing)->Count(), 0u);

    fs::create_directories(Root);
    const TResult<std::shared_ptr<const FMessageOverrides>> empty = Read();
    ASSERT_TRUE(empty) << empty.ErrorText();
    EXPECT_EQ((*empty)->Count(), 0u);

    // A file where the folder should be is no folder either.
    fs::remove(Root);
    // The empty folder had to go first, since the file takes the same path.
    Temp.WriteText("text", "not a folder");
    const TResult<std::shared_ptr<const FMessageOverrides>> file = Read();
    ASSERT_TRUE(file) << file.ErrorText();
    EXPECT_EQ((*file)->Count(), 0u);
}

TEST_F(OverrideFolder, AFileOverTheLimitEndsTheRead)
{
    // Sorts before big.txt and could be read, yet the whole read fails: there is no result with
    // only some of the files.
    Write("a.txt", "menu/1", "Fine");
    const fs::path big = Temp.WriteText("text/big.txt", "message menu/2\n{\nx\n}\n");
    fs::resize_file(big, MaxOverrideFileBytes + 1); // sparse: costs nothing
    // The limit is 64 x 1024 x 1024 = 67108864 bytes, and one byte more is the smallest size
    // refused.
    EXPECT_EQ(Read().ErrorText(), "cannot read the text override big.txt: the file " + big.string() +
                                      " is too large: 67108865 bytes, more than 67108864");
    EXPECT_TRUE(Warnings.Take().empty()) << "nothing is parsed when the read fails";
}

TEST_F(OverrideFolder, AFolderThatCannotBeLookedAtIsReported)
{
    // A link that names itself: the folder's own status fails, which is no proof that it is missing.
    fs::create_symlink(Root, Root);
    // The end of the text is the system's own wording for the error.
    EXPECT_EQ(Read().ErrorText(),
              "cannot list the text overrides: " + Root.string() + ": Too many levels of symbolic links");
}

TEST_F(OverrideFolder, AFolderThatCannotBeListedIsReported)
{
    // Permissions do not hold back the superuser, so the read would succeed and the expectation
    // fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser lists every folder, so no folder can be made unlistable";
    Write("a.txt", "menu/1", "Fine");
    Write("locked/b.txt", "menu/2", "Locked");
    fs::permissions(Root / "locked", fs::perms::none);
    const TResult<std::shared_ptr<const FMessageOverrides>> overrides = Read();
    // Given back before the result is checked, because a folder without permissions cannot be
    // listed or emptied when the temporary files are cleared away.
    fs::permissions(Root / "locked", fs::perms::owner_all);
    EXPECT_EQ(overrides.ErrorText(),
              "cannot list the text overrides: " + (Root / "locked").string() + ": Permission denied");
}

} // namespace
} // namespace Varnoth
