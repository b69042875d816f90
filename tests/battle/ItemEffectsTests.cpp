// Carrying out a chosen item or ether: each effect flag and special item of an item record on its target,
// the two fix switches that change them, the item's use over its targets (the action's number, the failed
// item), and the UseItem and UseEther flow tasks frame by frame against a show that is busy, then idle.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// These are combatant slots, and a slot's mask bit is 1 shifted by its number: 0x0001, 0x0002 and
// 0x0010. The candidate masks 0x0003 and 0x0012 further down are sums of these.
constexpr std::uint8_t Member = 0;
constexpr std::uint8_t OtherMember = 1;
constexpr std::uint8_t Enemy = 4;
constexpr std::uint8_t UseItemKind = static_cast<std::uint8_t>(EBattleFlowTask::UseItem);
constexpr std::uint8_t UseEtherKind = static_cast<std::uint8_t>(EBattleFlowTask::UseEther);

// The flags decide how the other arguments are read. The power is a strength for healing, the
// number of the special item under flag 0x0001, and the counter to clear under 0x0008. The value
// carries status bits, and turns a duration or, under 0x0080, the choice between giving and
// lifting.
FItemRecord MakeItem(std::uint16_t flags, std::uint8_t power = 0, std::uint16_t value = 0,
                     std::uint8_t turns = 0)
{
    FItemRecord item;
    item.Word10 = flags;
    item.Byte8 = power;
    item.Word12 = value;
    item.Byte9 = turns;
    return item;
}

// Two party members on foot and an enemy; the last action's attacker and defender are the first member.
struct FItemFixture
{
    // HP of 100 out of 500 leaves room for the healing used below: 100 + 350 = 450, so the maximum
    // doesn't cut a result short.
    FItemFixture()
    {
        for (const std::uint8_t k : {Member, OtherMember})
        {
            FCombatant& m = f.Place(k);
            m.Hp = 100;
            m.HpMax = 500;
        }
        f.Place(Enemy).Hp = 300;
        f->PartyCount = 2;
        // The turns of a group-5 buff can be read from the last action's pair, so both must name a
        // placed slot. Tests that need another pair overwrite them.
        f->Attacker = Member;
        f->GearDefender = Member;
        f->PerformanceCount = 0;
        f.LinkShow();
    }

    // Returns the live combatant, so a test can set it up before the call and read the outcome
    // from it afterwards.
    FCombatant& Target(std::uint8_t slot) { return f->Combatants[slot]; }

    FRulesFixture f;
};

// --- The effects, one flag or special item a row ----------------------------------------------------------

struct FEffectRow
{
    // One row is one call of ApplyItemEffect. Prepare and Check are plain function pointers, so
    // the lambdas in the table can't capture and reach the slot through the constants. Fault stays
    // 0 unless a row names one.
    const char* Name;
    FItemRecord Item;
    std::uint8_t Slot;
    void (*Prepare)(FBattleRulesState&, FCombatant&);
    void (*Check)(const FBattleRulesState&, const FCombatant&);
    std::uint8_t Fault = 0;
};

void NoPreparation(FBattleRulesState&, FCombatant&) {}

// ApplyItemEffect leaves its outcome in these two arrays. Among the kinds seen here, 0 is damage,
// 2 healing and 3 points; 255 stands for no result. HP moves later, when the flow task applies the
// record.
void ExpectResult(const FBattleRulesState& s, std::uint8_t slot, std::uint8_t kind, std::int32_t amount)
{
    EXPECT_EQ(s.ActionResult[slot], kind);
    EXPECT_EQ(s.ActionAmount[slot], amount);
}

// With all bits set in the six words, a cleared word stands out and so does a neighbour cleared by
// mistake.
void FillStatusWords(FBattleRulesState&, FCombatant& c)
{
    for (std::size_t w = 4; w <= 9; ++w)
        c.Char124[w] = 0xFFFF;
}

// Word `cleared` of words 4-9 is 0, the others stay.
void ExpectOnlyWordCleared(const FCombatant& c, std::size_t cleared)
{
    // An index outside 4-9 matches no word, so passing one checks that all six kept their bits.
    for (std::size_t w = 4; w <= 9; ++w)
        EXPECT_EQ(c.Char124[w], w == cleared ? 0 : 0xFFFF) << "word " << w;
}

