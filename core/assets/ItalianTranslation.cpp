/*
 * Finds a translation patch in the folders under Mods and applies it to a disc that can take it. A
 * search goes through the folders until one patch's entry table reads well, and also notes which
 * movie patches lie beside it, without opening those in full. Applying it turns the settings and
 * the disc number into a set of bits, picks the table entries that carry them, and hands the disc
 * a mod file map, an adjusted executable and, where one fits, a movie patch. Opened movie patches
 * are kept in the translation object, so applying needs it writable. The disc is changed only
 * after the last step that can return an error.
 */
#include "core/assets/ItalianTranslation.h"

#include "core/assets/FolderListing.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// The header is four little-endian words: the entry count, the version and two that must be zero.
// Of an entry's 16 bytes the first 14 are used: a 16-bit record number, then offset, size and
// flags of 32 bits each.
constexpr std::uint64_t XptHeaderBytes = 16;
constexpr std::uint64_t XptEntryBytes = 16;
constexpr std::uint32_t XptVersion = 1;
// Entries are read in batches of this many, so that the table is never read in one allocation sized by
// the file's own claim.
constexpr std::uint64_t XptEntriesPerRead = 4096;

// Five bytes of signature, one byte of encoding method and 50 bytes of description make up the 56.
constexpr std::size_t MoviePatchHeaderBytes = 56;
constexpr std::size_t MoviePatchDescriptionOffset = 6;
constexpr std::uint8_t MoviePatchEncodingMethod = 2;
constexpr std::string_view MoviePatchPrefix = "Calderune: Traduzione filmati";
constexpr std::string_view JapaneseSoundMark = "audio jap";

// Numbers below 1 count as disc 1 and numbers above 2 as disc 2. MoviePatchSlot relies on this to
// keep its index from 0 to 3.
int ClampDiscNumber(int discNumber)
{
    return discNumber < 1 ? 1 : (discNumber > 2 ? 2 : discNumber);
}

// Compares without regard to ASCII case: the file's extension is lowered first, so "A.PPF" matches
// ".ppf". The extension passed in must itself be lower case and begin with the dot.
bool HasLowerCaseExtension(const fs::path& path, std::string_view extension)
{
    std::string text = path.extension().string();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text == extension;
}

// Every wanted bit must be set, but the entry may have more. An entry with flags 0x1F serves both
// 0x16 and 0x1A, so one entry can be shared by both discs.
bool Serves(const FXptEntry& entry, std::uint32_t bits)
{
    return (entry.Flags & bits) == bits;
}

std::string NoExecutableError(int discNumber)
{
    return JoinText("the Italian translation's patch has no executable for disc ", discNumber);
}

} // namespace

// Exactly one bit of each of three pairs is set. With settings[1] at 0, settings[2] at 1 and disc
// 2 the result is 0x02 | 0x08 | 0x20 = 0x2A.
std::uint32_t TranslationVariantBits(const FTranslationSettings& settings, int discNumber)
{
    const std::uint32_t voices = settings[1] != 0 ? 0x01u : 0x02u;
    const std::uint32_t disc = ClampDiscNumber(discNumber) == 1 ? 0x04u : 0x08u;
    const std::uint32_t commands = settings[2] != 0 ? 0x20u : 0x10u;
    return voices | disc | commands;
}

// The table is taken whole or not at all: one failed read or one entry outside the file gives
// none. Entries keep the order of the file, which the lookup of the executable depends on.
std::optional<std::vector<FXptEntry>> ReadXptEntries(const IByteSource& source)
{
    const std::uint64_t fileSize = source.Size();
    if (fileSize < XptHeaderBytes)
        return std::nullopt;
    std::uint8_t header[XptHeaderBytes];
    if (source.ReadAt(0, FMutableByteSpan(header, sizeof header)))
        return std::nullopt;
    const std::uint32_t count = LoadU32Le(header);
    if (count == 0 || LoadU32Le(header + 4) != XptVersion || LoadU32Le(header + 8) != 0 ||
        LoadU32Le(header + 12) != 0)
        return std::nullopt;
    // At most 2^32 - 1 entries of 16 bytes: the table's end is computed in 64 bits and must lie inside the
    // file before any entry is read or kept.
    if (XptHeaderBytes + XptEntryBytes * std::uint64_t{count} > fileSize)
        return std::nullopt;

    std::vector<FXptEntry> entries;
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, XptEntriesPerRead)));
    FBytes batch;
    for (std::uint64_t first = 0; first < count; first += XptEntriesPerRead)
    {
        // The last batch may be shorter: 5,000 entries are read as 4,096 and then 904.
        const std::uint64_t inBatch = std::min<std::uint64_t>(XptEntriesPerRead, count - first);
        batch.resize(static_cast<std::size_t>(inBatch * XptEntryBytes));
        if (source.ReadAt(XptHeaderBytes + first * XptEntryBytes, batch))
            return std::nullopt;
        for (std::uint64_t i = 0; i < inBatch; ++i)
        {
            const std::uint8_t* at = batch.data() + i * XptEntryBytes;
            FXptEntry entry;
            entry.RecordNumber = LoadU16Le(at);
            entry.Offset = LoadU32Le(at + 2);
            entry.Size = LoadU32Le(at + 6);
            entry.Flags = LoadU32Le(at + 10);
            // The size is compared with what is left after the offset, because a sum of two 32-bit
            // values could wrap. In a file of 100 bytes, offset 90 with size 20 is refused, as
            // only 10 bytes remain. The offset test must come first, or the subtraction could go
            // below zero.
            if (entry.Size == 0 || entry.Offset > fileSize || entry.Size > fileSize - entry.Offset)
                return std::nullopt;
            entries.push_back(entry);
        }
    }
    return entries;
}

