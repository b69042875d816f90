#pragma once

// Which release of the game a disc holds. The system plays only releases whose data it knows, so every
// disc is identified before it is used: by the name of its boot executable and the SHA-1 digest of that
// executable. Fan-patched builds are recognised either by the digest of the whole executable or, for
// builds whose file layout moved, by the layout digest: the digest of the executable with the file index
// records and the data at the end of its text blanked out.
//
// The digests are data that only the real discs hold. They live in a catalogue that the identification
// receives; the built-in catalogue has every row with an empty digest, and an empty digest matches
// nothing, so an unknown disc is reported as a release that is not supported.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;

// The disc releases the system knows. The undubbed USA discs are the USA discs with the Japanese voices;
// they play as the USA release does. The Japanese discs are read for asset export only.
enum class EDiscIdentity : std::uint8_t
{
    UsaDisc1 = 0,
    UsaDisc2 = 1,
    UsaUndubDisc1 = 2,
    UsaUndubDisc2 = 3,
    JpnDisc1 = 4,
    JpnDisc2 = 5,
};

// What the identification tells of a recognised release.
struct FDiscRelease
{
    EDiscIdentity Identity = EDiscIdentity::UsaDisc1;
    std::uint8_t DiscNumber = 1;
    const char* Title = ""; // static text
    // A fan-patched build; the games-folder scan prefers it over the plain release of the same identity.
    bool Patched = false;
    // The build uses the Japanese command buttons.
    bool JapaneseCommands = false;
    // The fan translation patch may be applied to this release; it is skipped for all others.
    bool TakesTranslationPatch = false;
};

// One row of a release table: the release, the boot executable's name (the path that SYSTEM.CNF names)
// and a SHA-1 digest as 40 lowercase hexadecimal characters. An empty digest matches nothing.
struct FReleaseRow
{
    FDiscRelease Release;
    std::string ExecutableName;
    std::string Digest;
};

struct FDiscIdentityCatalogue
{
    // Searched in order; the digest is that of the whole executable file.
    std::vector<FReleaseRow> KnownReleases;
    // Searched in order when no known release matched; the digest is the layout digest.
    std::vector<FReleaseRow> PatchedBuilds;
};

// The ten known releases and the four patched builds, every digest empty (the values are not part of
// this program).
const FDiscIdentityCatalogue& BuiltInDiscIdentityCatalogue();

// Identifies the disc (opened, with its tree) by its boot executable.
TResult<FDiscRelease> IdentifyDisc(const FIso9660& disc,
                                   const FDiscIdentityCatalogue& catalogue = BuiltInDiscIdentityCatalogue());

// Identifies a release from its executable's name and bytes.
TResult<FDiscRelease>
IdentifyRelease(std::string_view executableName, FByteSpan executable,
                const FDiscIdentityCatalogue& catalogue = BuiltInDiscIdentityCatalogue());

// The layout digest: the SHA-1, as lowercase hex, of the whole file with the 32,768 bytes from console
// address 0x80010004 and every byte from 0x8004EABC to the end of the loaded text set to zero. Empty when
// the bytes are not a PS-X EXE or its loaded text does not hold both stretches' starts.
std::string ComputeLayoutDigest(FByteSpan executable);

// "usa.disc1" ... "jpn.disc2"; empty for any other value.
std::string_view GetIdentityName(EDiscIdentity identity);

// 2 for identities 1, 3 and 5; 1 for every other value.
std::uint8_t DiscNumberOfIdentity(std::uint8_t identity);
inline std::uint8_t DiscNumberOfIdentity(EDiscIdentity identity)
{
    return DiscNumberOfIdentity(static_cast<std::uint8_t>(identity));
}

// The identity with the undubbed discs folded onto the USA ones (0 for 0 and 2, 1 for 1 and 3); 4 to 255
// unchanged. Per-release tables and sound banks are chosen by it.
std::uint8_t BaseDiscIdentity(std::uint8_t identity);
inline EDiscIdentity BaseDiscIdentity(EDiscIdentity identity)
{
    return static_cast<EDiscIdentity>(BaseDiscIdentity(static_cast<std::uint8_t>(identity)));
}

// The row of a per-release table whose Release is the release that the identity folds onto, or null.
template <class TRow>
const TRow* FindReleaseRow(const std::vector<TRow>& rows, EDiscIdentity identity) noexcept
{
    const EDiscIdentity base = BaseDiscIdentity(identity);
    for (const TRow& row : rows)
        if (row.Release == base)
            return &row;
    return nullptr;
}

// The row of a table whose two USA discs share their values, once for each disc (the undubbed discs fold
// onto them).
template <class TRow> std::vector<TRow> RowsForBothUsaDiscs(TRow row)
{
    std::vector<TRow> rows;
    row.Release = EDiscIdentity::UsaDisc1;
    rows.push_back(row);
    row.Release = EDiscIdentity::UsaDisc2;
    rows.push_back(row);
    return rows;
}

// True for the USA and undubbed USA discs (values below 4).
bool IsPlayableIdentity(std::uint8_t identity);
inline bool IsPlayableIdentity(EDiscIdentity identity)
{
    return IsPlayableIdentity(static_cast<std::uint8_t>(identity));
}

} // namespace Varnoth
