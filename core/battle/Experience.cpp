// Experience after a won battle: the split between the party and the two level tracks, the level-ups
// with their stat growth, the learning of techniques, ethers and gear abilities, and the write-back of
// the party's battle values.

#include "core/battle/BattleRulesState.h"
#include "core/battle/GrowthTable.h"

namespace Varnoth
{

void FBattleRulesState::SplitExperience() {}

void FBattleRulesState::AddExperience(std::uint8_t character, std::uint32_t experience,
                                      std::uint32_t secondExperience)
{
    (void)character;
    (void)experience;
    (void)secondExperience;
}

void FBattleRulesState::RaiseLevels(std::uint8_t character, std::uint32_t levelOffset,
                                    std::uint32_t toNextOffset, std::uint32_t gain, EGrowthTrack growth)
{
    (void)character;
    (void)levelOffset;
    (void)toNextOffset;
    (void)gain;
    (void)growth;
}

void FBattleRulesState::GrowFirstTrack(std::uint8_t character)
{
    (void)character;
}

void FBattleRulesState::GrowSecondTrack(std::uint8_t character)
{
    (void)character;
}

std::uint16_t FBattleRulesState::GrowMaxHp(std::uint32_t row, std::uint16_t value, std::uint32_t level)
{
    (void)row;
    (void)level;
    return value;
}

std::uint16_t FBattleRulesState::GrowStat(std::uint16_t value, std::uint16_t target, std::uint32_t cap,
                                          std::uint32_t level)
{
    (void)target;
    (void)cap;
    (void)level;
    return value;
}

void FBattleRulesState::LearnAfterBattle() {}

std::uint8_t FBattleRulesState::LearnTechnique(std::uint8_t character, std::uint8_t member)
{
    (void)character;
    (void)member;
    return 0;
}

std::uint8_t FBattleRulesState::LearnEtherByLevel(std::uint8_t character)
{
    (void)character;
    return 0;
}

void FBattleRulesState::LinkLearned(std::uint8_t character, std::uint32_t offset, std::uint32_t count,
                                    std::uint8_t end, std::uint32_t sourceWord, std::uint32_t targetWord,
                                    std::uint32_t firstBit)
{
    (void)character;
    (void)offset;
    (void)count;
    (void)end;
    (void)sourceWord;
    (void)targetWord;
    (void)firstBit;
}

void FBattleRulesState::StorePartyValues() {}

} // namespace Varnoth
