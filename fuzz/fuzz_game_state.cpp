// Feeds arbitrary bytes to the game state's accessors, as field scripts and saves bring indexes: a
// 16-bit length and that many bytes of the record (the rest zero), then a list of calls, each an accessor
// number, a 32-bit index and a value. Checked accessors answer only inside their bounds; the others read 0
// and write nothing outside the record, and a value written where the record holds it reads back. The same
// bytes are a learning table read for members and entries of any number, and seed the random draws.

#include "core/state/GameRandom.h"
#include "core/state/GameState.h"
#include "core/state/LearningProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

using namespace Varnoth;

namespace
{

// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer records the abort as a
// crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes 64-bit numbers so that products such as 164 * n cannot wrap for any 32-bit n. A two-byte
// entry fits at RecordBytes - 2 but not at RecordBytes - 1.
bool Inside(std::int64_t offset, std::int64_t width)
{
    return offset >= 0 && offset + width <= std::int64_t{StateLayout::RecordBytes};
}

// Runs one accessor and judges it against a copy of the state taken beforehand: a refused write
// must leave the whole state equal to that copy.
void Call(FGameState& state, std::uint8_t op, std::int32_t n, std::uint16_t value)
{
    const FGameState before = state;
    // The same 16 bits serve as value, second index and byte: 0x1234 gives w = 0x12 and low =
    // 0x34.
    const std::uint8_t w = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    switch (op % 14)
    {
    case 0:
    {
        // What counts is the byte reached, not the index: n = 1, w = 3 reaches 871, and n = -1, w
        // = 255 reaches 1047, which is not refused for its negative n.
        const std::int64_t at = 701 + 164 * std::int64_t{n} + 2 * w;
        Check(Inside(at, 2) || GetCharacterWord(state, n, w) == 0);
        SetCharacterWord(state, n, w, value);
        Check(Inside(at, 2) ? GetCharacterWord(state, n, w) == value : state == before);
        break;
    }
    case 1:
    {
        // n = -4 reaches byte 89 and is accepted; n = -5 gives -75, so the write must do nothing.
        const std::int64_t at = 745 + 164 * std::int64_t{n};
        SetCharacterByte120(state, n, low);
        Check(Inside(at, 1) ? GetCharacterByte120(state, n) == low : state == before);
        Check(Inside(at - 1, 1) || GetCharacterByte119(state, n) == 0);
        break;
    }
    case 2:
    {
        // n = -3226 reaches byte 1, the lowest word here; -3227 gives -1 and is refused.
        const std::int64_t at = 6453 + 2 * std::int64_t{n};
        SetStateWord(state, n, value);
        Check(Inside(at, 2) ? GetStateWord(state, n) == value : state == before);
        break;
    }
    case 3:
    {
        const std::int64_t at = 8886 + std::int64_t{n};
        SetStateFlagByte(state, n, low);
        Check(Inside(at, 1) ? GetStateFlagByte(state, n) == low : state == before);
        break;
    }
    case 4:
    {
        // From here the index itself is bounded, so -1 is refused even though a byte may lie
        // there.
        const bool inside = n >= 0 && n <= 50;
        Check(SetCharacterByte(state, n, low) == inside);
        Check(inside ? GetCharacterByte(state, n) == low : !GetCharacterByte(state, n) && state == before);
        break;
    }
    case 5:
    {
        const bool inside = n >= 0 && n <= 10;
        Check(SetPartyRecordFlags(state, n, value) == inside);
        Check(inside ? GetPartyRecordFlags(state, n) == value : state == before);
        break;
    }
    case 6:
    {
        const bool inside = n >= 0 && n <= 19;
        Check(SetGearCurrent(state, n, value) == inside);
        Check(inside ? GetGearCurrent(state, n) == value : state == before);
        Check(GetGearMaximum(state, n).has_value() == inside);
        break;
    }
    case 7:
        // A refusal must change nothing; what a success changes is not judged.
        Check(TakeOneFromStateList(state, n, low) || state == before);
        break;
    case 8:
        // The remainder 11 is one past the last record, so both indexes get out-of-range values.
        // Copying a record onto itself must succeed.
        Check(CopyCharacterRecord(state, n, value % 12) == (n >= 0 && n <= 10 && value % 12 <= 10));
        break;
    case 9:
        Check(CopyGearRecord(state, n, value % 21) == (n >= 0 && n <= 19 && value % 21 <= 19));
        break;
    case 10:
        // Only the sizes are compared; std::as_const picks the overloads for a const state.
        Check(GetStateSpan(std::as_const(state), n).size() ==
              GetStateSpanAlt(std::as_const(state), n).size());
        break;
    case 11:
    {
        // The results are dropped: the point is that the reads survive any index.
        const FStateTextView view(&state);
        (void)view.GetNameSpan(n);
        (void)view.GetCodeByte(n);
        break;
    }
    case 12:
        RestoreAllGears(state);
        break;
    default:
        SetLocation(state, value, w, low, static_cast<std::uint16_t>(n));
        // Any of bits 10 to 13 makes the kind 3: 0x0400 gives 3, 0x03FF gives 1.
        Check(GetLocationKind(state) == ((value & 0x3C00) != 0 ? 3 : 1));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    FGameState state;
    // The stated length is cut to the bytes that follow it and to the record. Ten bytes stating
    // 0xFFFF fill 8 bytes and leave no calls.
    const std::size_t recordBytes =
        std::min<std::size_t>({LoadU16Le(data), size - 2, std::size_t{StateLayout::RecordBytes}});
    std::copy_n(data + 2, recordBytes, state.Record().begin());
    // Each call takes 7 bytes and an incomplete tail is ignored. With a stated length of 3 and 20
    // bytes, calls start at 5 and 12.
    for (std::size_t at = 2 + recordBytes; at + 7 <= size; at += 7)
        Call(state, data[at], LoadI32Le(data + at + 1), LoadU16Le(data + at + 5));

    const FByteSpan table(data, size);
    // Values on both sides of the limits, and the extremes, so the edges are tried on every input.
    std::vector<std::int32_t> numbers = {-1,
                                         0,
                                         1,
                                         6,
                                         7,
                                         12,
                                         13,
                                         50,
                                         51,
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min()};
    if (size >= 8)
    {
        numbers.push_back(LoadI32Le(data + size - 8));
        numbers.push_back(LoadI32Le(data + size - 4));
    }
    for (const std::int32_t m : numbers)
    {
        const std::uint16_t mask = GetLearnableMask(m, table);
        // 0xE000 | 0xDFFF is 0xFFFF and passes; 0xA000 | 0x9FFF is 0xBFFF, a gap among the top
        // bits, and aborts.
        Check(static_cast<std::uint16_t>(mask | (mask - 1)) == 0xFFFF || mask == 0); // top bits only
        for (const std::int32_t e : numbers)
            Check(GetRequirementPercent(state, m, e, table) <= 100);
    }

    std::uint32_t seed = size >= 4 ? LoadU32Le(data) : 0;
    // The bound of 512 allows at most 256 draws; an odd last byte is left out.
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(size, 512); i += 2)
    {
        const std::uint8_t lo = data[i];
        const std::uint8_t hi = data[i + 1];
        const std::uint8_t r = RandomBetween(seed, lo, hi);
        // The order of the cases matters: lo = 255 gives 255 even when hi is 0. Otherwise the
        // bounds may come reversed: 9 and 4 allow 4 to 9.
        Check(lo == 255 ? r == 255 : hi == 0 ? r == 0 : r >= std::min(lo, hi) && r <= std::max(lo, hi));
    }
    return 0;
}
