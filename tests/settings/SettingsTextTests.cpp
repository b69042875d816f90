/*
 * Checks the path from settings text to a record and back, from trimming and splitting lines up to
 * whole files. ParseSettings turns text into a FGameSettings, WriteSettingsFile turns a record
 * into text, and most cases go through both, so that a refused value shows up as the default's
 * text. The value readers and writers are also called directly where a whole file would hide their
 * behaviour. Each test builds its own records, so none depends on another having run. The central
 * rule is that writing a parsed record and parsing it again changes nothing.
 */
#include "core/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr int Up = ActionNumber(EControlAction::Up);
constexpr int Down = ActionNumber(EControlAction::Down);
constexpr int Cross = ActionNumber(EControlAction::Cross);
constexpr int Circle = ActionNumber(EControlAction::Circle);
constexpr int MessageLog = ActionNumber(EControlAction::MessageLog);

// The value text that a record writes for one key ("" for a line that ends in " =").
std::string WrittenValue(const FGameSettings& settings, std::string_view key)
{
    const std::string text = WriteSettingsFile(settings);
    // The line feed in front ties the key to the start of a line, and the " =" behind it keeps a
    // longer key with the same beginning from matching. The first key is found too, because the
    // header comment precedes it.
    const std::string start = "\n" + std::string(key) + " =";
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return "<missing>";
    const std::size_t valueAt = at + start.size();
    const std::size_t end = text.find('\n', valueAt);
    const std::string rest = text.substr(valueAt, end - valueAt);
    // Drops the blank after the equals sign: "crt.glow = 7" leaves " 7" and returns "7". An empty
    // value is written without that blank, so there is nothing to drop.
    return rest.empty() ? rest : rest.substr(1);
}

// The written value of a key after reading a file of one line "key = value".
std::string ReadBack(std::string_view key, std::string_view value)
{
    // A key that is refused leaves the default in the record, so the result is then the default's
    // text and not the given value.
    return WrittenValue(ParseSettings(std::string(key) + " = " + std::string(value) + "\n"), key);
}

// Returns a copy, so a caller may pass a temporary record straight from ParseSettings.
FKeyList KeysOf(const FGameSettings& settings, int action)
{
    return settings.Controls.Keys[static_cast<std::size_t>(action)];
}

