// The world-map sound through the session: files read per scene group and kept until another is named,
// songs kept and restored, effects only with a registered set, the first error kept until taken, and the
// world map's instruments giving way to a field song's bank.

#include "core/sound/GameSoundSession.h"
#include "core/sound/WorldMapSound.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A group's number is the base its file numbers count from: instruments at base + 4, the effect
// set at base + 6, songs at base + 5, + 7 and + 8. Bases 10 and 30 give files 14 to 18 and 34 to
// 38, so no file belongs to both groups.
constexpr std::int32_t GroupA = 10;
constexpr std::int32_t GroupB = 30;
constexpr std::int16_t WorldEffectSetId = 9;

// Directory 36 holds two groups; group A's songs are sequences 0x70 + slot, group B's 0x78 + slot.
struct FWorldMapSession
{
    std::unique_ptr<Support::FSoundDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;

    FWorldMapSession()
    {
        Support::FFieldSongDiscOptions options;
        options.Table = Support::FixtureSongTable();
        options.AddFiles = [](Support::FGameDiscBuilder& builder)
        {
            for (const std::int32_t group : {GroupA, GroupB})
            {
                const std::uint16_t first = group == GroupA ? 0x70 : 0x78;
                builder.AddIndexedFile(36, group + 4, Support::BankWriter(0x90, 2048).Build());
                builder.AddIndexedFile(36, group + 6,
                                       Support::EffectSetWriter(WorldEffectSetId, 3, 0x90).Build());
                // Slot 1 skips to + 7 because + 6 is the effect set, so a slot cannot simply be
                // added to a base.
                const std::int32_t offsets[] = {5, 7, 8};
                for (std::uint16_t slot = 0; slot < 3; ++slot)
                    builder.AddIndexedFile(
                        36, group + offsets[slot],
                        Support::SongWriter(static_cast<std::uint16_t>(first + slot), 1, 0x90).Build());
            }
        };
        Disc = Support::MakeFieldSongDisc(options);
        TResult<std::unique_ptr<FGameSoundSession>> started =
            FGameSoundSession::Start(Disc->Disc, Disc->Options());
        if (!started)
            ADD_FAILURE() << started.ErrorText();
        else
            Session = std::move(*started);
    }
    FWorldMapSound& World() { return Session->WorldMapSound(); }
    // Holds the driver lock while it looks at the current song and returns 0 when there is none;
    // no song of the two groups has that id.
    std::uint16_t CurrentId()
    {
        FSoundDriverLock lock = Session->Host()->Lock();
        return World().CurrentSong() ? World().CurrentSong()->Song->SongId : 0;
    }
    std::uint32_t BoundSongs() { return Support::BoundSongCount(Session->Host()->Lock().Driver()); }
};

// Three failing loads leave one error to take, and taking it empties the store, so the second
// TakeError finds nothing. The failed calls must also leave no bank, effect set or bound song
// behind.
TEST(WorldMapSound, EveryLoadBeforeTheSceneGroupIsNamedIsAnError)
{
    FWorldMapSession s;
    s.World().LoadInstruments();
    s.World().LoadEffectSet();
    s.World().LoadSong(0);
    const std::optional<FError> error = s.World().TakeError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->What(), "the world map asked for its sound before naming its scene group");
    EXPECT_FALSE(s.World().TakeError().has_value());
    EXPECT_EQ(s.World().BankHandle(), nullptr);
    EXPECT_FALSE(s.World().HasEffectSet());
    EXPECT_EQ(s.BoundSongs(), 0u);
}

TEST(WorldMapSound, TheFirstOfTwoErrorsInAFrameIsKept)
{
    FWorldMapSession s;
    s.World().SetSceneGroup(40); // no files there
    // Slot 1 asks for file 40 + 7 = 47 and the instruments then for 40 + 4 = 44. Both are absent,
    // and only the earlier fault is reported.
    s.World().LoadSong(1);
    s.World().LoadInstruments();
    const std::optional<FError> error = s.World().TakeError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->What(), "the disc lacks file 47 of directory 36");
    EXPECT_FALSE(s.World().TakeError().has_value());
}

