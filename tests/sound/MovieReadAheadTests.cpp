// The player's spread read-ahead held against its first form, which read everything ahead at once: the
// same movie played by both, update by update, must look and sound the same to the game.

#include "core/sound/MoviePlayer.h"

#include "core/disc/DiscFileIndex.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Both lengths are counts of movie-clock units, so n * G / M is the whole number of samples due by
// game frame n, rounded down.
constexpr std::int64_t G = MovieClockUnitsPerGameFrame;
constexpr std::int64_t M = MovieClockUnitsPerSample;

// Folds samples into a running hash by xor and multiply, so their order matters as well as their
// values. The result of one call can be passed in as the start of the next, which is how several
// planes or several renders become one number. An empty span returns the hash it was given.
std::uint64_t HashSamples(std::uint64_t hash, std::span<const std::int16_t> samples)
{
    for (std::int16_t sample : samples)
    {
        // Without the cast a negative sample would be sign-extended over all 64 bits. With it, -1
        // becomes 0xFFFF and touches the low 16 bits alone.
        hash ^= static_cast<std::uint16_t>(sample);
        hash *= 0x100000001B3u;
    }
    return hash;
}

// What the game can see of the player after one call, and the sound the host rendered after it.
struct FSeen
{
    std::string Result; // "playing", "ended" or the error text
    std::int64_t Clock = 0;
    std::uint32_t Frame = 0;
    std::uint32_t Taken = 0;
    bool Finished = false;
    std::uint64_t Picture = 0; // a hash of the current picture's planes; 0 for none
    // Compared by address. Both plays copy the same track, whose images are shared pointers, so
    // one image has one address in both as long as the FPlay lives.
    const FMovieSubtitleImage* Subtitle = nullptr;
    std::uint64_t Sound = 0; // a hash of what the host rendered after the call
    // Counts stereo frames, two samples each. It tells a call that rendered nothing, whose Sound
    // keeps the hash's starting value, from one that did render.
    std::size_t Rendered = 0;

    // Defaulted, so a field added to this struct joins the comparison by itself; it should then be
    // printed below too, or a difference in it would not show in the failure text.
    bool operator==(const FSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FSeen& seen)
{
    return out << "{" << seen.Result << ", clock " << seen.Clock << ", frame " << seen.Frame << ", taken "
               << seen.Taken << (seen.Finished ? ", finished" : "") << ", picture " << seen.Picture
               << ", subtitle " << seen.Subtitle << ", sound " << seen.Sound << " of " << seen.Rendered
               << " frames}";
}

// How one play goes: the player's parameters (the read-ahead set by the play), the host, the game's calls.
struct FPlay
{
    // The play copies these and overwrites ReadAhead in its copy, so a value set here for that
    // field has no effect.
    FMovieParameters Parameters;
    // Handed to the host as its output latency, in sample frames; the cases below use -1 for a
    // latency that is not known.
    std::int64_t Latency = 2048;
    // A looping movie may not end by itself, so this bounds the run. A play stops sooner at the
    // first update that gives an error or reports the end.
    std::int64_t Updates = 400; // at most
    bool StartFirst = false;    // Start before the first update, as the programs do
    // Asked once for each update, with the update's number from 1. It must depend on that number
    // alone, or the two plays being compared would get different input.
    std::function<std::uint16_t(std::int64_t)> Pad = [](std::int64_t) -> std::uint16_t { return 0; };
    // Updates count from 1, so the default 0 matches none of them and the call is not made.
    std::int64_t SkipBefore = 0; // the game's Skip before update n (from 1)
    // Works as SkipBefore does; when both name the same update, Skip is called first.
    std::int64_t StopBefore = 0;
    // 0: the host renders one game frame after each update (737 or 738 frames); otherwise an audio device
    // pulls this many frames whenever its clock, `Phase` frames ahead of the game's, reaches them.
    std::uint32_t Pull = 0;
    // Used only when Pull is not 0.
    std::uint32_t Phase = 0;
    // Game frames of sound between two updates: above 1 for a game that runs slow.
    std::int64_t FramesPerUpdate = 1;
    std::optional<FMovieSubtitleTrack> Subtitles;
};

// A disc with the movie, on which each play starts its own sound session.
class FMovieDisc
{
  public:
    // The sector count is worked out first because the disc is laid out from it, and the sectors
    // are made later, once their place on the disc is known. The movie is then looked up through
    // the disc's own index, as its address is not known beforehand.
    explicit FMovieDisc(const Support::FSoundMovieSpec& spec)
    {
        const std::uint32_t sectors = Support::SoundMovieSectorCount(spec);
        Support::FSoundDiscContents contents;
        contents.Movies.push_back(
            {sectors, [spec](std::uint32_t lba) { return Support::MakeSoundMovie(spec, lba).Sectors; }});
        Disc = Support::MakeSoundDisc(contents);
        const FDiscFileIndex index = Disc->Index();
        const auto movie = FindDiscMovie(index, 0);
        // Thrown and not asserted, because gtest's fatal assertions return from a void function
        // and cannot be used in a constructor, nor in Play, which returns a value.
        if (!movie || movie->second != sectors)
            throw std::runtime_error("the movie is not where the disc says");
        First = movie->first;
        Count = movie->second;
    }

