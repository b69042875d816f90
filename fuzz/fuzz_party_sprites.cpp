// The party's sprite file load over a fixture disc whose party sprite file of code 1 is the input's bytes,
// packed here or stored as they are (see ReadPartySpriteFuzzInput), into an empty slot or one that holds
// code 0's file. A load that succeeds fills the slot's 81,920 bytes with the unpacked file over the
// previous bytes and parses them; one that fails names the file and leaves the slot as it was. Nothing
// else of the party sprites changes.

#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/fielddraw/PartySprites.h"
#include "core/formats/Lzss.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldMapDisc.h"

#include <algorithm>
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
    const Test::FPartySpriteFuzzInput input = Test::ReadPartySpriteFuzzInput(FByteSpan(data, size));
    TResult<Test::FOpenedGameDisc> opened = Test::OpenGameDisc(Test::MakePartySpriteFuzzDisc(input));
    CHECK(opened.HasValue());
    FPartySprites sprites(opened->Disc, opened->Index);
    const auto slot = static_cast<std::size_t>(input.Slot);
    if (input.OverPrevious)
        CHECK(!sprites.LoadSpriteFile(input.Slot, 0));
    const FSpriteFile before = sprites.Slots[slot];

    const FOptionalError error = sprites.LoadSpriteFile(input.Slot, 1);
    for (std::size_t other = 0; other < sprites.Slots.size(); ++other)
        CHECK(other == slot || sprites.Slots[other].Bytes.empty());
    CHECK(sprites.SlotCodes == (std::array<std::int32_t, 3>{255, 255, 255}) && sprites.LoadedFor == 0);
    const FSpriteFile& after = sprites.Slots[slot];
    if (error)
    {
        CHECK(error.ErrorText().starts_with("the party's sprite file 4/6"));
        CHECK(after.Bytes == before.Bytes && after.AnimationTable == before.AnimationTable &&
              after.FrameTable == before.FrameTable && after.Palettes == before.Palettes);
        return 0;
    }

    // The file as the disc gives it, unpacked, over the previous bytes (zeros for an empty slot).
    const TResult<FBytes> stored = ReadGameFileSectors(opened->Disc, opened->Index, 4, 6, "missing");
    CHECK(stored.HasValue());
    const TResult<FBytes> unpacked = DecompressLzss(*stored);
    CHECK(unpacked.HasValue() && unpacked->size() <= PartySpriteBufferBytes);
    FBytes expected = before.Bytes;
    expected.resize(PartySpriteBufferBytes, 0);
    std::copy(unpacked->begin(), unpacked->end(), expected.begin());
    CHECK(after.Bytes == expected);
    const TResult<FSpriteFile> parsed = ParseSpriteFile(expected);
    CHECK(parsed.HasValue() && parsed->AnimationTable == after.AnimationTable &&
          parsed->FrameTable == after.FrameTable && parsed->Palettes == after.Palettes);
    return 0;
}
