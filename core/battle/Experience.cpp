// Experience after a won battle: the split between the party and the two level tracks, the level-ups
// with their stat growth, the learning of techniques, ethers and gear abilities, and the write-back of
// the party's battle values.

#include "core/battle/BattleRulesState.h"
#include "core/battle/GrowthTable.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Varnoth
{

namespace
{

namespace Layout = GrowthTableLayout;

constexpr std::uint8_t LastCharacter = StateLayout::CharacterCount - 1;
constexpr std::uint8_t EmptyMember = 255; // besides NoCharacter, an empty party slot
// Status words are compared as plain numbers against this value, so either of the two top bits
// puts a member out of the split and out of learning.
constexpr std::uint16_t DownStatus = 0x4000;
constexpr std::uint16_t HoldLevelsFlag = 0x8000;     // levels stay at 99, both tracks take the whole share
constexpr std::uint16_t LateTechniquesFlag = 0x4000; // techniques 7-12 open
// AddExperience tests for exactly this level and then passes no gain on. RaiseLevels uses it as
// the level to hold at while HoldLevelsFlag is set.
constexpr std::uint8_t LevelCap = 99;
constexpr std::uint8_t LastLevel = 255;
// A track may rise at most this many times in one call: no level can pass 255.
constexpr std::uint32_t MostLevelSteps = 255;

// Character record fields.
constexpr std::uint64_t RecordAccessory = 51;
constexpr std::uint64_t RecordExperience = 60;
constexpr std::uint64_t RecordSecondExperience = 64;
// Experience still to earn before the next level, counted down by each gain, unlike the two
// running totals above.
constexpr std::uint64_t RecordToNext = 68;
constexpr std::uint64_t RecordSecondToNext = 72;
constexpr std::uint64_t RecordHpMax = 78;
constexpr std::uint64_t RecordPointsMax = 82;
constexpr std::uint64_t RecordGrowthRow = 86;
constexpr std::uint64_t RecordLevel = 98;
constexpr std::uint64_t RecordSecondLevel = 99;
// The order must match the pairs of target bytes at Layout::StatTargets: entry k here uses pair k,
// and the second track's two stats go on with pairs 4 and 5.
constexpr std::array<std::uint64_t, 4> FirstTrackStats{88, 89, 94, 95};
constexpr std::array<std::uint64_t, 2> SecondTrackStats{91, 92};
constexpr std::uint8_t BothTracksBonus = 0x20;  // accessory bits: half more on both tracks
constexpr std::uint8_t SecondTrackBonus = 0x10; // half more on the second track

// Party record words.
constexpr std::uint32_t TechniqueWord = 0;
constexpr std::uint32_t EtherWord = 2;
constexpr std::uint32_t GearTechniqueWord = 4;
constexpr std::uint32_t GearEtherWord = 6;

constexpr std::uint8_t GearTechniqueEnd = 255;
constexpr std::uint8_t GearEtherEnd = 0;
constexpr std::uint8_t ListEnd = 255;
constexpr std::uint32_t FirstGearTechnique = 3;
constexpr std::uint8_t GearPilot = 7;
constexpr std::uint8_t ThresholdCharacter = 8; // its gear-technique links are level thresholds
constexpr std::uint8_t LastLearner = 10;       // learns techniques only
constexpr std::uint32_t ThresholdCount = 9;
constexpr std::uint16_t FirstThresholdBit = 0x1000;

constexpr std::int64_t StatMaximum = 200;
constexpr std::int64_t HpMaximum = 999;
constexpr std::int64_t PointsMaximum = 99;

// Absent has to stay the zero value: SplitExperience value-initialises its marks and only
// overwrites those of characters found in a party slot.
enum class ECharacterMark : std::uint8_t
{
    Absent,
    Shares,
    Down,
};

// Counts from the top of the word: Bit(0) is 0x8000, Bit(3) is 0x1000 and Bit(15) is 1. From 16
// on, the cast to 16 bits leaves no bit at all.
std::uint16_t Bit(std::uint32_t i) noexcept
{
    return static_cast<std::uint16_t>(0x8000u >> i);
}

// Clamps rather than truncates, so a share enlarged by the accessory bonuses cannot wrap round to
// a small gain.
std::uint32_t Saturate32(std::uint64_t value) noexcept
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The stat rule with the quotient at C == L given: s + 1 when q + r - 50 is above 49, at most `most`.
std::int64_t StepTowards(std::int64_t s, std::int64_t t, std::int64_t cap, std::int64_t level,
                         std::uint32_t r, std::int64_t quotientAtCap, std::int64_t most) noexcept
{
    // The quotient is the gap to the target spread over the levels left, in hundredths, and works
    // as a percentage chance. With s 40, t 70, cap 100 and level 50 it is 3000 / 50 = 60, so draws
    // r from 40 to 99 pass the test below: 60 in 100. The separate value at cap == level avoids a
    // division by zero.
    const std::int64_t q = cap == level ? quotientAtCap : (t - s) * 100 / (cap - level);
    if (q + static_cast<std::int64_t>(r) - 50 > 49)
        ++s;
    // The limit also applies when nothing was added, so a value already above it is pulled down to
    // it.
    return std::min(s, most);
}

// With 1, only a draw of 99 gets past the test in StepTowards (1 + 99 - 50 = 50); with -1 no draw
// does, since the highest sum is 48.
std::int64_t StatQuotientAtCap(std::int64_t s, std::int64_t t) noexcept
{
    return t - s < 0 ? 1 : -1;
}

} // namespace

// Works in three passes: mark who is standing, down or absent; hand each character its experience,
// which may raise levels at once; then compare the records with the levels noted in the first
// pass. A fault ends the work before the result values are filled.
void FBattleRulesState::SplitExperience()
{
    const std::uint16_t flags = GameState != nullptr ? GetFlags8891(*GameState) : 0;
    std::array<ECharacterMark, StateLayout::CharacterCount> marks{};
    // Meaningful only for characters marked Shares; for the others the 0 would look like party
    // slot 0.
    std::array<std::uint8_t, StateLayout::CharacterCount> slotOf{};
    std::array<bool, PartySlotCount> present{};
    std::uint32_t missing = 0;
    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        if (PartyMembers[k] == EmptyMember || PartyMembers[k] == NoCharacter)
        {
            ++missing;
            continue;
        }
        const FCombatant& member = Combatants[k];
        const std::uint8_t c = member.Kind;
        if (c > LastCharacter)
        {
            // This return comes before any experience is handed out, so a bad Kind leaves the
            // totals and levels in the records as they were.
            SetFault(EBattleFault::StackOrRange);
            return;
        }
        present[k] = true;
        // Must be read before AddExperience runs below, because LevelRises is the difference
        // between the levels after and before it.
        LevelsBefore[k] = {ReadGameStateByte(CharacterRecordOffset(c, RecordLevel)),
                           ReadGameStateByte(CharacterRecordOffset(c, RecordSecondLevel))};
        if (member.Status() < DownStatus)
        {
            marks[c] = ECharacterMark::Shares;
            slotOf[c] = k;
        }
        else
        {
            marks[c] = ECharacterMark::Down;
            // A member who is down counts like an empty slot, so the ones left standing divide the
            // whole amount among themselves.
            ++missing;
        }
    }

    // EndPenalty counts quarters, and the quarter is rounded down first. A total of 1003 with a
    // penalty of 3 loses 3 * 250 = 750 and leaves 253.
    const std::uint64_t penalty = std::uint64_t{EndPenalty} * (TotalExperience / 4);
    // More quarters than the experience has leave nothing rather than wrapping.
    const std::uint64_t d = penalty < TotalExperience ? TotalExperience - penalty : 0;
    // Goes over the characters, not the party slots, because those outside the party gain
    // experience too.
    for (std::uint8_t c = 0; c <= LastCharacter && !HasFault(); ++c)
    {
        if (marks[c] == ECharacterMark::Down)
            continue;
        if (marks[c] == ECharacterMark::Absent)
        {
            // About a quarter of the amount, for both tracks alike and without accessory bonuses.
            // The divisions round down one after the other: 1000 gives 333 * 3 = 999, then 999 / 4
            // = 249.
            const auto away = static_cast<std::uint32_t>(d / 3 * 3 / 4);
            AddExperience(c, away, away);
            continue;
        }
        const std::uint8_t k = slotOf[c];
        // The divisor is the number of members standing. A character marked Shares holds one of
        // those slots, so it is at least 1 here and the other branch is only a guard against
        // dividing by zero.
        const std::uint64_t share = missing < PartySlotCount ? d / (PartySlotCount - missing) : d;
        std::uint64_t x = share;
        std::uint64_t y = share;
        if ((flags & HoldLevelsFlag) == 0)
        {
            // Raising both weights to at least 1 keeps g + h above zero and gives each track a
            // part of the share.
            const std::uint64_t g = std::max<std::uint8_t>(1, Combatants[k].Extra16[0]);
            const std::uint64_t h = std::max<std::uint8_t>(1, Combatants[k].Extra16[1]);
            // The share is divided in the ratio g to h, rounding down: a share of 100 with weights
            // 1 and 2 gives 33 and 66. The lower limit of 1 means that even an empty share brings
            // one point on each track.
            x = std::max<std::uint64_t>(1, share * g / (g + h));
            y = std::max<std::uint64_t>(1, share * h / (g + h));
        }
        const std::uint8_t accessory = ReadGameStateByte(CharacterRecordOffset(c, RecordAccessory));
        // The halves are taken before any bonus is added, so the two bonuses add up instead of
        // compounding: with both bits set, a y of 100 becomes 100 + 50 + 50 = 200.
        const std::uint64_t halfX = x / 2;
        const std::uint64_t halfY = y / 2;
        if ((accessory & BothTracksBonus) != 0)
        {
            x += halfX;
            y += halfY;
        }
        if ((accessory & SecondTrackBonus) != 0)
            y += halfY;
        GainedExperience[k] = Saturate32(x);
        GainedSecondExperience[k] = Saturate32(y);
        AddExperience(c, GainedExperience[k], GainedSecondExperience[k]);
    }
    if (HasFault())
        return;

    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        if (!present[k])
            continue;
        const std::uint8_t c = Combatants[k].Kind;
        const auto byte = [this, c](std::uint64_t field) -> std::uint16_t
        { return ReadGameStateByte(CharacterRecordOffset(c, field)); };
        // Members who are down are present as well; they were given nothing above, so their rises
        // come out as 0.
        LevelRises[k] = {static_cast<std::uint8_t>(byte(RecordLevel) - LevelsBefore[k][0]),
                         static_cast<std::uint8_t>(byte(RecordSecondLevel) - LevelsBefore[k][1])};
        // Growth row 4 takes the first summand from byte 28 of the record instead of the grown
        // stat at 88.
        const std::uint64_t firstAdded = byte(RecordGrowthRow) == 4 ? 28 : 88;
        // Read after the level-ups, so these are the grown stats. The sums are formed in 16 bits,
        // since two record bytes together can exceed 255.
        ResultValues[k] = {
            static_cast<std::uint16_t>(byte(4) + byte(firstAdded)),
            byte(94),
            static_cast<std::uint16_t>(byte(45) + byte(89)),
            byte(95),
            byte(91),
            byte(92),
            byte(90),
        };
    }
}

