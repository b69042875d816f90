#pragma once

// The subtitles of the game's movies as the boot executable lists them: per movie, the file of the disc
// that holds its subtitle pictures and, per line, when and where it is shown; and the pictures themselves,
// read from that file into ready-to-draw images, with the image that belongs to each movie frame.
//
// In the executable (console addresses, little-endian):
//   0x80010A74  32-bit file-number base
//   0x80017208  up to 0x80018000: 8-byte entries, a pointer to the movie's header (0 ends the list) and
//               the movie number plus one
//   header      16 bytes: file number (1 = the base), address of the first cue record, address just past
//               the last, 4 more bytes
//   cue record  24 bytes: pixel offset in the subtitle file (4), height in lines x 8 (2), top line x 48
//               (2), unused (2), first 16-pixel column (2), column just past the last (2, at most 20),
//               unused (2), first movie frame shown (2), frame from which it is no longer shown (2),
//               unused (4)
//   0x800107AC  the 680-byte movie table, whose layout is recognised by its SHA-1 digest
//
// A subtitle file holds 16 palette entries of 4 bytes (three colour bytes, then alpha: 128 is opaque), then
// the lines' pixels. A line of width W and height H is W / 16 strips of 16 x H pixels from its file
// offset, strip i at offset + i x H x 8; a strip's rows follow each other, 8 bytes a row, two pixels a
// byte, the left one in the low four bits, each a palette index.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscFileRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

struct FBootExecutable;
class FIso9660;

struct FMovieSubtitleCue
{
    std::int32_t StartFrame = 0;
    std::int32_t EndFrame = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;  // pixels
    std::int32_t Height = 0; // pixels
    std::uint32_t FileOffset = 0;

    friend bool operator==(const FMovieSubtitleCue&, const FMovieSubtitleCue&) = default;
};

struct FMovieSubtitleEntry
{
    std::int32_t MovieNumber = 0;
    // The file index record (0-based) of the subtitle file: base + relative file number - 1.
    std::uint64_t FileIndexNumber = 0;
    std::vector<FMovieSubtitleCue> Cues;

    friend bool operator==(const FMovieSubtitleEntry&, const FMovieSubtitleEntry&) = default;
};

using FMovieSubtitles = std::vector<FMovieSubtitleEntry>;

// The list as the executable holds it; empty when the executable has no word at 0x80010A74. Malformed
// entries and cue records are left out silently; never fails.
FMovieSubtitles ReadMovieSubtitles(const FBootExecutable& executable);

// The first entry of that movie, or none.
const FMovieSubtitleEntry* FindMovieSubtitleEntry(const FMovieSubtitles& subtitles, std::int32_t movieNumber);

// One line, ready to draw over the picture: Width x Height pixels of 4 bytes, row-major: the palette
// entry's three colour bytes in reverse order, premultiplied by its alpha, then the alpha (255 opaque).
struct FMovieSubtitleImage
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    FBytes Pixels;
};

// One movie's lines and their images, in the order of the cues.
struct FMovieSubtitleTrack
{
    std::vector<FMovieSubtitleCue> Cues;
    std::vector<std::shared_ptr<const FMovieSubtitleImage>> Images; // one per cue
    std::uint64_t Cursor = 0; // the first cue not yet ended; the player sets it to 0 when it restarts

    // The image shown at that movie frame, or none. Frames are asked in increasing order: the cursor moves
    // past the cues that have ended.
    std::shared_ptr<const FMovieSubtitleImage> ImageAt(std::uint32_t frame);
};

// The digest of the movie table's known layout is data of the real discs: 40 lower-case hexadecimal
// characters, or empty, which matches nothing.
struct FMovieTableCatalogue
{
    std::string Digest;
};

// The built-in catalogue, with an empty digest.
const FMovieTableCatalogue& BuiltInMovieTableCatalogue();

// The track of an entry, its subtitle file read through the file index's records. Fails with the disc's
// error, with "movie N's subtitles name a file the disc does not have" when the record is missing or
// empty, and with ParseMovieSubtitleFile's errors.
TResult<FMovieSubtitleTrack> LoadMovieSubtitles(const FIso9660& disc,
                                                std::span<const FDiscFileRecord> records,
                                                const FMovieSubtitleEntry& entry);

// The track of a subtitle file's bytes and the cues that place its lines. Fails, the whole track with it,
// with "a movie's subtitle file is too short for its colours" and "a movie's subtitle line lies past the
// end of its file"; a cue whose size is not whole 16-pixel strips is refused too.
TResult<FMovieSubtitleTrack> ParseMovieSubtitleFile(FByteSpan bytes, std::span<const FMovieSubtitleCue> cues);

// Whether the 680 bytes of the movie table have the catalogue's digest; false when they cannot be viewed.
bool IsKnownMovieTable(const FBootExecutable& executable,
                       const FMovieTableCatalogue& catalogue = BuiltInMovieTableCatalogue());

} // namespace Varnoth
