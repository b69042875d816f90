/*
 * Checks how the resident banks and their effect set get from a disc into the sound driver, how a
 * field swaps the last of those banks, and what a session leaves behind when it ends. Each test
 * builds a small disc, and most start a session on it and then look into the driver through the
 * host's lock. A swap takes two calls in order: ReadBank empties the handle and keeps the parsed
 * file, then UploadBank moves it into the driver. The effect set is only held by the session, so a
 * test that plays from it registers it first.
 */
#include "core/sound/ResidentSoundBanks.h"

#include "core/sound/FieldSoundLink.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Throws because gtest's ASSERT macros cannot be used in a function that returns a value; gtest
// reports the exception as a failure of the running test.
std::unique_ptr<FGameSoundSession> StartSession(const Support::FSoundDisc& disc)
{
    auto session = FGameSoundSession::Start(disc.Disc, disc.Options());
    if (!session)
        throw std::runtime_error("the session does not start: " + std::string(session.ErrorText()));
    return std::move(*session);
}

// Directory 5 file 1 of the discs below: a bank of the field's own (id 0x40, anywhere in sound RAM).
constexpr std::int32_t FieldBankDirectory = 5;

void AddFieldBanks(Support::FGameDiscBuilder& builder)
{
    builder.AddIndexedFile(FieldBankDirectory, 1, Support::BankWriter(0x40, 1024).Build());
    // One that wants the room of the first resident bank.
    builder.AddIndexedFile(FieldBankDirectory, 2, Support::BankWriter(0x41, 1024, 0x20000).Build());
    // The index does find this file, so reading it fails in the parser and not in the lookup,
    // unlike file 9, which is absent.
    builder.AddIndexedFile(FieldBankDirectory, 3, Support::ToBytes("not a bank"));
}

TEST(ResidentSoundBanks, TheSessionLoadsTheFourBanksInOrderAtTheirPreferredAddresses)
{
    auto disc = Support::MakeSoundDisc();
    auto session = StartSession(*disc);
    const FResidentSoundBanks& resident = session->ResidentBanks();
    FSoundDriverLock lock = session->Host()->Lock();
    const FSoundDriver& driver = lock.Driver();
    ASSERT_EQ(driver.BankCount, 4u);
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const Support::FWdsWriter writer = Support::ResidentBankWriter(k);
        ASSERT_NE(resident.Handles[k], nullptr);
        // The registry fills in load order, so slot k must hold the bank of file k + 2.
        EXPECT_EQ(driver.BankRegistry[k], resident.Handles[k]) << "loaded in the order 2, 3, 4, 5";
        EXPECT_EQ(resident.Handles[k]->BankId, writer.BankId);
        // A preferred address of 0 means anywhere, so there is no fixed base to compare.
        if (writer.PreferredAddress != 0)
        {
            EXPECT_EQ(resident.Handles[k]->Base, std::uint32_t(writer.PreferredAddress));
        }
    }
    EXPECT_EQ(resident.EffectSet.SetId, Support::ResidentEffectSetId);
    EXPECT_EQ(driver.FindSequence(Support::ResidentEffectSetId), nullptr) << "not registered by the load";
}

TEST(ResidentSoundBanks, ALoadFailsWithTheFirstStepThatFails)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FGameDiscBuilder&)> Files;
        bool Loader;
        const char* Error; // "wds file: *" for any text of the bank parser
        // Shows that the load reads everything before it touches the driver: a missing file 3 or
        // effect set leaves 0 banks, although file 2 is good. Only a lack of room shows up later.
        // File 4 asking for the address of file 3's bank fails when files 2 and 3 are already in,
        // hence 2.
        std::size_t LoadedBefore;
    };
    const FCase cases[] = {
        {"file 3 missing",
         [](Support::FGameDiscBuilder& b) {
             b.SetIndexRecord(1, 3, {0, 0});
         },
         true, "the disc lacks file 3 of directory 1", 0},
        {"file 2 not a bank",
         [](Support::FGameDiscBuilder& b) { b.AddIndexedFile(1, 2, Support::ToBytes("wds?")); }, true,
         "wds file: *", 0},
        {"the effect set missing",
         [](Support::FGameDiscBuilder& b) {
             b.SetIndexRecord(4, 168, {0, -1});
         },
         true, "the disc lacks file 168 of directory 4", 0},
        {"no reader of effect sets", {}, false, "the sound session was given no reader of effect sets", 0},
        {"file 4 wanting the room of file 3",
         [](Support::FGameDiscBuilder& b)
         { b.AddIndexedFile(1, 4, Support::BankWriter(0x22, 4096, 0x30000).Build()); },
         true, "sound RAM has no room for the bank of file 4 of directory 1", 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSoundDiscContents contents;
        contents.AddFiles = c.Files;
        auto disc = Support::MakeSoundDisc(contents);
        const FDiscFileIndex index = disc->Index();
        const FSoundDriverTables tables = Support::FullDriverTables().BuildTables();
        // A host of the test's own, because a session that fails to start returns nothing through
        // which its driver could be examined.
        auto host = FSoundDriverHost::Create(tables, {1, 1});
        const auto loaded = LoadResidentSoundBanks(*host, disc->Disc, index,
                                                   c.Loader ? Support::LoadEffectSetFixture : nullptr);
        ASSERT_FALSE(loaded);
        const std::string_view error = c.Error;
        // A final star asks for a match of the beginning only: "wds file: *" accepts any text that
        // starts with "wds file: ".
        if (error.ends_with('*'))
            EXPECT_TRUE(loaded.ErrorText().starts_with(error.substr(0, error.size() - 1)))
                << loaded.ErrorText();
        else
            EXPECT_EQ(loaded.ErrorText(), error);
        // The banks loaded before stay in that driver.
        FSoundDriverLock lock = host->Lock();
        EXPECT_EQ(lock.Driver().BankCount, c.LoadedBefore);
        for (std::size_t k = 0; k < c.LoadedBefore; ++k)
            EXPECT_NE(lock.Driver().FindInstrumentBank(Support::ResidentBankWriter(k).BankId), nullptr);

        // The session that asks fails as a whole.
        FSoundSessionOptions options = disc->Options();
        if (!c.Loader)
            options.LoadEffectSet = nullptr;
        const auto session = FGameSoundSession::Start(disc->Disc, options);
        ASSERT_FALSE(session);
        EXPECT_EQ(session.ErrorText(), loaded.ErrorText());
    }
}

