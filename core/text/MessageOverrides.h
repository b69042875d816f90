#pragma once

// The player's text overrides: ".txt" files in the "text" folder of the assets folder, each holding any
// number of messages in the text form of MessageCodec.h under ids that name a message table and a
// message number. Read once at start-up into one immutable FMessageOverrides, shared by every reader;
// whenever a game mode reads a message table it asks for the table rebuilt with its overrides.
//
// A file (UTF-8; a byte order mark at its start is skipped; a carriage return before a line feed is
// dropped; lines count from 1):
//
//   ; a comment, outside a message
//   message field/12/3  ; the id, then an optional comment
//   {
//   The text's lines, each kept as it is: a line
//   feed is a line break of the message, braces are codes.
//   }
//
// Ids: a table name, "/", and a message number of 1 to 9 digits. The table names: "field/", "names/",
// "menu-help/", "enemies/", "battle-events/" and "worldmap/" each followed by 1 to 9 digits;
// "battle-help/items", "battle-help/ethers", "battle-help/gear-ethers", "battle-help/specials"; "menu",
// "battle", "battling", "chapters". Names are case-sensitive.
//
// Every problem in a file is a warning to the sink, naming the file and the line, and costs only the
// message concerned: the disc's text stays for it. When two files (in path order), or two messages of one
// file, give the same id, the later one is used. Rebuilding a table warns once per distinct text about
// each doubt (a text that no longer inserts, pages or ends as the disc's does, a window that grows, a
// number past the table's end, a table that would outgrow 64 KiB).

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"
#include "core/text/MessageCodec.h"
#include "core/text/TextWarnings.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;

// The largest override file that is read.
inline constexpr std::uint64_t MaxOverrideFileBytes = std::uint64_t{64} << 20;

// The field draws windows of at most this many width units and lines (unless the disc's is larger).
inline constexpr std::int32_t FieldWindowMostWidth = 70;
inline constexpr std::int32_t FieldWindowMostLines = 13;

struct FOverrideFile
{
    std::string Name; // the path relative to the folder, "/" between folders
    std::string Content;
};

struct FOverrideMessageText
{
    std::string Id;
    std::string Text;
    std::int32_t Line = 0; // the header's

    friend bool operator==(const FOverrideMessageText&, const FOverrideMessageText&) = default;
};

struct FOverrideParseError
{
    std::int32_t Line = 0;
    std::string Message;

    friend bool operator==(const FOverrideParseError&, const FOverrideParseError&) = default;
};

struct FMessageOverride
{
    FBytes Bytes;      // the encoded message with its end byte
    std::string Text;  // as written in the file
    std::string Place; // the file's name + " line " + the header's line number
};

class FMessageOverrides;

// A table rebuilt with its overrides, kept by the game mode for the checks of the windows it opens.
struct FOverriddenTable
{
    FBytes TableBytes;
    std::shared_ptr<const FMessageOverrides> Overrides;
    std::string TableName;
    std::vector<std::int32_t> Replaced; // ascending
    // For each replaced message, what its disc text needs by the default widths (FMessageWindowNeed's
    // packed form: lines high, widest line low).
    std::vector<std::uint64_t> DiscSizes;
};

class FMessageOverrides final : public IMessageTableOverrides
{
  public:
    FMessageOverrides() = default;
    FMessageOverrides(const FMessageOverrides&) = delete;
    FMessageOverrides& operator=(const FMessageOverrides&) = delete;

    // Table name to message number to override.
    std::map<std::string, std::map<std::int32_t, FMessageOverride>, std::less<>> Tables;
    // The font sheet's widths (lead byte high), empty with the disc's font.
    FGlyphWidthMap Widths;
    FTextWarningSink Sink;

    // The overrides of all tables.
    std::uint64_t Count() const noexcept;
    // The overridden message numbers of a table, ascending.
    std::vector<std::int32_t> MessagesOfTable(std::string_view tableName) const;
    // The override's text as written, or null.
    const std::string* Find(std::string_view tableName, std::int32_t number) const;
    const FMessageOverride* FindOverride(std::string_view tableName, std::int32_t number) const;

    // The table rebuilt with its overrides; none when there are none for it (or no overrides at all), the
    // bytes are no message table, no message was replaced, or the rebuilt table would not fit the format.
    static std::optional<FOverriddenTable>
    ApplyToTable(const std::shared_ptr<const FMessageOverrides>& overrides, std::string_view tableName,
                 FByteSpan table, EOverrideFit fit);

