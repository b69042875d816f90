/*
 * Points the links and state of a heap-built rules host at the fixture's own members, and queues
 * pad events for a wanted game word by setting the port's history before the push, which decides
 * whether the event is a press or a repeat.
 */
#include "tests/support/battle/BattleInputFixture.h"

namespace Varnoth::Test
{

FBattleInputFixture::FBattleInputFixture()
{
    FBattleRulesLinks links;
    links.GameState = &Game;
    links.PadQueue = &Pads;
    links.PlayTime = &Clock;
    links.PortOnePresent = &PortOnePresent;
    links.Show = &Show;
    Host = std::make_unique<FBattleRules>(links);
    Host->State.GameState = &Game;
    Host->State.Show = &Show;
}

FPadSample PadSampleForGameWord(std::uint16_t gameWord) noexcept
{
    // Each sample bit lands on one game bit: gather the sample bits whose game bits are wanted.
    FPadSample sample;
    for (unsigned bit = 0; bit < 16; ++bit)
    {
        const auto sampleBit = static_cast<std::uint16_t>(1u << bit);
        if ((ToGameButtons(ExchangeBytes(sampleBit), false) & gameWord) != 0)
            sample.Buttons = static_cast<std::uint16_t>(sample.Buttons | sampleBit);
    }
    return sample;
}

void PushPadPress(FPadQueue& queue, std::uint16_t gameWord)
{
    // The sample is built for the unswapped layout, so a swap left on here would move the face
    // buttons to other bits.
    queue.FaceButtonsSwapped = 0;
    queue.Port1.PreviousHeld = 0;
    queue.Port1.RepeatCounter = 0;
    queue.Push(PadSampleForGameWord(gameWord), 1, {});
}

void PushPadRepeat(FPadQueue& queue, std::uint16_t gameWord)
{
    queue.FaceButtonsSwapped = 0;
    queue.Port1.PreviousHeld = gameWord;
    queue.Port1.RepeatCounter = queue.InitialDelay;
    // Frame 0 lies on every period's beat.
    queue.Push(PadSampleForGameWord(gameWord), 0, {});
}

} // namespace Varnoth::Test
