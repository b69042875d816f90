/*
 * Parses a motion pack by following nested section containers, and fills the pack only once every
 * read and count check has passed. The two lookups then answer from the stored tables without
 * reading the bytes again.
 */
#include "core/gear/GearMotionPack.h"

#include "core/gear/SectionContainer.h"

namespace Varnoth
{

std::optional<std::uint32_t> FGearMotionPack::RecordOffset(std::int64_t record) const noexcept
{
    if (record < 0 || static_cast<std::uint64_t>(record) >= Bank.size())
        return std::nullopt;
    return Bank[static_cast<std::size_t>(record)];
}

std::optional<std::uint32_t> FGearMotionPack::ScriptOffset(std::int64_t script) const noexcept
{
    // The sum is unsigned, so even the largest script number cannot overflow. With three table
    // entries, script 1 reads entry 2 and script 2 gives nothing, since 2 + 1 reaches the size.
    if (script < 0 || static_cast<std::uint64_t>(script) + 1 >= ScriptTable.size())
        return std::nullopt;
    return ScriptTable[static_cast<std::size_t>(script) + 1];
}

TResult<FGearMotionPack> ParseGearMotionPack(FBytes bytes)
{
    TResult<std::vector<std::uint32_t>> sections = ReadSectionContainer(bytes, 0, "motion pack");
    if (!sections)
        return std::move(sections).Error();
    if (sections->size() != 2)
        return FError("a gear's motion pack has other sections than its scripts and its sounds");
    TResult<std::vector<std::uint32_t>> scripts = ReadSectionContainer(bytes, (*sections)[0], "script table");
    if (!scripts)
        return std::move(scripts).Error();
    TResult<std::vector<std::uint32_t>> bank = ReadSectionContainer(bytes, (*scripts)[0], "animation bank");
    TResult<std::vector<std::uint32_t>> sounds =
        ReadSectionContainer(bytes, (*sections)[1], "sound container");
    // Either failure gives this one message; the reader's own error is dropped, unlike in the two
    // reads above.
    if (!bank || !sounds)
        return FError("a gear's animation bank or sound container cannot be read");
    if (sounds->size() < 3)
        return FError("a gear's sound container lacks the entries the load compares");

    FGearMotionPack pack;
    pack.ScriptTablePosition = (*sections)[0];
    pack.ScriptTable = std::move(*scripts);
    // Taken from the pack's table, because the local one has just been moved from.
    pack.BankPosition = pack.ScriptTable[0];
    pack.Bank = std::move(*bank);
    pack.SoundEntries = std::move(*sounds);
    pack.SoundStart = pack.SoundEntries[1];
    pack.SoundEnd = pack.SoundEntries[2];
    pack.HasSoundEffects = pack.SoundStart != pack.SoundEnd;
    pack.Bytes = std::move(bytes);
    return pack;
}

} // namespace Varnoth
