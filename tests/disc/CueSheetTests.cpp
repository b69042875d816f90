/*
 * Checks the cue sheet parser from its smallest parts upward. Tokens, file names and times are
 * first tried alone in tables of input and expected result, then whole sheets go through
 * ParseCueSheet, which is given the text and the folder that file names are relative to. A sheet
 * gives either its list of tracks or one error text, and the tests compare both exactly. Times
 * count 75 frames to the second, and a track's start comes from its INDEX 01.
 */
#include "core/disc/CueSheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;

// One call of NextCueToken: Rest is the text before it, Token what it returns and After what it
// leaves in the caller's view. After has lost its trailing white space too, as the first call
// trims both ends.
struct FTokenCase
{
    std::string_view Rest;
    std::string_view Token;
    std::string_view After;
};

TEST(NextCueToken, TrimsTheRestAndStopsAtABlankOrTab)
{
    const FTokenCase cases[] = {
        {"FILE \"a.bin\" BINARY", "FILE", " \"a.bin\" BINARY"},
        {"  \tTRACK\t01 MODE2/2352\r", "TRACK", "\t01 MODE2/2352"},
        {"INDEX", "INDEX", ""},
        {"  REM\r\n", "REM", ""},
        {"", "", ""},
        {" \t\r\v\f ", "", ""},
        // Only blanks and tabs end a token; other white space inside it is part of it.
        {"A\rB C", "A\rB", " C"},
        {"A\vB", "A\vB", ""},
    };
    for (const FTokenCase& c : cases)
    {
        // NextCueToken shortens the view it is given, so each case works on a copy and c.Rest
        // stays whole for the failure message.
        std::string_view rest = c.Rest;
        EXPECT_EQ(NextCueToken(rest), c.Token) << "rest '" << c.Rest << "'";
        EXPECT_EQ(rest, c.After) << "rest '" << c.Rest << "'";
    }

    // Successive calls walk the line.
    std::string_view line = "  INDEX  01   00:02:00  \r";
    EXPECT_EQ(NextCueToken(line), "INDEX");
    EXPECT_EQ(NextCueToken(line), "01");
    EXPECT_EQ(NextCueToken(line), "00:02:00");
    // A used-up line keeps giving an empty token, so reading one token too many does no harm and
    // an empty token means a missing field.
    EXPECT_EQ(NextCueToken(line), "");
    EXPECT_EQ(NextCueToken(line), "");
}

TEST(ParseCueFileName, QuotedOrUpToTheFirstBlank)
{
    // An opening quote takes everything up to the next quote, blanks included, or to the end if
    // none follows. There is no escape for a quote inside a name, which is why "a"b" gives a.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" \"Game (Disc 1).bin\" BINARY\r", "Game (Disc 1).bin"},
        {"\"unterminated name.bin", "unterminated name.bin"},
        {"\"\" BINARY", ""},
        {"game.bin BINARY", "game.bin"},
        {"game.bin\tBINARY", "game.bin"},
        {"  game.bin  \r", "game.bin"},
        {"", ""},
        {"   ", ""},
        {"\"a\"b\" BINARY", "a"},
    };
    for (const auto& [rest, name] : cases)
        EXPECT_EQ(ParseCueFileName(rest), name) << "rest '" << rest << "'";
}

TEST(ParseCueTime, ThreeFieldsOfDigits)
{
    // A time is minutes * 4500 + seconds * 75 + frames, held in 32 bits without a sign. The
    // largest one is 954437 * 4500 + 10 * 75 + 45 = 4294967295. Exactly three fields are needed,
    // each with at least one digit and nothing but digits, so signs and trailing blanks are
    // refused.
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"00:00:00", 0u},
        {"00:02:00", 150u},
        {"1:0:0", 4500u},
        {"79:59:74", 79u * 4500 + 59 * 75 + 74},
        {"00:60:99", 60u * 75 + 99}, // seconds and frames are not held to their ranges
        {"00:00:4294967295", 4294967295u},
        {"954437:10:45", 954437u * 4500 + 10 * 75 + 45}, // the largest time below 2^32 frames
        {"954437:10:46", std::nullopt},                  // 2^32 frames
        {"4294967295:00:00", std::nullopt},              // far beyond 32 bits, not wrapped
        {"00:00:4294967296", std::nullopt},              // a field that overflows
        {"00:02", std::nullopt},
        {"00:", std::nullopt},
        {"00:02:", std::nullopt},
        {":02:00", std::nullopt},
        {"00::00", std::nullopt},
        {"::", std::nullopt},
        {"00:00:00:00", std::nullopt},
        {"a0:00:00", std::nullopt},
        {"+1:00:00", std::nullopt},
        {"-1:00:00", std::nullopt},
        {"00:00:0 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [token, frames] : cases)
        EXPECT_EQ(ParseCueTime(token), frames) << "token '" << token << "'";
}

