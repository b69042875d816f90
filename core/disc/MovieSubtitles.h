#pragma once

// The subtitles of the game's movies as the boot executable lists them: per movie, the file of the disc
// that holds its subtitle pictures and, per line, when and where it is shown. Only the list is read here;
// the pictures are the movie player's.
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

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FBootExecutable;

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

} // namespace Varnoth