// The table is built once and holds no battle state, so the rows don't depend on their order.
const std::vector<FEffectRow>& EffectRows()
{
    static const std::vector<FEffectRow> rows{
        {"healing by 50 a power point", MakeItem(0x8000, 7), Member, NoPreparation,
         [](const FBattleRulesState& s, const FCombatant&) { ExpectResult(s, Member, 2, 350); }},
        {"healing doubled by word 5 bit 7", MakeItem(0x8000, 7), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[5] = 0x0080; },
         [](const FBattleRulesState& s, const FCombatant&) { ExpectResult(s, Member, 2, 700); }},
        {"healing one that cannot be healed hurts it", MakeItem(0x8000, 7), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char54 = 0x8000; },
         [](const FBattleRulesState& s, const FCombatant&) { ExpectResult(s, Member, 0, 350); }},
        {"healing ends the effect", MakeItem(0xA000, 7), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Status() = 0x0123; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // 0xA000 joins healing (0x8000) with the cure (0x2000). The status survives because
             // healing ends the call before the cure is reached.
             ExpectResult(s, Member, 2, 350);
             EXPECT_EQ(c.Status(), 0x0123);
         }},
        {"points by 10 a power point, and the effect ends", MakeItem(0x6000, 7), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Status() = 0x0123; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // 0x6000 is the points flag 0x4000 plus the cure. Power 7 gives 7 * 10 = 70, and
             // again the cure is not reached.
             ExpectResult(s, Member, 3, 70);
             EXPECT_EQ(c.Status(), 0x0123);
         }},
        {"status A cured but for down", MakeItem(0x2000), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Status() = 0x8123; },
         [](const FBattleRulesState&, const FCombatant& c) { EXPECT_EQ(c.Status(), 0x8000); }},
        {"status B cured and command 5 unlocked", MakeItem(0x1000), Member,
         [](FBattleRulesState&, FCombatant& c)
         {
             // The command mask loses bit 5 alone: 0xFFFF without 0x0020 is 0xFFDF. A cleared bit
             // is what the row's name calls unlocked.
             c.StatusB() = 0x1234;
             c.CommandBits = 0xFFFF;
         },
         [](const FBattleRulesState&, const FCombatant& c)
         {
             EXPECT_EQ(c.StatusB(), 0);
             EXPECT_EQ(c.CommandBits, 0xFFDF);
         }},
        {"revival", MakeItem(0x0100, 5), Member,
         [](FBattleRulesState&, FCombatant& c)
         {
             // The odd maximum of 999 shows the rounding: the restored HP is 499, with the
             // fraction dropped.
             c.Hp = 0;
             c.HpMax = 999;
             c.Status() = 0x8000;
             c.StatusB() = 0x0001;
             c.Char124[4] = c.Char124[5] = c.Char124[6] = c.Char124[8] = 0x0011;
         },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             EXPECT_EQ(c.Hp, 499);
             EXPECT_EQ(c.Status(), 0);
             EXPECT_EQ(c.StatusB(), 0);
             EXPECT_EQ(c.Char124[4], 0);
             // Revival wipes words 4, 6 and 8 but leaves word 5 alone, so the four words are given
             // the same bits to tell them apart. The slot's bit in the restart mask is set as
             // well.
             EXPECT_EQ(c.Char124[5], 0x0011);
             EXPECT_EQ(c.Char124[6], 0);
             EXPECT_EQ(c.Char124[8], 0);
             EXPECT_EQ(s.RestartClockMask, 1u << Member);
         }},
        {"group 5 given for five turns", MakeItem(0x0800, 0, 0x8000), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[4] = 0x0001; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The new bit joins those already held: 0x0001 | 0x8000 = 0x8001. The item's own
             // turns are 0, so the five turns come from the rule and not from the record.
             EXPECT_EQ(c.Char124[4], 0x8001);
             EXPECT_EQ(c.Extra20[4], 5);
             EXPECT_EQ(s.PendingMessage, 14);
         }},
        {"group 7 given for five turns", MakeItem(0x0400, 0, 0x4000), Member, NoPreparation,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The group numbers run one ahead of the word index: group 5 is word 4, group 7 word
             // 6 and group 9 word 8.
             EXPECT_EQ(c.Char124[6], 0x4000);
             EXPECT_EQ(c.Extra20[10], 5);
             EXPECT_EQ(s.PendingMessage, 22);
         }},
        {"group 9's top nibble replaced", MakeItem(0x0200, 0, 0x1000), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[8] = 0x2345; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The top nibble is exchanged, not merged: 0x2345 loses its 2, takes the 1 and keeps
             // 345. Merging would have given 0x3345.
             EXPECT_EQ(c.Char124[8], 0x1345);
             EXPECT_EQ(c.Extra20[12], 5);
             EXPECT_EQ(s.PendingMessage, 30);
         }},
        {"group 9's top nibble held by word 9", MakeItem(0x0200, 0, 0x1000), Member,
         [](FBattleRulesState&, FCombatant& c)
         {
             // A bit in word 9's top nibble holds the old one in place. The new bit is then merged
             // in, 0x2345 | 0x1000 = 0x3345, and neither turns nor a message are set.
             c.Char124[8] = 0x2345;
             c.Char124[9] = 0x4000;
         },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             EXPECT_EQ(c.Char124[8], 0x3345);
             EXPECT_EQ(c.Extra20[12], 0);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"group 9's second nibble replaced", MakeItem(0x0200, 0, 0x0100), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[8] = 0x0A00; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The second nibble works the same way with its own turn counter and message: 0x0A00
             // becomes 0x0100. With both nibbles in the value, as in the next row, 0x2A00 ends as
             // 0x1100.
             EXPECT_EQ(c.Char124[8], 0x0100);
             EXPECT_EQ(c.Extra20[13], 5);
             EXPECT_EQ(s.PendingMessage, 33);
         }},
        {"group 9's two nibbles replaced in turn", MakeItem(0x0200, 0, 0x1100), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[8] = 0x2A00; },
         [](const FBattleRulesState&, const FCombatant& c) { EXPECT_EQ(c.Char124[8], 0x1100); }},
        {"resistance to most statuses", MakeItem(0x0020), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[1] = 0x0001; },
         [](const FBattleRulesState&, const FCombatant& c) { EXPECT_EQ(c.Char124[1], 0x3F7D); }},
        {"resistance to every status", MakeItem(0x0010), Member, NoPreparation,
         [](const FBattleRulesState&, const FCombatant& c) { EXPECT_EQ(c.Char124[1], 0xFFFE); }},
        {"counter 0 clears word 4", MakeItem(0x0008, 0), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The power picks the word: 4 + 0 is word 4. Words 4, 6 and 8 announce their loss
             // with messages 53, 54 and 55.
             ExpectOnlyWordCleared(c, 4);
             EXPECT_EQ(s.PendingMessage, 53);
         }},
        {"counter 1 clears word 5", MakeItem(0x0008, 1), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Words 5, 7 and 9 are cleared silently, so a message of 0 is the expected outcome
             // for the odd counters.
             ExpectOnlyWordCleared(c, 5);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"counter 2 clears word 6", MakeItem(0x0008, 2), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             ExpectOnlyWordCleared(c, 6);
             EXPECT_EQ(s.PendingMessage, 54);
         }},
        {"counter 3 clears word 7", MakeItem(0x0008, 3), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             ExpectOnlyWordCleared(c, 7);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"counter 4 clears word 8", MakeItem(0x0008, 4), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             ExpectOnlyWordCleared(c, 8);
             EXPECT_EQ(s.PendingMessage, 55);
         }},
        {"counter 5 clears word 9", MakeItem(0x0008, 5), Member, FillStatusWords,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Power 5 is the last that names a word, 4 + 5 = 9; the next row goes one past it.
             ExpectOnlyWordCleared(c, 9);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"counter 6 faults and stops before the uncontrolled status", MakeItem(0x0088, 6, 0x0002), Member,
         FillStatusWords,
         [](const FBattleRulesState&, const FCombatant& c)
         {
             // The item also carries 0x0080 with value 0x0002, which would give the status to a
             // member. Index 99 checks that no word was cleared, and the empty status that the
             // fault ended the call first.
             ExpectOnlyWordCleared(c, 99);
             EXPECT_EQ(c.Status(), 0);
         },
         6},
        {"the uncontrolled status refused to an enemy", MakeItem(0x0080, 0, 0x0002), Enemy, NoPreparation,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // An enemy can't take this status, and the refusal has its own message, 51, apart
             // from the 50 for a member who is down.
             EXPECT_EQ(c.Status(), 0);
             EXPECT_EQ(s.PendingMessage, 51);
         }},
        {"the uncontrolled status lifted", MakeItem(0x0080, 0, 0x0002, 1), Member,
         [](FBattleRulesState& s, FCombatant& c)
         {
             // Turns of 1 make the item lift the status. The command bits are put back from the
             // saved copy and not computed, so 0xFFEF turns into exactly 0x0030, while the
             // unrelated status bit 0x0100 stays.
             c.Status() = 0x0102;
             c.CommandBits = 0xFFEF;
             s.SavedCommandBits[Member] = 0x0030;
         },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             EXPECT_EQ(c.Status(), 0x0100);
             EXPECT_EQ(c.CommandBits, 0x0030);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"the uncontrolled status given", MakeItem(0x0080, 0, 0x0002), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Status() = 0x0100; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // The status bit is added to what was there, 0x0100 | 0x0002, and the command mask
             // ends with every bit set but bit 4.
             EXPECT_EQ(c.Status(), 0x0102);
             EXPECT_EQ(c.CommandBits, 0xFFEF);
             EXPECT_EQ(s.PendingMessage, 49);
         }},
        {"the uncontrolled status refused with a member down", MakeItem(0x0080, 0, 0x0002), Member,
         [](FBattleRulesState& s, FCombatant& c)
         {
             // It is the other member who is down, not the target. That is enough for a refusal,
             // which must leave the target's command bits as they were.
             s.Combatants[OtherMember].Status() = 0x8000;
             c.CommandBits = 0x0004;
         },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             EXPECT_EQ(c.Status(), 0);
             EXPECT_EQ(c.CommandBits, 0x0004);
             EXPECT_EQ(s.PendingMessage, 50);
         }},
        {"special 10 sets the word after the kind word", MakeItem(0x0001, 10, 0x1234), Member, NoPreparation,
         [](const FBattleRulesState&, const FCombatant& c) { EXPECT_EQ(c.Char56, 0x1234); }},
        {"special 11 gives status A", MakeItem(0x0001, 11, 0x2000, 3), Member, NoPreparation,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Unlike the buffs, a status takes its turns from the item: Byte9 is 3, and so is the
             // counter in Extra20[0].
             EXPECT_EQ(c.Status(), 0x2000);
             EXPECT_EQ(c.Extra20[0], 3);
             EXPECT_EQ(s.PendingMessage, 1);
         }},
        {"special 11 resisted", MakeItem(0x0001, 11, 0x2000, 3), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[1] = 0x2000; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Word 1 holds the resisted bits of status A. A match with the value stops
             // everything, so the turn counter and the message stay 0 too.
             EXPECT_EQ(c.Status(), 0);
             EXPECT_EQ(c.Extra20[0], 0);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"special 12 gives status B", MakeItem(0x0001, 12, 0x1000, 4), Member, NoPreparation,
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Status B keeps its turns in Extra20[2], apart from the counter of status A in
             // Extra20[0].
             EXPECT_EQ(c.StatusB(), 0x1000);
             EXPECT_EQ(c.Extra20[2], 4);
             EXPECT_EQ(s.PendingMessage, 10);
         }},
        {"special 12 resisted by word 3", MakeItem(0x0001, 12, 0x1000, 4), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Char124[3] = 0x1000; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Status B is resisted through word 3, where status A goes by word 1; the same bit in
             // the wrong word would not help.
             EXPECT_EQ(c.StatusB(), 0);
             EXPECT_EQ(s.PendingMessage, 0);
         }},
        {"special 13 adds the value's low byte to the bonus byte", MakeItem(0x0001, 13, 0x0110), Member,
         [](FBattleRulesState&, FCombatant& c) { c.Gear153 = 250; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Just the low byte 0x10 of 0x0110 counts, and the byte wraps: 250 + 16 = 266, which
             // leaves 10.
             EXPECT_EQ(c.Gear153, 10);
             EXPECT_EQ(s.PendingMessage, 40);
         }},
        {"special 15 raises the seven technique counters", MakeItem(0x0001, 15), Member,
         [](FBattleRulesState&, FCombatant& c)
         {
             // Each counter starts at a different value, so one that is skipped or raised twice
             // shows. The last starts at 0xFFFA to test the 16-bit wrap: 65530 + 10 - 65536 = 4.
             for (std::uint32_t k = 0; k < FCombatant::UsageCounterCount; ++k)
                 *c.UsageCounter(k) = static_cast<std::uint16_t>(k + 1);
             *c.UsageCounter(6) = 0xFFFA;
         },
         [](const FBattleRulesState&, const FCombatant& c)
         {
             for (std::uint32_t k = 0; k < 6; ++k)
                 EXPECT_EQ(*c.UsageCounter(k), k + 11) << "counter " << k;
             EXPECT_EQ(*c.UsageCounter(6), 4);
         }},
        {"a gear refuses a plain item", MakeItem(0x2000), Member,
         [](FBattleRulesState&, FCombatant& c)
         {
             // Bit 0x80 puts the combatant in its gear. The cure flag alone is then refused: the
             // status stays, message 48 is set and so is bit 15 of the restart mask, which belongs
             // to no combatant used here.
             c.GearState() = 0x80;
             c.Status() = 0x0123;
         },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             EXPECT_EQ(c.Status(), 0x0123);
             EXPECT_EQ(s.PendingMessage, 48);
             EXPECT_EQ(s.RestartClockMask, 0x8000);
         }},
        {"a gear takes a special item", MakeItem(0x0001, 10, 0x0042), Member,
         [](FBattleRulesState&, FCombatant& c) { c.GearState() = 0x80; },
         [](const FBattleRulesState& s, const FCombatant& c)
         {
             // Flag 0x0001 gets past the gear's refusal. The mask of 0 is the sign of that, as a
             // refusal would have left 0x8000.
             EXPECT_EQ(c.Char56, 0x0042);
             EXPECT_EQ(s.RestartClockMask, 0);
         }},
        {"a gear is healed", MakeItem(0x8000, 2), Member,
         [](FBattleRulesState&, FCombatant& c) { c.GearState() = 0x80; },
         [](const FBattleRulesState& s, const FCombatant&)
         {
             // Healing is accepted in a gear too, at the same 50 a point: 2 * 50 = 100.
             ExpectResult(s, Member, 2, 100);
             EXPECT_EQ(s.RestartClockMask, 0);
         }},
    };
    return rows;
}

