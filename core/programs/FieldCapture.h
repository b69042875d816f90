#pragma once

// The field's save state: taken only while the Field program runs plainly (no Menu, movie, credits or
// clear-save countdown), its session in the running phase without a pending request, the map entered
// with the player given control, the menu allowed, no menu screen asked for, no message window open, and
// the player actor (the leader) with a script state, neither acting out a move nor falling. The state is
// the console's game record with the field's script variables (their system variables refreshed), the
// console's request carrying the session's resumable state and a fresh snapshot so that a Field program
// started from it returns there, and the console's random state and play-time clock. Taking it changes
// nothing of the running game.

#include "core/base/Result.h"
#include "core/kernel/GameProgram.h"
#include "core/saves/SaveState.h"

#include <optional>

namespace Varnoth
{

class FConsoleContext;
class FFieldSession;

// `host` is what the Field program tells of itself (its roam facts). None when the field cannot be taken
// now; the snapshot's error when it fails.
TResult<std::optional<FSaveState>> CaptureFieldSaveState(const FConsoleContext& context,
                                                         FFieldSession& session, const FFieldRoamFacts& host);

} // namespace Varnoth
