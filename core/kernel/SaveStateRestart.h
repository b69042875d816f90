#pragma once

// Putting a loaded save state back into a console context, before the game is started from it: the
// state's disc must be present, then the game record, the request with its field snapshot, the random
// state and the play-time clock replace the context's, and the chapter card counts the state's chapter
// as seen. A state whose disc is missing changes nothing.

#include "core/base/Result.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/SaveState.h"

namespace Varnoth
{

// "the state was saved on disc " N ", which the game was not given" (N the disc index plus 1) when the
// context has not got the state's disc, after asking the disc provider.
FOptionalError RestoreSaveState(FConsoleContext& context, const FSaveState& state);

} // namespace Varnoth