TEST(ItemEffects, EachFlagAndSpecialItemDoesItsPartOnTheTarget)
{
    for (const FEffectRow& row : EffectRows())
    {
        SCOPED_TRACE(row.Name);
        // Each row needs its own fixture, as effects leave messages, masks and fault codes behind.
        // The user is always the first member, even when the target is the enemy.
        FItemFixture x;
        row.Prepare(x.f.Rules(), x.Target(row.Slot));
        x.f->ApplyItemEffect(Member, row.Slot, row.Item);
        row.Check(x.f.Rules(), x.Target(row.Slot));
        EXPECT_EQ(x.f->FaultCode, row.Fault);
    }
}

TEST(ItemEffects, SpecialItemsWithoutAnEffectChangeNothing)
{
    // The numbers lie on both sides of the special items 10-15: 0, 9 just below, 16 just above and
    // the largest byte. The full value and nine turns would leave a trace if one of them had an
    // effect.
    for (const std::uint8_t p : std::array<std::uint8_t, 4>{0, 9, 16, 255})
    {
        SCOPED_TRACE(static_cast<int>(p));
        FItemFixture x;
        const FCombatant before = x.Target(Member);
        x.f->ApplyItemEffect(Member, Member, MakeItem(0x0001, p, 0xFFFF, 9));
        // The whole combatant is compared with a copy taken before the call, so a change in a
        // field that no row checks would be caught too.
        EXPECT_EQ(x.Target(Member), before);
        EXPECT_EQ(x.f->PendingMessage, 0);
        EXPECT_EQ(x.f->FaultCode, 0);
    }
}

