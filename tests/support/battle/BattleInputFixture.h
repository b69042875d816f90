#pragma once

// A rules host for tests of the battle's input: the host on the heap with the console links the input
// reads (a pad queue, a play time and the first port's presence byte, 1) and a recording show linked into
// its state, and builders that queue pad events holding given bits of the game's pad word.

#include "core/battle/BattleRules.h"
#include "core/input/PadQueue.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <cstdint>
#include <memory>

namespace Varnoth::Test
{

class FBattleInputFixture
{
  public:
    FBattleInputFixture();
    FBattleInputFixture(const FBattleInputFixture&) = delete;
    FBattleInputFixture& operator=(const FBattleInputFixture&) = delete;

    FBattleRules& Rules() noexcept { return *Host; }
    FBattleRulesState& State() noexcept { return Host->State; }
    FBattleInputWait& Wait() noexcept { return Host->InputWait; }

    FPadQueue Pads;
    FPlayTime Clock;
    std::uint8_t PortOnePresent = 1;
    FGameState Game;
    FRecordingBattleShow Show;

  private:
    std::unique_ptr<FBattleRules> Host;
};

// A port sample whose event holds exactly the given bits of the game's pad word (face buttons unswapped).
FPadSample PadSampleForGameWord(std::uint16_t gameWord) noexcept;
// Queues an event whose newly pressed and repeat words are the given game word (nothing held before).
void PushPadPress(FPadQueue& queue, std::uint16_t gameWord);
// Queues an event on an auto-repeat beat of buttons held since earlier: repeat word the given game word,
// nothing newly pressed.
void PushPadRepeat(FPadQueue& queue, std::uint16_t gameWord);

} // namespace Varnoth::Test
