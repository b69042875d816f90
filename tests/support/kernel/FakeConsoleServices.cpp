#include "tests/support/kernel/FakeConsoleServices.h"

#include "core/kernel/ConsoleContext.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

template <class T>
TResult<std::unique_ptr<T>> Answer(FFakeConsoleLoaders& loaders, const std::string& name,
                                   std::unique_ptr<T> piece)
{
    loaders.Calls.push_back(name);
    if (loaders.FailAt == name)
        return MakeError(name, " cannot be read");
    return piece;
}

} // namespace

FConsoleLoaders FFakeConsoleLoaders::Make()
{
    FConsoleLoaders loaders;
    loaders.FieldDrawingTables =
        [this](const FIso9660&, const FDiscFileIndex&, const FBootExecutable&,
               EDiscIdentity identity) -> TResult<std::unique_ptr<IFieldDrawingTables>>
    {
        auto tables = std::make_unique<FFakeFieldDrawingTables>();
        tables->TableIdentity = identity;
        TResult<std::unique_ptr<FFakeFieldDrawingTables>> result =
            Answer(*this, "field drawing tables", std::move(tables));
        if (result.HasError())
            return std::move(result).Error();
        return std::unique_ptr<IFieldDrawingTables>(std::move(*result));
    };
    loaders.FieldMovieCues = [this](const FIso9660&, const FDiscFileIndex&,
                                    EDiscIdentity identity) -> TResult<std::unique_ptr<IFieldMovieCues>>
    {
        auto cues = std::make_unique<FFakeFieldMovieCues>();
        cues->TableIdentity = identity;
        TResult<std::unique_ptr<FFakeFieldMovieCues>> result =
            Answer(*this, "field movie cues", std::move(cues));
        if (result.HasError())
            return std::move(result).Error();
        return std::unique_ptr<IFieldMovieCues>(std::move(*result));
    };
    loaders.BattleFiles = [this](const FIso9660&, const FDiscFileIndex&,
                                 const FBootExecutable&) -> TResult<std::unique_ptr<IBattleFiles>>
    {
        auto files = std::make_unique<FFakeBattleFiles>();
        FFakeBattleFiles* raw = files.get();
        TResult<std::unique_ptr<FFakeBattleFiles>> result = Answer(*this, "battle files", std::move(files));
        if (result.HasError())
            return std::move(result).Error();
        LastBattleFiles = raw;
        return std::unique_ptr<IBattleFiles>(std::move(*result));
    };
    loaders.ArenaFiles = [this](const FIso9660&, const FDiscFileIndex&, const FBootExecutable&,
                                EDiscIdentity identity) -> TResult<std::unique_ptr<IArenaFiles>>
    {
        auto files = std::make_unique<FFakeArenaFiles>();
        files->TableIdentity = identity;
        TResult<std::unique_ptr<FFakeArenaFiles>> result = Answer(*this, "arena files", std::move(files));
        if (result.HasError())
            return std::move(result).Error();
        return std::unique_ptr<IArenaFiles>(std::move(*result));
    };
    loaders.DiscMovieSubtitles =
        [this](const FIso9660&, const FDiscFileIndex& index,
               const FMovieSubtitleEntry& entry) -> TResult<std::unique_ptr<IMovieSubtitleSet>>
    {
        SubtitleCalls.emplace_back(&index, entry.MovieNumber);
        if (FailAt == "subtitles")
            return MakeError("subtitles cannot be read");
        return std::unique_ptr<IMovieSubtitleSet>(std::make_unique<FFakeMovieSubtitleSet>("disc"));
    };
    return loaders;
}

FFakeStoryContent& FFakeStoryPacks::AddExpansion(std::string name)
{
    return *Expansions.emplace_back(std::make_unique<FFakeStoryContent>(std::move(name)));
}

const IStoryContent* FFakeStoryPacks::ExpansionOrDisc(std::string_view name) const
{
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
    for (const auto& expansion : Expansions)
        if (expansion->Enabled)
            return expansion.get();
    return nullptr;
}

bool FFakeStoryPacks::HasChanges(const IStoryContent& content) const
{
    return static_cast<const FFakeStoryContent&>(content).Changes;
}

std::optional<FWayBackRow> FFakeStoryPacks::FindWayBack(const IStoryContent& content, std::uint16_t value,
                                                        bool enabled) const
{
    const auto& rows = static_cast<const FFakeStoryContent&>(content).WayBack;
    if (!enabled || rows.empty())
        return std::nullopt;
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
        if (row.Value >= atLeast)
            ++count;
        if (row.Value == upTo)
            return count;
    }
    return 0;
}

void FFakeDiscProvider::ProvideDisc(FConsoleContext& context, std::int32_t discIndex)
{
    Requests.push_back(discIndex);
    if (discIndex == Provides)
        context.SetDisc(discIndex, Sources.Disc, Sources.Index);
}

TResult<std::unique_ptr<IMovieSubtitleSet>> FFakeFanSubtitleSet::Load(const FMovieSubtitleEntry& entry) const
{
    Loaded.push_back(entry.MovieNumber);
    if (Fault)
        return *Fault;
    return std::unique_ptr<IMovieSubtitleSet>(std::make_unique<FFakeMovieSubtitleSet>("fan"));
}

std::optional<std::string> FFakeChapterOverrides::Find(std::int32_t chapter) const
{
    const auto found = Entries.find(chapter);
    if (found == Entries.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::int32_t> FFakeChapterOverrides::Numbers() const
{
    std::vector<std::int32_t> numbers;
    for (const auto& [number, text] : Entries)
        numbers.push_back(number);
    return numbers;
}

void FFakeChapterOverrides::Complain(std::int32_t chapter, std::string_view text) const
{
    Complaints.emplace_back(chapter, std::string(text));
}

} // namespace Varnoth::Test
