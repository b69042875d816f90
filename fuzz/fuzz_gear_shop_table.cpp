// The gear shop's table over a shop code of the input, around the table's end: read from the bytes, or
// from a fixture disc holding them as directory 16 file 10, which must give what its whole sectors give.
// A code that reads holds 17 gears whose model words are 0 or a gear model's first file; a refusal is one
// of the reader's texts.

#include "core/disc/DiscFileIndex.h"
#include "core/gear/GearShopTable.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearRecordFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <string_view>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearShopFuzzInput input = Test::SplitGearShopFuzzInput(FByteSpan(data, size));
    FBytes code = input.Code;
    TResult<FGearShopTable> table = ParseGearShopTable(code);
    if (input.ThroughDisc)
    {
        Test::FGameDiscBuilder builder;
        builder.AddIndexedFile(GearShopCodeDirectory, GearShopCodeFile, input.Code);
        const TResult<Test::FOpenedGameDisc> disc = Test::OpenGameDisc(builder);
        FuzzCheck(disc.HasValue());
        TResult<FBytes> sectors = ReadIndexedFileSectors(disc->Disc, *disc->Index.Find(16, 10));
        FuzzCheck(sectors.HasValue() && sectors->size() % 2048 == 0);
        code = std::move(*sectors);
        table = ReadGearShopTable(disc->Disc, disc->Index);
        const TResult<FGearShopTable> fromSectors = ParseGearShopTable(code);
        FuzzCheck(table.HasValue() == fromSectors.HasValue() && table.ErrorText() == fromSectors.ErrorText());
        FuzzCheck(!table || *table == *fromSectors);
    }
    if (code.size() <= GearShopCodeShortBytes)
    {
        FuzzCheck(table.ErrorText() == "the gear shop's code is too short for its gears' table");
        return 0;
    }
    if (!table)
    {
        FuzzCheck(std::string_view(table.ErrorText()).starts_with("the gear shop's gear "));
        return 0;
    }
    for (std::size_t i = 0; i < GearShopEntryCount; ++i)
    {
        const FGearShopEntry& entry = (*table)[i];
        const std::uint16_t word = LoadU16Le(code.data() + GearShopModelFilesOffset + 2 * i);
        FuzzCheck(word == 0 ? entry.Model == -1
                            : entry.Model >= 0 && entry.Model < 72 && 1722 + 2 * entry.Model == word);
        FuzzCheck(entry.Script == code[GearShopScriptsOffset + i]);
        FuzzCheck(entry.GroundHeight == LoadI16Le(code.data() + GearShopGroundHeightsOffset + 2 * i));
        FuzzCheck(entry.ModelScale == LoadI16Le(code.data() + GearShopScalesOffset + 2 * i));
    }
    return 0;
}
