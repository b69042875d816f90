/*
 * Turns the shop's code file into its table of gears: the reader fetches the file's sectors and
 * hands the bytes to the parser, which checks the length once and then fills each entry from four
 * parallel arrays at the same index. The first bad model word fails the whole table.
 */
#include "core/gear/GearShopTable.h"

#include "core/disc/GameFile.h"
#include "core/gear/GearModel.h"

namespace Varnoth
{

TResult<FGearShopTable> ParseGearShopTable(FByteSpan code)
{
    if (code.size() <= GearShopCodeShortBytes)
        return MakeError("the gear shop's code is too short for its gears' table");
    FGearShopTable table;
    for (std::size_t i = 0; i < GearShopEntryCount; ++i)
    {
        FGearShopEntry& entry = table[i];
        const std::uint16_t file = LoadU16Le(code.data() + GearShopModelFilesOffset + 2 * i);
        if (file != 0)
        {
            // With 1722 as the first file, word 1726 gives d = 4 and model 2, while 1725 gives an
            // odd d and is refused.
            const std::int32_t d = std::int32_t{file} - GearModelFirstFile;
            if (d < 0 || d % 2 != 0 || d / 2 >= GearModelCount)
                return MakeError("the gear shop's gear ", i, " reads file ", file, ", no gear model's first");
            entry.Model = d / 2;
        }
        entry.GroundHeight = LoadI16Le(code.data() + GearShopGroundHeightsOffset + 2 * i);
        entry.ModelScale = LoadI16Le(code.data() + GearShopScalesOffset + 2 * i);
        entry.Script = code[GearShopScriptsOffset + i];
    }
    return table;
}

TResult<FGearShopTable> ReadGearShopTable(const FIso9660& disc, const FDiscFileIndex& index)
{
    const TResult<FBytes> code = ReadGameFileSectors(disc, index, GearShopCodeDirectory, GearShopCodeFile,
                                                     "the gear shop's code is not on the disc");
    if (!code)
        return code.Error();
    return ParseGearShopTable(*code);
}

} // namespace Varnoth
