/*
 * Answers for a map from the loaded data alone: its number passes through unchanged, and its event
 * scripts are parsed, then patched according to the context's fix switches.
 */
#include "core/field/FieldMapSources.h"

#include "core/field/FieldMap.h"

namespace Varnoth
{

std::int32_t FBuiltInMapSources::BaseMapOf(std::int32_t map, const FStoryMapContext&) const
{
    return map;
}

TResult<FEventScripts> FBuiltInMapSources::ApplyFieldMapAdditions(std::int32_t map, FFieldMap& loaded,
                                                                  const FIso9660*, const FDiscFileIndex*,
                                                                  const FStoryMapContext& context,
                                                                  std::vector<FUnappliedMapSource>&) const
{
    TResult<FEventScripts> scripts = ParseEventScripts(loaded.EventScripts);
    // The fixes below dereference the result, so a failed parse must leave first; the caller gets
    // this fixed text instead of the parser's own error.
    if (!scripts)
        return FError("its scripts, sprite files or messages cannot be read");
    ApplyBuiltInMapFixes(map, *scripts, context.FixFlags);
    return scripts;
}

} // namespace Varnoth
