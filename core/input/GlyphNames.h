#pragma once

// How a console button is shown: the display names of engine keys and gamepad buttons in each glyph
// style, the style that the "controls.controller_icons" setting and the device in use give, the
// controller family a device's name suggests, and the description of a console pad button by the
// binding the player presses for it. The button glyph subsystem answers the game through IButtonGlyphs.

#include "core/input/ControlSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Varnoth
{

// The glyph styles; "controls.controller_icons" uses the same numbers, its 0 meaning "Automatic".
enum class EGlyphStyle : std::uint8_t
{
    Keyboard = 0,
    Xbox = 1,
    PlayStation = 2,
    Nintendo = 3,
    SteamDeck = 4,
};

// A described button: the style it is shown in, the binding as stored ("-" included) and its display
// name.
struct FSettingsRowItem
{
    EGlyphStyle Style = EGlyphStyle::Keyboard;
    std::string KeyName;
    std::string Text;

    friend bool operator==(const FSettingsRowItem&, const FSettingsRowItem&) = default;
};

// What the game asks of the button glyphs.
class IButtonGlyphs
{
  public:
    virtual ~IButtonGlyphs() = default;
    // The console pad bit (0 to 15) as the player presses it now.
    virtual FSettingsRowItem GetPadButtonGlyph(int padBit) const = 0;
    // Moves whenever the effective style or the settings change: the game redraws its glyphs then.
    virtual std::int32_t GetStyleSerial() const = 0;
};

// The display name of a key name (a leading "-" ignored) in a style.
std::string KeyDisplayName(EGlyphStyle style, std::string_view key);

// The pad bit's binding in the player's controls (or, with "controls.original_button_icons", in the
// layout's default bindings, in the PlayStation style).
FSettingsRowItem DescribePadButton(int padBit, const FControlSettings& controls, EGlyphStyle style);

// "controls.controller_icons" 1 to 4 chooses the style; anything else follows the family.
EGlyphStyle EffectiveGlyphStyle(std::uint8_t setting, EGlyphStyle family) noexcept;

// The face button (1 bottom, 2 right, 3 left, 4 top) whose display name in the style the name is; 0 for
// any other name and always for the keyboard.
int LookupGlyphName(EGlyphStyle style, std::string_view name) noexcept;

// The family a device's name suggests: keyboard for a device that is not a gamepad, PlayStation,
// Nintendo or Steam Deck when the name says so, else Xbox.
EGlyphStyle ControllerFamilyFromName(bool gamepad, std::string_view name);

// The index (0 to 15, the pad sample's bit order) of the first pad button whose menu button bit lies in
// the mask, after the face-button swap when asked; 0 when none.
int ButtonIndexOfMask(std::uint16_t mask, bool faceSwap) noexcept;

} // namespace Varnoth
