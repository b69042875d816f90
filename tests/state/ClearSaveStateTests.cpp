// The clear save: the idle ending recognised in the field's script bytes, the state a clear save holds,
// and character 1 taken out of a saved party.

#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

using FSlots = std::array<std::uint8_t, 3>;

// A slot is empty only with all the bits of ScriptSlotUnusedBits set. This status lacks them, so
// the slot counts as in use.
constexpr std::uint32_t InUse = 0x000012;
constexpr std::uint32_t Unused = ScriptSlotUnusedBits;

// An actor's eight slots: the given ones first, the rest not in use.
FActorScriptSlots Slots(std::initializer_list<FActorScriptSlot> given)
{
    FActorScriptSlots slots{};
    // Value initialisation gives the slots status 0, which counts as in use, so the fill must come
    // before the given slots are copied over it.
    slots.fill({0, Unused});
    std::copy(given.begin(), given.end(), slots.begin());
    return slots;
}

// The field counts as parked when, at location 41, a slot in use of the first actor stands on the
// instruction 26 00 80 or on the jump behind it, and that jump leads back to the instruction's own
// position. A slot between the two, as at position 3 or 4, does not count, nor does one whose loop
// reaches past the script's end.
TEST(ClearSaveStateTest, ParkedEndingIsTheIdleLoopUnderASlotInUse)
{
    // At 2: the instruction 26 00 80, at 5 the jump back to 2.
    const FBytes loop = {0x00, 0x00, 0x26, 0x00, 0x80, 0x01, 0x02, 0x00, 0xFF};
    const FBytes elsewhere = {0x00, 0x00, 0x26, 0x00, 0x80, 0x01, 0x03, 0x00, 0xFF};
    const FBytes otherInstruction = {0x00, 0x00, 0x26, 0x00, 0x81, 0x01, 0x02, 0x00, 0xFF};
    const FBytes atEnd = {0x26, 0x00, 0x80, 0x01, 0x00, 0x00}; // the loop's last byte is the script's last
    // Without the last byte the jump's target cannot be read whole, so neither position of the
    // loop may count.
    const FBytes cut(atEnd.begin(), atEnd.end() - 1);
    // Seen from the jump at 0, the instruction would start at -3, before the script, so the
    // position has to be checked before looking back three bytes.
    const FBytes jumpFirst = {0x01, 0x00, 0x00, 0x26, 0x00, 0x80};

    struct FCase
    {
        const char* Name;
        std::int32_t Location;
        const FBytes* Script;
        std::vector<FActorScriptSlots> Actors;
        bool Parked;
    };
    const FCase cases[] = {
        {"on the instruction", 41, &loop, {Slots({{2, InUse}})}, true},
        {"on the jump", 41, &loop, {Slots({{5, InUse}})}, true},
        {"another location", 40, &loop, {Slots({{2, InUse}})}, false},
        {"the only parked slot is empty", 41, &loop, {Slots({{2, Unused}, {0, InUse}})}, false},
        {"empty with further status bits", 41, &loop, {Slots({{2, Unused | 0x1234}})}, false},
        {"three of the four bits are no empty slot", 41, &loop, {Slots({{5, 0x1C0000}})}, true},
        {"a later slot in use", 41, &loop, {Slots({{2, Unused}, {7, InUse}, {5, InUse}})}, true},
        {"the last slot",
         41,
         &loop,
         {Slots({{0, InUse},
                 {0, InUse},
                 {0, InUse},
                 {0, InUse},
                 {0, InUse},
                 {0, InUse},
                 {0, InUse},
                 {2, InUse}})},
         true},
        {"the jump leads elsewhere", 41, &elsewhere, {Slots({{2, InUse}, {5, InUse}})}, false},
        {"another instruction", 41, &otherInstruction, {Slots({{2, InUse}, {5, InUse}})}, false},
        {"between instruction and jump", 41, &loop, {Slots({{3, InUse}, {4, InUse}, {6, InUse}})}, false},
        {"loop ends the script, on the instruction", 41, &atEnd, {Slots({{0, InUse}})}, true},
        {"loop ends the script, on the jump", 41, &atEnd, {Slots({{3, InUse}})}, true},
        {"the script cut short", 41, &cut, {Slots({{0, InUse}, {3, InUse}})}, false},
        {"a jump before position 3", 41, &jumpFirst, {Slots({{0, InUse}})}, false},
        {"past the script's end", 41, &loop, {Slots({{0xFFFF, InUse}, {9, InUse}, {8, InUse}})}, false},
        {"no actor script", 41, &loop, {}, false},
        {"only the first actor counts", 41, &loop, {Slots({{0, InUse}}), Slots({{2, InUse}})}, false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(IsFieldParkedAtEnd(c.Location, *c.Script, c.Actors), c.Parked) << c.Name;
    EXPECT_FALSE(IsFieldParkedAtEnd(41, {}, std::vector<FActorScriptSlots>{Slots({{0, InUse}})}));
}

FGameState PartyState(const FSlots& slots, std::uint16_t maskA, std::uint16_t maskB, const FSlots& flags)
{
    FGameState state;
    SetPartySlots(state, slots);
    SetMemberMaskA(state, maskA);
    SetMemberMaskB(state, maskB);
    for (std::int32_t j = 0; j < 3; ++j)
        SetStateFlagByte(state, j, flags[static_cast<std::size_t>(j)]);
    SetStateFlagByte(state, 3, 0x77); // the byte after the party's flags stays
    return state;
}

// Codes 0 to 10 are tried in rising order, and the first with its bit in both masks is taken,
// unless it is 1 or is listed; 255 means none. In 0x001D bits 0, 2, 3 and 4 are set, the list
// rules out 0, 2 and 3, and 4 is left. In 0xF802 bit 1 is barred and the others lie above 10, so
// the result is 255.
TEST(ClearSaveStateTest, SubstituteIsTheFirstMemberOfBothMasksButOneAndTheList)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t MaskA;
        std::uint16_t MaskB;
        FSlots List;
        std::uint8_t Substitute;
    };
    const FCase cases[] = {
        {"the first of both masks", 0x07FF, 0x07FF, {255, 255, 255}, 0},
        {"one never", 0x0002, 0x0002, {255, 255, 255}, 255},
        {"listed codes skipped", 0x001D, 0x001D, {0, 2, 3}, 4},
        {"a bit of one mask only", 0x0018, 0x0010, {255, 255, 255}, 4},
        {"code 10 the last", 0x0402, 0x0403, {1, 255, 255}, 10},
        {"bits above 10 do not count", 0xF802, 0xF802, {255, 255, 255}, 255},
        {"none", 0x0000, 0xFFFF, {255, 255, 255}, 255},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ChooseSubstituteMember(PartyState({}, c.MaskA, c.MaskB, {}), c.List), c.Substitute)
            << c.Name;
}

