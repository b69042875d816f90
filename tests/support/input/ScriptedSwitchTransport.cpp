/*
 * Plays the pad's side of a conversation without real waiting: Write records each report and
 * queues any answer with an arrival time, and Read takes answers off the front of that queue.
 * Clock is the shared state, moved by both, so timeouts pass only as calls are made. The silent
 * transport at the end queues nothing and only counts calls and moves its clock.
 */
#include "tests/support/input/ScriptedSwitchTransport.h"

#include "tests/support/input/PadReportWriters.h"

namespace Varnoth::Test
{

// The stray report gets the same arrival time but goes in first, so a reader must skip it to reach
// the answer.
void FScriptedSwitchTransport::Answer(FBytes report)
{
    if (StrayReports)
        Inbound.emplace_back(Clock + AnswerDelayMs, WriteSwitchFullReport({}));
    Inbound.emplace_back(Clock + AnswerDelayMs, std::move(report));
}

bool FScriptedSwitchTransport::Write(FByteSpan report)
{
    // Recorded before the failure check, so failed and unanswered writes also show up in
    // SubcommandsWritten and UsbCommandsWritten.
    Written.emplace_back(report.begin(), report.end());
    Clock += 1;
    if (FailingWrites > 0)
    {
        --FailingWrites;
        Clock += 100;
        return false;
    }
    if (report.size() >= 2 && report[0] == 0x80)
    {
        if (Usb && !SilentUsbCommands.contains(report[1]) && report[1] != 0x04)
            Answer({0x81, report[1], 0x00, 0x03});
        return true;
    }
    if (report.size() >= 11 && report[0] == 0x01)
    {
        const std::uint8_t id = report[10];
        if (SilentSubcommands.contains(id))
            return true;
        // A count of 2 leaves the first two writes of this id unanswered and lets the third
        // through.
        if (auto dropped = DroppedAnswers.find(id); dropped != DroppedAnswers.end() && dropped->second > 0)
        {
            --dropped->second;
            return true;
        }
        FBytes answer(64, 0);
        answer[0] = 0x21;
        answer[13] = 0x80;
        answer[14] = id;
        if (id == 0x10 && report.size() >= 16)
        {
            const std::uint32_t address = LoadU32Le(report.data() + 11);
            const std::uint8_t length = report[15];
            answer[13] = 0x90;
            StoreU32Le(answer.data() + 15, WrongFlashEcho ? address + 1 : address);
            answer[19] = length;
            // The address must be the exact start of an entry. At most 44 bytes fit after the
            // 20-byte head, and what the entry does not cover stays zero.
            if (auto found = Flash.find(address); found != Flash.end())
                for (std::size_t i = 0; i < length && i < found->second.size() && 20 + i < answer.size(); ++i)
                    answer[20 + i] = found->second[i];
            else
                return true; // nothing there: the pad does not answer
        }
        Answer(std::move(answer));
        return true;
    }
    return true;
}

std::optional<FBytes> FScriptedSwitchTransport::Read(std::uint32_t timeoutMs)
{
    // With Clock 1001 and an answer due at 1003, a timeout of 1 gives nothing and moves Clock to
    // 1002; the next such read returns the answer at 1003.
    if (Inbound.empty() || Inbound.front().first > Clock + timeoutMs)
    {
        Clock += timeoutMs;
        return std::nullopt;
    }
    auto [at, report] = std::move(Inbound.front());
    Inbound.pop_front();
    // An answer already due leaves the clock alone, so time never runs backwards.
    if (at > Clock)
        Clock = at;
    return report;
}

std::vector<std::uint8_t> FScriptedSwitchTransport::SubcommandsWritten() const
{
    std::vector<std::uint8_t> ids;
    for (const FBytes& report : Written)
        if (report.size() >= 11 && report[0] == 0x01)
            ids.push_back(report[10]);
    return ids;
}

std::vector<std::uint8_t> FScriptedSwitchTransport::UsbCommandsWritten() const
{
    std::vector<std::uint8_t> commands;
    for (const FBytes& report : Written)
        if (report.size() == 2 && report[0] == 0x80)
            commands.push_back(report[1]);
    return commands;
}

bool FSilentSwitchTransport::Write(FByteSpan)
{
    ++Writes;
    Clock += 1;
    return true;
}

std::optional<FBytes> FSilentSwitchTransport::Read(std::uint32_t timeoutMs)
{
    ++Reads;
    Clock += timeoutMs;
    return std::nullopt;
}

} // namespace Varnoth::Test