// Special 14 writes the 32-bit words at +68 and +72 of the record of the target's character; the state
// holds characters 0-10 only, and a higher one would write into the records behind them.
TEST(ItemEffects, SpecialFourteenMarksTheCharacterRecordOnlyForRecordedCharacters)
{
    struct FRow
    {
        std::uint8_t Character;
        bool Written;
    };
    // Characters 10 and 11 are the edge: the last with a record and the first without.
    for (const FRow row : {FRow{0, true}, FRow{3, true}, FRow{10, true}, FRow{11, false}, FRow{50, false},
                           FRow{51, false}, FRow{255, false}})
    {
        SCOPED_TRACE(static_cast<int>(row.Character));
        FItemFixture x;
        // The filler is neither 0 nor 1, so written bytes differ from untouched ones, including
        // the zero upper halves. The copy below must be taken after the fill, or the comparison
        // would fail for every refused character.
        for (std::size_t i = 0; i < x.f.Game.Block().size(); ++i)
            x.f.Game.Block()[i] = 0xEE;
        const FGameState before = x.f.Game;
        x.Target(Member).Kind = row.Character;
        x.f->ApplyItemEffect(Member, Member, MakeItem(0x0001, 14));
        if (row.Written)
        {
            for (const std::uint64_t at : {68u, 72u})
            {
                // A 32-bit 1 is read as two 16-bit words, the low one first: 1 at +68 and 0 at
                // +70, then the same at +72 and +74.
                EXPECT_EQ(ReadStateWord(&x.f.Game, CharacterRecordOffset(row.Character, at)), 1);
                EXPECT_EQ(ReadStateWord(&x.f.Game, CharacterRecordOffset(row.Character, at + 2)), 0);
            }
            // The two words cover bytes 68-75, so 67 and 76 are the nearest neighbours that must
            // keep the filler.
            EXPECT_EQ(ReadStateByte(&x.f.Game, CharacterRecordOffset(row.Character, 67)), 0xEE);
            EXPECT_EQ(ReadStateByte(&x.f.Game, CharacterRecordOffset(row.Character, 76)), 0xEE);
            EXPECT_EQ(x.f->FaultCode, 0);
        }
        else
        {
            // A character without a record must fault and leave the whole block as it was, not
            // just the record's own range.
            EXPECT_TRUE(x.f.Game == before);
            EXPECT_EQ(x.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::OutsideTable));
        }
    }
}

TEST(ItemEffects, SpecialFourteenWithoutAGameStateWritesNothing)
{
    FItemFixture x;
    // Character 3 does have a record, so it is the missing state alone that makes the write drop
    // out. It does so quietly, without a fault.
    x.f->GameState = nullptr;
    x.Target(Member).Kind = 3;
    x.f->ApplyItemEffect(Member, Member, MakeItem(0x0001, 14));
    EXPECT_EQ(x.f->FaultCode, 0);
}

// With immunity items working, the uncontrolled-status guard gives the resistance to most statuses (unless
// it is the status itself) and the 0x0040 flag the resistance to every status.
TEST(ItemEffects, ImmunityItemsGiveTheirResistanceOnlyWithTheFix)
{
    struct FRow
    {
        bool FixOn;
        std::uint16_t Flags;
        std::uint16_t Value;
        std::uint16_t Resistance;
    };
    // With the switch on, 0x3F7C is the resistance to most statuses and 0xFFFE to every one. The
    // last row sets both flags: 0x3F7C | 0xFFFE is 0xFFFE, as the first adds no new bit. Value
    // 0x0002 is the uncontrolled status itself and gives no resistance.
    for (const FRow row : {FRow{false, 0x0080, 0x0000, 0x0000}, FRow{true, 0x0080, 0x0000, 0x3F7C},
                           FRow{true, 0x0080, 0x0002, 0x0000}, FRow{false, 0x0040, 0x0000, 0x0000},
                           FRow{true, 0x0040, 0x0000, 0xFFFE}, FRow{true, 0x00C0, 0x0000, 0xFFFE}})
    {
        SCOPED_TRACE(testing::Message() << row.FixOn << " " << row.Flags << " " << row.Value);
        FItemFixture x;
        // The switch is written in both directions, so a row doesn't depend on the state it starts
        // with.
        x.f.SetBattleSwitch(BattleFix::ImmunityItemsWork, row.FixOn ? 1 : 0);
        x.f->ApplyItemEffect(Member, Member, MakeItem(row.Flags, 0, row.Value, 1));
        EXPECT_EQ(x.Target(Member).Char124[1], row.Resistance);
    }
}

