// The battle events' archive: its entries unpacked, the text variant chosen and the player's text
// overrides resolved for each event's message table.

#include "core/battle/BattleEventsArchive.h"

#include "core/assets/ModFileMap.h"
#include "core/base/Checksums.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/formats/Lzss.h"

#include <optional>
#include <utility>

namespace Varnoth
{

namespace
{

// The most bytes that all the archive's streams together may unpack to. Each stream is held to the
// console's RAM by its own size word; this keeps a small file whose many entries each ask for that much
// from claiming gigabytes. The game's own archive unpacks to a small fraction of it.
constexpr std::uint64_t MaxBattleEventsUnpackedMiB = 64;
constexpr std::uint64_t MaxBattleEventsUnpackedBytes = MaxBattleEventsUnpackedMiB << 20;

} // namespace

const FBattleEventCatalogue& BuiltInBattleEventCatalogue()
{
    static const FBattleEventCatalogue catalogue{};
    return catalogue;
}

std::string MakeBattleEventTextKey(std::uint32_t n)
{
    return "battle-events/" + std::to_string(n);
}

TResult<FBattleEventsArchive> ParseBattleEventsArchive(FByteSpan bytes)
{
    if (bytes.size() < 4)
        return FError("the battle events' archive is empty");
    const std::uint32_t count = LoadU32Le(bytes.data());
    if (count % 2 != 0 || bytes.size() < 4 + 4 * std::uint64_t{count})
        return FError("the battle events' archive does not hold pairs of scripts and messages");

    FBytes padded(bytes.begin(), bytes.end());
    padded.resize(bytes.size() + BattleEventsArchivePadding, 0);
    const FByteSpan data(padded);

    // Every entry's start and size word first, so that nothing is unpacked from an archive that asks for
    // more than it may hold. The entries are still taken in order: the first entry whose start or size
    // word fails ends the archive only after the entries before it have unpacked, so an earlier entry's
    // unpacking fault is the one reported.
    std::vector<std::uint32_t> offsets;
    offsets.reserve(count);
    std::optional<FError> entryFault;
    std::uint64_t unpacked = 0;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        const std::uint32_t offset = LoadU32Le(bytes.data() + 4 + 4 * std::uint64_t{k});
        if (offset >= bytes.size())
        {
            entryFault = FError("a battle event's entry starts past its archive");
            break;
        }
        const TResult<std::uint32_t> size = ReadLzssSize(data.subspan(offset));
        if (!size)
        {
            entryFault = size.Error();
            break;
        }
        offsets.push_back(offset);
        unpacked += *size;
    }
    if (unpacked > MaxBattleEventsUnpackedBytes)
        return MakeError("the battle events' archive unpacks to more than ", MaxBattleEventsUnpackedMiB,
                         " MiB");

    FBattleEventsArchive archive;
    archive.Scripts.reserve(offsets.size() / 2 + 1);
    archive.Messages.reserve(offsets.size() / 2);
    for (std::size_t k = 0; k < offsets.size(); ++k)
    {
        TResult<FBytes> entry = DecompressLzss(data.subspan(offsets[k]));
        if (!entry)
            return std::move(entry).Error();
        (k % 2 == 0 ? archive.Scripts : archive.Messages).push_back(std::move(*entry));
    }
    if (entryFault)
        return std::move(*entryFault);
    return archive;
}

bool IsKnownEditedEventProgram(const FIso9660& disc, const FDiscFileIndex& index,
                               const FBattleEventCatalogue& catalogue)
{
    if (catalogue.EditedProgramDigest.empty())
        return false;
    const FDiscFileRecord* record = index.Find(BattleEventsDirectory, BattleEventProgramFile);
    if (!record || record->Size <= 0)
        return false;
    const TResult<FBytes> program = ReadIndexedFileSectors(disc, *record);
    const std::uint64_t size = static_cast<std::uint64_t>(record->Size);
    if (!program || program->size() < size)
        return false;
    return Sha1ToHex(ComputeSha1(FByteSpan(*program).first(size))) == catalogue.EditedProgramDigest;
}

TResult<FBattleEventsArchive> ReadBattleEventsArchive(const FIso9660& disc, const FDiscFileIndex& index,
                                                      const FBattleEventCatalogue& catalogue)
{
    const TResult<FBytes> file =
        ReadGameFileSectors(disc, index, BattleEventsDirectory, BattleEventsArchiveFile,
                            "the disc lacks the battle events' archive");
    if (!file)
        return file.Error();
    TResult<FBattleEventsArchive> parsed = ParseBattleEventsArchive(*file);
    if (!parsed)
        return parsed;
    FBattleEventsArchive& archive = *parsed;

    const std::shared_ptr<const IModFiles> modFiles = disc.GetModFiles();
    const auto* modMap = dynamic_cast<const FModFileMap*>(modFiles.get());
    if (modMap && modMap->GetDialogueWindowsOption() != 0)
        archive.TextVariant = 1;
    else if (IsKnownEditedEventProgram(disc, index, catalogue))
        archive.TextVariant = 2;

    const std::size_t events = archive.Messages.size();
    archive.MessageOverrides.resize(events);
    archive.OriginalMessages.resize(events);
    for (std::size_t k = 0; k < events; ++k)
    {
        std::optional<FOverriddenTable> table =
            ResolveMessage(disc, MakeBattleEventTextKey(static_cast<std::uint32_t>(k)), archive.Messages[k],
                           EOverrideFit::DiscWindow);
        if (!table)
            continue;
        archive.OriginalMessages[k] = std::move(archive.Messages[k]);
        archive.Messages[k] = table->TableBytes;
        archive.MessageOverrides[k] = std::move(table);
    }
    return parsed;
}

} // namespace Varnoth