// Adds to both running totals first, then lets RaiseLevels take the same gains off what each track
// still needs for its next level.
void FBattleRulesState::AddExperience(std::uint8_t character, std::uint32_t experience,
                                      std::uint32_t secondExperience)
{
    if (character > LastCharacter)
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }
    const auto field = [character](std::uint64_t at) { return CharacterRecordOffset(character, at); };
    WriteGameStateLong(field(RecordSecondExperience),
                       ReadGameStateLong(field(RecordSecondExperience)) + secondExperience);
    WriteGameStateLong(field(RecordExperience), ReadGameStateLong(field(RecordExperience)) + experience);
    // At level 99 the total above still grows, but a gain of 0 leaves the requirement untouched.
    // The test looks at the level before this call, so a rise that starts lower is not stopped by
    // it.
    const bool firstAtCap = ReadGameStateByte(field(RecordLevel)) == LevelCap;
    // The first track goes before the second, and both draw random numbers while growing stats;
    // swapping them would change which draws each stat receives.
    RaiseLevels(character, RecordLevel, RecordToNext, firstAtCap ? 0 : experience, EGrowthTrack::First);
    const bool secondAtCap = ReadGameStateByte(field(RecordSecondLevel)) == LevelCap;
    RaiseLevels(character, RecordSecondLevel, RecordSecondToNext, secondAtCap ? 0 : secondExperience,
                EGrowthTrack::Second);
}