// A group-5 buff's turns: bit 13 of word 7 of its giver doubles them, and the low bits of words 6 and 7 of
// the one it is measured against (0x05) double them. Without the fix the giver is the last action's
// attacker and the measure its defender; with it, the item's user and its target.
TEST(ItemEffects, ItemBuffTurnsGoByTheUserOnlyWithTheFix)
{
    // The last action's pair gets slots of its own, apart from the user in slot 0 and the target
    // in slot 1. Whichever slot is read for the turns can then be told from the result.
    constexpr std::uint8_t LastAttacker = 5;
    constexpr std::uint8_t LastDefender = 6;
    struct FRow
    {
        const char* Name;
        bool FixOn;
        std::uint8_t Doubler; // the slot with the doubling bits
        bool GiverBit;        // word 7 bit 13, else word 6 bit 0
        std::uint8_t Turns;
    };
    // The base is five turns and a doubling makes ten. With one slot at a time holding a doubling
    // bit, each row shows whether that slot is consulted.
    const std::array<FRow, 8> rows{{
        {"plain", false, 255, true, 5},
        {"the last attacker doubles", false, LastAttacker, true, 10},
        {"the user does not", false, Member, true, 5},
        {"the last defender doubles", false, LastDefender, false, 10},
        {"the target does not", false, OtherMember, false, 5},
        {"with the fix the last attacker does not", true, LastAttacker, true, 5},
        {"with the fix the user doubles", true, Member, true, 10},
        {"with the fix the target doubles", true, OtherMember, false, 10},
    }};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FItemFixture x;
        x.f.Place(LastAttacker);
        x.f.Place(LastDefender);
        x.f->Attacker = LastAttacker;
        x.f->GearDefender = LastDefender;
        x.f.SetBattleSwitch(BattleFix::ItemBuffsByItsUser, row.FixOn ? 1 : 0);
        // 255 means that nobody has a doubling bit. It must be skipped, since it is no index into
        // the combatants.
        if (row.Doubler != 255)
        {
            // The giver is tested by 0x2000 in word 7, the measured side by 0x0001 in word 6, one
            // of the two bits of 0x05. The bits aren't interchangeable, so each row has to name
            // the role it tests.
            if (row.GiverBit)
                x.f->Combatants[row.Doubler].Char124[7] = 0x2000;
            else
                x.f->Combatants[row.Doubler].Char124[6] = 0x0001;
        }
        x.f->ApplyItemEffect(Member, OtherMember, MakeItem(0x0800, 0, 0x8000));
        EXPECT_EQ(x.Target(OtherMember).Extra20[4], row.Turns);
        EXPECT_EQ(x.f->FaultCode, 0);
    }
}

// Before the battle's first action there is no last defender; the item's target stands in for it rather
// than the battle stopping on a slot outside the combatants.
TEST(ItemEffects, ItemBuffBeforeAnyActionHasItsTargetForDefender)
{
    FItemFixture x;
    // 255 is the mark for no last defender. The target's own word 6 bit then does the doubling,
    // and ten turns instead of five prove that it was the target that was read.
    x.f->GearDefender = 255;
    x.Target(OtherMember).Char124[6] = 0x0001;
    x.f->ApplyItemEffect(Member, OtherMember, MakeItem(0x0800, 0, 0x8000));
    EXPECT_EQ(x.f->FaultCode, 0);
    EXPECT_EQ(x.Target(OtherMember).Extra20[4], 10);
}

// --- An item over its targets
// --------------------------------------------------------------------------------

TEST(ItemEffects, ApplyItemResetsTheActionAndNamesItByTheItemsMessage)
{
    FItemFixture x;
    x.f->Items[7] = MakeItem(0x8000, 2);
    x.f->Items[7].Word14 = 77;
    // The stale values differ from what the call must leave, so an entry or mask that isn't reset
    // is noticed.
    x.f->ActionAmount.fill(9);
    x.f->ActionResult.fill(4);
    x.f->MessageBlockMask = 0xFFFF;
    x.f->AbleMask = 0x0013;
    // Mask 0x1003 has bit 12 besides the two members. It is stored unchanged in TargetMask, but of
    // the entries checked below just the members' two receive a result.
    x.f->ApplyItem(Member, 0x1003, 7);
    EXPECT_EQ(x.f->TargetMask, 0x1003);
    EXPECT_EQ(x.f->MessageBlockMask, 0);
    // The able mask is copied at the time of the action; 0x0013 is the two members and the enemy.
    EXPECT_EQ(x.f->ActionAbleMask, 0x0013);
    for (std::size_t i = 0; i < ActionEntryCount; ++i)
    {
        const bool target = i == Member || i == OtherMember;
        // A target gets healing of 2 * 50 = 100. Every other entry must read as no result, 255
        // with amount 0, and not the 4 and 9 left from before.
        EXPECT_EQ(x.f->ActionResult[i], target ? 2 : 255) << i;
        EXPECT_EQ(x.f->ActionAmount[i], target ? 100 : 0) << i;
    }
    EXPECT_EQ(x.f->ActionNumber, 77);
}

TEST(ItemEffects, ApplyItemOnAGearFailsWithActionNumber194)
{
    FItemFixture x;
    // The item has the plain cure flag, since a gear would accept healing or a special item and
    // the failure would not arise. Its own number 77 is replaced by 194.
    x.f.SetInGear(Member, true);
    x.f->Items[2] = MakeItem(0x2000);
    x.f->Items[2].Word14 = 77;
    x.f->ApplyItem(Member, 1u << Member, 2);
    EXPECT_EQ(x.f->ActionNumber, 194);
    EXPECT_EQ(x.f->PendingMessage, 48);
}

TEST(ItemEffects, ApplyItemPastTheItemsFaults)
{
    FItemFixture x;
    x.f->ActionNumber = 5;
    // Item 48 is the first past the end, the last being 47. The call must not read a record there,
    // so the action's number keeps its old 5 and no result is recorded.
    x.f->ApplyItem(Member, 1u << Member, 48);
    EXPECT_EQ(x.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadAbility));
    EXPECT_EQ(x.f->ActionNumber, 5);
    EXPECT_EQ(x.f->ActionResult[Member], 255);
}

// --- UseItem frame by frame -------------------------------------------------------------------------------

constexpr std::uint8_t ChosenItem = 3;