    // Sends "<table>/<number> (<place>): <message>" to the sink, once for the overrides' life ("(<place>)"
    // only when the table has an override of that number). Safe from any thread; the sink is called
    // outside the lock. The game modes' own complaints about overrides (chapter titles, battle scenes) go
    // here too.
    void Warn(std::string_view tableName, std::int32_t number, std::string_view message) const;
    static void Warn(const std::shared_ptr<const FMessageOverrides>& overrides, std::string_view tableName,
                     std::int32_t number, std::string_view message);

    // As a font loads: the rebuilt table's bytes, or none to keep the disc's.
    std::optional<FBytes> RebuildTable(std::string_view tableName, FByteSpan table,
                                       EOverrideFit fit) const override;

  private:
    mutable std::mutex Lock;
    mutable std::set<std::string, std::less<>> GivenWarnings; // under Lock
};

// An empty set of overrides.
std::shared_ptr<FMessageOverrides> MakeMessageOverrides();

// --- Reading the files ---------------------------------------------------------------------------------

// Reads every ".txt" file (the extension in any case) below the folder, in path order, and parses them.
// Not entered or read: names beginning with ".", the folder "original" directly in the folder, symbolic
// links (to files and to folders). A folder that is not there gives empty overrides. Errors end the read:
// "cannot list the text overrides: " + the folder + ": " + the system's message, "cannot read the text
// override " + its name + ": " + the cause (a file over 64 MiB among them).
TResult<std::shared_ptr<const FMessageOverrides>> ReadMessageOverrides(const std::filesystem::path& folder,
                                                                       const FGlyphCharacterMap& characters,
                                                                       FTextWarningSink sink,
                                                                       FGlyphWidthMap widths);

// Parses the files in the order given; never fails, problems go to the sink.
std::shared_ptr<const FMessageOverrides> ParseOverrideFiles(std::span<const FOverrideFile> files,
                                                            const FGlyphCharacterMap& characters,
                                                            FTextWarningSink sink, FGlyphWidthMap widths);

// The messages of one file, and its problems by line.
std::vector<FOverrideMessageText> ParseOverrideDocument(std::string_view content,
                                                        std::vector<FOverrideParseError>& errors);

// The id of a header line (already trimmed), or none when the line is no header.
std::optional<std::string_view> ParseOverrideHeader(std::string_view trimmed) noexcept;

// Without leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view text) noexcept;

bool IsMessageTableId(std::string_view tableName) noexcept;
// Whether a file name ends in ".txt" in any case (a "." at the name's start does not count).
bool IsTextFileName(std::string_view name) noexcept;

// The first thing in a text that cannot be encoded, in words: "a { that no } closes", "the mark {...},
// which is none of the marks", "bytes that are not UTF-8", a double-quoted character ", which no glyph
// of the font is"; "a part it cannot read" when none of these is found.
std::string DescribeEncodingProblem(std::string_view text, const FGlyphCharacterMap& characters);

// Appends a message as the files hold it: "message <id>", "  ; <comment>" when there is one, "{", the
// text (followed by a line feed unless it is empty) and "}", each line ended by a line feed.
void WriteOverrideMessage(std::string& out, std::string_view id, std::string_view text,
                          std::string_view comment);

// --- Applying them -------------------------------------------------------------------------------------

// The table rebuilt with the disc's external text overrides (none when none are in use).
std::optional<FOverriddenTable> ResolveMessage(const FIso9660& disc, std::string_view tableName,
                                               FByteSpan table, EOverrideFit fit);

// Warns when a replaced message needs more than the window the game mode opens for it, where the disc's
// text did fit.
void CheckMessageFitsWindow(const FOverriddenTable& table, std::int32_t number, FByteSpan message,
                            std::int32_t windowWidth, std::int32_t windowLines);

// Warns when a replaced message's window, with what is shown beside its text (a face), is wider than the
// screen's room.
void CheckMessageFitsScreen(const FOverriddenTable& table, std::int32_t number, std::int32_t widthWithFace,
                            std::int32_t room);

// What a text in the text form inserts, how many pages it has and whether it ends by itself.
struct FMessageCodeScan
{
    std::set<std::string> Inserting; // whole codes, braces and arguments included
    std::int32_t Pages = 1;
    bool EndsByItself = false; // {close} or {auto}

    friend bool operator==(const FMessageCodeScan&, const FMessageCodeScan&) = default;
};
FMessageCodeScan ScanMessageCodes(std::string_view text);

// The ways an override's scan differs from the disc's, joined by "; "; empty when they agree.
std::string CompareOverrideText(const FMessageCodeScan& disc, const FMessageCodeScan& offered);

// "<width> x <lines>".
std::string FormatWindowSize(std::int64_t width, std::int64_t lines);
std::string FormatWindowSize(const FMessageWindowNeed& need);

} // namespace Varnoth
