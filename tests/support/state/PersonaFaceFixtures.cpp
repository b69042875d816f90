/*
 * Builds TIM face pictures from a specification; the version without arguments fills in a
 * four-quadrant test face and passes it on.
 */
#include "tests/support/state/PersonaFaceFixtures.h"

#include "tests/support/formats/TimWriter.h"

namespace Varnoth::Test
{

FBytes MakePersonaFaceFile(const FPersonaFaceSpec& spec)
{
    FTimPicture picture;
    picture.BitsPerPixel = spec.BitsPerPixel;
    picture.Width = spec.Width;
    picture.Height = spec.Height;
    picture.Pixels = spec.Pixels;
    // Pads a short pixel list with index 0 and cuts a long one to the picture's size.
    picture.Pixels.resize(static_cast<std::size_t>(spec.Width * spec.Height), 0);
    picture.Palette = spec.Palette;
    return WriteTimPicture(picture);
}

FBytes MakePersonaFaceFile()
{
    FPersonaFaceSpec spec;
    spec.Palette.assign(256, 0);
    spec.Palette[1] = 31;
    spec.Palette[2] = 31 << 10;
    spec.Palette[3] = 31 << 5;
    spec.Palette[4] = 0x7FFF;
    spec.Pixels.resize(64 * 64);
    // Row 40, column 10 gets 3 + 0 = 3; column 50 gets 4.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            spec.Pixels[static_cast<std::size_t>(y * 64 + x)] =
                static_cast<std::uint8_t>((y < 32 ? 1 : 3) + (x < 32 ? 0 : 1));
    return MakePersonaFaceFile(spec);
}

} // namespace Varnoth::Test
