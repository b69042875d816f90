#pragma once

// A glyph source for the tests of the game screen's button pictures: a fixed picture per pad button and a
// revision that the test moves.

#include "core/input/GlyphNames.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Varnoth::Test
{

class FFakeButtonGlyphs final : public IButtonGlyphs
{
  public:
    std::array<FSettingsRowItem, 16> Buttons{};
    std::int32_t Revision = 1;

    FSettingsRowItem GetPadButtonGlyph(int padBit) const override
    {
        return padBit >= 0 && padBit < 16 ? Buttons[static_cast<std::size_t>(padBit)] : FSettingsRowItem{};
    }
    std::int32_t GetStyleSerial() const override { return Revision; }

    // Buttons (number, display name) in one style.
    FFakeButtonGlyphs& Set(EGlyphStyle style, std::initializer_list<std::pair<int, const char*>> names)
    {
        for (const auto& [button, name] : names)
            Buttons[static_cast<std::size_t>(button)] = {style, "Fake", name};
        return *this;
    }
};

// The console's own pad as the PlayStation style names it.
inline FFakeButtonGlyphs MakeGamePadGlyphs()
{
    FFakeButtonGlyphs glyphs;
    glyphs.Set(EGlyphStyle::PlayStation, {{0, "Select"},
                                          {3, "Start"},
                                          {4, "DPad_Up"},
                                          {5, "DPad_Right"},
                                          {6, "DPad_Down"},
                                          {7, "DPad_Left"},
                                          {8, "L2"},
                                          {9, "R2"},
                                          {10, "L1"},
                                          {11, "R1"},
                                          {12, "Triangle"},
                                          {13, "Circle"},
                                          {14, "Cross"},
                                          {15, "Square"}});
    return glyphs;
}

} // namespace Varnoth::Test
