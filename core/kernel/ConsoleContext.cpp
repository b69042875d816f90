/*
 * Holds what the running programs share, such as the game record, disc sources, settings, pad
 * input and texts, and builds it for a playable disc. Creation loads the tables and files,
 * registers the boot disc, requests the opening movie and then loads the new game, which reads
 * through that registration. Disc sources sit in two places, the game's own discs and the discs by
 * release, and the choice of voices and subtitles is derived from both together with the settings.
 * Each frame, pad samples drive the tick counter, which in turn times the pad queue and the play
 * time.
 */
#include "core/kernel/ConsoleContext.h"

#include "core/base/ConsoleMath.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/state/GameState.h"
#include "core/state/NewGameFile.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The request's opening: the Movie program plays the disc's first movie, then the Field program runs.
constexpr std::uint8_t OpeningMovieDisc1 = 16;
constexpr std::uint8_t OpeningMovieDisc2 = 7;
// The fix switches of the sound session, by their place in the settings' fix flags.
constexpr std::size_t FixSilentStartOnlyForItsSong = 20;
constexpr std::size_t FixPanSlidesEndOnTarget = 21;
constexpr std::size_t FixHighNotesStayHigh = 22;
// What a new game hands the Battle program when it first starts: the word 30,344, then 84 and 2.
constexpr std::array<std::uint8_t, 4> NewGameBattleStart = {0x88, 0x76, 84, 2};

bool IsUndub(EDiscIdentity identity) noexcept
{
    return identity == EDiscIdentity::UsaUndubDisc1 || identity == EDiscIdentity::UsaUndubDisc2;
}

bool IsUsa(EDiscIdentity identity) noexcept
{
    return identity == EDiscIdentity::UsaDisc1 || identity == EDiscIdentity::UsaDisc2;
}

bool ListsSubtitles(const FDiscSources& sources) noexcept
{
    // The index is read only after the sources are known to be given, since a missing disc has no
    // index to look into.
    return sources.Given() && !sources.Index->Subtitles.empty();
}

// A loaded track as a present one, or its fault.
TResult<std::optional<FMovieSubtitleTrack>> AsPresent(TResult<FMovieSubtitleTrack> track)
{
    if (track.HasError())
        return std::move(track).Error();
    return std::optional<FMovieSubtitleTrack>(std::move(*track));
}

// Loader `load` of the inputs when the area is part of the program; an empty piece otherwise.
template <class TPiece, class TLoader, class... TArgs>
FOptionalError RunLoader(std::unique_ptr<TPiece>& piece, const TLoader& load, const TArgs&... args)
{
    // A loader that is not set is no fault: the piece stays null, so its users have to test it, as
    // ChooseVoiceSources does with the battle files.
    if (!load)
        return std::nullopt;
    TResult<std::unique_ptr<TPiece>> result = load(args...);
    if (result.HasError())
        return std::move(result).Error();
    piece = std::move(*result);
    return std::nullopt;
}

} // namespace

FConsoleContext::FConsoleContext(FMesFont font) : Font(std::move(font)) {}

FOptionalError FConsoleContext::LoadNewGame()
{
    // A console started from disc 2 has no disc 1 at first, so the new game is then read from the
    // boot disc.
    const FDiscSources sources = Discs[0].Given() ? Discs[0] : Boot;
    if (!sources.Given())
        return FError("the game is on disc 1, which was not given");
    TResult<FGameRecord> game = ReadNewGameFile(*sources.Disc, *sources.Index, Font.NameTables());
    if (game.HasError())
        return std::move(game).Error();

    // These three values outlive the new game. They must be read before the record is replaced and
    // written back after it; the earlier returns leave the old record whole when the file cannot
    // be read.
    const std::int32_t tick = Record.TickCounter;
    const std::uint8_t resumeKind = GetResumeKind(Record.State);
    const std::uint16_t headerWord = GetHeaderWord(Record.State);
    Record = std::move(*game);
    Record.TickCounter = tick;
    SetResumeKind(Record.State, resumeKind);
    SetHeaderWord(Record.State, headerWord);

    Request.PendingBattleSet = 0;
    Request.BattleStart = NewGameBattleStart;
    Request.OneShotBattle = 1;
    ChapterCard = {};
    return std::nullopt;
}

void FConsoleContext::SetDisc(std::int32_t index, const FIso9660* disc, const FDiscFileIndex* fileIndex)
{
    if (index == 0 || index == 1)
        Discs[static_cast<std::size_t>(index)] = {disc, fileIndex};
}

