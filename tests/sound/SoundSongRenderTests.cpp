// What songs sound like, bit for bit, and what they ask of a driver tick's share of commands
// (SoundCommandsPerDriverTick). Fixture songs are rendered through the sound host and their samples
// hashed (CRC-32 of the little-endian samples) against the hashes of the output as it was before the
// driver had the share, so that every song that stays under it is heard as before. The songs: the
// benchmark's busy song, a long note with an effect over it, a song of 32 tracks, and a song of loops,
// ties, legato, portamento, slides, percussion, modulators and effects from its streams, at the normal
// rate with the game's fades and at tempo and rate 255 (32 sequencer ticks a driver tick, the most
// commands a driver tick an ordinary song can ask for).

#include "core/base/Checksums.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/BusySongFixture.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Asm = Support::FCommandStreamAssembler;
constexpr std::size_t BlockFrames = Support::FBusySongHost::BlockFrames;

// The hash and loudest sample of blocks of output, block by block.
struct FOutput
{
    std::uint32_t Hash = 0;
    int Peak = 0;

    void Add(std::span<const std::int16_t> samples)
    {
        FBytes bytes(2 * samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const auto u = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
            Peak = std::max(Peak, std::abs(int{samples[i]}));
        }
        Hash = Crc32(bytes, Hash);
    }
};

FOutput RenderBusySong(std::size_t blocks)
{
    Support::FBusySongHost busy;
    std::array<std::int16_t, 2 * BlockFrames> block{};
    FOutput out;
    for (std::size_t i = 0; i < blocks; ++i)
    {
        busy.RenderBlock(block);
        out.Add(block);
    }
    return out;
}

// A host over the full fixture tables with bank 5 (a sine) loaded and effect set `effects` registered,
// playing the song at full volume; `operate` is called with the driver before each block.
FOutput RenderSong(std::shared_ptr<FSoundSong> song, const FSoundSequence& effects, std::size_t blocks,
                   const std::function<void(FSoundDriver&, FSoundPlayer&, std::size_t block)>& operate = {})
{
    auto host = FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Support::SineBank(5);
    FSoundPlayer* player = nullptr;
    {
        FSoundDriverLock lock = host->Lock();
        EXPECT_NE(lock.Driver().LoadInstrumentBank(bank, 0), nullptr);
        EXPECT_TRUE(lock.Driver().AddSequence(effects));
        player = lock.Driver().AddSong(std::move(song));
        lock.Driver().PlaySequence(*player, 127, 0);
    }
    std::array<std::int16_t, 2 * BlockFrames> block{};
    FOutput out;
    for (std::size_t i = 0; i < blocks; ++i)
    {
        if (operate)
            operate(host->Lock().Driver(), *player, i);
        host->Render(block);
        out.Add(block);
    }
    host->Lock().Driver().RemoveSequence(effects);
    return out;
}

