// Feeds arbitrary bytes to the readers of the Menu modules' tables and to the save-location names of the
// menu program. The first byte picks the reader (0 to 4 the five modules, 5 the save-location names), the
// second and third a module length near the reader's minimum (-128 to +127 bytes), and the rest is laid
// over the module from its first table offset, so that both sides of every size check and every copied
// piece are reached. A reader that succeeds has taken its bytes from the module: Enter Name's table runs
// to the module's end with its word inside it; the names are 68 texts each ending in their 0 byte, and
// every lookup gives one of them.

#include "core/menu/MenuData.h"
#include "core/menu/MenuModuleTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct FModuleShape
{
    std::size_t Minimum;
    std::size_t FirstTable;
};

constexpr std::array<FModuleShape, 6> Shapes = {{
    {MenuModuleMinimum::MenuProgram, 149192},
    {MenuModuleMinimum::MemberChange, 24992},
    {MenuModuleMinimum::EnterName, EnterNameTableOffset},
    {MenuModuleMinimum::Shop, 53076},
    {MenuModuleMinimum::GearShop, 72064},
    {MenuFiles::SaveLocationTextsAt, MenuFiles::SaveLocationKeysAt},
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const FModuleShape& shape = Shapes[data[0] % Shapes.size()];
    const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[1] | data[2] << 8));
    const std::size_t extra = size - 3;
    std::size_t length = shape.Minimum + static_cast<std::size_t>(static_cast<std::uint8_t>(delta)) - 128;
    if (data[0] % Shapes.size() == 5)
        length = std::max(length, shape.FirstTable + extra);
    FBytes module(length, 0);
    if (shape.FirstTable < length)
        std::memcpy(module.data() + shape.FirstTable, data + 3, std::min(extra, length - shape.FirstTable));

    switch (data[0] % Shapes.size())
    {
    case 0:
        Check(ReadMenuModuleTables(module).HasValue() == (length >= shape.Minimum));
        break;
    case 1:
        Check(ReadMemberChangeModuleTables(module).HasValue() == (length >= shape.Minimum));
        break;
    case 2:
    {
        const TResult<FEnterNameTables> read = ReadEnterNameModuleTables(module);
        Check(read.HasValue() == (length >= shape.Minimum));
        if (read)
        {
            Check(read->Table.size() == length - EnterNameTableOffset);
            std::uint32_t word = 0;
            std::memcpy(&word, read->Table.data() + (EnterNameWordOffset - EnterNameTableOffset), 4);
            Check(word == read->Word);
        }
        break;
    }
    case 3:
        Check(ReadShopModuleTables(module).HasValue() == (length >= shape.Minimum));
        break;
    case 4:
        Check(ReadGearShopModuleTables(module).HasValue() == (length >= shape.Minimum));
        break;
    default:
    {
        FMenuData data5;
        data5.SaveLocationNames = ReadSaveLocationNames(module);
        Check(data5.SaveLocationNames.empty() ||
              data5.SaveLocationNames.size() == MenuFiles::SaveLocationCount);
        for (const FSaveLocationName& name : data5.SaveLocationNames)
            Check(!name.Text.empty() && name.Text.back() == 0 &&
                  std::find(name.Text.begin(), name.Text.end(), 0) == name.Text.end() - 1);
        for (std::size_t k = 0; k + 1 < extra && k < 64; k += 2)
        {
            const auto key = static_cast<std::uint16_t>(data[3 + k] | data[4 + k] << 8);
            const FByteSpan text = data5.FindSaveLocationName(key);
            Check(text.empty() == data5.SaveLocationNames.empty());
            if (!text.empty())
                Check(text.back() == 0);
        }
        break;
    }
    }
    return 0;
}