// Works on the bytes alone, so a header can be judged without a file. The description must begin
// with the prefix and end in "CD1" or "CD2", both matched with case; the sound mark may stand
// anywhere in it.
std::optional<FMoviePatchDescription> DescribeMoviePatchHeader(FByteSpan header)
{
    if (header.size() < MoviePatchHeaderBytes || std::memcmp(header.data(), "PPF30", 5) != 0 ||
        header[5] != MoviePatchEncodingMethod)
        return std::nullopt;
    std::string_view description(reinterpret_cast<const char*>(header.data()) + MoviePatchDescriptionOffset,
                                 MoviePatchHeaderBytes - MoviePatchDescriptionOffset);
    // The padding has to go before the disc number is looked for, since "CD1" is expected at the
    // very end of the text.
    while (!description.empty() && (description.back() == ' ' || description.back() == '\0'))
        description.remove_suffix(1);
    if (description.size() < MoviePatchPrefix.size() || !description.starts_with(MoviePatchPrefix))
        return std::nullopt;
    FMoviePatchDescription result;
    if (description.ends_with("CD1"))
        result.DiscNumber = 1;
    else if (description.ends_with("CD2"))
        result.DiscNumber = 2;
    else
        return std::nullopt;
    result.JapaneseSound = description.find(JapaneseSoundMark) != std::string_view::npos;
    return result;
}

// Reads no more than the header. Every failure gives none, which ReadXptPatch takes as a file to
// pass over.
std::optional<FMoviePatchDescription> ReadMoviePatchDescription(const fs::path& path)
{
    // The open refuses a link and anything but a regular file.
    auto source = OpenFileByteSource(path, EFileLinks::Refuse);
    if (!source || (*source)->Size() < MoviePatchHeaderBytes)
        return std::nullopt;
    std::uint8_t header[MoviePatchHeaderBytes];
    if ((*source)->ReadAt(0, FMutableByteSpan(header, sizeof header)))
        return std::nullopt;
    return DescribeMoviePatchHeader(FByteSpan(header, sizeof header));
}

// Disc 1 has slots 0 and 1, disc 2 has slots 2 and 3; the odd one of each pair is for Japanese
// sound.
std::size_t MoviePatchSlot(int discNumber, bool japaneseSound)
{
    return static_cast<std::size_t>(ClampDiscNumber(discNumber) - 1) * 2 + (japaneseSound ? 1 : 0);
}

// A null patch is a success and means that none is wanted or none was found; an error means that a
// patch was found but could not be opened. Setting 2 asks for Japanese sound, any other value but
// 0 for the other slot.
TResult<std::shared_ptr<const FPpfPatch>> FItalianTranslation::GetMoviePatch(int discNumber,
                                                                             std::uint8_t movies)
{
    if (movies == 0)
        return std::shared_ptr<const FPpfPatch>();
    const std::size_t slot = MoviePatchSlot(discNumber, movies == 2);
    if (!MoviePatchPaths[slot])
        return std::shared_ptr<const FPpfPatch>();
    // A patch is opened on first use and shared from then on. A failed open leaves the slot empty,
    // so the next call tries again.
    if (!MoviePatches[slot])
    {
        // Both sources refuse a link, so that a patch swapped for one since it was found is not read.
        const fs::path& path = *MoviePatchPaths[slot];
        auto source = OpenFileByteSource(path, EFileLinks::Refuse);
        if (!source)
            return MakeError("cannot open a movie patch: ", PathToText(path), ": ", source.Error());
        auto indexSource = OpenFileByteSource(path, EFileLinks::Refuse);
        if (!indexSource)
            return MakeError("cannot open a movie patch: ", PathToText(path), ": ", indexSource.Error());
        auto opened =
            OpenPpfPatch(std::move(source).Value(), std::move(indexSource).Value(), PathToText(path));
        if (!opened)
            return std::move(opened).Error();
        MoviePatches[slot] = std::move(opened).Value();
    }
    return MoviePatches[slot];
}

