// Feeds arbitrary bytes to the battle events' archive's parser. An archive that parses holds as many
// scripts as message tables, no overrides and text variant 0; one that does not says why.

#include "core/battle/BattleEventsArchive.h"

#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FBattleEventsArchive> archive = ParseBattleEventsArchive(FByteSpan(data, size));
    if (archive)
    {
        Check(archive->Scripts.size() == archive->Messages.size());
        Check(archive->Scripts.size() <= size / 8);
        Check(archive->OriginalMessages.empty() && archive->MessageOverrides.empty());
        Check(archive->TextVariant == 0);
    }
    else
    {
        Check(!archive.ErrorText().empty());
    }
    return 0;
}
