// The Menu program's sounds beside the audio thread: every call of the menus' sounds waits for the sound
// host's lock, and Menu programs made, framed and destroyed on the game thread play, pause, resume and
// switch the output mode while the audio thread renders through the same lock.

#include "core/programs/MenuGameProgram.h"

#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/programs/MenuProgramFixtures.h"
#include "tests/support/sound/RenderingAudioThread.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

constexpr std::int16_t BenchSetId = 3;
constexpr std::uint32_t SystemChannels = 0xC000;

// One call of the menus' sounds made on another thread while the test holds the host's lock: the
// driver's state as the test sees it while holding, and after the call has returned.
struct FLockedCall
{
    const char* Name;
    std::function<void(FSoundDriver&)> Prepare;       // under the test's hold, before the call starts
    std::function<std::int32_t(FMenuSound&)> Call;    // its answer, or 0
    std::function<void(FSoundDriver&)> BeforeRelease; // under the hold, once the caller runs; may be empty
    std::function<std::int32_t(FSoundDriver&)> Observe;
    std::int32_t WhileHeld;
    std::int32_t Afterwards;
    std::int32_t Answer;
};

std::int32_t PausedFlag(FSoundDriver& driver)
{
    return (driver.Flags & SoundDriverPaused) != 0 ? 1 : 0;
}

std::int32_t OutputMode(FSoundDriver& driver)
{
    return driver.GetOutputMode();
}

std::int32_t BenchEffectTwo(FSoundDriver& driver)
{
    return static_cast<std::int32_t>(driver.VoicesOfSequence(BenchSetId * 65536 + 2));
}

void Nothing(FSoundDriver&) {}

TEST(MenuProgramThreads, EverySoundCallWaitsForTheHostsLock)
{
    const FLockedCall calls[] = {
        {"Pause", Nothing, [](FMenuSound& s) { return s.Pause(), 0; }, {}, PausedFlag, 0, 1, 0},
        {"Resume",
         [](FSoundDriver& d) { d.Pause(); },
         [](FMenuSound& s) { return s.Resume(), 0; },
         {},
         PausedFlag,
         1,
         0,
         0},
        {"SetOutputMode",
         [](FSoundDriver& d) { d.SetOutputMode(1); },
         [](FMenuSound& s) { return s.SetOutputMode(0), 0; },
         {},
         OutputMode,
         1,
         0,
         0},
        {"PlayEffect",
         Nothing,
         [](FMenuSound& s) { return s.PlayEffect(0x102), 0; },
         {},
         BenchEffectTwo,
         0,
         static_cast<std::int32_t>(SystemChannels),
         0},
        // The mode read is the one the driver has when the test lets go, not when the call was made.
        {"GetOutputMode", [](FSoundDriver& d) { d.SetOutputMode(0); },
         [](FMenuSound& s) { return std::int32_t{s.GetOutputMode()}; },
         [](FSoundDriver& d) { d.SetOutputMode(2); }, OutputMode, 0, 2, 2},
    };
    for (const FLockedCall& c : calls)
    {
        SCOPED_TRACE(c.Name);
        const std::shared_ptr<FSoundDriverHost> host =
            FSoundDriverHost::Create(FullDriverTables().BuildTables(), {1, 1});
        const FSoundSequence effects = MakeEffectSet(BenchSetId, 4);
        ASSERT_TRUE(host->Lock().Driver().AddSequence(effects));
        FMenuSound sound(host.get(), &effects);

        FSoundDriverLock hold = host->Lock();
        c.Prepare(hold.Driver());
        std::promise<void> calling;
        std::future<void> started = calling.get_future();
        std::atomic<bool> returned{false};
        std::int32_t answer = -1;
        std::thread caller(
            [&]
            {
                calling.set_value();
                answer = c.Call(sound);
                returned.store(true);
            });
        started.wait();
        EXPECT_FALSE(returned.load());
        EXPECT_EQ(c.Observe(hold.Driver()), c.WhileHeld);
        if (c.BeforeRelease)
            c.BeforeRelease(hold.Driver());
        hold.Unlock();
        caller.join();
        EXPECT_TRUE(returned.load());
        EXPECT_EQ(answer, c.Answer);
        FSoundDriverLock after = host->Lock();
        EXPECT_EQ(c.Observe(after.Driver()), c.Afterwards);
        after.Driver().RemoveSequence(effects);
    }
}

// Plays through both ways every frame, pauses and resumes, and sets and reads the output mode, for as
// many frames as the request's parameter says; a mode read that differs from the one set goes into the
// log.
FMenuTask PlayEveryFrame(FTestMenu& menu)
{
    menu.SoundOn = true;
    FMenuSoundService& sound = *menu.Services.SoundService;
    const std::uint32_t frames = menu.ArgumentA;
    for (std::uint32_t frame = 0; frame < frames; ++frame)
    {
        menu.PlaySound(frame % 4);
        sound.PlayEffect(0x100 + (frame + 1) % 4);
        if (frame % 10 == 3)
            sound.Pause();
        if (frame % 10 == 6)
            sound.Resume();
        const auto mode = static_cast<std::uint8_t>(frame % 3);
        sound.SetOutputMode(mode);
        if (sound.GetOutputMode() != mode)
            menu.Log.push_back("frame " + std::to_string(frame) + " reads another mode");
        co_await AwaitMenuFrame(menu);
    }
    sound.Resume();
}

TEST(MenuProgramThreads, TheAudioThreadRendersWhileMenuProgramsPlayAndAreDestroyed)
{
    FMenuProgramConsoleSpec setup;
    setup.WithSound = true;
    setup.Flow = PlayEveryFrame;
    auto console = MakeMenuProgramConsole(setup);
    ASSERT_TRUE(RegisterResidentEffectSet(*console));
    FSoundDriverHost& host = MenuSoundHost(*console);
    FRenderingAudioThread audio(host);
    // Rounds 0 and 2 run their menu to its end; round 1 is destroyed while its menu still plays.
    const std::uint8_t framesOfRound[] = {30, 255, 45};
    constexpr int SteppedFrames = 48;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        auto program = console->Create({.Mode = 0, .Parameter = framesOfRound[round]});
        ASSERT_EQ(console->Factory->GetCurrentHost(), &program->Host());
        for (int frame = 0; frame < SteppedFrames && program->Status() == ProgramRunning; ++frame)
            ASSERT_EQ(StepMenuProgram(*program), std::nullopt) << frame;
        EXPECT_EQ(program->Status(), framesOfRound[round] < SteppedFrames ? ProgramFinished : ProgramRunning);
        EXPECT_EQ(static_cast<FTestMenu&>(program->Host().GetMenu()).Log, std::vector<std::string>{});
        program.reset();
        EXPECT_EQ(console->Factory->GetCurrentHost(), nullptr);
    }
    audio.Stop();
    FSoundDriverLock lock = host.Lock();
    EXPECT_NE(lock.Driver().FindSequence(ResidentEffectSetId), nullptr);
    EXPECT_EQ(PausedFlag(lock.Driver()), 0);
}

} // namespace
} // namespace Varnoth
