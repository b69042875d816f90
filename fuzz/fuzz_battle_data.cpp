// Feeds arbitrary bytes to the battle data file's reader as a whole file, and to each of the four section
// readers. A section reader that fails leaves its output as it was; a file that reads holds the weapons
// table's bytes of its section 37.

#include "core/battle/BattleDataFile.h"
#include "core/formats/SectionedFile.h"

#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class TRecords> void ReadSection(FByteSpan file, std::uint32_t section)
{
    auto out = std::make_unique<TRecords>();
    (*out)[0].Word10 = 0x5A5A;
    const auto before = *out;
    if (ReadBattleDataSection(file, section, *out))
        Check(*out == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan file(data, size);
    const TResult<FBattleDataFile> parsed = ParseBattleDataFile(file);
    if (parsed)
    {
        const TResult<FBytes> weapons = ReadLzssSection(file, BattleDataSections::WeaponTable);
        Check(weapons && weapons->size() >= BattleDataSections::WeaponTableMinimum);
        for (std::size_t k = 0; k < WeaponTableBytes; ++k)
            Check(parsed->WeaponTable[k] == (*weapons)[812 + 16 * k]);
    }
    else
    {
        Check(!parsed.ErrorText().empty());
    }
    for (const std::uint32_t section : {0u, 1u, 3u, 4u, 5u, 17u, 37u, 0xFFFFFFFFu})
    {
        ReadSection<FBattleItems>(file, section);
        ReadSection<FCommonAbilities>(file, section);
        ReadSection<FCharacterAbilities>(file, section);
        ReadSection<FGearAbilities>(file, section);
    }
    return 0;
}
