#pragma once

// What the field asks of the player's map sources when it enters a map: which disc map to load for map
// N, and the map's event scripts with the built-in fixes and the sources' changes applied. The story
// packs' library answers through IFieldMapSources; without it the built-in answer loads map N and parses
// its scripts with the built-in fixes alone.

#include "core/base/Result.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

class FDiscFileIndex;
class FIso9660;
class IStoryPacks;
struct FFieldMap;

// What the field hands over with a map: the story packs in force (none: null), the fix switches, and
// whether documents of the second disc's story may apply.
struct FStoryMapContext
{
    const IStoryPacks* Packs = nullptr;
    std::array<std::uint8_t, FieldFixFlagCount> FixFlags{};
    bool SecondDisc = false;
};

// A map source that was found for the map but written for other script bytes than the disc's.
struct FUnappliedMapSource
{
    std::string Name;
    std::optional<std::int32_t> Map; // the map it names, when it names one
};

class IFieldMapSources
{
  public:
    virtual ~IFieldMapSources() = default;
    // The disc map whose archive and texture stream the field loads for map N.
    virtual std::int32_t BaseMapOf(std::int32_t map, const FStoryMapContext& context) const = 0;
    // The map's event scripts as the field runs them; the loaded map may change in place (its scripts,
    // messages and encounters). Sources that do not fit are appended to `unapplied`.
    virtual TResult<FEventScripts>
    ApplyFieldMapAdditions(std::int32_t map, FFieldMap& loaded, const FIso9660* disc,
                           const FDiscFileIndex* index, const FStoryMapContext& context,
                           std::vector<FUnappliedMapSource>& unapplied) const = 0;
};

// Without map sources: map N itself, and its scripts parsed with the built-in fixes; "its scripts, sprite
// files or messages cannot be read" when the section does not parse.
class FBuiltInMapSources final : public IFieldMapSources
{
  public:
    std::int32_t BaseMapOf(std::int32_t map, const FStoryMapContext& context) const override;
    TResult<FEventScripts> ApplyFieldMapAdditions(std::int32_t map, FFieldMap& loaded, const FIso9660* disc,
                                                  const FDiscFileIndex* index,
                                                  const FStoryMapContext& context,
                                                  std::vector<FUnappliedMapSource>& unapplied) const override;
};

} // namespace Varnoth
