/*
 * Stands in for the services around the console context, with behaviour set through public fields
 * and calls recorded for the test to check. Loaders and the subtitle set record a call before they
 * fail, so a failed attempt is visible too. The story packs answer queries by linear search over
 * contents the test filled in, and the field snapshot reduces its state to one number.
 */
#include "tests/support/kernel/FakeConsoleServices.h"

#include "core/kernel/ConsoleContext.h"
#include "core/kernel/StateCoding.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

// Records the loader's call, then hands over the piece unless this loader is to fail.
template <class TBase, class TPiece>
TResult<std::unique_ptr<TBase>> Answer(FFakeConsoleLoaders& loaders, const std::string& name,
                                       std::unique_ptr<TPiece> piece)
{
    // Recorded before the failure check, so after a failure the last name in Calls is the loader
    // that failed. The piece is then destroyed with this call.
    loaders.Calls.push_back(name);
    if (loaders.FailAt == name)
        return MakeError(name, " cannot be read");
    return std::unique_ptr<TBase>(std::move(piece));
}

// A piece that remembers the table identity it was read for.
template <class TPiece> std::unique_ptr<TPiece> WithIdentity(EDiscIdentity identity)
{
    auto piece = std::make_unique<TPiece>();
    piece->TableIdentity = identity;
    return piece;
}

} // namespace

FConsoleLoaders FFakeConsoleLoaders::Make()
{
    FConsoleLoaders loaders;
    loaders.FieldDrawingTables =
        [this](const FIso9660&, const FDiscFileIndex&, const FBootExecutable&, EDiscIdentity identity)
    {
        return Answer<IFieldDrawingTables>(*this, "field drawing tables",
                                           WithIdentity<FFakeFieldDrawingTables>(identity));
    };
    loaders.FieldMovieCues = [this](const FIso9660&, const FDiscFileIndex&, EDiscIdentity identity) {
        return Answer<IFieldMovieCues>(*this, "field movie cues",
                                       WithIdentity<FFakeFieldMovieCues>(identity));
    };
    loaders.BattleFiles = [this](const FIso9660&, const FDiscFileIndex&, const FBootExecutable&)
    {
        auto files = std::make_unique<FFakeBattleFiles>();
        // The pointer is taken before ownership moves away and published only on success, since a
        // failing Answer has already destroyed the files. It does not own them and is valid only
        // while their new owner keeps them.
        FFakeBattleFiles* raw = files.get();
        TResult<std::unique_ptr<IBattleFiles>> result =
            Answer<IBattleFiles>(*this, "battle files", std::move(files));
        if (result)
            LastBattleFiles = raw;
        return result;
    };
    loaders.ArenaFiles =
        [this](const FIso9660&, const FDiscFileIndex&, const FBootExecutable&, EDiscIdentity identity)
    { return Answer<IArenaFiles>(*this, "arena files", WithIdentity<FFakeArenaFiles>(identity)); };
    return loaders;
}

FFakeStoryContent& FFakeStoryPacks::AddExpansion(std::string name)
{
    // Contents are held by pointer, so the returned reference stays valid when later expansions
    // make the vector grow.
    return *Expansions.emplace_back(std::make_unique<FFakeStoryContent>(std::move(name)));
}

const IStoryContent* FFakeStoryPacks::ExpansionOrDisc(std::string_view name) const
{
    // A disabled expansion is passed over even when its name matches, and the disc's content is
    // the fallback, so the result is never null.
    for (const auto& expansion : Expansions)
        if (expansion->Enabled && expansion->Name == name)
            return expansion.get();
    return &Disc;
}

const IStoryContent* FFakeStoryPacks::FindExpansion(bool expansionsOn, std::string_view name) const
{
    if (!expansionsOn)
        return nullptr;
    for (const auto& expansion : Expansions)
        if (expansion->Enabled && expansion->Name == name)
            return expansion.get();
    // Unlike ExpansionOrDisc, an unmatched name falls back to the first enabled expansion: asking
    // for a disabled "b" beside an enabled "a" gives "a". Null means that none is enabled.
    for (const auto& expansion : Expansions)
        if (expansion->Enabled)
            return expansion.get();
    return nullptr;
}

bool FFakeStoryPacks::HasChanges(const IStoryContent& content) const
{
    // The cast is unchecked: these queries accept only contents that are FFakeStoryContent.
    return static_cast<const FFakeStoryContent&>(content).Changes;
}

std::optional<FWayBackRow> FFakeStoryPacks::FindWayBack(const IStoryContent& content, std::uint16_t value,
                                                        bool enabled) const
{
    const auto& rows = static_cast<const FFakeStoryContent&>(content).WayBack;
    if (!enabled || rows.empty())
        return std::nullopt;
    // The last row not above the value wins, which is the nearest one only because rows are
    // sorted. Rows 10, 20 and 30 with value 25 give 20; value 5 gives nothing.
    std::optional<FWayBackRow> best;
    for (const FWayBackRow& row : rows)
        if (row.Value <= value)
            best = row;
    return best;
}

std::int32_t FFakeStoryPacks::CountWayBackRows(const IStoryContent& content, std::uint16_t upTo,
                                               std::uint16_t atLeast) const
{
    const auto& rows = static_cast<const FFakeStoryContent&>(content).WayBack;
    std::int32_t count = 0;
    for (const FWayBackRow& row : rows)
    {
        // Counts rows from atLeast through upTo, both included: rows 10, 20, 30 and 40 with upTo
        // 30 and atLeast 20 give 2. The count is returned only on reaching a row equal to upTo;
        // with no such row the result is 0.
        if (row.Value >= atLeast)
            ++count;
        if (row.Value == upTo)
            return count;
    }
    return 0;
}

std::vector<const IStoryContent*> FFakeStoryPacks::ListExpansions() const
{
    // Disabled expansions are listed too, and the disc's own content is not.
    std::vector<const IStoryContent*> list;
    for (const auto& expansion : Expansions)
        list.push_back(expansion.get());
    return list;
}

void FFakeDiscProvider::ProvideDisc(FConsoleContext& context, std::int32_t discIndex)
{
    // A request for another index is recorded but leaves the context as it was.
    Requests.push_back(discIndex);
    if (discIndex == Provides)
        context.SetDisc(discIndex, Sources.Disc, Sources.Index);
}

TResult<FMovieSubtitleTrack> FFakeFanSubtitleSet::Load(const FMovieSubtitleEntry& entry) const
{
    // Noted before the fault is returned, so failed loads count as well.
    Loaded.push_back(entry.MovieNumber);
    if (Fault)
        return *Fault;
    FMovieSubtitleTrack track;
    track.Cues = entry.Cues;
    return track;
}

bool FFakeFieldSnapshot::Equals(const IFieldSnapshot& other) const
{
    // A snapshot of another type compares unequal instead of being misread.
    const auto* fake = dynamic_cast<const FFakeFieldSnapshot*>(&other);
    return fake != nullptr && fake->Value == Value;
}

void FFakeFieldSnapshot::Write(FStateWriter& writer) const
{
    // Must stay in step with Read and with FakeFieldSnapshotBytes. Generation is not written, so
    // reading leaves it unchanged.
    writer.I32(Value);
}

void FFakeFieldSnapshot::Read(FStateReader& reader)
{
    Value = reader.I32();
}

std::unique_ptr<IFieldSnapshot> MakeFakeFieldSnapshot()
{
    return std::make_unique<FFakeFieldSnapshot>(-1);
}

} // namespace Varnoth::Test
