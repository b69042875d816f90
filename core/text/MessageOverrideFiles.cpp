// Reading the player's text override files: the folder walk, the file format, the ids and the encoding
// of each text, with a warning for every problem.

#include "core/text/MessageOverrides.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/text/TextLines.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// Nine digits give at most 999999999, which fits a signed 32-bit number; a tenth digit could pass
// 2147483647 and break the cast in ParseMessageNumber.
constexpr std::size_t MostNumberDigits = 9;

// The table names that take a number of their own ("field/" + map number, and so on).
constexpr std::array<std::string_view, 6> NumberedTables = {"field/",   "names/",         "menu-help/",
                                                            "enemies/", "battle-events/", "worldmap/"};
constexpr std::array<std::string_view, 8> NamedTables = {"battle-help/items",
                                                         "battle-help/ethers",
                                                         "battle-help/gear-ethers",
                                                         "battle-help/specials",
                                                         "menu",
                                                         "battle",
                                                         "battling",
                                                         "chapters"};

bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// 1 to 9 decimal digits.
std::optional<std::int32_t> ParseMessageNumber(std::string_view text) noexcept
{
    if (text.empty() || text.size() > MostNumberDigits)
        return std::nullopt;
    const std::optional<std::uint32_t> value = ParseDecimalDigits(text);
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

void SendWarning(const FTextWarningSink& sink, const std::string& text)
{
    if (sink)
        sink(text);
}

// Lists the override files below the folder, relative to it and sorted.
TResult<std::vector<fs::path>> ListOverrideFiles(const fs::path& folder)
{
    // An error anywhere ends the walk and is returned in place of the list, so a caller never
    // takes a partial list for a whole one.
    const auto listingError = [](const fs::path& where, const std::error_code& error) {
        return MakeError("cannot list the text overrides: ", PathToText(where), ": ", SystemErrorText(error));
    };

    std::vector<fs::path> found;
    // Folders still to list, relative to the folder; a stack of our own, so that deep trees cost no
    // recursion.
    std::vector<fs::path> pending = {fs::path()};
    while (!pending.empty())
    {
        const fs::path relative = std::move(pending.back());
        pending.pop_back();
        // The empty relative path stands for the folder itself. Joining it would add a trailing
        // separator to the path, which would then show in error texts.
        const fs::path here = relative.empty() ? folder : folder / relative;
        std::error_code error;
        fs::directory_iterator entry(here, error);
        if (error)
            return listingError(here, error);
        for (const fs::directory_iterator end; entry != end;)
        {
            const fs::path& path = entry->path();
            const std::string name = path.filename().string();
            if (!name.empty() && name.front() != '.')
            {
                // The status of the link itself is asked for, not that of its target: a link to a
                // parent folder would otherwise count as a folder and the walk would not end.
                std::error_code statusError;
                const fs::file_status status = entry->symlink_status(statusError);
                if (statusError)
                    return listingError(path, statusError);
                if (fs::is_directory(status))
                {
                    // The export's documents lie in "original": they are the disc's text, not changes.
                    if (!(relative.empty() && name == "original"))
                        pending.push_back(relative / name);
                }
                else if (fs::is_regular_file(status) && IsTextFileName(name))
                    found.push_back(relative / name);
                // Symbolic links, to files or folders, are neither read nor entered.
            }
            // The loop is written out because a range-based one would throw on a failed step. The
            // error has to be tested before the loop condition, since a failed step leaves the end
            // iterator and the folder would look fully listed.
            entry.increment(error);
            if (error)
                return listingError(here, error);
        }
    }
    // Directory order is unspecified, and of two texts for one message the later one wins, so
    // sorting makes the winner the same on every machine: b.txt overrides a.txt.
    std::sort(found.begin(), found.end());
    return found;
}

// A header leads from Outside to AfterHeader, an opening brace on to Inside, and a closing brace
// back to Outside. A header without its brace also falls back to Outside.
enum class EParseState
{
    Outside,
    AfterHeader,
    Inside,
};

} // namespace

