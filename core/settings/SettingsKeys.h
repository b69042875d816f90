#pragma once

// The vocabulary of the settings file "Settings.txt": every key in the order in which the file is
// written, with the form of its value, its range or its words, its default and the field that holds it.
// This one table drives the defaults, the reading and the writing of the settings, so that each key is
// described once.

#include "core/settings/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Varnoth
{

enum class ESettingsForm : std::uint8_t
{
    Switch,  // "true" or "false"
    Whole,   // a decimal whole number, clamped to the key's range
    Decimal, // a decimal number with optional fraction and exponent, clamped to the key's range
    Word,    // exactly one of the key's words, held as its position in the list
    Size,    // width "x" height, both at least 1; not set when empty
    Text,    // the rest of the line
    Names,   // input names separated by blanks: an action's key list
};

struct FWindowSizeField
{
    std::int32_t* Width = nullptr;
    std::int32_t* Height = nullptr;
};

// Where a key's value lives in the record; the alternative follows the key's form (a switch is a byte,
// or a bool in the controls; a word is a byte).
using FSettingsField =
    std::variant<std::uint8_t*, bool*, std::int32_t*, float*, FWindowSizeField, std::string*, FKeyList*>;

struct FSettingsKey
{
    std::string_view Name;
    ESettingsForm Form = ESettingsForm::Switch;
    // The field of this key in a record.
    FSettingsField (*Field)(FGameSettings& settings, const FSettingsKey& key) = nullptr;
    // The range of a whole number.
    std::int32_t Low = 0;
    std::int32_t High = 0;
    // The range of a decimal.
    float LowDecimal = 0.0f;
    float HighDecimal = 0.0f;
    // The words of a word key, in the order of their positions.
    std::span<const std::string_view> Words;
    // The default in its written form. None for the control keys, whose defaults are the controls'
    // own (MakeDefaultControls).
    std::optional<std::string_view> Default;
    // The fix flag of a "fix." switch, else -1.
    int FixFlag = -1;
    // The action of a key list, else -1.
    int Action = -1;
};

inline constexpr std::size_t SettingsKeyCount = 181;

// The 181 keys in file order.
std::span<const FSettingsKey> SettingsKeys() noexcept;

// The key of that name; null for a name the system does not know.
const FSettingsKey* FindSettingsKey(std::string_view name) noexcept;

// The key's field in a record.
FSettingsField SettingsFieldOf(const FSettingsKey& key, FGameSettings& settings);

} // namespace Varnoth
