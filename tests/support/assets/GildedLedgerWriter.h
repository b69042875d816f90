#pragma once

// Fan build folders for fixtures: the folder "GildedLedger" with its README and "gamefiles", file sets of
// record files, the build's subtitle executables and subtitle files, and the digests a test's catalogue
// gives for its own files.

#include "core/base/Bytes.h"
#include "core/disc/MovieSubtitles.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// Makes a build that is recognised below `folder` (the folder itself is the build's "GildedLedger"): a
// README with the version line "### Version " + version, and "gamefiles" with the sets "bug_fix1" and
// "script1". The "gamefiles" path.
std::filesystem::path WriteGildedLedgerSkeleton(const std::filesystem::path& folder,
                                                std::string_view version = "1.0");

// Writes gamefiles/<set>/<record as "%04d"> and returns its path; `set` may hold a "/" ("vexta_gl/default").
std::filesystem::path WriteRecordFile(const std::filesystem::path& gameFiles, std::string_view set,
                                      std::int32_t record, FByteSpan bytes);

// The SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string DigestOf(FByteSpan bytes);

// A boot executable of the build for a disc's "sub_executable" folder: a PS-X EXE holding the movie table
// at 0x800107AC (whose digest MovieTableDigestOf gives) and the subtitle entries.
FBytes MakeSubtitleExecutable(const std::vector<FSubtitleEntrySpec>& entries, std::uint32_t frameBase = 1);
// The digest of that executable's movie table, for a test's catalogue.
std::string MovieTableDigestOf(FByteSpan executable);

} // namespace Varnoth::Test
