#pragma once

// What the console context needs of the areas above the kernel. Those areas link the kernel, so the
// kernel declares here the little it calls or holds of them, each area implements its own part, and
// tests fake them (tests/support/kernel/FakeConsoleServices.h):
//   - the disc data read once per run: the field's drawing tables and movie cues, the battle files and the
//     arena files, each read by a loader that CreateConsole runs in that order and owned by the context;
//   - the story packs and their contents (the disc's text of the story, the Disc 2 expansions), asked
//     five questions and for the list of their expansions, each of which tells what the Menu lists of it;
//   - the fan build's movie subtitles;
//   - the disc provider, which opens a disc that the game asks for;
//   - the menu program factory and the shell's service objects, which the context only holds.

#include "core/assets/ModState.h"
#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/MovieSubtitles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;
class FConsoleContext;
class IGameProgram;

// A disc and its file index, neither owned; both null when not given.
struct FDiscSources
{
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* Index = nullptr;

    bool Given() const noexcept { return Disc != nullptr && Index != nullptr; }
    friend bool operator==(const FDiscSources&, const FDiscSources&) = default;
};

// The field's drawing tables of the release (the field drawing reads them).
class IFieldDrawingTables
{
  public:
    virtual ~IFieldDrawingTables() = default;
};

// One sound-effect cue of a field movie (8 bytes on the disc): the effect of the movie's effect set that
// starts once the movie reaches the frame, on the channel.
struct FFieldMovieCue
{
    std::uint16_t Frame = 0;
    std::uint8_t EffectIndex = 0;
    std::uint8_t Byte = 0;
    std::int32_t Channel = 0;

    friend bool operator==(const FFieldMovieCue&, const FFieldMovieCue&) = default;
};

// The cues of the field's movies (the field movie reads them).
class IFieldMovieCues
{
  public:
    virtual ~IFieldMovieCues() = default;
    // The cues of set N in their order; empty when N is out of range.
    virtual std::span<const FFieldMovieCue> CueSet(std::int32_t set) const = 0;
};

// The battle files, whose two voice source slots follow the voice release the player chose.
class IBattleFiles
{
  public:
    virtual ~IBattleFiles() = default;
    // Both slots take the pair.
    virtual void SetVoiceSources(const FDiscSources& sources) = 0;
};

// The arena's files (the arena program reads them).
class IArenaFiles
{
  public:
    virtual ~IArenaFiles() = default;
};

// The fan build's subtitle set of one disc: its table of movies, and the subtitles of one of them as the
// movie player shows them (the disc's own subtitles are read by the disc library's LoadMovieSubtitles).
class IFanSubtitleSet
{
  public:
    virtual ~IFanSubtitleSet() = default;
    virtual const FMovieSubtitles& Table() const = 0;
    virtual TResult<FMovieSubtitleTrack> Load(const FMovieSubtitleEntry& entry) const = 0;
};

// The readers of the areas above. CreateConsole runs them in this order, each with the boot disc; an
// absent loader (its area is not part of this program) leaves its piece empty.
struct FConsoleLoaders
{
    std::function<TResult<std::unique_ptr<IFieldDrawingTables>>(
        const FIso9660&, const FDiscFileIndex&, const FBootExecutable&, EDiscIdentity tableIdentity)>
        FieldDrawingTables;
    std::function<TResult<std::unique_ptr<IFieldMovieCues>>(const FIso9660&, const FDiscFileIndex&,
                                                            EDiscIdentity tableIdentity)>
        FieldMovieCues;
    std::function<TResult<std::unique_ptr<IBattleFiles>>(const FIso9660&, const FDiscFileIndex&,
                                                         const FBootExecutable&)>
        BattleFiles;
    std::function<TResult<std::unique_ptr<IArenaFiles>>(const FIso9660&, const FDiscFileIndex&,
                                                        const FBootExecutable&, EDiscIdentity tableIdentity)>
        ArenaFiles;
};

// One content of the story packs: the disc's own story text or an expansion's.
class IStoryContent
{
  public:
    virtual ~IStoryContent() = default;
    // What the Menu lists of the content as an expansion (the disc's own content has empty texts).
    virtual FMenuExpansion DescribeExpansion() const = 0;
};

// A way-back row of a story content: a story value and its text.
struct FWayBackRow
{
    std::uint16_t Value = 0;
    std::string Text;

    friend bool operator==(const FWayBackRow&, const FWayBackRow&) = default;
};

// The story documents and the Disc 2 expansion packs, set by the shell; not owned.
class IStoryPacks
{
  public:
    virtual ~IStoryPacks() = default;

    // The enabled expansion of that name, else the packs' own (disc) content.
    virtual const IStoryContent* ExpansionOrDisc(std::string_view name) const = 0;
    // None with the switch off; else the enabled expansion of that name, else the first enabled one.
    virtual const IStoryContent* FindExpansion(bool expansionsOn, std::string_view name) const = 0;
    // Whether any battle-event, map or world document of the content changes something.
    virtual bool HasChanges(const IStoryContent& content) const = 0;
    // None with the switch off or without rows; else the row of the greatest value not above the given.
    virtual std::optional<FWayBackRow> FindWayBack(const IStoryContent& content, std::uint16_t value,
                                                   bool enabled) const = 0;
    // The rows, from the first up to the row of value `upTo`, whose value is at least `atLeast`; 0 without
    // such a row or with the rows off.
    virtual std::int32_t CountWayBackRows(const IStoryContent& content, std::uint16_t upTo,
                                          std::uint16_t atLeast) const = 0;
    // The expansion packs, in the packs' order (enabled or not).
    virtual std::vector<const IStoryContent*> ListExpansions() const = 0;
};

// The shell's object that opens a disc the game asks for: it tries to open disc `discIndex` (0 or 1) and
// hand its sources to FConsoleContext::SetDisc.
class IDiscProvider
{
  public:
    virtual ~IDiscProvider() = default;
    virtual void ProvideDisc(FConsoleContext& context, std::int32_t discIndex) = 0;
};

// What the Menu program reads of the request that opens it: the field request's menu values, which the
// Field and world-map hosts copy out of their own request.
struct FMenuProgramRequest
{
    std::uint8_t Mode = 0;           // the menu's kind (1 Member Change, 3 Enter Name, 4 Shop, 5 gear shop)
    std::uint8_t Parameter = 0;      // the menu parameter
    std::uint8_t WorldMap = 0;       // the world map's flag byte
    std::uint8_t ByPlayerButton = 0; // the player's button asked for the menu

    friend bool operator==(const FMenuProgramRequest&, const FMenuProgramRequest&) = default;
};

// The game screen's factory of the Menu program, through which the field and the world map create it.
class IMenuProgramFactory
{
  public:
    virtual ~IMenuProgramFactory() = default;
    // The Menu over the context, opened as the request says; the Menu's error when it cannot be made. A
    // factory may answer no program, which the callers take as a Menu that is not run.
    virtual TResult<std::unique_ptr<IGameProgram>> Create(FConsoleContext& context,
                                                          const FMenuProgramRequest& request) = 0;
};

// The shell's service objects: the first for the shell's own use, the second handed to the Menu's
// services, the third to the Battle, arena and Field programs.
class IConsoleService
{
  public:
    virtual ~IConsoleService() = default;
};

} // namespace Varnoth