// Takes the gain off the requirement and, while the result is below 1, raises the level and adds
// the next requirement. With 30 to go, a gain of 100 and following requirements of 50 and 60, the
// balance runs -70, -20, 40: two levels, with 40 left to earn.
void FBattleRulesState::RaiseLevels(std::uint8_t character, std::uint32_t levelOffset,
                                    std::uint32_t toNextOffset, std::uint32_t gain, EGrowthTrack growth)
{
    if (character > LastCharacter)
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }
    const bool hold = GameState != nullptr && (GetFlags8891(*GameState) & HoldLevelsFlag) != 0;
    const std::uint64_t levelAt = CharacterRecordOffset(character, levelOffset);
    const std::uint64_t toNextAt = CharacterRecordOffset(character, toNextOffset);
    // The stored value is read as signed and widened to 64 bits, so subtracting even the largest
    // gain cannot wrap.
    std::int64_t t = static_cast<std::int32_t>(ReadGameStateLong(toNextAt)) - std::int64_t{gain};
    // A level never wraps past 255, and a requirement of 0 would never use the gain up: both are faults
    // of the table or the record, and they end the rises.
    for (std::uint32_t step = 0; t < 1 && !HasFault(); ++step)
    {
        const std::uint8_t level = ReadGameStateByte(levelAt);
        if (level == LastLevel || step == MostLevelSteps)
        {
            SetFault(EBattleFault::OutsideTable);
            break;
        }
        // While levels are held, a step at 99 or above keeps the level but still reloads the
        // requirement and grows the stats. The level limit cannot end such a run, so the step
        // limit is needed for it.
        const auto raised = static_cast<std::uint8_t>(hold && level >= LevelCap ? level : level + 1);
        // Has to be written before the growth calls below, which read the level back from the
        // record and choose targets by the new one.
        WriteGameStateByte(levelAt, raised);
        const std::uint32_t r = ReadGrowthLong(Layout::LevelTableBase + 4 * std::uint64_t{raised});
        if (HasFault())
            break;
        if (r == 0)
        {
            SetFault(EBattleFault::OutsideTable);
            break;
        }
        WriteGameStateLong(toNextAt, r);
        if (growth == EGrowthTrack::First)
            GrowFirstTrack(character);
        else
            GrowSecondTrack(character);
        t += r;
    }
    // Replaces the full requirement written inside the loop with what is really left. When no
    // level was gained, this is the only write and stores the old requirement less the gain.
    WriteGameStateLong(toNextAt, static_cast<std::uint32_t>(t));
}