// The healing item 3 chosen from entry 5 (row 2, column 1) of the list, aimed at the other member.
void ChooseHealingItem(FItemFixture& x, std::uint8_t stock)
{
    x.f->Items[ChosenItem] = MakeItem(0x8000, 7);
    x.f->Items[ChosenItem].Word14 = 77;
    // The list position is row * 2 + column: 2 * 2 + 1 = 5. List 0 holds the item numbers and list
    // 1 the stock at the same index, so the two must be changed together.
    x.f->ItemLists[0][5] = ChosenItem;
    x.f->ItemLists[1][5] = stock;
    // ChosenEntry holds the item's number here, while the row and column say where it stands in
    // the list. The task needs both: one to find the record, the other to lower the stock.
    x.f->ChosenEntry = ChosenItem;
    x.f->ChosenItemRow = 2;
    x.f->ChosenItemColumn = 1;
    x.f->TargetCursor = OtherMember;
    x.f->TargetCandidatesMask = 0x0003;
    x.f->Target[Member] = OtherMember;
}

TEST(UseItem, PlaysThenHealsAndCountsTheStockThenWaitsForTheTurnsAnnouncement)
{
    FItemFixture x;
    ChooseHealingItem(x, 3);
    // Old kinds are planted so that the reset to 255 at the start can be seen.
    for (FPerformanceRecord& r : x.f->Performances)
        r.Kind = 7;
    // The next slot in the turn order is asked for before the flow starts, because it is the last
    // argument expected of StartPlayback.
    const std::uint8_t next = x.f->NextInTurnOrder(Member);
    // The busy show keeps the task waiting, which separates the start from the moment the item
    // takes effect.
    x.f.Show.Performing = true;

    x.f->StartMemberFlow(Member, UseItemKind);
    EXPECT_EQ(x.f->Flow.FlowDepth, 1);
    // The calls are compared as a whole, so their order, their arguments and the absence of
    // further calls are all checked.
    EXPECT_EQ(x.f.Show.Calls,
              (std::vector<FRecordedCall>{{"MarkTargets", {0}},
                                          {"StartPlayback", {1, Member, OtherMember, next}}}));
    for (const FPerformanceRecord& r : x.f->Performances)
        EXPECT_EQ(r.Kind, 255);

    // Clearing the recorded calls makes the next check cover a single frame.
    x.f.Show.Clear();
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(x.f.Show.SlotsCalled(), std::vector<std::string>{"IsPerforming"});
    // Nothing may be spent or healed while the show is playing: the stock is still 3 and the HP
    // still 100.
    EXPECT_EQ(x.f->ItemLists[1][5], 3);
    EXPECT_EQ(x.Target(OtherMember).Hp, 100);

    x.f.Show.Performing = false;
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    const FPerformanceRecord& record = x.f->Performances[0];
    // The item's record has kind 245 and takes its message from Word14, so the name shown goes by
    // the item and not by the kind.
    EXPECT_EQ(record.Kind, 245);
    EXPECT_EQ(record.Message, 77);
    EXPECT_EQ(record.Actor, Member);
    EXPECT_EQ(record.TargetBits, 1u << OtherMember);
    EXPECT_EQ(record.ResultKind[OtherMember], 2);
    EXPECT_EQ(record.Amount16[OtherMember], 350);
    // The healing reaches the HP in the same frame that writes the record: 100 + 7 * 50 = 450.
    EXPECT_EQ(x.Target(OtherMember).Hp, 450);
    EXPECT_EQ(x.f->ChosenTargets, 1u << OtherMember);
    EXPECT_EQ(x.f->PerformanceCount, 1);
    // Kind 254 closes the list behind the one record in use.
    EXPECT_EQ(x.f->Performances[1].Kind, 254);
    EXPECT_EQ(x.f->ItemLists[1][5], 2);
    EXPECT_EQ(x.f->ItemLists[0][5], ChosenItem);
    // The changed mark is still 0 although the HP has moved. It is set in the closing frame, after
    // the turn's announcement.
    EXPECT_EQ(x.f->MemberChangedShown[OtherMember], 0);

    // The task stays alive, returning true, until TurnAnnounced is set. The next call finds the
    // flag, marks the changed member and returns false because no task is left.
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    x.f->TurnAnnounced = 1;
    EXPECT_FALSE(x.f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(x.f->MemberChangedShown, (std::array<std::uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(x.f->FaultCode, 0);
}

TEST(UseItem, TheStockFallsUnlessTheItemFailedAndTheLastEmptiesTheEntry)
{
    struct FRow
    {
        const char* Name;
        std::uint8_t Stock;
        bool OnGear;
        std::uint8_t StockAfter;
        std::uint8_t ItemAfter;
        std::uint16_t Message;
    };
    // The last item takes its number out of the list along with its stock. A stock that is already
    // 0 must not wrap to 255, so that entry is emptied too. A failed item, known by number 194,
    // costs nothing.
    const std::array<FRow, 4> rows{{
        {"one of three used", 3, false, 2, ChosenItem, 77},
        {"the last used", 1, false, 0, 0, 77},
        {"an entry without stock is emptied", 0, false, 0, 0, 77},
        {"an item on a gear fails and keeps its stock", 1, true, 1, ChosenItem, 194},
    }};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FItemFixture x;
        ChooseHealingItem(x, row.Stock);
        // The healing flag is exchanged for the plain cure, because a gear accepts healing and the
        // last row would then not fail.
        x.f->Items[ChosenItem].Word10 = 0x2000;
        x.f.SetInGear(OtherMember, row.OnGear);
        x.f->StartMemberFlow(Member, UseItemKind);
        x.f->RunFlowTasksWithChoice(8);
        EXPECT_EQ(x.f->ItemLists[1][5], row.StockAfter);
        EXPECT_EQ(x.f->ItemLists[0][5], row.ItemAfter);
        EXPECT_EQ(x.f->Performances[0].Message, row.Message);
        EXPECT_EQ(x.f->ActionNumber, row.Message);
        EXPECT_EQ(x.f->FaultCode, 0);
    }
}

TEST(UseItem, AimsAtEveryCandidateWhenTheItemsAimModeSaysSo)
{
    // The low three bits of Word4 decide. 0x1008 has other bits set but none of these, so it aims
    // at one target just as 0 does.
    for (const std::uint16_t aim : {0x0000, 0x0001, 0x0002, 0x1008})
    {
        SCOPED_TRACE(aim);
        FItemFixture x;
        ChooseHealingItem(x, 3);
        x.f->Items[ChosenItem].Word4 = aim;
        x.f->StartMemberFlow(Member, UseItemKind);
        x.f->RunFlowTasksWithChoice(8);
        // Every candidate is 0x0003, both members; otherwise the cursor's slot alone counts, 1 <<
        // 1 = 0x0002.
        const std::uint16_t expected = (aim & 7) != 0 ? 0x0003 : 1u << OtherMember;
        EXPECT_EQ(x.f->ChosenTargets, expected);
        EXPECT_EQ(x.f->Performances[0].TargetBits, expected);
    }
}

// The item's amounts apply as 16-bit values: a member whose HP the records keep in 32 bits is healed in
// its 16-bit HP; the state's own setting comes back after the call.
TEST(UseItem, HealsInSixteenBitsAndPutsTheSettingBack)
{
    FItemFixture x;
    ChooseHealingItem(x, 3);
    // The flag makes the records use the 32-bit gear HP of this slot. Gear HP of 10 out of 1000
    // leaves room, so healing sent there by mistake would show.
    x.f->Slots[OtherMember].GearFlag = 1;
    x.Target(OtherMember).GearHp = 10;
    x.Target(OtherMember).GearHpMax = 1000;
    x.f->StartMemberFlow(Member, UseItemKind);
    x.f->RunFlowTasksWithChoice(8);
    EXPECT_EQ(x.Target(OtherMember).Hp, 450);
    EXPECT_EQ(x.Target(OtherMember).GearHp, 10);
    // The 16-bit mode is on for the length of the call only. Left on, it would also change how
    // later records apply to gears.
    EXPECT_EQ(x.f->Force16, 0);
}

// A slot down stays down: its result is healing, but the record's amounts pass it by.
TEST(UseItem, HealingADownMemberLeavesItDown)
{
    FItemFixture x;
    ChooseHealingItem(x, 3);
    // Being down takes both parts, HP of 0 and status bit 0x8000, as in the revival row above.
    x.Target(OtherMember).Hp = 0;
    x.Target(OtherMember).Status() = 0x8000;
    x.f->StartMemberFlow(Member, UseItemKind);
    x.f->RunFlowTasksWithChoice(8);
    // The result is still recorded as healing, so the refusal happens when the amounts are
    // applied. The slot's bit in the message mask marks it as passed over.
    EXPECT_EQ(x.f->Performances[0].ResultKind[OtherMember], 2);
    EXPECT_EQ(x.Target(OtherMember).Hp, 0);
    EXPECT_NE(x.f->MessageBlockMask & (1u << OtherMember), 0);
}

TEST(UseItem, BadChoicesFaultWithoutTouchingTheLists)
{
    struct FRow
    {
        const char* Name;
        std::uint8_t Item;
        std::uint8_t Row;
        std::uint8_t Column;
        std::uint8_t Actor;
        std::uint8_t Fault;
    };
    // Row 23, column 2 is entry 23 * 2 + 2 = 48, one past the last, 47. Row and column 255 make
    // 765, which doesn't fit in a byte. A bad choice faults with 4, a bad actor with 11.
    const std::array<FRow, 4> rows{{
        {"an item past the 48", 48, 2, 1, Member, 4},
        {"an entry past the list", ChosenItem, 23, 2, Member, 4},
        {"an entry far past the list", ChosenItem, 255, 255, Member, 4},
        {"an actor past the slots", ChosenItem, 2, 1, 11, 11},
    }};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FItemFixture x;
        ChooseHealingItem(x, 3);
        x.f->ChosenEntry = row.Item;
        x.f->ChosenItemRow = row.Row;
        x.f->ChosenItemColumn = row.Column;
        // The copy covers the item numbers and the stock. A frame is run after the failed start as
        // well, so a task that went on regardless would be caught spending the item.
        const auto lists = x.f->ItemLists;
        x.f->StartMemberFlow(row.Actor, UseItemKind);
        x.f->RunFlowTasksWithChoice(8);
        EXPECT_EQ(x.f->FaultCode, row.Fault);
        EXPECT_EQ(x.f->ItemLists, lists);
    }
}

// --- UseEther frame by frame
// --------------------------------------------------------------------------------

// Member 0's ether 2 on foot, a healing ether aimed at the other member.
void ChooseHealingEther(FItemFixture& x, std::uint8_t entry, std::size_t record)
{
    // The record index and the chosen entry are passed separately, and the caller must keep them
    // matched: on foot, entry 2 of member 0 is record 24.
    FAbilityRecord& ether = x.f->Abilities[record];
    ether.ActionKind() = 1;
    ether.Power() = 20;
    x.f->ChosenEntry = entry;
    x.f->TargetCursor = OtherMember;
    x.f->TargetCandidatesMask = 0x0003;
    x.f->Target[Member] = OtherMember;
}

TEST(UseEther, CarriesTheEtherOutAndPlaysItThenClosesTheRecords)
{
    FItemFixture x;
    // Record 24 lies in the first member's list, which starts at 0, so its place in the list and
    // in the whole table are the same number.
    constexpr std::size_t Record = 2 + 22; // member 0's character list, ether 2
    ChooseHealingEther(x, 2, Record);
    for (FPerformanceRecord& r : x.f->Performances)
        r.Kind = 7;
    const std::uint8_t next = x.f->NextInTurnOrder(Member);
    x.f.Show.Performing = true;

    x.f->StartMemberFlow(Member, UseEtherKind);
    EXPECT_EQ(x.f->FaultCode, 0);
    // The technique number counts from 1 and so is one above the ability index: 24 + 1 = 25.
    EXPECT_EQ(x.f->ComboTechnique, 25);
    EXPECT_EQ(x.f->ActionIndex, Record);
    EXPECT_EQ(x.f->ActionNumber, Record);
    EXPECT_EQ(x.f->TargetMask, 1u << OtherMember);
    EXPECT_EQ(x.f->SoundAllowed, 0);
    // An ether is worked out before its playback, while an item waits until the show is idle. The
    // result is already in record 0 although its kind still reads 255.
    EXPECT_EQ(x.f->Performances[0].ResultKind[OtherMember], 2);
    EXPECT_EQ(x.f.Show.SlotsCalled(), (std::vector<std::string>{"MarkTargets", "RunHudCommand",
                                                                "FrameCombatants", "StartPlayback"}));
    EXPECT_EQ(x.f.Show.Calls[0].Arguments, (std::vector<std::int64_t>{0}));
    // The frame takes in the user and the target: 0x0001 | 0x0002 = 0x0003.
    EXPECT_EQ(x.f.Show.Calls[2].Arguments, (std::vector<std::int64_t>{0x0003}));
    EXPECT_EQ(x.f.Show.Calls[3].Arguments, (std::vector<std::int64_t>{1, Member, OtherMember, next}));
    // Until the playback ends the count stays 0 and the kinds 255, so the prepared record doesn't
    // yet count as one to show.
    EXPECT_EQ(x.f->PerformanceCount, 0);
    for (const FPerformanceRecord& r : x.f->Performances)
        EXPECT_EQ(r.Kind, 255);

    x.f.Show.Clear();
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(x.f.Show.SlotsCalled(), std::vector<std::string>{"IsPerforming"});
    EXPECT_EQ(x.f->PerformanceCount, 0);

    x.f.Show.Performing = false;
    // Sound is switched on again by hand to show that the idle frame turns it off itself and
    // doesn't rely on the start having done so.
    x.f->SoundAllowed = 1;
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(x.f->PerformanceCount, 1);
    // An ether's record has its ability index as its kind, 24 here, where an item's has the fixed
    // 245.
    EXPECT_EQ(x.f->Performances[0].Kind, Record);
    EXPECT_EQ(x.f->Performances[0].Actor, Member);
    EXPECT_EQ(x.f->Performances[0].TargetBits, 1u << OtherMember);
    EXPECT_EQ(x.f->Performances[1].Kind, 254);
    EXPECT_EQ(x.f->SoundAllowed, 0);

    // The ending is the same as for an item: the task waits, and is gone in the frame that finds
    // TurnAnnounced set.
    EXPECT_TRUE(x.f->RunFlowTasksWithChoice(8));
    x.f->TurnAnnounced = 1;
    EXPECT_FALSE(x.f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(x.f->FaultCode, 0);
}

// The chosen entry names ability c + 22 of the member's character list on foot, and c + 21 of its gear
// list in its gear (a gear's specials follow its sixteen ethers); that record's aim mode picks the targets.
TEST(UseEther, TheChosenEntryNamesTheAbilityOfTheMembersList)
{
    struct FRow
    {
        std::uint8_t Member;
        bool InGear;
        std::uint8_t Entry;
        std::size_t Record;
        std::uint8_t Technique;
    };
    // The lists on foot start at 0, 38 and 76, those in a gear at 114, 156 and 198. Member 1's
    // entry 15 on foot is 38 + 15 + 22 = 75, and member 2's entry 19 in the gear is 198 + 19 + 21
    // = 238.
    const std::array<FRow, 6> rows{{
        {0, false, 0, 22, 23},
        {1, false, 15, 38 + 37, 38},
        {2, false, 4, 76 + 26, 27},
        {0, true, 0, 114 + 21, 22},
        {1, true, 15, 156 + 36, 37},
        {2, true, 19, 198 + 40, 41},
    }};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << int{row.Member} << " " << row.InGear << " " << int{row.Entry});
        FItemFixture x;
        // The fixture places two members, and the rows for member 2 need a third.
        x.f.Place(2).HpMax = 500;
        x.f.SetInGear(row.Member, row.InGear);
        x.f->ChosenEntry = row.Entry;
        x.f->TargetCursor = Enemy;
        x.f->TargetCandidatesMask = 0x0012;
        // Only the expected record gets an aim mode for every candidate. Reading another one would
        // leave the cursor's target alone, 0x0010, instead of 0x0012.
        x.f->Abilities[row.Record].Word0 = 0x1001;
        x.f->StartMemberFlow(row.Member, UseEtherKind);
        EXPECT_EQ(x.f->FaultCode, 0);
        EXPECT_EQ(x.f->ComboTechnique, row.Technique);
        // The index counts within the member's list and leaves out its start: for member 1's entry
        // 15 it is 37, not 75.
        EXPECT_EQ(x.f->ActionIndex, row.Technique - 1);
        EXPECT_EQ(x.f->TargetMask, 0x0012);
    }
}