void FConsoleContext::SetReleaseDisc(std::int32_t kind, std::int32_t index, const FIso9660* disc,
                                     const FDiscFileIndex* fileIndex)
{
    // Kind 0 is ignored, and so is an index other than 0 or 1. The undub kind fills the second row
    // and any other kind the first; the voice lookups depend on that layout.
    if (kind == 0 || (index != 0 && index != 1))
        return;
    ReleaseDiscs[kind == UndubReleaseKind ? 1 : 0][static_cast<std::size_t>(index)] = {disc, fileIndex};
    // The new disc may rank above the one the battle files now take their voices from.
    ChooseVoiceSources();
}

bool FConsoleContext::HasDisc(std::int32_t index)
{
    if (index != 0 && index != 1)
        return false;
    const auto slot = static_cast<std::size_t>(index);
    // The provider receives this context so that it can fill the slot itself. The slot is
    // therefore read again afterwards, and a provider that supplies nothing yields false.
    if (!Discs[slot].Given() && DiscProvider)
        DiscProvider->ProvideDisc(*this, index);
    return Discs[slot].Given();
}

void FConsoleContext::SetFanSubtitles(const IFanSubtitleSet* disc1, const IFanSubtitleSet* disc2,
                                      std::uint8_t chosen)
{
    // Only the pointers are kept, so both sets must outlive their use here. Either may be null
    // when that disc has no fan set.
    FanSubtitles = {disc1, disc2};
    FanSubtitlesChosen = chosen;
}

std::int32_t FConsoleContext::VoiceReleaseKind() const noexcept
{
    if (Settings.Voices == VoicesEnglish)
        return UsaReleaseKind;
    if (Settings.Voices == VoicesJapanese)
        return UndubReleaseKind;
    // Without an explicit choice of voices, the release of the disc that was started decides.
    return IsUndub(Identity) ? UndubReleaseKind : UsaReleaseKind;
}

FDiscSources FConsoleContext::VoiceSourcesOf(std::int32_t disc) const
{
    // The index is used unchecked and must be 0 or 1. Callers that take it from the request test
    // its range first.
    return ReleaseDiscs[VoiceReleaseKind() == UndubReleaseKind ? 1 : 0][static_cast<std::size_t>(disc)];
}

void FConsoleContext::ChooseVoiceSources()
{
    // The release that matches the voice setting comes first, disc 1 before disc 2, then the
    // game's own discs in the same order. With only disc 2 of that release given, its second entry
    // wins even if the game's disc 1 is present. When nothing is given, the battle files keep the
    // sources they had.
    const FDiscSources choices[] = {VoiceSourcesOf(0), VoiceSourcesOf(1), Discs[0], Discs[1]};
    for (const FDiscSources& sources : choices)
        if (sources.Given())
        {
            if (BattleFiles)
                BattleFiles->SetVoiceSources(sources);
            return;
        }
}

TResult<FDiscSources> FConsoleContext::GetRequestDiscSources() const
{
    // The game's own disc has to be present even when the voices' release will be returned in its
    // place. Index 1 without a disc reports disc 2, because the message counts from 1.
    if (Request.DiscIndex > 1 || !Discs[Request.DiscIndex].Given())
        return MakeError("the game is on disc ", std::uint64_t{Request.DiscIndex} + 1,
                         ", which was not given");
    const auto disc = static_cast<std::int32_t>(Request.DiscIndex);
    const FDiscSources voices = VoiceSourcesOf(disc);
    return voices.Given() ? voices : Discs[Request.DiscIndex];
}

