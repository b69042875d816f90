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

// The taps as 16-bit values, so that the 39 products can be summed a vector at a time; every tap and every
// sample fits in 16 bits, and the sum in 32.
constexpr auto FirWeights = []
{
    std::array<std::int16_t, SoundReverbFirTaps> weights{};
    for (std::size_t k = 0; k < SoundReverbFirTaps; ++k)
        weights[k] = static_cast<std::int16_t>(SoundReverbFirTable[k]);
    return weights;
}();

} // namespace

std::int32_t ReverbFir(const std::array<std::int16_t, 128>& history, std::uint32_t i) noexcept
{
    // 39 products of a 16-bit sample and a weight whose magnitudes add up to 47,526: below 2^31.
    const std::int16_t* h = history.data() + (i & 63) + 26;
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < SoundReverbFirTaps; ++k)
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

// A reflection: the sample one step before the reflection's address, and the wall's echo of its source
// with the side's input, mixed back at the address.
void FSoundReverb::ReverbReflection(FSoundRam& ram, bool writesOn, std::uint16_t m, std::uint16_t d,
                                    std::int32_t in) const noexcept
{
    const std::int32_t old = LoadSample(ram, Address(m, -2));
    const std::int32_t t = Clamp16(Scale(Registers[ReverbWallVolume], LoadSample(ram, Address(d, 0))) + in);
    const std::int32_t u = t - old;
    if (writesOn)
        StoreSample(ram, Address(m, 0), Clamp16(Scale(Registers[ReverbReflectionVolume], Clamp16(u)) + old));
}

// An all-pass stage on the running sum: its source lies the offset before its address.
std::int32_t FSoundReverb::ReverbAllPass(FSoundRam& ram, bool writesOn, std::uint16_t m, std::uint16_t d,
                                         std::uint16_t volume, std::int32_t acc) const noexcept
{
    const std::int32_t old = LoadSample(ram, Address(std::int32_t{m} - std::int32_t{d}, 0));
    const std::int32_t x = Clamp16(acc - Scale(volume, old));
    if (writesOn)
        StoreSample(ram, Address(m, 0), x);
    return Clamp16(Scale(volume, x) + old);
}

std::int16_t FSoundReverb::ProcessSide(FSoundRam& ram, bool writesOn, int side,
                                       std::int16_t input) const noexcept
{
    const int other = 1 - side;
    const auto reg = [this](int k) noexcept { return Registers[static_cast<std::size_t>(k)]; };
    const std::int32_t in = Clamp16(Scale(reg(ReverbInputVolumeLeft + side), input));

    ReverbReflection(ram, writesOn, reg(ReverbSameReflectionAddressLeft + side),
                     reg(ReverbSameReflectionSourceLeft + side), in);
    ReverbReflection(ram, writesOn, reg(ReverbCrossReflectionAddressLeft + side),
                     reg(ReverbCrossReflectionSourceLeft + other), in);

    // Four combs, the products summed in 32 bits.
    const int combAddress[4] = {ReverbComb1AddressLeft, ReverbComb2AddressLeft, ReverbComb3AddressLeft,
                                ReverbComb4AddressLeft};
    std::int64_t combSum = 0;
    for (int c = 0; c < 4; ++c)
    {
        const std::int32_t sample = LoadSample(ram, Address(reg(combAddress[c] + side), 0));
        combSum += static_cast<std::int16_t>(reg(ReverbCombVolume1 + c)) * sample;
    }
    std::int32_t acc = Clamp16(ShiftRightArithmetic(Wrap32(combSum), 15));

    acc = ReverbAllPass(ram, writesOn, reg(ReverbAllPass1AddressLeft + side), reg(ReverbAllPass1Offset),
                        reg(ReverbAllPassVolume1), acc);
    acc = ReverbAllPass(ram, writesOn, reg(ReverbAllPass2AddressLeft + side), reg(ReverbAllPass2Offset),
                        reg(ReverbAllPassVolume2), acc);
    return static_cast<std::int16_t>(acc);
}

FStereoSample FSoundReverb::Process(std::int32_t left, std::int32_t right, FSoundRam& ram,
                                    bool writesOn) noexcept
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
        for (int side = 0; side < 2; ++side)
        {
            const auto down = static_cast<std::int16_t>(
                Clamp16(ShiftRightArithmetic(ReverbFir(InputHistory[side], i), 15)));
            OutputHistory[side][i] = OutputHistory[side][i + 64] = ProcessSide(ram, writesOn, side, down);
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

} // namespace Varnoth
