// Random call sequences of the field song player, its music link and the world-map sound over random
// files: the input's first blobs (each a 16-bit length and its bytes) become the song table's entries and
// directory 28 and 36 files of a fixture disc, where a blob whose first byte is even is the fixture's song
// or bank and an odd one raw bytes; the rest is the calls, with song numbers, slots, volumes and ticks
// from the input, and renders of the host between them.
//
// After every call: a loaded song is a song of the table; the kept song is never the playing one; the
// world map's current and kept songs differ.

#include "core/sound/GameSoundSession.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <cstdlib>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FBytes TakeBlob(FFuzzReader& in, std::int32_t number)
{
    const std::uint32_t length = in.Word() % 2048;
    FBytes blob;
    for (std::uint32_t i = 0; i < length && !in.Empty(); ++i)
        blob.push_back(static_cast<std::uint8_t>(in.Byte()));
    if (blob.empty() || (blob[0] & 1) != 0)
        return blob;
    if (blob[0] & 2)
        return Test::BankWriter(static_cast<std::uint16_t>(0x60 + blob.size() % 8), 512).Build();
    return Test::FixtureFieldSong(number, blob.size() > 1 ? blob[1] % 4 : FieldSongNoBank);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    Test::FFieldSongDiscOptions options;
    const std::uint32_t songs = in.Byte() % 8;
    for (std::uint32_t n = 0; n < songs; ++n)
        options.Table.push_back({static_cast<std::uint8_t>(in.Byte() % 5 == 4 ? 0xFF : in.Byte() % 4),
                                 static_cast<std::uint8_t>(in.Byte() % 3)});
    std::vector<std::pair<std::int32_t, FBytes>> songFiles;
    std::vector<std::pair<std::int32_t, FBytes>> worldFiles;
    for (std::uint32_t n = 0; n < songs; ++n)
        songFiles.emplace_back(static_cast<std::int32_t>(n), TakeBlob(in, static_cast<std::int32_t>(n)));
    for (std::int32_t file = 4; file <= 8; ++file)
        worldFiles.emplace_back(file, TakeBlob(in, file));
    options.AddFiles = [&](Test::FGameDiscBuilder& builder)
    {
        for (const auto& [n, bytes] : songFiles)
            if (!bytes.empty())
                builder.AddIndexedFile(FieldSongDirectory, 2 * n + 20, bytes);
        for (const auto& [file, bytes] : worldFiles)
            if (!bytes.empty())
                builder.AddIndexedFile(36, file, bytes);
    };
    for (std::uint32_t n = 0; n < songs; ++n)
        options.MissingSongs.push_back(static_cast<std::int32_t>(n)); // the blobs stand in their place
    const auto disc = Test::MakeFieldSongDisc(options);
    auto started = FGameSoundSession::Start(disc->Disc, disc->Options());
    Check(started.HasValue());
    FGameSoundSession& session = **started;
    FFieldSongPlayer& player = session.FieldSongPlayer();
    IFieldMusic& music = session.FieldMusic();
    FWorldMapSound& world = session.WorldMapSound();
    std::vector<std::int16_t> output;

    for (int calls = 0; calls < 300 && !in.Empty(); ++calls)
    {
        const std::uint32_t call = in.Byte() % 24;
        const std::int32_t song =
            static_cast<std::int32_t>(in.Byte() % 12) - 2 + (in.Byte() == 255 ? 257 : 0);
        switch (call)
        {
        case 0:
            (void)player.PlaySong(song);
            break;
        case 1:
            (void)player.SwitchSong(song);
            break;
        case 2:
            (void)player.SelectSong(song);
            break;
        case 3:
            player.PrepareSong(song);
            break;
        case 4:
            player.ResumeSong(static_cast<std::uint8_t>(in.Byte() & 1));
            break;
        case 5:
            (void)player.RunPending();
            break;
        case 6:
            (void)player.LoadSongNow(song, static_cast<std::uint8_t>(in.Byte() % 3));
            break;
        case 7:
            (void)player.ReloadBanks();
            break;
        case 8:
            player.SetSongNumber(song);
            break;
        case 9:
            player.Stop();
            break;
        case 10:
            music.SetSilentStart(song, static_cast<std::uint8_t>(in.Byte() % 3));
            break;
        case 11:
            music.FadeSongVolume(static_cast<std::int32_t>(in.Byte()),
                                 static_cast<std::int32_t>(in.Word()) - 8);
            break;
        case 12:
            music.SetSongMutes(in.Long());
            break;
        case 13:
            world.SetSceneGroup(static_cast<std::int32_t>(in.Byte() % 3) - 1);
            break;
        case 14:
            world.LoadInstruments();
            break;
        case 15:
            world.LoadEffectSet();
            break;
        case 16:
            world.LoadSong(static_cast<std::uint8_t>(in.Byte()));
            break;
        case 17:
            world.PlaySong(static_cast<std::int32_t>(in.Byte()), static_cast<std::int32_t>(in.Byte()));
            break;
        case 18:
            world.KeepSong();
            break;
        case 19:
            world.RestoreSong();
            break;
        case 20:
            world.StopSongs();
            break;
        case 21:
            world.PlayEffect(static_cast<std::int32_t>(in.Byte() % 4));
            break;
        case 22:
            (void)world.TakeError();
            break;
        default:
            output.resize(2 * (1 + in.Word() % 512));
            session.Host()->Render(output);
            break;
        }
        FSoundDriverLock lock = session.Host()->Lock();
        Check(!player.Loaded ||
              (player.LoadedSong >= 0 && std::size_t(player.LoadedSong) < player.SongCount()));
        Check(player.Kept == nullptr || player.Kept != player.Playing);
        Check(world.CurrentSong() == nullptr || world.CurrentSong() != world.KeptSong());
    }
    return 0;
}
