// The menus' sounds over the sound driver: the system effects of the resident effect set, pause and
// resume, and the output mode, as the driver's state shows them after each call; nothing without a host;
// and the Menu program's record carrying them over the console's sound session.

#include "core/programs/MenuGameProgram.h"

#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/programs/MenuProgramFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// The system effects play on the effect channels 14 and 15.
constexpr std::uint32_t SystemChannels = 0xC000;

// The id packs the set's number above the effect's: set 3 with effect 2 is 3 * 65536 + 2 = 196610.
// Effects from 0 to 65535 stay clear of the set's half.
std::int32_t EffectId(std::int32_t set, std::int32_t effect)
{
    return set * 65536 + effect;
}

// A driver host with an effect set of four effects registered, as the field host registers the
// resident set, and the menus' sounds over the two.
struct FMenuSoundBench
{
    static constexpr std::int16_t SetId = 3;

    std::shared_ptr<FSoundDriverHost> Host =
        FSoundDriverHost::Create(FullDriverTables().BuildTables(), {1, 1});
    FSoundSequence Effects = MakeEffectSet(SetId, 4);
    // Holds pointers to the two members above, so it has to be declared after them. A copied bench
    // would carry pointers into the bench it was copied from, which is why copying is deleted.
    FMenuSound Sound{Host.get(), &Effects};

    FMenuSoundBench() { EXPECT_TRUE(Host->Lock().Driver().AddSequence(Effects)); }
    // A destructor's body runs before the members are destroyed, so the set still exists while the
    // driver lets go of it.
    ~FMenuSoundBench() { Host->Lock().Driver().RemoveSequence(Effects); }
    FMenuSoundBench(const FMenuSoundBench&) = delete;
    FMenuSoundBench& operator=(const FMenuSoundBench&) = delete;

    // The lock is a temporary of this one statement. The menus' sound calls wait for the same
    // lock, so a check must not keep it beyond its own reading.
    bool Paused() { return (Host->Lock().Driver().Flags & SoundDriverPaused) != 0; }
    std::int32_t DriverOutputMode() { return Host->Lock().Driver().GetOutputMode(); }
    // The effect channels active with the id (-1: any).
    std::uint32_t Channels(std::int32_t id) { return Host->Lock().Driver().VoicesOfSequence(id); }
};

// Pausing is a state and not a count: two pauses are undone by a single resume, and a second
// resume leaves the running driver as it is.
TEST(MenuSoundTest, PauseAndResumeLeaveTheDriverPausedThenRunning)
{
    FMenuSoundBench bench;
    ASSERT_FALSE(bench.Paused());
    bench.Sound.Pause();
    EXPECT_TRUE(bench.Paused());
    bench.Sound.Pause();
    EXPECT_TRUE(bench.Paused());
    bench.Sound.Resume();
    EXPECT_FALSE(bench.Paused());
    bench.Sound.Resume();
    EXPECT_FALSE(bench.Paused());
}

TEST(MenuSoundTest, TheOutputModeSetIsTheModeReadAndTheDriversOwn)
{
    struct FCase
    {
        std::uint8_t From;
        std::uint8_t To;
    };
    // The first six are the changes between two different modes, in both directions; the last two
    // set a mode that is already set. Each case gets a new bench, so no mode carries over from the
    // case before.
    const FCase cases[] = {{1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 0}};
    for (const FCase& c : cases)
    {
        FMenuSoundBench bench;
        bench.Sound.SetOutputMode(c.From);
        ASSERT_EQ(bench.Sound.GetOutputMode(), c.From);
        bench.Sound.SetOutputMode(c.To);
        EXPECT_EQ(bench.Sound.GetOutputMode(), c.To) << int(c.From) << " to " << int(c.To);
        // Read past the menus' sounds, so a mode merely remembered by them and not passed on would
        // fail here.
        EXPECT_EQ(bench.DriverOutputMode(), c.To) << int(c.From) << " to " << int(c.To);
    }
}

TEST(MenuSoundTest, TheModeReadIsTheOneTheDriverWasLeftIn)
{
    FMenuSoundBench bench;
    // The driver starts in stereo.
    EXPECT_EQ(bench.Sound.GetOutputMode(), 1);
    // The change is made behind the menus' sounds, so the 0 read next can only come from the
    // driver itself.
    bench.Host->Lock().Driver().SetOutputMode(0);
    EXPECT_EQ(bench.Sound.GetOutputMode(), 0);
    // Mode 3 goes to the driver as it is; the driver reads it back as wide stereo.
    bench.Sound.SetOutputMode(3);
    EXPECT_NE(bench.Host->Lock().Driver().Flags & SoundDriverInvertLeft, 0);
    EXPECT_EQ(bench.Sound.GetOutputMode(), 2);
}

