#pragma once

// The text of the settings file: one "key = value" a line, "#" comments, blanks, tabs and carriage
// returns trimmed. Reading never fails: a line, key or value that cannot be understood is skipped and
// the field keeps its default; values of the right form outside their range are clamped. Writing gives
// the header comment and one line per key, in the order of SettingsKeys(), exactly.

#include "core/settings/GameSettings.h"
#include "core/settings/SettingsKeys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Varnoth
{

// The first line of every written settings file, its line feed included.
inline constexpr std::string_view SettingsHeaderComment =
    "# The game's settings: one \"key = value\" a line. A key left out takes its default.\n";

// The settings of one text: key text to value text, compared byte by byte; the last line of a key wins.
using FSettingsKeyMap = std::map<std::string, std::string, std::less<>>;

// For each action, the key list read from the text; none until the action's key is read.
using FPendingKeyLists = std::array<std::optional<FKeyList>, ControlActionCount>;

// Removes blanks, tabs and carriage returns from both ends.
std::string_view TrimSettingsText(std::string_view text) noexcept;

// The words of a value, separated by runs of the characters that lines are trimmed of (blanks, tabs and
// carriage returns), so that no word holds one and every list reads back as it was written.
FKeyList SplitSettingsWords(std::string_view value);

FSettingsKeyMap ParseSettingsText(std::string_view text);

std::optional<std::string_view> FindSettingsValue(const FSettingsKeyMap& keys, std::string_view key);

// The value forms, without any range: none for a value not of the form.
std::optional<bool> ParseSettingsBool(std::string_view value) noexcept;
// An optional "-" and one or more decimal digits, within a signed 32-bit integer.
std::optional<std::int32_t> ParseSettingsInt(std::string_view value) noexcept;
// A finite decimal of the characters "0123456789.eE+-", not led by "+", read in the "C" locale.
std::optional<float> ParseSettingsFloat(std::string_view value) noexcept;
// The position of the first word equal to the value, letter case included.
std::optional<std::uint8_t> ParseSettingsWord(std::string_view value,
                                              std::span<const std::string_view> words) noexcept;
// Width, a lowercase "x", height: whole numbers of at least 1.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseSettingsWindowSize(std::string_view value) noexcept;

// The written form of a decimal: the shortest text that reads back as the same float, plain or with an
// exponent of at least two digits, whichever is shorter; "0" for zero. Infinities and NaNs get the texts
// "inf", "nan(ind)", "nan" and "nan(snan)", led by "-" when the sign is set; none of them reads back.
std::string FormatSettingsFloat(float value);

// The readers leave the field untouched when the key is missing or its value is not acceptable.
void ReadSettingsBool(const FSettingsKeyMap& keys, std::string_view key, std::uint8_t& field);
void ReadSettingsBool(const FSettingsKeyMap& keys, std::string_view key, bool& field);
void ReadSettingsInt(const FSettingsKeyMap& keys, std::string_view key, std::int32_t& field, std::int32_t low,
                     std::int32_t high);
void ReadSettingsFloat(const FSettingsKeyMap& keys, std::string_view key, float& field, float low,
                       float high);
void ReadSettingsWord(const FSettingsKeyMap& keys, std::string_view key, std::uint8_t& field,
                      std::span<const std::string_view> words);
void ReadSettingsWindowSize(const FSettingsKeyMap& keys, std::string_view key, std::int32_t& width,
                            std::int32_t& height);
void ReadSettingsString(const FSettingsKeyMap& keys, std::string_view key, std::string& field);
void ReadSettingsList(const FSettingsKeyMap& keys, std::string_view key, std::optional<FKeyList>& pending);

// The writers append "key = value" and a line feed, or "key =" when the value text is empty. A value
// text ends before its first line feed, so that no value can add lines of its own to the file.
void WriteSettingsBool(std::string& text, std::string_view key, bool value);
void WriteSettingsInt(std::string& text, std::string_view key, std::int32_t value);
void WriteSettingsFloat(std::string& text, std::string_view key, float value);
void WriteSettingsString(std::string& text, std::string_view key, std::string_view value);
void WriteSettingsWindowSize(std::string& text, std::string_view key, std::int32_t width,
                             std::int32_t height);
void WriteSettingsList(std::string& text, std::string_view key, std::span<const std::string> names);

// Reads every key of SettingsKeys(), in order, that the map holds.
void ReadSettingsKeys(FGameSettings& settings, const FSettingsKeyMap& keys, FPendingKeyLists& pending);
// Appends one line for every key of SettingsKeys(), in order.
void WriteSettingsKeys(const FGameSettings& settings, std::string& text);

// The record of a settings text (UTF-8); keys left out keep their defaults. It cannot fail.
FGameSettings ParseSettings(std::string_view text);
// The complete settings text of a record: the header comment and one line per key.
std::string WriteSettingsFile(const FGameSettings& settings);

} // namespace Varnoth