TResult<std::optional<FMovieSubtitleTrack>> FConsoleContext::LoadMovieSubtitles(std::int32_t movie) const
{
    const std::optional<FMovieSubtitleTrack> none;
    if (Settings.Subtitles == SubtitlesOff || Request.DiscIndex > 1)
        return none;
    const auto disc = static_cast<std::int32_t>(Request.DiscIndex);
    FDiscSources sources = VoiceSourcesOf(disc);
    if (!sources.Given())
        sources = Discs[Request.DiscIndex];
    if (!ListsSubtitles(sources))
    {
        // This return comes before the fan set is considered: the automatic setting shows no
        // subtitles at all when the chosen disc lists none, whatever fan set is there.
        if (Settings.Subtitles == SubtitlesAutomatic)
            return none;
        // Subtitles that are switched on are looked for on the undub disc instead. If that was not
        // given, the sources become empty, which makes the fan set the choice below.
        if (Settings.Subtitles == SubtitlesOn)
            sources = ReleaseDiscs[1][Request.DiscIndex];
    }

    const IFanSubtitleSet* fan = FanSubtitles[Request.DiscIndex];
    const bool useFan =
        fan &&
        (Settings.SubtitlesFrom == SubtitlesFromFanBuild ||
         (Settings.SubtitlesFrom == SubtitlesFromAutomatic && FanSubtitlesChosen != 0) || !sources.Given());
    if (useFan)
    {
        const FMovieSubtitleEntry* entry = FindMovieSubtitleEntry(fan->Table(), movie);
        // There is no falling back to the disc's subtitles: a movie absent from the fan table
        // plays without any, and that is not an error.
        if (!entry)
            return none;
        return AsPresent(fan->Load(*entry));
    }
    if (!sources.Given())
        return none;
    const FMovieSubtitleEntry* entry = FindMovieSubtitleEntry(sources.Index->Subtitles, movie);
    if (!entry)
        return none;
    return AsPresent(Varnoth::LoadMovieSubtitles(*sources.Disc, sources.Index->Records, *entry));
}

FSourceDescription FConsoleContext::DescribeSources() const
{
    FSourceDescription description;
    // The identity counts as well, so a console started from a USA disc reports these voices even
    // if its release slots are empty.
    description.UsaVoices = ReleaseDiscs[0][0].Given() || ReleaseDiscs[0][1].Given() || IsUsa(Identity);
    description.UndubVoices = ReleaseDiscs[1][0].Given() || ReleaseDiscs[1][1].Given();
    description.FanSubtitles = FanSubtitles[0] != nullptr || FanSubtitles[1] != nullptr;
    description.FanSubtitlesChosen = FanSubtitlesChosen != 0;
    description.UsaSubtitles = ListsSubtitles(ReleaseDiscs[0][0]) || ListsSubtitles(ReleaseDiscs[0][1]);
    return description;
}

void FConsoleContext::ApplySettings(const FGameSettings& settings)
{
    // The settings must be stored before the voice sources are chosen, because VoiceReleaseKind
    // reads them.
    Settings = settings;
    ChooseVoiceSources();
    ++SettingsChanges;
    if (SoundSession)
        SoundSession->ApplySettings(MakeSoundSessionSettings(Settings));
}

FSoundSessionSettings MakeSoundSessionSettings(const FGameSettings& settings) noexcept
{
    FSoundSessionSettings sound;
    sound.OutputKind = settings.SoundOutput;
    sound.MasterVolume = settings.MasterVolume;
    sound.MusicVolume = settings.MusicVolume;
    sound.EffectsVolume = settings.EffectsVolume;
    sound.VoicesVolume = settings.VoicesVolume;
    sound.MoviesVolume = settings.MoviesVolume;
    sound.Fix.PanSlidesEndOnTarget = settings.Fix.Flags[FixPanSlidesEndOnTarget];
    sound.Fix.HighNotesStayHigh = settings.Fix.Flags[FixHighNotesStayHigh];
    sound.SilentStartOnlyForItsSong = settings.Fix.Flags[FixSilentStartOnlyForItsSong];
    return sound;
}

void FConsoleContext::SetFrameDivider(std::int32_t divider)
{
    // A divider below 1 becomes 1, since a frame count is measured against it. An unchanged value
    // returns early and leaves the running count and the repeat timing undisturbed.
    divider = std::max(divider, 1);
    if (divider == FrameDivider)
        return;
    FrameDivider = divider;
    FrameCount = 0;
    PadQueue.SetRepeatTiming(divider);
}

void FConsoleContext::QueuePadSamples(std::span<const FPadSample> samples)
{
    // Samples beyond the fixed buffer are dropped. An empty span sets the count to 0, after which
    // the second port gets a default sample.
    const std::size_t kept = std::min(samples.size(), RecordedSamples.size());
    std::copy_n(samples.begin(), kept, RecordedSamples.begin());
    RecordedCount = static_cast<std::uint32_t>(kept);
    RecordedPosition = 0;
}