TEST(MenuSoundTest, AnEffectPlaysAsTheSystemEffectOfTheSetByItsLowByte)
{
    struct FCase
    {
        std::uint32_t Asked;
        std::int32_t Effect;
    };
    // Only the low byte picks the effect: 0x102 gives 2, 0x1FF00 gives 0 and 0xFFFFFF01 gives 1.
    // The upper bytes must not leak into the id, where they would name another set.
    const FCase cases[] = {{0, 0}, {1, 1}, {3, 3}, {0x102, 2}, {0x1FF00, 0}, {0xFFFFFF01, 1}};
    for (const FCase& c : cases)
    {
        FMenuSoundBench bench;
        bench.Sound.PlayEffect(c.Asked);
        EXPECT_EQ(bench.Channels(EffectId(FMenuSoundBench::SetId, c.Effect)), SystemChannels) << c.Asked;
        // The id -1 matches whatever is playing, so this shows that nothing sounds outside the two
        // system channels.
        EXPECT_EQ(bench.Channels(-1), SystemChannels) << c.Asked;
    }
}

TEST(MenuSoundTest, ALaterEffectTakesTheSystemChannelsOver)
{
    FMenuSoundBench bench;
    bench.Sound.PlayEffect(1);
    bench.Sound.PlayEffect(2);
    EXPECT_EQ(bench.Channels(EffectId(FMenuSoundBench::SetId, 1)), 0u);
    EXPECT_EQ(bench.Channels(EffectId(FMenuSoundBench::SetId, 2)), SystemChannels);
}

TEST(MenuSoundTest, NoEffectPlaysPastTheSetOrFromASetTheDriverDoesNotHold)
{
    FMenuSoundBench bench;
    // The low byte 4 is past the set's four effects.
    bench.Sound.PlayEffect(4);
    bench.Sound.PlayEffect(0xFF);
    EXPECT_EQ(bench.Channels(-1), 0u);
    // Built but not added to the driver, so its effect 1 is within the set and still has nothing
    // to play from.
    const FSoundSequence unregistered = MakeEffectSet(9, 4);
    FMenuSound other(bench.Host.get(), &unregistered);
    other.PlayEffect(1);
    EXPECT_EQ(bench.Channels(-1), 0u);
}

TEST(MenuSoundTest, WithoutAnEffectSetTheEffectsAreThoseOfSetZero)
{
    FMenuSoundBench bench;
    const FSoundSequence setZero = MakeEffectSet(0, 4);
    ASSERT_TRUE(bench.Host->Lock().Driver().AddSequence(setZero));
    FMenuSound sound(bench.Host.get(), nullptr);
    sound.PlayEffect(0x103);
    // With no set given the set's number counts as 0, and 0x103 keeps its low byte 3, so the id is
    // 0 * 65536 + 3 = 3.
    EXPECT_EQ(bench.Channels(EffectId(0, 3)), SystemChannels);
    // The local set is destroyed before the bench, as it was declared later, so it has to leave
    // the driver here.
    bench.Host->Lock().Driver().RemoveSequence(setZero);
}

TEST(MenuSoundTest, WithoutAHostEveryCallDoesNothingAndTheModeReadsZero)
{
    const FSoundSequence effects = MakeEffectSet(3, 4);
    FMenuSound bare(nullptr, nullptr);
    FMenuSound withSet(nullptr, &effects);
    // Without a host the effect set makes no difference: both objects answer 0, even right after
    // mode 2 was set.
    for (FMenuSound* sound : {&bare, &withSet})
    {
        EXPECT_EQ(sound->GetOutputMode(), 0);
        sound->SetOutputMode(2);
        EXPECT_EQ(sound->GetOutputMode(), 0);
        sound->PlayEffect(1);
        sound->Pause();
        sound->Resume();
        EXPECT_EQ(sound->GetOutputMode(), 0);
    }
}

// The Menu program's sounds go to the console's sound session, with the resident effect set.

