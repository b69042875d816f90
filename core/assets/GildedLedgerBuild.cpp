#include "core/assets/GildedLedgerBuild.h"

namespace Varnoth
{

const FGildedLedgerDigests& BuiltInGildedLedgerDigests()
{
    static const FGildedLedgerDigests digests;
    return digests;
}
std::optional<FGildedLedgerBuild>
ReadGildedLedgerBuild(const std::filesystem::path&, const FGildedLedgerDigests&, const FMovieTableCatalogue&)
{
    return std::nullopt;
}
std::string ReadGildedLedgerVersion(const std::filesystem::path&)
{
    return {};
}
bool FileMatchesDigest(const std::filesystem::path&, std::string_view)
{
    return false;
}
std::filesystem::path RecordFileName(const std::filesystem::path& folder, std::int32_t)
{
    return folder;
}
std::optional<std::int32_t> ParseRecordNumber(const std::filesystem::path&)
{
    return std::nullopt;
}
void AddRecordFiles(const std::filesystem::path&, std::map<std::int32_t, FModFile>&) {}
void AddRecordFilesOutsideArenaRecords(const std::filesystem::path&, std::map<std::int32_t, FModFile>&) {}
std::optional<FGildedLedgerSubtitles> ReadGildedLedgerSubtitles(const std::filesystem::path&, int,
                                                                const FMovieTableCatalogue&)
{
    return std::nullopt;
}
bool GildedLedgerPartyInUse(const FGildedLedgerBuild&, const FGildedLedgerSettings&)
{
    return false;
}
bool GildedLedgerArenaKnown(const FGildedLedgerBuild&, std::uint8_t, bool)
{
    return false;
}
std::uint8_t GildedLedgerArenaMode(const FGildedLedgerBuild&, const FGildedLedgerSettings&)
{
    return 0;
}
std::vector<FModFile> ListGildedLedgerFiles(const FGildedLedgerBuild&, const FGildedLedgerSettings&, int)
{
    return {};
}
FModFileMap::FOptionBytes GildedLedgerFeatures(const FGildedLedgerBuild&, std::span<const FModFile>,
                                               const FGildedLedgerSettings&)
{
    return {};
}
TResult<FMovieSubtitleTrack> LoadGildedLedgerMovieSubtitles(const FGildedLedgerSubtitles&,
                                                            const FMovieSubtitleEntry&)
{
    return MakeError("not yet");
}

} // namespace Varnoth