TEST(ResidentSoundBanks, ReadDiscFileIntoNamesTheFileItLacks)
{
    Support::FSoundDiscContents contents;
    contents.AddFiles = AddFieldBanks;
    auto disc = Support::MakeSoundDisc(contents);
    const FDiscFileIndex index = disc->Index();
    struct FCase
    {
        std::int32_t Directory;
        std::int32_t File;
        const char* Error;
    };
    // Negative numbers and a directory without such a file must give the same kind of error, with
    // the numbers as they were passed. An empty error marks the case that succeeds.
    for (const FCase& c : {FCase{5, 9, "the disc lacks file 9 of directory 5"},
                           FCase{-3, -7, "the disc lacks file -7 of directory -3"},
                           FCase{61, 1, "the disc lacks file 1 of directory 61"}, FCase{5, 1, ""}})
    {
        const auto bank = ReadDiscFileInto(disc->Disc, index, c.Directory, c.File);
        if (*c.Error)
        {
            ASSERT_FALSE(bank);
            EXPECT_EQ(bank.ErrorText(), c.Error);
        }
        else
        {
            ASSERT_TRUE(bank) << bank.ErrorText();
            EXPECT_EQ(bank->BankId, 0x40);
        }
    }
}

TEST(FieldSoundLink, SwapsTheSwappableBankInTwoSteps)
{
    Support::FSoundDiscContents contents;
    contents.AddFiles = AddFieldBanks;
    auto disc = Support::MakeSoundDisc(contents);
    auto session = StartSession(*disc);
    FFieldSoundLink& link = session->FieldSoundLink();
    FResidentSoundBanks& resident = session->ResidentBanks();
    FSoundDriverHost& host = *session->Host();
    // The temporary lock lasts until the end of the return statement, so the host is unlocked
    // again before the next call to the link.
    const auto loaded = [&host](std::uint16_t id)
    { return host.Lock().Driver().FindInstrumentBank(id) != nullptr; };
    ASSERT_NE(resident.Handles[SwappableBankHandle], nullptr);

    // A file the index lacks: the swappable bank is gone all the same, and nothing is kept.
    EXPECT_FALSE(link.ReadBank(FieldBankDirectory, 9));
    // ReadBank lets go of the old bank before it knows whether the new file can be read, so a
    // failed read still costs the field its bank, in the handle and in the driver.
    EXPECT_EQ(resident.Handles[SwappableBankHandle], nullptr);
    EXPECT_FALSE(loaded(0x23));
    EXPECT_FALSE(link.HasKeptBank());
    EXPECT_FALSE(link.UploadBank());

    // Read, then load; a second load has nothing to load.
    EXPECT_TRUE(link.ReadBank(FieldBankDirectory, 1));
    EXPECT_TRUE(link.HasKeptBank());
    // Between the two steps the new bank is kept outside the driver, so the handle stays null
    // until UploadBank.
    EXPECT_EQ(resident.Handles[SwappableBankHandle], nullptr);
    EXPECT_TRUE(link.UploadBank());
    ASSERT_NE(resident.Handles[SwappableBankHandle], nullptr);
    EXPECT_EQ(resident.Handles[SwappableBankHandle]->BankId, 0x40);
    EXPECT_FALSE(link.HasKeptBank());
    EXPECT_FALSE(link.UploadBank());
    EXPECT_NE(resident.Handles[SwappableBankHandle], nullptr) << "a load with nothing kept leaves the handle";

    // A file that is no bank is dropped: false, nothing kept, and the bank read before is gone.
    EXPECT_TRUE(link.ReadBank(FieldBankDirectory, 1));
    // The read before this one took the loaded 0x40 out of the driver and kept a fresh copy; this
    // failed read drops that copy too, so neither is left.
    EXPECT_FALSE(link.ReadBank(FieldBankDirectory, 3));
    EXPECT_FALSE(link.HasKeptBank());
    EXPECT_FALSE(loaded(0x40));

    // No room: the load says so and the handle stays empty.
    EXPECT_TRUE(link.ReadBank(FieldBankDirectory, 2));
    // The first resident bank still holds 0x20000. The failed load uses up the kept bank as well,
    // so another try would need a new ReadBank.
    EXPECT_FALSE(link.UploadBank());
    EXPECT_EQ(resident.Handles[SwappableBankHandle], nullptr);
    EXPECT_FALSE(link.HasKeptBank());
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(resident.Handles[k]->InUse, 1) << "handles 0 to 2 never change";
}

