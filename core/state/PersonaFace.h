#pragma once

// The persona's face and name. When the game state asks for it, the menus and the battle HUD show the
// persona in a character's place, and the game has no menu portrait or name record for it: the faces are
// made from its 64 x 64 dialogue face on the disc (directory 4 file 99), mirrored, shrunk with a Lanczos
// filter and matched back to the face's own 256 colours; the name is written in the game's glyph codes.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// The square of the mirrored face that is shrunk.
struct FPersonaCrop
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Side = 64;
};

// One colour of the shrunk face in the console's 5-bit scale (0..31 a channel), before it is matched back
// to the face's palette; the filter's ringing may carry it a little past either end.
struct FPersonaColour
{
    double Red = 0.0;
    double Green = 0.0;
    double Blue = 0.0;
};

// Directory 4 file 99 exactly as long as its record says; "the disc lacks Yzq's dialogue face" without a
// record or with a size of 0.
TResult<FBytes> LoadPersonaFace(const FIso9660& disc, const FDiscFileIndex& index);
// The N x N picture of 8 bits a pixel (CLUT 256 x 1 and pixels N / 2 x N words, both at (0, 0)).
TResult<FTimImage> MakePersonaFacePicture(FByteSpan face, std::int32_t size, const FPersonaCrop& crop,
                                          bool withLine);
// The crop of the mirrored face shrunk to `side` x `side` with the Lanczos filter, row by row: the colours
// that MakePersonaFacePicture matches to the palette (inside its line, when it draws one).
TResult<std::vector<FPersonaColour>> ShrinkPersonaFace(FByteSpan face, std::int32_t side,
                                                       const FPersonaCrop& crop);
// The menus' face: the whole face at 48 x 48.
TResult<FTimImage> LoadPersonaFaceLarge(FByteSpan face);
// The battle HUD's face: a 40 x 40 square from (10, 4) at 22 x 22 inside a one-pixel line.
TResult<FTimImage> LoadPersonaFaceSmall(FByteSpan face);
// The persona's name in the game's text bytes, made once.
FByteSpan GetPersonaName();

} // namespace Varnoth
