#pragma once

// The story's chapters. File 1 of directory 17 holds one line per step of the story's progress value
// (state word 0): each line's title in full-width (Shift-JIS) characters. Consecutive lines of the same
// title are one chapter, so a chapter spans the progress values of its lines. The chapter card, the place
// name and the menus show "Chapter <n>: <title>"; the player's text overrides (table "chapters") may
// replace a title, as long as it fits the disc's line.
//
// The field raises the highest chapter reached with two tests of its own: five script spots at which the
// story enters a chapter without a progress step of its own, and a set of chapters whose progress steps
// count.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/state/ActorScriptSlots.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FMessageOverrides;

inline constexpr std::int32_t ChapterTitlesDirectory = 17;
inline constexpr std::int32_t ChapterTitlesFile = 1;
inline constexpr std::uint8_t ChapterLineEnd = 0x0A;

struct FChapterTitle
{
    std::int32_t Number = 0;         // from 1
    std::uint16_t FirstProgress = 0; // the non-empty lines before the chapter's first line
    std::string Title;

    friend bool operator==(const FChapterTitle&, const FChapterTitle&) = default;
};

struct FChapterTitles
{
    std::vector<FChapterTitle> Entries; // in file order
    std::uint16_t LineCount = 0;        // non-empty lines

    // The chapter whose first progress value is the greatest not above the value; none for an empty table
    // or a value below the first chapter's.
    const FChapterTitle* Find(std::uint16_t progress) const noexcept;

    friend bool operator==(const FChapterTitles&, const FChapterTitles&) = default;
};

// The table of the player's text overrides that replaces titles, numbered by chapter.
inline constexpr std::string_view ChapterTitlesTable = "chapters";

// The complaints recorded against an override (FMessageOverrides::Warn), which never stop the reading.
inline constexpr std::string_view ChapterTitleComplaint =
    "a chapter's title is one line of at most 15 letters, digits, spaces and the marks + , - . / ! \" # % & "
    "' "
    "( ) : ? [ ] =: the disc's title is kept";
inline constexpr std::string_view ChapterNumberComplaint = "names no chapter: they are numbered 1 to ";

// The table of the disc's title file with the disc's text overrides applied: "the disc lacks the
// chapters' titles" without the file's record, or the read's own fault.
TResult<FChapterTitles> ReadChapterTitles(const FIso9660& disc, const FDiscFileIndex& index);

// A copy of the file's bytes with the disc's text overrides (FIso9660::GetExternalText) written over the
// titles they replace; the bytes as they are without overrides.
FBytes ParseChapterTitles(const FIso9660& disc, FByteSpan bytes);
// The same with the overrides given (none: the bytes as they are).
FBytes ParseChapterTitles(FByteSpan bytes, const FMessageOverrides* overrides);

FChapterTitles SplitChapterTitles(FByteSpan bytes);

// The characters of the two-byte codes at the line's start (a space for a code without one), trailing
// spaces cut.
std::string DecodeChapterTitle(FByteSpan line);

// The lines of a title file: the bytes between line ends, where a byte above 0x7F and the byte after it
// are one character, so that a 0x0A inside a two-byte code ends no line. Each line as its offset and
// length in the bytes.
struct FChapterLine
{
    std::size_t Offset = 0;
    std::size_t Length = 0;
};
std::vector<FChapterLine> SplitChapterLines(FByteSpan bytes);

// What the override step carries from line to line: the chapter counter and the last title.
struct FChapterOverrideWalk
{
    std::int32_t Counter = 0;
    std::string LastTitle;
};

// One line's override step: counts the line's chapter, then writes the override of that chapter over the
// line's two-byte codes in the copy (blank-padded), or complains when it does not fit or has a character
// without a code. The copy is as long as the bytes (a shorter one, or a line outside them, is left alone).
void ApplyChapterTitleOverride(FByteSpan bytes, const FChapterLine& line, FChapterOverrideWalk& walk,
                               FMutableByteSpan copy, const FMessageOverrides& overrides);

// "Chapter 12: <title>".
std::string FormatChapterName(const FChapterTitle& chapter);
// "Chapter 12b: <text>" for part 2: the letter with code 96 + part.
std::string FormatChapterPartName(const FChapterTitle& chapter, std::int32_t part, std::string_view text);

struct FChapterScriptSpot
{
    std::int32_t Chapter = 0;
    std::int32_t Map = 0;
    std::uint32_t Offset = 0;
    std::uint16_t Word = 0;
    std::uint8_t NextByte = 0;
};

inline constexpr std::array<FChapterScriptSpot, 5> ChapterScriptSpots = {{
    {5, 2, 1097, 0x0109, 0x6A},
    {53, 610, 363, 0x365B, 0x04},
    {54, 453, 325, 0x7826, 0x80},
    {55, 467, 206, 0x5026, 0x80},
    {66, 682, 1022, 0x5A26, 0x80},
}};

inline constexpr std::array<std::int32_t, 6> ProgressChapters = {57, 61, 62, 63, 65, 67};

// The chapter of the first script spot the field stands at: its map is the current map, the map's script
// bytes hold the spot's word and byte at its offset, and a slot in use of some actor stands at that
// offset; 0 when none, while the map's scripts do not run, or without script bytes.
std::int32_t FindChapterAtScriptSpot(std::int32_t map, bool scriptsRunning, FByteSpan scriptBytes,
                                     std::span<const FActorScriptSlots> actors) noexcept;

bool IsProgressChapter(std::int32_t chapter) noexcept;

} // namespace Varnoth
