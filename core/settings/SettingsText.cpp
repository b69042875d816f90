/*
 * Turns the settings text into a record and back, with the key table steering both directions.
 * Reading splits the text into a map of raw strings, then looks up each table key in that map,
 * parses its value by the key's form and stores it only if it is acceptable. Key lists wait in a
 * separate array until the other keys have been read, and are then handed to the controls in
 * action order. Writing walks the same table over a copy of the record and appends a line per key.
 * The map must outlive the lookups, since they return views into its strings.
 */
#include "core/settings/SettingsText.h"

#include "core/base/Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>
#include <variant>

namespace Varnoth
{
namespace
{

// The key that "controls.door_pause" replaced: "false" meant no pause after doors.
constexpr std::string_view OldStopAtDoorsKey = "controls.stop_at_doors";

// What lines, keys and values are trimmed of, and what separates the names of a list: a name never
// holds one, so that a list written out reads back the same even where a name would end a line.
constexpr std::string_view SettingsBlanks = " \t\r";

constexpr bool IsSettingsBlank(char c) noexcept
{
    return SettingsBlanks.find(c) != std::string_view::npos;
}

// The filter that keeps words such as "inf" and "nan" away from from_chars, which would accept
// them. It judges single characters only, so a jumble like "1-2" passes here and is refused by the
// parser that follows.
constexpr bool IsDecimalCharacter(char c) noexcept
{
    return IsDigitC(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The writers all end here, so the line layout and the cut at a line feed hold for every form. A
// value "ab\ncd" is written as "ab"; one that starts with a line feed counts as empty.
void AppendLine(std::string& text, std::string_view key, std::string_view value)
{
    // A line feed inside a value would start a line of its own (another key); the value ends before it.
    value = value.substr(0, value.find('\n'));
    text.append(key);
    if (value.empty())
    {
        text.append(" =\n");
        return;
    }
    text.append(" = ");
    text.append(value);
    text.push_back('\n');
}

std::string IntText(std::int32_t value)
{
    // The longest value, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no check.
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

// Gives null when the field holds another type, where std::get would throw. The callers test the
// result, so a key whose form and field type disagree is passed over in both directions.
template <class T> T* FieldAs(const FSettingsField& field)
{
    T* const* pointer = std::get_if<T*>(&field);
    return pointer ? *pointer : nullptr;
}

// Picks the reader by the key's form. The record already holds the defaults when this runs, so a
// reader that declines a value leaves the default in place.
void ReadKey(const FSettingsKey& key, const FSettingsKeyMap& keys, FGameSettings& settings,
             FPendingKeyLists& pending)
{
    const FSettingsField field = SettingsFieldOf(key, settings);
    switch (key.Form)
    {
    case ESettingsForm::Switch:
        // A switch may live in a byte or in a bool. The variant holds exactly one of them, so at
        // most one branch finds a pointer.
        if (std::uint8_t* byte = FieldAs<std::uint8_t>(field))
            ReadSettingsBool(keys, key.Name, *byte);
        else if (bool* flag = FieldAs<bool>(field))
            ReadSettingsBool(keys, key.Name, *flag);
        break;
    case ESettingsForm::Whole:
        if (std::int32_t* number = FieldAs<std::int32_t>(field))
            ReadSettingsInt(keys, key.Name, *number, key.Low, key.High);
        break;
    case ESettingsForm::Decimal:
        if (float* number = FieldAs<float>(field))
            ReadSettingsFloat(keys, key.Name, *number, key.LowDecimal, key.HighDecimal);
        break;
    case ESettingsForm::Word:
        if (std::uint8_t* position = FieldAs<std::uint8_t>(field))
            ReadSettingsWord(keys, key.Name, *position, key.Words);
        break;
    case ESettingsForm::Size:
        if (const FWindowSizeField* size = std::get_if<FWindowSizeField>(&field))
            ReadSettingsWindowSize(keys, key.Name, *size->Width, *size->Height);
        break;
    case ESettingsForm::Text:
        if (std::string* text = FieldAs<std::string>(field))
            ReadSettingsString(keys, key.Name, *text);
        break;
    case ESettingsForm::Names:
        // The list goes to the pending slot of its action, not to the record, because the lists
        // must be applied together in action order. The range test guards the array index; a key
        // without an action carries -1 and is skipped.
        if (key.Action >= 0 && key.Action < ControlActionCount)
            ReadSettingsList(keys, key.Name, pending[static_cast<std::size_t>(key.Action)]);
        break;
    }
}

// The mirror of ReadKey: a form added to one needs its case in the other, or the key would be
// written and not read, or the reverse. Key lists are taken straight from the record here, as
// nothing is pending on the way out.
void WriteKey(const FSettingsKey& key, FGameSettings& settings, std::string& text)
{
    const FSettingsField field = SettingsFieldOf(key, settings);
    switch (key.Form)
    {
    case ESettingsForm::Switch:
        if (const std::uint8_t* byte = FieldAs<std::uint8_t>(field))
            WriteSettingsBool(text, key.Name, *byte != 0);
        else if (const bool* flag = FieldAs<bool>(field))
            WriteSettingsBool(text, key.Name, *flag);
        break;
    case ESettingsForm::Whole:
        if (const std::int32_t* number = FieldAs<std::int32_t>(field))
            WriteSettingsInt(text, key.Name, *number);
        break;
    case ESettingsForm::Decimal:
        if (const float* number = FieldAs<float>(field))
            WriteSettingsFloat(text, key.Name, *number);
        break;
    case ESettingsForm::Word:
        if (const std::uint8_t* position = FieldAs<std::uint8_t>(field))
        {
            // A record made by the readers always holds a position inside the list; any other position
            // is written empty, which reads back as the default.
            const std::string_view word =
                *position < key.Words.size() ? key.Words[*position] : std::string_view();
            WriteSettingsString(text, key.Name, word);
        }
        break;
    case ESettingsForm::Size:
        if (const FWindowSizeField* size = std::get_if<FWindowSizeField>(&field))
            WriteSettingsWindowSize(text, key.Name, *size->Width, *size->Height);
        break;
    case ESettingsForm::Text:
        if (const std::string* value = FieldAs<std::string>(field))
            WriteSettingsString(text, key.Name, *value);
        break;
    case ESettingsForm::Names:
        if (const FKeyList* names = FieldAs<FKeyList>(field))
            WriteSettingsList(text, key.Name, *names);
        break;
    }
}

} // namespace

// The result is a view into the caller's text, so it lives no longer than that text. A text of
// blanks alone comes back empty.
std::string_view TrimSettingsText(std::string_view text) noexcept
{
    while (!text.empty() && IsSettingsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSettingsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

FKeyList SplitSettingsWords(std::string_view value)
{
    FKeyList words;
    std::size_t at = 0;
    while (at < value.size())
    {
        if (IsSettingsBlank(value[at]))
        {
            ++at;
            continue;
        }
        // With the value "A  B", the first word starts at 0 and ends at 1, the two blanks are
        // stepped over, and the second word starts at 3 and runs to the end because no blank
        // follows. An empty value gives an empty list.
        const std::size_t end = value.find_first_of(SettingsBlanks, at);
        const std::size_t length = (end == std::string_view::npos ? value.size() : end) - at;
        words.emplace_back(value.substr(at, length));
        at += length;
    }
    return words;
}

FSettingsKeyMap ParseSettingsText(std::string_view text)
{
    FSettingsKeyMap keys;
    while (!text.empty())
    {
        const std::size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        // The last line may lack a line feed. Then the whole rest is removed; adding 1 to npos
        // would wrap to 0, remove nothing and keep the loop running forever.
        text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);

        // Trimming comes before the test for "#", so an indented comment is still a comment, and
        // the carriage return of a Windows line ending is gone before the value is cut out.
        line = TrimSettingsText(line);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first "=" divides the line: "a = b = c" gives the key "a" and the value "b =
        // c". A "#" after the start of a line belongs to the value too.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = TrimSettingsText(line.substr(0, equals));
        const std::string_view value = TrimSettingsText(line.substr(equals + 1));
        // Key and value are copied, so the map does not depend on the text that was parsed.
        // Assigning over an existing entry is what makes the last line of a key win.
        keys.insert_or_assign(std::string(key), std::string(value));
    }
    return keys;
}

// An empty value and a missing key are different answers: the first is an empty view, the second
// is none. The view points into the map and is good only while that entry stays unchanged.
std::optional<std::string_view> FindSettingsValue(const FSettingsKeyMap& keys, std::string_view key)
{
    const auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    return std::string_view(found->second);
}

std::optional<bool> ParseSettingsBool(std::string_view value) noexcept
{
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

std::optional<std::int32_t> ParseSettingsInt(std::string_view value) noexcept
{
    // from_chars takes exactly an optional "-" and decimal digits: no "+", no blanks, no "0x".
    std::int32_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, number, 10);
    // Requiring the parse to stop at the end refuses trailing characters, as in "12px". A number
    // too large for 32 bits, such as "3000000000", is an error here, so the field keeps its
    // default and is not clamped to the key's upper limit.
    if (value.empty() || ec != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

std::optional<float> ParseSettingsFloat(std::string_view value) noexcept
{
    if (value.empty() || value.front() == '+')
        return std::nullopt;
    if (!std::all_of(value.begin(), value.end(), IsDecimalCharacter))
        return std::nullopt;
    float number = 0.0f;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, number, std::chars_format::general);
    // A number beyond the float's range (either way) is refused, not taken as infinity or zero.
    if (ec != std::errc() || stop != end || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<std::uint8_t> ParseSettingsWord(std::string_view value,
                                              std::span<const std::string_view> words) noexcept
{
    // The position must fit in a byte, so the search ends after index 255 even if the list is
    // longer.
    for (std::size_t i = 0; i < words.size() && i <= 0xFF; ++i)
        if (words[i] == value)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ParseSettingsWindowSize(std::string_view value) noexcept
{
    // "1280x720" splits at index 4 into 1280 and 720. Both halves must be whole numbers with
    // nothing around them, so "1280 x 720" is refused for its inner blanks and "1x2x3" for the
    // second half "2x3".
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int32_t> width = ParseSettingsInt(value.substr(0, x));
    const std::optional<std::int32_t> height = ParseSettingsInt(value.substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    return std::pair{*width, *height};
}

std::string FormatSettingsFloat(float value)
{
    // The texts of infinities and NaNs are fixed here rather than left to the C runtime, whose
    // spellings differ from one library to the next.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    // All eight exponent bits set marks an infinity or a NaN: the fraction is zero for an
    // infinity, and its top bit tells a quiet NaN from a signalling one. Negative infinity has the
    // bits 0xFF800000 and gives "-inf".
    if (exponent == 0xFF)
    {
        constexpr std::uint32_t QuietBit = 0x400000;
        std::string text = negative ? "-" : "";
        if (fraction == 0)
            text += "inf";
        else if ((fraction & QuietBit) == 0)
            text += "nan(snan)";
        else if (negative && fraction == QuietBit)
            text += "nan(ind)";
        else
            text += "nan";
        return text;
    }
    // Negative zero compares equal to zero, so it is written as "0" too and loses its sign.
    if (value == 0.0f)
        return "0";
    // The shortest text that reads back as the same float; plain or exponent notation, whichever is
    // shorter, plain on a tie, with at least two exponent digits.
    char buffer[64];
    // 10000 stays "10000", since "1e+04" is just as long, while 100000 becomes "1e+05", one
    // character shorter. ParseSettingsFloat accepts that form, as only a leading "+" is refused.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

void ReadSettingsBool(const FSettingsKeyMap& keys, std::string_view key, std::uint8_t& field)
{
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsBool(*value))
            field = *parsed ? 1 : 0;
}

void ReadSettingsBool(const FSettingsKeyMap& keys, std::string_view key, bool& field)
{
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsBool(*value))
            field = *parsed;
}

void ReadSettingsInt(const FSettingsKeyMap& keys, std::string_view key, std::int32_t& field, std::int32_t low,
                     std::int32_t high)
{
    // With a range of 0 to 100, "250" is stored as 100 and "-5" as 0.
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsInt(*value))
            field = std::max(low, std::min(high, *parsed));
}

void ReadSettingsFloat(const FSettingsKeyMap& keys, std::string_view key, float& field, float low, float high)
{
    // The parser lets only finite numbers through, so no NaN reaches the comparisons of the clamp.
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsFloat(*value))
            field = std::max(low, std::min(high, *parsed));
}

void ReadSettingsWord(const FSettingsKeyMap& keys, std::string_view key, std::uint8_t& field,
                      std::span<const std::string_view> words)
{
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsWord(*value, words))
            field = *parsed;
}

void ReadSettingsWindowSize(const FSettingsKeyMap& keys, std::string_view key, std::int32_t& width,
                            std::int32_t& height)
{
    if (const auto value = FindSettingsValue(keys, key))
        if (const auto parsed = ParseSettingsWindowSize(*value))
        {
            width = parsed->first;
            height = parsed->second;
        }
}

void ReadSettingsString(const FSettingsKeyMap& keys, std::string_view key, std::string& field)
{
    // A key with nothing after the "=" does set the field, to an empty text; only a missing key
    // leaves it alone.
    if (const auto value = FindSettingsValue(keys, key))
        field.assign(*value);
}

void ReadSettingsList(const FSettingsKeyMap& keys, std::string_view key, std::optional<FKeyList>& pending)
{
    // An empty value yields a list that is present but empty, which ParseSettings applies as an
    // empty key list. A missing key leaves the slot unset, and that action's default keys are not
    // touched.
    if (const auto value = FindSettingsValue(keys, key))
        pending = SplitSettingsWords(*value);
}

void WriteSettingsBool(std::string& text, std::string_view key, bool value)
{
    AppendLine(text, key, value ? "true" : "false");
}

void WriteSettingsInt(std::string& text, std::string_view key, std::int32_t value)
{
    AppendLine(text, key, IntText(value));
}

void WriteSettingsFloat(std::string& text, std::string_view key, float value)
{
    AppendLine(text, key, FormatSettingsFloat(value));
}

void WriteSettingsString(std::string& text, std::string_view key, std::string_view value)
{
    AppendLine(text, key, value);
}

void WriteSettingsWindowSize(std::string& text, std::string_view key, std::int32_t width, std::int32_t height)
{
    // The unset size is written as an empty value. That text does not parse as a size, so on
    // reading the fields keep their defaults.
    if (width < 1 || height < 1)
    {
        AppendLine(text, key, "");
        return;
    }
    AppendLine(text, key, IntText(width) + "x" + IntText(height));
}

void WriteSettingsList(std::string& text, std::string_view key, std::span<const std::string> names)
{
    std::string value;
    for (const std::string& name : names)
    {
        if (!value.empty())
            value.push_back(' ');
        value.append(name);
    }
    AppendLine(text, key, value);
}

void ReadSettingsKeys(FGameSettings& settings, const FSettingsKeyMap& keys, FPendingKeyLists& pending)
{
    // The loop runs over the table, not over the map, so unknown keys in the text are ignored and
    // the order of lines in the file has no effect on the order of reading.
    for (const FSettingsKey& key : SettingsKeys())
        ReadKey(key, keys, settings, pending);
}

void WriteSettingsKeys(const FGameSettings& settings, std::string& text)
{
    // The table reaches the fields through a record it may change; a copy keeps the caller's untouched.
    FGameSettings copy = settings;
    for (const FSettingsKey& key : SettingsKeys())
        WriteKey(key, copy, text);
}

// The order of steps matters: the replaced door key first, then the table's keys, then the pending
// lists, and last the turns, which have their clamped values by then.
FGameSettings ParseSettings(std::string_view text)
{
    FGameSettings settings;
    FPendingKeyLists pending;
    const FSettingsKeyMap keys = ParseSettingsText(text);

    // Before the other keys, so that a "controls.door_pause" line of the same file wins.
    if (FindSettingsValue(keys, OldStopAtDoorsKey) == std::optional<std::string_view>("false"))
        settings.Controls.DoorPause = 0;

    ReadSettingsKeys(settings, keys, pending);

    // In action order: a key listed under two actions ends with the later one.
    for (int action = 0; action < ControlActionCount; ++action)
        if (const std::optional<FKeyList>& list = pending[static_cast<std::size_t>(action)])
            settings.Controls.SetKeys(action, *list);

    // A half turn either way is the same view; the record keeps it as +180.
    if (settings.CameraTurn <= -180.0f)
        settings.CameraTurn = 180.0f;
    if (settings.WorldMapTurn <= -180.0f)
        settings.WorldMapTurn = 180.0f;
    return settings;
}

std::string WriteSettingsFile(const FGameSettings& settings)
{
    // The header starts with "#" and ends its own line, so the parser skips it when the file is
    // read back.
    std::string text(SettingsHeaderComment);
    WriteSettingsKeys(settings, text);
    return text;
}

} // namespace Varnoth
