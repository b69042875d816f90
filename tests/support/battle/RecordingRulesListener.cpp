/*
 * Receives the rules' calls and appends each to one ordered list through Record, with questions
 * logged before they are answered from the test's fields. Commands and the linked state are also
 * kept in their own form, since numbers alone would not give them back. The answers do not react
 * to the calls: starting a playback, for example, does not make the listener busy.
 */
#include "tests/support/battle/RecordingRulesListener.h"

#include <utility>

namespace Varnoth::Test
{

// Takes both by value and moves them in, so a caller can pass a list it has built, as RunCommand
// does, without a copy.
void FRecordingRulesListener::Record(std::string slot, std::vector<std::int64_t> arguments)
{
    Calls.push_back({std::move(slot), std::move(arguments)});
}

std::vector<std::string> FRecordingRulesListener::SlotsCalled() const
{
    std::vector<std::string> slots;
    for (const FListenerCall& call : Calls)
        slots.push_back(call.Slot);
    return slots;
}

// Calls and Commands are emptied together so they keep describing the same span. LinkedState and
// the answers remain.
void FRecordingRulesListener::Clear()
{
    Calls.clear();
    Commands.clear();
}

void FRecordingRulesListener::SetFocusMask(std::uint16_t slots)
{
    Record("SetFocusMask", {slots});
}

void FRecordingRulesListener::OpenAiMessage(std::uint8_t window, std::uint16_t message)
{
    Record("OpenAiMessage", {window, message});
}

void FRecordingRulesListener::ShowBattleMessage(std::uint16_t message)
{
    Record("ShowBattleMessage", {message});
}

// The result is the same for every kind and actor; a test that needs different results must change
// PlaybackResult between calls.
std::int32_t FRecordingRulesListener::StartPlayback(std::uint8_t kind, std::uint8_t actor,
                                                    std::uint8_t target, std::uint16_t performance)
{
    Record("StartPlayback", {kind, actor, target, performance});
    return PlaybackResult;
}

void FRecordingRulesListener::CancelApproach()
{
    Record("CancelApproach");
}

void FRecordingRulesListener::SetTargetMarker(std::uint16_t slots)
{
    Record("SetTargetMarker", {slots});
}

void FRecordingRulesListener::PlaySoundEffect(std::uint16_t effect)
{
    Record("PlaySoundEffect", {effect});
}

void FRecordingRulesListener::StartBoarding(std::uint8_t slot)
{
    Record("StartBoarding", {slot});
}

// Recorded as four numbers: the slot, then HP, points and fuel.
void FRecordingRulesListener::ShowTurnEndEffects(std::uint8_t slot, const FTurnEndLosses& losses)
{
    Record("ShowTurnEndEffects", {slot, losses.Hp, losses.Points, losses.Fuel});
}

void FRecordingRulesListener::BattleEventsReset()
{
    Record("BattleEventsReset");
}

void FRecordingRulesListener::StopPerformances()
{
    Record("StopPerformances");
}

// The kind comes first, then the arguments by index, so argument 0 is at position 1 of the entry.
void FRecordingRulesListener::RunCommand(const FBattleShowCommand& command)
{
    std::vector<std::int64_t> arguments{command.Kind()};
    for (std::size_t i = 0; i < FBattleShowCommand::ArgumentCount; ++i)
        arguments.push_back(command.Argument(i));
    Record("RunCommand", std::move(arguments));
    Commands.push_back(command);
}

// Rules that wait on this see no change until the test clears Busy, so a test should bound its
// stepping.
bool FRecordingRulesListener::IsBusy()
{
    Record("IsBusy");
    return Busy;
}

void FRecordingRulesListener::SendTurnEvent(std::uint8_t kind, std::uint16_t value)
{
    Record("SendTurnEvent", {kind, value});
}

void FRecordingRulesListener::SendHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b)
{
    Record("SendHudCommand", {command, a, b});
}

void FRecordingRulesListener::SoundRequest(std::uint8_t kind, std::uint16_t value)
{
    Record("SoundRequest", {kind, value});
}

// The entry carries no arguments; compare LinkedState to check which state was passed. The
// listener does not own it.
void FRecordingRulesListener::SetRulesState(FBattleRulesState* state)
{
    Record("SetRulesState");
    LinkedState = state;
}

void FRecordingRulesListener::BeginStage(std::uint8_t stage, std::uint8_t value)
{
    Record("BeginStage", {stage, value});
}

void FRecordingRulesListener::StepShow()
{
    Record("StepShow");
}

bool FRecordingRulesListener::IsEffectRunning()
{
    Record("IsEffectRunning");
    return EffectRunning;
}

void FRecordingRulesListener::StepScreenEffect()
{
    Record("StepScreenEffect");
}

// A constant count, not used up by asking: with 2 set, every call returns 2.
std::uint32_t FRecordingRulesListener::ExtraSteps()
{
    Record("ExtraSteps");
    return ExtraStepCount;
}

bool FRecordingRulesListener::AfterBattleEnd()
{
    Record("AfterBattleEnd");
    return AfterBattleEndAnswer;
}

// True by default, as are PhasesAllowed and Ready, so an untouched listener does not report a
// wait.
bool FRecordingRulesListener::IsWaitOver()
{
    Record("IsWaitOver");
    return WaitOver;
}

bool FRecordingRulesListener::CanRunPhases()
{
    Record("CanRunPhases");
    return PhasesAllowed;
}

bool FRecordingRulesListener::IsReady()
{
    Record("IsReady");
    return Ready;
}

void FRecordingRulesListener::AnimateHudCursor(std::uint8_t value)
{
    Record("AnimateHudCursor", {value});
}

void FRecordingRulesListener::PauseSound(std::uint8_t pause)
{
    Record("PauseSound", {pause});
}

bool FRecordingRulesListener::HasStopped()
{
    Record("HasStopped");
    return Stopped;
}

} // namespace Varnoth::Test
