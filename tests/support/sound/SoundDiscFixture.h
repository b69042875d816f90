#pragma once

// A game disc for the sound session: its boot executable carries the sound driver's tables at their
// console addresses, and a release catalogue of the fixture's own names the executable's digest as the
// release the test asks for.

#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <memory>

namespace Varnoth::Test
{

struct FSoundDisc
{
    FIso9660 Disc;
    FDiscIdentityCatalogue Identities;

    // The options that start a session on this disc with its catalogue.
    FSoundSessionOptions Options() const
    {
        FSoundSessionOptions options;
        options.Identities = &Identities;
        return options;
    }
};

// A disc recognised as `identity` (its catalogue row's name taken as the executable's), with the tables
// (or, without them, an executable whose text ends before their addresses).
std::unique_ptr<FSoundDisc> MakeSoundDisc(EDiscIdentity identity = EDiscIdentity::UsaDisc1,
                                          bool withTables = true,
                                          const FSoundDriverTableBuilder& tables = FullDriverTables());

} // namespace Varnoth::Test