    // Runs one play from start to end and returns an entry for each call made to the player.
    // Session, host and player are built anew each time, so two plays of one FPlay share the disc
    // and the subtitle images but no playing state, and readAhead is the one setting in which they
    // differ.
    std::vector<FSeen> Play(const FPlay& play, EMovieReadAhead readAhead) const
    {
        auto started = FGameSoundSession::Start(Disc->Disc, Disc->Options());
        if (!started)
            throw std::runtime_error("the session does not start: " + std::string(started.ErrorText()));
        // Declared before the host reference and the player that use it, so it is destroyed after
        // them.
        const std::unique_ptr<FGameSoundSession> session = std::move(*started);
        FSoundDriverHost& host = *session->Host();
        // Set before the player is built, so the latency is in place from its first use of the
        // host.
        host.OutputLatency = play.Latency;
        FMovieParameters parameters = play.Parameters;
        parameters.ReadAhead = readAhead;
        FMoviePlayer player(Disc->Disc, First, Count, parameters, session->Host(), play.Subtitles);

        std::vector<FSeen> seen;
        std::vector<std::int16_t> output;
        // Sample frames the device has pulled since the play began. It lives outside the lambda
        // because a pull usually reaches past the update in which it happens, and the surplus must
        // count towards the next ones.
        std::int64_t pulled = 0;
        // Takes down the player's state straight after a call, then renders the sound for the time
        // up to the next call. The state comes first so that it is what the game would see on
        // return. n is the number of update periods passed before this one: 0 for the first
        // update, -1 for a Start made before it.
        const auto record = [&](const TResult<bool>& result, std::int64_t n)
        {
            FSeen now;
            // Three outcomes share one string: a failed result gives its error text, a true one
            // "playing" and a false one "ended".
            now.Result = !result ? std::string(result.ErrorText()) : *result ? "playing" : "ended";
            now.Clock = player.Clock();
            now.Frame = player.CurrentFrameNumber();
            now.Taken = player.FramesTaken();
            now.Finished = player.IsFinished();
            // The planes are chained into one hash in the order Y, Cb, Cr, so a change in any of
            // them changes the chain. Without a picture the field stays 0.
            if (const auto& picture = player.CurrentPicture())
            {
                std::uint64_t hash = HashSamples(0xCBF29CE484222325u, picture->Y);
                hash = HashSamples(hash, picture->Cb);
                now.Picture = HashSamples(hash, picture->Cr);
            }
            now.Subtitle = player.CurrentSubtitle().get();
            // The sound the host renders before the next call.
            std::uint64_t sound = 0xCBF29CE484222325u;
            // May run several times in one call when the device pulls more than once; the hash and
            // the count both carry on from the previous pull.
            const auto render = [&](std::int64_t frames)
            {
                // Two samples a frame, left and right interleaved.
                output.resize(static_cast<std::size_t>(2 * frames));
                host.Render(output);
                sound = HashSamples(sound, output);
                now.Rendered += static_cast<std::size_t>(frames);
            };
            const std::int64_t units = play.FramesPerUpdate * G;
            // The frames to render are the difference of two rounded-down totals, so the fractions
            // never add up to a drift. With a device, a pull happens while the total pulled has
            // not passed the clock. At Pull 1,024 and Phase 0 the clock after the first update is
            // 737: 0 is not past it, so 1,024 are pulled. The second and third updates pull once
            // each, reaching 3,072, and the fourth, with the clock near 2,950, pulls nothing.
            if (play.Pull == 0)
                render((n + 1) * units / M - n * units / M);
            else
                for (const std::int64_t clock = (n + 1) * units / M + play.Phase; pulled <= clock;
                     pulled += play.Pull)
                    render(play.Pull);
            now.Sound = sound;
            seen.push_back(std::move(now));
        };

        // Recorded with -1, so in the host's own rendering the Start is followed by one period of
        // sound that ends where the first update's begins.
        if (play.StartFirst)
            record(player.Start(), -1);
        for (std::int64_t n = 1; n <= play.Updates; ++n)
        {
            // The game's calls come before Update, so this same update is the first to see their
            // effect.
            if (n == play.SkipBefore)
                player.Skip();
            if (n == play.StopBefore)
                player.Stop();
            FPadSample pad;
            pad.Buttons = play.Pad(n);
            const TResult<bool> result = player.Update(pad);
            // Recorded before the loop is left, so the entry with the error or the end is the last
            // one, and the tests can read it with back().
            record(result, n - 1);
            if (!result || !*result)
                break;
        }
        return seen;
    }

