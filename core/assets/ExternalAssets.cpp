#include "core/assets/ExternalAssets.h"

#include "core/assets/AssetPaths.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Path.h"

#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// A relative path as messages show it: "/" separators on every system.
std::string GenericText(const fs::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Whether anything exists under the path (links followed); an inspection that fails for another reason
// than a missing name gives the prefix followed by the system's message.
TResult<bool> Exists(const fs::path& path, const char* errorPrefix)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
    {
        if (error == std::errc::no_such_file_or_directory)
            return false;
        return MakeError(errorPrefix, SystemErrorText(error));
    }
    return status.type() != fs::file_type::not_found;
}

} // namespace

FExternalAssets::FExternalAssets(fs::path root, std::vector<FDiscAssetEntry> entries,
                                 std::map<std::uint32_t, FDiscAssetEntry> movieTable, const FIso9660& disc,
                                 std::string manifest)
    : Root(std::move(root)), Entries(std::move(entries)), MovieTable(std::move(movieTable)), Disc(disc),
      Manifest(std::move(manifest))
{
    // The copy reads the image itself: the disc's own attachments (these assets among them) stay behind.
    Disc.SetExternalAssets(nullptr);
    Disc.SetModFiles(nullptr);
    Disc.SetMoviePatch(nullptr, 0, 0);
}

FExternalAssets::FExternalAssets(fs::path root, std::vector<FDiscAssetEntry> entries,
                                 std::map<std::uint32_t, FDiscAssetEntry> movieTable)
    : FExternalAssets(std::move(root), std::move(entries), std::move(movieTable),
                      FIso9660(std::make_shared<FMemoryByteSource>(FBytes()), CdUserDataBytes, 0),
                      std::string())
{
}

bool FExternalAssets::IsInUse() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return InUse;
}

void FExternalAssets::SetInUse(bool inUse)
{
    // The byte sources are released outside the lock.
    std::map<std::uint32_t, std::shared_ptr<const IByteSource>> forgotten;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (inUse != InUse)
            forgotten.swap(OpenedMovies);
        InUse = inUse;
    }
}

void FExternalAssets::SetFontSheet(std::shared_ptr<const FMesFontSheet> fontSheet)
{
    const std::lock_guard<std::mutex> guard(Lock);
    FontSheet.swap(fontSheet);
}

void FExternalAssets::SetMessageOverrides(std::shared_ptr<const FMessageOverrides> overrides)
{
    const std::lock_guard<std::mutex> guard(Lock);
    MessageOverrides.swap(overrides);
}

std::shared_ptr<const FMesFontSheet> FExternalAssets::GetFontSheet() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return InUse ? FontSheet : nullptr;
}

std::shared_ptr<const FMessageOverrides> FExternalAssets::GetMessageOverrides() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return InUse ? MessageOverrides : nullptr;
}

void FExternalAssets::SetMusicReplacements(std::shared_ptr<const FMusicReplacementMap> replacements)
{
    const std::lock_guard<std::mutex> guard(Lock);
    MusicReplacements.swap(replacements);
}

std::shared_ptr<const FMusicReplacementMap> FExternalAssets::GetMusicReplacements() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return MusicReplacements;
}

TResult<std::optional<FBytes>> FExternalAssets::FindMusic(std::uint64_t songKey) const
{
    // The map is taken under the lock and read outside it: it never changes once built.
    std::shared_ptr<const FMusicReplacementMap> replacements;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (InUse)
            replacements = MusicReplacements;
    }
    if (!replacements)
        return std::optional<FBytes>();
    return ReadMusicReplacement(*replacements, songKey);
}

