// The battle's sound set over a sound session: effect sets registered from file bytes and found again by
// the bytes' address, the driver's sixteen set places, the banks and the handles they are stored over,
// the calls that take no lock, the first error kept until taken; and, under ThreadSanitizer, the audio
// thread rendering while the game thread loads and unloads sets and banks through the slots.

#include "core/battle/BattleSound.h"
#include "core/sound/GameSoundSession.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/RenderingAudioThread.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t ResidentBankId = 0x20; // the session's bank of directory 1 file 2, at 0x20000
constexpr std::uint32_t ResidentBankAddress = 0x20000;

// A session on the fixture disc, its resident banks loaded and no effect set registered.
struct FBattleSoundSession
{
    std::unique_ptr<Support::FSoundDisc> Disc = Support::MakeSoundDisc();
    std::unique_ptr<FGameSoundSession> Session;

    FBattleSoundSession()
    {
        TResult<std::unique_ptr<FGameSoundSession>> started =
            FGameSoundSession::Start(Disc->Disc, Disc->Options());
        if (!started)
            ADD_FAILURE() << started.ErrorText();
        else
            Session = std::move(*started);
    }
    FSoundDriverHost& Host() { return *Session->Host(); }
    FResidentSoundBanks& Banks() { return Session->ResidentBanks(); }
    bool DriverHasSet(std::int16_t setId) { return Host().Lock().Driver().FindSequence(setId) != nullptr; }
    bool DriverHasBank(const FSoundBankSlot* slot)
    {
        FSoundDriverLock lock = Host().Lock();
        for (std::uint32_t i = 0; i < lock.Driver().BankCount; ++i)
            if (lock.Driver().BankRegistry[i] == slot)
                return true;
        return false;
    }
};

FBytes SetFile(std::int16_t setId, std::size_t effects = 3)
{
    return Support::EffectSetWriter(setId, effects).Build();
}

// Runs the call while another thread holds the host's lock: a call that took the lock would wait for the
// holder, which lets go only after the call has returned, and the test would never end.
void RunWhileLockIsHeld(FSoundDriverHost& host, const std::function<void()>& call)
{
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder(
        [&]
        {
            FSoundDriverLock lock = host.Lock();
            held.set_value();
            release.get_future().wait();
        });
    held.get_future().wait();
    call();
    release.set_value();
    holder.join();
}

TEST(BattleSound, TheSameSetTwiceIsRegisteredOnceAndFoundByItsBytesAddress)
{
    FBattleSoundSession s;
    FBattleSound sound(s.Host(), s.Banks(), nullptr);
    const FBytes file = SetFile(5);
    const FBytes copy = file; // the same set at another address

    sound.LoadEffectSet(file);
    sound.LoadEffectSet(file);
    sound.LoadEffectSet(copy);
    EXPECT_FALSE(sound.TakeError().has_value()) << "a taken id is no error";
    EXPECT_EQ(sound.EffectSetCount(), 1u);
    EXPECT_TRUE(sound.HasEffectSet(5));

    RunWhileLockIsHeld(s.Host(), [&] { sound.UnloadEffectSet(copy); }); // never registered from there
    EXPECT_TRUE(s.DriverHasSet(5));
    EXPECT_EQ(sound.EffectSetCount(), 1u);

    sound.UnloadEffectSet(file);
    EXPECT_FALSE(s.DriverHasSet(5));
    EXPECT_EQ(sound.EffectSetCount(), 0u);
    sound.LoadEffectSet(copy); // the id is free again
    EXPECT_TRUE(sound.HasEffectSet(5));
}

