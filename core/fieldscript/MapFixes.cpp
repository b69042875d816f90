// The built-in fixes of known faults in a few disc maps' event scripts. Every write goes through
// PatchExpectedBytes, so a map whose bytes are not the ones a fix was made for stays as it is.

#include "core/fieldscript/EventScripts.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

// The fix switches (indices into the twenty field fix flags) that guard the table's rows.
constexpr std::uint32_t FixHotelCountsWholeParty = 9;    // "fix.hotel_counts_whole_party"
constexpr std::uint32_t FixShipSoundsAtTheirVolume = 10; // "fix.ship_sounds_at_their_volume"
constexpr std::uint32_t FixMemoryAmbienceFades = 11;     // "fix.memory_ambience_fades"

// One byte of a map's bytecode replaced under a fix switch.
struct FMapFixRow
{
    std::int32_t Map = 0;
    std::uint16_t Offset = 0;
    std::uint8_t Expected = 0;
    std::uint8_t Replacement = 0;
    std::uint32_t FixFlag = 0;
};

constexpr std::array<FMapFixRow, 10> MapFixRows{{
    {104, 928, 0x40, 0x42, FixHotelCountsWholeParty},
    {272, 104, 0x00, 0x1E, FixShipSoundsAtTheirVolume},
    {272, 106, 0x1E, 0x00, FixShipSoundsAtTheirVolume},
    {272, 130, 0x00, 0x1E, FixShipSoundsAtTheirVolume},
    {272, 132, 0x1E, 0x00, FixShipSoundsAtTheirVolume},
    {272, 188, 0x01, 0x1E, FixShipSoundsAtTheirVolume},
    {272, 190, 0x1E, 0x01, FixShipSoundsAtTheirVolume},
    {272, 200, 0x00, 0x1E, FixShipSoundsAtTheirVolume},
    {272, 202, 0x1E, 0x00, FixShipSoundsAtTheirVolume},
    {670, 2376, 0x0C, 0x03, FixMemoryAmbienceFades},
}};

template <std::size_t N> using FRun = std::array<std::uint8_t, N>;

// Whether the bytecode holds the bytes at the offset (never reading past its length).
template <std::size_t N>
bool HoldsBytes(const FEventScripts& scripts, std::uint64_t offset, const FRun<N>& bytes)
{
    const FByteSpan code = scripts.Code();
    return offset <= code.size() && code.size() - offset >= N &&
           std::equal(bytes.begin(), bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Map 75: the release whose bytes at 2,197 are these gets its bytes at 2,162 corrected.
void FixMap75(FEventScripts& scripts)
{
    if (!HoldsBytes(scripts, 2197, FRun<6>{0x00, 0x85, 0x3A, 0x80, 0xA4, 0x08}))
        return;
    PatchExpectedBytes(scripts, 2162, FRun<4>{0x91, 0x03, 0x99, 0x08}, FRun<4>{0x91, 0x03, 0x95, 0x08});
}

// Map 84: known by actor 1's entries 4, 5 and 8.
void FixMap84(FEventScripts& scripts)
{
    if (scripts.Entries.size() < 2)
        return;
    const FEventScripts::FEntryTable& entries = scripts.Entries[1];
    if (entries[4] != 409 || entries[5] != 428 || entries[8] != 464)
        return;
    PatchExpectedBytes(scripts, 338, FRun<8>{0x02, 0x02, 0x00, 0x00, 0x00, 0x40, 0x64, 0x01},
                       FRun<8>{0x02, 0x02, 0x00, 0x00, 0x00, 0x40, 0x66, 0x01});
    constexpr FRun<8> expected{0x01, 0xA1, 0x01, 0x00, 0x01, 0xB4, 0x01, 0x00};
    constexpr FRun<8> replacement{0x01, 0x99, 0x01, 0x00, 0x01, 0xAC, 0x01, 0x00};
    constexpr std::array<std::uint16_t, 10> offsets{515, 649, 751, 772, 793, 814, 835, 856, 877, 898};
    for (const std::uint16_t offset : offsets)
        PatchExpectedBytes(scripts, offset, expected, replacement);
}

// Map 618: the release whose bytes at 651 are these gets its bytes at 628 corrected.
void FixMap618(FEventScripts& scripts)
{
    if (!HoldsBytes(scripts, 651, FRun<5>{0x01, 0x74, 0x02, 0x23, 0x00}))
        return;
    PatchExpectedBytes(scripts, 628, FRun<8>{0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x87, 0x02},
                       FRun<8>{0x02, 0x02, 0x04, 0x00, 0x00, 0x42, 0x8E, 0x02});
}

} // namespace

void ApplyBuiltInMapFixes(std::int32_t map, FEventScripts& scripts,
                          std::span<const std::uint8_t, 20> fixFlags) noexcept
{
    if (map == 75)
        FixMap75(scripts);
    else if (map == 84)
        FixMap84(scripts);
    else if (map == 618)
        FixMap618(scripts);

    for (const FMapFixRow& row : MapFixRows)
        if (row.Map == map && row.FixFlag < fixFlags.size() && fixFlags[row.FixFlag] != 0)
            PatchExpectedBytes(scripts, row.Offset, FRun<1>{row.Expected}, FRun<1>{row.Replacement});
}

} // namespace Varnoth
