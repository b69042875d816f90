/*
 * Turns memory-card files into named saves and named saves back into a raw card image. On the way
 * in, ReadMemoryCardImage tells the form by content and hands the bytes to ParseRawMemoryCard,
 * which follows the directory's block chains, or to SingleSave; ImportMemoryCardSaves writes the
 * entries that CheckGameSave accepts to the store. On the way out, ExportCardImage puts the title
 * header before each stored block and BuildMemoryCardImage lays the entries out from block 1. Both
 * ways share the frame offsets and the next-block index, so a change to these affects reading and
 * writing alike.
 */
#include "core/saves/MemoryCardImage.h"

#include "core/saves/SaveStore.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace Varnoth
{

namespace
{

namespace C = MemoryCard;

constexpr std::uint32_t FirstBlockState = 0x51;
constexpr std::uint32_t MiddleBlockState = 0x52;
constexpr std::uint32_t LastBlockState = 0x53;
constexpr std::uint32_t FreeState = 0xA0;
constexpr std::uint16_t NoNextBlock = 0xFFFF;
constexpr std::uint32_t FrameSize = 4;
constexpr std::uint32_t FrameNext = 8;
constexpr std::uint32_t FrameName = 10;
constexpr std::uint32_t FrameXor = 127;
constexpr std::uint32_t LastDataBlock = 15;
constexpr std::uint32_t FirstSpareFrame = 16;
constexpr std::uint32_t LastSpareFrame = 35;
constexpr std::uint32_t FirstUnusedFrame = 36;
constexpr std::uint32_t LastUnusedFrame = 62;
constexpr std::uint32_t EndFrame = 63;

// The headers in front of a wrapped raw card.
constexpr std::uint64_t CardReaderHeader = 3904;
constexpr std::uint64_t CardReaderFileBytes = CardReaderHeader + C::ImageBytes; // 134,976
constexpr std::uint64_t EmulatorHeader = 64;
constexpr std::uint64_t HeaderOf256 = 256;

// Single-save files: behind one directory frame, or behind a 54-byte header.
constexpr std::uint64_t FrameHeader = 128;
constexpr std::uint64_t ShortHeader = 54;
constexpr std::uint64_t ShortHeaderNameBytes = 21;

bool StartsWith(FByteSpan bytes, std::uint64_t at, std::string_view magic) noexcept
{
    return RangeInside(bytes.size(), at, magic.size()) &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Whether `bytes` from `header` on is a raw card: 8,192 to 131,072 bytes, whole blocks, "MC" first.
bool IsCardAt(FByteSpan bytes, std::uint64_t header) noexcept
{
    // Without this test the unsigned subtraction below would wrap for a file shorter than the
    // header.
    if (bytes.size() < header)
        return false;
    const std::uint64_t image = bytes.size() - header;
    return image >= C::BlockBytes && image <= C::ImageBytes && image % C::BlockBytes == 0 &&
           StartsWith(bytes, header, "MC");
}

// The bytes from `at` up to the first zero, at most `most` of them and never past the span.
std::string NameAt(FByteSpan bytes, std::uint64_t at, std::uint64_t most)
{
    if (at >= bytes.size())
        return {};
    const FByteSpan field =
        bytes.subspan(static_cast<std::size_t>(at),
                      static_cast<std::size_t>(std::min<std::uint64_t>(most, bytes.size() - at)));
    return std::string(field.begin(), std::find(field.begin(), field.end(), std::uint8_t{0}));
}

std::vector<FMemoryCardEntry> SingleSave(FByteSpan bytes, std::uint64_t header, std::uint64_t nameAt,
                                         std::uint64_t nameBytes)
{
    FMemoryCardEntry entry;
    entry.Name = NameAt(bytes, nameAt, nameBytes);
    entry.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
    return {std::move(entry)};
}

// Byte 127 itself stays out of the XOR, so the result is the same whether or not a checksum is
// already in place. A free frame, with A0 in byte 0 and FF FF at 8, gives A0, since the two FF
// cancel. ParseRawMemoryCard does not compare it.
std::uint8_t FrameXorOf(FByteSpan frame) noexcept
{
    std::uint8_t x = 0;
    for (std::uint32_t i = 0; i < FrameXor; ++i)
        x = static_cast<std::uint8_t>(x ^ frame[i]);
    return x;
}

} // namespace

std::vector<FMemoryCardEntry> ParseRawMemoryCard(FByteSpan bytes)
{
    std::vector<FMemoryCardEntry> entries;
    const std::uint64_t blocks = bytes.size() / C::BlockBytes;
    const auto frame = [&](std::uint64_t n) -> std::optional<FByteSpan>
    {
        // Empty when the span ends before the frame does, as with input shorter than the 2,048
        // bytes that frames 0 to 15 take.
        if (!RangeInside(bytes.size(), n * C::FrameBytes, C::FrameBytes))
            return std::nullopt;
        return bytes.subspan(static_cast<std::size_t>(n * C::FrameBytes), C::FrameBytes);
    };

    for (std::uint64_t n = 1; n <= LastDataBlock; ++n)
    {
        const std::optional<FByteSpan> directory = frame(n);
        // Only a first block starts an entry; the other blocks are reached through the chain, and
        // their own state is not looked at.
        if (!directory || LoadU32Le(directory->data()) != FirstBlockState)
            continue;
        FMemoryCardEntry entry;
        entry.Name = NameAt(*directory, FrameName, C::NameBytes);
        const std::uint64_t size = LoadU32Le(directory->data() + FrameSize);

        std::vector<std::uint64_t> chain;
        std::uint64_t b = n;
        // The walk ends once the blocks cover the size, so 8,193 bytes take two blocks and a size
        // of 0 takes none. It also ends at a block above 15, at one past the end of the image, and
        // at one already in the chain, which keeps a directory that points back at itself from
        // looping.
        while (b <= LastDataBlock && chain.size() * std::uint64_t{C::BlockBytes} < size &&
               std::find(chain.begin(), chain.end(), b) == chain.end() && b < blocks)
        {
            chain.push_back(b);
            // b is a block of the image, so its directory frame lies in block 0.
            const std::uint16_t next = LoadU16Le(frame(b)->data() + FrameNext);
            if (next == NoNextBlock)
                break;
            // The directory counts data blocks from 0: a stored 1 means block 2, and a stored 15
            // or more leads past the last block and ends the loop.
            b = std::uint64_t{next} + 1;
        }
        if (chain.empty())
            continue;
        entry.Data.reserve(chain.size() * C::BlockBytes);
        for (const std::uint64_t block : chain)
        {
            const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(block * C::BlockBytes);
            entry.Data.insert(entry.Data.end(), start, start + C::BlockBytes);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

TResult<std::vector<FMemoryCardEntry>> ReadMemoryCardImage(FByteSpan bytes)
{
    const std::uint64_t size = bytes.size();
    if (IsCardAt(bytes, 0))
        return ParseRawMemoryCard(bytes);
    // The size alone, 134,976 bytes, also admits a card-reader file without the text, but either
    // way a card must begin at byte 3,904; otherwise the later forms are still tried.
    if ((StartsWith(bytes, 0, "123-456-STD") || size == CardReaderFileBytes) &&
        IsCardAt(bytes, CardReaderHeader))
        return ParseRawMemoryCard(bytes.subspan(CardReaderHeader));
    if (StartsWith(bytes, 0, "VgsM") && IsCardAt(bytes, EmulatorHeader))
        return ParseRawMemoryCard(bytes.subspan(EmulatorHeader));
    if (StartsWith(bytes, 0, "PSV") && IsCardAt(bytes, HeaderOf256))
        return ParseRawMemoryCard(bytes.subspan(HeaderOf256));
    if (size >= FrameHeader + C::BlockBytes && LoadU32Le(bytes.data()) == FirstBlockState &&
        StartsWith(bytes, FrameHeader, "SC"))
        return SingleSave(bytes, FrameHeader, FrameName, C::NameBytes);
    if (size >= ShortHeader + C::BlockBytes && StartsWith(bytes, ShortHeader, "SC"))
        return SingleSave(bytes, ShortHeader, 0, ShortHeaderNameBytes);
    return MakeError("not a memory card image");
}

TResult<FMemoryCardSave> CheckGameSave(const FMemoryCardEntry& entry)
{
    if (!entry.Name.starts_with(GameSaveNamePrefix))
        return MakeError("the save ", entry.Name, " is not one of this game's");
    if (entry.Data.size() < C::BlockBytes)
        return MakeError("the save ", entry.Name, " is too short");
    TResult<FMemoryCardSave> block =
        CheckSaveBlock(FByteSpan(entry.Data).subspan(C::SaveBlockOffset, SaveBlock::Bytes));
    if (!block)
        return MakeError("the save ", entry.Name, " is damaged: ", block.Error());
    return block;
}

TResult<FBytes> BuildMemoryCardImage(std::span<const FMemoryCardEntry> entries)
{
    FBytes image(C::ImageBytes, 0);
    const auto frame = [&image](std::uint32_t n) { return image.data() + std::size_t{n} * C::FrameBytes; };
    frame(0)[0] = 'M';
    frame(0)[1] = 'C';
    frame(EndFrame)[0] = 'M';
    frame(EndFrame)[1] = 'C';
    for (std::uint32_t n = 1; n <= LastDataBlock; ++n)
    {
        StoreU32Le(frame(n), FreeState);
        StoreU16Le(frame(n) + FrameNext, NoNextBlock);
    }
    for (std::uint32_t n = FirstSpareFrame; n <= LastSpareFrame; ++n)
    {
        StoreU32Le(frame(n), 0xFFFFFFFF);
        StoreU16Le(frame(n) + FrameNext, NoNextBlock);
    }
    // Frames 36 to 62 are FF throughout, byte 127 included, and the checksum pass at the end skips
    // them.
    std::fill(frame(FirstUnusedFrame), frame(LastUnusedFrame + 1), std::uint8_t{0xFF});

    std::uint64_t nextFree = 1;
    for (const FMemoryCardEntry& entry : entries)
    {
        // An empty save would take no block and silently vanish from the card, so it is an error
        // just like a partial block.
        if (entry.Data.empty() || entry.Data.size() % C::BlockBytes != 0)
            return MakeError("the save ", entry.Name, " is not whole blocks");
        if (entry.Name.size() > C::NameBytes)
            return MakeError("the save's name ", entry.Name, " is too long for a memory card");
        const std::uint64_t count = entry.Data.size() / C::BlockBytes;
        // The left side is the last block this save would use: from block 1, 15 blocks end at 15
        // and fit, 16 end at 16 and do not.
        if (nextFree + count - 1 > LastDataBlock)
            return MakeError("a memory card cannot hold these saves");
        for (std::uint64_t i = 0; i < count; ++i)
        {
            const auto d = static_cast<std::uint32_t>(nextFree + i);
            std::uint8_t* directory = frame(d);
            const bool last = i + 1 == count;
            StoreU32Le(directory, i == 0 ? FirstBlockState : (last ? LastBlockState : MiddleBlockState));
            StoreU32Le(directory + FrameSize, i == 0 ? static_cast<std::uint32_t>(entry.Data.size()) : 0);
            // The following block is d + 1, whose data-block index is d: a two-block save at block
            // 3 stores 3 in frame 3, which ParseRawMemoryCard reads as block 4.
            StoreU16Le(directory + FrameNext, last ? NoNextBlock : static_cast<std::uint16_t>(d));
            if (i == 0)
                std::copy(entry.Name.begin(), entry.Name.end(), directory + FrameName);
            std::copy_n(entry.Data.begin() + static_cast<std::ptrdiff_t>(i * C::BlockBytes), C::BlockBytes,
                        image.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{d} * C::BlockBytes));
        }
        nextFree += count;
    }

    // Has to come after the entries, which change frames 1 to 15. Frame 0 holds only M and C, 4D
    // and 43, so its checksum is 0E.
    for (std::uint32_t n = 0; n <= LastSpareFrame; ++n)
        frame(n)[FrameXor] = FrameXorOf(FByteSpan(frame(n), C::FrameBytes));
    frame(EndFrame)[FrameXor] = FrameXorOf(FByteSpan(frame(EndFrame), C::FrameBytes));
    return image;
}

std::string MakeGameSaveName(std::int32_t saveInCard)
{
    std::string name(GameSaveNamePrefix);
    // From 10 on the character is no digit: save 10 ends in a colon. The whole name is 13 bytes,
    // within the 20 a frame holds.
    name.push_back(static_cast<char>('0' + saveInCard));
    return name;
}

TResult<std::filesystem::path> ExportCardImage(const FSaveStore& store, std::int32_t card,
                                               FByteSpan titleHeader)
{
    if (card < 0 || card >= SaveCardCount)
        return MakeError("there is no save store ", card);
    // CheckGameSave looks for the block at 256, so a header of another length would shift it out
    // of place.
    if (titleHeader.size() != C::SaveBlockOffset)
        return MakeError("a save's title header is ", C::SaveBlockOffset, " bytes, not ",
                         std::uint64_t{titleHeader.size()});
    std::vector<FMemoryCardEntry> entries;
    for (std::int32_t save = 0; save < SavesPerCard; ++save)
    {
        TResult<std::optional<FMemoryCardSave>> read = store.ReadSave(card * SavesPerCard + save);
        if (!read)
            return std::move(read).Error();
        // An empty slot leaves no gap: the next present save takes the next free block, so its
        // place on the card does not tell its number.
        if (!read->has_value())
            continue;
        FMemoryCardEntry entry{MakeGameSaveName(save), FBytes(titleHeader.begin(), titleHeader.end())};
        const FByteSpan block = (*read)->Bytes();
        entry.Data.insert(entry.Data.end(), block.begin(), block.end());
        entries.push_back(std::move(entry));
    }
    TResult<FBytes> image = BuildMemoryCardImage(entries);
    if (!image)
        return std::move(image).Error();
    return store.WriteCardImage(card, *image);
}

TResult<std::int32_t> ImportMemoryCardSaves(const FSaveStore& store, std::int32_t card,
                                            std::span<const FMemoryCardEntry> entries)
{
    if (card < 0 || card >= SaveCardCount)
        return MakeError("there is no save store ", card);
    std::int32_t written = 0;
    for (const FMemoryCardEntry& entry : entries)
    {
        // An entry that is foreign or damaged does not stop the others; it is passed over and not
        // counted.
        const TResult<FMemoryCardSave> block = CheckGameSave(entry);
        if (!block)
            continue;
        // The block's own number within its card comes from the file: one above 14 would replace a save
        // of the next card.
        const std::uint8_t save = GetSaveSlotByte(*block);
        if (save >= SavesPerCard)
            continue;
        // The slot is 15 x card + save, so save 3 of card 2 is slot 33. Saves written before a
        // failure are not taken back, and two entries with the same byte go to the same slot and
        // count twice.
        if (FOptionalError failed = store.WriteSaveFile(card * SavesPerCard + save, block->Bytes()))
            return std::move(*failed);
        ++written;
    }
    return written;
}

} // namespace Varnoth
