/*
 * Notes the show's calls into the HUD for tests to compare. The methods here pass their name and
 * numeric arguments to Record, which appends them to Calls, so the list keeps the order in which
 * the show made them. Nothing is drawn and no state is simulated.
 */
#include "tests/support/battleshow/RecordingBattleHud.h"

#include "core/battle/BattleShow.h"

#include <utility>

namespace Varnoth::Test
{

void FRecordingBattleHud::Record(std::string slot, std::vector<std::int64_t> arguments)
{
    Calls.push_back({std::move(slot), std::move(arguments)});
}

std::vector<std::string> FRecordingBattleHud::SlotsCalled() const
{
    std::vector<std::string> slots;
    for (const FRecordedCall& call : Calls)
        slots.push_back(call.Slot);
    return slots;
}

// The record holds only the name; the two pointers are kept apart so that a test can check which
// state and which video memory the show passed. They are not owned.
void FRecordingBattleHud::Begin(FBattleRulesState* state, FVram& vram)
{
    Record("Begin");
    BegunWith = state;
    BegunVram = &vram;
}

void FRecordingBattleHud::ResetWindows()
{
    Record("ResetWindows");
}

void FRecordingBattleHud::ToggleFlag()
{
    Record("ToggleFlag");
}

// The quad list is left untouched and does not appear in the record, only the hide byte does.
void FRecordingBattleHud::BuildDrawList(FBattleHudQuads&, std::uint8_t hide)
{
    Record("BuildDrawList", {hide});
}

void FRecordingBattleHud::AnimateCursor(std::uint8_t kind)
{
    Record("AnimateCursor", {kind});
}

void FRecordingBattleHud::ShowMessage(std::uint8_t line, std::uint8_t message)
{
    Record("ShowMessage", {line, message});
}

void FRecordingBattleHud::ShowMessageKind7(std::uint8_t message)
{
    Record("ShowMessageKind7", {message});
}

void FRecordingBattleHud::ShowBattleMessage(std::uint8_t message)
{
    Record("ShowBattleMessage", {message});
}

void FRecordingBattleHud::SetSlotFlag(std::uint8_t line, std::uint8_t flag)
{
    Record("SetSlotFlag", {line, flag});
}

void FRecordingBattleHud::ClearEntries()
{
    Record("ClearEntries");
}

void FRecordingBattleHud::RunCommand(std::uint8_t command, std::uint8_t a, std::uint8_t b)
{
    Record("RunCommand", {command, a, b});
}

void FRecordingBattleHud::ShowPortrait(const FBattleShowCommand& command)
{
    // The kind comes first, so argument i of the command is found at index i + 1 of the record.
    std::vector<std::int64_t> arguments{command.Kind()};
    for (std::size_t i = 0; i < FBattleShowCommand::ArgumentCount; ++i)
        arguments.push_back(command.Argument(i));
    Record("ShowPortrait", std::move(arguments));
}

// Asking is recorded too, so each poll by the show adds an entry to Calls; FaultCode, by contrast,
// answers without leaving a trace.
bool FRecordingBattleHud::HasStopped()
{
    Record("HasStopped");
    return Stopped;
}

} // namespace Varnoth::Test
