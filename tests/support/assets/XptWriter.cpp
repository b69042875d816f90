#include "tests/support/assets/XptWriter.h"

namespace Varnoth::Test
{

FBytes MakeXptBytes(const FXptSpec&)
{
    return {};
}
FBytes MakeTranslationMoviePatch(int, bool, FPpfPatchSpec)
{
    return {};
}

} // namespace Varnoth::Test
