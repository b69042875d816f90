// Feeds the Battle program's table reader images around the tables' ends whose tables the input writes
// (see BattleProgramImageFromFuzzInput): a 16-bit length selector, then the bytes from the first pointer
// table on. When the tables read, every command record and row is the image's bytes at its pointer, and
// a catalogue with the image's own digest knows the program.

#include "core/base/Checksums.h"
#include "core/battle/BattleProgram.h"
#include "tests/support/battle/BattleFileWriters.h"

#include <algorithm>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPointed(const FBytes& image, FByteSpan copy, std::uint64_t table, std::size_t i)
{
    const std::uint32_t pointer = LoadU32Le(image.data() + table + 4 * i);
    const std::uint64_t at = std::uint64_t{pointer} - BattleProgramImage::BaseAddress;
    Check(pointer >= BattleProgramImage::BaseAddress && RangeInside(image.size(), at, copy.size()));
    Check(std::equal(copy.begin(), copy.end(), image.begin() + static_cast<std::ptrdiff_t>(at)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FBytes image = Test::BattleProgramImageFromFuzzInput(FByteSpan(data, size));
    FBattleProgramCatalogue catalogue;
    catalogue.KnownDigests[1] = Sha1ToHex(ComputeSha1(image));
    const TResult<FBattleProgram> program = ReadBattleProgramTables(image, catalogue);
    if (!program)
    {
        Check(program.ErrorText() == "the Battle program is too short to hold its command tables");
        return 0;
    }
    Check(image.size() >= BattleProgramImage::MinimumBytes);
    Check(program->KnownProgram() == 1);
    for (std::size_t i = 0; i < FBattleProgram::CommandRecordCount; ++i)
        CheckPointed(image, program->CommandRecord(i), BattleProgramImage::CommandPointers, i);
    for (std::size_t i = 0; i < FBattleProgram::Row23Count; ++i)
        CheckPointed(image, program->Row23(i), BattleProgramImage::RowPointers, i);
    Check(program->Value32() == LoadU32Le(image.data() + BattleProgramImage::Value32));
    Check(program->Rows20(7, 19) == LoadU16Le(image.data() + BattleProgramImage::Rows20 + 80 * 7 + 4 * 19));
    return 0;
}