TEST(UseEther, AnEntryPastTheMembersListOrAnActorPastTheParty)
{
    struct FRow
    {
        const char* Name;
        std::uint8_t Member;
        bool InGear;
        std::uint8_t Entry;
        std::uint8_t Fault;
    };
    // Entry 15 is the last on foot and 19 the last in a gear, so 16 and 20 are the first refused.
    // On foot, 16 + 22 = 38 would already be the next member's list.
    const std::array<FRow, 5> rows{{
        {"ether 16 on foot", 0, false, 16, 4},
        {"entry 20 in a gear", 0, true, 20, 4},
        {"entry 255", 1, false, 255, 4},
        {"an enemy", Enemy, false, 0, 11},
        {"a slot past the combatants", 11, false, 0, 11},
    }};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FItemFixture x;
        // The enemy in slot 4 and slot 11 have no gear to enter, so the setter is kept to the
        // party's slots.
        if (row.Member < PartySlotCount)
            x.f.SetInGear(row.Member, row.InGear);
        x.f->ChosenEntry = row.Entry;
        x.f->StartMemberFlow(row.Member, UseEtherKind);
        EXPECT_EQ(x.f->FaultCode, row.Fault);
        EXPECT_EQ(x.f->PerformanceCount, 0);
        // StartPlayback is the last call of a start that succeeds, so looking at the final call is
        // enough. The empty list has to be tested first, as back() on it is undefined.
        EXPECT_TRUE(x.f.Show.Calls.empty() || x.f.Show.Calls.back().Slot != "StartPlayback");
    }
}

