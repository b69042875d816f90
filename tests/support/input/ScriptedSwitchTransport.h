#pragma once

// A Switch Pro Controller on a fake clock, for tests of the start-up conversation: it answers USB
// commands and sub-commands as the pad does, with its flash memory, and can be told to stay silent, to
// drop answers, to fail writes and to send stray reports in between.

#include "core/input/SwitchPro.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace Varnoth::Test
{

class FScriptedSwitchTransport : public ISwitchTransport
{
  public:
    // On a cable the pad answers USB commands; over Bluetooth it ignores them.
    bool Usb = true;
    // USB commands the pad never answers (a cable pad that is not a Switch Pro Controller stops at 0x02).
    std::set<std::uint8_t> SilentUsbCommands;
    // Sub-commands the pad never acknowledges.
    std::set<std::uint8_t> SilentSubcommands;
    // How many of the first answers to each sub-command id are dropped (the exchange is tried again).
    std::map<std::uint8_t, int> DroppedAnswers;
    // How many of the next writes fail.
    int FailingWrites = 0;
    // A stray full input report is queued before every answer.
    bool StrayReports = false;
    // The milliseconds an answer takes to arrive.
    std::uint64_t AnswerDelayMs = 2;
    // Flash memory by address.
    std::map<std::uint32_t, FBytes> Flash;
    // Flash reads answered with a wrong echo of the address.
    bool WrongFlashEcho = false;

    std::vector<FBytes> Written;
    std::uint64_t Clock = 1000;

    bool Write(FByteSpan report) override;
    std::optional<FBytes> Read(std::uint32_t timeoutMs) override;
    std::uint64_t NowMs() override { return Clock; }

    // The sub-command ids written, in order.
    std::vector<std::uint8_t> SubcommandsWritten() const;
    // The USB commands written, in order.
    std::vector<std::uint8_t> UsbCommandsWritten() const;

  private:
    void Answer(FBytes report);
    std::deque<std::pair<std::uint64_t, FBytes>> Inbound;
};

// A pad that answers nothing at all, whose clock advances by a step on every call.
class FSilentSwitchTransport : public ISwitchTransport
{
  public:
    std::uint64_t Clock = 0;
    int Writes = 0;
    int Reads = 0;
    bool Write(FByteSpan) override;
    std::optional<FBytes> Read(std::uint32_t timeoutMs) override;
    std::uint64_t NowMs() override { return Clock; }
};

} // namespace Varnoth::Test
