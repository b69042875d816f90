/*
 * Works out which release a disc is from the name and SHA-1 of its boot executable. IdentifyDisc
 * reads both from the disc and hands them to IdentifyRelease, which looks first for an exact
 * digest and then for a layout digest, one that ignores the stretches blanked by
 * ComputeLayoutDigest. The functions at the end answer questions about an identity without looking
 * at a disc.
 */
#include "core/disc/DiscIdentity.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/Iso9660.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t FileIndexAddress = 0x80010004;
// The blanked stretch ends at 0x80018004, just where the directory starts begin. File records can
// therefore differ between builds of one layout, but directory starts cannot.
constexpr std::uint32_t FileIndexBlankBytes = 0x8000;
constexpr std::uint32_t TextTailAddress = 0x8004EABC;

constexpr const char* UsaDisc1Executable = "QZRT_314.15";
constexpr const char* UsaDisc2Executable = "QZRT_314.16";
constexpr const char* JpnDisc1Executable = "QZPJ_271.82";
constexpr const char* JpnDisc2Executable = "QZPJ_271.83";

// Three bools stand side by side, and the compiler will not notice two of them swapped. Their
// order is patched, japaneseCommands, takesTranslationPatch.
FReleaseRow Row(EDiscIdentity identity, std::uint8_t disc, const char* title, bool patched,
                bool japaneseCommands, bool takesTranslationPatch, const char* executable)
{
    return FReleaseRow{FDiscRelease{identity, disc, title, patched, japaneseCommands, takesTranslationPatch},
                       executable, std::string()};
}

FDiscIdentityCatalogue MakeBuiltInCatalogue()
{
    using E = EDiscIdentity;
    FDiscIdentityCatalogue catalogue;
    // These rows are compared with the SHA-1 of the whole executable. Several share an executable
    // name, so the name alone never settles the release.
    catalogue.KnownReleases = {
        Row(E::UsaDisc1, 1, "Calderune (USA) Disc 1", false, false, true, UsaDisc1Executable),
        Row(E::UsaDisc2, 2, "Calderune (USA) Disc 2", false, false, true, UsaDisc2Executable),
        Row(E::UsaUndubDisc1, 1, "Calderune (USA undub) Disc 1", false, false, false, UsaDisc1Executable),
        Row(E::UsaUndubDisc2, 2, "Calderune (USA undub) Disc 2", false, false, false, UsaDisc2Executable),
        Row(E::JpnDisc1, 1, "Calderune (Japan) Disc 1", false, false, false, JpnDisc1Executable),
        Row(E::JpnDisc2, 2, "Calderune (Japan) Disc 2", false, false, false, JpnDisc2Executable),
        Row(E::UsaDisc1, 1, "Calderune (French translation) Disc 1", true, false, false, UsaDisc1Executable),
        Row(E::UsaDisc2, 2, "Calderune (French translation) Disc 2", true, false, false, UsaDisc2Executable),
        Row(E::UsaUndubDisc1, 1, "Calderune (French translation, Japanese voices) Disc 1", true, false, false,
            UsaDisc1Executable),
        Row(E::UsaUndubDisc2, 2, "Calderune (French translation, Japanese voices) Disc 2", true, false, false,
            UsaDisc2Executable),
    };
    // These rows are compared with the layout digest instead. Their executable names must also
    // occur in KnownReleases, because the name check looks only there and refuses other names
    // before this list is searched.
    catalogue.PatchedBuilds = {
        Row(E::UsaDisc1, 1, "Calderune (USA, patched) Disc 1", true, false, true, UsaDisc1Executable),
        Row(E::UsaDisc2, 2, "Calderune (USA, patched) Disc 2", true, false, true, UsaDisc2Executable),
        Row(E::UsaDisc1, 1, "Calderune (USA, patched, Japanese commands) Disc 1", true, true, true,
            UsaDisc1Executable),
        Row(E::UsaDisc2, 2, "Calderune (USA, patched, Japanese commands) Disc 2", true, true, true,
            UsaDisc2Executable),
    };
    return catalogue;
}

// A row's digest matches only a digest that is there: an unknown (empty) row digest matches nothing, and
// neither does the empty layout digest of an executable too short to have one.
bool DigestMatches(const FReleaseRow& row, std::string_view digest)
{
    return !row.Digest.empty() && !digest.empty() && row.Digest == digest;
}

bool AnyRowNamed(const std::vector<FReleaseRow>& rows, std::string_view name)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const FReleaseRow& row) { return row.ExecutableName == name; });
}

FError NotSupported(std::string_view name)
{
    return MakeError("not a supported disc (boot executable ", name, ")");
}

} // namespace

const FDiscIdentityCatalogue& BuiltInDiscIdentityCatalogue()
{
    static const FDiscIdentityCatalogue catalogue = MakeBuiltInCatalogue();
    return catalogue;
}