// An enemy that counters, hit by the ether, has its counter record ahead of the ether's.
TEST(UseEther, ACounteringEnemyGetsItsRecordFirst)
{
    FItemFixture x;
    // This bit makes the enemy one that counters; the fixture leaves the rest of it plain.
    x.Target(Enemy).Char52 = 0x0800;
    x.f->ChosenEntry = 1;
    x.f->TargetCursor = Enemy;
    x.f->Target[Member] = Enemy;
    x.f->StartMemberFlow(Member, UseEtherKind);
    x.f->RunFlowTasksWithChoice(8);
    EXPECT_EQ(x.f->FaultCode, 0);
    // The count is asserted, so the records are not compared when one of the two is absent.
    ASSERT_EQ(x.f->PerformanceCount, 2);
    // Kind 243 is the counter's record. The ether follows with its ability index, entry 1 + 22 =
    // 23, and both records name the enemy as target.
    EXPECT_EQ(x.f->Performances[0].Kind, 243);
    EXPECT_EQ(x.f->Performances[0].TargetBits, 1u << Enemy);
    EXPECT_EQ(x.f->Performances[1].Kind, 23);
    EXPECT_EQ(x.f->Performances[1].TargetBits, 1u << Enemy);
}

} // namespace
} // namespace Varnoth