TEST(FieldSoundLink, PlaysEffectsOnChannelPairsAndPausesTheDriver)
{
    auto disc = Support::MakeSoundDisc();
    auto session = StartSession(*disc);
    FSoundDriverHost& host = *session->Host();
    FFieldSoundLink& link = session->FieldSoundLink();
    IFieldSoundEffects& effects = link;
    IFieldSoundPause& pause = link;
    // The field program's host registers the resident effect set when a field starts.
    ASSERT_TRUE(host.Lock().Driver().AddSequence(session->ResidentBanks().EffectSet));

    EXPECT_EQ(effects.SoundingVoices(), 0u);
    // The set's id sits in the upper 16 bits and the effect's number within the set, here 1, in
    // the lower 16.
    const std::int32_t effect = Support::ResidentEffectSetId * 65536 + 1;
    // Even channels, one for each pair, so that the calls below reach each effect by its pair's
    // number.
    for (const std::int32_t channel : {0, 2, 4})
        effects.PlayEffectOnChannelWith(effect, channel, 100, 64);
    const std::uint32_t sounding = effects.SoundingVoices();
    EXPECT_NE(sounding, 0u);
    EXPECT_EQ(sounding, host.Lock().Driver().VoicesOfSequence(effect));
    effects.SetChannelPairVolume(2, 40);
    effects.SetChannelPairPan(2, 10);
    effects.FadeChannelPairVolume(4, 0, 30);
    effects.StopChannelPair(0);
    effects.StopChannelPair(2);
    effects.StopChannelPair(4);
    // Nothing is rendered between the stops and this check, so stopping must free the voices at
    // once, even on pair 4 in the middle of its fade.
    EXPECT_EQ(effects.SoundingVoices(), 0u);
    effects.StopChannelPair(6); // a pair not in use: nothing happens

    pause.Pause();
    EXPECT_NE(host.Lock().Driver().Flags & SoundDriverPaused, 0);
    pause.Resume();
    EXPECT_EQ(host.Lock().Driver().Flags & SoundDriverPaused, 0);
}

TEST(SoundSession, ItsEndUnregistersTheResidentEffectSetUnlessAnotherTookItsId)
{
    for (const bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced ? "another set of the id registered" : "the resident set registered");
        auto disc = Support::MakeSoundDisc();
        auto session = StartSession(*disc);
        // Sharing the host keeps the driver alive after the session is gone, so that its registry
        // can still be read.
        const std::shared_ptr<FSoundDriverHost> host = session->Host();
        const FSoundSequence other = Support::MakeEffectSet(Support::ResidentEffectSetId, 2);
        {
            FSoundDriverLock lock = host->Lock();
            ASSERT_TRUE(lock.Driver().AddSequence(session->ResidentBanks().EffectSet));
            if (replaced)
            {
                // Both sets carry the same id, so the resident one has to leave before the other
                // takes its place.
                lock.Driver().RemoveSequence(session->ResidentBanks().EffectSet);
                ASSERT_TRUE(lock.Driver().AddSequence(other));
            }
        }
        // The lock above is released by then. The resident set belongs to the session, so an entry
        // left in the driver would point to a destroyed object; another set under the same id must
        // stay, which means that the set itself decides and not its id.
        session.reset();
        FSoundDriverLock lock = host->Lock();
        EXPECT_EQ(lock.Driver().FindSequence(Support::ResidentEffectSetId), replaced ? &other : nullptr);
        // The driver holds the address of `other`, a local that is destroyed before the host, so
        // it is taken out first.
        if (replaced)
            lock.Driver().RemoveSequence(other);
    }
}

} // namespace
} // namespace Varnoth
