// Reads arbitrary bytes as a texture sheet's index: the reader may never crash, and whatever it reads
// must be written again as an index that reads back as the same sheet.

#include "core/assets/TextureSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TResult<FTextureSheet> read = ReadTextureSheetIndex(FByteSpan(data, size));
    if (read.HasError())
    {
        Check(!read.ErrorText().empty());
        return 0;
    }
    const FTextureSheet& sheet = read.Value();
    Check(sheet.Width >= 1 && sheet.Width <= MaxTextureSheetSize);
    Check(sheet.Height >= 1 && sheet.Height <= MaxTextureSheetSize);
    const std::string text = WriteTextureSheetIndex(sheet);
    const TResult<FTextureSheet> again =
        ReadTextureSheetIndex(FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    Check(again.HasValue());
    Check(again.Value() == sheet);
    return 0;
}
