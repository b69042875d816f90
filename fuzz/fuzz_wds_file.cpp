// Feeds arbitrary bytes to the instrument-bank parser. What it accepts must be safe to upload: the sample
// data lies inside the file, and there are at most 256 rows, all inside the header.

#include "core/sound/SoundFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    TResult<FInstrumentBank> bank = ParseWdsFile(FBytes(data, data + size));
    if (!bank.HasValue())
    {
        if (!bank.ErrorText().starts_with("wds file: "))
            std::abort();
        return 0;
    }
    if (bank->SampleOffset + bank->SampleSize > size || bank->SampleData().size() != bank->SampleSize ||
        bank->Rows.size() > 256 || 48 + 16 * bank->Rows.size() > size)
        std::abort();
    return 0;
}