// The result is a view into the argument, empty when the text is all blanks.
std::string_view TrimBlanks(std::string_view text) noexcept
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Expects a line already trimmed and returns a view into it, so the line must outlive the id.
// "message field/12/3 ; note" gives "field/12/3", while "messages x", a lone "message" and
// "message a b" give none. Whether the id names a real table is left to ParseOverrideFiles.
std::optional<std::string_view> ParseOverrideHeader(std::string_view trimmed) noexcept
{
    constexpr std::string_view keyword = "message";
    if (!trimmed.starts_with(keyword) || trimmed.size() == keyword.size() ||
        !IsBlank(trimmed[keyword.size()]))
        return std::nullopt;
    std::string_view rest = TrimBlanks(trimmed.substr(keyword.size()));
    std::size_t end = 0;
    // A semicolon ends the id even without a blank before it: "message menu/4;old" gives "menu/4".
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != ';')
        ++end;
    const std::string_view id = rest.substr(0, end);
    const std::string_view after = TrimBlanks(rest.substr(end));
    if (id.empty() || (!after.empty() && after.front() != ';'))
        return std::nullopt;
    return id;
}

// Takes the id without its message number. A fixed name must match whole, and a numbered one must
// be its prefix followed by digits alone: "field/12" passes, "field/" and "field/12/3" do not.
bool IsMessageTableId(std::string_view tableName) noexcept
{
    for (const std::string_view named : NamedTables)
        if (tableName == named)
            return true;
    for (const std::string_view prefix : NumberedTables)
        if (tableName.starts_with(prefix))
            return ParseMessageNumber(tableName.substr(prefix.size())).has_value();
    return false;
}

bool IsTextFileName(std::string_view name) noexcept
{
    // The last dot decides, so "a.txt.bak" is refused and "notes.TXT" accepted; a name that is
    // nothing but ".txt" has no stem and is refused too.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    return ToLowerAscii(name.substr(dot)) == ".txt";
}

// A problem is added to the errors and reading goes on, so the messages returned are usable even
// when errors were found. They keep the order of the document, and repeated ids stay in the list
// for the caller to settle.
std::vector<FOverrideMessageText> ParseOverrideDocument(std::string_view content,
                                                        std::vector<FOverrideParseError>& errors)
{
    std::vector<FOverrideMessageText> messages;
    content = WithoutByteOrderMark(content);

    EParseState state = EParseState::Outside;
    std::string id;
    std::int32_t headerLine = 0;
    std::string text;
    bool firstTextLine = true;
    std::int64_t lineNumber = 0;
    const auto lineOf = [](std::int64_t number)
    { return static_cast<std::int32_t>(std::min<std::int64_t>(number, INT32_MAX)); };

    while (!content.empty())
    {
        const std::string_view line = TakeTextLine(content);
        ++lineNumber;
        const std::string_view trimmed = TrimBlanks(line);

        if (state == EParseState::Inside)
        {
            // Inside a text only a line holding a single closing brace is special. Blank lines,
            // lines that begin with a semicolon and marks such as {page} are all text, kept with
            // their leading blanks.
            if (trimmed == "}")
            {
                messages.push_back({id, std::move(text), headerLine});
                // A moved-from string has an unspecified value, so it is cleared before the next
                // message appends to it.
                text.clear();
                state = EParseState::Outside;
            }
            else
            {
                // Line feeds go between lines and none follows the last. The flag is needed
                // because an empty text does not prove that this is the first line: an empty line
                // and then "B" must give a line feed and "B".
                if (!firstTextLine)
                    text.push_back('\n');
                text.append(line);
                firstTextLine = false;
            }
            continue;
        }
        if (state == EParseState::AfterHeader)
        {
            if (trimmed.empty())
                continue;
            if (trimmed == "{")
            {
                state = EParseState::Inside;
                firstTextLine = true;
                continue;
            }
            // Blank lines may stand between header and brace, but anything else, even a comment,
            // ends the message here. The error names the header's line, where the message has to
            // be mended.
            errors.push_back(
                {headerLine, "the message " + id + " has no text: a brace on its own line begins it"});
            state = EParseState::Outside;
            // The same line is read again below, outside any message.
        }
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        if (const std::optional<std::string_view> header = ParseOverrideHeader(trimmed))
        {
            id = std::string(*header);
            headerLine = lineOf(lineNumber);
            state = EParseState::AfterHeader;
            continue;
        }
        errors.push_back(
            {lineOf(lineNumber), "a line outside the messages: \"" + std::string(trimmed) + "\""});
    }
    // The document ended after a header or inside a text; what was gathered of that message is
    // dropped, not returned.
    if (state != EParseState::Outside)
        errors.push_back({headerLine, "the message " + id + " never ends: a brace on its own line ends it"});
    return messages;
}

