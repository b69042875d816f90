/*
 * Builds game records, save blocks and card entries whose filler is computed from each byte's
 * position, so data at a wrong offset shows in a comparison. The builders lay the filler down
 * first and write the meaningful fields over it, and a save block is sealed only after its last
 * field is in place. MakeTestSaveBlock passes its patterned block on to WithExtension when an
 * extension is wanted, and MakeGameCardEntry wraps the finished block for a card. The recording
 * refresher sends its four table calls through one helper that logs the call and looks up the
 * answer.
 */
#include "tests/support/saves/SaveBlockFixtures.h"

#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{
namespace L = StateLayout;

void PutName(FGameState& state, std::uint32_t field, std::string_view text)
{
    const FBytes bytes = TestNameTextOf(text);
    const FMutableByteSpan name = state.Record().subspan(L::Names + L::NameBytes * field, L::NameBytes);
    // Cleared first, so a shorter text leaves no tail of an earlier name behind it. A text that
    // fills the whole field has no zero after it.
    std::fill(name.begin(), name.end(), std::uint8_t{0});
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), L::NameBytes), name.begin());
}
} // namespace

FGameRecord MakeSaveRecord()
{
    FGameRecord record;
    // Everything after the names holds a pattern, so every misplaced byte shows.
    const FMutableByteSpan bytes = record.State.Record();
    // The step of 11 is odd, so values repeat only every 256 bytes and a smaller shift is noticed.
    // This has to run before the members, slots and masks are written, or it would overwrite them.
    for (std::size_t i = L::Names + L::NameBytes * L::NameCount; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 11 + 5);

    const std::array<FTestMember, 3> members = {{
        {.Character = 0,
         .Gear = 0,
         .Hp = 310,
         .HpMax = 400,
         .Ep = 21,
         .EpMax = 30,
         .Level = 12,
         .SecondLevel = 3},
        {.Character = 2,
         .Gear = 3,
         .Hp = 280,
         .HpMax = 280,
         .Ep = 40,
         .EpMax = 44,
         .Level = 11,
         .SecondLevel = 4},
        {.Character = 4, .Hp = 150, .HpMax = 500, .Ep = 8, .EpMax = 60, .Level = 9, .SecondLevel = 2},
    }};
    for (const FTestMember& member : members)
        WriteTestMember(record.State, member);
    // No other character sits in a gear: the loader's second option looks at every character's byte 160.
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(L::CharacterCount); ++k)
        if (k != 0 && k != 2)
            (void)SetCharacterByte(record.State, k, 255);
    SetPartySlots(record.State, {0, 2, 4});
    // 0x15 is 1 + 4 + 16, bits 0, 2 and 4: the same characters as in the party slots.
    SetMemberMaskA(record.State, 0x0015);
    SetMemberMaskB(record.State, 0x0015);

    // The pattern starts behind the name fields, so each of them is emptied here before the first
    // three get a text.
    for (std::uint32_t field = 0; field < L::NameCount; ++field)
        PutName(record.State, field, "");
    PutName(record.State, 0, "ELLIE");
    PutName(record.State, 1, "BORIS 2");
    PutName(record.State, 2, "CORY");

    for (std::size_t i = 0; i < record.ScriptWords.size(); ++i)
        record.ScriptWords[i] = static_cast<std::uint16_t>(0x1100 + i);
    record.TickCounter = 123456;
    return record;
}

FMemoryCardSave WithExtension(FMemoryCardSave block, const FTestSaveExtension& extension)
{
    const FMutableByteSpan bytes = block.Bytes();
    // Wipes any extension the block came with, so the space after the last patch reads as zero.
    // The range ends before the checksum, which sealing deals with.
    std::fill(bytes.begin() + SaveBlock::Extension, bytes.begin() + SaveBlock::Checksum, std::uint8_t{0});
    if (extension.Magic)
        StoreU32Le(bytes.data() + SaveBlock::Extension, SaveBlock::Magic);
    bytes[SaveBlock::TextMode] = extension.TextMode;
    bytes[SaveBlock::ExtensionKind] = extension.Kind;
    std::copy_n(extension.Name.begin(),
                std::min<std::size_t>(extension.Name.size(), SaveBlock::ExpansionNameBytes),
                bytes.begin() + SaveBlock::ExpansionName);
    std::copy(extension.PartyOrder.begin(), extension.PartyOrder.end(),
              bytes.begin() + SaveBlock::PartyOrder);
    bytes[SaveBlock::TextCodeOptions] = extension.TextCodeOptions;

    std::size_t at = SaveBlock::Patches;
    for (const FTestPatch& patch : extension.Patches)
    {
        // Records past the tail are cut; a test that wants them malformed sets offsets or lengths.
        if (at + 3 + patch.Bytes.size() > SaveBlock::Checksum)
            break;
        // A record is a little-endian offset, a length byte and the data: a patch of 2 bytes takes
        // 5, and the next record starts 5 bytes further on.
        StoreU16Le(bytes.data() + at, patch.Offset);
        bytes[at + 2] = static_cast<std::uint8_t>(patch.Bytes.size());
        std::copy(patch.Bytes.begin(), patch.Bytes.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 3));
        at += 3 + patch.Bytes.size();
    }
    // An explicit count wins over the number of patches, so a test can store one that disagrees
    // with the records.
    bytes[SaveBlock::PatchCount] =
        extension.PatchCount.value_or(static_cast<std::uint8_t>(extension.Patches.size()));
    return SealSaveBlock(block);
}