// Grows maximum HP and then the four first-track stats for the level already in the record. Each
// value takes one random draw, so this order fixes which draw belongs to which value.
void FBattleRulesState::GrowFirstTrack(std::uint8_t character)
{
    if (character > LastCharacter)
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }
    const auto field = [character](std::uint64_t at) { return CharacterRecordOffset(character, at); };
    const std::uint8_t row = ReadGameStateByte(field(RecordGrowthRow));
    const std::uint8_t level = ReadGameStateByte(field(RecordLevel));
    WriteGameStateWord(field(RecordHpMax), GrowMaxHp(row, ReadGameStateWord(field(RecordHpMax)), level));
    // Levels up to 99 grow towards the first target of each pair with 100 as the end point; from
    // level 100 on, the second target and 200 apply.
    const bool low = level < 100;
    const std::uint32_t cap = low ? 100 : 200;
    for (std::uint64_t k = 0; k < FirstTrackStats.size() && !HasFault(); ++k)
    {
        // Targets lie in pairs of bytes, low range first: stat 2 has its target at offset 4 below
        // level 100 and at offset 5 from there on.
        const std::uint8_t target =
            ReadGrowthByte(GrowthRowOffset(row, Layout::StatTargets + 2 * k + (low ? 0 : 1)));
        const std::uint16_t grown =
            GrowStat(ReadGameStateByte(field(FirstTrackStats[k])), target, cap, level);
        WriteGameStateByte(field(FirstTrackStats[k]), static_cast<std::uint8_t>(grown));
    }
}