void FConsoleContext::StepPadFrame(const FPadSample& port1)
{
    FPadSample port2;
    if (RecordedCount > 0)
    {
        // Three samples play as 0, 1, 2, 2, 2 and so on. The count is unsigned, so subtracting 1
        // relies on the test for more than 0 above.
        port2 = RecordedSamples[std::min(RecordedCount - 1, RecordedPosition)];
        // The position stops past the last sample, which is used again: it cannot wrap.
        if (RecordedPosition < RecordedCount)
            ++RecordedPosition;
    }
    FeedPadSample(port1, port2);
    Vibration.Tick();
}

void FConsoleContext::FeedPadSample(const FPadSample& port1, const FPadSample& port2)
{
    bool ticked = false;
    if (++FrameCount >= FrameDivider)
    {
        FrameCount = 0;
        // The counter comes from saves and states; it wraps as the console's did.
        Record.TickCounter = Add32(Record.TickCounter, 1);
        ticked = true;
    }
    // The time rises by one with each call as long as the divider stays the same. With divider 2
    // and tick 10, a frame count of 1 gives 21; the next call moves to tick 11 with count 0 and
    // gives 22. The counter therefore has to be updated before the push.
    const auto time = static_cast<std::uint32_t>(Add32(Mul32(Record.TickCounter, FrameDivider), FrameCount));
    PadQueue.Push(port1, time, port2);
    if (ticked)
        AdvancePlayTime(PlayTime);
}

const IStoryContent* FConsoleContext::GetDiscText() const
{
    if (!StoryPacks)
        return DefaultDiscText;
    // The record's own text mode outranks the settings, so a game kept in expansion mode stays
    // with the expansion it names even if the player has since chosen another.
    if (Record.TextMode == TextModeExpansion)
        return StoryPacks->ExpansionOrDisc(Record.TextName);
    if (const IStoryContent* expansion = FindSettingsExpansion())
        return expansion;
    return StoryPacks->ExpansionOrDisc({});
}

const IStoryContent* FConsoleContext::FindSettingsExpansion() const
{
    if (!StoryPacks || Settings.Disc2Expansions == 0)
        return nullptr;
    return StoryPacks->FindExpansion(true, Settings.Disc2Expansion);
}

bool FConsoleContext::HasStoryChanges(std::string_view expansionName) const
{
    if (!StoryPacks)
        return false; // the default text alone changes nothing that the packs could tell
    const IStoryContent* content =
        StoryPacks->ExpansionOrDisc(Settings.Disc2Expansions != 0 ? expansionName : std::string_view{});
    return content && StoryPacks->HasChanges(*content);
}

std::int32_t FConsoleContext::GetCurrentChapter() const
{
    const FChapterTitle* chapter = Chapters.Find(GetStateWord(Record.State, 0));
    // 0 stands for no chapter, which numbering from 1 leaves free.
    return chapter ? chapter->Number : 0;
}

std::uint16_t FConsoleContext::GetWayBackValueAt(std::uint16_t progress) const
{
    const FChapterTitle* chapter = Chapters.Find(progress);
    const IStoryContent* content = GetDiscText();
    if (!chapter || !StoryPacks || !content)
        return 0;
    const std::optional<FWayBackRow> row =
        StoryPacks->FindWayBack(*content, progress, Record.TextMode == TextModeExpansion);
    // A way back must not lead out of the current chapter. If the chapter starts at 40, a row with
    // value 42 is returned, while one with 38 gives 0, the same answer as no row.
    return row && row->Value >= chapter->FirstProgress ? row->Value : std::uint16_t{0};
}

std::uint16_t FConsoleContext::GetWayBackValue() const
{
    return GetWayBackValueAt(GetStateWord(Record.State, 0));
}

std::string FConsoleContext::GetChapterCardTitle() const
{
    const std::int32_t number = ChapterCard.CardChapter;
    if (number < 1 || static_cast<std::uint64_t>(number) > Chapters.Entries.size())
        return {};
    // Entries are numbered by their position from 1, so chapter n sits at n - 1. The bounds test
    // above has to come first.
    const FChapterTitle& chapter = Chapters.Entries[static_cast<std::size_t>(number - 1)];
    const IStoryContent* content = GetDiscText();
    if (ChapterCard.CardWayBack != 0 && StoryPacks && content)
    {
        const auto wayBack = static_cast<std::uint16_t>(ChapterCard.CardWayBack);
        // With a matching row, the number of rows counted from the chapter's start picks the
        // letter: a count of 2 in chapter 12 gives "Chapter 12b: " and the row's text. Without a
        // row the card falls through to the plain chapter name.
        if (const std::optional<FWayBackRow> row = StoryPacks->FindWayBack(*content, wayBack, true))
            return FormatChapterPartName(
                chapter, StoryPacks->CountWayBackRows(*content, wayBack, chapter.FirstProgress), row->Text);
    }
    return FormatChapterName(chapter);
}