// When several executable entries serve the settings, the first in the table is used.
TResult<FBytes> FItalianTranslation::GetTranslatedExecutable(const FTranslationSettings& settings,
                                                             int discNumber) const
{
    const std::uint32_t bits = TranslationVariantBits(settings, discNumber);
    const auto found =
        std::find_if(Entries.begin(), Entries.end(),
                     [bits](const FXptEntry& entry)
                     { return entry.RecordNumber == XptExecutableRecord && Serves(entry, bits); });
    // An executable can be no larger than the console's memory holds; a larger entry is no executable.
    if (found == Entries.end() || found->Size > FBootExecutable::MaxFileBytes)
        return FError(NoExecutableError(discNumber));

    auto source = OpenFileByteSource(XptPath, EFileLinks::Refuse);
    if (!source)
        return std::move(source).Error();
    // The size limit checked above also bounds this allocation.
    FBytes bytes(static_cast<std::size_t>(found->Size));
    if ((*source)->ReadAt(found->Offset, bytes))
        return MakeError("cannot read the Italian translation's patch: ", PathToText(XptPath));
    return bytes;
}

// The files are listed as ranges of the patch file, not loaded, so the patch must stay at its path
// while they are in use.
std::vector<FModFile> FItalianTranslation::ListTranslationFiles(const FTranslationSettings& settings,
                                                                int discNumber) const
{
    const std::uint32_t bits = TranslationVariantBits(settings, discNumber);
    std::vector<FModFile> files;
    for (const FXptEntry& entry : Entries)
    {
        // The executable is left out here because ApplyItalianTranslation adds its own adjusted
        // copy under that record number.
        if (entry.RecordNumber == 0 || entry.RecordNumber == XptExecutableRecord || !Serves(entry, bits))
            continue;
        FModFile file;
        file.RecordNumber = entry.RecordNumber;
        file.FilePath = XptPath;
        file.Offset = entry.Offset;
        file.Length = entry.Size;
        files.push_back(std::move(file));
    }
    return files;
}

// Only an unreadable table makes this fail; a movie patch that is missing or not recognised just
// leaves its slot empty.
std::optional<FItalianTranslation> ReadXptPatch(const fs::path& path)
{
    auto source = OpenFileByteSource(path, EFileLinks::Refuse);
    if (!source)
        return std::nullopt;
    auto entries = ReadXptEntries(**source);
    if (!entries)
        return std::nullopt;

    FItalianTranslation translation;
    translation.XptPath = path;
    translation.Entries = std::move(*entries);
    // A bare file name has no parent path, and its folder is then the current one.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (const fs::path& file : ListFolder(folder, EFolderEntries::RegularFiles))
    {
        if (!HasLowerCaseExtension(file, ".ppf"))
            continue;
        const auto description = ReadMoviePatchDescription(file);
        if (!description)
            continue;
        auto& slot =
            translation.MoviePatchPaths[MoviePatchSlot(description->DiscNumber, description->JapaneseSound)];
        // Of two movie patches for the same slot, the first listed is kept.
        if (!slot)
            slot = file;
    }
    return translation;
}

// Looks exactly one folder deep, so a patch lying directly in the Mods folder is not found. A
// patch whose table cannot be read does not end the search.
std::optional<FItalianTranslation> FindItalianTranslation(const fs::path& modsFolder)
{
    for (const fs::path& folder : ListFolder(modsFolder, EFolderEntries::Directories))
        for (const fs::path& file : ListFolder(folder, EFolderEntries::RegularFiles))
        {
            if (!HasLowerCaseExtension(file, ".xpt"))
                continue;
            if (auto translation = ReadXptPatch(file))
                return translation;
        }
    return std::nullopt;
}

