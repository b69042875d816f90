// The battle's input wait and the input codes it hands the rules.

#include "core/battle/BattleInput.h"

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleShow.h"
#include "core/input/PadQueue.h"

#include <array>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t NoInput = 8;
constexpr std::uint8_t PauseToggle = 14;
constexpr std::uint8_t NoChoice = 255;
constexpr std::uint8_t ConfirmChoice = 4;

constexpr std::uint8_t StateIdle = 0;
constexpr std::uint8_t StateCheckPad = 1;
constexpr std::uint8_t StateReadPad = 2;

constexpr std::uint8_t ModeResult = 0;
constexpr std::uint8_t ModeTurn = 1;
constexpr std::uint8_t ModeEvent = 2;

constexpr std::uint8_t HudTalliesMove = 48;
constexpr std::uint8_t HudTalliesShown = 49;

constexpr std::uint16_t EffectDirection = 76;
constexpr std::uint16_t EffectButton = 77;
constexpr std::uint16_t EffectCancel = 78;

// The pad mapping, in the order it is tested: the directions from the repeat word (held directions
// repeat), the buttons from the newly pressed word. R2 gives "no input", Start the pause toggle.
struct FPadMapping
{
    bool Repeat;
    std::uint16_t Bit;
    std::uint8_t Code;
};
constexpr std::array<FPadMapping, 12> PadMapping{{
    {true, GameButtons::Right, 0},
    {true, GameButtons::Down, 1},
    {true, GameButtons::Left, 2},
    {true, GameButtons::Up, 3},
    {false, GameButtons::Cross, 4},
    {false, GameButtons::Circle, 5},
    {false, GameButtons::Triangle, 6},
    {false, GameButtons::Square, 7},
    {false, GameButtons::L2, 12},
    {false, GameButtons::R2, NoInput},
    {false, GameButtons::Select, 13},
    {false, GameButtons::Start, PauseToggle},
}};

// The code of the first mapped bit of the event, none when it holds none.
std::optional<std::uint8_t> MapPadEvent(const FPadPortEvent& event) noexcept
{
    for (const FPadMapping& m : PadMapping)
    {
        const std::uint16_t word = m.Repeat ? event.Repeat : event.Pressed;
        if ((word & m.Bit) != 0)
            return m.Code;
    }
    return std::nullopt;
}

// Without a show nothing performs, so nothing holds the clocks or the pause toggle.
bool ShowIsReady(FBattleRules& rules)
{
    return rules.State.Show == nullptr || rules.State.Show->IsReady();
}

void AnimateHudCursor(FBattleRules& rules, std::uint8_t value)
{
    if (rules.State.Show != nullptr)
        rules.State.Show->AnimateCursor(value);
}

void PauseSound(FBattleRules& rules, std::uint8_t pause)
{
    if (rules.State.Show != nullptr)
        rules.State.Show->SetPaused(pause);
}

// The play time is saved when the first of the two pauses begins and written back when either ends.
// Saving again when the second begins while the first still holds would keep the time that passed in
// between, so only the first pause saves it.
void SavePlayTime(FBattleRules& rules, FBattleInputWait& wait, bool alreadyHeld)
{
    if (!alreadyHeld && rules.Links.PlayTime != nullptr)
        wait.SavedPlayWord = *rules.Links.PlayTime;
}

void RestorePlayTime(FBattleRules& rules, const FBattleInputWait& wait)
{
    if (rules.Links.PlayTime != nullptr)
        *rules.Links.PlayTime = wait.SavedPlayWord;
}

} // namespace

bool FBattleInputWait::Begin(FBattleRules& rules)
{
    Mode = rules.State.Flow.InputMode;
    if (Mode == ModeTurn && ShowIsReady(rules))
        rules.State.TickClocks();
    if (Mode > ModeEvent)
        return true;
    Code = NoInput;
    State = StateCheckPad;
    return Run(rules);
}

bool FBattleInputWait::StepFrame(FBattleRules& rules)
{
    const std::uint8_t mode = rules.State.Flow.InputMode;
    if (mode == ModeTurn)
    {
        if (ShowIsReady(rules))
            rules.State.TickClocks();
        AnimateHudCursor(rules, 1);
        rules.State.StepListScroll();
        return true;
    }
    if (mode != ModeResult && mode != ModeEvent)
        return true;
    Mode = mode;
    Code = NoInput;
    State = StateCheckPad;
    return Run(rules);
}

