#include "core/sound/SoundCommandStream.h"

namespace Varnoth
{
namespace
{

constexpr std::int8_t X = -1; // no command

// Operand bytes of the commands 0x80-0xFF.
constexpr std::int8_t OperandCounts[128] = {
    1, 1, X, X, X, X, X, X, X, X, 0, X, X, 1, 3, 0, // 80-8F
    0, 0, X, X, 1, 0, 0, 2, 1, 0, 0, X, 3, 2, 3, X, // 90-9F
    1, 1, 2, X, 1, 1, 1, 2, X, 1, 1, X, 1, 1, 0, 0, // A0-AF
    0, 0, 0, 0, 1, 1, 0, 0, 3, X, 0, 0, 3, 0, 0, X, // B0-BF
    0, 3, 1, 1, 1, 1, 1, 2, 1, 1, 1, X, X, X, X, X, // C0-CF
    1, 1, 1, 2, 2, 0, 1, 1, 3, 3, 0, 0, 0, X, X, X, // D0-DF
    1, 1, 2, 1, 3, 3, 0, 0, 1, 1, 2, 1, 3, 3, 0, 0, // E0-EF
    3, 3, 2, X, X, 0, 1, 1, 3, 2, X, X, 2, 1, 1, 0, // F0-FF
};

// One step of a stream from `p`: the position of the next event, or none when the event at `p` is not
// whole; `ends` tells that the event ends the stream.
struct FStreamStep
{
    bool Whole = false;
    bool Ends = false;
    std::uint64_t Next = 0;
};

FStreamStep StepStream(FByteSpan bytes, std::uint64_t p)
{
    const std::uint64_t size = bytes.size();
    const std::uint8_t b = bytes[p];
    if (b < 0x80)
    {
        if (p + 1 >= size || bytes[p + 1] > SoundHighestKeyAndLength)
            return {};
        if (bytes[p + 1] % SoundNoteLengthCount != 0)
            return {true, false, p + 2};
        if (p + 2 >= size)
            return {};
        return {true, false, p + 3};
    }
    const std::optional<std::uint32_t> operands = SoundCommandOperandCount(b);
    if (!operands || p + *operands >= size)
        return {};
    if (b == SoundCommandEnd || b == SoundCommandJumpToChannel)
        return {true, true, p};
    if (b == SoundCommandTimeSignature && bytes[p + 2] == 0)
        return {};
    return {true, false, p + 1 + *operands};
}

} // namespace

std::optional<std::uint32_t> SoundCommandOperandCount(std::uint8_t command) noexcept
{
    if (command < 0x80 || OperandCounts[command - 0x80] < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(OperandCounts[command - 0x80]);
}

bool IsWholeCommandStream(FByteSpan bytes, std::uint64_t start)
{
    std::uint64_t p = start;
    while (p < bytes.size())
    {
        const FStreamStep step = StepStream(bytes, p);
        if (!step.Whole)
            return false;
        if (step.Ends)
            return true;
        p = step.Next;
    }
    return false;
}

FCommandStreamChecker::FCommandStreamChecker(FByteSpan bytes)
    : Bytes(bytes), Verdicts(bytes.size(), EVerdict::Unknown)
{
}

bool FCommandStreamChecker::IsWhole(std::uint64_t start)
{
    // Walk until the verdict is known (a position decided before, an end, a broken event or the end of
    // the bytes), then give every position on the way that verdict: each one's stream runs through the
    // same events.
    Path.clear();
    std::uint64_t p = start;
    EVerdict verdict = EVerdict::Broken;
    while (p < Bytes.size())
    {
        if (Verdicts[p] != EVerdict::Unknown)
        {
            verdict = Verdicts[p];
            break;
        }
        Path.push_back(static_cast<std::size_t>(p));
        const FStreamStep step = StepStream(Bytes, p);
        if (!step.Whole || step.Ends)
        {
            verdict = step.Whole ? EVerdict::Whole : EVerdict::Broken;
            break;
        }
        p = step.Next;
    }
    for (std::size_t position : Path)
        Verdicts[position] = verdict;
    return verdict == EVerdict::Whole;
}

} // namespace Varnoth
