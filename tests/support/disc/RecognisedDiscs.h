#pragma once

// Fixture discs that the scan recognises as the game's releases: each is a small game disc whose boot
// executable carries a marker word at 0x80030000 (so that every release has its own digest) and two
// indexed files of directory 1, and a release table that knows their digests (the built-in one knows
// none), with the layout digest of a patched build of disc 1 of the USA release.

#include "core/disc/DiscIdentity.h"
#include "core/disc/GamesFolderScan.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Varnoth::Test
{

inline constexpr const char* UsaDisc1Exe = "QZRT_314.15";
inline constexpr const char* UsaDisc2Exe = "QZRT_314.16";
inline constexpr const char* JpnDisc1Exe = "QZPJ_271.82";

// The marker words of the releases the table knows.
enum EMarker : std::uint32_t
{
    UsaOne = 1,     // disc 1 of the USA release
    UsaTwo = 2,     // disc 2 of the USA release
    JapanOne = 5,   // disc 1 of the Japanese release
    PatchedOne = 11 // a patched build of disc 1 of the USA release
};

// A fixture disc booting the executable, which carries the marker.
FGameDiscBuilder MakeGameDisc(const char* executable, std::uint32_t marker);

// The built-in release table with the digests of the discs built with EMarker's words filled in.
const FDiscIdentityCatalogue& FixtureReleases();

// The fixture releases with the built-in file index tables.
FDiscCatalogues FixtureCatalogues();

// Writes the disc as a raw image and its cue sheet ("<name>.bin", "<name>.cue") below the folder; the
// sheet's path.
std::filesystem::path WriteBinCue(const FTempFolder& folder, const std::string& name,
                                  const FGameDiscBuilder& disc);

} // namespace Varnoth::Test
