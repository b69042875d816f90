// Feeds arbitrary bytes to the persona's faces as the dialogue face on the disc brings them: the menus'
// large face and the battle HUD's small one with its line, then a face of a size and crop taken from the
// input's first bytes. A face that is made is a picture of 8 bits a pixel of the size asked for, with the
// face's 256 colours and every pixel naming one of them.

#include "FuzzReader.h"
#include "core/state/PersonaFace.h"

#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckFace(const TResult<FTimImage>& face, std::int32_t side)
{
    if (!face)
        return;
    Check(face->PixelMode == 8 && face->Clut.has_value() && face->Clut->Units.size() == 256);
    Check(face->Picture.Width == side / 2 && face->Picture.Height == side);
    Check(face->Picture.Units.size() == static_cast<std::size_t>(side / 2) * static_cast<std::size_t>(side));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan face(data, size);
    CheckFace(LoadPersonaFaceLarge(face), 48);
    CheckFace(LoadPersonaFaceSmall(face), 24);

    FFuzzReader in{data, size};
    const auto side = static_cast<std::int32_t>(in.Byte() % 80);
    FPersonaCrop crop;
    crop.X = static_cast<std::int8_t>(in.Byte());
    crop.Y = static_cast<std::int8_t>(in.Byte());
    crop.Side = static_cast<std::int32_t>(in.Byte() % 96) - 8;
    CheckFace(MakePersonaFacePicture(face, side, crop, (size & 1) != 0), side);
    return 0;
}
