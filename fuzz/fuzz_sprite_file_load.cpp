// One sprite file read from a disc of its own (directory 4), stored as the input gives it or packed with
// LZSS first. Checked on every run: a file the index lacks gives its text; otherwise the answer is that of
// the file's whole sectors, parsed as they are when they start with the word 3, else unpacked first (the
// unpacker's fault as it is); and a stored packed file that unpacks to a sprite file gives exactly the
// bytes that were packed.
//
// Input: a selector byte (bit 0: pack the bytes; bit 1: ask for a file the index lacks), then the bytes.

#include "core/disc/DiscFileIndex.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/formats/Lzss.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int32_t StoredFile = 9;

bool SameAnswer(const TResult<FSpriteFile>& a, const TResult<FSpriteFile>& b)
{
    if (a.HasValue() != b.HasValue())
        return false;
    if (!a)
        return a.ErrorText() == b.ErrorText();
    return a->Bytes == b->Bytes && a->AnimationTable == b->AnimationTable && a->FrameTable == b->FrameTable &&
           a->Palettes == b->Palettes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const FByteSpan input(data + 1, size - 1);
    const bool pack = (selector & 1) != 0;
    const FBytes stored = pack ? Test::PackSpriteFile(input) : FBytes(input.begin(), input.end());
    const std::int32_t asked = (selector & 2) != 0 ? StoredFile + 1 : StoredFile;

    const TResult<Test::FOpenedGameDisc> disc = Test::OpenSpriteFileDisc(stored, StoredFile);
    Check(disc.HasValue());
    const TResult<FSpriteFile> file =
        LoadSpriteFile(disc->Disc, disc->Index, Test::SpriteFileDirectory, asked);
    const FDiscFileRecord* record = disc->Index.Find(Test::SpriteFileDirectory, asked);
    if (record == nullptr || record->Size <= 0)
    {
        Check(asked != StoredFile || stored.empty());
        Check(file.ErrorText() == "sprite file 4/" + std::to_string(asked) + " is not in the file index");
        return 0;
    }

    const TResult<FBytes> sectors = ReadIndexedFileSectors(disc->Disc, *record);
    Check(sectors.HasValue() && sectors->size() % 2048 == 0 && sectors->size() >= stored.size() &&
          std::equal(stored.begin(), stored.end(), sectors->begin()));
    if (IsPlainSpriteFile(*sectors))
    {
        Check(SameAnswer(file, ParseSpriteFile(*sectors)));
        return 0;
    }
    const TResult<FBytes> unpacked = DecompressLzss(*sectors);
    if (!unpacked)
    {
        Check(!file && file.ErrorText() == unpacked.ErrorText());
        return 0;
    }
    Check(SameAnswer(file, ParseSpriteFile(*unpacked)));
    if (pack && DecompressLzss(stored).HasValue() && ParseSpriteFile(input).HasValue())
        Check(file.HasValue() &&
              std::equal(file->Bytes.begin(), file->Bytes.end(), input.begin(), input.end()));
    return 0;
}