    std::unique_ptr<Support::FSoundDisc> Disc;
    // Where the disc's index places the movie: its first sector and its length in sectors.
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

// The first call at which the two forms differ, or none.
std::optional<std::size_t> FirstDifference(const std::vector<FSeen>& spread, const std::vector<FSeen>& atOnce)
{
    // Runs to the longer of the two, so a difference in length counts as one. If five entries
    // match and one play has two more, the answer is 5.
    for (std::size_t n = 0; n < std::max(spread.size(), atOnce.size()); ++n)
        if (n >= spread.size() || n >= atOnce.size() || !(spread[n] == atOnce[n]))
            return n;
    return std::nullopt;
}

// Plays the movie in both forms and reports only the first call that differs, since the later ones
// may differ just as a result of it. The failure does not end the calling test, so the remaining
// cases still run.
void ExpectSameToTheGame(const FMovieDisc& disc, const FPlay& play)
{
    const std::vector<FSeen> spread = disc.Play(play, EMovieReadAhead::Spread);
    const std::vector<FSeen> atOnce = disc.Play(play, EMovieReadAhead::AllAtOnce);
    const std::optional<std::size_t> n = FirstDifference(spread, atOnce);
    if (!n)
        return;
    ADD_FAILURE() << "call " << *n << " of " << spread.size() << " spread, " << atOnce.size()
                  << " at once: " << (*n < spread.size() ? ::testing::PrintToString(spread[*n]) : "none")
                  << " spread, " << (*n < atOnce.size() ? ::testing::PrintToString(atOnce[*n]) : "none")
                  << " at once";
}

// The default last frame, 233, lies beyond the movies of 6 to 150 frames used with it here, so
// those end where their stream does unless something stops them sooner. Tests that need the last
// frame itself to matter pass a smaller number.
FMovieParameters ProgramParameters(std::uint32_t lastFrame = 233)
{
    FMovieParameters parameters;
    parameters.FirstShownFrame = 1;
    parameters.LastFrame = lastFrame;
    parameters.Audio = 1;
    parameters.Skippable = 1;
    return parameters;
}

// Checks the end and the number of pictures outright before comparing, because two plays that
// failed early in the same way would also be equal.
TEST(MovieReadAhead, TheBenchmarksMoviePlaysAsReadingAllAheadAtOnce)
{
    Support::FSoundMovieSpec spec;
    spec.Width = 320;
    spec.Height = 224;
    spec.Frames = 150;
    const FMovieDisc disc(spec);
    FPlay play;
    play.Parameters = ProgramParameters();
    play.Parameters.Skippable = 0;
    // Frame 12 is taken at update 48 in the loop case below, about four updates a picture. 150
    // pictures thus need some 600 updates, and the rest leaves room for the start and the end.
    play.Updates = 700;
    const std::vector<FSeen> spread = disc.Play(play, EMovieReadAhead::Spread);
    EXPECT_EQ(spread.back().Result, "ended");
    EXPECT_EQ(spread.back().Taken, 150u);
    EXPECT_EQ(FirstDifference(spread, disc.Play(play, EMovieReadAhead::AllAtOnce)), std::nullopt);
}

TEST(MovieReadAhead, LoopsSkipsStopsAndFirstFramesPlayAsReadingAllAheadAtOnce)
{
    // Set receives a freshly made movie and play and changes only what its case is about; anything
    // it leaves alone keeps its default.
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FSoundMovieSpec&, FPlay&)> Set;
    };
    // Holds the buttons for a single update. Both values are captured by copy because the returned
    // function is called long after this one has returned.
    const auto pressAt = [](std::int64_t at, std::uint16_t buttons)
    { return [at, buttons](std::int64_t n) -> std::uint16_t { return n == at ? buttons : 0; }; };
    const FCase cases[] = {
        {"a loop of 12 frames, three times round, the device pulling 1,024 frames",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             // Two frames more than the loop plays, so the turn comes from LastFrame and not from
             // the end of the stream.
             spec.Frames = 14;
             play.Parameters = ProgramParameters(12);
             play.Parameters.Loop = 1;
             // Three rounds of 12 frames at about four updates each make 144, so the third turn
             // falls inside the run.
             play.Updates = 160;
             play.Pull = 1024;
         }},
        {"a loop of one frame",
         [](Support::FSoundMovieSpec&, FPlay& play)
         {
             play.Parameters = ProgramParameters(1);
             play.Parameters.Loop = 1;
             play.Updates = 40;
         }},
        {"the game's skip just after the start",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters();
             play.SkipBefore = 2;
         }},
        {"the game's skip just after a loop restarts",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 14;
             play.Parameters = ProgramParameters(12);
             play.Parameters.Loop = 1;
             play.SkipBefore = 49; // frame 12 is taken at update 48
         }},
        {"a pad skip while reading ramps up",
         [&](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters();
             // This skip arrives through the pad given to Update, while the two cases above call
             // Skip directly.
             play.Pad = pressAt(6, MovieStartButton);
         }},
        {"a stop by the game",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters();
             play.StopBefore = 9;
         }},
        {"frames below the fourth dropped, four sectors skipped",
         [](Support::FSoundMovieSpec&, FPlay& play)
         {
             play.Parameters = ProgramParameters(9);
             play.Parameters.FirstShownFrame = 4;
             play.Parameters.SkipSectors = 4;
         }},
        {"the reading starting inside a frame's sound, dropping frames, looping",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 16;
             play.Parameters = ProgramParameters(14);
             play.Parameters.FirstShownFrame = 5;
             play.Parameters.SkipSectors = 6;
             play.Parameters.Loop = 1;
             play.Updates = 150;
         }},
        {"started by the program first, the latency not known",
         [](Support::FSoundMovieSpec&, FPlay& play)
         {
             play.Parameters = ProgramParameters();
             play.StartFirst = true;
             play.Latency = -1;
         }},
        {"a latency past a movie frame: the clock jumps",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters();
             // A movie frame of about four game frames is some 2,950 sample frames long, so this
             // latency covers more than three of them.
             play.Latency = 10000;
         }},
        {"no latency, the device pulling 2,048 frames",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters();
             play.Latency = 0;
             // Each update is worth about 737 frames, so most updates pull nothing and a pull
             // comes at about every third one.
             play.Pull = 2048;
         }},
        {"a game at 10 frames a second whose clock does not follow the sound: reading keeps a reserve",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 40;
             play.Parameters = ProgramParameters();
             play.Latency = -1;
             // Each update stands for six game frames, about 4,425 sample frames, which is one and
             // a half movie frames: some updates have to move on by more than one picture.
             play.FramesPerUpdate = 6;
         }},
        {"a silent movie",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             spec.Sound = false;
             play.Parameters = ProgramParameters();
         }},
        {"a field movie whose cues play instead of its sound",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 30;
             play.Parameters = ProgramParameters(25);
             play.Parameters.Audio = 0;
             play.Parameters.Skippable = 0;
         }},
        {"a stream that ends before the last frame, with sound after its frames",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 6;
             spec.TrailingSoundSectors = 5;
             // Six frames against a last frame of 233: the stream's end has to finish the play.
             play.Parameters = ProgramParameters();
         }},
        {"frames numbered from 20, the first shown 22",
         [](Support::FSoundMovieSpec& spec, FPlay& play)
         {
             spec.Frames = 12;
             spec.FirstNumber = 20;
             // Twelve frames from 20 run to 31, so the loop turns one frame before the stream
             // ends.
             play.Parameters = ProgramParameters(30);
             play.Parameters.FirstShownFrame = 22;
             play.Parameters.Loop = 1;
             play.Updates = 120;
         }},
    };
    for (const FCase& c : cases)
    {
        // The cases share one loop, so the name in the trace is what tells which of them failed.
        SCOPED_TRACE(c.Name);
        Support::FSoundMovieSpec spec;
        FPlay play;
        c.Set(spec, play);
        ExpectSameToTheGame(FMovieDisc(spec), play);
    }
}

