// Feeds the field's drawing-table readers a program and a kernel text taken from the input (see
// ReadFieldDrawingFuzzInput) over a compact catalogue row; when the tables read, the cockpit layout's quads
// are built under instrument values from the program's bytes. The pause picture's reader and the cockpit
// layout's reader also take the raw program bytes.

#include "core/field/CockpitLayout.h"
#include "core/field/FieldDrawingTables.h"
#include "tests/support/field/FieldProgramWriter.h"

#include <array>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FFieldDrawingFuzzInput input = Test::ReadFieldDrawingFuzzInput(FByteSpan(data, size));
    const FFieldDrawingCatalogue& catalogue = Test::FuzzDrawingCatalogue();

    const TResult<FPausePicture> picture = ReadPausePicture(input.Program);
    if (picture)
        Check(picture->Texels.size() == static_cast<std::uint64_t>(picture->Width) * picture->Height);

    const TResult<FFieldDrawingTables> tables =
        BuildFieldDrawingTables(input.Program, input.Kernel, input.Identity, catalogue);
    if (!tables)
        return 0;
    const FFieldDrawingRow& row = catalogue.Rows[0];
    Check(std::equal(tables->PortraitFaceFiles.begin(), tables->PortraitFaceFiles.end(),
                     input.Program.begin() + static_cast<std::ptrdiff_t>(row.PortraitFaceFiles)));
    for (const FParticlePicture& particle : tables->ParticlePictures)
        for (const auto& corner : particle.Corners)
            Check(corner[0] % 16 == 0 && corner[1] % 16 == 0);
    Check(tables->CockpitLayout.has_value());

    FCockpitInstruments instruments;
    instruments.On = 1;
    instruments.Heading = LoadU16Le(input.Program.data()) & 0xFFF;
    instruments.Pitch = LoadU16Le(input.Program.data() + 2) & 0xFFF;
    instruments.Phase = input.Program[4] % 3;
    instruments.PreviousCounter = static_cast<std::int32_t>(LoadU32Le(input.Program.data() + 8));
    std::array<FCockpitQuad, CockpitPieceCount> quads{};
    BuildCockpitInstrumentQuads(*tables->CockpitLayout, instruments, quads);
    for (const FCockpitQuad& quad : quads)
        Check(quad.Mode <= 16);
    return 0;
}
