/*
 * Fills a battle program's packed record with small tables for tests. The constructor marks the
 * tables that name something as empty, and the chained setters then write single entries over that
 * state. A setter checks its indices against its own table first, because the bounds check in Put
 * covers the whole record and would let a large index spill into a neighbouring table.
 */
#include "tests/support/battle/BattleProgramBuilder.h"

#include "core/base/Bytes.h"

#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

constexpr std::size_t GearTechniqueCount = 15;

void Check(bool inside, const char* what)
{
    if (!inside)
        throw std::out_of_range(what);
}

} // namespace

FBattleProgramBuilder::FBattleProgramBuilder()
{
    // These three tables need an explicit fill because their empty mark is 255, not 0.
    for (std::size_t i = 0; i < FBattleProgram::CommandRecordCount * FBattleProgram::CommandRecordBytes; ++i)
        Put(FBattleProgram::CommandRecordsAt + i, 255);
    for (std::size_t i = 0; i < FBattleProgram::Row23Count * FBattleProgram::Row23Bytes; ++i)
        Put(FBattleProgram::Rows23At + i, 255);
    for (std::size_t i = 0; i < GearTechniqueCount; ++i)
        Put(GearTechniquesAt + i, 255);
}

FBattleProgramBuilder& FBattleProgramBuilder::Combo(std::size_t pattern,
                                                    std::initializer_list<std::uint8_t> presses)
{
    Check(pattern < FBattleProgram::CommandRecordCount &&
              presses.size() <= FBattleProgram::CommandRecordBytes,
          "combo pattern");
    const std::size_t at = FBattleProgram::CommandRecordsAt + FBattleProgram::CommandRecordBytes * pattern;
    std::size_t i = 0;
    for (const std::uint8_t press : presses)
        Put(at + i++, press);
    // Refilling the tail keeps a short combo written over a longer one from leaving old presses
    // behind.
    for (; i < FBattleProgram::CommandRecordBytes; ++i)
        Put(at + i, 255);
    return *this;
}

FBattleProgramBuilder& FBattleProgramBuilder::Technique(std::size_t character, std::size_t pattern,
                                                        std::uint8_t technique)
{
    Check(character < FBattleProgram::Row23Count && pattern < FBattleProgram::Row23Bytes, "technique row");
    Put(FBattleProgram::Rows23At + FBattleProgram::Row23Bytes * character + pattern, technique);
    return *this;
}

FBattleProgramBuilder& FBattleProgramBuilder::AfterAttackWait(std::size_t pointsAtStart,
                                                              std::size_t pointsLeft, std::uint8_t value)
{
    Check(pointsAtStart < 8 && pointsLeft < FBattleProgram::ByteRow8Bytes, "wait table");
    Put(FBattleProgram::ByteRows8At + FBattleProgram::ByteRow8Bytes * pointsAtStart + pointsLeft, value);
    return *this;
}

FBattleProgramBuilder& FBattleProgramBuilder::BasicAttack(std::size_t previous, std::size_t cost,
                                                          std::uint8_t animation)
{
    Check(previous < 8 && cost >= 1 && cost <= 3, "basic attack");
    // Cost counts from 1, so previous 2 with cost 3 lands at 523 + 6 + 2 = 531; the last entry,
    // previous 7 with cost 3, is 546, right before the gear technique bytes.
    Put(AnimationsAt + previous * 3 + cost - 1, animation);
    return *this;
}

FBattleProgramBuilder& FBattleProgramBuilder::GearTechnique(std::size_t i, std::uint8_t technique)
{
    Check(i < GearTechniqueCount, "gear technique");
    Put(GearTechniquesAt + i, technique);
    return *this;
}

FBattleProgramBuilder& FBattleProgramBuilder::CommandMask(std::size_t k, std::uint16_t mask)
{
    Check(k < FBattleProgram::Words16Count, "command mask");
    // A mask is two bytes, low byte first, so mask 3 takes bytes 6 and 7 of its table. This write
    // does not go through Put, so the index check above is its guard.
    StoreU16Le(Data.Record().data() + FBattleProgram::Words16At + 2 * k, mask);
    return *this;
}

void FBattleProgramBuilder::Put(std::size_t at, std::uint8_t value)
{
    Check(at < FBattleProgram::Bytes, "program byte");
    Data.Record()[at] = value;
}

} // namespace Varnoth::Test