// A substitute takes over code 1's slot, and the flag bytes stay. Without one, slots holding 1 are
// removed, later ones move up together with their flag bytes, and the end is filled with 255 and
// 0. So {1, 1, 6} with flags 11, 22, 33 becomes {6, 255, 255} with 33, 0, 0, while the empty slot
// in the middle of {5, 255, 1} keeps its place.
TEST(ClearSaveStateTest, DropCharacterOneTakesASubstituteOrClosesTheParty)
{
    struct FCase
    {
        const char* Name;
        FSlots Slots;
        std::uint16_t Masks; // both
        FSlots Flags;
        FSlots NewSlots;
        FSlots NewFlags;
    };
    const FCase cases[] = {
        {"no substitute: closed up", {1, 0, 255}, 0x0003, {11, 22, 33}, {0, 255, 255}, {22, 33, 0}},
        {"substitute 3 in one's slot", {0, 1, 2}, 0x000F, {11, 22, 33}, {0, 3, 2}, {11, 22, 33}},
        {"no code 1: nothing moves", {0, 255, 2}, 0x0007, {11, 22, 33}, {0, 255, 2}, {11, 22, 33}},
        {"no code 1 with a substitute", {4, 0, 2}, 0x001F, {11, 22, 33}, {4, 0, 2}, {11, 22, 33}},
        {"one last, closed up", {5, 255, 1}, 0x0022, {11, 22, 33}, {5, 255, 255}, {11, 22, 0}},
        {"one last with a substitute", {255, 255, 1}, 0x0102, {11, 22, 33}, {255, 255, 8}, {11, 22, 33}},
        {"one twice, closed up", {1, 1, 6}, 0x0042, {11, 22, 33}, {6, 255, 255}, {33, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FGameState state = PartyState(c.Slots, c.Masks, c.Masks, c.Flags);
        // 10 is the value the clear save stores for character 1, and the drop has to turn it into
        // 2 even when the party holds no code 1.
        SetCharacterByte(state, 1, 10);
        DropCharacterOneFromParty(state);
        EXPECT_EQ(GetPartySlots(state), c.NewSlots) << c.Name;
        for (std::int32_t j = 0; j < 3; ++j)
        {
            EXPECT_EQ(GetStateFlagByte(state, j), c.NewFlags[static_cast<std::size_t>(j)])
                << c.Name << " " << j;
            // Words 31 to 33 repeat the three party slots, so they must be rewritten with them.
            EXPECT_EQ(GetStateWord(state, 31 + j), c.NewSlots[static_cast<std::size_t>(j)])
                << c.Name << " " << j;
        }
        EXPECT_EQ(GetStateFlagByte(state, 3), 0x77) << c.Name;
        // 0xFFFD takes bit 1 out of mask A alone; mask B keeps it.
        EXPECT_EQ(GetMemberMaskA(state), c.Masks & 0xFFFD) << c.Name;
        EXPECT_EQ(GetMemberMaskB(state), c.Masks) << c.Name;
        EXPECT_EQ(GetCharacterByte(state, 1), 2) << c.Name;
    }
}

// A running game near its end: every byte 0xA5, the story words the rewrite changes set apart, item 98
// held twice, the gears' current values below their maxima.
FGameRecord EndingRecord(std::uint16_t maskA, std::uint16_t maskB)
{
    FGameRecord record;
    // A value other than 0 in the bytes lets a field that the rewrite should zero be told from one
    // it never touched.
    std::fill(record.State.Record().begin(), record.State.Record().end(), std::uint8_t{0xA5});
    record.ScriptWords.fill(0xBEEF);
    record.ExtensionKind = ExtensionOrdinary;
    SetMemberMaskA(record.State, maskA);
    SetMemberMaskB(record.State, maskB);
    SetPartySlots(record.State, {4, 6, 255});
    // All bits set here, and a single bit in word 228, show which bits the rewrite takes and which
    // it leaves: 0xFFFF must become 0x9F03, and 0x0001 must become 0x4001.
    SetStateWord(record.State, 115, 0xFFFF);
    SetStateWord(record.State, 228, 0x0001);
    GetStateSpan(record.State, 0)[7] = 98;
    GetStateSpanAlt(record.State, 0)[7] = 2;
    return record;
}

// Compares the whole record with a copy changed field by field, so a write outside the listed
// fields fails just as a missing one does.
TEST(ClearSaveStateTest, ClearSaveStateIsTheEndingsStartWithOneInTheParty)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t MaskA;
        std::uint16_t MaskB;
        std::uint8_t Third;
    };
    // Masks 0x0051 and 0x0031 share bits 0 and 4; code 0 already has the first slot, so 4 takes
    // the third. Masks 0x0001 and 0x0003 share only bit 0, which leaves 255.
    const FCase cases[] = {
        {"substitute 4", 0x0051, 0x0031, 4},
        {"no substitute", 0x0001, 0x0003, 255},
    };
    for (const FCase& c : cases)
    {
        FGameRecord record = EndingRecord(c.MaskA, c.MaskB);

        FGameRecord expected = record;
        FGameState& e = expected.State;
        SetLocationMap(e, 290);
        SetLocationParam(e, 3);
        SetStateWord(e, 1, 3);
        SetStateWord(e, 0, 340);
        SetStateWord(e, 30, 290);
        SetLocationExtra(e, 59);
        SetStateWord(e, 42, 4);
        SetStateWord(e, 100, 0);
        SetStateWord(e, 102, 0);
        SetStateWord(e, 116, 0);
        SetStateWord(e, 115, 0x9F03);
        GetStateSpanAlt(e, 0)[7] = 1;
        for (std::size_t w = 5; w <= 8; ++w)
            expected.ScriptWords[w] = 0;
        SetMemberMaskC(e, 1);
        SetMemberMaskA(e, static_cast<std::uint16_t>(c.MaskA | 2));
        SetMemberMaskB(e, static_cast<std::uint16_t>(c.MaskB | 2));
        SetCharacterByte(e, 1, 10);
        SetPartySlots(e, {0, 1, c.Third});
        for (std::int32_t j = 0; j < 3; ++j)
            SetStateFlagByte(e, j, 0);
        SetStateWord(e, 31, 0);
        SetStateWord(e, 32, 1);
        SetStateWord(e, 33, c.Third);
        RestoreAllGears(e);
        SetStateWord(e, 228, 0x4001);
        expected.ExtensionKind = ExtensionClearSave;

        PrepareClearSaveState(record);
        EXPECT_EQ(record, expected) << c.Name;
        EXPECT_EQ(GetStateWord(record.State, 33), c.Third) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