bool FBattleInputWait::Resume(FBattleRules& rules)
{
    return State == StateIdle ? true : Run(rules);
}

bool FBattleInputWait::Run(FBattleRules& rules)
{
    FBattleRulesState& s = rules.State;
    for (;;)
    {
        if (State == StateCheckPad)
        {
            const bool present = rules.Links.PortOnePresent == nullptr || *rules.Links.PortOnePresent != 0;
            if (!present)
            {
                if (PadLostPause == 0)
                {
                    PadLostPause = 1;
                    PauseSound(rules, 1);
                    SavePlayTime(rules, *this, Paused != 0);
                }
                return false;
            }
            if (PadLostPause != 0)
            {
                // The player's own pause, when it is on, goes on holding the sound.
                PadLostPause = 0;
                if (Paused == 0)
                    PauseSound(rules, 0);
                RestorePlayTime(rules, *this);
            }
            if (Mode == ModeEvent)
            {
                AnimateHudCursor(rules, ModeEvent);
                StepBattleEventTimers(s, false);
            }
            else if (Mode == ModeResult && s.ResultWaitsForInput == 0)
            {
                s.Flow.FlowChoice = NoChoice;
            }
            State = StateReadPad;
            continue;
        }
        if (State == StateReadPad)
        {
            if (!PollPad(rules))
                return false;
            State = StateIdle;
            if (Mode == ModeTurn || Mode > ModeEvent)
                AnimateHudCursor(rules, Mode);
            if (Mode == ModeTurn)
                s.StepListScroll();
            if (Mode == ModeResult && s.StepTallies())
            {
                s.SendHudCommand(HudTalliesMove);
                s.SendHudCommand(HudTalliesShown);
            }
            return true;
        }
        // Idle, or a state byte that names no step: the wait is over.
        State = StateIdle;
        return true;
    }
}

bool FBattleInputWait::PollPad(FBattleRules& rules)
{
    FBattleRulesState& s = rules.State;
    FPadQueue* queue = rules.Links.PadQueue;
    if (queue != nullptr && queue->Overflowed())
    {
        queue->Clear();
        queue = nullptr;
    }
    while (queue != nullptr)
    {
        const std::optional<FPadPortEvent> event = queue->Pop();
        if (!event)
            break;

        if (Mode == ModeTurn)
        {
            if (s.EndFlags != 0 || s.TurnAnnounced != 0)
            {
                Code = NoChoice;
                break;
            }
            if (Paused == 0)
            {
                const std::optional<std::uint8_t> mapped = MapPadEvent(*event);
                if (mapped && *mapped != PauseToggle)
                {
                    Code = *mapped <= 7 ? s.AcceptInputCode(*mapped) : *mapped;
                    break;
                }
            }
        }
        else if (Mode == ModeResult || Mode == ModeEvent)
        {
            if ((event->Pressed & GameButtons::Cross) != 0 && (Mode == ModeResult || Paused == 0))
            {
                s.Flow.FlowChoice = ConfirmChoice;
                break;
            }
        }

        if ((event->Pressed & GameButtons::Start) != 0)
        {
            Code = PauseToggle;
            if (Mode == ModeResult || ShowIsReady(rules))
            {
                const bool wasPaused = Paused != 0;
                Paused = wasPaused ? 0 : 1;
                PauseSound(rules, Paused);
                if (wasPaused)
                    RestorePlayTime(rules, *this);
                else
                    SavePlayTime(rules, *this, PadLostPause != 0);
            }
            if (Paused == 0)
                break;
        }
    }

    if (Paused != 0)
        return false;
    if (Mode == ModeTurn)
        s.Flow.FlowChoice = Code;
    return true;
}

std::uint8_t FBattleRulesState::AcceptInputCode(std::uint8_t code)
{
    if (code == NoInput)
        return NoInput;
    if (EndFlags != 0 || TurnAnnounced != 0)
        return NoChoice;
    if (code <= 3)
    {
        PlayInputSound(EffectDirection);
        PreviousDirection = LastDirection;
        LastDirection = code;
    }
    else if (code == 5)
    {
        PlayInputSound(EffectCancel);
    }
    else if (code == 4 || code == 6 || code == 7)
    {
        PlayInputSound(EffectButton);
    }
    return code;
}

} // namespace Varnoth