// Builds an expected track. The start is in frames, and a sector size of 0 stands for a mode that
// names none.
FCueTrack Track(std::uint32_t number, std::string mode, fs::path file, std::int32_t sectorSize,
                std::int32_t start)
{
    return FCueTrack{number, std::move(mode), std::move(file), sectorSize, start};
}

TEST(ParseCueSheet, ReadsTracksInSheetOrder)
{
    const fs::path folder = "/games/Calderune";
    const std::string sheet = "REM a sheet as disc tools write it\r\n"
                              "CATALOG 0000000000000\r\n"
                              "FILE \"Calderune (Disc 1) (Track 1).bin\" BINARY\r\n"
                              "  TRACK 01 MODE2/2352\r\n"
                              "    FLAGS DCP\r\n"
                              "    INDEX 01 00:00:00\r\n"
                              "FILE \"Calderune (Disc 1) (Track 2).bin\" BINARY\r\n"
                              "  TRACK 02 AUDIO\r\n"
                              "    PREGAP 00:02:00\r\n"
                              "    INDEX 00 00:00:00\r\n"
                              "    INDEX 01 00:02:00\r\n"
                              "    INDEX 02 10:00:00\r\n"
                              "  TRACK 3 MODE1\r\n"
                              "    INDEX 01 01:00:00"; // no line end after the last line
    auto tracks = ParseCueSheet(sheet, folder);
    ASSERT_TRUE(tracks) << tracks.ErrorText();
    // Track 3 has no FILE line of its own and stays in the file named last, that of track 2. Its
    // start is one minute, 4500 frames. Track 2 starts at 150 from its INDEX 01; PREGAP and the
    // indexes 00 and 02 leave that alone.
    const std::vector<FCueTrack> expected = {
        Track(1, "MODE2/2352", folder / "Calderune (Disc 1) (Track 1).bin", 2352, 0),
        Track(2, "AUDIO", folder / "Calderune (Disc 1) (Track 2).bin", 2352, 150),
        Track(3, "MODE1", folder / "Calderune (Disc 1) (Track 2).bin", 0, 4500),
    };
    EXPECT_EQ(*tracks, expected);
}

TEST(ParseCueSheet, SectorSizeFromTheMode)
{
    // The size is the number after the slash, whatever stands before it, and AUDIO without a slash
    // means 2352. The match is exact, so audio and AUDIO/ give 0. A mode without a usable size
    // does not fail the sheet.
    const std::pair<std::string_view, std::int32_t> cases[] = {
        {"MODE2/2352", 2352},
        {"MODE1/2048", 2048},
        {"MODE2/2336", 2336},
        {"MODE2/2448", 2448},
        {"AUDIO", 2352},
        {"X/0017", 17},
        {"MODE1", 0},
        {"CDG", 0},
        {"audio", 0},
        {"AUDIO/", 0},
        {"MODE2/", 0},
        {"MODE2/23x2", 0},
        {"MODE1/2048/1", 0},
        {"MODE2/-2352", 0},
        {"MODE2/2147483647", 2147483647},
        {"MODE2/2147483648", 0}, // does not fit the signed size
        {"MODE2/99999999999", 0},
    };
    for (const auto& [mode, size] : cases)
    {
        // The smallest sheet that gives a track: a FILE line has to come before TRACK, while INDEX
        // may be left out.
        const std::string sheet = "FILE a.bin BINARY\nTRACK 01 " + std::string(mode) + "\n";
        auto tracks = ParseCueSheet(sheet, "/games");
        ASSERT_TRUE(tracks) << mode << ": " << tracks.ErrorText();
        ASSERT_EQ(tracks->size(), 1u);
        EXPECT_EQ(tracks->front().Mode, mode);
        EXPECT_EQ(tracks->front().SectorSize, size) << mode;
    }
}

TEST(ParseCueSheet, FileNamesJoinTheSheetsFolder)
{
    const fs::path folder = "/games/sub";
    // Names are joined as paths: an absolute name replaces the folder and ".." is kept, not
    // resolved. An empty or missing name gives the folder itself, without the trailing separator
    // that joining an empty path would add.
    const std::pair<std::string, fs::path> cases[] = {
        {"FILE \"game.bin\" BINARY", folder / "game.bin"},
        {"FILE \"tracks/game.bin\" BINARY", folder / "tracks" / "game.bin"},
        {"FILE \"../other/game.bin\" BINARY", folder / ".." / "other" / "game.bin"},
        {"FILE \"/elsewhere/game.bin\" BINARY", "/elsewhere/game.bin"},
        {"FILE \"\" BINARY", folder},
        {"FILE", folder},
        {"FILE \"Caldérune – ディスク1.bin\" BINARY", folder / fs::path(u8"Caldérune – ディスク1.bin")},
    };
    for (const auto& [line, file] : cases)
    {
        auto tracks = ParseCueSheet(line + "\nTRACK 01 MODE2/2352\n", folder);
        ASSERT_TRUE(tracks) << line << ": " << tracks.ErrorText();
        // Success means at least one track, since a sheet without any is an error, so front() has
        // an element.
        EXPECT_EQ(tracks->front().File, file) << line;
    }
}

