// Feeds arbitrary key names, as a hand-edited settings file brings them, to the button glyphs: the face
// button a name shows, its display name in every style and the two halves of a chord, and then the
// picture of each of these in every style and kind. Every picture is one the glyph cache can take: at
// least its kind's base size, at most 256 pixels wide, its pixels exactly width x height and every drawn
// pixel marked as drawn.

#include "core/input/ControlSettings.h"
#include "core/input/GlyphDrawing.h"
#include "core/input/GlyphNames.h"
#include "core/input/GlyphPictures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr EGlyphStyle Styles[] = {EGlyphStyle::Keyboard, EGlyphStyle::Xbox, EGlyphStyle::PlayStation,
                                  EGlyphStyle::Nintendo, EGlyphStyle::SteamDeck};
constexpr EGlyphPictureKind Kinds[] = {EGlyphPictureKind::Square, EGlyphPictureKind::WideKey,
                                       EGlyphPictureKind::LargeFace, EGlyphPictureKind::FaceDiamond};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPicture(EGlyphStyle style, std::string_view name)
{
    for (const EGlyphPictureKind kind : Kinds)
    {
        const FGlyphPicture picture = MakePadGlyphPicture(style, name, kind);
        Check(picture.Width >= 24 && picture.Width <= MaxGlyphPictureWidth);
        Check(picture.Height == 18 || picture.Height == 24);
        Check(picture.Pixels.size() ==
              static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height));
        for (const std::uint16_t pixel : picture.Pixels)
            Check(pixel == 0 || (pixel & 0x8000) != 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    Check(LabelPictureWidth(KeyboardKeyLabel(name), 0) <= MaxGlyphPictureWidth);
    Check(PadButtonLabel(name).size() <= 7);

    std::vector<std::string_view> keys = {name};
    if (const auto chord = SplitKeyCombination(name))
    {
        Check(!chord->first.empty() && !chord->second.empty());
        Check(chord->first.size() + chord->second.size() + 1 == name.size());
        keys.push_back(chord->first);
        keys.push_back(chord->second);
    }
    for (const EGlyphStyle style : Styles)
    {
        const int button = LookupGlyphName(style, name);
        Check(button >= 0 && button <= 4);
        Check(style != EGlyphStyle::Keyboard || button == 0);
        for (const std::string_view key : keys)
        {
            CheckPicture(style, key);
            const std::string shown = KeyDisplayName(style, key);
            Check(shown.size() <= key.size() || shown.size() <= 32);
            CheckPicture(style, shown);
        }
    }
    return 0;
}
