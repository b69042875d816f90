// The field song table over random Field program bytes: the input's first eight bytes give the
// catalogue row's offset and entries (small, or anywhere in 64 bits), the rest is directory 1 file 14 of
// a fixture disc, as LZSS bytes when the first byte is odd, else packed by the fixture. A table that reads
// has the row's count of entries, each the two bytes at its place.

#include "core/disc/DiscFileIndex.h"
#include "core/formats/Lzss.h"
#include "core/sound/FieldSongPlayer.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <cstdio>
#include <cstdlib>

namespace
{

using namespace Varnoth;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    const std::uint32_t mode = in.Byte();
    const std::uint64_t offset = (mode & 2) ? (std::uint64_t{in.Long()} << 32 | in.Long()) : in.Word() % 512;
    const std::uint64_t entries = (mode & 4) ? (std::uint64_t{in.Long()} << 32 | in.Long()) : in.Byte();
    FBytes program(data + std::min<std::size_t>(size, 1 + ((mode & 2) ? 8 : 2) + ((mode & 4) ? 8 : 1)),
                   data + size);
    if (program.size() > 8192)
        program.resize(8192);
    FBytes file = program;
    if ((mode & 1) == 0)
    {
        program.resize((program.size() + 7) / 8 * 8);
        file = Test::PackLzss(program, Test::ELzssPacking::Literals).Bytes;
    }
    Test::FSoundDiscContents contents;
    contents.AddFiles = [&file](Test::FGameDiscBuilder& builder)
    {
        if (!file.empty())
            builder.AddIndexedFile(1, 14, file);
    };
    const auto disc = Test::MakeSoundDisc(contents);
    FFieldSongTableCatalogue catalogue{{{0, 14, offset, entries}}};
    const FDiscFileIndex index = disc->Index();
    TResult<std::vector<FFieldSong>> table =
        ReadFieldSongTable(disc->Disc, index, EDiscIdentity::UsaDisc1, catalogue);
    if (!table)
        return 0;
    CHECK(table->size() == entries);
    // The program as the reader reads it: whole sectors (the fixture's own program when the input has none).
    TResult<FBytes> sectors = ReadIndexedFileSectors(disc->Disc, *index.Find(1, 14));
    CHECK(sectors.HasValue());
    TResult<FBytes> unpacked = DecompressLzss(*sectors);
    CHECK(unpacked.HasValue());
    for (std::size_t i = 0; i < table->size(); ++i)
        CHECK((*table)[i] == (FFieldSong{(*unpacked)[offset + 2 * i], (*unpacked)[offset + 2 * i + 1]}));
    return 0;
}
