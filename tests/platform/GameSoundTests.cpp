// The engine side of the game's sound over SDL's audio: the latency it records, the sound wave's pull,
// and the sound subsystem with SDL's dummy audio driver (a device whose thread pulls in real time), with
// no audio device (the pump), and with a disc that has no sound.

#include "core/sound/SoundDriverHost.h"
#include "platform/GameSoundSubsystem.h"
#include "platform/GameSoundWave.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Varnoth::Platform
{
namespace
{

namespace Support = Varnoth::Test;

TEST(GameSoundLatency, FromTheDevicesBuffers)
{
    struct FCase
    {
        std::uint32_t Buffers, Frames, Rate;
        std::int64_t Expected;
    };
    const FCase cases[] = {
        {2, 1024, 44100, 2816},       // 2.5 × 1,024 + 256
        {1, 1024, 44100, 2816},       // at least two buffers
        {3, 512, 48000, 1646 + 256},  // 3.5 × 512 × 44,100 / 48,000 = 1,646.4
        {2, 1024, 22050, 5120 + 256}, // a slower device's buffer lasts longer
        {4, 0, 44100, 256},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(GameSoundLatencyOf(c.Buffers, c.Frames, c.Rate), c.Expected)
            << c.Buffers << " × " << c.Frames << " at " << c.Rate;
}

TEST(GameSoundWave, GeneratePcmZeroesThenRenders)
{
    std::vector<std::int16_t> samples(64, 99);
    UGameSoundWave silent(nullptr);
    EXPECT_EQ(silent.GeneratePcm(samples, 64), 64u);
    EXPECT_EQ(samples, std::vector<std::int16_t>(64, 0));

    auto host = FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
    UGameSoundWave wave(host);
    std::vector<std::int16_t> pulled(2 * 44100, 99);
    EXPECT_EQ(wave.GeneratePcm(pulled, pulled.size()), pulled.size());
    EXPECT_EQ(host->Lock().Driver().TickCounter, 239u) << "one second of output";
}

std::uint32_t TicksOf(const UGameSoundSubsystem& sound)
{
    return sound.Session()->Host()->Lock().Driver().TickCounter;
}

TEST(GameSoundSubsystem, PlaysOnTheAudioDevice)
{
    auto disc = Support::MakeSoundDisc();
    Support::FScopedLogCapture log;
    UGameSoundSubsystem sound("dummy");
    std::vector<FGameSoundSession*> handed;
    sound.SetSessionReceiver([&handed](FGameSoundSession* session) { handed.push_back(session); });
    sound.StartSound(disc->Disc, disc->Options());
    ASSERT_NE(sound.Session(), nullptr);
    if (!sound.HasSoundWave())
        GTEST_SKIP() << "SDL's dummy audio driver did not open a device here";
    EXPECT_FALSE(sound.HasPump());
    ASSERT_EQ(handed, std::vector<FGameSoundSession*>{sound.Session()});
    const std::int64_t latency = sound.Session()->Host()->OutputLatency;
    EXPECT_GE(latency, 2 * 1024 + 256);
    bool logged = false;
    for (const std::string& line : log.TakeLines())
        logged |= line == "The game's sound is heard " + std::to_string(latency * 1000 / 44100) +
                              " ms after it is made, besides the device's own latency";
    EXPECT_TRUE(logged);

    // The device's thread pulls the samples: the driver advances without the game's help. The ticks are
    // the event waited on, looked at every 5 ms with no time limit, so a loaded machine only makes the wait
    // longer (a device that never pulls is ended by the test runner's timeout).
    while (TicksOf(sound) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sound.AdvancePump(1.0); // no pump while the device plays

    sound.StopSound();
    EXPECT_EQ(sound.Session(), nullptr);
    EXPECT_FALSE(sound.HasSoundWave());
    EXPECT_EQ(handed.back(), nullptr);
}

TEST(GameSoundSubsystem, PumpsWithoutAnAudioDevice)
{
    auto disc = Support::MakeSoundDisc();
    Support::FScopedLogCapture log;
    UGameSoundSubsystem sound("varnoth-no-such-audio-driver");
    sound.StartSound(disc->Disc, disc->Options());
    ASSERT_NE(sound.Session(), nullptr);
    EXPECT_FALSE(sound.HasSoundWave());
    ASSERT_TRUE(sound.HasPump());
    EXPECT_EQ(sound.Session()->Host()->OutputLatency, -1);
    sound.AdvancePump(0.5);
    EXPECT_EQ(TicksOf(sound), 119u); // 22,050 frames
    sound.AdvancePump(0.5);
    EXPECT_EQ(TicksOf(sound), 239u);

    // Starting again stops what played first.
    sound.StartSound(disc->Disc, disc->Options());
    ASSERT_TRUE(sound.HasPump());
    EXPECT_EQ(TicksOf(sound), 0u);
    sound.Deinitialize();
    EXPECT_EQ(sound.Session(), nullptr);
    EXPECT_FALSE(sound.HasPump());
}

TEST(GameSoundSubsystem, ADiscWithoutSoundKeepsNoSession)
{
    auto disc = Support::MakeSoundDisc(EDiscIdentity::UsaDisc1, false);
    Support::FScopedLogCapture log;
    UGameSoundSubsystem sound("varnoth-no-such-audio-driver");
    int handed = 0;
    sound.SetSessionReceiver([&handed](FGameSoundSession*) { ++handed; });
    sound.StartSound(disc->Disc, disc->Options());
    EXPECT_EQ(sound.Session(), nullptr);
    EXPECT_FALSE(sound.HasPump());
    EXPECT_EQ(handed, 0);
    const std::vector<std::string> lines = log.TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "The game's sound cannot start: the executable holds no sound driver");
    sound.AdvancePump(1.0);
}

TEST(GameSoundSubsystem, ReadsTheResidentEffectSetWithTheKernelsReader)
{
    auto disc = Support::MakeSoundDisc();
    Support::FScopedLogCapture log;
    UGameSoundSubsystem sound("varnoth-no-such-audio-driver");
    FSoundSessionOptions options = disc->Options();
    options.LoadEffectSet = nullptr;
    sound.StartSound(disc->Disc, options);
    ASSERT_NE(sound.Session(), nullptr);
    EXPECT_EQ(sound.Session()->ResidentBanks().EffectSet.SetId, Support::ResidentEffectSetId);
    sound.StopSound();
}

} // namespace
} // namespace Varnoth::Platform