// The counterpart of GrowFirstTrack, following the second level: the points maximum takes the
// first draw, then the two stats take one each.
void FBattleRulesState::GrowSecondTrack(std::uint8_t character)
{
    if (character > LastCharacter)
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }
    const auto field = [character](std::uint64_t at) { return CharacterRecordOffset(character, at); };
    const std::uint8_t row = ReadGameStateByte(field(RecordGrowthRow));
    const std::uint8_t level = ReadGameStateByte(field(RecordSecondLevel));
    const bool low = level < 100;

    const std::uint32_t r = DrawRandom() % 100;
    const std::int64_t points = ReadGameStateWord(field(RecordPointsMax));
    const std::int64_t pointsTarget =
        ReadGrowthByte(GrowthRowOffset(row, low ? Layout::PointsTarget99 : Layout::PointsTarget200));
    // The end point is 99 here, not 100 as for the stats, so level 99 already meets the case of
    // cap == level, as does level 200.
    const std::int64_t pointsCap = low ? 99 : 200;
    // With the switch on, the gap times 100 stands in for the quotient: any gap of 1 or more gives
    // at least 100 and raises the points for certain, while a gap of 0 never does. With it off,
    // the sign rule of StatQuotientAtCap decides.
    const std::int64_t atCap = FixSwitches.IsOn(BattleFix::EpGrowsAtLastLevel)
                                   ? (pointsTarget - points) * 100
                                   : StatQuotientAtCap(points, pointsTarget);
    const std::int64_t grown = StepTowards(points, pointsTarget, pointsCap, level, r, atCap, PointsMaximum);
    WriteGameStateWord(field(RecordPointsMax), static_cast<std::uint16_t>(grown));

    const std::uint32_t cap = low ? 100 : 200;
    for (std::uint64_t k = 0; k < SecondTrackStats.size() && !HasFault(); ++k)
    {
        // Continues the numbering of the target pairs after the four first-track stats, so k = 0
        // and 1 use pairs 4 and 5.
        const std::uint64_t stat = FirstTrackStats.size() + k;
        const std::uint8_t target =
            ReadGrowthByte(GrowthRowOffset(row, Layout::StatTargets + 2 * stat + (low ? 0 : 1)));
        const std::uint16_t value =
            GrowStat(ReadGameStateByte(field(SecondTrackStats[k])), target, cap, level);
        WriteGameStateByte(field(SecondTrackStats[k]), static_cast<std::uint8_t>(value));
    }
}

// Returns the new maximum HP after one level. One draw scales the gain, 2 points are added on top,
// and the result is limited to 999.
std::uint16_t FBattleRulesState::GrowMaxHp(std::uint32_t row, std::uint16_t value, std::uint32_t level)
{
    const std::int64_t r = DrawRandom() % 100;
    const std::int64_t v = value;
    const std::int64_t l = level;
    std::int64_t q = 0;
    if (level < 100)
    {
        const std::int64_t target = ReadGrowthWord(GrowthRowOffset(row, Layout::HpTarget99));
        // Spreads the gap over the levels left and scales it by r percent. With target 500, value
        // 300, level 50 and r 50 this is 249 * 50 / 5000 = 2, so HP rises by 4. Below level 100
        // the divisor is at least 100.
        q = (target - v - l + 99) * r / (10000 - 100 * l);
    }
    else
    {
        const std::int64_t difference = ReadGrowthWord(GrowthRowOffset(row, Layout::HpTarget200)) - v;
        const std::int64_t divisor = 20100 - 100 * l;
        // At level 201 the divisor is 0: the quotient is the difference's sign (1 for none).
        const std::int64_t quotient = divisor != 0 ? difference / divisor : (difference < 0 ? -1 : 1);
        q = quotient * r * 2;
    }
    std::int64_t grown = v;
    // Keeps a value above its target from shrinking: a q of -1 still adds 1, while a q of -5 adds
    // nothing.
    if (q + 2 >= 0)
        grown += q + 2;
    return static_cast<std::uint16_t>(std::min(grown, HpMaximum));
}

