#pragma once

// Test doubles of what the console context needs of the areas above the kernel: loaders that record the
// order they ran in and fail on request, battle files that record their voice sources, story packs over
// contents that a test fills in, a disc provider that hands over a prepared disc, the fan build's subtitle
// set and a field snapshot.

#include "core/kernel/ConsoleServices.h"
#include "core/kernel/ProgramRequest.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

class FFakeBattleFiles final : public IBattleFiles
{
  public:
    void SetVoiceSources(const FDiscSources& sources) override { VoiceSources.push_back(sources); }

    std::vector<FDiscSources> VoiceSources; // every pair handed over, in order
};

class FFakeFieldDrawingTables final : public IFieldDrawingTables
{
  public:
    EDiscIdentity TableIdentity = EDiscIdentity::UsaDisc1;
};

class FFakeFieldMovieCues final : public IFieldMovieCues
{
  public:
    std::span<const FFieldMovieCue> CueSet(std::int32_t set) const override
    {
        const auto found = Sets.find(set);
        return found == Sets.end() ? std::span<const FFieldMovieCue>() : found->second;
    }

    EDiscIdentity TableIdentity = EDiscIdentity::UsaDisc1;
    std::map<std::int32_t, std::vector<FFieldMovieCue>> Sets; // by set number
};

class FFakeArenaFiles final : public IArenaFiles
{
  public:
    EDiscIdentity TableIdentity = EDiscIdentity::UsaDisc1;
};

// The four loaders of CreateConsole. Each records its name in Calls; the one named in FailAt fails with
// "<name> cannot be read".
struct FFakeConsoleLoaders
{
    std::vector<std::string> Calls;
    std::string FailAt;
    FFakeBattleFiles* LastBattleFiles = nullptr;

    // Loaders that report into this object, which must outlive them.
    FConsoleLoaders Make();
};

class FFakeStoryContent final : public IStoryContent
{
  public:
    explicit FFakeStoryContent(std::string name = {}) : Name(std::move(name)) { Listing.Folder = Name; }

    FMenuExpansion DescribeExpansion() const override { return Listing; }

    std::string Name; // empty for the disc's own content
    bool Enabled = true;
    bool Changes = false;
    std::vector<FWayBackRow> WayBack; // sorted by value
    FMenuExpansion Listing;           // its folder the name; the rest a test's
};

// Story packs over a disc content and expansions; the queries follow the packs' own rules.
class FFakeStoryPacks final : public IStoryPacks
{
  public:
    FFakeStoryContent Disc;
    std::vector<std::unique_ptr<FFakeStoryContent>> Expansions;

    FFakeStoryContent& AddExpansion(std::string name);

    const IStoryContent* ExpansionOrDisc(std::string_view name) const override;
    const IStoryContent* FindExpansion(bool expansionsOn, std::string_view name) const override;
    bool HasChanges(const IStoryContent& content) const override;
    std::optional<FWayBackRow> FindWayBack(const IStoryContent& content, std::uint16_t value,
                                           bool enabled) const override;
    std::int32_t CountWayBackRows(const IStoryContent& content, std::uint16_t upTo,
                                  std::uint16_t atLeast) const override;
    std::vector<const IStoryContent*> ListExpansions() const override;
};

// Hands the prepared disc to the context when asked for its index; records every request.
class FFakeDiscProvider final : public IDiscProvider
{
  public:
    void ProvideDisc(FConsoleContext& context, std::int32_t discIndex) override;

    std::int32_t Provides = -1; // the index it can open
    FDiscSources Sources;
    std::vector<std::int32_t> Requests;
};

class FFakeFanSubtitleSet final : public IFanSubtitleSet
{
  public:
    const FMovieSubtitles& Table() const override { return Entries; }
    // A track of the entry's cues without pictures, or the fault.
    TResult<FMovieSubtitleTrack> Load(const FMovieSubtitleEntry& entry) const override;

    FMovieSubtitles Entries;
    std::optional<FError> Fault;
    mutable std::vector<std::int32_t> Loaded; // the movies loaded
};

// A field snapshot that counts its copies. Its file form is its value, 32-bit; equal values are equal
// snapshots, whatever their generation.
class FFakeFieldSnapshot final : public IFieldSnapshot
{
  public:
    explicit FFakeFieldSnapshot(std::int32_t value) : Value(value) {}
    std::unique_ptr<IFieldSnapshot> Clone() const override
    {
        auto copy = std::make_unique<FFakeFieldSnapshot>(Value);
        copy->Generation = Generation + 1;
        return copy;
    }
    bool Equals(const IFieldSnapshot& other) const override;
    void Write(FStateWriter& writer) const override;
    void Read(FStateReader& reader) override;

    std::int32_t Value = 0;
    std::int32_t Generation = 0; // copies between this one and the original
};

// The fake's default, which a state's snapshot is read over: value -1.
std::unique_ptr<IFieldSnapshot> MakeFakeFieldSnapshot();
inline constexpr std::uint32_t FakeFieldSnapshotBytes = 4;

} // namespace Varnoth::Test
