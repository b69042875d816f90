/*
 * Builds a 24-track song whose tracks vary by small arithmetic on the track number, and keeps a
 * host playing it. The constructor loads the bank and the effects before it starts the song; each
 * rendered block then advances a frame count, which decides when an effect starts. The destructor
 * takes the effect set back out of the driver.
 */
#include "tests/support/sound/BusySongFixture.h"

#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

namespace Varnoth::Test
{

std::shared_ptr<FSoundSong> BusySong()
{
    using Asm = FCommandStreamAssembler;
    FSmdsWriter writer;
    writer.BankId = 5;
    writer.Tracks.push_back({});
    for (std::uint8_t i = 0; i < 24; ++i)
    {
        Asm a;
        a.Command(0xA0, {140}).Command(0x94, {static_cast<std::uint8_t>(3 + i % 4)});
        a.Command(0xD8, {static_cast<std::uint8_t>(6 + i % 5), 3, 4}).Command(0xE4, {12, 2, 0});
        a.Command(0xE8, {static_cast<std::uint8_t>(0x10 + 4 * i)}).LoopPoint();
        for (std::uint8_t n = 0; n < 8; ++n)
            a.Note(static_cast<std::uint8_t>(0x40 + n * 4), static_cast<std::uint8_t>((n * 5 + i) % 12),
                   static_cast<std::uint8_t>(9 + (n + i) % 5));
        // Over the 24 tracks this operand falls from 0x70 to 0x14, while that of 0xE8 above rises
        // from 0x10 to 0x6C.
        a.Command(0xEA, {24, static_cast<std::uint8_t>(0x70 - 4 * i)}).Rest(12).End();
        writer.Tracks.push_back(a.Take());
    }
    return std::make_shared<FSoundSong>(ParseSongFixture(writer));
}

FBusySongHost::FBusySongHost()
    : Host(FSoundDriverHost::Create(FullDriverTables().BuildTables(), {1, 1})), Bank(SineBank(5, 6000)),
      Effects(EffectSetOfStreams(1,
                                 {{FCommandStreamAssembler().Note(0x60, 3, 9).Note(0x50, 7, 9).End(),
                                   FCommandStreamAssembler().Command(0xB6).Note(0x30, 0, 6).End()}},
                                 5))
{
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().LoadInstrumentBank(Bank, 0);
    lock.Driver().AddSequence(Effects);
    lock.Driver().PlaySequence(*lock.Driver().AddSong(BusySong()), 127, 0);
}

FBusySongHost::~FBusySongHost()
{
    // Host is shared and can outlive this object, but Effects is a member, so it is unregistered
    // while it still exists.
    Host->Lock().Driver().RemoveSequence(Effects);
}

void FBusySongHost::RenderBlock(std::span<std::int16_t, 2 * BlockFrames> block)
{
    // The remainder is the distance from the last quarter-second boundary to the block's start, so
    // the first block to start on or after a boundary gets the effect, the one at frame 0
    // included.
    if (Frames % (SoundOutputRate / 4) < BlockFrames)
        Host->Lock().Driver().PlayEffectAuto(1 << 16);
    Host->Render(block);
    Frames += BlockFrames;
}

} // namespace Varnoth::Test
