// Plays songs and effect sets made from the input for a few hundred driver ticks. Even first bytes take
// the files from the input as they are (a 16-bit length, the smds file, then the seds file); odd ones
// write them from the input (up to 32 tracks and 6 effects whose streams are input bytes), so that the
// streams reach the sequencer whenever the parsers find them whole. Every effect is started, and every
// 16 driver ticks an input byte picks an operation of the game side (rates, fades, mutes, effects,
// pause). After each tick no cursor of any track points outside the song's or the set's bytes, and once
// the set is removed none points into it.
//
// A crafted stream may cost the driver up to the cut-offs every sequencer tick (bench_sequencer measures
// that case); a run stops ticking after a second of work, so that such inputs do not time the fuzzer out.

#include "core/sound/SoundDriver.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{

using namespace Varnoth;
using namespace Varnoth::Test;

constexpr int DriverTicks = 320;

FBytes Stream(FFuzzReader& in)
{
    FBytes bytes(in.Byte() % 40);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(in.Byte());
    bytes.push_back(0x90);
    return bytes;
}

FBytes Take(FFuzzReader& in, std::size_t n)
{
    FBytes bytes;
    while (n-- > 0 && !in.Empty())
        bytes.push_back(static_cast<std::uint8_t>(in.Byte()));
    return bytes;
}

struct FFiles
{
    std::shared_ptr<FSoundSong> Song;
    std::unique_ptr<FSoundSequence> Set;
};

FFiles ReadFiles(FFuzzReader& in)
{
    FFiles files;
    if (in.Byte() % 2 == 0)
    {
        FBytes song = Take(in, in.Word());
        FBytes set = Take(in, in.Size);
        if (TResult<FSoundSong> parsed = ParseSmdsFile(std::move(song)))
            files.Song = std::make_shared<FSoundSong>(std::move(parsed).Value());
        if (TResult<FSoundSequence> parsed = ParseSedsFile(std::move(set)))
            files.Set = std::make_unique<FSoundSequence>(std::move(parsed).Value());
        return files;
    }
    FSmdsWriter song;
    song.BankId = 5;
    song.ReverbType = static_cast<std::uint8_t>(in.Byte() % 10);
    const std::uint32_t tracks = 1 + in.Byte() % 32;
    for (std::uint32_t i = 0; i < tracks; ++i)
        song.Tracks.push_back(Stream(in));
    if (in.Byte() & 1)
        song.Percussion.push_back({static_cast<std::uint8_t>(in.Byte() % 96), 0,
                                   static_cast<std::uint8_t>(in.Byte()), 0,
                                   static_cast<std::uint8_t>(in.Byte())});
    FSedsWriter set;
    set.SetId = static_cast<std::int16_t>(in.Byte() % 3);
    set.BankId = 5;
    set.Flags = static_cast<std::uint16_t>(in.Byte() & 1);
    const std::uint32_t effects = in.Byte() % 7;
    for (std::uint32_t k = 0; k < effects; ++k)
        set.Effects.push_back({static_cast<std::uint8_t>(in.Byte()), Stream(in), Stream(in)});
    if (TResult<FSoundSong> parsed = ParseSmdsFile(song.Build()))
        files.Song = std::make_shared<FSoundSong>(std::move(parsed).Value());
    if (TResult<FSoundSequence> parsed = ParseSedsFile(set.Build()))
        files.Set = std::make_unique<FSoundSequence>(std::move(parsed).Value());
    return files;
}

bool Inside(const FSoundCursor& cursor, const FFiles& files, bool setRegistered)
{
    if (!cursor.IsSet())
        return true;
    if (files.Song && cursor.PointsInto(files.Song->Bytes))
        return true;
    return setRegistered && files.Set && cursor.PointsInto(files.Set->Bytes);
}

void CheckCursors(const FSoundDriver& driver, const FFiles& files, bool setRegistered)
{
    for (const FSoundPlayer& player : driver.Players)
        for (const FSoundTrack& track : player.Tracks)
        {
            if (!Inside(track.Cursor, files, setRegistered) || !Inside(track.LoopPoint, files, setRegistered))
                std::abort();
            for (const FSoundLoopFrame& frame : track.Loops)
                if (!Inside(frame.Start, files, setRegistered) || !Inside(frame.Exit, files, setRegistered))
                    std::abort();
            if (track.IsActive() && track.Cursor.IsSet() && track.Cursor.Position > track.Cursor.Size)
                std::abort();
        }
}

void Operate(FSoundDriver& driver, FSoundPlayer* song, FFuzzReader& in)
{
    const std::uint32_t op = in.Byte();
    switch (op % 10)
    {
    case 0:
        if (song)
            driver.SetSequenceRate(*song, static_cast<std::int32_t>(in.Word()),
                                   static_cast<std::int32_t>(in.Byte()));
        break;
    case 1:
        if (song)
            driver.FadeSequenceVolume(*song, static_cast<std::int32_t>(in.Byte() & 0x7F),
                                      static_cast<std::int32_t>(in.Byte()));
        break;
    case 2:
        if (song)
            driver.SetTrackMutes(*song, in.Long());
        break;
    case 3:
        if (song)
            driver.FadeSongPitch(*song, static_cast<std::int8_t>(in.Byte()),
                                 static_cast<std::int32_t>(in.Byte() % 8));
        break;
    case 4:
        driver.PlayEffectAuto(static_cast<std::int32_t>(in.Byte() % 3) << 16 |
                              static_cast<std::int32_t>(in.Byte() % 8));
        break;
    case 5:
        driver.StopEffectChannels();
        break;
    case 6:
        driver.Pause();
        break;
    case 7:
        driver.Resume();
        break;
    case 8:
        driver.SetOutputMode(static_cast<std::int32_t>(in.Byte() % 4));
        break;
    default:
        if (song)
            driver.PlaySequence(*song, 127, static_cast<std::int32_t>(in.Byte() % 4));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    static const FSoundDriverTables tables = FullDriverTables().BuildTables();
    static const FInstrumentBank bank = SineBank(5);
    const FFiles files = ReadFiles(in);

    FSoundProcessor processor;
    std::unique_ptr<FSoundDriver> driver = FSoundDriver::Create(
        processor, tables,
        {static_cast<std::uint8_t>(in.Byte() & 1), static_cast<std::uint8_t>(in.Byte() & 1)});
    driver->LoadInstrumentBank(bank, 0);
    const bool registered = files.Set && driver->AddSequence(*files.Set);
    FSoundPlayer* song = files.Song ? driver->AddSong(files.Song) : nullptr;
    if (song)
        driver->PlaySequence(*song, 127, 0);
    if (registered)
        for (std::size_t k = 0; k < files.Set->EffectCount(); ++k)
            driver->PlayEffectAuto(files.Set->SetId << 16 | static_cast<std::int32_t>(k));

    std::int16_t samples[2 * 8];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int tick = 0; tick < DriverTicks && std::chrono::steady_clock::now() < deadline; ++tick)
    {
        if (tick % 16 == 15)
            Operate(*driver, song, in);
        driver->Advance();
        if (tick % 64 == 0)
            processor.Mix(samples);
        CheckCursors(*driver, files, registered);
    }
    if (registered)
    {
        driver->RemoveSequence(*files.Set);
        CheckCursors(*driver, files, false);
        for (int tick = 0; tick < 8; ++tick)
            driver->Advance();
    }
    return 0;
}
