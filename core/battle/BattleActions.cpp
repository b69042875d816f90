// Carrying out an action: the set-up, the target loop with its counterattacks, the settling of each hit,
// the follow-up effects, and what the action leaves for the show (amounts, results, the last ability's
// bytes), the ammunition it spends and the usage counters it raises.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <utility>

namespace Varnoth
{

namespace
{

// Ability flags the action reads.
constexpr std::uint16_t FlagShownNumber = 0x0001;
constexpr std::uint16_t FlagBuffRemoval = 0x0004;
// Tested once ActionAbility is known: a combatant that is not in gear still takes the gear path
// when its ability carries this bit.
constexpr std::uint16_t FlagGearExecutor = 0x0010;
constexpr std::uint16_t FlagSelfInfliction = 0x0080;
constexpr std::uint16_t FlagEther = 0x0100;
constexpr std::uint16_t FlagAddedStatus = 0x0800;
constexpr std::uint16_t FlagNoCounter = 0x2000;
constexpr std::uint16_t FlagStatusInfliction = 0x4000;

constexpr std::uint8_t ResultHpHit = static_cast<std::uint8_t>(EActionResult::HpHit);
constexpr std::uint8_t ResultEpHit = static_cast<std::uint8_t>(EActionResult::EpHit);
constexpr std::uint8_t ResultHpHealed = static_cast<std::uint8_t>(EActionResult::HpHealed);
constexpr std::uint8_t ResultHalvedHit = static_cast<std::uint8_t>(EActionResult::HalvedHit);
constexpr std::uint8_t ResultSpecial = static_cast<std::uint8_t>(EActionResult::Special);
constexpr std::uint8_t ResultUntouched = static_cast<std::uint8_t>(EActionResult::Untouched);

constexpr std::uint8_t MessageCounterattack = 52;
constexpr std::uint8_t MessageSpecialResult = 56;

// The ability a party member counters with: 38k + 20.
constexpr std::uint16_t CounterAbilityOffset = 20;
// The felled counter is 16 bits wide, so stopping at 65000 keeps it from wrapping to 0 past 65535.
constexpr std::uint16_t FelledCountLimit = 65000;
// Compared before the steps are added, so a counter at 64999 still takes its full step and may end
// above this number.
constexpr std::uint16_t UsageCounterLimit = 65000;

constexpr bool IsPartySlot(std::uint32_t slot) noexcept
{
    return slot < PartySlotCount;
}

// Both ends are inclusive. CarryOutAction also relies on this test before it subtracts
// FirstStockedItem, which would otherwise wrap for a smaller item.
bool IsStockedItem(std::uint32_t item) noexcept
{
    return item >= StateLayout::FirstStockedItem && item <= StateLayout::LastStockedItem;
}

// The slot fields a counterattack swaps and the keeping of the original exchange restores.
struct FExchange
{
    // SaveExchange fills the fields by position, so their order must match its list; the first
    // four share a type, and a mix-up there would compile.
    std::uint8_t Attacker = 0;
    std::uint8_t Defender = 0;
    std::uint8_t StatAttacker = 0;
    std::uint8_t StatDefender = 0;
    std::uint16_t ActionAbility = 0;
    std::uint16_t ActionNumber = 0;
};

FExchange SaveExchange(const FBattleRulesState& s) noexcept
{
    return {s.Attacker, s.Defender, s.StatAttacker, s.StatDefender, s.ActionAbility, s.ActionNumber};
}

void RestoreExchange(FBattleRulesState& s, const FExchange& e) noexcept
{
    s.Attacker = e.Attacker;
    s.Defender = e.Defender;
    s.StatAttacker = e.StatAttacker;
    s.StatDefender = e.StatDefender;
    s.ActionAbility = e.ActionAbility;
    s.ActionNumber = e.ActionNumber;
}

// Consumes one unit of a stock table's item: fault 12 from the bound; only the counted ammunition has a
// stock, so an item outside it takes nothing (its byte belongs to another field of the game state).
template <class TGet, class TSet>
void ConsumeStock(FBattleRulesState& s, std::uint32_t item, std::uint32_t bound, TGet get, TSet set)
{
    // The bound comes before the game state check, so an item past the table raises the fault even
    // when there is no game state to change.
    if (item >= bound)
    {
        s.SetFault(EBattleFault::OutsideTable);
        return;
    }
    if (!IsStockedItem(item) || s.GameState == nullptr)
        return;
    // A stock that can't be read counts as 0, and 0 is left alone below, since taking one from it
    // would store 255.
    const std::uint8_t stock = get(*s.GameState, item).value_or(0);
    if (stock != 0)
        set(*s.GameState, item, static_cast<std::uint8_t>(stock - 1));
}

} // namespace

// Stores the request and carries it out before returning, so the caller finds amounts and results
// in ActionAmount and ActionResult straight away, and should look at the fault state first.
void FBattleRulesState::SetUpAction(std::uint8_t actor, std::uint8_t index, std::uint16_t targets,
                                    std::uint16_t number)
{
    ReactionMark = 0;
    // Copied before any handler runs, so it holds the mask as it stood when the action began.
    ActionAbleMask = AbleMask;
    ActionNumber = number;
    ActionIndex = index;
    TargetMask = targets;
    ActionActor = actor;
    CarryOutAction();
}

// Works from ActionActor, ActionIndex and TargetMask. For each target the handler of the ability's
// kind runs first, SettleHit then adjusts the result it finds, and follow-up effects come last. A
// fault ends the method early, leaving the entries written so far and spending no ammunition.
void FBattleRulesState::CarryOutAction()
{
    // Every entry is reset, not just the targets', because a counterattack or a reflected hit can
    // also write the entry of a slot outside TargetMask.
    ActionAmount.fill(0);
    ActionResult.fill(ResultUntouched);
    Attacker = ActionActor;
    StatAttacker = ActionActor;
    GearAttacker = ActionActor;
    NoAmmunition = 0;
    if (ActionActor >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }

    if (Combatants[ActionActor].InGear())
    {
        CarryOutGearAction();
        ReleaseSealedAbilities(Attacker);
        return;
    }

    // A party slot has its own block of abilities, enemies share the common one. With the stride
    // of 38, slot 1 and index 4 give 38 * 1 + 4 = 42.
    const std::uint32_t number = IsPartySlot(ActionActor)
                                     ? BattleAbilities::CharacterStride * ActionActor + ActionIndex
                                     : BattleAbilities::CommonFirst + ActionIndex;
    if (!IsValidAbilityIndex(number))
    {
        SetFault(EBattleFault::BadAbility);
        return;
    }
    ActionAbility = static_cast<std::uint16_t>(number);
    ClearSealStatus(Attacker, true);

    if ((CurrentAbility().Flags() & FlagGearExecutor) != 0)
    {
        CarryOutGearAction();
        ReleaseSealedAbilities(Attacker);
        return;
    }

    SpecialResult = 0;
    {
        // The roll needs both an ether ability and an attacker of kind 1; otherwise SpecialResult
        // keeps the 0 set above.
        FCombatant& a = StatAttackerRecord();
        if ((CurrentAbility().Flags() & FlagEther) != 0 && a.Kind == 1)
            RollSpecialResult();
    }

    // Ether guns: the loaded item may set the gun's element, and the gun's element is the ability's.
    {
        FCombatant& a = StatAttackerRecord();
        if (a.Kind == 4 && (ActionIndex == 4 || ActionIndex == 5))
        {
            // A reference, so an element taken from the loaded item is written into the combatant
            // and stays there after this action.
            std::uint8_t& gunElement = ActionIndex == 4 ? a.PowerB() : a.PowerC();
            const std::uint8_t* loaded = a.AmmoOfAction(ActionIndex);
            if (FixSwitches.EtherSwitch(0) != 0 && loaded != nullptr && IsStockedItem(*loaded))
            {
                const std::size_t entry = std::size_t{*loaded} - StateLayout::FirstStockedItem;
                if (entry < AmmoElements.size())
                    gunElement = AmmoElements[entry];
            }
            // This changes the record in the ability table itself, so handlers and SettleHit read
            // the gun's element through CurrentAbility.
            CurrentAbility().Element() = gunElement;
        }
    }

    // A forced target: a single-side party mask turns to the last party member of kind 3.
    if ((StatAttackerRecord().StatusB() & 0x0020) != 0 && TargetMask >= 1 && TargetMask <= 6)
    {
        // Masks 1 to 6 name one or two of slots 0 to 2; 7, all three, is not redirected. With kind
        // 3 in slot 2, mask 1 becomes 4. Without a member of kind 3 the mask stays as it was.
        for (std::uint8_t k = 0; k < PartySlotCount; ++k)
            if (Combatants[k].Kind == 3)
                TargetMask = static_cast<std::uint16_t>(1u << k);
    }

    const bool keepGroupAttack = FixSwitches.IsOn(BattleFix::CounterKeepsGroupAttack);
    // Taken before the loop, so its Defender is the value from before this action and not a target
    // of it.
    const FExchange original = SaveExchange(*this);
    FExchange counter;
    bool countered = false;
    Defender = 0;

    // Defender is both the loop counter and the slot that handlers act on, and bit moves along
    // with it. Code in the body that changes Defender for a while has to put it back.
    for (std::uint32_t bit = 1; Defender < BattleSlotCount && !HasFault(); ++Defender, bit <<= 1)
    {
        if ((TargetMask & bit) == 0)
            continue;
        const std::uint8_t target = Defender;
        StatDefender = Defender;
        GearDefender = Defender;
        DefenderCopy = Defender;

        // A party member may answer the blow with its counterattack.
        if (IsPartySlot(Defender) && (!keepGroupAttack || !countered))
        {
            const FCombatant& d = Combatants[Defender];
            // SettleHit clears StatusB bit 0x1000 on an HP hit, which lifts this bar for later
            // blows.
            if ((d.Status() & 0xA000) == 0 && (d.StatusB() & 0x1000) == 0)
            {
                const FAbilityRecord& q = CurrentAbility();
                // An enemy's blow can be countered as such; a party member's only while the
                // defender has StatusB bit 0x2000.
                if ((!IsPartySlot(Attacker) || (d.StatusB() & 0x2000) != 0) &&
                    (CombatantWordValue(d, 8) & 0x1000) != 0 &&
                    (q.Flags() & (FlagNoCounter | FlagEther)) == 0 && !SlotCombatant(Attacker).InGear())
                {
                    // Drawn before the action kind is tested, so a kind 2 ability uses up a random
                    // number too. Moving the draw would shift all later results from the same
                    // seed.
                    const std::uint32_t r = DrawRandom() % 100;
                    // The comparison includes the limit: 0 to 50 counters in 51 of 100 remainders,
                    // 0 to 60 in 61.
                    const std::uint32_t limit = d.Kind != 0 ? 50 : 60;
                    if (r <= limit && q.ActionKind() != 2)
                    {
                        // From here to the end of this pass the party member is the attacker and
                        // the enemy the defender, so the handler, SettleHit and the effects need
                        // no case of their own.
                        std::swap(Attacker, Defender);
                        std::swap(StatAttacker, StatDefender);
                        // Attacker is already the countering member here; slot 2 gives 38 * 2 + 20
                        // = 96.
                        ActionAbility = static_cast<std::uint16_t>(
                            BattleAbilities::CharacterStride * Attacker + CounterAbilityOffset);
                        ActionResult[Attacker] = ResultSpecial;
                        ActionAmount[Attacker] = 0;
                        PendingMessage = MessageCounterattack;
                    }
                }
            }
        }

        // Read after the possible swap, so a counterattack is dispatched by the kind of the
        // counter ability.
        const std::uint8_t kind = CurrentAbility().ActionKind();
        if (kind >= ActionKindHandlers().size())
        {
            SetFault(EBattleFault::BadActionKind);
            return;
        }
        ActionKindHandlers()[kind](*this);
        if (HasFault())
            return;
        SettleHit();
        if (HasFault())
            return;

        // Looks at the result after SettleHit, so a hit that was turned into healing brings no
        // follow-up effect.
        if (Defender < ActionEntryCount && ActionResult[Defender] == ResultHpHit)
        {
            const std::uint16_t flags = CurrentAbility().Flags();
            // With release byte 0 the first matching flag wins. Flags 0x4800 then give only the
            // added status, while the other branch applies that and the infliction as well.
            if (FixSwitches.ReleaseByte() == 0)
            {
                if ((flags & FlagAddedStatus) != 0)
                    AttackerAddedStatus();
                else if ((flags & FlagStatusInfliction) != 0)
                    InflictAbilityStatus();
                else if ((flags & FlagBuffRemoval) != 0)
                    RemoveBuffs();
            }
            else
            {
                if ((flags & FlagAddedStatus) != 0)
                    AttackerAddedStatus();
                if ((flags & FlagStatusInfliction) != 0)
                    InflictAbilityStatus();
                else if ((flags & FlagBuffRemoval) != 0)
                    RemoveBuffs();
                else if ((flags & FlagSelfInfliction) != 0)
                {
                    // InflictAbilityStatus works on the defender slots, so they point at the
                    // attacker during the call and are put back for the loop.
                    const std::uint8_t statDefender = StatDefender;
                    const std::uint8_t defender = Defender;
                    StatDefender = StatAttacker;
                    Defender = Attacker;
                    InflictAbilityStatus();
                    StatDefender = statDefender;
                    Defender = defender;
                }
            }
            if (HasFault())
                return;
        }

        const FAbilityRecord& q = CurrentAbility();
        ActionNumber = (q.Flags() & FlagShownNumber) != 0 ? q.ShownNumber() : ActionIndex;

        // A changed Attacker is the sign that this pass was a counterattack. Its exchange is kept
        // for after the loop and the original attacker returns for the remaining targets.
        if (keepGroupAttack && Attacker != original.Attacker)
        {
            counter = SaveExchange(*this);
            RestoreExchange(*this, original);
            // The restored Defender predates the loop, so the current target has to be set again
            // or the counter would no longer match bit.
            Defender = target;
            countered = true;
        }
    }
    if (HasFault())
        return;

    // At most one counterattack happens in this mode, so the saved exchange is that one, and the
    // steps below take its attacker and ability.
    if (keepGroupAttack && countered)
        RestoreExchange(*this, counter);

    // What the show needs of the ability: its bytes 28-31, the element completed from the attacker's.
    LastAbilityBytes = CurrentAbility().LastAbilityBytes();
    LastActionIndex = ActionIndex;
    // With no element in the low six bits, the top four bits of the two words are moved down:
    // words that combine to 0x5000 turn byte 0x40 into 0x45.
    if ((LastAbilityBytes[2] & 0x3F) == 0)
    {
        const FCombatant& a = StatAttackerRecord();
        const std::uint16_t elements =
            static_cast<std::uint16_t>(CombatantWordValue(a, 10) | CombatantWordValue(a, 11));
        LastAbilityBytes[2] = static_cast<std::uint8_t>(LastAbilityBytes[2] | (elements >> 12));
    }

    ReleaseSealedAbilities(Attacker);

    // Ammunition spent by an ammunition user's action.
    FCombatant& a = StatAttackerRecord();
    if (a.Kind == 4 && NoAmmunition == 0)
    {
        // Actions 0 to 3 spend the primary item, 6 the secondary, 7 to 19 one of each; 4 and 5
        // spend nothing here.
        const bool primary = ActionIndex <= 3 || (ActionIndex >= 7 && ActionIndex <= 19);
        const bool secondary = ActionIndex == 6 || (ActionIndex >= 7 && ActionIndex <= 19);
        if (primary)
            ConsumeItemStock(a.AmmoPrimary());
        if (secondary)
            ConsumeItemStock(a.AmmoSecondary());
    }

    // A party member's use of its basic actions.
    if (IsPartySlot(Attacker) && ActionIndex <= 6)
    {
        std::uint16_t* usage = a.UsageCounter(ActionIndex);
        if (usage != nullptr && *usage < UsageCounterLimit)
            *usage = static_cast<std::uint16_t>(*usage + a.UsageStepA() + a.UsageStepB());
    }
}

FCombatant& FBattleRulesState::StatAttackerRecord() noexcept
{
    return SlotCombatant(StatAttacker);
}

// Looks the record up anew on each call, so the answer changes once a counterattack replaces
// ActionAbility. A bad number yields record 0 to keep the reference valid; callers must check for
// the fault.
FAbilityRecord& FBattleRulesState::CurrentAbility() noexcept
{
    if (!IsValidAbilityIndex(ActionAbility))
    {
        SetFault(EBattleFault::BadAbility);
        return Abilities[0];
    }
    return Abilities[ActionAbility];
}

void FBattleRulesState::RollSpecialResult()
{
    const std::uint32_t t =
        std::uint32_t{CurrentAbility().SpecialChance()} + CombatantByteValue(StatAttackerRecord(), 9);
    const std::uint32_t r = DrawRandom() % 100;
    // The release byte picks the direction of the comparison. With t = 30, 70 of the 100
    // remainders succeed at byte 0 and 30 otherwise.
    const bool comes = FixSwitches.ReleaseByte() == 0 ? r >= t : r < t;
    if (!comes)
        return;
    PendingMessage = MessageSpecialResult;
    SpecialResult = 1;
}

// Adjusts the defender's entry in local copies and stores them at the end; HP itself is not
// reduced here. The order of the steps matters, as later ones test the result and amount left by
// earlier ones.
void FBattleRulesState::SettleHit()
{
    const std::uint8_t d = Defender;
    if (d >= ActionEntryCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    FCombatant& q = SlotCombatant(StatDefender);
    std::uint8_t r = ActionResult[d];
    std::int32_t amount = ActionAmount[d];

    if (r == ResultHpHit)
    {
        // Uses the amount before HalveOrReflectHit can change it.
        if (amount == std::int32_t{q.Hp} && IsPartySlot(Attacker))
        {
            std::uint16_t& felled = StatAttackerRecord().FelledCount();
            if (std::uint32_t{felled} + 1 <= FelledCountLimit)
                felled = static_cast<std::uint16_t>(felled + 1);
        }

        // Remembered so that the random draw happens only for a defender that has the bit; it is
        // then lost in 70 of 100 cases.
        const bool hadBit13 = (q.StatusB() & 0x2000) != 0;
        q.StatusB() &= static_cast<std::uint16_t>(~0x1000);
        if (hadBit13 && DrawRandom() % 100 < 70)
            q.StatusB() &= static_cast<std::uint16_t>(~0x2000);

        const FAbilityRecord& ability = CurrentAbility();
        if ((ability.Flags() & FlagEther) != 0)
        {
            // Bit 0x4000 turns any ether hit into healing, bit 0x2000 only one whose low four
            // element bits are all clear.
            const std::uint16_t w22 = CombatantWordValue(q, 22);
            if ((w22 & 0x4000) != 0 || ((w22 & 0x2000) != 0 && (ability.Element() & 0x0F) == 0))
                r = ResultHpHealed;
        }

        HalveOrReflectHit(q, amount);

        if (IsPartySlot(Attacker) && Attacker != d)
        {
            FCombatant& dc = SlotCombatant(d);
            if ((dc.Status() & 0x0002) != 0)
            {
                // SavedCommandBits is read by party slot, so an enemy slot must not reach the
                // lines below.
                if (!IsPartySlot(d))
                {
                    SetFault(EBattleFault::BadSlot);
                    return;
                }
                dc.Status() &= static_cast<std::uint16_t>(~0x0002);
                dc.CommandBits = SavedCommandBits[d];
            }
        }

        // Bit 0x0020 is what makes CarryOutAction redirect an enemy's attack to kind 3; it is
        // lifted when the amount, after any halving, covers this target's HP.
        if (q.Kind == 3 && amount >= std::int32_t{q.Hp})
            for (std::size_t k = FirstEnemySlot; k < BattleSlotCount; ++k)
                Combatants[k].StatusB() &= static_cast<std::uint16_t>(~0x0020);
    }

    // Runs after the ether test, so an ether hit turned into healing above becomes an HP hit again
    // when this bit is set too.
    if ((CombatantWordValue(q, 22) & 0x8000) != 0)
    {
        if (r == ResultHpHit || r == ResultHalvedHit)
            r = ResultHpHealed;
        else if (r == ResultHpHealed)
            r = ResultHpHit;
    }
    // Comes after the reversal, so a hit that has just become healing is doubled as well.
    if ((CombatantWordValue(q, 7) & 0x0080) != 0 && r == ResultHpHealed)
        amount = Mul32(amount, 2);
    if ((CombatantWordValue(q, 9) & 0x0200) != 0 && r == ResultEpHit)
        amount = 0;

    ActionResult[d] = r;
    ActionAmount[d] = amount;
}

void FBattleRulesState::HalveOrReflectHit(const FCombatant& q, std::int32_t& amount)
{
    if ((q.HitFlags() & 0x0080) != 0)
    {
        const std::uint32_t r = DrawRandom() % 100;
        const std::uint32_t limit = q.Kind != 0 ? 60 : 80;
        // Kind 0 halves in 80 of 100 cases, other kinds in 60; the rest take half as much again.
        // An amount of 101 becomes 50 or 151.
        amount = r < limit ? amount / 2 : Add32(amount / 2, amount);
    }
    if ((q.HitFlags() & 0x0020) != 0)
    {
        if (Attacker >= ActionEntryCount)
        {
            SetFault(EBattleFault::BadSlot);
            return;
        }
        // The attacker receives the amount after any halving, and the defender keeps its own. This
        // entry is written directly and does not go through SettleHit.
        ActionResult[Attacker] = ResultHpHit;
        ActionAmount[Attacker] = amount;
    }
}

void FBattleRulesState::ConsumeItemStock(std::uint32_t item)
{
    ConsumeStock(*this, item, StateLayout::ItemStockBound, GetItemStock, SetItemStock);
}

void FBattleRulesState::ConsumeGearAmmunitionStock(std::uint32_t item)
{
    ConsumeStock(*this, item, StateLayout::GearAmmunitionStockBound, GetGearAmmunitionStock,
                 SetGearAmmunitionStock);
}

// Zero can mean an empty stock, a missing game state or a fault, so a caller that must tell them
// apart has to check the fault. Unlike ConsumeItemStock, it does not limit the item to the stocked
// range.
std::uint8_t FBattleRulesState::ReadItemStock(std::uint32_t item)
{
    if (item >= StateLayout::ItemStockBound)
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return GameState != nullptr ? GetItemStock(*GameState, item).value_or(0) : std::uint8_t{0};
}

std::uint8_t FBattleRulesState::ReadGearAmmunitionStock(std::uint32_t item)
{
    if (item >= StateLayout::GearAmmunitionStockBound)
    {
        SetFault(EBattleFault::OutsideTable);
        return 0;
    }
    return GameState != nullptr ? GetGearAmmunitionStock(*GameState, item).value_or(0) : std::uint8_t{0};
}

} // namespace Varnoth