TResult<std::optional<FBytes>> FExternalAssets::ReadFile(const FDiscFileRecord& record) const
{
    if (!IsInUse())
        return std::optional<FBytes>();

    // Two records may start at the same sector; the declared size tells them apart.
    const FDiscAssetEntry* entry = nullptr;
    for (const FDiscAssetEntry& candidate : Entries)
    {
        if (candidate.StartSector == record.StartSector && candidate.DeclaredBytes == record.Size)
        {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr)
        return std::optional<FBytes>();

    const TResult<bool> allowed = CheckAssetPath(Root, entry->RelativePath, true);
    if (allowed.HasError())
        return allowed.Error();
    if (!allowed.Value())
        return std::optional<FBytes>(); // no usable folder: the disc's own file is read

    const fs::path fullPath = Root / entry->RelativePath;
    const TResult<bool> exists = Exists(fullPath, "cannot inspect external asset: ");
    if (exists.HasError())
        return exists.Error();
    if (!exists.Value())
        return std::optional<FBytes>();

    TResult<std::unique_ptr<FFileByteSource>> opened = OpenFileByteSource(fullPath);
    if (opened.HasError())
        return std::move(opened).Error();
    const std::unique_ptr<FFileByteSource>& source = opened.Value();
    const std::uint64_t size = source->Size();
    if (size == 0 || size % CdUserDataBytes != 0 || size > MaxFileBytes)
        return MakeError("external asset has an invalid size: ", PathToText(fullPath));

    FBytes bytes(static_cast<std::size_t>(size));
    if (FOptionalError error = source->ReadAt(0, bytes))
        return MakeError("cannot read external asset: ", PathToText(fullPath), ": ", *error);
    return std::optional<FBytes>(std::move(bytes));
}

TResult<std::shared_ptr<const IByteSource>>
FExternalAssets::OpenMovieReplacement(std::uint32_t startSector, const FDiscAssetEntry& movie) const
{
    if (const auto found = OpenedMovies.find(startSector); found != OpenedMovies.end())
        return found->second;

    // A movie without a usable file is remembered as having none, so that its sectors do not look at the
    // folder again until the switch changes. Errors are not remembered: the next read tries again.
    const TResult<bool> allowed = CheckAssetPath(Root, movie.RelativePath, true);
    if (allowed.HasError())
        return allowed.Error();
    if (!allowed.Value())
    {
        OpenedMovies.emplace(startSector, nullptr);
        return std::shared_ptr<const IByteSource>();
    }

    const fs::path fullPath = Root / movie.RelativePath;
    const TResult<bool> exists = Exists(fullPath, "cannot inspect movie replacement: ");
    if (exists.HasError())
        return exists.Error();
    if (!exists.Value())
    {
        OpenedMovies.emplace(startSector, nullptr);
        return std::shared_ptr<const IByteSource>();
    }

    TResult<std::unique_ptr<FFileByteSource>> opened = OpenFileByteSource(fullPath);
    if (opened.HasError())
        return std::move(opened).Error();
    if (opened.Value()->Size() != movie.StoredBytes)
        return MakeError("movie replacement has an invalid sector count: ", GenericText(movie.RelativePath));

    std::shared_ptr<const IByteSource> source = std::move(opened).Value();
    OpenedMovies.emplace(startSector, source);
    return source;
}

TResult<bool> FExternalAssets::ReadSectors(std::uint32_t sector, FMutableByteSpan span) const
{
    std::shared_ptr<const IByteSource> source;
    std::uint64_t offset = 0;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (!InUse)
            return false;

        // The movie with the greatest start sector not above the sector.
        auto movie = MovieTable.upper_bound(sector);
        if (movie == MovieTable.begin())
            return false;
        --movie;

        // The sector is the movie's when its bytes begin inside the movie's stored bytes. The product is
        // formed in 64 bits, and one that would not fit lies past any movie.
        const std::uint64_t length = span.size();
        const std::uint64_t index = std::uint64_t{sector} - movie->first;
        if (length == 0)
            return false;
        if (index != 0 && length > std::numeric_limits<std::uint64_t>::max() / index)
            return false;
        offset = length * index;
        if (offset >= movie->second.StoredBytes)
            return false;

        TResult<std::shared_ptr<const IByteSource>> opened =
            OpenMovieReplacement(movie->first, movie->second);
        if (opened.HasError())
            return std::move(opened).Error();
        source = std::move(opened).Value();
    }

    if (!source)
        return false;
    // The read itself runs outside the lock; the file source serialises its own reads.
    if (FOptionalError error = source->ReadAt(offset, span))
        return MakeError("cannot read movie replacement: ", *error);
    return true;
}

} // namespace Varnoth
