// Plays arbitrary bytes as a movie: byte 0 chooses raw 2,352-byte sectors (bit 0) or 2,048-byte ones and
// the player's switches (loop, audio, skippable, alternate confirm: bits 1-4); bytes 1-3 the first shown
// frame, the last frame and the sectors skipped; byte 4 the host's latency (0 none yet, else a multiple of
// 256 frames); bytes 5-6 the length of the script that follows, whose bytes are the calls (updates with
// random pads, the skip buttons, renders of up to 64 frames, skips, stops and starts); the rest is the sector
// image, played whole.
//
// After every call: no more than 16 pictures wait and the CD input holds at most two seconds; a finished
// player has left the CD input empty and its volume at 0; an update never reports playing once finished.
// After the player goes, the CD input is empty.

#include "core/base/ByteSource.h"
#include "core/disc/Iso9660.h"
#include "core/sound/MoviePlayer.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const FSoundDriverTables& Tables()
{
    static const FSoundDriverTables tables = Test::FullDriverTables().BuildTables();
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size < 7)
        return 0;
    const std::uint32_t sectorSize = (data[0] & 1) != 0 ? CdRawSectorBytes : CdUserDataBytes;
    FMovieParameters parameters;
    parameters.Loop = (data[0] >> 1) & 1;
    parameters.Audio = (data[0] >> 2) & 1;
    parameters.Skippable = (data[0] >> 3) & 1;
    parameters.AlternateConfirm = (data[0] >> 4) & 1;
    parameters.FirstShownFrame = data[1];
    parameters.LastFrame = data[2];
    parameters.SkipSectors = data[3];
    const std::size_t scriptBytes = std::min<std::size_t>(LoadU16Le(data + 5), size - 7);
    FFuzzReader script{data + 7, scriptBytes};
    const FBytes image(data + 7 + scriptBytes, data + size);
    const std::uint32_t sectors = static_cast<std::uint32_t>(image.size() / sectorSize);
    const FIso9660 disc(std::make_shared<FMemoryByteSource>(image), sectorSize, 0);

    const std::shared_ptr<FSoundDriverHost> host = FSoundDriverHost::Create(Tables(), {1, 1});
    host->OutputLatency = data[4] == 0 ? -1 : std::int64_t{data[4]} * 256;
    std::vector<std::int16_t> output;
    const auto cdWaiting = [&host] { return host->Lock().Processor().CdInputCount(); };
    {
        FMoviePlayer player(disc, 0, sectors + 1, parameters, host);
        while (!script.Empty())
        {
            const std::uint32_t call = script.Byte();
            std::optional<TResult<bool>> result;
            switch (call % 8)
            {
            case 0:
            case 1:
            {
                FPadSample pad;
                pad.Buttons = static_cast<std::uint16_t>(call % 8 == 0 ? script.Word() : 0);
                result = player.Update(pad);
                break;
            }
            case 2:
            {
                FPadSample pad;
                pad.Buttons = static_cast<std::uint16_t>(
                    script.Byte() & 1 ? MovieStartButton : MovieCrossButton | MovieCircleButton);
                result = player.Update(pad);
                break;
            }
            case 3:
                output.resize(2 * (1 + script.Word() % 64));
                host->Render(output);
                break;
            case 4:
                player.Skip();
                break;
            case 5:
                player.Stop();
                break;
            default:
                result = player.Start();
                break;
            }
            Check(player.QueuedFrames() <= MovieQueueLimit);
            Check(cdWaiting() <= SoundCdInputCapacity);
            if (result && *result && **result)
                Check(!player.IsFinished() && player.IsStarted());
            if (player.IsFinished())
            {
                Check(cdWaiting() == 0);
                Check(host->Lock().Driver().CdVolume.Current == 0);
            }
        }
    }
    Check(cdWaiting() == 0);
    return 0;
}
