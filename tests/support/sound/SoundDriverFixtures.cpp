/*
 * Writes small sound files and passes them through the real parsers, so driver tests work on
 * objects the parsers have accepted. The writer functions return the unparsed form, which a test
 * can alter or put on a disc. The functions that return parsed objects go on through one of the
 * three Parse functions and Checked. Contents follow from the arguments alone, so a test can work
 * out what to expect.
 */
#include "tests/support/sound/SoundDriverFixtures.h"

#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/CommandStreamAssembler.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{
namespace
{

// Turns a refusal into an exception with the parser's text, which lets the callers return plain
// objects.
template <class T> T Checked(TResult<T> parsed)
{
    if (!parsed.HasValue())
        throw std::invalid_argument("fixture file refused: " + std::string(parsed.ErrorText()));
    return std::move(parsed).Value();
}

FBytes NoteAndEnd(std::uint8_t key)
{
    return FCommandStreamAssembler().Note(0x50, key, 6).Rest(12).End();
}

} // namespace

FSoundSong ParseSongFixture(const FSmdsWriter& writer)
{
    return Checked(ParseSmdsFile(writer.Build()));
}

FSoundSequence ParseEffectSetFixture(const FSedsWriter& writer)
{
    return Checked(ParseSedsFile(writer.Build()));
}

FInstrumentBank ParseBankFixture(const FWdsWriter& writer)
{
    return Checked(ParseWdsFile(writer.Build()));
}

FWdsWriter BankWriter(std::uint16_t bankId, std::uint32_t sampleBytes, std::int32_t preferredAddress)
{
    FWdsWriter writer;
    writer.BankId = bankId;
    writer.PreferredAddress = preferredAddress;
    // Start addresses count 8-byte units, and the instruments divide the data evenly: 2,048 bytes
    // are 256 units, so they start at 0, 64, 128 and 192. Every start falls on a 16-byte block
    // only if the size is a multiple of 64.
    const std::uint32_t units = sampleBytes / 8;
    for (std::uint32_t i = 0; i < 4; ++i)
        writer.Rows.push_back({units * i / 4, static_cast<std::uint16_t>(2 * i),
                               static_cast<std::int16_t>(16 * i), 0x0A0B1C7Fu - i,
                               static_cast<std::uint16_t>(0x0501 + i), 0});
    // Seeded with the bank id, so the same id and size give the same samples on each run.
    std::mt19937 random(bankId);
    writer.SampleData = WriteAdpcmBlocks(RandomAdpcmBlocks(random, sampleBytes / SoundBlockBytes, 0, 0, 12));
    return writer;
}

FInstrumentBank MakeBank(std::uint16_t bankId, std::uint32_t sampleBytes, std::int32_t preferredAddress)
{
    return ParseBankFixture(BankWriter(bankId, sampleBytes, preferredAddress));
}

FWdsWriter SineBankWriter(std::uint16_t bankId, std::int16_t amplitude)
{
    // The cycle fills one block exactly, so the loop closes without a jump: at amplitude 16000,
    // sample 7 is 16000, sample 14 is 0 and sample 21 is -16000.
    std::vector<std::int16_t> cycle(SoundBlockSamples);
    for (std::size_t i = 0; i < cycle.size(); ++i)
        cycle[i] = static_cast<std::int16_t>(std::lround(
            amplitude * std::sin(2 * 3.14159265358979 * static_cast<double>(i) / SoundBlockSamples)));
    FAdpcmLoop loop = EncodeAdpcmLoop(cycle);
    if (loop.Blocks.size() != 1)
        throw std::logic_error("the sine does not fit one block");
    // The single block is both start and end of the loop, so it repeats itself while the voice
    // sounds.
    loop.Blocks[0].Flags = SoundBlockLoopStart | SoundBlockLoopEnd | SoundBlockRepeat;
    FWdsWriter writer;
    writer.BankId = bankId;
    // Attack rate 0 (at once), sustain level 15 and sustain rate 0x7F (it stays), release rate 0x10.
    writer.Rows.push_back({0, 0, 0, 0x107FF000u, 0, 0});
    writer.SampleData = WriteAdpcmBlocks(loop.Blocks);
    return writer;
}

FInstrumentBank SineBank(std::uint16_t bankId, std::int16_t amplitude)
{
    return ParseBankFixture(SineBankWriter(bankId, amplitude));
}

FSedsWriter EffectSetWriter(std::int16_t setId, std::size_t effects, std::uint16_t bankId)
{
    FSedsWriter writer;
    writer.SetId = setId;
    writer.BankId = bankId;
    // The second key lies five above the first, modulo 12, so an effect's two channels always
    // differ: effect 8 plays keys 8 and 1.
    for (std::size_t k = 0; k < effects; ++k)
        writer.Effects.push_back({127, NoteAndEnd(static_cast<std::uint8_t>(k % 12)),
                                  NoteAndEnd(static_cast<std::uint8_t>((k + 5) % 12))});
    return writer;
}

FSoundSequence MakeEffectSet(std::int16_t setId, std::size_t effects, std::uint16_t bankId)
{
    return ParseEffectSetFixture(EffectSetWriter(setId, effects, bankId));
}

FSmdsWriter SongWriter(std::uint16_t songId, std::size_t tracks, std::uint16_t bankId)
{
    FSmdsWriter writer;
    writer.SongId = songId;
    writer.BankId = bankId;
    for (std::size_t i = 0; i < tracks; ++i)
        writer.Tracks.push_back(NoteAndEnd(static_cast<std::uint8_t>(i % 12)));
    return writer;
}

std::shared_ptr<FSoundSong> MakeSong(std::uint16_t songId, std::size_t tracks, std::uint16_t bankId)
{
    return std::make_shared<FSoundSong>(ParseSongFixture(SongWriter(songId, tracks, bankId)));
}

std::shared_ptr<FSoundSong> SongOfStreams(std::vector<FBytes> tracks, std::uint16_t bankId,
                                          std::uint16_t songId)
{
    FSmdsWriter writer;
    writer.SongId = songId;
    writer.BankId = bankId;
    writer.Tracks = std::move(tracks);
    return std::make_shared<FSoundSong>(ParseSongFixture(writer));
}

std::shared_ptr<FSoundSong> SongOfOneStream(FBytes stream, std::size_t tracks, std::uint16_t bankId)
{
    FSmdsWriter writer;
    writer.BankId = bankId;
    writer.Tracks.assign(tracks, {});
    // Track 0 alone holds the stream, so tracks must be at least 1; the others are redirected to
    // its offset. Offsets have 16 bits, and 32 copies of a 3,000-byte stream would put the last
    // one past 31 × 3,000 = 93,000, beyond 65,535.
    writer.Tracks[0] = std::move(stream);
    const std::uint16_t offset = writer.TrackOffsets()[0];
    for (std::size_t i = 1; i < tracks; ++i)
        writer.RawTrackOffsets[i] = offset;
    return std::make_shared<FSoundSong>(ParseSongFixture(writer));
}

FSoundSequence EffectSetOfStreams(std::int16_t setId, std::vector<std::pair<FBytes, FBytes>> effects,
                                  std::uint16_t bankId)
{
    FSedsWriter writer;
    writer.SetId = setId;
    writer.BankId = bankId;
    for (auto& [first, second] : effects)
        writer.Effects.push_back({127, std::move(first), std::move(second)});
    return ParseEffectSetFixture(writer);
}

} // namespace Varnoth::Test
