#include "tests/support/assets/GildedLedgerWriter.h"

namespace Varnoth::Test
{

std::filesystem::path WriteGildedLedgerSkeleton(const std::filesystem::path& folder, std::string_view)
{
    return folder / "gamefiles";
}
std::filesystem::path WriteRecordFile(const std::filesystem::path& gameFiles, std::string_view, std::int32_t,
                                      FByteSpan)
{
    return gameFiles;
}
std::string DigestOf(FByteSpan)
{
    return {};
}
FBytes MakeSubtitleExecutable(const std::vector<FSubtitleEntrySpec>&, std::uint32_t)
{
    return {};
}
std::string MovieTableDigestOf(FByteSpan)
{
    return {};
}

} // namespace Varnoth::Test
