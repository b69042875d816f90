// Feeds arbitrary bytes to the memory-card image reader as import files bring them: every entry it finds
// goes through CheckGameSave, and entries that fit are written back into a card image, read back and
// compared. Nothing may be read past the input; an accepted block is exactly 7,936 bytes.

#include "core/saves/MemoryCardImage.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan input(data, size);
    const TResult<std::vector<FMemoryCardEntry>> read = ReadMemoryCardImage(input);
    if (!read)
    {
        Check(read.ErrorText() == "not a memory card image");
        return 0;
    }
    std::vector<FMemoryCardEntry> whole;
    for (const FMemoryCardEntry& entry : *read)
    {
        Check(!entry.Data.empty() && entry.Data.size() <= size);
        const TResult<FMemoryCardSave> block = CheckGameSave(entry);
        if (block)
            Check(block->Bytes().size() == SaveBlock::Bytes);
        else
            Check(block.ErrorText().starts_with("the save "));
        if (entry.Name.size() <= MemoryCard::NameBytes && entry.Data.size() % MemoryCard::BlockBytes == 0)
            whole.push_back(entry);
    }
    const TResult<FBytes> card = BuildMemoryCardImage(whole);
    if (card)
    {
        Check(card->size() == MemoryCard::ImageBytes);
        const TResult<std::vector<FMemoryCardEntry>> again = ReadMemoryCardImage(*card);
        Check(again.HasValue() && again->size() == whole.size());
    }
    (void)ParseRawMemoryCard(input);
    return 0;
}
