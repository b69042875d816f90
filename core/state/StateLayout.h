#pragma once

// Where the fields of the game state lie: the one statement of the convention that every offset in this
// library follows.
//
// An FGameState is a record of 9,053 bytes: a 5-byte header of the system's own (the resume kind at 0,
// the header word at 2, the header byte at 4; byte 1 holds nothing) followed by the console game's own
// 9,048-byte block, from record offset 5 to 9,052. Every offset here and in the accessors counts from
// the first byte of the header. Formats that hold the block alone (the new-game file, the memory-card
// save, the stored item-list table) count from the block's first byte: such a block offset is the record
// offset less 5. Convert with FromBlockOffset and ToBlockOffset, never by hand.
//
// All multi-byte fields are little-endian and are read and written byte by byte, so no alignment is
// assumed.

#include <cstdint>

namespace Varnoth::StateLayout
{

inline constexpr std::uint32_t HeaderBytes = 5;
inline constexpr std::uint32_t BlockBytes = 9048;
inline constexpr std::uint32_t RecordBytes = HeaderBytes + BlockBytes;

constexpr std::uint32_t FromBlockOffset(std::uint32_t blockOffset) noexcept
{
    return blockOffset + HeaderBytes;
}
constexpr std::uint32_t ToBlockOffset(std::uint32_t recordOffset) noexcept
{
    return recordOffset - HeaderBytes;
}

// The header.
inline constexpr std::uint32_t ResumeKind = 0;
inline constexpr std::uint32_t HeaderWord = 2;
inline constexpr std::uint32_t HeaderByte = 4;

// 31 name fields of 20 bytes.
inline constexpr std::uint32_t Names = 5;
inline constexpr std::uint32_t NameBytes = 20;
inline constexpr std::uint32_t NameCount = 31;

// Character records (11 of 164 bytes) and the fields of one record that the kernel touches.
inline constexpr std::uint32_t CharacterRecords = 625;
inline constexpr std::uint32_t CharacterRecordBytes = 164;
inline constexpr std::uint32_t CharacterCount = 11;
inline constexpr std::uint32_t CharacterWords = 76;      // 16-bit word W at +76 + 2W
inline constexpr std::uint32_t CharacterWeapon = 106;    // an entry of item list 1
inline constexpr std::uint32_t CharacterAccessory = 116; // three slots, entries of item list 2
inline constexpr std::uint32_t CharacterByte119 = 119;
inline constexpr std::uint32_t CharacterByte120 = 120;
inline constexpr std::uint32_t CharacterCounters = 144; // seven 16-bit learning counters
inline constexpr std::uint32_t CharacterGear = 160;     // the gear piloted, 0 to 19, 255 none

// Gear records (20 of 164 bytes).
inline constexpr std::uint32_t GearRecords = 2429;
inline constexpr std::uint32_t GearRecordBytes = 164;
inline constexpr std::uint32_t GearCount = 20;
inline constexpr std::uint32_t GearAccessory = 9; // three slots, entries of item list 4
inline constexpr std::uint32_t GearWeapon = 12;   // an entry of item list 3
inline constexpr std::uint32_t GearCurrent16 = 56;
inline constexpr std::uint32_t GearMaximum16 = 58;
inline constexpr std::uint32_t GearCurrent32 = 96;
inline constexpr std::uint32_t GearMaximum32 = 100;

// Party records (11 of 32 bytes).
inline constexpr std::uint32_t PartyRecords = 5829;
inline constexpr std::uint32_t PartyRecordBytes = 32;
inline constexpr std::uint32_t PartyFlags = 26;

inline constexpr std::uint32_t Quad6193 = 6193; // four 16-bit words
inline constexpr std::uint32_t Word6201 = 6201;
inline constexpr std::uint32_t Pair6217 = 6217; // 16-bit words at 6,217 and 6,219
inline constexpr std::uint32_t Pair6227 = 6227; // 16-bit words at 6,227 and 6,231
inline constexpr std::uint32_t Pair6227Second = 6231;
inline constexpr std::uint32_t Gold = 6441;
inline constexpr std::uint32_t StateWords = 6453; // word N at 6,453 + 2N; word 0 the story progress
inline constexpr std::uint32_t Word6617 = 6617;
inline constexpr std::uint32_t MemberMaskA = 7477;
inline constexpr std::uint32_t MemberMaskB = 7479;
inline constexpr std::uint32_t PartySlots = 7481; // three character numbers, 255 empty
inline constexpr std::uint32_t ItemLists = 7485;  // five lists, 1,400 bytes
inline constexpr std::uint32_t ItemListBytes = 1400;
inline constexpr std::uint32_t FlagBytes = 8886; // flag N at 8,886 + N
inline constexpr std::uint32_t Flags8891 = 8891; // the flag word, inside the flag bytes
// Item N's stock (N below 210) and its gear ammunition stock (N below 162): only the ammunition weapons,
// items 50-97, have a stock, at 8,893-8,940 and 8,941-8,988; the bounds are the record's end.
inline constexpr std::uint32_t ItemStock = 8843;
inline constexpr std::uint32_t ItemStockBound = 210;
inline constexpr std::uint32_t GearAmmunitionStock = 8891;
inline constexpr std::uint32_t GearAmmunitionStockBound = 162;
inline constexpr std::uint32_t FirstStockedItem = 50;
inline constexpr std::uint32_t LastStockedItem = 97;
inline constexpr std::uint32_t MemberMaskC = 8989;
inline constexpr std::uint32_t LocationMap = 8991;
inline constexpr std::uint32_t LocationAngle = 8993;
inline constexpr std::uint32_t LocationB = 8995;
inline constexpr std::uint32_t LocationParam = 8997;
inline constexpr std::uint32_t LocationExtra = 8999;
inline constexpr std::uint32_t SavedScriptWords = 9001; // where a card save keeps the 16 script words
inline constexpr std::uint32_t ArenaRecord = 9033;      // 8 bytes
inline constexpr std::uint32_t ArenaRequest = 9041;     // 32-bit

// What the message text's state view reaches: names N from 0 to 452 (from 5 + 20N to the block's end),
// and code bytes 128 to 1,699 at 7,353 + code (code 128 is the first party slot, 1,699 the block's
// last byte).
inline constexpr std::int32_t LastNameSpan = 452;
inline constexpr std::uint32_t CodeBytes = 7353;
inline constexpr std::int32_t FirstCodeByte = 128;
inline constexpr std::int32_t LastCodeByte = 1699;

// Members of the game record after the block, by the numbers that layouts of the console program's
// memory give them. They name members of FGameRecord, which is a plain value: the record has no bytes at
// these offsets, and code reaches the members by name.
inline constexpr std::uint32_t RecordTickCounter = 9088; // FGameRecord::TickCounter, 32-bit
inline constexpr std::uint32_t RecordTextMode = 9092;    // FGameRecord::TextMode
inline constexpr std::uint32_t RecordPartyOrder = 9128;  // FGameRecord::PartyOrder
inline constexpr std::uint32_t RecordTextCodeOptions =
    9136; // FGameRecord::TextCodeOptions A to D, 9,136-9,139

} // namespace Varnoth::StateLayout