FMemoryCardSave MakeTestSaveBlock(const FTestSaveExtension& extension, std::uint8_t slotByte)
{
    FMemoryCardSave block;
    const FMutableByteSpan bytes = block.Bytes();
    for (std::size_t i = 0; i < SaveBlock::Extension; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
    // Has to follow the pattern, whose range includes this byte.
    bytes[SaveBlock::SlotByte] = slotByte;
    // Only these four fields decide: without magic, patches, text mode and kind the block is
    // sealed with no extension, and a name or party order in the argument is not written.
    if (!extension.Magic && extension.Patches.empty() && extension.TextMode == 0 && extension.Kind == 0)
        return SealSaveBlock(block);
    return WithExtension(block, extension);
}

FBytes MakeTitleHeader()
{
    FBytes header(MemoryCard::SaveBlockOffset);
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<std::uint8_t>(i * 3 + 1);
    header[0] = 'S';
    header[1] = 'C';
    return header;
}

FMemoryCardEntry MakeGameCardEntry(std::string name, const FMemoryCardSave& block, std::size_t extraBlocks)
{
    FMemoryCardEntry entry{std::move(name), MakeTitleHeader()};
    entry.Data.insert(entry.Data.end(), block.Bytes().begin(), block.Bytes().end());
    // The term b * 31 makes the blocks differ at equal offsets: the first starts with 0, the
    // second with 31.
    for (std::size_t b = 0; b < extraBlocks; ++b)
        for (std::size_t i = 0; i < MemoryCard::BlockBytes; ++i)
            entry.Data.push_back(static_cast<std::uint8_t>(b * 31 + i * 5));
    return entry;
}

FMemoryCardEntry MakeOtherCardEntry(std::string name, std::size_t blocks)
{
    FMemoryCardEntry entry{std::move(name), FBytes(blocks * MemoryCard::BlockBytes)};
    // Adding the block count makes entries of different sizes differ in content too: byte 2 is 15
    // with one block and 16 with two.
    for (std::size_t i = 0; i < entry.Data.size(); ++i)
        entry.Data[i] = static_cast<std::uint8_t>(i * 7 + blocks);
    // With zero blocks there is no data, and writing the mark would be out of bounds.
    if (!entry.Data.empty())
    {
        entry.Data[0] = 'S';
        entry.Data[1] = 'C';
    }
    return entry;
}

// The card must already hold (n + 1) * FrameBytes bytes, as nothing is resized or checked here.
void WriteDirectoryFrame(FBytes& card, std::uint32_t n, std::uint32_t state, std::uint32_t size,
                         std::uint16_t next, std::string_view name)
{
    std::uint8_t* frame = card.data() + std::size_t{n} * MemoryCard::FrameBytes;
    std::fill_n(frame, MemoryCard::FrameBytes, std::uint8_t{0});
    StoreU32Le(frame, state);
    StoreU32Le(frame + 4, size);
    StoreU16Le(frame + 8, next);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), MemoryCard::NameBytes), frame + 10);
    std::uint8_t x = 0;
    // Runs after all fields are written, since it covers bytes 0 to 126. With the result in byte
    // 127, the whole frame XORs to zero.
    for (std::size_t i = 0; i < 127; ++i)
        x = static_cast<std::uint8_t>(x ^ frame[i]);
    frame[127] = x;
}

// Logs before it decides, so a call that is answered false is recorded too. Byte 117 is copied at
// this moment, which keeps the value the caller had set even if it changes later. With {'B', 3} in
// Missing, table B fails for gear 3 while table A still answers true for it.
bool FRecordingGearRefresher::Answer(char table, FGameState& state, std::int32_t gear) const
{
    Calls.push_back({table, gear, GearRecordOf(state, gear)[117]});
    return !Missing.contains({table, gear});
}

bool FRecordingGearRefresher::RefreshGearFromTableA(FGameState& state, std::int32_t gear) const
{
    return Answer('A', state, gear);
}
bool FRecordingGearRefresher::RefreshGearFromTableB(FGameState& state, std::int32_t gear) const
{
    return Answer('B', state, gear);
}
bool FRecordingGearRefresher::RefreshGearFromTableC(FGameState& state, std::int32_t gear) const
{
    return Answer('C', state, gear);
}
bool FRecordingGearRefresher::RefreshGearFromTableE(FGameState& state, std::int32_t gear) const
{
    return Answer('E', state, gear);
}

// A gear outside the 20 entries, negative numbers included, gets no pilot. Unlike the table calls,
// this one leaves no entry in Calls.
std::optional<std::uint8_t> FRecordingGearRefresher::GetGearPilot(std::int32_t gear) const
{
    if (gear < 0 || gear >= static_cast<std::int32_t>(Pilots.size()))
        return std::nullopt;
    return Pilots[static_cast<std::size_t>(gear)];
}

} // namespace Varnoth::Test
