#pragma once

// The game's three sound files: "smds" songs, "seds" sound-effect sets and "wds " instrument banks. Each
// parser checks its file completely (every command stream it names must be whole) before anything plays
// it, takes the bytes by value and keeps them in its result, or gives an error text that starts with the
// file's kind word ("smds file: ...").

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FWaveMusic;

// One instrument of a bank, 16 bytes in the file (the last two are not read and stay 0).
struct FInstrumentRow
{
    std::uint32_t SampleOffset = 0; // 8-byte units from the bank's base in sound RAM
    std::uint16_t LoopOffset = 0;   // 8-byte units, counted from the sample offset
    std::int16_t Tuning = 0;        // 1/256 semitones
    std::uint32_t Envelope = 0;
    std::uint16_t Modes = 0;
    std::uint16_t Unused = 0;

    // The envelope word's rates and level and the modes word's modes, as the voice registers take them.
    std::uint8_t AttackRate() const noexcept { return static_cast<std::uint8_t>(Envelope & 0x7F); }
    std::uint8_t DecayRate() const noexcept { return static_cast<std::uint8_t>((Envelope >> 8) & 0xF); }
    std::uint8_t SustainLevel() const noexcept { return static_cast<std::uint8_t>((Envelope >> 12) & 0xF); }
    std::uint8_t SustainRate() const noexcept { return static_cast<std::uint8_t>((Envelope >> 16) & 0x7F); }
    std::uint8_t ReleaseRate() const noexcept { return static_cast<std::uint8_t>((Envelope >> 24) & 0x1F); }
    std::uint8_t AttackMode() const noexcept { return static_cast<std::uint8_t>(Modes & 7); }
    std::uint8_t SustainMode() const noexcept { return static_cast<std::uint8_t>((Modes >> 4) & 7); }
    std::uint8_t ReleaseMode() const noexcept { return static_cast<std::uint8_t>((Modes >> 8) & 7); }

    friend bool operator==(const FInstrumentRow&, const FInstrumentRow&) = default;
};

inline constexpr std::size_t InstrumentRowBytes = 16;
inline constexpr std::size_t MaxInstrumentRows = 256;

// A slot of a song's percussion map, by key 0-95.
struct FPercussionEntry
{
    std::uint8_t Instrument = 0;
    std::uint8_t Key = 0; // the key to sound
    std::uint8_t Unused = 0;
    std::uint8_t Pan = 0; // the track's pan becomes pan × 256

    friend bool operator==(const FPercussionEntry&, const FPercussionEntry&) = default;
};

inline constexpr std::size_t PercussionKeyCount = 96;
inline constexpr std::size_t MaxSongTracks = 32;

struct FSoundSong
{
    // The replacement recording heard instead of the song's own tracks, when the player has one.
    std::shared_ptr<const FWaveMusic> Replacement;
    FBytes Bytes;
    std::vector<std::uint16_t> TrackOffsets; // stream offsets, 0 for an empty track
    std::array<FPercussionEntry, PercussionKeyCount> PercussionMap{};
    std::uint16_t SongId = 0;
    std::uint16_t BankId = 0; // the bank the tracks start with
    bool HasPercussion = false;

    // The reverb settings at bytes 26-29, read when a player starts the song: preset 0-9, depth (used as
    // depth × 256), delay and feedback.
    std::uint8_t ReverbType() const noexcept { return Bytes[26]; }
    std::uint8_t ReverbDepth() const noexcept { return Bytes[27]; }
    std::uint8_t ReverbDelay() const noexcept { return Bytes[28]; }
    std::uint8_t ReverbFeedback() const noexcept { return Bytes[29]; }
};

struct FSoundSequence
{
    FBytes Bytes;
    std::vector<std::uint8_t> Volumes;         // one per effect
    std::vector<std::uint16_t> ChannelOffsets; // effect k uses 2k and 2k + 1; 0 is a silent channel
    // Per channel offset: whether the stream three bytes past it is whole too, so that command 0x9E may
    // jump there.
    std::vector<bool> JumpBits;
    std::int16_t SetId = 0;
    std::uint16_t BankId = 0;
    std::uint16_t Flags = 0; // bit 0: the set's channels never take reverb

    std::size_t EffectCount() const noexcept { return Volumes.size(); }
};

inline constexpr std::uint16_t SoundSequenceNoReverb = 0x1;

struct FInstrumentBank
{
    FBytes Bytes;
    std::vector<FInstrumentRow> Rows;
    std::uint16_t BankId = 0;
    std::int32_t PreferredAddress = 0; // in sound RAM; 0 = anywhere
    std::uint64_t SampleOffset = 0;
    std::uint64_t SampleSize = 0;

    // The ADPCM blocks that go to sound RAM as they are.
    FByteSpan SampleData() const noexcept { return FByteSpan(Bytes).subspan(SampleOffset, SampleSize); }
};

// The first `length` bytes as unsigned 32-bit little-endian words, added modulo 2^32: the last word is
// completed with the bytes that follow `length` and with zeros past the end. A seds file's checked length
// adds up to 0.
std::uint32_t SedsWordSum(FByteSpan bytes, std::uint64_t length) noexcept;

// The kind word, " file: " and the message.
FError SoundFileError(std::string_view kind, std::string_view message);

// The key by which a music replacement names the song it replaces: the first eight bytes of the SHA-1
// digest of the song's whole sequence file, read big-endian.
std::uint64_t SongReplacementKey(FByteSpan songFile) noexcept;

TResult<FSoundSong> ParseSmdsFile(FBytes bytes);
TResult<FSoundSequence> ParseSedsFile(FBytes bytes);
TResult<FInstrumentBank> ParseWdsFile(FBytes bytes);

} // namespace Varnoth
