/*
 * Turns engine key names into the short names players read, and works out which binding and style
 * describe a console pad button. DescribePadButton chooses the binding set, takes the first key of
 * the right device and sends it through KeyDisplayName, which searches the constant tables.
 * GamepadColumn ties a style to its table column, both for finding a key's name and for going back
 * from a name to a face button. The one thing built at run time is the set of default controls,
 * made on first use.
 */
#include "core/input/GlyphNames.h"

#include "core/input/PadQueue.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace Varnoth
{
namespace
{

constexpr std::string_view GamepadPrefix = "Gamepad_";

// An engine key and its display name in the gamepad styles Xbox, PlayStation, Nintendo and Steam Deck.
struct FGlyphNameRow
{
    std::string_view Key;
    std::array<std::string_view, 4> Names;
};

// The first four rows are the face buttons, bottom, right, left and top: row + 1 is the face button's
// number.
constexpr std::array<FGlyphNameRow, 22> GlyphNameRows = {{
    {"Gamepad_FaceButton_Bottom", {"A", "Cross", "B", "A"}},
    {"Gamepad_FaceButton_Right", {"B", "Circle", "A", "B"}},
    {"Gamepad_FaceButton_Left", {"X", "Square", "Y", "X"}},
    {"Gamepad_FaceButton_Top", {"Y", "Triangle", "X", "Y"}},
    {"Gamepad_LeftShoulder", {"LB", "L1", "L", "L1"}},
    {"Gamepad_RightShoulder", {"RB", "R1", "R", "R1"}},
    {"Gamepad_LeftTrigger", {"LT", "L2", "ZL", "L2"}},
    {"Gamepad_RightTrigger", {"RT", "R2", "ZR", "R2"}},
    {"Gamepad_LeftTriggerAxis", {"LT", "L2", "ZL", "L2"}},
    {"Gamepad_RightTriggerAxis", {"RT", "R2", "ZR", "R2"}},
    {"Gamepad_Special_Left", {"View", "Create", "Minus", "View"}},
    {"Gamepad_Special_Right", {"Menu", "Options", "Plus", "Menu"}},
    {"Gamepad_LeftThumbstick", {"LS", "L3", "LS", "L3"}},
    {"Gamepad_RightThumbstick", {"RS", "R3", "RS", "R3"}},
    {"Gamepad_LeftX", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_LeftY", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_Left2D", {"LeftStick", "LeftStick", "LeftStick", "LeftStick"}},
    {"Gamepad_RightX", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_RightY", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_Right2D", {"RightStick", "RightStick", "RightStick", "RightStick"}},
    {"Gamepad_Auxiliary_C", {"C", "C", "C", "C"}},
    {"Gamepad_Auxiliary_Z", {"Z", "Z", "Z", "Z"}},
}};

// LookupGlyphName reads only this many rows from the top of GlyphNameRows, so the face buttons
// have to stay first and in their order.
constexpr std::size_t FaceButtonRows = 4;

struct FKeyboardNameRow
{
    std::string_view Key;
    std::string_view Name;
};

// Only keys whose shown name differs from the engine name need a row; KeyDisplayName returns any
// other key unchanged.
constexpr std::array<FKeyboardNameRow, 19> KeyboardNameRows = {{
    {"One", "1"},
    {"Two", "2"},
    {"Three", "3"},
    {"Four", "4"},
    {"Five", "5"},
    {"Six", "6"},
    {"Seven", "7"},
    {"Eight", "8"},
    {"Nine", "9"},
    {"Zero", "0"},
    {"BackSpace", "Backspace"},
    {"SpaceBar", "Space"},
    {"LeftMouseButton", "MouseLeft"},
    {"RightMouseButton", "MouseRight"},
    {"MiddleMouseButton", "MouseMiddle"},
    {"MouseX", "Mouse"},
    {"MouseY", "Mouse"},
    {"MouseWheelAxis", "MouseWheel"},
    {"Escape", "Esc"},
}};

// The column of a gamepad style in the glyph name table; none for the keyboard and for numbers that
// name no style.
std::optional<std::size_t> GamepadColumn(EGlyphStyle style) noexcept
{
    // Styles 1 to 4 become columns 0 to 3, so Nintendo (3) reads Names[2].
    const auto number = static_cast<std::size_t>(style);
    if (number < 1 || number > 4)
        return std::nullopt;
    return number - 1;
}

// The default controls of each button layout, made once.
const FControlSettings& LayoutDefaults(std::uint8_t layout)
{
    // A local static is built on the first call and lives until the program ends, so the returned
    // reference stays valid. The array is indexed by layout number, so its order has to follow the
    // values of the layout constants.
    static const std::array<FControlSettings, ButtonLayoutCount> defaults = {
        MakeDefaultControls(ButtonLayoutUsa),
        MakeDefaultControls(ButtonLayoutCircleConfirms),
        MakeDefaultControls(ButtonLayoutJapan),
    };
    // A layout number outside the array falls back to the Usa defaults instead of reading past the
    // end.
    return defaults[layout < ButtonLayoutCount ? layout : ButtonLayoutUsa];
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> words) noexcept
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

} // namespace

std::string KeyDisplayName(EGlyphStyle style, std::string_view key)
{
    // Without its "-", an inverted axis finds the same row as the plain one.
    key = StripKeyNegation(key);
    const std::optional<std::size_t> column = GamepadColumn(style);
    if (!column)
    {
        for (const FKeyboardNameRow& row : KeyboardNameRows)
            if (row.Key == key)
                return std::string(row.Name);
        return std::string(key);
    }
    for (const FGlyphNameRow& row : GlyphNameRows)
        if (row.Key == key)
            return std::string(row.Names[*column]);
    // "Gamepad_DPad_Up" has no row and becomes "DPad_Up", the form the pad pictures look for. The
    // size test keeps a bare "Gamepad_" whole, so the result is not cut down to nothing.
    if (key.size() > GamepadPrefix.size() && key.starts_with(GamepadPrefix))
        key.remove_prefix(GamepadPrefix.size());
    return std::string(key);
}

FSettingsRowItem DescribePadButton(int padBit, const FControlSettings& controls, EGlyphStyle style)
{
    // With the original icons on, both the bindings and the style are replaced, so the player's
    // own bindings and the style passed in have no effect on the result.
    const bool original = controls.OriginalButtonIcons;
    const FControlSettings& bindings = original ? LayoutDefaults(controls.ButtonLayout) : controls;
    FSettingsRowItem item;
    item.Style = original ? EGlyphStyle::PlayStation : style;

    // A pad bit without an action returns early with the style set and both strings empty; the
    // same happens below when no key of the wanted device is bound.
    const std::optional<int> action = ActionOfPadBit(padBit);
    if (!action)
        return item;
    const bool wantGamepad = item.Style != EGlyphStyle::Keyboard;
    // Bindings are tried in stored order and the first one of the wanted device wins, so a
    // keyboard key listed ahead of a gamepad key is passed over in a gamepad style.
    for (const std::string& key : bindings.Keys[static_cast<std::size_t>(*action)])
        if (IsGamepadKeyName(key) == wantGamepad)
        {
            item.KeyName = key;
            break;
        }
    if (item.KeyName.empty())
        return item;

    // These two bits get fixed words whichever key is bound, where the PlayStation column would
    // give names such as "Options" and "Create". KeyName still holds the binding found.
    if (original && padBit == 3)
        item.Text = "Start";
    else if (original && padBit == 0)
        item.Text = "Select";
    else
        item.Text = KeyDisplayName(item.Style, item.KeyName);
    return item;
}

EGlyphStyle EffectiveGlyphStyle(std::uint8_t setting, EGlyphStyle family) noexcept
{
    return setting >= 1 && setting <= 4 ? static_cast<EGlyphStyle>(setting) : family;
}

int LookupGlyphName(EGlyphStyle style, std::string_view name) noexcept
{
    const std::optional<std::size_t> column = GamepadColumn(style);
    if (!column)
        return 0;
    // The column matters as much as the name: "B" is button 2 in the Xbox style but button 1 in
    // the Nintendo style.
    for (std::size_t row = 0; row < FaceButtonRows; ++row)
        if (GlyphNameRows[row].Names[*column] == name)
            return static_cast<int>(row) + 1;
    return 0;
}

EGlyphStyle ControllerFamilyFromName(bool gamepad, std::string_view name)
{
    if (!gamepad)
        return EGlyphStyle::Keyboard;
    std::string lower(name);
    // Letters only: bytes of other scripts stay as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The groups are tested in order and the first hit decides, so a name holding both "ps4" and
    // "steam" counts as PlayStation. The words are lower-case to match the lowered copy.
    if (ContainsAny(lower, {"dualsense", "dualshock", "playstation", "ps3", "ps4", "ps5"}))
        return EGlyphStyle::PlayStation;
    if (ContainsAny(lower, {"nintendo", "switch", "joy-con", "joycon", "pro controller"}))
        return EGlyphStyle::Nintendo;
    if (ContainsAny(lower, {"steam"}))
        return EGlyphStyle::SteamDeck;
    return EGlyphStyle::Xbox;
}

int ButtonIndexOfMask(std::uint16_t mask, bool faceSwap) noexcept
{
    // Bits are tried from 0 upwards, so the lowest match wins when the mask holds several buttons.
    // A result of 0 stands for pad bit 0 as well as for no match.
    for (int bit = 0; bit < 16; ++bit)
    {
        // The game's pad word of the sample bit (GameButtons), with the face buttons swapped on request.
        std::uint16_t menuBit = SwapFaceButtonsPacked(ExchangeBytes(static_cast<std::uint16_t>(1u << bit)));
        if (faceSwap)
            menuBit = SwapFaceButtons(menuBit);
        if ((menuBit & mask) != 0)
            return bit;
    }
    return 0;
}

} // namespace Varnoth
