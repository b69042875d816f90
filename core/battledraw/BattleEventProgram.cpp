// The battle events' program: its three files of directory 32 checked and kept, and the portraits, voice
// sets and event objects read on request.

#include "core/battledraw/BattleEventProgram.h"

#include "core/battle/BattleEventsArchive.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/GameFile.h"
#include "core/formats/Lzss.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

// The file of a directory read through the program's disc and index; a program put together without them
// holds no files.
TResult<FBytes> ReadProgramFile(const FIso9660* disc, const FDiscFileIndex* index, std::int32_t directory,
                                std::int64_t file)
{
    if (!disc || !index)
        return MakeError("the disc lacks file ", file, " of directory ", directory);
    return ReadGameFile(*disc, *index, directory, file);
}

// Entry n of the voice-set table, or the error that names it (n taken unsigned: a negative n too).
TResult<FEventVoiceSet> FindVoiceSet(const FBattleEventProgram& program, std::int32_t n)
{
    if (static_cast<std::uint32_t>(n) >= EventVoiceSetCount)
        return MakeError("a battle event names voice set ", n, ", past the program's table");
    return program.VoiceSets[static_cast<std::size_t>(n)];
}

} // namespace

TResult<FBattleEventProgram> ReadBattleEventProgram(const FIso9660& disc, const FDiscFileIndex& index,
                                                    const FEventVoiceSetTable& voiceSets)
{
    const FError unreadable("the battle events' files cannot be read");
    TResult<FBytes> eventProgram = ReadGameFile(disc, index, BattleEventsDirectory, BattleEventProgramFile);
    if (!eventProgram)
        return unreadable;
    TResult<FBytes> objects =
        ReadGameFileSectors(disc, index, BattleEventsDirectory, EventObjectsFile, unreadable.What());
    if (!objects)
        return unreadable;
    TResult<FBytes> effectSet = ReadGameFile(disc, index, BattleEventsDirectory, EventEffectSetFile);
    if (!effectSet)
        return unreadable;

    if (eventProgram->size() < EventProgramMinimumBytes)
        return FError("the battle event program is too short to hold its portraits' table");
    FBattleEventProgram program;
    std::copy_n(eventProgram->begin() + EventPortraitTableAt, program.PortraitTable.size(),
                program.PortraitTable.begin());

    const FBytes& archive = *objects;
    if (archive.size() <= 3)
        return FError("the battle events' object archive is empty");
    // The count is the disc's: 4 + 4n is taken in 64 bits, where no count wraps it below the file's size.
    const std::uint32_t count = LoadU32Le(archive.data());
    if (archive.size() < 4 + 4 * std::uint64_t{count})
        return FError("the battle events' object archive is cut short");
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t offset = LoadU32Le(archive.data() + 4 + 4 * std::size_t{i});
        if (offset >= archive.size())
            return FError("a battle event's object starts past its archive");
        program.ObjectOffsets.push_back(offset);
    }

    program.ObjectsArchive = std::move(*objects);
    program.ObjectsArchive.resize(program.ObjectsArchive.size() + EventObjectsPadding, 0);
    program.EffectSet = std::move(*effectSet);
    program.VoiceSets = voiceSets;
    program.PortraitDisc = &disc;
    program.PortraitIndex = &index;
    program.VoiceDisc = &disc;
    program.VoiceIndex = &index;
    return program;
}

FEventVoiceSetTable
MakeEventVoiceSetTable(const std::array<std::uint16_t, 2 * EventVoiceSetCount>& words) noexcept
{
    FEventVoiceSetTable table{};
    for (std::size_t i = 0; i < EventVoiceSetCount; ++i)
        table[i] = {static_cast<std::int16_t>(words[2 * i]), words[2 * i + 1]};
    return table;
}

TResult<FBytes> ReadBattlePortrait(const FBattleEventProgram& program, std::int32_t n, std::int32_t second)
{
    if (static_cast<std::uint32_t>(n) >= EventPortraitCount)
        return MakeError("a battle event names portrait ", n, ", past the program's table");
    // The HUD passes one bit of its command as `second`.
    const std::uint8_t portrait =
        program.PortraitTable[2 * static_cast<std::size_t>(n) + static_cast<std::size_t>(second & 1)];
    return ReadProgramFile(program.PortraitDisc, program.PortraitIndex, EventPortraitDirectory,
                           EventPortraitFirstFile + std::int64_t{portrait});
}

TResult<FBytes> ReadVoiceSetBase(const FBattleEventProgram& program, std::int32_t n)
{
    const TResult<FEventVoiceSet> set = FindVoiceSet(program, n);
    if (!set)
        return set.Error();
    return ReadProgramFile(program.VoiceDisc, program.VoiceIndex, EventVoiceDirectory, set->BaseFile);
}

TResult<FBytes> ReadVoiceSetBank(const FBattleEventProgram& program, std::int32_t n, std::int32_t k)
{
    const TResult<FEventVoiceSet> set = FindVoiceSet(program, n);
    if (!set)
        return set.Error();
    // Entry 8 has a single bank, the file after its base. The sum is taken in 64 bits: the file numbers of
    // the index end long before it could wrap.
    constexpr std::int32_t SingleBankEntry = 8;
    const std::int64_t bank = n == SingleBankEntry ? 0 : std::int64_t{k};
    return ReadProgramFile(program.VoiceDisc, program.VoiceIndex, EventVoiceDirectory,
                           std::int64_t{set->BaseFile} + bank + 1);
}

TResult<FBytes> ReadEventObject(const FBattleEventProgram& program, std::int32_t n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= program.ObjectOffsets.size())
        return MakeError("a battle event names object ", n, ", past its archive");
    const std::uint32_t offset = program.ObjectOffsets[static_cast<std::size_t>(n)];
    // A program put together by hand may name an offset past its bytes: it unpacks nothing.
    if (offset > program.ObjectsArchive.size())
        return DecompressLzss(FByteSpan());
    return DecompressLzss(FByteSpan(program.ObjectsArchive).subspan(offset));
}

TResult<FBattleStartSounds> ReadBattleStartSounds(const FBootExecutable& executable)
{
    const FByteSpan bytes = executable.View(BattleStartSoundsAddress, BattleStartSoundBytes);
    if (bytes.size() != BattleStartSoundBytes)
        return FError("the executable holds no battle start sounds");
    FBattleStartSounds sounds{};
    std::copy(bytes.begin(), bytes.end(), sounds.begin());
    return sounds;
}

} // namespace Varnoth
