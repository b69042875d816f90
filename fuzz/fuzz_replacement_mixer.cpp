// Mixing replacement recordings with random recordings (rate, channels, frames, loop points, samples) and
// random song rate, pitch, volume, pan, main volume, mutes, output mode, pause and music gain, over blocks
// of random lengths, the song playing or ended. The position stays a number and nothing is read outside
// the recording (the sanitizers watch the reads).

#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <cmath>
#include <cstdlib>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    static const FSoundDriverTables tables = Test::FullDriverTables().BuildTables();
    FFuzzReader in{data, size};
    auto music = std::make_shared<FWaveMusic>();
    music->SampleRate = in.Long();
    music->Channels = static_cast<std::uint16_t>(in.Byte() % 4);
    music->HasLoop = (in.Byte() & 1) != 0;
    music->LoopStart = in.Word();
    music->LoopEnd = in.Word();
    music->Samples.resize(in.Word() % 4096);
    for (std::int16_t& s : music->Samples)
        s = static_cast<std::int16_t>(in.Word());

    auto host = FSoundDriverHost::Create(tables, {1, 1});
    std::shared_ptr<FSoundSong> song =
        Test::SongOfStreams({Test::FCommandStreamAssembler().NoteOfLength(100, 0, 250).End()});
    song->Replacement = music;
    FSoundDriverLock lock = host->Lock();
    FSoundDriver& driver = lock.Driver();
    FSoundPlayer* player = driver.AddSong(song);
    Check(player != nullptr);
    driver.PlaySequence(*player, 127, 0);
    std::vector<std::int16_t> block;
    for (int round = 0; round < 32 && !in.Empty(); ++round)
    {
        player->Rate.Value = in.Signed();
        player->PitchOffset.Value = in.Signed();
        player->Volume.Value = in.Signed();
        player->PanOffset.Value = in.Signed();
        driver.MainVolume = static_cast<std::uint16_t>(in.Word());
        player->MuteMask = in.Byte() & 1;
        driver.SetOutputMode(static_cast<std::int32_t>(in.Byte() % 4));
        const std::uint32_t state = in.Byte();
        if (state & 1)
            player->Flags = static_cast<std::uint16_t>(player->Flags ^ SoundPlayerPlaying);
        if (state & 2)
            player->ReplacementContinues = 1;
        if (state & 4)
            driver.Flags = static_cast<std::uint16_t>(driver.Flags ^ SoundDriverPaused);
        if (state & 8)
            player->ReplacementPosition = static_cast<double>(in.Long()) / 16.0;
        block.assign(2 * (in.Word() % 2048), static_cast<std::int16_t>(in.Word()));
        driver.MixReplacements(block, static_cast<std::int32_t>(in.Word() % 32769));
        Check(!std::isnan(player->ReplacementPosition));
    }
    return 0;
}