std::uint16_t FBattleRulesState::GrowStat(std::uint16_t value, std::uint16_t target, std::uint32_t cap,
                                          std::uint32_t level)
{
    // Drawn on each call, even when the stat cannot rise, so the number of draws per level does
    // not depend on the stats.
    const std::uint32_t r = DrawRandom() % 100;
    return static_cast<std::uint16_t>(
        StepTowards(value, target, cap, level, r, StatQuotientAtCap(value, target), StatMaximum));
}

// Levels are read from the character records, so new ones count only if the experience was added
// before. Within a member, techniques and ethers come before the links, so that something learned
// now opens its gear counterpart in the same pass.
void FBattleRulesState::LearnAfterBattle()
{
    for (std::uint8_t k = 0; k < PartySlotCount && !HasFault(); ++k)
    {
        if (PartyMembers[k] == EmptyMember || PartyMembers[k] == NoCharacter)
            continue;
        const FCombatant& member = Combatants[k];
        if (member.Status() >= DownStatus)
            continue;
        const std::uint8_t c = member.Kind;
        if (c > LastCharacter)
        {
            SetFault(EBattleFault::StackOrRange);
            return;
        }
        // Characters 7 and 8 have no turn at LearnTechnique, but go on to the ethers below.
        if (c != GearPilot && c != ThresholdCharacter)
        {
            const std::uint8_t technique = LearnTechnique(c, k);
            if (technique != 0)
                LearnedTechnique[k] = technique;
            if (c == LastLearner)
                continue;
        }
        const std::uint8_t entry = LearnEtherByLevel(c);
        if (entry != 0)
            LearnedLevelEntry[k] = entry;
        // Character 8 must stay out of this call: its bytes at the same table offset are levels,
        // not bit numbers, and are handled at the end of the loop.
        if (c <= 6 || c == 9)
            LinkLearned(c, static_cast<std::uint32_t>(Layout::GearTechniqueLinks), 9, GearTechniqueEnd,
                        TechniqueWord, GearTechniqueWord, FirstGearTechnique);
        if (c <= GearPilot)
            LinkLearned(c, static_cast<std::uint32_t>(Layout::GearEtherLinks), 13, GearEtherEnd, EtherWord,
                        GearEtherWord, 0);
        if (c != ThresholdCharacter)
            continue;
        const std::uint8_t level = ReadGameStateByte(CharacterRecordOffset(c, RecordLevel));
        const std::uint64_t wordAt = PartyRecordOffset(c, GearTechniqueWord);
        for (std::uint32_t i = 0; i < ThresholdCount && !HasFault(); ++i)
        {
            const std::uint8_t threshold = ReadGrowthByte(GrowthRowOffset(c, Layout::GearTechniqueLinks + i));
            if (HasFault() || threshold == ListEnd)
                break;
            // Runs from 0x1000 down to 0x0010 for i = 8, the same places that LinkLearned fills
            // when it starts at FirstGearTechnique.
            const auto bit = static_cast<std::uint16_t>(FirstThresholdBit >> i);
            const std::uint16_t word = ReadGameStateWord(wordAt);
            // A threshold not yet reached does not end the loop, so the list need not be sorted,
            // and all those reached open in one call.
            if (level >= threshold && (word & bit) == 0)
                WriteGameStateWord(wordAt, static_cast<std::uint16_t>(word | bit));
        }
    }
}

