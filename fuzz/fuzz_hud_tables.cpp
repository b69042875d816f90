// Feeds the battle HUD's table reader Battle program images around the tables' ends whose tables the input
// writes, and its result-file reader the input itself. The input: a 16-bit length selector (the image
// holds 341,000 + selector % 1,600 bytes), then bytes written over a fixture image, in turn over the ring
// list pointers up to the ring slots' end, the ring record and value pointers, and the ring lists the
// fixture's pointers name. When the tables read, every pointed value is the image's bytes where its
// pointer points, every list ends at its end record inside the image, and a catalogue with the image's
// own digest selects the alternative layout words.

#include "core/base/Checksums.h"
#include "core/battlehud/BattleHudData.h"
#include "tests/support/battlehud/HudDataDisc.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::uint64_t LengthBase = 341000;
constexpr std::uint64_t LengthRange = 1600;

struct FRegion
{
    std::uint64_t At;
    std::uint64_t Bytes;
};
constexpr std::array<FRegion, 3> Regions = {{
    {Test::HudRingListPointers, 342356 - Test::HudRingListPointers},
    {Test::HudRingRecordPointers, 16 * 4 + 3 * 4},
    {Test::HudRingListsAt, 19 * 0x40},
}};

FBytes ImageFromInput(FByteSpan input)
{
    static const FBytes fixture = Test::MakeHudProgramImage(LengthBase + LengthRange);
    const std::uint16_t selector = input.size() >= 2 ? LoadU16Le(input.data()) : 0;
    FBytes image(fixture.begin(),
                 fixture.begin() + static_cast<std::ptrdiff_t>(LengthBase + selector % LengthRange));
    FByteSpan rest = input.size() >= 2 ? input.subspan(2) : FByteSpan();
    for (const FRegion& region : Regions)
    {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(region.Bytes, rest.size()));
        for (std::size_t i = 0; i < count; ++i)
            if (region.At + i < image.size())
                image[region.At + i] = rest[i];
        rest = rest.subspan(count);
    }
    return image;
}

constexpr std::array<std::string_view, 3> TableErrors = {
    "the Battle program is too short to hold the HUD's tables",
    "the Battle program's command ring tables run past it",
    "the Battle program is too short to hold the result screen's tables",
};

std::uint64_t PointedOffset(const FBytes& image, std::uint64_t entry)
{
    return std::uint64_t{LoadU32Le(image.data() + entry)} - HudProgramBase;
}

void CheckTables(const FBytes& image)
{
    FBattleHudCatalogue catalogue;
    catalogue.ProgramFingerprint = Sha1ToHex(ComputeSha1(image));
    const TResult<FBattleHudTables> tables = ReadHudProgramTables(image, catalogue);
    if (!tables)
    {
        Check(std::find(TableErrors.begin(), TableErrors.end(), tables.Error().What()) != TableErrors.end());
        return;
    }
    Check(image.size() >= 342356);
    Check(tables->LayoutWords == AlternativeHudLayoutWords);
    for (std::size_t k = 0; k < tables->RingWords.size(); ++k)
    {
        const std::uint64_t at = PointedOffset(image, Test::HudRingWordPointers + 4 * k);
        Check(at + 4 <= image.size() && tables->RingWords[k][0] == LoadU16Le(image.data() + at));
    }
    for (std::size_t k = 0; k < tables->RingLists.size(); ++k)
    {
        const std::uint64_t at = PointedOffset(image, Test::HudRingListPointers + 4 * k);
        const std::vector<FHudRingRecord>& list = tables->RingLists[k];
        const std::uint64_t end = at + 8 * list.size();
        Check(end + 8 <= image.size() && LoadU16Le(image.data() + end) == 0xFFFF);
        for (const FHudRingRecord& record : list)
            Check(record.Words[0] != 0xFFFF);
    }
    for (std::size_t k = 0; k < tables->RingRecords.size(); ++k)
    {
        const std::uint64_t at = PointedOffset(image, Test::HudRingRecordPointers + 4 * k);
        Check(at + 8 <= image.size() &&
              std::equal(tables->RingRecords[k].begin(), tables->RingRecords[k].end(),
                         image.begin() + static_cast<std::ptrdiff_t>(at)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan input(data, size);
    CheckTables(ImageFromInput(input));

    FBattleHudData hud;
    if (!ReadResultScreenFile(hud, input))
        Check(hud.ResultSheetRegions ==
              BuildSpriteSheets(std::span<const FSpriteSheet>(&hud.ResultSheet, 1)));
    return 0;
}