TEST(BattleSound, ASetPastTheDriversSixteenFindsNoRoom)
{
    FBattleSoundSession s;
    // Ten of the sixteen places taken by sets of the test's own, six by the sound set's.
    std::vector<FSoundSequence> others;
    for (std::int16_t id = 100; id < 110; ++id)
        others.push_back(Support::MakeEffectSet(id, 2));
    {
        FSoundDriverLock lock = s.Host().Lock();
        for (const FSoundSequence& set : others)
            ASSERT_TRUE(lock.Driver().AddSequence(set));
    }
    {
        FBattleSound sound(s.Host(), s.Banks(), nullptr);
        std::vector<FBytes> files;
        for (std::int16_t id = 1; id <= 6; ++id)
            files.push_back(SetFile(id));
        for (const FBytes& file : files)
            sound.LoadEffectSet(file);
        ASSERT_FALSE(sound.TakeError().has_value());

        struct FCase
        {
            std::int16_t SetId;
            const char* Error; // none: the id is taken, which is reported as nothing
        };
        for (const FCase c : {FCase{17, "the sound driver has no room for the battle's effect set 17"},
                              FCase{-2, "the sound driver has no room for the battle's effect set 65534"},
                              FCase{3, nullptr}, FCase{104, nullptr}})
        {
            SCOPED_TRACE(c.SetId);
            const FBytes file = SetFile(c.SetId);
            sound.LoadEffectSet(file);
            const std::optional<std::string> error = sound.TakeError();
            EXPECT_EQ(error.value_or("none"), c.Error ? c.Error : "none");
            EXPECT_EQ(sound.EffectSetCount(), 6u);
        }
        EXPECT_FALSE(s.DriverHasSet(17));
    }
    // The sound set's own went with it; the test's stay.
    EXPECT_FALSE(s.DriverHasSet(1));
    EXPECT_FALSE(s.DriverHasSet(6));
    EXPECT_TRUE(s.DriverHasSet(100));
    FSoundDriverLock lock = s.Host().Lock();
    for (const FSoundSequence& set : others)
        lock.Driver().RemoveSequence(set);
}

TEST(BattleSound, TheCallsThatHaveNothingToDoTakeNoLock)
{
    FBattleSoundSession s;
    FBattleSound sound(s.Host(), s.Banks(), nullptr);
    const FBytes file = SetFile(5);
    sound.LoadEffectSet(file);
    sound.PlayEffectAuto(5 << 16);
    ASSERT_TRUE(sound.IsSounding(5 << 16));
    const FBytes cut21(file.begin(), file.begin() + 21);
    const FBytes never = SetFile(5);

    RunWhileLockIsHeld(s.Host(),
                       [&]
                       {
                           sound.UnloadEffectSet(never);
                           sound.FadeSequenceVolume(40, 30); // no music came into the battle
                           sound.StopEffectsOfSet(cut21);
                           sound.UnloadEffectBank(); // no battle bank
                       });
    EXPECT_TRUE(sound.IsSounding(5 << 16)) << "the 21 bytes stopped nothing";
    EXPECT_EQ(sound.EffectSetCount(), 1u);
    EXPECT_FALSE(sound.TakeError().has_value());

    // From 22 bytes on, the header's set id names the set.
    sound.StopEffectsOfSet(FByteSpan(file).first(22));
    EXPECT_FALSE(sound.IsSounding(5 << 16));
}

TEST(BattleSound, TheFadeReachesTheMusicThatCameIntoTheBattle)
{
    FBattleSoundSession s;
    FSoundPlayer* music = s.Host().Lock().Driver().AddSong(Support::MakeSong(0x40, 1));
    ASSERT_NE(music, nullptr);
    FBattleSound sound(s.Host(), s.Banks(), music);
    sound.FadeSequenceVolume(40, 0);
    FSoundDriverLock lock = s.Host().Lock();
    EXPECT_EQ(music->Volume.Target, 40 * 256);
    EXPECT_EQ(music->Volume.Value, 40 << 24);
    lock.Driver().RemoveSong(*music);
}

