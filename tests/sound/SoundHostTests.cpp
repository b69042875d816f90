// The sound host's render hook, its gains and lock, the output pump, and the sound session's start and
// settings; the render hook on one thread while another plays effects through the lock.

#include "core/sound/GameSoundSession.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/RecordingSoundHost.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Asm = Support::FCommandStreamAssembler;

// Returns a fresh host with every call, so tick counts and playing notes never carry over from one
// test or comparison host to another.
std::shared_ptr<FSoundDriverHost> MakeHost()
{
    return FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
}

// The temporary lock lives until the end of the return statement, so the counter is copied out
// while the lock is still held. Callers here hold no lock of their own when they call it.
std::uint32_t TicksOf(FSoundDriverHost& host)
{
    return host.Lock().Driver().TickCounter;
}

// A host playing a sine: a song on track 1 and, when asked, an effect, both long notes.
struct FPlayingHost
{
    // Members are built in this order and destroyed in reverse, so the host outlives both the bank
    // and the effect set that its driver was given.
    std::shared_ptr<FSoundDriverHost> Host = MakeHost();
    FInstrumentBank Bank = Support::SineBank(5);
    FSoundSequence Effects = Support::EffectSetOfStreams(
        1, {{Asm().Command(0xE8, {0x40}).NoteOfLength(127, 0, 250).End(), {}}}, 5);

    // One lock covers the whole setup, so a render that respects the lock can't fall between
    // loading the bank and starting the notes. The effect set is added even when no effect is
    // played, which lets a test start one later and lets the destructor remove it unconditionally.
    FPlayingHost(bool song, bool effect)
    {
        FSoundDriverLock lock = Host->Lock();
        FSoundDriver& d = lock.Driver();
        EXPECT_NE(d.LoadInstrumentBank(Bank, 0), nullptr);
        EXPECT_TRUE(d.AddSequence(Effects));
        if (song)
            d.PlaySequence(*d.AddSong(Support::SongOfStreams(
                               {{}, Asm().LoopPoint().NoteOfLength(127, 0, 250).End()}, 5)),
                           127, 0);
        if (effect)
            d.PlayEffectAuto(1 << 16);
    }
    // The body runs before the members are destroyed, so Effects still exists while the driver is
    // told to drop it. The temporary lock is released at the end of the statement, before Host
    // goes.
    ~FPlayingHost() { Host->Lock().Driver().RemoveSequence(Effects); }

    // Takes a count of frames, not samples: each frame is a left and a right sample, so 3,000
    // frames return 6,000 values. Successive calls continue the same playback.
    std::vector<std::int16_t> Render(std::size_t frames)
    {
        std::vector<std::int16_t> out(2 * frames);
        Host->Render(out);
        return out;
    }
};

// Widening to int before taking the absolute value keeps -32,768 valid: it gives 32,768, which a
// 16-bit sample can't hold. An empty buffer gives 0, the same as silence.
int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// A frame needs two samples, so spans of 0 and 1 hold no whole frame: nothing is written and no
// driver time passes.
TEST(SoundHost, AnEmptyOrOneSampleSpanChangesNothing)
{
    auto host = MakeHost();
    std::int16_t one = 1234;
    host->Render(std::span<std::int16_t>(&one, 0));
    host->Render(std::span<std::int16_t>(&one, 1));
    EXPECT_EQ(one, 1234);
    EXPECT_EQ(TicksOf(*host), 0u);
}

TEST(SoundHost, ADriverTickComesEvery17641Over96Frames)
{
    // 1,024 frames at once: chunks of 184, 184, 184, 184, 183 and 105, a tick before all but the first,
    // 7,542 units left: the next tick comes after another 79 frames.
    auto host = MakeHost();
    // The extra sample makes the length odd. 77 is a marker that shows whether the render wrote
    // beyond the last whole frame.
    std::vector<std::int16_t> samples(2 * 1024 + 1, 77);
    host->Render(samples);
    EXPECT_EQ(TicksOf(*host), 5u);
    EXPECT_EQ(samples.back(), 77) << "an odd last sample stays";
    // 7,542 / 96 is 78.56, so 79 whole frames use up the wait. The count still reads 5 afterwards
    // because a tick runs just before the chunk it opens, not at the end of the one before.
    std::vector<std::int16_t> more(2 * 79);
    host->Render(more);
    EXPECT_EQ(TicksOf(*host), 5u);
    // Two samples are one frame, enough to open the next chunk and so run the sixth tick.
    host->Render(std::span<std::int16_t>(more.data(), 2));
    EXPECT_EQ(TicksOf(*host), 6u);

    // 44,100 frames are 239.99 ticks: 239 within the first second (the 240th falls just past it), and
    // one second more brings 479.
    auto second = MakeHost();
    std::vector<std::int16_t> out(2 * 44100);
    second->Render(out);
    EXPECT_EQ(TicksOf(*second), 239u);
    second->Render(out);
    EXPECT_EQ(TicksOf(*second), 479u);
}