TEST(SettingsTextTest, TrimsBlanksTabsAndCarriageReturnsOnly)
{
    struct FCase
    {
        std::string_view Text, Trimmed;
    };
    // Vertical tabs, form feeds and line feeds stay, even at the ends. Line feeds are the business
    // of ParseSettingsText, which has already cut the text into lines.
    const FCase cases[] = {
        {"", ""},           {" \t\r ", ""},     {" a b ", "a b"}, {"\ta=b\r", "a=b"},
        {"\va\f", "\va\f"}, {"\r\r x \r", "x"}, {"x\n", "x\n"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(TrimSettingsText(c.Text), c.Trimmed) << "[" << c.Text << "]";
}

TEST(SettingsTextTest, SplitsWordsAtRunsOfTheBlanksThatLinesAreTrimmedOf)
{
    struct FCase
    {
        std::string_view Value;
        FKeyList Words;
    };
    const FCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"W", {"W"}},
        {"W  Up", {"W", "Up"}},
        {"\tW \t Up\t", {"W", "Up"}},
        {"-Gamepad_RightY MouseX", {"-Gamepad_RightY", "MouseX"}},
        // A carriage return separates words too: a name that held one, or was one, would not read back.
        {"A\rB", {"A", "B"}},
        {"= \r =", {"=", "="}},
        {"\r", {}},
        {"\vA\f B", {"\vA\f", "B"}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(SplitSettingsWords(c.Value), c.Words) << "[" << c.Value << "]";
}

TEST(SettingsTextTest, SplitsLinesIntoKeysAndValues)
{
    // The rules in this text: a "#" makes a comment only as the first character after blanks, a
    // line without "=" is skipped, and the first "=" divides, so "more = a = b" gives "a = b".
    // Both sides are trimmed at their ends but keep their inner blanks, and of two equal keys the
    // later one wins. An empty name is kept as a key like the others.
    const FSettingsKeyMap keys = ParseSettingsText("# comment = not a setting\n"
                                                   "  #also = a comment\n"
                                                   "no equals sign here\n"
                                                   "\n"
                                                   "plain = value\n"
                                                   "tight=value\n"
                                                   "\tspaced key \t=\t  inner  value \r\n"
                                                   "twice = first\n"
                                                   "more = a = b\n"
                                                   "twice = second\n"
                                                   "empty =\n"
                                                   " = nameless\n"
                                                   "last = no line feed");
    const FSettingsKeyMap expected = {
        {"plain", "value"},  {"tight", "value"},       {"spaced key", "inner  value"},
        {"twice", "second"}, {"more", "a = b"},        {"empty", ""},
        {"", "nameless"},    {"last", "no line feed"},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(FindSettingsValue(keys, "more"), "a = b");
    // An empty value is found and is "", while an absent key gives no value. Readers need the
    // difference, because "key =" is a setting of its own for texts and key lists.
    EXPECT_EQ(FindSettingsValue(keys, "empty"), "");
    EXPECT_FALSE(FindSettingsValue(keys, "Plain").has_value());
}

TEST(SettingsTextTest, LayoutOfALineDoesNotChangeItsMeaning)
{
    const FGameSettings expected = ParseSettings("crt.glow = 7\ncamera.zoom = 1.5\ncontrols.up = W Up\n");
    for (const std::string_view text : {
             "crt.glow=7\ncamera.zoom=1.5\ncontrols.up=W Up\n",
             "crt.glow\t=\t7\ncamera.zoom\t= 1.5\t\ncontrols.up =\tW\tUp\n",
             "crt.glow = 7\r\ncamera.zoom = 1.5\r\ncontrols.up = W Up\r\n",
             "  crt.glow = 7  \n\n\tcamera.zoom = 1.5\ncontrols.up = W   Up",
         })
    {
        EXPECT_EQ(ParseSettings(text), expected) << text;
    }
    // These values differ from the defaults (glow 1, zoom 1.25). Without them the loop would also
    // pass if every layout were refused alike.
    EXPECT_EQ(expected.CrtGlow, 7);
    EXPECT_EQ(expected.CameraZoom, 1.5f);
    EXPECT_EQ(KeysOf(expected, Up), (FKeyList{"W", "Up"}));
}

// Two outcomes must be kept apart: a value that parses but lies outside the range moves to the
// nearest end, and a value that does not parse leaves the default. For crt.glow, "99" becomes 10,
// but "99999999999" does not fit 32 bits and leaves 1.
TEST(SettingsTextTest, EveryFormClampsOrKeepsItsDefault)
{
    struct FCase
    {
        std::string_view Key, Value, Written;
    };
    // The defaults visible in the third column are 1 for crt.glow, 100 for sound.music_volume and
    // 1.25 for camera.zoom. The turns have one more rule: their lower end becomes the upper one,
    // so "-1000" is clamped and ends as 180, as "-180" does, while "-179.5" stays.
    const FCase cases[] = {
        // Switches: exactly "true" or "false".
        {"display.full_screen", "true", "true"},
        {"display.pause_in_background", "false", "false"},
        {"display.full_screen", "True", "false"},
        {"display.full_screen", "1", "false"},
        {"display.full_screen", "yes", "false"},
        {"controls.always_run", "false", "false"},
        {"controls.always_run", "FALSE", "true"},
        {"fix.rps_helper", "false", "false"},
        {"fix.gear_shop_model_field_pace", "true", "true"},
        // Whole numbers: clamped to the range; beyond 32 bits, or not a plain decimal, the default stays.
        {"crt.scanlines", "11", "10"},
        {"controls.touch_opacity", "0", "2"},
        {"controls.mouse_sensitivity", "0", "1"},
        {"crt.glow", "99999999999", "1"},
        {"crt.glow", "99", "10"},
        {"crt.glow", "-5", "0"},
        {"crt.glow", "+5", "1"},
        {"crt.glow", "007", "7"},
        {"crt.glow", "-0", "0"},
        {"crt.glow", "5 # note", "1"},
        {"crt.glow", "5 5", "1"},
        {"crt.glow", "0x5", "1"},
        {"crt.glow", "5.0", "1"},
        {"crt.glow", "-", "1"},
        {"crt.glow", "", "1"},
        {"crt.glow", "00000000000000000000000000003", "3"},
        {"sound.music_volume", "2147483647", "100"},
        {"sound.music_volume", "-2147483648", "0"},
        {"sound.music_volume", "2147483648", "100"},
        {"sound.music_volume", "-2147483649", "100"},
        {"controls.door_pause", "11", "10"},
        // Decimals: clamped; no "+", no comma, no letters but the exponent's, finite only.
        {"camera.zoom", "3", "2"},
        {"camera.zoom", "2.5", "2"},
        {"camera.zoom", "0.1", "0.5"},
        {"camera.zoom", "1e0", "1"},
        {"camera.zoom", "1.5f", "1.25"},
        {"camera.zoom", "1", "1"},
        {"camera.zoom", "1.5", "1.5"},
        {"camera.zoom", ".5", "0.5"},
        {"camera.zoom", "5.", "2"},
        {"camera.zoom", "1E-1", "0.5"},
        {"camera.zoom", "+1", "1.25"},
        {"camera.zoom", "1,5", "1.25"},
        {"camera.zoom", "inf", "1.25"},
        {"camera.zoom", "nan", "1.25"},
        {"camera.zoom", "1-2", "1.25"},
        {"camera.zoom", "1e", "1.25"},
        {"camera.zoom", ".", "1.25"},
        {"camera.zoom", "0x1p0", "1.25"},
        {"camera.zoom", "1e39", "1.25"}, // beyond the float's range
        {"camera.tilt", "1e-50", "0"},   // too small for a float: refused, the default stays
        {"camera.tilt", "-0.5", "-0.5"},
        {"camera.tilt", "0.00001", "1e-05"},
        {"camera.tilt", "1e+1", "10"},
        {"camera.tilt", "-0", "0"},
        {"camera.tilt", "-11", "-10"},
        {"camera.turn", "-180", "180"},
        {"camera.turn", "-1000", "180"},
        {"camera.turn", "1000", "180"},
        {"camera.turn", "-179.5", "-179.5"},
        {"camera.world_map_turn", "-180", "180"},
        // Words: exact, letter case included.
        {"display.aspect", "4:3", "4:3"},
        {"display.aspect", "Window", "window"},
        {"display.aspect", "16:10", "window"},
        {"field.gear_models", "true", "true"},
        {"field.gear_models", "false", "false"},
        {"balance.encounters", "none", "none"},
        {"controls.button_layout", "japan", "japan"},
        {"controls.button_layout", "JAPAN", "usa"},
        // The window size: width "x" height, both at least 1, no blanks, lowercase "x".
        {"display.window_size", "1280x720", "1280x720"},
        {"display.window_size", "800x600", "800x600"},
        {"display.window_size", "1280X720", ""},
        {"display.window_size", "0x720", ""},
        {"display.window_size", "1280x", ""},
        {"display.window_size", "1280", ""},
        {"display.window_size", "800 x 600", ""},
        {"display.window_size", "-800x600", ""},
        {"display.window_size", "800x600x2", ""},
        {"display.window_size", "99999999999x600", ""},
        {"display.window_size", "007x08", "7x8"},
        // Text: as it is, inner "=" and blanks included.
        {"mods.disc2_expansion", "My Pack = v2", "My Pack = v2"},
        {"mods.disc2_expansion", "", ""},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadBack(c.Key, c.Value), c.Written) << c.Key << " = " << c.Value;
}

TEST(SettingsTextTest, AnEmptyTextValueReplacesAnEarlierOne)
{
    FGameSettings settings;
    settings.Disc2Expansion = "Chosen";
    FSettingsKeyMap keys = {{"mods.disc2_expansion", ""}};
    // An empty text counts as given and overwrites "Chosen". A number behaves differently: an
    // empty crt.glow leaves the field as it was.
    ReadSettingsString(keys, "mods.disc2_expansion", settings.Disc2Expansion);
    EXPECT_EQ(settings.Disc2Expansion, "");
}

TEST(SettingsTextTest, DecimalsAreWrittenShortestAndReadBackTheSame)
{
    struct FCase
    {
        float Value;
        std::string_view Text;
    };
    // The shorter of plain and exponent notation is used, and plain wins a tie: "1e+05" is shorter
    // than "100000", but "0.001" is as long as "1e-03" and stays. 123456789 comes out as 123456792
    // because floats of that size lie 8 apart. "1e-45" still rounds to the smallest float, whereas
    // a text that would round to zero, like "1e-50", is refused.
    const FCase cases[] = {
        {1.25f, "1.25"},
        {1.0f, "1"},
        {-180.0f, "-180"},
        {0.00001f, "1e-05"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.1f, "0.1"},
        {-0.5f, "-0.5"},
        {100000.0f, "1e+05"},
        {12345.0f, "12345"},
        {1e10f, "1e+10"},
        {123456789.0f, "123456792"},
        {0.001f, "0.001"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-std::numeric_limits<float>::min(), "-1.1754944e-38"},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(FormatSettingsFloat(c.Value), c.Text);
        const auto back = ParseSettingsFloat(c.Text);
        ASSERT_TRUE(back.has_value()) << c.Text;
        // Minus zero passes here because it compares equal to plus zero, although its sign is lost
        // in the text.
        EXPECT_EQ(*back, c.Value) << c.Text;
    }
}

TEST(SettingsTextTest, EveryFloatPatternSurvivesWritingAndReading)
{
    // A stride through all 2^32 patterns: every finite float reads back bit for bit (zero as +0).
    for (std::uint64_t pattern = 0; pattern <= 0xFFFFFFFFu; pattern += 40503)
    {
        // The counter has 64 bits because a 32-bit one would wrap around and never pass the loop's
        // limit. The stride is odd, so the low bits of the patterns vary from step to step.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        if (!std::isfinite(value))
            continue;
        const std::string text = FormatSettingsFloat(value);
        const auto back = ParseSettingsFloat(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Both zeros compare equal to 0.0f, so this turns minus zero into the plus zero that the
        // text "0" gives back.
        const float expected = value == 0.0f ? 0.0f : value;
        // Compares bits, since a float comparison would not notice a zero with the wrong sign.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(expected)) << text;
    }
}

TEST(SettingsTextTest, SpecialValuesHaveFixedTextsThatDoNotReadBack)
{
    struct FCase
    {
        std::uint32_t Bits;
        std::string_view Text;
    };
    // All these patterns have the exponent bits full. A zero fraction is infinity; otherwise the
    // top fraction bit separates quiet NaNs from signalling ones, so 0x7FC00001 is "nan" and
    // 0x7F800001 is "nan(snan)". The negative quiet NaN without further fraction bits has a text
    // of its own, "-nan(ind)".
    const FCase cases[] = {
        {0x7F800000, "inf"},  {0xFF800000, "-inf"},      {0xFFC00000, "-nan(ind)"},
        {0x7FC00000, "nan"},  {0x7FC00001, "nan"},       {0xFFC00001, "-nan"},
        {0xFFFFFFFF, "-nan"}, {0x7F800001, "nan(snan)"}, {0xFFBFFFFF, "-nan(snan)"},
    };
    for (const FCase& c : cases)
    {
        const float value = std::bit_cast<float>(c.Bits);
        EXPECT_EQ(FormatSettingsFloat(value), c.Text) << std::hex << c.Bits;
        FGameSettings settings;
        settings.CameraZoom = value;
        EXPECT_EQ(WrittenValue(settings, "camera.zoom"), c.Text);
        // The text is written as it is but refused on reading, so a record damaged this way
        // returns to the default zoom after one round.
        EXPECT_EQ(ParseSettings(WriteSettingsFile(settings)).CameraZoom, 1.25f);
    }
}

TEST(SettingsTextTest, OldStopAtDoorsKeyGivesWayToDoorPause)
{
    struct FCase
    {
        std::string_view Text;
        std::int32_t DoorPause;
    };
    // Only the exact word "false" turns the old key into a pause of 0; "no" and "False" end at 5
    // like "true". A usable door_pause wins wherever it stands in the file, but "bad" does not
    // count as one, and the old key decides again.
    const FCase cases[] = {
        {"controls.stop_at_doors = false\n", 0},
        {"controls.stop_at_doors = true\n", 5},
        {"controls.stop_at_doors = no\n", 5},
        {"controls.stop_at_doors = False\n", 5},
        {"controls.stop_at_doors = false\ncontrols.door_pause = 3\n", 3},
        {"controls.door_pause = 3\ncontrols.stop_at_doors = false\n", 3},
        {"controls.door_pause = bad\ncontrols.stop_at_doors = false\n", 0},
        {"controls.door_pause = 8\n", 8},
    };
    for (const FCase& c : cases)
    {
        const FGameSettings settings = ParseSettings(c.Text);
        EXPECT_EQ(settings.Controls.DoorPause, c.DoorPause) << c.Text;
        // The old key is never written, so once a file has been saved again only door_pause
        // carries the choice.
        EXPECT_EQ(WriteSettingsFile(settings).find("stop_at_doors"), std::string::npos);
    }
}

TEST(SettingsTextTest, BindingListsReplaceTheDefaults)
{
    const FGameSettings defaults;
    {
        const FGameSettings settings = ParseSettings("controls.up =\n");
        // A key with nothing after "=" clears the action's list; leaving the line out would keep
        // the default names.
        EXPECT_TRUE(KeysOf(settings, Up).empty());
        EXPECT_EQ(WrittenValue(settings, "controls.up"), "");
    }
    {
        const FGameSettings settings = ParseSettings("controls.down = S Down\n");
        // Only the named action changes, because S and Down do not occur among the default names
        // of Up.
        EXPECT_EQ(KeysOf(settings, Up), KeysOf(defaults, Up));
        EXPECT_EQ(KeysOf(settings, Down), (FKeyList{"S", "Down"}));
    }
    {
        const FGameSettings settings = ParseSettings("controls.up = W  Up\n");
        EXPECT_EQ(WrittenValue(settings, "controls.up"), "W Up");
    }
    {
        // Lists apply in action order, so the later action keeps a name listed under two.
        const FGameSettings settings = ParseSettings("controls.circle = Q E\ncontrols.cross = E Enter\n");
        // The order of the lines does not matter: Circle stands first in the file, yet it is
        // applied after Cross and takes E from it, which leaves Cross with Enter.
        EXPECT_EQ(KeysOf(settings, Cross), (FKeyList{"Enter"}));
        EXPECT_EQ(KeysOf(settings, Circle), (FKeyList{"Q", "E"}));
    }
    {
        // A name given for one action leaves the defaults of actions that the file leaves out.
        const FGameSettings settings = ParseSettings("controls.message_log = W Gamepad_DPad_Down\n");
        EXPECT_EQ(KeysOf(settings, MessageLog), (FKeyList{"W", "Gamepad_DPad_Down"}));
        // The message log has taken W and Gamepad_DPad_Down, so neither may still be listed here
        // for Up or Down. Otherwise one key would trigger two actions.
        EXPECT_EQ(KeysOf(settings, Up), (FKeyList{"Up", "Gamepad_DPad_Up", "Gamepad_LeftStick_Up"}));
        EXPECT_EQ(KeysOf(settings, Down), (FKeyList{"S", "Down", "Gamepad_LeftStick_Down"}));
    }
    {
        // A combination only for the commands; a key with itself never.
        const FGameSettings settings = ParseSettings(
            "controls.up = W Gamepad_A+Gamepad_B\n"
            "controls.save_state = F5 Gamepad_LeftShoulder+Gamepad_FaceButton_Top Gamepad_C+Gamepad_C\n");
        // A refused combination drops out alone; the other names of the same line still apply.
        EXPECT_EQ(KeysOf(settings, Up), (FKeyList{"W"}));
        EXPECT_EQ(WrittenValue(settings, "controls.save_state"),
                  "F5 Gamepad_LeftShoulder+Gamepad_FaceButton_Top");
    }
}

TEST(SettingsTextTest, ListsWithUnusualNamesSurviveWritingAndReadingBack)
{
    // Texts whose lists once changed between the first and the second reading: a carriage return as a
    // name of its own, or inside one, was written at the end of a line, where reading trims it away.
    const std::string_view texts[] = {
        "controls.r1== \r =",
        "controls.r1 = A\rB\n",
        "controls.up = \r W\ncontrols.down = \r\r\n",
        "controls.save_state = F5 \v\n",
    };
    for (const std::string_view text : texts)
    {
        const FGameSettings first = ParseSettings(text);
        const std::string written = WriteSettingsFile(first);
        const FGameSettings second = ParseSettings(written);
        // Equal records show that no name was lost or changed on the way, and equal texts show
        // that a second save leaves the file as it is.
        EXPECT_EQ(second, first) << "[" << text << "]";
        EXPECT_EQ(WriteSettingsFile(second), written) << "[" << text << "]";
    }
    // The first "=" ends the key, so the value is "= \r =". It splits into two words "=", and a
    // name is held only once, which leaves one.
    EXPECT_EQ(KeysOf(ParseSettings("controls.r1== \r ="), ActionNumber(EControlAction::R1)), (FKeyList{"="}));
    EXPECT_EQ(KeysOf(ParseSettings("controls.r1 = A\rB\n"), ActionNumber(EControlAction::R1)),
              (FKeyList{"A", "B"}));
}

TEST(SettingsTextTest, UnknownKeysAndCommentsAreGoneAfterWriting)
{
    const std::string text = "# my notes\n"
                             "video.brightness = 3\n"
                             "Crt.glow = 4\n"
                             "crt.glow = 6\n"
                             "crt.glow = 2\n";
    // The file is written from the record alone, so whatever has no field there cannot come back.
    // "Crt.glow" counts as unknown because of its capital letter, and of the two valid lines the
    // later one sets 2.
    const FGameSettings settings = ParseSettings(text);
    EXPECT_EQ(settings.CrtGlow, 2);
    const std::string written = WriteSettingsFile(settings);
    EXPECT_EQ(written.find("my notes"), std::string::npos);
    EXPECT_EQ(written.find("video.brightness"), std::string::npos);
    EXPECT_EQ(written.find("Crt.glow"), std::string::npos);
    // The line feeds on both sides make this match a whole line, so "crt.glow = 20" would not
    // pass.
    EXPECT_NE(written.find("\ncrt.glow = 2\n"), std::string::npos);
}

// Builds a record whose values strain the round trip: ends of ranges, an emptied list, a
// combination and a text full of separators. A new setting with an unusual form is best covered by
// adding it here, since the two tests below use this record.
FGameSettings UnusualSettings()
{
    FGameSettings settings;
    settings.Fix.Flags[0] = 0;
    // Flag 36 is the one fix that is off by default, so turning it on makes it differ, as turning
    // off flags 0 and 67 does.
    settings.Fix.Flags[36] = 1;
    settings.Fix.Flags[67] = 0;
    settings.WindowWidth = 1920;
    settings.WindowHeight = 1080;
    settings.Aspect = 2;
    settings.FullScreen = 1;
    settings.CrtFilter = 3;
    settings.CrtScanlines = 0;
    settings.CrtVignette = 10;
    settings.Compass = 4;
    settings.MusicVolume = 37;
    settings.SubtitlesFrom = 2;
    settings.AssetPacks = {0, 1, 0, 1, 0, 1};
    settings.CameraZoom = 0.5f;
    settings.CameraTilt = -9.87654f;
    settings.CameraTurn = 180.0f;
    // This is the float next to -180. It must come back unchanged, while -180 itself would be read
    // as 180.
    settings.WorldMapTurn = -179.99998f;
    settings.WorldMapZoom = 1.9999999f;
    settings.Encounters = 0;
    settings.GildedLedgerArena = 2;
    settings.ItalianMovies = 0;
    // The double blank and the inner "=" survive only because a text is neither split into words
    // nor cut at a second equals sign.
    settings.Disc2Expansion = "The  Long Road (v2) = final";
    settings.Controls.DoorPause = 0;
    settings.Controls.ButtonLayout = ButtonLayoutJapan;
    settings.Controls.PadIcons = 4;
    settings.Controls.TouchOpacity = 2;
    settings.Controls.TouchVibration = false;
    settings.Controls.SetKeys(ActionNumber(EControlAction::ViewTilt), FKeyList{"-MouseY", "Gamepad_RightY"});
    settings.Controls.SetKeys(Up, FKeyList{});
    // The combination is allowed because LoadState is one of the commands; a movement action would
    // drop it.
    settings.Controls.SetKeys(ActionNumber(EControlAction::LoadState),
                              FKeyList{"F9", "Gamepad_Special_Left+Gamepad_FaceButton_Left"});
    return settings;
}

TEST(SettingsTextTest, AWrittenRecordReadsBackEqual)
{
    const FGameSettings settings = UnusualSettings();
    const std::string text = WriteSettingsFile(settings);
    const FGameSettings back = ParseSettings(text);
    // Equality of the whole record also covers the fields that UnusualSettings left at their
    // defaults.
    EXPECT_EQ(back, settings);
    EXPECT_EQ(WriteSettingsFile(back), text);
    EXPECT_EQ(WrittenValue(settings, "display.window_size"), "1920x1080");
    EXPECT_EQ(WrittenValue(settings, "controls.view_zoom"), "MouseWheelAxis");
    EXPECT_EQ(WrittenValue(settings, "controls.view_tilt"), "-MouseY Gamepad_RightY");
}

TEST(SettingsTextTest, WritingIsLineForLineInKeyOrder)
{
    const std::string text = WriteSettingsFile(UnusualSettings());
    ASSERT_TRUE(text.starts_with(SettingsHeaderComment));
    ASSERT_EQ(text.back(), '\n');
    std::string_view lines(text);
    // The header goes first, so that what remains should be exactly one line for each key. The
    // view refers to text, which therefore has to outlive it.
    lines.remove_prefix(SettingsHeaderComment.size());
    for (const FSettingsKey& key : SettingsKeys())
    {
        const std::size_t end = lines.find('\n');
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view line = lines.substr(0, end);
        // A line has one of two shapes: "name =" for an empty value, without a blank at the end,
        // or "name = " followed by the value.
        EXPECT_TRUE(line == std::string(key.Name) + " =" || line.starts_with(std::string(key.Name) + " = "))
            << line;
        lines.remove_prefix(end + 1);
    }
    // Anything left over would be a line that belongs to no key, for example one that slipped in
    // through a value.
    EXPECT_TRUE(lines.empty());
}

TEST(SettingsTextTest, OutOfRangeRecordValuesAreWrittenSafely)
{
    FGameSettings settings;
    settings.Aspect = 200;      // no such word: written empty, read back as the default
    settings.FullScreen = 7;    // any non-zero byte is on
    settings.WindowWidth = 640; // a size needs both sides
    settings.Disc2Expansion = "Pack\nfix.rps_helper = false"; // a value never adds lines of its own
    EXPECT_EQ(WrittenValue(settings, "display.aspect"), "");
    EXPECT_EQ(WrittenValue(settings, "display.full_screen"), "true");
    EXPECT_EQ(WrittenValue(settings, "display.window_size"), "");
    EXPECT_EQ(WrittenValue(settings, "mods.disc2_expansion"), "Pack");
    const FGameSettings back = ParseSettings(WriteSettingsFile(settings));
    // The empty word is not in the list of aspects, so the field keeps its default, 0.
    EXPECT_EQ(back.Aspect, 0);
    // Stays on because the text was cut at its line feed. Had the rest been written, it would have
    // been read as a line that switches this fix off.
    EXPECT_EQ(back.Fix.Flags[14], 1);
    EXPECT_EQ(back.Disc2Expansion, "Pack");
}

TEST(SettingsTextTest, ValueWritersFormTheirLines)
{
    std::string text;
    WriteSettingsBool(text, "a", true);
    // Spelled as a subtraction because 2147483648 does not fit an int, so the smallest int cannot
    // be written as a plain literal of that type.
    WriteSettingsInt(text, "b", -2147483647 - 1);
    WriteSettingsFloat(text, "c", -0.25f);
    WriteSettingsString(text, "d", "");
    WriteSettingsWindowSize(text, "e", 3, 4);
    WriteSettingsWindowSize(text, "f", 0, 0);
    WriteSettingsList(text, "g", FKeyList{"x", "y"});
    WriteSettingsList(text, "h", FKeyList{});
    // The writers append to the same string, one full line each. The empty text, the size 0 by 0
    // and the empty list all end right after "=".
    EXPECT_EQ(text, "a = true\nb = -2147483648\nc = -0.25\nd =\ne = 3x4\nf =\ng = x y\nh =\n");
}

TEST(SettingsTextTest, ValueReadersLeaveFieldsAloneWhenKeysAreMissing)
{
    const FSettingsKeyMap keys = {{"n", "12"}, {"w", "b"}};
    std::int32_t number = 4;
    ReadSettingsInt(keys, "missing", number, 0, 10);
    EXPECT_EQ(number, 4);
    ReadSettingsInt(keys, "n", number, 0, 10);
    // The key is present this time, and its 12 is clamped to the upper limit of 10.
    EXPECT_EQ(number, 10);
    std::uint8_t word = 0;
    constexpr std::string_view words[] = {"a", "b"};
    ReadSettingsWord(keys, "w", word, words);
    // The field receives the position of the word in the list, and "b" stands at 1. Reordering
    // such a list would therefore change what a stored number means.
    EXPECT_EQ(word, 1);
    // An unset optional means that the file does not name the key, which differs from a list that
    // is present but empty and clears the action.
    std::optional<FKeyList> pending;
    ReadSettingsList(keys, "missing", pending);
    EXPECT_FALSE(pending.has_value());
    ReadSettingsList(keys, "w", pending);
    EXPECT_EQ(pending, FKeyList{"b"});
}

TEST(SettingsTextTest, LongListsOfNamesStayCheap)
{
    // A hand-edited file may hold any number of names; reading them must not go over every list once
    // per name. Tens of thousands of distinct names, and as many repeats, read in one pass.
    std::string names;
    // Makes 80,000 names: 40,000 distinct ones, each followed by another W.
    for (int i = 0; i < 40000; ++i)
        names += "K" + std::to_string(i) + " W ";
    const FGameSettings settings =
        ParseSettings("controls.up = " + names + "\ncontrols.down = " + names + "\n");
    // Down is applied after Up and names the same keys, so it takes every one of them away.
    EXPECT_TRUE(KeysOf(settings, Up).empty());
    // The 40,000 distinct names and a single W remain. W stands last, so a repeated name keeps its
    // last place and not its first, which would have been second in the list.
    EXPECT_EQ(KeysOf(settings, Down).size(), 40001u);
    EXPECT_EQ(KeysOf(settings, Down).back(), "W");
}

} // namespace
} // namespace Varnoth