TEST(WorldMapSound, AGroupNearTheLastFileNumberNamesFilesPastIt)
{
    FWorldMapSession s;
    // The base is 2147483646, so base + 4 is already past what 32 signed bits hold. The sums have
    // to be made in a wider type, or the error text would not name file 2147483650.
    s.World().SetSceneGroup(std::numeric_limits<std::int32_t>::max() - 1);
    struct FCase
    {
        void (*Load)(FWorldMapSound&);
        const char* Error;
    };
    for (const FCase& c :
         {FCase{[](FWorldMapSound& w) { w.LoadInstruments(); },
                "the disc lacks file 2147483650 of directory 36"},
          FCase{[](FWorldMapSound& w) { w.LoadEffectSet(); },
                "the disc lacks file 2147483652 of directory 36"},
          FCase{[](FWorldMapSound& w) { w.LoadSong(2); }, "the disc lacks file 2147483654 of directory 36"}})
    {
        c.Load(s.World());
        // The error is taken after each load, as one left in place would hide those of the later
        // cases.
        const std::optional<FError> error = s.World().TakeError();
        ASSERT_TRUE(error.has_value()) << c.Error;
        EXPECT_EQ(error->What(), c.Error);
    }
    EXPECT_EQ(s.World().BankHandle(), nullptr);
    EXPECT_FALSE(s.World().HasEffectSet());
    EXPECT_EQ(s.BoundSongs(), 0u);
}

TEST(WorldMapSound, SongsBySlotAndTheirSharesAcrossAChangeOfGroup)
{
    FWorldMapSession s;
    s.World().SetSceneGroup(GroupA);
    struct FCase
    {
        std::uint8_t Slot;
        std::uint16_t SongId;
    };
    // Slots 0, 1 and 2 are files base + 5, + 7 and + 8; a larger slot is slot 0.
    for (const FCase test :
         {FCase{0, 0x70}, FCase{1, 0x71}, FCase{2, 0x72}, FCase{3, 0x70}, FCase{255, 0x70}})
    {
        SCOPED_TRACE(int(test.Slot));
        s.World().LoadSong(test.Slot);
        EXPECT_EQ(s.CurrentId(), test.SongId);
        EXPECT_EQ(s.BoundSongs(), 1u); // the song before it was released
    }
    EXPECT_FALSE(s.World().TakeError().has_value());

    // The same group keeps the files read: the same song data is bound again.
    const FSoundSong* before = s.World().CurrentSong()->Song.get();
    s.World().SetSceneGroup(GroupA);
    s.World().LoadSong(0);
    // Addresses are compared because a second read of the file would give equal content in another
    // object.
    EXPECT_EQ(s.World().CurrentSong()->Song.get(), before);

    // Another group drops the files but the bound song keeps playing on its own share.
    s.World().PlaySong(127, 0);
    s.World().SetSceneGroup(GroupB);
    {
        FSoundDriverLock lock = s.Session->Host()->Lock();
        ASSERT_NE(s.World().CurrentSong(), nullptr);
        EXPECT_TRUE(s.World().CurrentSong()->IsPlaying());
        EXPECT_EQ(s.World().CurrentSong()->Song->SongId, 0x70);
    }
    // Rendering after the group's files are dropped makes the driver work with the bound song,
    // which is when a song without its own share would be missed.
    std::vector<std::int16_t> output(2 * 2000);
    s.Session->Host()->Render(output);
    s.World().LoadSong(0);
    EXPECT_EQ(s.CurrentId(), 0x78);
}