TEST(BattleSound, TheSlotsReachTheDriver)
{
    FBattleSoundSession s;
    FBattleSound sound(s.Host(), s.Banks(), nullptr);
    const FBytes file = SetFile(5, 4);
    sound.LoadEffectSet(file);
    struct FCase
    {
        const char* Name;
        void (*Play)(FBattleSound&, std::int32_t);
    };
    const FCase cases[] = {
        {"auto", [](FBattleSound& battle, std::int32_t id) { battle.PlayEffectAuto(id); }},
        {"system", [](FBattleSound& battle, std::int32_t id) { battle.PlaySystemEffect(id); }},
        {"channel", [](FBattleSound& battle, std::int32_t id) { battle.PlayEffectOnChannel(id, 6); }},
        {"with", [](FBattleSound& battle, std::int32_t id) { battle.PlayEffectWith(id, 100, 64); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::int32_t id = (5 << 16) | 2;
        c.Play(sound, id);
        EXPECT_TRUE(sound.IsSounding(id));
        EXPECT_FALSE(sound.IsSounding((5 << 16) | 3));
        sound.StopEffect(id);
        EXPECT_FALSE(sound.IsSounding(id));
    }
    sound.PlayEffectAuto(5 << 16);
    sound.StopEffectChannels();
    EXPECT_FALSE(sound.IsSounding(5 << 16));

    sound.Pause();
    EXPECT_NE(s.Host().Lock().Driver().Flags & SoundDriverPaused, 0);
    sound.Resume();
    EXPECT_EQ(s.Host().Lock().Driver().Flags & SoundDriverPaused, 0);

    EXPECT_TRUE(sound.HasSoundBank(ResidentBankId));
    EXPECT_FALSE(sound.HasSoundBank(0x99));
    EXPECT_FALSE(sound.HasEffectSet(6));
}

// Each loader stores its result over its handle: a bank that finds no room leaves none there, and the
// bank the handle held stays loaded until slot 15 or 16 unloads what the handle then holds.
TEST(BattleSound, BanksOverTheirHandles)
{
    struct FCase
    {
        const char* Name;
        FSoundBankSlot* (FBattleSound::*Load)(FByteSpan);
        void (FBattleSound::*Unload)();
        bool Swappable;
        std::uint8_t Mark;
    };
    for (const FCase& c :
         {FCase{"effect bank", &FBattleSound::LoadEffectBank, &FBattleSound::UnloadEffectBank, false, 0},
          FCase{"voice bank", &FBattleSound::LoadVoiceBank, &FBattleSound::UnloadEffectBank, false, 1},
          FCase{"swappable bank", &FBattleSound::LoadSwapBank, &FBattleSound::UnloadSwapBank, true, 0}})
    {
        SCOPED_TRACE(c.Name);
        FBattleSoundSession s;
        FBattleSound sound(s.Host(), s.Banks(), nullptr);
        const auto handle = [&]() -> const FSoundBankSlot*
        { return c.Swappable ? s.Banks().Handles[SwappableBankHandle] : sound.BattleBankHandle(); };
        const FSoundBankSlot* residentSwappable = s.Banks().Handles[SwappableBankHandle];
        ASSERT_NE(residentSwappable, nullptr);

        FSoundBankSlot* first = (sound.*c.Load)(Support::BankWriter(0x50, 2048).Build());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(handle(), first);
        EXPECT_EQ(first->BankId, 0x50);
        EXPECT_EQ(first->VoicesMark, c.Mark);

        FSoundBankSlot* second = (sound.*c.Load)(Support::BankWriter(0x51, 2048).Build());
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(handle(), second);
        EXPECT_TRUE(s.DriverHasBank(first)) << "storing over a handle unloads nothing";

        // The resident bank's preferred address is taken.
        EXPECT_EQ((sound.*c.Load)(Support::BankWriter(0x52, 2048, ResidentBankAddress).Build()), nullptr);
        EXPECT_EQ(sound.TakeError().value_or("none"),
                  "the battle's sound bank 82 finds no room in sound memory");
        EXPECT_EQ(handle(), nullptr);
        EXPECT_TRUE(s.DriverHasBank(second));
        EXPECT_TRUE(s.DriverHasBank(residentSwappable));

        ASSERT_NE((sound.*c.Load)(Support::BankWriter(0x53, 2048).Build()), nullptr);
        (sound.*c.Unload)();
        EXPECT_EQ(handle(), nullptr);
        EXPECT_FALSE(sound.HasSoundBank(0x53));
        EXPECT_TRUE(sound.HasSoundBank(0x51));
        EXPECT_FALSE(sound.TakeError().has_value());
    }
}

TEST(BattleSound, TheFirstOfTwoErrorsIsKeptUntilTaken)
{
    FBattleSoundSession s;
    const FBytes notASet = Support::BankWriter(0x50, 2048).Build();
    const FBytes notABank = SetFile(5);
    const std::string setError(ParseSedsFile(notASet).ErrorText());
    const std::string bankError(ParseWdsFile(notABank).ErrorText());
    ASSERT_FALSE(setError.empty());
    ASSERT_FALSE(bankError.empty());
    {
        FBattleSound sound(s.Host(), s.Banks(), nullptr);
        sound.LoadEffectSet(notASet);
        EXPECT_EQ(sound.LoadEffectBank(notABank), nullptr);
        sound.SetError("a later error");
        EXPECT_EQ(sound.TakeError().value_or("none"), setError);
        EXPECT_FALSE(sound.TakeError().has_value());
        EXPECT_EQ(sound.EffectSetCount(), 0u);
        EXPECT_EQ(sound.BattleBankHandle(), nullptr);

        sound.LoadSwapBank(notABank);
        EXPECT_EQ(sound.TakeError().value_or("none"), bankError);
        EXPECT_EQ(s.Banks().Handles[SwappableBankHandle], nullptr);
    }
    // Files too short for their headers, or none at all, are errors too.
    for (const std::size_t length : {0u, 1u, 21u, 22u})
    {
        SCOPED_TRACE(length);
        FBattleSound sound(s.Host(), s.Banks(), nullptr);
        const FBytes set = SetFile(5);
        const FBytes bank = Support::BankWriter(0x50, 2048).Build();
        sound.LoadEffectSet(FByteSpan(set).first(length));
        EXPECT_TRUE(sound.TakeError().has_value());
        EXPECT_EQ(sound.LoadEffectBank(FByteSpan(bank).first(length)), nullptr);
        EXPECT_TRUE(sound.TakeError().has_value());
        sound.StopEffectsOfSet(FByteSpan(set).first(length));
        EXPECT_EQ(sound.EffectSetCount(), 0u);
    }
}

// The audio thread renders while the game thread registers and drops effect sets, plays their effects,
// and loads and unloads banks through the slots; run under ThreadSanitizer by the test script.
TEST(BattleSoundThreads, SetsAndBanksBesideTheAudioThread)
{
    FBattleSoundSession s;
    std::vector<FBytes> sets;
    for (std::int16_t id = 1; id <= 4; ++id)
        sets.push_back(SetFile(id));
    const FBytes bank = Support::BankWriter(0x50, 2048).Build();
    const FBytes voices = Support::BankWriter(0x51, 2048).Build();
    const auto ticks = [&] { return s.Host().Lock().Driver().TickCounter; };
    {
        Support::FRenderingAudioThread audio(s.Host());
        FBattleSound sound(s.Host(), s.Banks(), nullptr);
        const std::uint32_t start = ticks();
        for (int i = 0; i < 200 || ticks() < start + 20; ++i)
        {
            const FBytes& set = sets[static_cast<std::size_t>(i) % sets.size()];
            const std::int32_t id = (i % 4 + 1) << 16;
            sound.LoadEffectSet(set);
            sound.PlayEffectAuto(id);
            (void)sound.IsSounding(id);
            sound.LoadEffectBank(i % 2 == 0 ? bank : voices);
            sound.LoadSwapBank(voices);
            if (i % 3 == 0)
            {
                sound.Pause();
                sound.Resume();
            }
            sound.StopEffectsOfSet(set);
            sound.UnloadSwapBank();
            sound.UnloadEffectBank();
            if (i % 2 == 1)
                sound.UnloadEffectSet(set);
            std::this_thread::yield();
        }
        EXPECT_FALSE(sound.TakeError().has_value());
    }
    EXPECT_FALSE(s.DriverHasSet(1));
    EXPECT_FALSE(s.DriverHasSet(4));
}

} // namespace
} // namespace Varnoth