// Explains a text that EncodeMessageTextWith has refused. It walks the text from the start and
// describes the first part that is neither a line feed, a known mark nor a character of the map.
std::string DescribeEncodingProblem(std::string_view text, const FGlyphCharacterMap& characters)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '\n')
        {
            ++at;
            continue;
        }
        if (c == '{')
        {
            // The first closing brace ends the mark, so "{x{page}" is tried as the single mark
            // "x{page".
            const std::size_t close = text.find('}', at + 1);
            if (close == std::string_view::npos)
                return "a { that no } closes";
            // Only the success of the encoding matters here; the bytes are thrown away.
            FBytes scratch;
            if (!EncodeTextCode(text.substr(at + 1, close - at - 1), scratch))
                return "the mark " + std::string(text.substr(at, close - at + 1)) +
                       ", which is none of the marks";
            at = close + 1;
            continue;
        }
        const std::string_view rest = text.substr(at);
        if (const std::optional<FCharacterGlyph> glyph = characters.CodeOfText(rest))
        {
            at += glyph->Length;
            continue;
        }
        // No glyph matched, so this tells malformed bytes from a proper character that the map
        // lacks; the latter is quoted whole, all its bytes included.
        const std::optional<std::size_t> length = Utf8CharacterLength(rest);
        if (!length)
            return "bytes that are not UTF-8";
        return "\"" + std::string(rest.substr(0, *length)) + "\", which no glyph of the font is";
    }
    // Reached when the walk finds nothing wrong, as with an empty text.
    return "a part it cannot read";
}

// Writes the form that ParseOverrideDocument reads, and an empty text comes back as empty. The
// strings go out as they are, so the comment must stay on one line and the text must hold no line
// with only a closing brace, which would end the message early.
void WriteOverrideMessage(std::string& out, std::string_view id, std::string_view text,
                          std::string_view comment)
{
    out += "message ";
    out += id;
    if (!comment.empty())
    {
        out += "  ; ";
        out += comment;
    }
    out += "\n{\n";
    if (!text.empty())
    {
        out += text;
        out += '\n';
    }
    out += "}\n";
}

std::shared_ptr<FMessageOverrides> MakeMessageOverrides()
{
    return std::make_shared<FMessageOverrides>();
}