TEST(MovieReadAhead, SubtitlesFollowTheirPicturesAcrossLoopsAsReadingAllAheadAtOnce)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 10;
    FMovieSubtitleTrack track;
    track.Cues = {FMovieSubtitleCue{2, 4, 0, 0, 16, 16, 0}, FMovieSubtitleCue{6, 8, 0, 0, 16, 16, 0}};
    // Two separate objects with the same content: FSeen compares addresses, so showing the wrong
    // one of the two would be noticed.
    track.Images = {std::make_shared<const FMovieSubtitleImage>(),
                    std::make_shared<const FMovieSubtitleImage>()};
    FPlay play;
    play.Parameters = ProgramParameters(8);
    play.Parameters.Loop = 1;
    // Eight frames at about four updates each are 32 updates a round, so this covers three rounds.
    play.Updates = 100;
    play.Subtitles.emplace(std::move(track));
    ExpectSameToTheGame(FMovieDisc(spec), play);
}

// A picture the decoder rejects ends the player with its error. Reading it at once after the start finds
// it sooner: the spread form finds it at the update that reads it, which is never after the update at
// which the picture is due; before that, everything is the same. Once the spread reading has caught up
// (the sixteenth frame), the error comes at the same update.
TEST(MovieReadAhead, AFaultyPictureEndsThePlayerWithTheSameErrorNoLaterThanItIsDue)
{
    // Which picture is broken, and whether both forms must report it at the same update.
    struct FCase
    {
        std::uint32_t Faulty;
        bool SameUpdate;
    };
    for (const FCase& c :
         {FCase{2, true}, FCase{3, false}, FCase{5, false}, FCase{16, true}, FCase{30, true}})
    {
        SCOPED_TRACE(testing::Message() << "frame " << c.Faulty);
        Support::FSoundMovieSpec spec;
        spec.Frames = 40;
        spec.FaultyFrame = c.Faulty;
        const FMovieDisc disc(spec);
        FPlay play;
        play.Parameters = ProgramParameters();
        const std::vector<FSeen> spread = disc.Play(play, EMovieReadAhead::Spread);
        const std::vector<FSeen> atOnce = disc.Play(play, EMovieReadAhead::AllAtOnce);
        ASSERT_FALSE(atOnce.empty());
        ASSERT_FALSE(spread.empty());
        // The expected error comes from decoding the broken bitstream directly, so the test does
        // not repeat the decoder's wording. Frames count from 1 and the list from 0. The check
        // after it makes sure that the picture really is rejected.
        const auto expected = DecodeMoviePicture(Support::MakeSoundMovie(spec).Bitstreams[c.Faulty - 1],
                                                 spec.Width, spec.Height, GetMdecTables());
        ASSERT_FALSE(expected);
        EXPECT_EQ(atOnce.back().Result, expected.ErrorText());
        EXPECT_EQ(spread.back().Result, expected.ErrorText());
        EXPECT_TRUE(spread.back().Finished);
        // The false cases matter as much as the true ones: for them equal lengths are a failure,
        // which would show a spread form that had read everything at once.
        EXPECT_EQ(spread.size() == atOnce.size(), c.SameUpdate)
            << spread.size() << " updates spread, " << atOnce.size() << " at once";
        // Keeps the loop below inside the spread play's entries.
        ASSERT_GE(spread.size(), atOnce.size());
        // Leaves out the last entry of the play that read all at once, which holds the error; the
        // spread play may still be playing at that update.
        for (std::size_t n = 0; n + 1 < atOnce.size(); ++n)
            ASSERT_EQ(spread[n], atOnce[n]) << "update " << n + 1;
        // The spread form stops no later than the update at which the faulty picture is due, having taken
        // only the pictures before it.
        EXPECT_LT(spread.back().Taken, c.Faulty);
    }
}