TEST(ParseCueSheet, MalformedLinesNameTheirLine)
{
    // Lines count from 1, and skipped lines such as REM count too. TRACK needs an earlier FILE, a
    // number of digits that fits 32 bits, and a mode. INDEX needs an earlier TRACK, a number and a
    // valid time.
    const std::pair<std::string, std::string> cases[] = {
        {"TRACK 01 MODE2/2352\n", "malformed TRACK on line 1"},
        {"REM\nFILE a.bin BINARY\nTRACK 0a MODE2/2352\n", "malformed TRACK on line 3"},
        {"FILE a.bin BINARY\nTRACK 01\n", "malformed TRACK on line 2"},
        {"FILE a.bin BINARY\nTRACK 01 \r\n", "malformed TRACK on line 2"},
        {"FILE a.bin BINARY\nTRACK -1 MODE1\n", "malformed TRACK on line 2"},
        {"FILE a.bin BINARY\nTRACK 4294967296 MODE1\n", "malformed TRACK on line 2"},
        {"FILE a.bin BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:02\r\n", "malformed INDEX on line 3"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX x1 00:02:00\n", "malformed INDEX on line 3"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01\n", "malformed INDEX on line 3"},
        {"FILE a.bin BINARY\nINDEX 01 00:00:00\nTRACK 01 MODE2/2352\n", "malformed INDEX on line 2"},
        // A track's start is a signed 32-bit frame number: later times are refused, not wrapped.
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 477218:35:23\n", "malformed INDEX on line 3"},
        // A time that does not fit 32 bits is no time, whatever the index.
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 00 954437:10:46\n", "malformed INDEX on line 3"},
        {"", "the sheet has no tracks"},
        {"\n\n\r\n", "the sheet has no tracks"},
        {"FILE a.bin BINARY\n", "the sheet has no tracks"},
        // Keywords are upper case only: these lines are skipped.
        {"file a.bin BINARY\ntrack 01 MODE2/2352\nindex 01 00:00:00\n", "the sheet has no tracks"},
    };
    for (const auto& [sheet, error] : cases)
    {
        auto tracks = ParseCueSheet(sheet, "/games");
        // One malformed line fails the whole sheet; the tracks read before it are not returned.
        ASSERT_FALSE(tracks) << sheet;
        EXPECT_EQ(tracks.ErrorText(), error) << sheet;
    }
}

TEST(ParseCueSheet, LatestFrameThatFitsAStart)
{
    // 2^31 - 1 frames: 477218 minutes, 35 seconds and 22 frames.
    auto tracks = ParseCueSheet("FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 477218:35:22\n", "/games");
    ASSERT_TRUE(tracks) << tracks.ErrorText();
    // 477218 * 4500 + 35 * 75 + 22 = 2147483647. One frame more is the 477218:35:23 that the
    // malformed cases refuse.
    EXPECT_EQ(tracks->front().Start, 2147483647);
}

TEST(ParseCueSheet, OtherIndexesPastTheLatestStartAreIgnored)
{
    // Times past 2^31 - 1 frames (but within 32 bits) on indexes other than 01 set nothing, so they fail
    // nothing either; the track's start comes from its INDEX 01 alone.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 00 900000:00:00\n", 0},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 00 477218:35:23\nINDEX 01 00:02:00\n", 150},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:10\nINDEX 02 954437:10:45\n", 10},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 99 0:0:4294967295\n", 0},
    };
    for (const auto& [sheet, start] : cases)
    {
        auto tracks = ParseCueSheet(sheet, "/games");
        ASSERT_TRUE(tracks) << sheet << ": " << tracks.ErrorText();
        ASSERT_EQ(tracks->size(), 1u) << sheet;
        // The sheets without an INDEX 01 keep the start 0. For scale, 900000 minutes are
        // 4050000000 frames, which fit 32 bits without a sign but not with one.
        EXPECT_EQ(tracks->front().Start, start) << sheet;
    }
}

TEST(ParseCueSheet, IndexOneSetsTheLastTrackOnly)
{
    auto tracks = ParseCueSheet("FILE a.bin BINARY\n"
                                "TRACK 01 MODE2/2352\n"
                                "INDEX 01 00:00:10\n"
                                "TRACK 02 AUDIO\n"
                                "INDEX 00 00:00:20\n"
                                "INDEX 01 00:00:30\n"
                                "INDEX 01 00:00:40\n", // a repeated INDEX 01 takes the later time
                                "/games");
    ASSERT_TRUE(tracks) << tracks.ErrorText();
    ASSERT_EQ(tracks->size(), 2u);
    // An INDEX line belongs to the track opened last, so track 1 keeps its 10 once TRACK 02 has
    // been read.
    EXPECT_EQ((*tracks)[0].Start, 10);
    EXPECT_EQ((*tracks)[1].Start, 40);
}

} // namespace
} // namespace Varnoth