bool FConsoleContext::AddUniqueString(std::string_view text)
{
    if (FrameTextsClosed != 0)
        return false;
    std::string copy(text);
    // A text seen before is not queued again, yet the call still returns true; false means only
    // that the texts are closed.
    if (KnownFrameTexts.insert(copy).second)
    {
        AllFrameTexts.push_back(copy);
        NewFrameTexts.push_back(std::move(copy));
    }
    return true;
}

std::vector<std::string> FConsoleContext::TakeFrameTexts()
{
    // Only the list of new texts is emptied. The known set stays, so a text handed over once does
    // not come back when it is added again.
    return std::exchange(NewFrameTexts, {});
}

TResult<std::unique_ptr<FConsoleContext>>
CreateConsole(const FIso9660& disc, const FDiscFileIndex& index, const FBootExecutable& executable,
              const FDiscRelease& release, FGameSoundSession* soundSession, const FConsoleInputs& inputs)
{
    if (!IsPlayableIdentity(release.Identity))
        return FError("playing requires a USA or supported undub disc");
    const EDiscIdentity tableIdentity = BaseDiscIdentity(release.Identity);
    const std::uint8_t discNumber = DiscNumberOfIdentity(release.Identity);

    TResult<FArctangentTable> arctangents = ReadArctangentTable(executable);
    if (arctangents.HasError())
        return std::move(arctangents).Error();
    TResult<FMesFont> font = LoadMessageFont(
        disc, index, executable, inputs.FontCatalogue ? *inputs.FontCatalogue : BuiltInMesFontCatalogue(),
        inputs.FontInputs);
    if (font.HasError())
        return std::move(font).Error();

    // From here on the context owns each piece as it is loaded, so a return with a fault releases
    // everything built so far.
    auto context = std::make_unique<FConsoleContext>(std::move(*font));
    context->ArctangentTable = *arctangents;
    const FConsoleLoaders& load = inputs.Loaders;
    if (FOptionalError fault = RunLoader(context->FieldDrawingTables, load.FieldDrawingTables, disc, index,
                                         executable, tableIdentity))
        return std::move(*fault);
    if (FOptionalError fault =
            RunLoader(context->FieldMovieCues, load.FieldMovieCues, disc, index, tableIdentity))
        return std::move(*fault);
    if (FOptionalError fault = RunLoader(context->BattleFiles, load.BattleFiles, disc, index, executable))
        return std::move(*fault);
    if (FOptionalError fault =
            RunLoader(context->ArenaFiles, load.ArenaFiles, disc, index, executable, tableIdentity))
        return std::move(*fault);
    TResult<FChapterTitles> chapters = ReadChapterTitles(disc, index);
    if (chapters.HasError())
        return std::move(chapters).Error();
    context->Chapters = std::move(*chapters);

    // The context keeps the addresses of the caller's disc and index, so both must outlive it.
    context->Boot = {&disc, &index};
    context->Identity = release.Identity;
    context->SoundSession = soundSession;
    // Disc 1 goes to slot 0 and disc 2 to slot 1. The boot disc is entered both as the game's disc
    // and under its release, so voice lookups find it without a separate SetReleaseDisc call.
    const std::size_t discSlot = discNumber - 1u;
    context->Discs[discSlot] = context->Boot;
    context->ReleaseDiscs[IsUndub(release.Identity) ? 1 : 0][discSlot] = context->Boot;

    FMovieRequest& movie = context->Request.Movie;
    movie.Request = MovieRequestPlay;
    movie.Movie = discNumber == 1 ? OpeningMovieDisc1 : OpeningMovieDisc2;
    movie.FollowingProgram = static_cast<std::uint8_t>(FieldProgramCode);
    movie.NotSkippable = 0;
    context->Request.DiscIndex = discSlot;
    context->PadQueue.FaceButtonsSwapped = release.JapaneseCommands ? 1 : 0;

    // This must come last: it needs the font's name tables and the disc slots set above. It leaves
    // the movie request alone, so the opening still plays before the field program.
    if (FOptionalError fault = context->LoadNewGame())
        return std::move(*fault);
    return context;
}

} // namespace Varnoth
