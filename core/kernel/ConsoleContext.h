#pragma once

// One run of the console game: everything the game programs share while the game runner switches between
// them. It holds the disc sources of every disc and release the player gave, the game record with the
// game state, the next-program request, the pad queue with the second port's recorded samples and the
// tick and play-time clocks, a copy of the settings, the disc data read once per run (the arctangent
// table, the message font, the field's drawing tables and movie cues, the battle and arena files, the
// chapter titles) and the chapter card. The shell creates it with CreateConsole, wires its services in,
// feeds it the settings and the second pad port's samples, and destroys it with the run. Game thread only.
//
// The programs read and write its members directly, as they read and write the request.

#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/graphics/FixedAngle.h"
#include "core/input/PadQueue.h"
#include "core/kernel/ChapterTitles.h"
#include "core/kernel/ConsoleServices.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"
#include "core/settings/GameSettings.h"
#include "core/kernel/ProgramRequest.h"
#include "core/kernel/ScreenNotices.h"
#include "core/sound/GameSoundSession.h"
#include "core/text/MesFont.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Varnoth
{

// Release kinds of the per-release sources.
inline constexpr std::int32_t UsaReleaseKind = 1;
inline constexpr std::int32_t UndubReleaseKind = 2;

inline constexpr std::size_t RecordedPadSampleCount = 8;

// The settings' "sound.voices" and "sound.subtitles" words, and "sound.subtitles_from".
inline constexpr std::uint8_t VoicesEnglish = 1;
inline constexpr std::uint8_t VoicesJapanese = 2;
inline constexpr std::uint8_t SubtitlesAutomatic = 0;
inline constexpr std::uint8_t SubtitlesOn = 1;
inline constexpr std::uint8_t SubtitlesOff = 2;
inline constexpr std::uint8_t SubtitlesFromAutomatic = 0;
inline constexpr std::uint8_t SubtitlesFromFanBuild = 2;

// What the options pages show of the sources.
struct FSourceDescription
{
    bool UsaVoices = false;          // a USA pair is given, or the boot disc is a USA disc
    bool UndubVoices = false;        // an undub pair is given
    bool FanSubtitles = false;       // either fan subtitle set
    bool FanSubtitlesChosen = false; // the fan subtitles are the automatic choice
    bool UsaSubtitles = false;       // a USA disc lists movie subtitles

    friend bool operator==(const FSourceDescription&, const FSourceDescription&) = default;
};

class FConsoleContext
{
  public:
    // A context with the font and everything else empty: no sources, an empty game record and request
    // (but the resume record's byte that defaults to 255), the pad queue with the repeat timing of a
    // one-blank frame, divider 1, the default settings, closed frame texts and no card.
    explicit FConsoleContext(FMesFont font);
    FConsoleContext(const FConsoleContext&) = delete;
    FConsoleContext& operator=(const FConsoleContext&) = delete;

    // --- Sources -----------------------------------------------------------------------------------------
    FDiscSources Boot;
    EDiscIdentity Identity = EDiscIdentity::UsaDisc1;
    std::array<FDiscSources, 2> Discs;                       // disc 1 and disc 2
    std::array<std::array<FDiscSources, 2>, 2> ReleaseDiscs; // [USA, undub][disc 1, disc 2]
    std::array<const IFanSubtitleSet*, 2> FanSubtitles{};
    std::uint8_t FanSubtitlesChosen = 0;
    FGameSoundSession* SoundSession = nullptr; // not owned; none in a program without sound

    // --- What is read once per run ------------------------------------------------------------------------
    FArctangentTable ArctangentTable{};
    FMesFont Font; // its message tables are the name conversion's glyph map
    std::unique_ptr<IFieldDrawingTables> FieldDrawingTables;
    std::unique_ptr<IFieldMovieCues> FieldMovieCues;
    std::unique_ptr<IBattleFiles> BattleFiles;
    std::unique_ptr<IArenaFiles> ArenaFiles;

    // --- The game -----------------------------------------------------------------------------------------
    FGameRecord Record;
    FStateTextView TextView{&Record.State};
    std::uint32_t RandomState = 0;
    FPadQueue PadQueue;
    // 0 while the first pad is absent: the game screen sets it from its second-port input each tick.
    std::uint8_t PortOnePresent = 1;
    FPadVibration Vibration;
    std::array<FPadSample, RecordedPadSampleCount> RecordedSamples{};
    std::uint32_t RecordedCount = 0;
    std::uint32_t RecordedPosition = 0;
    FPlayTime PlayTime;
    std::int32_t FrameDivider = 1;
    std::int32_t FrameCount = 0; // within the current tick
    FProgramRequest Request;

    // --- Set by the shell ---------------------------------------------------------------------------------
    IMenuProgramFactory* MenuFactory = nullptr;
    const IStoryContent* DefaultDiscText = nullptr;
    const IStoryPacks* StoryPacks = nullptr;
    std::array<std::string, 2> MenuTexts; // set by the Menu program
    IDiscProvider* DiscProvider = nullptr;
    FGameSettings Settings;
    std::uint32_t SettingsChanges = 0; // raised by every ApplySettings
    std::array<IConsoleService*, 3> Services{};

    FChapterTitles Chapters;
    FChapterCard ChapterCard;

    // --- Operations ---------------------------------------------------------------------------------------

    // Replaces the game record with the new game of the disc-1 sources (else the boot sources), keeping the
    // tick counter, the resume kind and the header word; sets the request's battle values for the game's
    // opening and clears the card. On a fault nothing changes.
    FOptionalError LoadNewGame();

    // Index 0 or 1; others are ignored.
    void SetDisc(std::int32_t index, const FIso9660* disc, const FDiscFileIndex* fileIndex);
    // Kind 2 the undub release, any other kind but 0 the USA release; index 0 or 1. Chooses the voice
    // sources again.
    void SetReleaseDisc(std::int32_t kind, std::int32_t index, const FIso9660* disc,
                        const FDiscFileIndex* fileIndex);
    // Whether disc `index` (0 or 1) is given, after asking the disc provider for a missing one.
    bool HasDisc(std::int32_t index);
    void SetFanSubtitles(const IFanSubtitleSet* disc1, const IFanSubtitleSet* disc2, std::uint8_t chosen);

    // The release whose voices play: "sound.voices", or for automatic the undub release on an undub disc.
    std::int32_t VoiceReleaseKind() const noexcept;
    // Hands the battle files the voice release's sources (disc 1, else disc 2), else the plain discs'.
    void ChooseVoiceSources();
    // The sources of the request's disc: the voice release's when given, else the disc's own; "the game is
    // on disc " N ", which was not given".
    TResult<FDiscSources> GetRequestDiscSources() const;
    // The subtitles of a movie on the request's disc as the settings choose them: the fan build's or the
    // disc's own; none when the settings, the discs or the movie's table give none.
    TResult<std::optional<FMovieSubtitleTrack>> LoadMovieSubtitles(std::int32_t movie) const;
    FSourceDescription DescribeSources() const;

    // Copies the settings in, chooses the voice sources, raises the change counter and hands the sound
    // settings to the sound session.
    void ApplySettings(const FGameSettings& settings);

    // --- The pad feed -------------------------------------------------------------------------------------

    // The fast-forward multiplier N: ticks and the play time advance every N steps, and the pad repeat
    // counts 32 N and 4 N steps. A change restarts the count within the tick. N below 1 counts as 1.
    void SetFrameDivider(std::int32_t divider);
    // The second port's samples of the coming frame; the first 8 are kept.
    void QueuePadSamples(std::span<const FPadSample> samples);
    // One vertical blank: the first port's sample with the next recorded second-port sample (the last one
    // again once they run out, a neutral one without any) into the pad queue, the clocks advanced and the
    // vibration ticked.
    void StepPadFrame(const FPadSample& port1);
    // The same with both samples given, without the vibration tick.
    void FeedPadSample(const FPadSample& port1, const FPadSample& port2);

    // --- The story's text ---------------------------------------------------------------------------------

    // The message text source: the default disc text without story packs; with them the expansion the
    // game follows (text mode 2), else the settings' expansion, else the packs' own content.
    const IStoryContent* GetDiscText() const;
    // The settings' expansion; none without story packs or with expansions off.
    const IStoryContent* FindSettingsExpansion() const;
    bool HasStoryChanges(std::string_view expansionName) const;

    // --- Chapters -----------------------------------------------------------------------------------------

    // The chapter of the story's progress (state word 0); 0 when none.
    std::int32_t GetCurrentChapter() const;
    // The way-back value of a progress: the value of the disc text's way-back row for it (only while the
    // game follows an expansion) when it lies inside the progress's chapter, else 0.
    std::uint16_t GetWayBackValueAt(std::uint16_t progress) const;
    std::uint16_t GetWayBackValue() const;
    // The showing card's title: "Chapter N: title", or "Chapter Nx: text" for a way-back part; empty
    // without a card or for a chapter the table does not hold.
    std::string GetChapterCardTitle() const;

    // --- Frame texts --------------------------------------------------------------------------------------

    void OpenFrameTexts() noexcept { FrameTextsClosed = 0; }
    // Gathers a text once per run; false, nothing gathered, while the frame texts are closed.
    bool AddUniqueString(std::string_view text);
    // The texts gathered since they were last taken.
    std::vector<std::string> TakeFrameTexts();

  private:
    FDiscSources VoiceSourcesOf(std::int32_t disc) const;

    std::uint8_t FrameTextsClosed = 1;
    std::vector<std::string> AllFrameTexts;
    std::unordered_set<std::string> KnownFrameTexts;
    std::vector<std::string> NewFrameTexts;
};

// The sound settings of the settings record as the sound session takes them: "sound.output", the five
// volumes, and the switches "fix.pan_slides_end_on_target", "fix.high_notes_stay_high" and
// "fix.silent_start_only_for_its_song".
FSoundSessionSettings MakeSoundSessionSettings(const FGameSettings& settings) noexcept;

// What CreateConsole reads with besides the boot disc: the readers of the areas above, and the message
// font's catalogue and font inputs (without them the disc's external font sheet and text overrides; the
// chapter titles always take the disc's overrides).
struct FConsoleInputs
{
    FConsoleLoaders Loaders;
    const FMesFontCatalogue* FontCatalogue = nullptr; // the built-in one when null
    FMesFontInputs FontInputs;
};

// A context for a playable release ("playing requires a USA or supported undub disc"), with the disc data
// read in order (the arctangent table, the message font, the field's drawing tables and movie cues, the
// battle files, the arena files, the chapter titles; each fault as it is), the boot sources stored as its
// disc's and its release's, the request set for the opening movie of its disc, and the new game loaded.
TResult<std::unique_ptr<FConsoleContext>> CreateConsole(const FIso9660& disc, const FDiscFileIndex& index,
                                                        const FBootExecutable& executable,
                                                        const FDiscRelease& release,
                                                        FGameSoundSession* soundSession,
                                                        const FConsoleInputs& inputs = {});

} // namespace Varnoth
