#pragma once

// The whole state of a game in progress as the system keeps it: the console game's own state (header
// and block) and, after it, what the system adds around the console game. A plain value, copied whole
// (save states copy it in and out) and read and written member by member; nothing of it is stored by
// its C++ layout. A new record is all zero.
//
// Layouts of the console program's memory number the members after the block (StateLayout.h): 9,088 the
// tick counter, 9,092 the text mode, 9,128 the party order, 9,136 to 9,139 the four text-code switches.

#include "core/state/GameState.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace Varnoth
{

// The order in which the player arranged the party in the menu: member numbers 0 to 8, in the player's
// order, 0 past the count; the count is 0 (no order stored), 2 or 3. Packed in saves and save states as
// four bytes: the count, then the three members.
//
// Wherever members are compared, 9 counts as 2 and 10 as 6 (their canonical numbers); any other byte
// above 8, such as 255 for an empty slot, has none. PartyOrder.cpp holds the operations.
struct FPartyOrder
{
    using FSlots = std::array<std::uint8_t, 3>;
    using FPacked = std::array<std::uint8_t, 4>;

    std::array<std::uint8_t, 3> Members{};
    std::int32_t Count = 0;

    bool IsEmpty() const noexcept { return Count == 0; }
    // The order of a packed form; empty when the count is not 2 or 3, a member among the first count is 9
    // or more, or a member repeats. Bytes past the count are not read.
    static FPartyOrder Parse(const FPacked& packed) noexcept;
    // The count, then the members, 0 past the count: an empty order packs to four zero bytes.
    FPacked Serialize() const noexcept;
    // Whether the order is stored and holds the same members as the three slots.
    bool HoldsSameMembers(const FSlots& slots) const noexcept;
    // When both bytes have canonical numbers, the old member is in the order and the new one is not, the
    // new one takes the old one's place.
    void ReplaceMember(std::uint8_t oldMember, std::uint8_t newMember) noexcept;
    // The indexes (0 to 2) of the three party slots in the order's display order, 255 for none: 0, 1, 2
    // unless the order is stored and holds the slots' members; then the non-empty slots sorted by their
    // member's place in the order (a member it lacks goes last), equal places keeping slot order.
    FSlots SlotOrder(const FSlots& slots) const noexcept;
    // The slot bytes rearranged by SlotOrder; 255 where the index is none.
    FSlots OrderedSlots(const FSlots& slots) const noexcept;
    // The slots with their members rearranged by SlotOrder within each group: for group 1, then group 0,
    // each non-empty slot of the group takes, in slot order, the member of the next slot of the same group
    // that SlotOrder names. Only non-empty slots are taken from SlotOrder, so empty slots stay empty and
    // no member is lost; slots of any other group keep their member.
    FSlots ArrangeSlots(const FSlots& slots, const FSlots& groups) const noexcept;

    friend bool operator==(const FPartyOrder&, const FPartyOrder&) = default;
};

// The member that two option bytes (the first two text-code switches) show for member n: 2 for 9 while
// the first is set, 6 for 10 while the second is set, n otherwise. The world map maps its members with
// it and the battle HUD chooses a character's name table by it.
constexpr std::uint8_t MapOptionMember(std::uint8_t first, std::uint8_t second, std::uint8_t n) noexcept
{
    if (n == 9 && first != 0)
        return 2;
    if (n == 10 && second != 0)
        return 6;
    return n;
}

// Four switches (0 off, 1 on) that show a character who changed in the story in an earlier look. Packed
// as one byte: bit 0 A, bit 1 B, bit 2 C, bit 3 D.
struct FTextCodeOptions
{
    std::uint8_t A = 0;
    std::uint8_t B = 0;
    std::uint8_t C = 0;
    std::uint8_t D = 0;

    friend bool operator==(const FTextCodeOptions&, const FTextCodeOptions&) = default;
};

// The text mode: which Disc 2 story the game follows.
inline constexpr std::uint8_t TextModeNone = 0;
inline constexpr std::uint8_t TextModeUnchangedStory = 1; // after a switch away from an expansion
inline constexpr std::uint8_t TextModeExpansion = 2;

// The extension kind that saves record.
inline constexpr std::uint8_t ExtensionOrdinary = 0;
inline constexpr std::uint8_t ExtensionClearSave = 1;   // a clear save set up for a New Game+
inline constexpr std::uint8_t ExtensionNewGamePlus = 3; // a New Game+ game
inline constexpr std::uint8_t ExtensionNewGamePlusCategoryChosen = 4;

// The order to store for the party slots when the player arranged their members as `arranged`: the
// slots' members in the arranged order (members the slots lack left out, members not arranged after the
// others in slot order), or the empty order when that is the slots' own order.
FPartyOrder MakePartyOrder(const FPartyOrder::FSlots& slots, std::span<const std::uint8_t> arranged) noexcept;

struct FGameRecord
{
    static constexpr std::size_t ScriptWordCount = 16;

    FGameState State;
    // The battle's enemy scripts read and write these; a card save keeps them in the block.
    std::array<std::uint16_t, ScriptWordCount> ScriptWords{};
    // Advanced once every N frames, N being the console context's frame divider.
    std::int32_t TickCounter = 0;
    std::uint8_t TextMode = TextModeNone;
    // The name of the Disc 2 expansion played; empty otherwise.
    std::string TextName;
    FPartyOrder PartyOrder;
    FTextCodeOptions TextCodeOptions;
    std::uint8_t ExtensionKind = ExtensionOrdinary;

    friend bool operator==(const FGameRecord&, const FGameRecord&) = default;
};

} // namespace Varnoth
