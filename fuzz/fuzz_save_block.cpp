// Feeds arbitrary bytes to the save block as save files and card images bring them: the first byte
// chooses the load's options and whether the checksum is fixed up (so most inputs pass the check and
// reach the extension, the patches and the names), the rest is the block. CheckSaveBlock, ResolveSaveBytes
// and LoadMemoryCardSave run over it with a stand-in for the gear tables that refuses some parts; the
// resolved bytes are always 7,936, their extension untouched, and a block built from the loaded record
// checks.

#include "core/saves/MemoryCardSave.h"
#include "core/text/MessageTable.h"
#include "tests/support/saves/SaveBlockFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FMessageTableSet& GlyphMap()
{
    static const FMessageTableSet map = Test::MakeTestGlyphMap();
    return map;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    FBytes bytes(data + 1, data + size);
    if ((options & 0x10) == 0 && bytes.size() == SaveBlock::Bytes)
    {
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < SaveBlock::Checksum; ++i)
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        bytes[SaveBlock::Checksum] = sum;
    }
    if ((options & 0x20) == 0 && bytes.size() < SaveBlock::Bytes && bytes.size() > 100)
    {
        // Short inputs become whole blocks: the input's bytes from the extension's start on.
        FMemoryCardSave padded;
        std::copy(bytes.begin(), bytes.end(), padded.Bytes().begin() + (SaveBlock::Bytes - 1 - bytes.size()));
        StoreU32Le(padded.Bytes().data() + SaveBlock::Extension, SaveBlock::Magic);
        padded = SealSaveBlock(padded);
        bytes.assign(padded.Bytes().begin(), padded.Bytes().end());
    }

    const TResult<FMemoryCardSave> checked = CheckSaveBlock(bytes);
    if (!checked)
    {
        Check(checked.ErrorText().starts_with("a save's data is ") ||
              checked.ErrorText() == "its checksum does not hold");
        return 0;
    }
    const bool include = (options & 1) != 0;
    const FBytes resolved = ResolveSaveBytes(*checked, include);
    Check(resolved.size() == SaveBlock::Bytes);
    Check(std::equal(resolved.begin() + SaveBlock::Extension, resolved.end(),
                     checked->Bytes().begin() + SaveBlock::Extension));
    Check(GetSaveExpansionName(*checked).size() <= 64 || GetSaveExpansionName(*checked) == "Disc 2 examples");

    Test::FRecordingGearRefresher gears;
    for (std::int32_t g = 0; g < 20; ++g)
        gears.Pilots[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(g);
    if ((options & 8) != 0)
        gears.Missing = {{'C', options % 20}};
    const FGameRecord current = Test::MakeSaveRecord();
    TResult<FGameRecord> loaded = LoadMemoryCardSave(*checked, current, gears, GlyphMap(), (options & 2) != 0,
                                                     (options & 4) != 0, include);
    if (!loaded)
    {
        Check(loaded.ErrorText().starts_with("the save's gear ") ||
              loaded.ErrorText().starts_with("a name uses glyph "));
        return 0;
    }
    Check(loaded->State.Record().first(StateLayout::HeaderBytes).size() == StateLayout::HeaderBytes);
    const FMemoryCardSave again =
        BuildMemoryCardSave(*loaded, GetSaveSlotByte(*checked), 0, GlyphMap(), Test::TestLeadThreshold, {});
    Check(CheckSaveBlock(again.Bytes()).HasValue());
    return 0;
}
