#pragma once

// The battle's input wait: once per logic step the rules host turns the console's pad events into one
// input code for the frame (8 for none), keeps the player's pause toggle, and holds the whole battle,
// its sound and the play time while the first pad is absent.
//
// Codes: 0-3 the four directions, 4-7 the four face buttons, 8 no input, 12 and 13 two further buttons,
// 14 the pause toggle, 255 no choice possible (the battle is ending or the turn is already announced).
// The pad words are the pad queue's (the game's pad layout, Start 0x0800).

#include "core/state/GameClocks.h"

#include <cstdint>

namespace Varnoth
{

class FBattleRules;

class FBattleInputWait
{
  public:
    // Each returns true when the wait is over for this frame, false while the battle stays held.
    // Begin takes InputMode (mode 1 ticks the clocks while the show is ready) and reads the pad; modes
    // other than 0, 1 and 2 have nothing to wait for.
    bool Begin(FBattleRules& rules);
    // One of the extra logic steps the show asks for.
    bool StepFrame(FBattleRules& rules);
    bool Resume(FBattleRules& rules);
    bool Run(FBattleRules& rules);
    bool PollPad(FBattleRules& rules);

    std::uint8_t State = 0; // 0 idle, 1 checking the pad, 2 reading pad events
    std::uint8_t Mode = 0;  // InputMode when the wait began
    std::uint8_t Code = 8;  // the code being built
    std::uint8_t Paused = 0;
    std::uint8_t PadLostPause = 0;
    // The play time when a pause began, written back when it ends, so that pauses do not count.
    FPlayTime SavedPlayWord;

    friend bool operator==(const FBattleInputWait&, const FBattleInputWait&) = default;
};

} // namespace Varnoth