FBytes Join(std::initializer_list<FBytes> parts)
{
    FBytes joined;
    for (const FBytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Tracks 1-24 of a song that uses most of the command set; `prelude` opens track 1.
std::shared_ptr<FSoundSong> ManyCommandsSong(const FBytes& prelude)
{
    Support::FSmdsWriter writer;
    writer.BankId = 5;
    writer.ReverbType = 3;
    writer.ReverbDepth = 0x30;
    writer.Percussion = {{60, 0, 48, 0, 0x20}, {62, 0, 67, 0, 0x60}};
    writer.Tracks.push_back({});
    // Loops with a break, ties and legato; effect 0 of set 0 from the stream.
    writer.Tracks.push_back(Join({prelude, Asm()
                                               .Command(0x97, {3, 8})
                                               .LoopPoint()
                                               .Command(0x98, {3})
                                               .Note(0x60, 0, 15)
                                               .Tie(6)
                                               .Note(0x58, 4, 16)
                                               .Command(0x9A)
                                               .Note(0x50, 7, 17)
                                               .Command(0x99)
                                               .Command(0xB0)
                                               .Note(0x60, 2, 14)
                                               .Note(0x60, 5, 14)
                                               .Command(0xB1)
                                               .Command(0x9C, {0, 0, 0})
                                               .Note(0x70, 9, 12)
                                               .Rest(4)
                                               .End()}));
    // Portamento, pitch and volume slides, a note envelope, octaves, gate ratio and adjust.
    writer.Tracks.push_back(Asm()
                                .Command(0xD6, {3})
                                .Command(0xA9, {8})
                                .LoopPoint()
                                .Note(0x50, 0, 13)
                                .Note(0x50, 7, 13)
                                .Command(0xD4, {6, 2})
                                .Note(0x50, 4, 12)
                                .Command(0xE2, {10, 0x40})
                                .Command(0x95)
                                .Note(0x48, 0, 15)
                                .Command(0x96)
                                .Command(0xF8, {0x7F, 8, 0x20})
                                .Command(0xAD, {2})
                                .Note(0x60, 11, 14)
                                .Command(0xAD, {0})
                                .Command(0xE0, {0x70})
                                .End());
    // Percussion.
    writer.Tracks.push_back(
        Asm().Command(0xAE).LoopPoint().Note(0x70, 0, 15).Note(0x60, 2, 16).Rest(3).Note(0x70, 0, 16).End());
    // Modulators step by step and the general ones, detune, pan, its slide and step, envelope commands.
    writer.Tracks.push_back(Asm()
                                .Command(0xD9, {5, 6, 2})
                                .Command(0xE5, {9, 0x20, 4})
                                .Command(0xF0, {2, 3, 2})
                                .Command(0xF1, {7, 0x10, 0})
                                .Command(0xF2, {1, 2})
                                .Command(0xF6, {2})
                                .Command(0xC1, {1, 3, 7})
                                .Command(0xC5, {12})
                                .LoopPoint()
                                .Command(0xD0, {3})
                                .Note(0x60, 3, 12)
                                .Command(0xD1, {0xFE})
                                .Command(0xE8, {0x20})
                                .Command(0xEA, {12, 0x60})
                                .Note(0x60, 6, 11)
                                .Command(0xE9, {0x08})
                                .Command(0xD2, {5})
                                .Note(0x58, 9, 13)
                                .Command(0xF7, {2})
                                .Command(0xDC)
                                .End());
    // Short notes on the rest of the voices, each track its own key and gate.
    for (std::uint8_t i = 5; i <= 24; ++i)
        writer.Tracks.push_back(Asm()
                                    .Command(0xA9, {static_cast<std::uint8_t>(4 + i % 12)})
                                    .Command(0xE8, {static_cast<std::uint8_t>(0x08 + 5 * i)})
                                    .Command(0x94, {static_cast<std::uint8_t>(3 + i % 3)})
                                    .LoopPoint()
                                    .Note(0x40, static_cast<std::uint8_t>(i % 12), 18)
                                    .Note(0x38, static_cast<std::uint8_t>((i + 4) % 12), 17)
                                    .Command(0xE1, {0xFF})
                                    .Note(0x30, static_cast<std::uint8_t>((i + 7) % 12), 16)
                                    .Rest(2)
                                    .End());
    return std::make_shared<FSoundSong>(Support::ParseSongFixture(writer));
}

FSoundSequence SetZero()
{
    return Support::EffectSetOfStreams(0, {{Asm().Note(0x60, 4, 12).Note(0x50, 9, 12).End(), {}}}, 5);
}

TEST(SoundSongRender, SongsUnderTheShareSoundAsBefore)
{
    struct FCase
    {
        const char* Name;
        std::function<FOutput()> Render;
        std::uint32_t Hash;
    };
    const FCase cases[] = {
        {"the benchmark's busy song, 10 s", [] { return RenderBusySong(431); }, 0xbdc7bf39},
        {"a long note with an effect over it, 3 s",
         []
         {
             const FSoundSequence effects = Support::EffectSetOfStreams(
                 1, {{Asm().Command(0xE8, {0x40}).NoteOfLength(127, 0, 250).End(), {}}}, 5);
             return RenderSong(
                 Support::SongOfStreams({{}, Asm().LoopPoint().NoteOfLength(127, 0, 250).End()}, 5), effects,
                 130,
                 [](FSoundDriver& d, FSoundPlayer&, std::size_t block)
                 {
                     if (block == 20)
                         d.PlayEffectAuto(1 << 16);
                 });
         },
         0x1ef758e5},
        {"32 tracks of a note each, 2 s",
         []
         {
             const FSoundSequence effects = SetZero();
             return RenderSong(Support::MakeSong(0x51, 32, 5), effects, 87);
         },
         0x4e5826cc},
        {"many commands at the normal rate with the game's fades, 8 s",
         []
         {
             const FSoundSequence effects = SetZero();
             return RenderSong(ManyCommandsSong(Asm().Command(0xA0, {120}).Command(0xA2, {200, 160})),
                               effects, 345,
                               [](FSoundDriver& d, FSoundPlayer& p, std::size_t block)
                               {
                                   if (block == 40)
                                       d.SetSequenceRate(p, 400, 300);
                                   if (block == 90)
                                       d.FadeSongPitch(p, 12, 200);
                                   if (block == 150)
                                       d.SetTrackMutes(p, 0b1010);
                                   if (block == 200)
                                       d.FadeSequenceVolume(p, 40, 240);
                                   if (block == 260)
                                       d.SetTrackMutes(p, 0);
                               });
         },
         0x40bd1f52},
        {"many commands at tempo and rate 255, 4 s",
         []
         {
             const FSoundSequence effects = SetZero();
             return RenderSong(ManyCommandsSong(Asm().Command(0xA0, {255}).Command(0xFD, {255})), effects,
                               173);
         },
         0xc0c1d8da},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FOutput out = c.Render();
        EXPECT_GT(out.Peak, 1000) << "the song is heard";
        EXPECT_EQ(out.Hash, c.Hash) << std::hex << "0x" << out.Hash;
    }
}

// What the songs above ask of a driver tick's share of commands: the busiest, at 32 sequencer ticks a
// driver tick, at most a quarter of it, so that the share stays far above what songs need.
TEST(SoundSongRender, SongsAskForAQuarterOfADriverTicksShareAtMost)
{
    struct FCase
    {
        const char* Name;
        std::shared_ptr<FSoundSong> Song;
        std::uint32_t AtLeast; // the most of a tick, from below: the song is as busy as it is meant to be
    };
    const FCase cases[] = {
        {"the benchmark's busy song", Support::BusySong(), 100},
        {"many commands at the normal rate",
         ManyCommandsSong(Asm().Command(0xA0, {120}).Command(0xA2, {200, 160})), 100},
        {"many commands at tempo and rate 255",
         ManyCommandsSong(Asm().Command(0xA0, {255}).Command(0xFD, {255})), 600},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSoundProcessor processor;
        std::unique_ptr<FSoundDriver> driver =
            FSoundDriver::Create(processor, Support::FullDriverTables().BuildTables(), {1, 1});
        const FInstrumentBank bank = Support::SineBank(5);
        driver->LoadInstrumentBank(bank, 0);
        const FSoundSequence effects = SetZero();
        driver->AddSequence(effects);
        driver->PlaySequence(*driver->AddSong(c.Song), 127, 0);
        std::uint32_t most = 0;
        for (int tick = 0; tick < 2400; ++tick) // 10 s
        {
            driver->Advance();
            most = std::max(most, SoundCommandsPerDriverTick - driver->TickCommandsLeft);
        }
        EXPECT_GE(most, c.AtLeast);
        EXPECT_LE(most, SoundCommandsPerDriverTick / 4);
        driver->RemoveSequence(effects);
    }
}

} // namespace
} // namespace Varnoth
