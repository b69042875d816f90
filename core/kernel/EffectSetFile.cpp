/*
 * Reads one numbered file of a disc directory and moves its bytes into the seds parser, handing
 * back a failed read's error without parsing.
 */
#include "core/kernel/EffectSetFile.h"

#include "core/disc/GameFile.h"

#include <utility>

namespace Varnoth
{

TResult<FSoundSequence> LoadSedsFile(const FIso9660& disc, const FDiscFileIndex& index,
                                     std::int32_t directory, std::int32_t file)
{
    TResult<FBytes> bytes = ReadGameFile(disc, index, directory, file);
    if (!bytes)
        return std::move(bytes).Error();
    return ParseSedsFile(std::move(*bytes));
}

} // namespace Varnoth
