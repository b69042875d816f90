#pragma once

// The sound processor's reverb. It runs at 22,050 Hz on a work area at the top of sound RAM: the input is
// resampled down by a 39-tap filter, goes through two reflections per side, four combs and two all-pass
// stages read from and written back into the work area, and is resampled up again by the same filter.
// Its 32 registers (0x1C0-0x1FE) give the addresses, relative to the work area's start, and the volumes.

#include "core/sound/SoundRam.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

// The reverb registers, register k at byte offset 0x1C0 + 2k. Addresses, offsets and sources count 8-byte
// units relative to the work area; volumes are signed 1.15 factors.
enum ESoundReverbRegister : std::uint8_t
{
    ReverbAllPass1Offset = 0,
    ReverbAllPass2Offset = 1,
    ReverbReflectionVolume = 2,
    ReverbCombVolume1 = 3, // comb volumes 1 to 4 at 3 to 6
    ReverbWallVolume = 7,
    ReverbAllPassVolume1 = 8,
    ReverbAllPassVolume2 = 9,
    ReverbSameReflectionAddressLeft = 10,  // right at 11
    ReverbComb1AddressLeft = 12,           // right at 13
    ReverbComb2AddressLeft = 14,           // right at 15
    ReverbSameReflectionSourceLeft = 16,   // right at 17
    ReverbCrossReflectionAddressLeft = 18, // right at 19
    ReverbComb3AddressLeft = 20,           // right at 21
    ReverbComb4AddressLeft = 22,           // right at 23
    ReverbCrossReflectionSourceLeft = 24,  // right at 25
    ReverbAllPass1AddressLeft = 26,        // right at 27
    ReverbAllPass2AddressLeft = 28,        // right at 29
    ReverbInputVolumeLeft = 30,            // right at 31
};

inline constexpr std::size_t SoundReverbRegisterCount = 32;
inline constexpr std::size_t SoundReverbFirTaps = 39;

// The console's 39-tap resampling filter of the reverb.
inline constexpr std::array<std::int32_t, SoundReverbFirTaps> SoundReverbFirTable = {
    -1,    0, 2,     0, -10,  0, 35,   0, -103, 0, 266,  0, -616, 0, 1332, 0, -2960, 0, 10246, 16384,
    10246, 0, -2960, 0, 1332, 0, -616, 0, 266,  0, -103, 0, 35,   0, -10,  0, 2,     0, -1};

// The 32-bit sum over k of history[i + 26 + k] × table[k]: the 39 newest entries of a history stored
// twice, the newest last.
std::int32_t ReverbFir(const std::array<std::int16_t, 128>& history, std::uint32_t i) noexcept;

struct FStereoSample
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;

    friend bool operator==(const FStereoSample&, const FStereoSample&) = default;
};

// The work-area samples one side's body step reads and writes, in the order it uses them.
enum EReverbTap : std::uint8_t
{
    ReverbSameOld,    // one sample before the same-side reflection's address
    ReverbSameSource, // the same-side reflection's source
    ReverbSameTarget, // the same-side reflection's address
    ReverbCrossOld,
    ReverbCrossSource, // the other side's cross-reflection source
    ReverbCrossTarget,
    ReverbComb1, // combs 1 to 4 at ReverbComb1 to ReverbComb1 + 3
    ReverbAllPass1Source = ReverbComb1 + 4,
    ReverbAllPass1Target,
    ReverbAllPass2Source,
    ReverbAllPass2Target,
    ReverbTapCount,
};

struct FSoundReverb
{
    std::array<std::uint16_t, SoundReverbRegisterCount> Registers{};
    std::uint16_t WorkAreaStart = 0;  // register 0x1A2, 8-byte units
    std::uint32_t CurrentAddress = 0; // byte address of the present position in the work area
    // 64-entry rings, each stored twice (entries i and i + 64 equal) so that the filter reads 39
    // consecutive entries without wrapping; index 0 left, 1 right.
    std::array<std::array<std::int16_t, 128>, 2> InputHistory{};
    std::array<std::array<std::int16_t, 128>, 2> OutputHistory{};
    std::int32_t Phase = 0; // 0 to 63

    void SetBase(std::uint16_t value) noexcept;

    // One output sample: stores the input, runs the reverb body on every second sample (writing into the
    // work area only when `writesOn`) and returns the upsampled output.
    FStereoSample Process(std::int32_t left, std::int32_t right, FSoundRam& ram, bool writesOn) noexcept;
    // Process for each input in turn (left[k] and right[k] give out[k]), with the registers and the
    // work-area start as they are: the taps' places within the work area are worked out once for the run.
    void ProcessRun(const std::int32_t* left, const std::int32_t* right, FStereoSample* out,
                    std::size_t count, FSoundRam& ram, bool writesOn) noexcept;

    // The sound-RAM byte address of register value `units` (relative to the work area) plus `byteOffset`,
    // wrapped into the work area, bit 0 clear.
    std::uint32_t Address(std::int32_t units, std::int32_t byteOffset) const noexcept;

  private:
    using FTapAddresses =
        std::array<std::uint32_t, 2 * ReverbTapCount>; // the left side's taps, then the right's
    struct FTapPlaces;

    // Process with the taps' addresses for a body step from `addresses(taps)`.
    template <class FAddresses>
    FStereoSample Step(std::int32_t left, std::int32_t right, FSoundRam& ram, bool writesOn,
                       const FAddresses& addresses) noexcept;
    std::int16_t ProcessSide(FSoundRam& ram, bool writesOn, int side, std::int16_t input,
                             const std::uint32_t* at) const noexcept;
};

} // namespace Varnoth