// KeepSong sets the current song aside and leaves none current; RestoreSong makes the kept one
// current again and releases the one loaded in between. The bound count follows: one kept and one
// loaded make 2, and the restore brings it back to 1.
TEST(WorldMapSound, KeepAndRestore)
{
    FWorldMapSession s;
    s.World().SetSceneGroup(GroupA);
    s.World().LoadSong(0);
    FSoundPlayer* first = s.World().CurrentSong();
    s.World().KeepSong();
    EXPECT_EQ(s.World().CurrentSong(), nullptr);
    s.World().LoadSong(1);
    EXPECT_EQ(s.BoundSongs(), 2u);
    s.World().RestoreSong();
    EXPECT_EQ(s.World().CurrentSong(), first);
    EXPECT_EQ(s.CurrentId(), 0x70);
    EXPECT_EQ(s.BoundSongs(), 1u);

    // A second keep before restoring releases the first kept song.
    s.World().KeepSong();
    s.World().LoadSong(1);
    s.World().KeepSong();
    EXPECT_EQ(s.BoundSongs(), 1u);
    EXPECT_EQ(s.World().CurrentSong(), nullptr);
    // Without a current song, the song operations do nothing.
    s.World().PlaySong(127, 0);
    s.World().FadeSongVolume(0, 10);
    s.World().ReleaseSong();
    // The one song still bound is the kept one: ReleaseSong works on the current song and does not
    // reach it.
    EXPECT_EQ(s.BoundSongs(), 1u);
}

TEST(WorldMapSound, EffectsNeedARegisteredSet)
{
    FWorldMapSession s;
    s.World().SetSceneGroup(GroupA);
    s.World().PlayEffect(1); // before the set: nothing
    EXPECT_EQ(s.Session->Host()->Lock().Driver().VoicesOfSequence(-1), 0u);
    s.World().LoadInstruments();
    s.World().LoadEffectSet();
    ASSERT_TRUE(s.World().HasEffectSet());
    s.World().PlayEffect(1);
    // A sequence number has the set's id in its upper 16 bits and the effect in the lower ones:
    // set 9, effect 1 is 0x90001.
    EXPECT_NE(s.Session->Host()->Lock().Driver().VoicesOfSequence((WorldEffectSetId << 16) | 1), 0u);
    s.World().UnloadEffectSet();
    EXPECT_FALSE(s.World().HasEffectSet());
    EXPECT_EQ(s.Session->Host()->Lock().Driver().FindSequence(WorldEffectSetId), nullptr);
    EXPECT_FALSE(s.World().TakeError().has_value());
}

TEST(WorldMapSound, StopSongsStopsTheFieldSongTooAndFieldBanksTakeTheInstrumentsRoom)
{
    FWorldMapSession s;
    // The field song starts before the world map's song, so StopSongs has one of each kind to
    // stop.
    ASSERT_TRUE(s.Session->FieldSongPlayer().PlaySong(3).HasValue());
    s.World().SetSceneGroup(GroupA);
    s.World().LoadInstruments();
    ASSERT_NE(s.World().BankHandle(), nullptr);
    s.World().LoadSong(0);
    s.World().PlaySong(127, 0);
    s.World().StopSongs();
    {
        FSoundDriverLock lock = s.Session->Host()->Lock();
        // The test does not know which players the two songs sit in, so it looks at all of them;
        // one that is not in use passes whatever its state.
        for (std::size_t i = 0; i < SoundSongPlayers; ++i)
            EXPECT_FALSE(lock.Driver().Players[i].InUse && lock.Driver().Players[i].IsPlaying()) << i;
    }
    // A field song with a bank of its own: the world map's instruments go first.
    ASSERT_TRUE(s.Session->FieldSongPlayer().PlaySong(0).HasValue());
    EXPECT_EQ(s.World().BankHandle(), nullptr);
    // The handle could be cleared with the bank still registered, so the driver is asked for
    // number 0x90 too.
    EXPECT_EQ(s.Session->Host()->Lock().Driver().FindInstrumentBank(0x90), nullptr);
}

} // namespace
} // namespace Varnoth