std::int32_t ResidentEffect(std::int32_t effect)
{
    return EffectId(ResidentEffectSetId, effect);
}

// The first step runs up to the await with effect 1 started. The second step runs the rest and
// ends the flow, so the effects of the two halves can be checked between the steps.
FMenuTask PlayTwoAndFinish(FTestMenu& menu)
{
    menu.SoundOn = true;
    menu.PlaySound(0x101);
    co_await AwaitMenuFrame(menu);
    menu.PlaySound(3);
    menu.Services.SoundService->Pause();
    menu.Services.SoundService->SetOutputMode(2);
    menu.Log.push_back("mode " + std::to_string(menu.Services.SoundService->GetOutputMode()));
    co_return;
}

TEST(MenuSoundTest, TheProgramsMenusPlayOnTheConsolesSoundSession)
{
    FMenuProgramConsoleSpec setup;
    setup.WithSound = true;
    setup.Flow = PlayTwoAndFinish;
    auto console = MakeMenuProgramConsole(setup);
    ASSERT_TRUE(RegisterResidentEffectSet(*console));
    FSoundDriverHost& host = MenuSoundHost(*console);
    auto program = console->Create({.Mode = 0});

    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(host.Lock().Driver().VoicesOfSequence(ResidentEffect(1)), SystemChannels);
    ASSERT_EQ(program->Status(), ProgramRunning);

    // Effect 3 takes both channels from effect 1. The pause that follows it in the same frame
    // leaves the channels assigned, so they still answer to effect 3 below.
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(program->Status(), ProgramFinished);
    {
        FSoundDriverLock lock = host.Lock();
        EXPECT_EQ(lock.Driver().VoicesOfSequence(ResidentEffect(1)), 0u);
        EXPECT_EQ(lock.Driver().VoicesOfSequence(ResidentEffect(3)), SystemChannels);
        EXPECT_NE(lock.Driver().Flags & SoundDriverPaused, 0);
        EXPECT_EQ(lock.Driver().GetOutputMode(), 2);
    }
    auto& menu = static_cast<FTestMenu&>(program->Host().GetMenu());
    EXPECT_EQ(menu.Log, std::vector<std::string>{"mode 2"});
}

// Ten frames outlast the five steps of the test below. The flow makes no sound call of its own, so
// a pause seen there comes from the program around it.
FMenuTask WaitFrames(FTestMenu& menu)
{
    for (int frame = 0; frame < 10; ++frame)
        co_await AwaitMenuFrame(menu);
}

TEST(MenuSoundTest, AFrameWithoutAPadPausesTheSessionsDriverUntilThePadIsBack)
{
    FMenuProgramConsoleSpec setup;
    setup.WithSound = true;
    setup.Flow = WaitFrames;
    auto console = MakeMenuProgramConsole(setup);
    FSoundDriverHost& host = MenuSoundHost(*console);
    const auto paused = [&host] { return (host.Lock().Driver().Flags & SoundDriverPaused) != 0; };
    // A reference into the console's pad state: writing it between steps plugs the pad in or pulls
    // it out for the next frame.
    std::uint8_t& connected = console->Context().PadQueue.Port1.Connected;
    auto program = console->Create({.Mode = 0});
    connected = 1;
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_FALSE(paused());
    connected = 0;
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_TRUE(paused());
    // A second frame without the pad must keep the pause and not toggle it.
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_TRUE(paused());
    connected = 1;
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_FALSE(paused());
}

FMenuTask Idle(FTestMenu& menu)
{
    co_await AwaitMenuFrame(menu);
}

TEST(MenuSoundTest, TheProgramsRecordWithoutASoundSessionHasSoundsThatDoNothing)
{
    FMenuProgramConsoleSpec setup;
    setup.Flow = Idle;
    auto console = MakeMenuProgramConsole(setup);
    ASSERT_EQ(console->Context().SoundSession, nullptr);
    auto program = console->Create({.Mode = 0});
    FMenuSoundService* sound = program->Services().SoundService;
    // The service is there even without a session, so a menu can call it without checking for
    // null. Its mode stays 0 after 2 was set, as nothing holds the mode.
    ASSERT_NE(sound, nullptr);
    sound->SetOutputMode(2);
    sound->PlayEffect(1);
    sound->Pause();
    sound->Resume();
    EXPECT_EQ(sound->GetOutputMode(), 0);
}

} // namespace
} // namespace Varnoth
