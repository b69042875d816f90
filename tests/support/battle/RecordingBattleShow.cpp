/*
 * Turns each call of the show interface into a named entry in one ordered list, through Record.
 * Methods that return a value log the call first and then give back a field the test set, so a
 * test can check both the order of calls and how the rules react to an answer. Nothing is
 * simulated: an answer stays the same until the test changes it.
 */
#include "tests/support/battle/RecordingBattleShow.h"

#include <utility>

namespace Varnoth::Test
{

// Arguments are widened to 64 bits so that calls of different signatures share one list and can be
// compared with ==.
void FRecordingBattleShow::Record(std::string slot, std::vector<std::int64_t> arguments)
{
    Calls.push_back({std::move(slot), std::move(arguments)});
}

std::vector<std::string> FRecordingBattleShow::SlotsCalled() const
{
    std::vector<std::string> slots;
    for (const FRecordedCall& call : Calls)
        slots.push_back(call.Slot);
    return slots;
}

// Drops the history only; the answers and LinkedState keep their values, so a test can clear
// between steps without setting up again.
void FRecordingBattleShow::Clear()
{
    Calls.clear();
    Commands.clear();
}

std::uint16_t FRecordingBattleShow::FrameCombatants(std::uint16_t slots)
{
    Record("FrameCombatants", {slots});
    return FramingDistance;
}

void FRecordingBattleShow::ShowMessage(std::uint8_t window, std::uint16_t message)
{
    Record("ShowMessage", {window, message});
}

void FRecordingBattleShow::ShowBattleMessage(std::uint16_t message)
{
    Record("ShowBattleMessage", {message});
}

// Flags keep their unsigned value: 0xFFFFFFFF is recorded as 4294967295, not -1.
bool FRecordingBattleShow::StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                                         std::uint8_t tail)
{
    Record("StartPlayback", {flags, slot, sequence, tail});
    return PlaybackResult;
}

void FRecordingBattleShow::ReturnMemberToPlace()
{
    Record("ReturnMemberToPlace");
}

void FRecordingBattleShow::MarkTargets(std::uint16_t slots)
{
    Record("MarkTargets", {slots});
}

void FRecordingBattleShow::PlayEffect(std::uint16_t effect)
{
    Record("PlayEffect", {effect});
}

void FRecordingBattleShow::CallMemberGear(std::uint8_t slot)
{
    Record("CallMemberGear", {slot});
}

// The losses are flattened after the slot in the order HP, points, fuel.
bool FRecordingBattleShow::ShowNumbers(std::uint8_t slot, const FTurnEndLosses& numbers)
{
    Record("ShowNumbers", {slot, numbers.Hp, numbers.Points, numbers.Fuel});
    return NumbersResult;
}

void FRecordingBattleShow::BeginBattleEvent()
{
    Record("BeginBattleEvent");
}

void FRecordingBattleShow::LoadSoundBank()
{
    Record("LoadSoundBank");
}

// The second parameter is not recorded, so calls that differ only in it look alike. The command is
// kept twice: as numbers in Calls for its place in the order, and whole in Commands.
void FRecordingBattleShow::DispatchCommand(const FBattleShowCommand& command, std::uint32_t)
{
    std::vector<std::int64_t> arguments{command.Kind()};
    for (std::size_t i = 0; i < FBattleShowCommand::ArgumentCount; ++i)
        arguments.push_back(command.Argument(i));
    Record("DispatchCommand", std::move(arguments));
    Commands.push_back(command);
}

// Queries are logged too, so rules that poll this in a loop add one entry per poll.
bool FRecordingBattleShow::IsPerforming()
{
    Record("IsPerforming");
    return Performing;
}

void FRecordingBattleShow::Notify(std::uint8_t kind, std::uint32_t a)
{
    Record("Notify", {kind, a});
}

void FRecordingBattleShow::RunHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b)
{
    Record("RunHudCommand", {command, a, b});
}

void FRecordingBattleShow::Cue(std::uint8_t kind, std::uint32_t a)
{
    Record("Cue", {kind, a});
}

// The pointer goes to LinkedState, not into the arguments. It is borrowed, and a null replaces the
// earlier one.
void FRecordingBattleShow::SetRulesState(FBattleRulesState* state)
{
    Record("SetRulesState");
    LinkedState = state;
}

// The last parameter is left out of the recorded arguments.
void FRecordingBattleShow::Prepare(std::uint8_t kind, std::uint32_t a, std::uint32_t)
{
    Record("Prepare", {kind, a});
}

// None of the three values is recorded; a test sees only that a frame was stepped.
void FRecordingBattleShow::StepFrame(std::uint32_t, std::uint32_t, std::uint32_t)
{
    Record("StepFrame");
}

bool FRecordingBattleShow::IsScreenEffectRunning()
{
    Record("IsScreenEffectRunning");
    return ScreenEffectRunning;
}

void FRecordingBattleShow::StepScreenEffect()
{
    Record("StepScreenEffect");
}

std::int32_t FRecordingBattleShow::ExtraTicks()
{
    Record("ExtraTicks");
    return ExtraTickCount;
}

bool FRecordingBattleShow::IsEvenFrame()
{
    Record("IsEvenFrame");
    return EvenFrame;
}

bool FRecordingBattleShow::EndFrameSlot()
{
    Record("EndFrameSlot");
    return FrameEnded;
}

bool FRecordingBattleShow::RunRoutines()
{
    Record("RunRoutines");
    return RoutinesDone;
}

bool FRecordingBattleShow::IsReady()
{
    Record("IsReady");
    return Ready;
}

void FRecordingBattleShow::AnimateCursor(std::uint8_t kind)
{
    Record("AnimateCursor", {kind});
}

void FRecordingBattleShow::SetPaused(std::uint32_t flag)
{
    Record("SetPaused", {flag});
}

bool FRecordingBattleShow::HasStopped()
{
    Record("HasStopped");
    return Stopped;
}

} // namespace Varnoth::Test