// Learns at most one technique per call: the first unlearned one whose level and usage counts are
// both met. The bit is set in the party record straight away.
std::uint8_t FBattleRulesState::LearnTechnique(std::uint8_t character, std::uint8_t member)
{
    if (member >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return 0;
    }
    const bool late = GameState != nullptr && (GetFlags8891(*GameState) & LateTechniquesFlag) != 0;
    const std::uint32_t count = late ? 13 : 7;
    const std::uint8_t level = ReadGameStateByte(CharacterRecordOffset(character, RecordLevel));
    const std::uint64_t wordAt = PartyRecordOffset(character, TechniqueWord);
    const FCombatant& learner = Combatants[member];
    for (std::uint32_t i = 0; i < count && !HasFault(); ++i)
    {
        const std::uint16_t learned = ReadGameStateWord(wordAt);
        if ((learned & Bit(i)) != 0)
            continue;
        // The first unlearned technique above the character's level ends the search, so later
        // entries are not considered even if their level is lower.
        if (ReadGrowthByte(GrowthRowOffset(character, Layout::TechniqueLevels + i)) > level)
            return 0;
        bool met = true;
        // Every counter must reach its needed count. Falling short only passes over this
        // technique; the search goes on with the next one.
        for (std::uint32_t j = 0; j < FCombatant::UsageCounterCount; ++j)
        {
            const std::uint16_t needed =
                ReadGrowthWord(GrowthRowOffset(character, Layout::RequirementBytes * i + 2 * j));
            met = met && *learner.UsageCounter(j) >= needed;
        }
        // Checked before the bit is set, so requirements from a failed table read cannot teach
        // anything.
        if (HasFault())
            return 0;
        if (met)
        {
            WriteGameStateWord(wordAt, static_cast<std::uint16_t>(learned | Bit(i)));
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

// Learns at most one ether per call; if several levels were gained at once, the others wait for
// later calls. An entry above the level is passed over, and ListEnd or twelve entries end the
// search.
std::uint8_t FBattleRulesState::LearnEtherByLevel(std::uint8_t character)
{
    const std::uint8_t level = ReadGameStateByte(CharacterRecordOffset(character, RecordLevel));
    const std::uint64_t wordAt = PartyRecordOffset(character, EtherWord);
    for (std::uint32_t i = 0; i < 12 && !HasFault(); ++i)
    {
        const std::uint8_t needed = ReadGrowthByte(GrowthRowOffset(character, Layout::EtherLevels + i));
        if (HasFault() || needed == ListEnd)
            break;
        const std::uint16_t learned = ReadGameStateWord(wordAt);
        if (level >= needed && (learned & Bit(i)) == 0)
        {
            WriteGameStateWord(wordAt, static_cast<std::uint16_t>(learned | Bit(i)));
            // Counted from 1, so that 0 is free to mean that nothing was learned.
            return static_cast<std::uint8_t>(i + 1);
        }
    }
    return 0;
}

// The position in the list chooses the target bit and the byte found there names the source bit,
// counted from 1. With firstBit 3, a byte of 5 at i = 2 tests source bit 0x0800 and sets target
// bit 0x0400. Bits are only added, so repeating the call changes nothing.
void FBattleRulesState::LinkLearned(std::uint8_t character, std::uint32_t offset, std::uint32_t count,
                                    std::uint8_t end, std::uint32_t sourceWord, std::uint32_t targetWord,
                                    std::uint32_t firstBit)
{
    const std::uint64_t sourceAt = PartyRecordOffset(character, sourceWord);
    const std::uint64_t targetAt = PartyRecordOffset(character, targetWord);
    for (std::uint32_t i = 0; i < count && !HasFault(); ++i)
    {
        const std::uint8_t f = ReadGrowthByte(GrowthRowOffset(character, std::uint64_t{offset} + i));
        // Tested before the range check below because the end value differs by list: 0 ends the
        // gear ether links, but is merely skipped among the gear technique links.
        if (HasFault() || f == end)
            break;
        // Links name bits 1-16, and the target bits end with the word: anything else names no bit.
        if (f == 0 || f > 16 || std::uint64_t{firstBit} + i >= 16)
            continue;
        if ((ReadGameStateWord(sourceAt) & Bit(f - 1u)) != 0)
            WriteGameStateWord(targetAt,
                               static_cast<std::uint16_t>(ReadGameStateWord(targetAt) | Bit(firstBit + i)));
    }
}

void FBattleRulesState::StorePartyValues()
{
    // The same write-back as the escape's: both skip empty party slots (127 and 255).
    WriteBackParty();
}

} // namespace Varnoth
