#include "core/sound/SoundReverb.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::int32_t Clamp16(std::int32_t v) noexcept
{
    return Clamp(v, -0x8000, 0x7FFF);
}

// A signed 1.15 volume times a sample, shifted back.
constexpr std::int32_t Scale(std::uint16_t volume, std::int32_t sample) noexcept
{
    return ShiftRightArithmetic(static_cast<std::int16_t>(volume) * sample, 15);
}

std::int16_t LoadSample(const FSoundRam& ram, std::uint32_t address) noexcept
{
    return LoadI16Le(ram.data() + address);
}

void StoreSample(FSoundRam& ram, std::uint32_t address, std::int32_t sample) noexcept
{
    StoreU16Le(ram.data() + address, static_cast<std::uint16_t>(sample));
}

// The taps as 16-bit values behind one leading 0, so that the 39 products (and a 40th of 0) are summed
// five vectors of eight at a time; every tap and every sample fits in 16 bits, and the sum in 32.
constexpr std::size_t FirLanes = SoundReverbFirTaps + 1;
constexpr auto FirWeights = []
{
    std::array<std::int16_t, FirLanes> weights{};
    for (std::size_t k = 0; k < SoundReverbFirTaps; ++k)
        weights[k + 1] = static_cast<std::int16_t>(SoundReverbFirTable[k]);
    return weights;
}();

// Each tap of one side as Address takes it: register value `Units` (relative to the work area) and a byte
// offset.
struct FTapUnits
{
    std::int32_t Units;
    std::int32_t ByteOffset;
};

std::array<FTapUnits, ReverbTapCount> TapUnits(const std::array<std::uint16_t, SoundReverbRegisterCount>& r,
                                               int side) noexcept
{
    const auto reg = [&r](int k) noexcept { return std::int32_t{r[static_cast<std::size_t>(k)]}; };
    const int other = 1 - side;
    return {{
        {reg(ReverbSameReflectionAddressLeft + side), -2},
        {reg(ReverbSameReflectionSourceLeft + side), 0},
        {reg(ReverbSameReflectionAddressLeft + side), 0},
        {reg(ReverbCrossReflectionAddressLeft + side), -2},
        {reg(ReverbCrossReflectionSourceLeft + other), 0},
        {reg(ReverbCrossReflectionAddressLeft + side), 0},
        {reg(ReverbComb1AddressLeft + side), 0},
        {reg(ReverbComb2AddressLeft + side), 0},
        {reg(ReverbComb3AddressLeft + side), 0},
        {reg(ReverbComb4AddressLeft + side), 0},
        // An all-pass stage's source lies its offset before its address.
        {reg(ReverbAllPass1AddressLeft + side) - reg(ReverbAllPass1Offset), 0},
        {reg(ReverbAllPass1AddressLeft + side), 0},
        {reg(ReverbAllPass2AddressLeft + side) - reg(ReverbAllPass2Offset), 0},
        {reg(ReverbAllPass2AddressLeft + side), 0},
    }};
}

// x modulo `size`, from 0 to size - 1.
constexpr std::int64_t Modulo(std::int64_t x, std::int64_t size) noexcept
{
    if (x >= 0 && x < size)
        return x;
    const std::int64_t r = x % size;
    return r < 0 ? r + size : r;
}

} // namespace

// Address comes down to start + ((CurrentAddress - start + units × 8 + offset) modulo size), bit 0 clear:
// a remainder below 0 lands the same distance below the top of sound RAM, which is where the work area
// ends. So each tap's units × 8 + offset is reduced once for a run, and the present position's part once
// a body step.
struct FSoundReverb::FTapPlaces
{
    std::uint32_t Start;
    std::uint32_t Size;
    // Laid out as FTapAddresses: each tap's units × 8 + offset, modulo the size.
    std::array<std::int32_t, 2 * ReverbTapCount> Reduced;

    explicit FTapPlaces(const FSoundReverb& reverb) noexcept
        : Start(std::uint32_t{reverb.WorkAreaStart} * 8), Size(SoundRamBytes - Start)
    {
        for (int side = 0; side < 2; ++side)
        {
            const std::array<FTapUnits, ReverbTapCount> taps = TapUnits(reverb.Registers, side);
            for (std::size_t k = 0; k < ReverbTapCount; ++k)
                Reduced[side * ReverbTapCount + k] = static_cast<std::int32_t>(
                    Modulo(std::int64_t{taps[k].Units} * 8 + taps[k].ByteOffset, Size));
        }
    }

    FTapAddresses At(std::uint32_t currentAddress) const noexcept
    {
        // In signed 32 bits (every value stays below 2^20), so that the loop runs as vectors.
        const auto present =
            static_cast<std::int32_t>(Modulo(std::int64_t{currentAddress} - std::int64_t{Start}, Size));
        const auto start = static_cast<std::int32_t>(Start);
        const auto size = static_cast<std::int32_t>(Size);
        FTapAddresses at;
        for (std::size_t k = 0; k < at.size(); ++k)
        {
            // Both parts are below the size, so one subtraction finishes the modulo.
            std::int32_t x = present + Reduced[k];
            x -= x >= size ? size : 0;
            at[k] = static_cast<std::uint32_t>((start + x) & 0x7FFFE);
        }
        return at;
    }
};

std::int32_t ReverbFir(const std::array<std::int16_t, 128>& history, std::uint32_t i) noexcept
{
    // 39 products of a 16-bit sample and a weight whose magnitudes add up to 47,526: below 2^31. The
    // leading weight of 0 meets the entry before the 39 (at least entry 25, at most 88).
    const std::int16_t* h = history.data() + (i & 63) + 25;
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < FirLanes; ++k)
        sum += std::int32_t{h[k]} * FirWeights[k];
    return sum;
}

