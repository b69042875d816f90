// Reads the target marker's model out of executable images made of the input: the first two bytes place
// the text's start up to 4,095 bytes before the model's address, the rest is the text. Every read must stay
// inside the text, every error be one of the reader's five, and a model that reads name only vertices it
// holds.

#include "core/battledraw/MarkerModel.h"

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::array<std::string_view, 5> Errors = {
    "the executable holds no marker model",
    "the marker model's vertices lie past the executable",
    "the marker model's primitives lie past the executable",
    "the marker model holds a primitive other than an unlit triangle",
    "a marker model's triangle names a vertex past its vertices",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    FBootExecutable executable;
    executable.LoadAddress = MarkerModelAddress - (LoadU16Le(data) & 0x0FFF);
    executable.Bytes.assign(FBootExecutable::HeaderBytes, 0);
    executable.Bytes.insert(executable.Bytes.end(), data + 2, data + size);
    executable.LoadedLength = static_cast<std::uint32_t>(size - 2);

    const TResult<FMarkerModel> model = LoadMarkerModel(executable);
    if (!model)
    {
        Check(std::find(Errors.begin(), Errors.end(), model.ErrorText()) != Errors.end());
        return 0;
    }
    // Each vertex takes 8 bytes of the text, and each triangle at least its 4-byte header.
    Check(model->Vertices.size() * 8 <= executable.LoadedLength);
    Check(model->Triangles.size() * 4 <= executable.LoadedLength);
    for (const FMarkerTriangle& triangle : model->Triangles)
    {
        Check((triangle.Mode & 0x0C) == 0);
        for (const std::uint16_t index : triangle.Indices)
            Check(index < model->Vertices.size());
    }
    return 0;
}