// The result is never null: a bad message costs a warning and is left out while the others go in.
// Files are taken in the order given, which settles which of two texts for one message is used.
std::shared_ptr<const FMessageOverrides> ParseOverrideFiles(std::span<const FOverrideFile> files,
                                                            const FGlyphCharacterMap& characters,
                                                            FTextWarningSink sink, FGlyphWidthMap widths)
{
    const std::shared_ptr<FMessageOverrides> overrides = MakeMessageOverrides();
    for (const FOverrideFile& file : files)
    {
        std::vector<FOverrideParseError> errors;
        std::vector<FOverrideMessageText> messages = ParseOverrideDocument(file.Content, errors);
        for (const FOverrideParseError& error : errors)
            SendWarning(sink, JoinText(file.Name, " line ", error.Line, ": ", error.Message));
        for (FOverrideMessageText& message : messages)
        {
            const std::string place = JoinText(file.Name, " line ", message.Line);
            // The last slash parts table from message: "field/12/3" is message 3 of table
            // "field/12", and "menu/4" is message 4 of "menu". An id without a slash has no number
            // and is refused below.
            const std::size_t slash = message.Id.rfind('/');
            const std::string_view id = message.Id;
            const std::optional<std::int32_t> number =
                slash == std::string::npos ? std::nullopt : ParseMessageNumber(id.substr(slash + 1));
            if (!number || !IsMessageTableId(id.substr(0, slash)))
            {
                SendWarning(sink,
                            place + ": " + message.Id + " is no message's id (Docs/Modding.md lists them)");
                continue;
            }
            // Encoding comes before the table is touched, so a text that fails leaves no empty
            // slot behind.
            std::optional<FBytes> bytes = EncodeMessageTextWith(message.Text, characters);
            if (!bytes)
            {
                SendWarning(sink, place + ": " + message.Id + " has " +
                                      DescribeEncodingProblem(message.Text, characters) +
                                      ": the disc's text is kept");
                continue;
            }
            std::map<std::int32_t, FMessageOverride>& table =
                overrides->Tables[std::string(id.substr(0, slash))];
            // Looking up a new number makes a slot with an empty place. A filled slot's place
            // always holds at least the word "line", so an empty one means the message was not
            // given before.
            FMessageOverride& slot = table[*number];
            if (!slot.Place.empty())
                SendWarning(sink, place + ": " + message.Id + " was given before, at " + slot.Place +
                                      ": this one is used");
            slot = FMessageOverride{std::move(*bytes), std::move(message.Text), place};
        }
    }
    // The sink is moved only now because the loop above still sends its warnings through it.
    overrides->Widths = std::move(widths);
    overrides->Sink = std::move(sink);
    return overrides;
}

// A missing folder, or a path that is no folder, gives an empty set of overrides. A folder that
// cannot be listed or a file that cannot be read fails the whole call, unlike a faulty message,
// which only brings a warning.
TResult<std::shared_ptr<const FMessageOverrides>> ReadMessageOverrides(const fs::path& folder,
                                                                       const FGlyphCharacterMap& characters,
                                                                       FTextWarningSink sink,
                                                                       FGlyphWidthMap widths)
{
    std::vector<FOverrideFile> files;
    std::error_code statusError;
    const fs::file_status status = fs::status(folder, statusError);
    // The type is tested first because a missing folder may set the error code as well, and that
    // case must pass.
    if (status.type() != fs::file_type::not_found && statusError)
        return MakeError("cannot list the text overrides: ", PathToText(folder), ": ",
                         SystemErrorText(statusError));
    if (fs::is_directory(status))
    {
        TResult<std::vector<fs::path>> listed = ListOverrideFiles(folder);
        if (!listed)
            return std::move(listed).Error();
        for (const fs::path& relative : *listed)
        {
            // Forward slashes on every platform, so warnings name a file the same way everywhere.
            const std::string name = relative.generic_string();
            TResult<std::optional<FBytes>> content = ReadWholeFile(folder / relative, MaxOverrideFileBytes);
            if (!content)
                return MakeError("cannot read the text override ", name, ": ", content.Error());
            // The file was there when the folder was listed, but it can be removed before it is
            // read.
            if (!content->has_value())
                return MakeError("cannot read the text override ", name, ": it is no longer there");
            const FBytes& bytes = **content;
            files.push_back({name, std::string(bytes.begin(), bytes.end())});
        }
    }
    return ParseOverrideFiles(files, characters, std::move(sink), std::move(widths));
}

} // namespace Varnoth
