/*
 * Turns the raw bytes of a sound file into a checked structure. A parser works from the outside
 * in: size and four-letter mark first, then the header's counts and offsets, then the tables and
 * streams these point to, so that a table is read only once its range is known to lie inside the
 * file. Positions stay offsets into the file rather than pointers. The byte buffer is moved into
 * the result last, because the checks and loads before that still read from it. The first failed
 * check ends the parse with an error instead of a partial result.
 */
#include "core/sound/SoundFiles.h"

#include "core/base/Checksums.h"
#include "core/sound/SoundCommandStream.h"

#include <algorithm>
#include <cstring>

namespace Varnoth
{
namespace
{

// The array of five is four letters and the terminator, so a mark of another length does not
// compile; "wds " needs its space.
bool HasMagic(FByteSpan bytes, const char (&magic)[5])
{
    return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

} // namespace

std::uint32_t SedsWordSum(FByteSpan bytes, std::uint64_t length) noexcept
{
    // Words wholly past the end are zeros and add nothing.
    const std::uint64_t end = std::min<std::uint64_t>(length, bytes.size());
    std::uint32_t sum = 0;
    for (std::uint64_t at = 0; at < end; at += 4)
    {
        std::uint8_t word[4] = {};
        // The limit is the end of the bytes, not `length`: with length 33 and 35 bytes, the word
        // at 32 takes bytes 32 to 34 and one zero.
        std::copy_n(bytes.data() + at, std::min<std::uint64_t>(4, bytes.size() - at), word);
        sum += LoadU32Le(word);
    }
    return sum;
}

FError SoundFileError(std::string_view kind, std::string_view message)
{
    return MakeError(kind, " file: ", message);
}

TResult<FSoundSong> ParseSmdsFile(FBytes bytes)
{
    constexpr std::string_view Kind = "smds";
    const std::uint64_t size = bytes.size();
    // The fixed part is 34 bytes, up to and including the percussion table's offset at 32. The
    // song's reverb getters index bytes 26 to 29 without a check and rely on this minimum.
    if (size < 32 || !HasMagic(bytes, "smds") || size < 34)
        return SoundFileError(Kind, "not a sequence");
    const std::uint32_t tracks = bytes[20];
    if (tracks < 1 || tracks > MaxSongTracks)
        return SoundFileError(Kind, JoinText(tracks, " tracks"));
    // Two bytes a track: a song of 3 tracks needs at least 40 bytes.
    if (size < 34 + 2 * std::uint64_t{tracks})
        return SoundFileError(Kind, "the track table runs past the file");
    // Checked here because ReverbType() later hands out this byte as it stands.
    if (bytes[26] > 9)
        return SoundFileError(Kind, JoinText("reverb type ", bytes[26]));

    FSoundSong song;
    FCommandStreamChecker checker(bytes);
    for (std::uint32_t i = 0; i < tracks; ++i)
    {
        const std::uint16_t offset = LoadU16Le(bytes.data() + 34 + 2 * i);
        if (offset != 0 && !checker.IsWhole(offset))
            return SoundFileError(Kind, JoinText("track ", i, " is not a whole command stream"));
        // Empty tracks are stored too, so that an index in TrackOffsets stays the track's number.
        song.TrackOffsets.push_back(offset);
    }

    const std::uint32_t entries = bytes[21];
    // With no entries the table's offset is never looked at, so any value there is accepted.
    if (entries > 0)
    {
        const std::uint64_t table = LoadU16Le(bytes.data() + 32);
        if (!RangeInside(size, table, 5 * std::uint64_t{entries}))
            return SoundFileError(Kind, "the percussion table runs past the file");
        for (std::uint32_t e = 0; e < entries; ++e)
        {
            const std::uint8_t* entry = bytes.data() + table + 5 * e;
            if (entry[0] >= PercussionKeyCount)
                return SoundFileError(Kind, JoinText("percussion key ", entry[0]));
            // The first byte picks the slot and the other four fill it in field order. A key
            // listed twice keeps its last entry, and a key not listed keeps zeros.
            song.PercussionMap[entry[0]] = {entry[1], entry[2], entry[3], entry[4]};
        }
    }

    song.SongId = LoadU16Le(bytes.data() + 16);
    song.BankId = LoadU16Le(bytes.data() + 22);
    song.HasPercussion = entries > 0;
    song.Bytes = std::move(bytes);
    return song;
}

TResult<FSoundSequence> ParseSedsFile(FBytes bytes)
{
    constexpr std::string_view Kind = "seds";
    const std::uint64_t size = bytes.size();
    if (size < 32 || !HasMagic(bytes, "seds"))
        return SoundFileError(Kind, "not an effect file");

    // The first L bytes as 32-bit words add up to 0; the last word is completed with the bytes after L,
    // and with zeros past the end of the file.
    const std::uint64_t checked = LoadU32Le(bytes.data() + 8);
    // At least 32, so that the sum covers the whole fixed header read below.
    if (checked < 32 || checked > size)
        return SoundFileError(Kind, "the checksum does not hold");
    if (SedsWordSum(bytes, checked) != 0)
        return SoundFileError(Kind, "the checksum does not hold");

    if (LoadU16Le(bytes.data() + 12) != 0x0101)
        return SoundFileError(Kind, "an unknown version");

    const std::uint64_t effects = LoadU16Le(bytes.data() + 18);
    const std::uint64_t volumes = LoadU16Le(bytes.data() + 24);
    // Each effect has two 16-bit channel offsets from byte 32 on and one volume byte elsewhere: 3
    // effects take bytes 32 to 43 and 3 bytes at `volumes`.
    if (!RangeInside(size, 32, 4 * effects) || !RangeInside(size, volumes, effects))
        return SoundFileError(Kind, "the effect tables run past the file");

    FSoundSequence set;
    FCommandStreamChecker checker(bytes);
    for (std::uint64_t j = 0; j < 2 * effects; ++j)
    {
        const std::uint16_t offset = LoadU16Le(bytes.data() + 32 + 2 * j);
        if (offset != 0 && !checker.IsWhole(offset))
            return SoundFileError(Kind, JoinText("channel ", j, " is not a whole command stream"));
        set.ChannelOffsets.push_back(offset);
        // One bit per channel offset, pushed in step with it. A stream that is not whole at +3
        // only gets a false bit and does not reject the file. The sum is taken in 64 bits, so
        // 0xFFFE + 3 is 65537 and does not wrap to the file's start.
        set.JumpBits.push_back(offset != 0 && checker.IsWhole(std::uint64_t{offset} + 3));
    }
    set.Volumes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(volumes),
                       bytes.begin() + static_cast<std::ptrdiff_t>(volumes + effects));
    set.Flags = LoadU16Le(bytes.data() + 16);
    set.SetId = LoadI16Le(bytes.data() + 20);
    set.BankId = LoadU16Le(bytes.data() + 22);
    set.Bytes = std::move(bytes);
    return set;
}

TResult<FInstrumentBank> ParseWdsFile(FBytes bytes)
{
    constexpr std::string_view Kind = "wds";
    const std::uint64_t size = bytes.size();
    if (size < 48 || !HasMagic(bytes, "wds "))
        return SoundFileError(Kind, "not an instrument bank");
    const std::uint64_t header = LoadU32Le(bytes.data() + 16);
    if (header < 48 || header > size)
        return SoundFileError(Kind, "the header runs past the file");
    // Both are 32-bit header values of a file that mods can replace: their sum is taken in 64 bits, where
    // it cannot wrap past the check.
    const std::uint64_t sampleSize = LoadU32Le(bytes.data() + 20);
    const std::uint64_t sampleOffset = LoadU32Le(bytes.data() + 24);
    if (sampleOffset + sampleSize > size)
        return SoundFileError(Kind, "the sample data runs past the file");

    FInstrumentBank bank;
    // A remainder too short for a row is dropped and rows past the 256th are ignored: a header of
    // 100 bytes gives 52 / 16 = 3 rows. As the header lies inside the file, so does every row read
    // below.
    const std::uint64_t rows = std::min<std::uint64_t>((header - 48) / InstrumentRowBytes, MaxInstrumentRows);
    bank.Rows.resize(rows);
    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const std::uint8_t* row = bytes.data() + 48 + InstrumentRowBytes * r;
        FInstrumentRow& out = bank.Rows[r];
        out.SampleOffset = LoadU32Le(row);
        out.LoopOffset = LoadU16Le(row + 4);
        out.Tuning = LoadI16Le(row + 6);
        out.Envelope = LoadU32Le(row + 8);
        out.Modes = LoadU16Le(row + 12);
    }
    bank.BankId = LoadU16Le(bytes.data() + 32);
    bank.PreferredAddress = LoadI32Le(bytes.data() + 40);
    // SampleData() cuts its span from these two without a check of its own; the range check above
    // is what keeps it inside Bytes.
    bank.SampleOffset = sampleOffset;
    bank.SampleSize = sampleSize;
    bank.Bytes = std::move(bytes);
    return bank;
}

std::uint64_t SongReplacementKey(FByteSpan songFile) noexcept
{
    return HashKey64(songFile);
}

} // namespace Varnoth
