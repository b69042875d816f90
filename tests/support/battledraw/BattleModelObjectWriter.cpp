#include "tests/support/battledraw/BattleModelObjectWriter.h"

namespace Varnoth::Test
{
} // namespace Varnoth::Test
