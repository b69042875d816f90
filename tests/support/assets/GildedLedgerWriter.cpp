/*
 * Writes the folders, record files and executables of a fan build for tests, and works out digests
 * of them. Files go through one helper that makes missing folders and throws when writing fails.
 * The executable's maker and the digest's reader share one address and size for the movie table,
 * so a test can build an executable and then ask for the digest its catalogue should list.
 */
#include "tests/support/assets/GildedLedgerWriter.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

namespace
{

// The table runs from 0x800107AC up to, but not including, 0x80010A54.
constexpr std::uint32_t MovieTableAddress = 0x800107AC;
constexpr std::uint32_t MovieTableBytes = 680;

// An existing file is replaced. A file that could not be opened also ends in the exception,
// because writing to a failed stream leaves it failed.
void WriteFixtureFile(const std::filesystem::path& path, FByteSpan bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write a fan build fixture file");
}

// Fixed, non-zero bytes standing for the build's movie table.
FBytes MovieTableBytesOfFixture()
{
    FBytes table(MovieTableBytes);
    // Setting the lowest bit makes each byte odd and so never zero: the first is 7, the second 20
    // | 1 = 21.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>((i * 13 + 7) | 1);
    return table;
}

} // namespace

std::filesystem::path WriteGildedLedgerSkeleton(const std::filesystem::path& folder, std::string_view version)
{
    const std::string readme = "# Gilded Ledger\n### Version " + std::string(version) +
                               "\n\nA fan build of the game: copy this folder into Mods.\n";
    WriteFixtureFile(folder / "README.md",
                     FByteSpan(reinterpret_cast<const std::uint8_t*>(readme.data()), readme.size()));
    const std::filesystem::path gameFiles = folder / "gamefiles";
    std::filesystem::create_directories(gameFiles / "bug_fix1");
    std::filesystem::create_directories(gameFiles / "script1");
    return gameFiles;
}

std::filesystem::path WriteRecordFile(const std::filesystem::path& gameFiles, std::string_view set,
                                      std::int32_t record, FByteSpan bytes)
{
    // Four digits are the least, not the most: 7 becomes "0007" and 12345 stays "12345". The
    // buffer has room for the longest 32-bit number with its sign.
    char name[16] = {};
    std::snprintf(name, sizeof(name), "%04d", static_cast<int>(record));
    const std::filesystem::path path = gameFiles / std::filesystem::path(set) / name;
    WriteFixtureFile(path, bytes);
    return path;
}

std::string DigestOf(FByteSpan bytes)
{
    return Sha1ToHex(ComputeSha1(bytes));
}

FBytes MakeSubtitleExecutable(const std::vector<FSubtitleEntrySpec>& entries, std::uint32_t frameBase)
{
    FGameExecutableBuilder builder;
    builder.SetMovieFrameBase(frameBase);
    for (const FSubtitleEntrySpec& entry : entries)
        builder.AddSubtitleEntry(entry);
    // The table does not depend on the entries or the frame base, so executables made with
    // different subtitles share one table digest.
    builder.Write(MovieTableAddress, MovieTableBytesOfFixture());
    return builder.Build();
}

std::string MovieTableDigestOf(FByteSpan executable)
{
    // Bytes that do not parse, or an image that does not hold the whole table, give an empty
    // string rather than the digest of nothing, so a failure cannot pass for a real digest.
    TResult<FBootExecutable> parsed = ParsePsxExecutable(FBytes(executable.begin(), executable.end()));
    if (!parsed)
        return {};
    const FByteSpan table = parsed->View(MovieTableAddress, MovieTableBytes);
    return table.empty() ? std::string() : DigestOf(table);
}

} // namespace Varnoth::Test