TResult<FDiscRelease> IdentifyDisc(const FIso9660& disc, const FDiscIdentityCatalogue& catalogue)
{
    // The name comes from the disc first because it selects the file to read, and it is enough to
    // turn away an unknown disc.
    TResult<std::string> name = ReadBootExecutableName(disc);
    if (name.HasError())
        return std::move(name).Error();
    // An executable that no release has is not read at all.
    if (!AnyRowNamed(catalogue.KnownReleases, *name))
        return NotSupported(*name);
    TResult<FBytes> bytes = ReadBootExecutableFile(disc, *name);
    if (bytes.HasError())
        return std::move(bytes).Error();
    return IdentifyRelease(*name, *bytes, catalogue);
}

TResult<FDiscRelease> IdentifyRelease(std::string_view executableName, FByteSpan executable,
                                      const FDiscIdentityCatalogue& catalogue)
{
    // Covers the whole file, header included, so a single changed byte leaves only the layout
    // comparison further down.
    const std::string digest = Sha1ToHex(ComputeSha1(executable));
    for (const FReleaseRow& row : catalogue.KnownReleases)
        if (row.ExecutableName == executableName && DigestMatches(row, digest))
            return row.Release;

    // IdentifyDisc has already made this check, but a direct caller has not. It also keeps the two
    // errors apart: an unknown executable, and an unknown release of a known one.
    if (!AnyRowNamed(catalogue.KnownReleases, executableName))
        return NotSupported(executableName);

    const std::string layout = ComputeLayoutDigest(executable);
    for (const FReleaseRow& row : catalogue.PatchedBuilds)
        if (row.ExecutableName == executableName && DigestMatches(row, layout))
            return row.Release;
    // The digest in the message is that of the whole file, the value to compare with a
    // KnownReleases row.
    return MakeError(executableName, " is a supported disc, but this release of it is not (executable ",
                     digest, ")");
}

std::string ComputeLayoutDigest(FByteSpan executable)
{
    // Parsing gets its own copy of the bytes, so the blanking below leaves the caller's data
    // alone.
    TResult<FBootExecutable> parsed = ParsePsxExecutable(FBytes(executable.begin(), executable.end()));
    if (parsed.HasError())
        return std::string();
    FBootExecutable& exe = *parsed;
    // This has to come before the offsets are worked out: with a load address above either
    // constant, the unsigned subtraction would wrap. It also puts the tail's start before the end
    // of the text, so the second fill never gets a reversed range.
    if (!exe.Contains(FileIndexAddress, FileIndexBlankBytes) || !exe.Contains(TextTailAddress, 4))
        return std::string();

    // Both stretches lie inside the loaded text (Contains), which lies inside the bytes.
    FBytes& copy = exe.Bytes;
    // A file offset is the header size plus the distance from the load address. Loaded at
    // 0x80010000, the index lies 4 bytes into the text and the tail 0x3EABC bytes into it.
    const std::uint64_t indexOffset =
        std::uint64_t{FBootExecutable::HeaderBytes} + (FileIndexAddress - exe.LoadAddress);
    const std::uint64_t tailOffset =
        std::uint64_t{FBootExecutable::HeaderBytes} + (TextTailAddress - exe.LoadAddress);
    const std::uint64_t textEnd = std::uint64_t{FBootExecutable::HeaderBytes} + exe.LoadedLength;
    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(indexOffset), FileIndexBlankBytes,
                std::uint8_t{0});
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(tailOffset),
              copy.begin() + static_cast<std::ptrdiff_t>(textEnd), std::uint8_t{0});
    // The header and the text between the two blanked stretches still count, so a change there
    // gives another layout.
    return Sha1ToHex(ComputeSha1(copy));
}

std::string_view GetIdentityName(EDiscIdentity identity)
{
    // There is no default case, so a compiler can warn about an enumerator without a name here. A
    // value outside the enumerators falls through to the empty view.
    switch (identity)
    {
    case EDiscIdentity::UsaDisc1:
        return "usa.disc1";
    case EDiscIdentity::UsaDisc2:
        return "usa.disc2";
    case EDiscIdentity::UsaUndubDisc1:
        return "usa.undub.disc1";
    case EDiscIdentity::UsaUndubDisc2:
        return "usa.undub.disc2";
    case EDiscIdentity::JpnDisc1:
        return "jpn.disc1";
    case EDiscIdentity::JpnDisc2:
        return "jpn.disc2";
    }
    return std::string_view();
}

// Takes the raw number, so it depends on how the identities are numbered. Anything other than 1, 3
// or 5 counts as disc 1, numbers above 5 included.
std::uint8_t DiscNumberOfIdentity(std::uint8_t identity)
{
    return identity == 1 || identity == 3 || identity == 5 ? 2 : 1;
}

// Folds 2 onto 0 and 3 onto 1, which keeps the disc number the same; other values pass through, so
// a second call changes nothing.
std::uint8_t BaseDiscIdentity(std::uint8_t identity)
{
    if (identity == 2)
        return 0;
    if (identity == 3)
        return 1;
    return identity;
}

// Accepts 0 to 3. Identities 4 and 5 are refused although DiscNumberOfIdentity gives them a disc
// number.
bool IsPlayableIdentity(std::uint8_t identity)
{
    return identity < 4;
}

} // namespace Varnoth
