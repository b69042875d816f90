#pragma once

// Parsed sound files for driver tests, written with the fixture writers and read back through the real
// parsers: instrument banks with instruments and ADPCM sample data, effect sets of short two-channel
// effects, and songs of many tracks. A file the parser refuses is a fault of the fixture and throws.

#include "core/sound/SoundFiles.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

FSoundSong ParseSongFixture(const FSmdsWriter& writer);
FSoundSequence ParseEffectSetFixture(const FSedsWriter& writer);
FInstrumentBank ParseBankFixture(const FWdsWriter& writer);

// A bank of four instruments over `sampleBytes` bytes of random ADPCM blocks (a multiple of 16).
FWdsWriter BankWriter(std::uint16_t bankId, std::uint32_t sampleBytes, std::int32_t preferredAddress = 0);
FInstrumentBank MakeBank(std::uint16_t bankId, std::uint32_t sampleBytes, std::int32_t preferredAddress = 0);

// A bank whose instrument 0 is one looping block holding one cycle of a sine (28 samples, amplitude
// `amplitude`): at pitch register P it sounds at 44,100 × P / 4,096 / 28 Hz. The envelope attacks at once
// and sustains at full level; the release is fast.
FInstrumentBank SineBank(std::uint16_t bankId, std::int16_t amplitude = 16000);
// The same bank as written, for a disc's bank file.
FWdsWriter SineBankWriter(std::uint16_t bankId, std::int16_t amplitude = 16000);

// `effects` effects, each with two channels that play a note and end; effect k's volume byte is 127.
FSedsWriter EffectSetWriter(std::int16_t setId, std::size_t effects, std::uint16_t bankId = 0);
FSoundSequence MakeEffectSet(std::int16_t setId, std::size_t effects, std::uint16_t bankId = 0);

// A song of `tracks` tracks (1 to 32), each a note and a rest.
FSmdsWriter SongWriter(std::uint16_t songId, std::size_t tracks, std::uint16_t bankId = 0);
std::shared_ptr<FSoundSong> MakeSong(std::uint16_t songId, std::size_t tracks, std::uint16_t bankId = 0);

// A song whose tracks play the given streams (an empty one is an empty track).
std::shared_ptr<FSoundSong> SongOfStreams(std::vector<FBytes> tracks, std::uint16_t bankId = 0,
                                          std::uint16_t songId = 0x51);

// A song of `tracks` tracks (1 to 32) that all play the one stream, whatever its length: the song holds
// the stream once.
std::shared_ptr<FSoundSong> SongOfOneStream(FBytes stream, std::size_t tracks, std::uint16_t bankId = 0);

// An effect set whose effects play the given channel streams (two a effect; an empty one is silent).
FSoundSequence EffectSetOfStreams(std::int16_t setId, std::vector<std::pair<FBytes, FBytes>> effects,
                                  std::uint16_t bankId = 0);

} // namespace Varnoth::Test
