// Runs the Switch Pro Controller's start-up against a pad whose answers are the fuzzer's bytes, on a
// clock that advances with every read: the conversation must end (every exchange bounded in tries and
// time), never crash, and leave a calibration whose centres and extents are usable.

#include "core/input/SwitchPro.h"

#include <cstdlib>

namespace
{

using namespace Varnoth;

class FFuzzedTransport final : public ISwitchTransport
{
  public:
    FFuzzedTransport(const unsigned char* data, std::size_t size) : Data(data), Size(size) {}

    bool Write(FByteSpan) override
    {
        ++Writes;
        Clock += 1;
        // One byte decides whether the write goes through.
        return Next() != 0xFF;
    }

    std::optional<FBytes> Read(std::uint32_t timeoutMs) override
    {
        ++Reads;
        Clock += 7;
        if (At >= Size)
        {
            Clock += timeoutMs;
            return std::nullopt;
        }
        const std::size_t length = std::min<std::size_t>(Next(), Size - At);
        FBytes report(Data + At, Data + At + length);
        At += length;
        return report;
    }

    std::uint64_t NowMs() override { return Clock; }

    int Writes = 0;
    int Reads = 0;

  private:
    std::uint8_t Next() { return At < Size ? Data[At++] : 0; }
    const unsigned char* Data;
    std::size_t Size;
    std::size_t At = 0;
    std::uint64_t Clock = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzedTransport transport(data, size);
    const FSwitchStartResult result = StartSwitchPad(transport);
    // Four USB commands and five sub-commands at five tries each, and two keep-sending writes.
    if (transport.Writes > 4 * 5 + 5 * 5 + 2 * 5)
        std::abort();
    if (result.PacketNumber > 15)
        std::abort();
    for (std::size_t i = 0; i < 12; i += 3)
    {
        const std::int32_t centre = result.Calibration.Values[i];
        if (centre < 1025 || centre > 3071 || result.Calibration.Values[i + 1] < 1 ||
            result.Calibration.Values[i + 2] < 1)
            std::abort();
    }
    return 0;
}
