#include "tests/support/sound/SoundDiscFixture.h"

#include "core/base/Checksums.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

std::unique_ptr<FSoundDisc> MakeSoundDisc(EDiscIdentity identity, bool withTables,
                                          const FSoundDriverTableBuilder& tables)
{
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    FReleaseRow* row = nullptr;
    for (FReleaseRow& known : catalogue.KnownReleases)
        if (known.Release.Identity == identity && !known.Release.Patched && !row)
            row = &known;
    if (!row)
        throw std::invalid_argument("no catalogue row for the identity");

    FGameDiscBuilder builder(row->ExecutableName);
    // Without the tables the text ends before the first of them, as in an executable of another program.
    builder.Executable() =
        FGameExecutableBuilder(GameLoadAddress, withTables ? SoundDriverTextBytes : GameTextBytes);
    if (withTables)
        tables.WriteTo(builder.Executable());
    row->Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
    TResult<FIso9660> disc = OpenMemoryDisc(builder.BuildUserData());
    if (!disc)
        throw std::runtime_error("fixture disc does not open: " + std::string(disc.ErrorText()));
    return std::make_unique<FSoundDisc>(FSoundDisc{std::move(disc).Value(), std::move(catalogue)});
}

} // namespace Varnoth::Test