// Two hosts with identical setups play the same notes, one in a single call and one in pieces.
// Equality needs the position within a tick to be kept between calls, not restarted with each
// span.
TEST(SoundHost, TheOutputDoesNotDependOnHowTheSpansAreCut)
{
    FPlayingHost whole(true, true);
    FPlayingHost pieces(true, true);
    const std::vector<std::int16_t> expected = whole.Render(3000);
    std::vector<std::int16_t> got;
    // The pieces add up to 3,000 frames, and their lengths sit around the 183 and 184 frame
    // chunks. The third piece, for example, covers frames 4 to 187 and so crosses the first tick
    // at frame 184.
    for (std::size_t frames : {1, 3, 183, 184, 185, 1000, 1444})
    {
        const auto part = pieces.Render(frames);
        got.insert(got.end(), part.begin(), part.end());
    }
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(got, expected);
    EXPECT_GT(Peak(expected), 1000) << "the sine is heard";
}

TEST(SoundHost, VolumesScaleTheClassesAndTheWhole)
{
    // Heard is compared with a peak above 0, so a silent case must give samples of exactly 0 and
    // not merely quiet ones.
    struct FCase
    {
        const char* Name;
        bool Song, Effect;
        std::int32_t Master, Music, Effects;
        bool Heard;
    };
    const FCase cases[] = {
        {"all at 100", true, true, 100, 100, 100, true},
        {"master 0 silences everything", true, true, 0, 100, 100, false},
        {"music 0 silences the song", true, false, 100, 0, 100, false},
        {"music 0 leaves the effects", false, true, 100, 0, 100, true},
        {"effects 0 silences an effect", false, true, 100, 100, 0, false},
        {"below 0 acts as 0", true, false, -20, 100, 100, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPlayingHost playing(c.Song, c.Effect);
        playing.Host->SetVolumes(c.Master, c.Music, c.Effects, 100, 100);
        const auto out = playing.Render(8000);
        EXPECT_EQ(Peak(out) > 0, c.Heard);
    }

    // Master 100 and 150 leave the mix as it is; master 50 is a quarter (8,192 / 32,768) of it.
    FPlayingHost full(true, false), above(true, false), half(true, false);
    // The three hosts play the same song from its start, so their samples can be compared index by
    // index. Equal output at 150 and at the default shows that a master above 100 is capped.
    above.Host->SetVolumes(150, 100, 100, 100, 100);
    half.Host->SetVolumes(50, 100, 100, 100, 100);
    const auto a = full.Render(4000), b = above.Render(4000), h = half.Render(4000);
    EXPECT_EQ(a, b);
    // The shift rounds towards minus infinity, so the expected value must be formed the same way:
    // 5 becomes 1, while -1 stays -1 and does not become 0.
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(h[i], static_cast<std::int16_t>((a[i] * 8192) >> 15)) << i;
}

TEST(SoundSession, ApplySettingsSetsTheOutputModeOnlyWhenItChanges)
{
    auto disc = Support::MakeSoundDisc();
    auto session = FGameSoundSession::Start(disc->Disc, disc->Options());
    ASSERT_TRUE(session) << session.ErrorText();
    FSoundDriverHost& host = *(*session)->Host();
    // The rows depend on their order, since each starts from the mode the previous one left. Kind
    // 200 maps to mode 1 like kind 3 before it, so that row expects no change.
    struct FCase
    {
        std::uint8_t Kind;
        std::int32_t Mode;
        bool Changes;
    };
    // The driver starts in stereo.
    const FCase cases[] = {{0, 1, false}, {0, 1, false}, {1, 2, true},   {1, 2, false},
                           {2, 0, true},  {3, 1, true},  {200, 1, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int(c.Kind));
        // Clearing the mask first means that a nonzero value after ApplySettings can only come
        // from this round. The temporary lock ends with the statement, before the settings are
        // applied.
        host.Lock().Driver().CommonAttributes.Mask = 0;
        FSoundSessionSettings settings;
        settings.OutputKind = c.Kind;
        // The two flags differ, so swapping them or leaving both at the 1 that a start gives them
        // would fail the checks below.
        settings.Fix = {0, 1};
        (*session)->ApplySettings(settings);
        FSoundDriverLock lock = host.Lock();
        EXPECT_EQ(lock.Driver().GetOutputMode(), c.Mode);
        EXPECT_EQ(lock.Driver().CommonAttributes.Mask != 0, c.Changes) << "SetOutputMode updates the volumes";
        EXPECT_EQ(lock.Driver().Fix.PanSlidesEndOnTarget, 0);
        EXPECT_EQ(lock.Driver().Fix.HighNotesStayHigh, 1);
    }
    EXPECT_EQ(FGameSoundSession::OutputModeOf(0), 1);
    EXPECT_EQ(FGameSoundSession::OutputModeOf(1), 2);
    EXPECT_EQ(FGameSoundSession::OutputModeOf(2), 0);
}

TEST(SoundSession, StartBuildsTheHostOrSaysWhatFailed)
{
    struct FCase
    {
        const char* Name;
        EDiscIdentity Identity;
        bool Tables;
        bool Catalogue;
        // "*" accepts any error text as long as it isn't empty; other nonempty values must match
        // exactly.
        const char* Error; // empty: the start succeeds
    };
    const FCase cases[] = {
        {"a USA disc", EDiscIdentity::UsaDisc1, true, true, ""},
        {"an undubbed disc 2", EDiscIdentity::UsaUndubDisc2, true, true, ""},
        {"a Japanese disc", EDiscIdentity::JpnDisc1, true, true,
         "playing requires a USA or supported undub disc"},
        {"an executable without the driver", EDiscIdentity::UsaDisc1, false, true,
         "the executable holds no sound driver"},
        {"a release of no catalogue", EDiscIdentity::UsaDisc1, true, false, "*"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto disc = Support::MakeSoundDisc(c.Identity, c.Tables);
        FSoundSessionOptions options = disc->Options();
        if (!c.Catalogue)
            options.Identities = nullptr;
        auto session = FGameSoundSession::Start(disc->Disc, options);
        if (std::string_view(c.Error).empty())
        {
            ASSERT_TRUE(session) << session.ErrorText();
            ASSERT_NE((*session)->Host(), nullptr);
            EXPECT_EQ((*session)->Host()->OutputLatency, -1);
            // The options leave the fixes untouched, so these are the values a session starts
            // with: both on.
            FSoundDriverLock lock = (*session)->Host()->Lock();
            EXPECT_EQ(lock.Driver().Fix.PanSlidesEndOnTarget, 1);
            EXPECT_EQ(lock.Driver().Fix.HighNotesStayHigh, 1);
        }
        else
        {
            ASSERT_FALSE(session);
            if (std::string_view(c.Error) != "*")
                EXPECT_EQ(session.ErrorText(), c.Error);
            else
                EXPECT_FALSE(session.ErrorText().empty());
        }
    }
}

TEST(SoundSession, AFailedStartReleasesItsHost)
{
    auto disc = Support::MakeSoundDisc();
    FSoundSessionOptions options = disc->Options();
    // A weak pointer watches the host without owning it, so the test itself can't keep it alive
    // and expired() shows whether the failed start let go of every share.
    std::weak_ptr<FSoundDriverHost> host;
    // The host already exists when this callback runs, so returning an error here makes the start
    // fail after there is something to release.
    options.BuildSoundObjects = [&host](FGameSoundSession& session, const FIso9660&) -> FOptionalError
    {
        host = session.Host();
        return FError("sound memory has no room for the resident banks");
    };
    auto session = FGameSoundSession::Start(disc->Disc, options);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.ErrorText(), "sound memory has no room for the resident banks");
    EXPECT_TRUE(host.expired());

    // A share held elsewhere (the engine's sound, a movie) keeps the host past the session.
    options.BuildSoundObjects = {};
    auto started = FGameSoundSession::Start(disc->Disc, options);
    ASSERT_TRUE(started);
    std::shared_ptr<FSoundDriverHost> share = (*started)->Host();
    // Assigning an error over the result destroys the session it held. The render that follows
    // must work without it, and a use count of 1 shows that the session gave up its share.
    started = FError("gone");
    std::int16_t samples[4] = {};
    share->Render(samples);
    EXPECT_EQ(share.use_count(), 1);
}

TEST(SoundOutputPump, RendersTheElapsedTimeInChunks)
{
    struct FCase
    {
        const char* Name;
        std::vector<double> Calls;
        std::vector<std::size_t> Renders; // samples per render
    };
    // Half a second is 22,050 frames: 21 chunks of 1,024 make 21,504 and leave 546. A full second
    // leaves 68 frames after 43 chunks. The lists count samples, hence the doubling.
    std::vector<std::size_t> half(21, 2048);
    half.push_back(2 * 546);
    std::vector<std::size_t> second(43, 2048);
    second.push_back(2 * (44100 - 43 * 1024));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const FCase cases[] = {
        {"half a second", {0.5}, half},
        {"10.5 frames, then the half frame carried", {10.5 / 44100, 10.5 / 44100}, {20, 22}},
        {"nothing for 0, less or not a number", {0, -1, nan, -infinity}, {}},
        {"an infinite time is one second", {infinity}, second},
        {"a long hitch is one second", {5.0}, second},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case gets a new host and pump, so a fraction of a frame is carried only between the
        // calls of one case. Two calls of 10.5 frames render 10, then 11.
        Support::FRecordingSoundHost host(Support::FullDriverTables().BuildTables());
        FSoundOutputPump pump(host);
        for (double seconds : c.Calls)
            pump.Advance(seconds);
        EXPECT_EQ(host.RenderedSamples, c.Renders);
    }
}

// The render hook on an audio thread of its own while the game thread plays, stops and fades effects
// and changes settings through the lock; run under ThreadSanitizer by the test script.
TEST(SoundHostThreads, RenderingAndEffectsThroughTheLock)
{
    FPlayingHost playing(true, false);
    std::atomic<bool> done{false};
    std::atomic<int> loud{0};
    std::atomic<int> rendered{0};
    std::thread audio(
        [&]
        {
            std::vector<std::int16_t> buffer(2 * 512);
            while (!done.load())
            {
                playing.Host->Render(buffer);
                loud.fetch_add(Peak(buffer) > 0 ? 1 : 0);
                rendered.fetch_add(1);
            }
        });
    // Runs at least 2,000 rounds and goes on until 50 buffers are rendered, so the two threads
    // overlap even when the audio thread is slow to start.
    for (int i = 0; i < 2000 || rendered.load() < 50; ++i)
    {
        {
            // The inner block ends the lock before SetVolumes and the yield, which gives the audio
            // thread a chance to render between rounds.
            FSoundDriverLock lock = playing.Host->Lock();
            FSoundDriver& d = lock.Driver();
            switch (i % 4)
            {
            case 0:
                d.PlayEffectAuto(1 << 16);
                break;
            case 1:
                d.FadeEffectVolume(1 << 16, 40, 8);
                break;
            case 2:
                // Only rounds with i % 4 == 2 get here, so i % 8 is 2 or 6 and the mode alternates
                // between 0 and 1.
                d.SetOutputMode(i % 8 == 2 ? 0 : 1);
                break;
            default:
                d.StopEffect(1 << 16);
                break;
            }
        }
        // The master runs from 100 down to 51 and never reaches 0, so the song stays audible for
        // the wait below.
        playing.Host->SetVolumes(100 - i % 50, 100, 100, 100, 100);
        std::this_thread::yield();
    }
    while (loud.load() == 0)
        std::this_thread::yield();
    done.store(true);
    // The thread uses the locals by reference, so it must be joined before they go out of scope;
    // destroying a thread that is still joinable would also end the program.
    audio.join();
    EXPECT_GT(TicksOf(*playing.Host), 0u);
}

} // namespace
} // namespace Varnoth