void FSoundReverb::SetBase(std::uint16_t value) noexcept
{
    WorkAreaStart = value;
    CurrentAddress = std::uint32_t{value} * 8;
}

std::uint32_t FSoundReverb::Address(std::int32_t units, std::int32_t byteOffset) const noexcept
{
    const std::int64_t start = std::int64_t{WorkAreaStart} * 8;
    const std::int64_t size = SoundRamBytes - start; // at least 8: the start is at most 0x7FFF8
    std::int64_t x = std::int64_t{CurrentAddress} + (std::int64_t{units} - WorkAreaStart) * 8 + byteOffset;
    if (x >= size || x <= -size)
        x %= size; // the signed remainder: x keeps its sign
    const std::int64_t address = x < 0 ? SoundRamBytes + x : start + x;
    return static_cast<std::uint32_t>(address) & 0x7FFFE;
}

std::int16_t FSoundReverb::ProcessSide(FSoundRam& ram, bool writesOn, int side, std::int16_t input,
                                       const std::uint32_t* at) const noexcept
{
    const auto reg = [this](int k) noexcept { return Registers[static_cast<std::size_t>(k)]; };
    const std::int32_t in = Clamp16(Scale(reg(ReverbInputVolumeLeft + side), input));

    // Two reflections: the sample one step before the reflection's address, and the wall's echo of its
    // source with the side's input, mixed back at the address.
    for (const std::size_t old : {std::size_t{ReverbSameOld}, std::size_t{ReverbCrossOld}})
    {
        const std::int32_t before = LoadSample(ram, at[old]);
        const std::int32_t t = Clamp16(Scale(reg(ReverbWallVolume), LoadSample(ram, at[old + 1])) + in);
        const std::int32_t u = t - before;
        if (writesOn)
            StoreSample(ram, at[old + 2], Clamp16(Scale(reg(ReverbReflectionVolume), Clamp16(u)) + before));
    }

    // Four combs, the products summed in 32 bits.
    std::int64_t combSum = 0;
    for (int c = 0; c < 4; ++c)
    {
        const std::int32_t sample = LoadSample(ram, at[ReverbComb1 + static_cast<std::size_t>(c)]);
        combSum += static_cast<std::int16_t>(reg(ReverbCombVolume1 + c)) * sample;
    }
    std::int32_t acc = Clamp16(ShiftRightArithmetic(Wrap32(combSum), 15));

    // Two all-pass stages on the running sum.
    for (const auto& [source, volume] : {std::pair{std::size_t{ReverbAllPass1Source}, ReverbAllPassVolume1},
                                         std::pair{std::size_t{ReverbAllPass2Source}, ReverbAllPassVolume2}})
    {
        const std::int32_t old = LoadSample(ram, at[source]);
        const std::int32_t x = Clamp16(acc - Scale(reg(volume), old));
        if (writesOn)
            StoreSample(ram, at[source + 1], x);
        acc = Clamp16(Scale(reg(volume), x) + old);
    }
    return static_cast<std::int16_t>(acc);
}

template <class FAddresses>
inline FStereoSample FSoundReverb::Step(std::int32_t left, std::int32_t right, FSoundRam& ram, bool writesOn,
                                        const FAddresses& addresses) noexcept
{
    const std::uint32_t i = static_cast<std::uint32_t>(Phase) & 63;
    const std::int16_t input[2] = {static_cast<std::int16_t>(Clamp16(left)),
                                   static_cast<std::int16_t>(Clamp16(right))};
    for (int side = 0; side < 2; ++side)
    {
        InputHistory[side][i] = InputHistory[side][i + 64] = input[side];
        OutputHistory[side][i] = OutputHistory[side][i + 64] = 0;
    }
    // The body runs at 22,050 Hz, on the odd samples.
    if (i & 1)
    {
        const FTapAddresses at = addresses();
        for (int side = 0; side < 2; ++side)
        {
            const auto down = static_cast<std::int16_t>(
                Clamp16(ShiftRightArithmetic(ReverbFir(InputHistory[side], i), 15)));
            OutputHistory[side][i] = OutputHistory[side][i + 64] =
                ProcessSide(ram, writesOn, side, down, at.data() + side * ReverbTapCount);
        }
        CurrentAddress = std::max(std::uint32_t{WorkAreaStart} * 8, (CurrentAddress + 2) & 0x7FFFE);
    }
    // Every other output entry is 0, hence one bit less of shift.
    FStereoSample out;
    out.Left = Clamp16(ShiftRightArithmetic(ReverbFir(OutputHistory[0], i), 14));
    out.Right = Clamp16(ShiftRightArithmetic(ReverbFir(OutputHistory[1], i), 14));
    Phase = static_cast<std::int32_t>((i + 1) & 63);
    return out;
}

FStereoSample FSoundReverb::Process(std::int32_t left, std::int32_t right, FSoundRam& ram,
                                    bool writesOn) noexcept
{
    return Step(left, right, ram, writesOn,
                [this]() noexcept
                {
                    FTapAddresses at;
                    for (int side = 0; side < 2; ++side)
                    {
                        const std::array<FTapUnits, ReverbTapCount> taps = TapUnits(Registers, side);
                        for (std::size_t k = 0; k < ReverbTapCount; ++k)
                            at[side * ReverbTapCount + k] = Address(taps[k].Units, taps[k].ByteOffset);
                    }
                    return at;
                });
}

void FSoundReverb::ProcessRun(const std::int32_t* left, const std::int32_t* right, FStereoSample* out,
                              std::size_t count, FSoundRam& ram, bool writesOn) noexcept
{
    const FTapPlaces places(*this);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = Step(left[k], right[k], ram, writesOn, [&]() noexcept { return places.At(CurrentAddress); });
}

} // namespace Varnoth