// Random movies, parameters, pads and game calls, with the host rendering as a game frame or an audio
// device's pulls would.
TEST(MovieReadAhead, RandomPlaysLookAndSoundTheSameToTheGame)
{
    // A fixed seed gives the same plays on each run, so a failing play number can be run again.
    // One draw added or removed changes everything drawn after it.
    std::mt19937 random(0x113B);
    // Gives 0 to n - 1; n must not be 0. The remainder is used because the standard fixes the
    // generator's output but not that of its distributions, which may differ between libraries.
    const auto below = [&random](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    constexpr int Plays = 150;
    for (int p = 0; p < Plays; ++p)
    {
        Support::FSoundMovieSpec spec;
        spec.Frames = 2 + below(30);
        spec.Width = below(4) == 0 ? 64 : 32;
        spec.Sound = below(8) != 0;
        spec.FirstNumber = below(4) == 0 ? 1 + below(5) : 1;
        spec.TrailingSoundSectors = below(4) == 0 ? below(12) : 0;
        spec.Seed = random();
        FPlay play;
        play.Parameters.FirstShownFrame = below(6);
        // One play in three has a last frame past the end. The others draw from 0 to Frames + 5,
        // which may fall before the first shown frame, inside the movie or just after it.
        play.Parameters.LastFrame = below(3) == 0 ? 233 : below(spec.Frames + 6);
        play.Parameters.Loop = below(3) == 0;
        play.Parameters.Audio = below(6) != 0;
        play.Parameters.Skippable = below(2);
        play.Parameters.AlternateConfirm = below(2);
        play.Parameters.SkipSectors = below(3) == 0 ? below(12) : 0;
        // 2,048 stands twice to be drawn twice as often.
        constexpr std::int64_t Latencies[] = {-1, 0, 512, 2048, 2048, 10000};
        play.Latency = Latencies[below(6)];
        play.Updates = 20 + below(200);
        play.StartFirst = below(2);
        // The added 1 keeps the number between 1 and Updates, as 0 would mean no skip. The play
        // may still end before it gets there.
        if (below(5) == 0)
            play.SkipBefore = 1 + below(static_cast<std::uint32_t>(play.Updates));
        if (below(10) == 0)
            play.StopBefore = 1 + below(static_cast<std::uint32_t>(play.Updates));
        constexpr std::uint32_t Pulls[] = {0, 0, 256, 1024, 2048};
        play.Pull = Pulls[below(5)];
        // The condition keeps a Pull of 0 from reaching below(), where it would be a remainder by
        // zero.
        play.Phase = play.Pull == 0 ? 0 : below(play.Pull);
        play.FramesPerUpdate = below(8) == 0 ? 2 + below(5) : 1;
        // The whole pad input is drawn before playing, one word for each update. Drawing it during
        // a play would give the second play other buttons than the first. Updates count from 1,
        // hence the extra entry, and entry 0 stays 0.
        std::vector<std::uint16_t> pads(static_cast<std::size_t>(play.Updates) + 1);
        constexpr std::uint16_t Words[] = {MovieStartButton, MovieCrossButton, MovieCircleButton, 0x0001,
                                           MovieStartButton | MovieCrossButton};
        // About one update in 30 presses something new. Of the others, one in 40 repeats the word
        // before it, which now and then holds a button over two updates.
        for (std::size_t n = 1; n < pads.size(); ++n)
            pads[n] = below(30) == 0 ? Words[below(5)] : below(40) == 0 ? pads[n - 1] : 0;
        play.Pad = [pads](std::int64_t n) { return pads[static_cast<std::size_t>(n)]; };
        SCOPED_TRACE(testing::Message()
                     << "play " << p << ": " << spec.Frames << " frames from " << spec.FirstNumber
                     << (spec.Sound ? " with" : " without") << " sound, " << spec.TrailingSoundSectors
                     << " trailing, first shown " << play.Parameters.FirstShownFrame << ", last "
                     << play.Parameters.LastFrame << ", loop " << int{play.Parameters.Loop} << ", audio "
                     << int{play.Parameters.Audio} << ", skip sectors " << play.Parameters.SkipSectors
                     << ", latency " << play.Latency << ", pull " << play.Pull << " every "
                     << play.FramesPerUpdate << " game frames, skip " << play.SkipBefore << ", stop "
                     << play.StopBefore);
        ExpectSameToTheGame(FMovieDisc(spec), play);
        // Ends the run at the first failing play, so the log holds one description and not up to
        // 150.
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace Varnoth