// Gives the first sector of the movies and the sector after the last, or {0, 0} when there are
// none. Record 0 holds the number of movies as a negative size: -3 means that records 1 to 3 are
// movies.
std::pair<std::uint32_t, std::uint32_t> MovieSectorRange(const FDiscFileIndex& index)
{
    const std::vector<FDiscFileRecord>& records = index.Records;
    if (records.empty() || records[0].Size >= 0)
        return {0, 0};
    // Widened before the sign is turned, as the lowest 32-bit value has no positive counterpart in
    // 32 bits.
    const std::uint64_t count = static_cast<std::uint64_t>(-static_cast<std::int64_t>(records[0].Size));
    // The count comes from the disc's data, so it is held to the records that exist.
    const std::uint64_t last = std::min<std::uint64_t>(count, records.size() - 1);
    std::optional<std::uint32_t> first;
    std::uint64_t end = 0;
    for (std::uint64_t i = 1; i <= last; ++i)
    {
        const FDiscFileRecord& record = records[static_cast<std::size_t>(i)];
        if (record.Size <= 0)
            continue;
        // The lowest start and the highest end are sought separately, so the records need not be
        // in sector order.
        first = std::min(first.value_or(record.StartSector), record.StartSector);
        end = std::max<std::uint64_t>(end, std::uint64_t{record.StartSector} +
                                               static_cast<std::uint64_t>(record.Size) /
                                                   FDiscFileIndex::MovieSectorBytes);
    }
    if (!first)
        return {0, 0};
    return {*first, static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX))};
}

// An empty result means either that the patch was applied or that the disc does not take it.
FOptionalError ApplyItalianTranslation(FIso9660& disc, int discNumber, FItalianTranslation& translation,
                                       const FTranslationSettings& settings,
                                       const FDiscCatalogues& catalogues)
{
    const FDiscIdentityCatalogue& identities =
        catalogues.Identities ? *catalogues.Identities : BuiltInDiscIdentityCatalogue();
    const FFileIndexCatalogue& layouts =
        catalogues.FileIndex ? *catalogues.FileIndex : BuiltInFileIndexCatalogue();

    // Only the releases built on the USA executable take the patch; every other disc plays as it is.
    const auto release = IdentifyDisc(disc, identities);
    if (!release || !release->TakesTranslationPatch)
        return std::nullopt;

    auto executable = ReadBootExecutable(disc);
    if (!executable)
        return std::move(executable).Error();
    auto index = FDiscFileIndex::Build(*executable, layouts);
    if (!index)
        return std::move(index).Error();

    auto translated = translation.GetTranslatedExecutable(settings, discNumber);
    if (!translated)
        return std::move(translated).Error();

    // The translated executable is built for one layout of the files; it is given this disc's own table so
    // that it finds every file where this disc keeps it.
    const FByteSpan table = executable->View(FDiscFileIndex::RecordsAddress, FDiscFileIndex::RecordsBytes);
    auto adjusted = ParsePsxExecutable(std::move(translated).Value());
    if (!adjusted || table.empty() ||
        !adjusted->Contains(FDiscFileIndex::RecordsAddress, FDiscFileIndex::RecordsBytes))
        return MakeError("the Italian translation's executable for disc ", discNumber,
                         " holds no file index");
    // Turns a memory address into a place in the file: the header comes first and is not part of
    // the loaded image. A table 0x2000 bytes above the load address lies at HeaderBytes + 0x2000.
    const std::uint64_t tableOffset = std::uint64_t{FBootExecutable::HeaderBytes} +
                                      (FDiscFileIndex::RecordsAddress - adjusted->LoadAddress);
    // The address test above goes by the loaded range; this one goes by the bytes really held, so
    // the copy below cannot write past their end.
    if (!RangeInside(adjusted->Bytes.size(), tableOffset, table.size()))
        return MakeError("the Italian translation's executable for disc ", discNumber,
                         " holds no file index");
    std::copy(table.begin(), table.end(), adjusted->Bytes.begin() + static_cast<std::ptrdiff_t>(tableOffset));

    std::vector<FModFile> files = translation.ListTranslationFiles(settings, discNumber);
    // This entry carries its bytes in memory, since the table just copied in makes it differ from
    // the patch file.
    FModFile executableFile;
    executableFile.RecordNumber = XptExecutableRecord;
    executableFile.Bytes = std::make_shared<const FBytes>(std::move(adjusted->Bytes));
    files.push_back(std::move(executableFile));

    // Fetched before the disc is touched, so a patch that cannot be opened leaves the disc as it
    // was.
    auto patch = translation.GetMoviePatch(discNumber, settings[3]);
    if (!patch)
        return std::move(patch).Error();

    disc.SetModFiles(MakeModFileMap(index->Records, discNumber, files, {0, 0, 0}));
    // A movie patch that does not match this disc is no error: the translation is used without it,
    // and the null patch set instead replaces one left by an earlier call.
    if (*patch && PpfBlockCheckMatches(**patch, disc))
    {
        const auto [first, end] = MovieSectorRange(*index);
        disc.SetMoviePatch(*patch, first, end);
    }
    else
        disc.SetMoviePatch(nullptr, 0, 0);
    return std::nullopt;
}

} // namespace Varnoth
