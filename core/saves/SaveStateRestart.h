#pragma once

// Taking a save state from the running game and starting the game again from one. A loaded state is put
// back into a fresh console context only when its disc is present: the game record, the request with its
// field snapshot, the random state and the play-time clock replace the context's, the chapter card counts
// the state's chapter as seen, and the runner starts the program the restored request names. A state
// whose disc is missing changes nothing.

#include "core/base/Result.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameProgram.h"
#include "core/kernel/GameRunner.h"
#include "core/saves/SaveState.h"

#include <memory>
#include <optional>

namespace Varnoth
{

// What a program host that can be saved answers: its state now, none when it cannot be taken at this
// moment, or the capture's error. The Field program implements it (the world-map host will too); the
// capture finds it on the runner's program as the runner finds its roam queries.
class ISaveStateCapture
{
  public:
    virtual ~ISaveStateCapture() = default;
    virtual TResult<std::optional<FSaveState>> CaptureSaveState(const FConsoleContext& context) = 0;
};

// The state of the running game, or none when it cannot be taken now: only while a program runs, and
// only the Field program or the world map, through their capture query (a program without one answers
// none: "Can't save here."). An error is a capture that failed.
TResult<std::optional<FSaveState>> CaptureSaveState(const FGameRunner& runner,
                                                    const FConsoleContext& context);

// "the state was saved on disc " N ", which the game was not given" (N the disc index plus 1) when the
// context has not got the state's disc, after asking the disc provider; else the state restored.
FOptionalError RestoreSaveState(FConsoleContext& context, const FSaveState& state);

// The state restored, then the runner started from it (StartGameFromState) with the creators.
TResult<std::unique_ptr<FGameRunner>> CheckStateDisc(FConsoleContext& context, const FSaveState& state,
                                                     FProgramCreators creators);

} // namespace Varnoth
