/*
 * Translates messages between their bytes and editable text with codes in braces, and measures,
 * cuts and joins them in byte form. ReadCodeUnit alone decides where a unit ends; decoding,
 * measuring and the page functions step through it, each choosing how page breaks and cut-off
 * controls are read. Encoding goes the other way: plain characters pass through a character map
 * and the text inside braces through EncodeTextCode. The two tables at the top serve both
 * directions, so a changed entry alters encoding and decoding together.
 */
#include "core/text/MessageCodec.h"

#include "core/base/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Varnoth
{

namespace
{

// An entry's position is the control's index byte, so the order is part of the format. "table"
// stands at position 3 and takes two arguments: {table 1 2} is 0F 03 01 02.
constexpr std::array<FMessageControl, FirstBareControl> Controls = {{
    {"wait", 1},
    {"speed", 1},
    {"close", 1},
    {"table", 2},
    {"item", 0},
    {"name", 1},
    {"weapon", 1},
    {"table24", 1},
    {"table25", 1},
    {"number", 1},
    {"digits", 1},
    {"mark", 1},
    {"signed", 1},
    {"auto", 1},
    {"delay", 1},
    {"button", 1},
}};

// Codes known by name, looked for before any other reading of the bytes, in this order.
struct FNamedCode
{
    std::string_view Name;
    std::array<std::uint8_t, 2> Bytes;
    // How many of Bytes count; the 0 behind a one-byte code is filler and is neither matched nor
    // written.
    std::uint8_t Length;
};
// As decoding tries these first, 6E becomes {Circle} even when the character map has a text for
// that code.
constexpr FNamedCode NamedCodes[] = {
    {"page", {0x02, 0}, 1},     {"more", {0x03, 0}, 1},  {"Circle", {0x6E, 0}, 1}, {"Square", {0x6F, 0}, 1},
    {"Triangle", {0x70, 0}, 1}, {"Cross", {0x7F, 0}, 1}, {"box", {0xFF, 0xFF}, 2},
};

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

constexpr bool IsTwoByteLead(std::uint8_t b) noexcept
{
    return b == 0xFE || b == 0xFF;
}

const FNamedCode* MatchNamedCode(FByteSpan bytes, std::size_t at) noexcept
{
    const std::size_t left = bytes.size() - at;
    // The length is tested before the bytes are compared, so an FF at the very end is not matched
    // against "box" beyond the span.
    for (const FNamedCode& code : NamedCodes)
        if (code.Length <= left &&
            std::equal(code.Bytes.begin(), code.Bytes.begin() + code.Length, bytes.begin() + at))
            return &code;
    return nullptr;
}

// The bytes of a whole control (0F, its index and its arguments) whose index byte is `index`.
constexpr std::size_t ControlLength(std::uint8_t index) noexcept
{
    return index >= FirstBareControl ? 2 : std::size_t{2} + Controls[index].ArgumentCount;
}

// One unit of a message: what it is and how many bytes it takes.
enum class EUnitKind
{
    End,
    NewLine,
    NewPage,
    Control,
    Glyph,
    Other, // 03 to 0E, and a 0F without its index or arguments
};

struct FCodeUnit
{
    EUnitKind Kind = EUnitKind::Other;
    std::size_t Length = 1;
    // A one-byte glyph has a high byte of 0 (41 is 0x0041, FE 02 is 0xFE02). Units of other kinds
    // leave this at 0.
    std::uint16_t Glyph = 0; // lead byte high
};

// How a walk reads the bytes. The length and the decoding read a control that the span cuts short as a
// lone 0F and a page break as the one byte 02; the window and page walks let such a control take the
// rest of the span and take an 01 right after a 02 into the page break.
enum class EUnitReading
{
    Bytes,
    Layout,
};

// Needs `at` inside the span. The length returned is at least 1 and never more than what is left;
// the loops below depend on the first to finish and on the second to stay in bounds.
FCodeUnit ReadCodeUnit(FByteSpan bytes, std::size_t at, EUnitReading reading) noexcept
{
    const std::size_t left = bytes.size() - at;
    const std::uint8_t b = bytes[at];
    switch (b)
    {
    case MessageEndByte:
        return {EUnitKind::End, 1};
    case MessageNewLine:
        return {EUnitKind::NewLine, 1};
    // For 02 01 the layout reading gives one unit of 2 bytes, so the new page starts with its
    // first line. Read as bytes, the 01 stays a line break of its own and survives decoding.
    case MessageNewPage:
        return {EUnitKind::NewPage,
                reading == EUnitReading::Layout && left >= 2 && bytes[at + 1] == MessageNewLine ? 2u : 1u};
    case MessageControlByte:
        if (left >= 2)
        {
            const std::size_t whole = ControlLength(bytes[at + 1]);
            // Take 0F 03 05 at the end of a span: the control needs 4 bytes and 3 are left. Read
            // as bytes, the 0F is a unit by itself and 03 and 05 follow as further units; read for
            // layout, all 3 bytes are one control.
            if (whole <= left)
                return {EUnitKind::Control, whole};
            if (reading == EUnitReading::Layout)
                return {EUnitKind::Control, left};
        }
        return {EUnitKind::Other, 1};
    default:
        // A lead that is the last byte has no second half and falls through to the next test,
        // which makes it a glyph of one byte.
        if (IsTwoByteLead(b) && left >= 2)
            return {EUnitKind::Glyph, 2, static_cast<std::uint16_t>((b << 8) | bytes[at + 1])};
        if (b >= FirstOneByteGlyph)
            return {EUnitKind::Glyph, 1, b};
        return {EUnitKind::Other, 1};
    }
}

void AppendHexByte(std::string& out, std::uint8_t b)
{
    out.push_back(UpperHexDigits[b >> 4]);
    out.push_back(UpperHexDigits[b & 0xF]);
}

// A number of exactly `digits` hexadecimal digits.
std::optional<std::uint32_t> ParseHexDigits(std::string_view text, std::size_t digits) noexcept
{
    // The exact length is what tells the two-digit form from the four-digit form in
    // EncodeTextCodeInto.
    if (text.size() != digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text)
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// A control's arguments: each one or two hexadecimal digits, one blank between them, nothing after.
bool EncodeControlArguments(std::string_view rest, std::size_t count, FBytes& out)
{
    if (count == 0)
        return rest.empty();
    // Turns false once an argument had no blank after it. {table 5} therefore fails on its second
    // pass instead of reading a missing argument as 0.
    bool available = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!available)
            return false;
        const std::size_t blank = rest.find(' ');
        const std::string_view argument = rest.substr(0, blank);
        std::optional<std::uint32_t> value = ParseHexDigits(argument, argument.size());
        // The test for an empty argument is needed: ParseHexDigits is given the argument's own
        // length and returns 0 for an empty text.
        if (argument.empty() || argument.size() > 2 || !value)
            return false;
        out.push_back(static_cast<std::uint8_t>(*value));
        if (blank == std::string_view::npos)
        {
            available = false;
            rest = {};
        }
        else
            rest.remove_prefix(blank + 1);
    }
    return rest.empty();
}

bool EncodeTextCodeInto(std::string_view inner, FBytes& out)
{
    // Names must match exactly, upper and lower case included. They come before the hexadecimal
    // forms, which is harmless as long as no name in either table consists of two or four
    // hexadecimal digits.
    for (const FNamedCode& code : NamedCodes)
        if (inner == code.Name)
        {
            out.insert(out.end(), code.Bytes.begin(), code.Bytes.begin() + code.Length);
            return true;
        }

    const std::size_t blank = inner.find(' ');
    const std::string_view name = inner.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : inner.substr(blank + 1);
    for (std::size_t index = 0; index < Controls.size(); ++index)
        if (name == Controls[index].Name)
        {
            // These two bytes are written before the arguments are checked; when that check fails,
            // EncodeTextCode takes them out again.
            out.push_back(MessageControlByte);
            out.push_back(static_cast<std::uint8_t>(index));
            return EncodeControlArguments(rest, Controls[index].ArgumentCount, out);
        }

    if (const std::optional<std::uint32_t> byte = ParseHexDigits(inner, 2))
    {
        // A zero byte cannot be written as a code. Other single bytes can, which lets the {0F}
        // that decoding writes for a cut-off control be encoded again.
        if (*byte == 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(*byte));
        return true;
    }
    if (const std::optional<std::uint32_t> glyph = ParseHexDigits(inner, 4))
    {
        // Only values with lead FE or FF are two-byte glyphs, the same leads that IsTwoByteLead
        // accepts.
        if (*glyph < 0xFE00)
            return false;
        out.push_back(static_cast<std::uint8_t>(*glyph >> 8));
        out.push_back(static_cast<std::uint8_t>(*glyph));
        return true;
    }
    if (inner.size() == 3 && inner[0] == 'x')
    {
        const std::optional<std::uint32_t> index = ParseHexDigits(inner.substr(1), 2);
        // {x1F} gives 0F 1F. An index that has an entry in Controls is refused here, since it must
        // be written by name with its arguments.
        if (!index || *index < FirstBareControl)
            return false;
        out.push_back(MessageControlByte);
        out.push_back(static_cast<std::uint8_t>(*index));
        return true;
    }
    return false;
}

int WidthOf(const FGlyphWidthMap& widths, std::uint16_t code) noexcept
{
    if (!widths.empty())
        if (const auto found = widths.find(code); found != widths.end())
            return found->second;
    return DefaultGlyphWidth(code);
}

const FGlyphWidthMap& DefaultWidths()
{
    // Stays empty, so WidthOf falls back to DefaultGlyphWidth for each code; being static, it can
    // be returned by reference.
    static const FGlyphWidthMap widths;
    return widths;
}

} // namespace

std::span<const FMessageControl, FirstBareControl> MessageControls() noexcept
{
    return Controls;
}

std::optional<FBytes> EncodeMessageText(std::string_view text)
{
    return EncodeMessageTextWith(text, GetAsciiCharacterMap());
}

std::optional<FBytes> EncodeMessageTextWith(std::string_view text, const FGlyphCharacterMap& map)
{
    FBytes out;
    // An estimate with room for the end byte, not a limit: a character of one byte may turn into a
    // two-byte code.
    out.reserve(text.size() + 1);
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '\n')
        {
            out.push_back(MessageNewLine);
            ++at;
            continue;
        }
        if (c == '{')
        {
            // A code runs to the next closing brace, so codes do not nest. A missing brace or an
            // unknown code fails the whole message, not just that spot.
            const std::size_t close = text.find('}', at + 1);
            if (close == std::string_view::npos || !EncodeTextCode(text.substr(at + 1, close - at - 1), out))
                return std::nullopt;
            at = close + 1;
            continue;
        }
        // The map looks at the rest of the text and reports how many bytes its match took, so
        // characters longer than one byte are consumed whole.
        const std::optional<FCharacterGlyph> glyph = map.CodeOfText(text.substr(at));
        if (!glyph)
            return std::nullopt;
        if (glyph->Code.Lead != 0)
            out.push_back(glyph->Code.Lead);
        out.push_back(glyph->Code.Code);
        at += glyph->Length;
    }
    out.push_back(MessageEndByte);
    return out;
}

bool EncodeTextCode(std::string_view inner, FBytes& out)
{
    // EncodeTextCodeInto may fail after adding some bytes; cutting back to this size leaves the
    // caller's buffer as it was.
    const std::size_t mark = out.size();
    if (EncodeTextCodeInto(inner, out))
        return true;
    out.resize(mark);
    return false;
}

void AppendControlCodeText(std::string& out, std::string_view name, FByteSpan arguments)
{
    out.push_back('{');
    out.append(name);
    for (std::uint8_t argument : arguments)
    {
        // Arguments are written as a blank and two digits, a form that EncodeControlArguments
        // accepts, so {wait 05} encodes back to 0F 00 05.
        out.push_back(' ');
        AppendHexByte(out, argument);
    }
    out.push_back('}');
}

void AppendHexCodeText(std::string& out, FByteSpan bytes)
{
    out.push_back('{');
    for (std::uint8_t b : bytes)
        AppendHexByte(out, b);
    out.push_back('}');
}

std::string DecodeMessageText(FByteSpan message)
{
    return DecodeMessageTextWith(message, GetAsciiCharacterMap());
}

std::string DecodeMessageTextWith(FByteSpan message, const FGlyphCharacterMap& map)
{
    std::string out;
    std::size_t at = 0;
    while (at < message.size())
    {
        // Names are tried only where a unit begins, because `at` moves past whole controls. In 0F
        // 00 6E the last byte is an argument and gives {wait 6E}, not {Circle}.
        if (const FNamedCode* named = MatchNamedCode(message, at))
        {
            out.push_back('{');
            out.append(named->Name);
            out.push_back('}');
            at += named->Length;
            continue;
        }
        const FCodeUnit unit = ReadCodeUnit(message, at, EUnitReading::Bytes);
        const FByteSpan bytes = message.subspan(at, unit.Length);
        at += unit.Length;
        // The end byte itself is not written to the text. A message without one is decoded to the
        // end of the span.
        if (unit.Kind == EUnitKind::End)
            break;
        if (unit.Kind == EUnitKind::NewLine)
            out.push_back('\n');
        else if (unit.Kind == EUnitKind::Control && bytes[1] >= FirstBareControl)
        {
            out.append("{x");
            AppendHexByte(out, bytes[1]);
            out.push_back('}');
        }
        else if (unit.Kind == EUnitKind::Control)
            AppendControlCodeText(out, Controls[bytes[1]].Name, bytes.subspan(2));
        else
        {
            // A glyph, or a byte without meaning to the codec, as the map writes it or in hexadecimal.
            const FGlyphCode code =
                unit.Length == 2 ? FGlyphCode{bytes[0], bytes[1]} : FGlyphCode::OneByte(bytes[0]);
            // An empty text means that the map has nothing for this code; the hexadecimal form
            // then keeps its bytes readable by EncodeTextCode.
            const std::string_view text = map.TextOfCode(code);
            if (!text.empty())
                out.append(text);
            else
                AppendHexCodeText(out, bytes);
        }
    }
    return out;
}

FEncodedTextExtent MeasureEncodedTextExtent(FByteSpan message) noexcept
{
    std::size_t at = 0;
    while (at < message.size())
    {
        // Stepping by units keeps an argument that equals the end byte from ending the message
        // early. The length reported includes the end byte.
        const FCodeUnit unit = ReadCodeUnit(message, at, EUnitReading::Bytes);
        at += unit.Length;
        if (unit.Kind == EUnitKind::End)
            return {at, true};
    }
    return {message.size(), false};
}

std::size_t MeasureEncodedText(FByteSpan message) noexcept
{
    return MeasureEncodedTextExtent(message).Length;
}

FMessageWindowNeed MeasureMessageWindow(FByteSpan message) noexcept
{
    return MeasureMessageWindowWith(message, DefaultWidths());
}

FMessageWindowNeed MeasureMessageWindowWith(FByteSpan message, const FGlyphWidthMap& widths) noexcept
{
    // Counting starts at 1, so an empty message still needs one line, with a width of 0.
    std::uint64_t lines = 1;
    std::int64_t lineWidth = 0;
    std::uint64_t mostLines = 1;
    std::int64_t widest = 0;
    std::size_t at = 0;
    while (at < message.size())
    {
        const FCodeUnit unit = ReadCodeUnit(message, at, EUnitReading::Layout);
        at += unit.Length;
        if (unit.Kind == EUnitKind::End)
            break;
        if (unit.Kind == EUnitKind::NewLine)
        {
            ++lines;
            lineWidth = 0;
        }
        else if (unit.Kind == EUnitKind::NewPage)
        {
            lines = 1;
            lineWidth = 0;
        }
        else if (unit.Kind == EUnitKind::Glyph)
            lineWidth += WidthOf(widths, unit.Glyph);
        // Updated after each unit, before a later break can reset the counts. A page of three
        // lines followed by a page of one therefore needs 3 lines. Controls add nothing to the
        // width.
        mostLines = std::max(mostLines, lines);
        widest = std::max(widest, lineWidth);
    }
    constexpr std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    return {static_cast<std::uint32_t>(std::min(mostLines, most)),
            static_cast<std::uint32_t>(std::min(static_cast<std::uint64_t>(widest), most))};
}

std::optional<FEncodedMessage> EncodeMessageWithSize(std::string_view text)
{
    std::optional<FBytes> bytes = EncodeMessageText(text);
    if (!bytes)
        return std::nullopt;
    const FMessageWindowNeed need = MeasureMessageWindow(*bytes);
    // Both sizes are stored in single bytes, so a larger need fails here instead of being cut to
    // its low byte.
    if (need.Lines > 255 || need.Widest > 255)
        return std::nullopt;
    return FEncodedMessage{std::move(*bytes), static_cast<std::uint8_t>(need.Widest),
                           static_cast<std::uint8_t>(need.Lines)};
}

std::optional<FBytes> ExtractMessagePages(FByteSpan message, std::int32_t first, std::int32_t last)
{
    FBytes out;
    // Pages count from 1. The 64-bit type lets the count pass the largest `last` a caller can give
    // without overflowing.
    std::int64_t page = 1;
    std::size_t at = 0;
    while (at < message.size())
    {
        const FCodeUnit unit = ReadCodeUnit(message, at, EUnitReading::Layout);
        if (unit.Kind == EUnitKind::End)
            break;
        // A break belongs to the page it ends. Of pages A, B and C, pages 2 to 3 give B, its break
        // and C, while page 2 alone gives just B.
        const bool pageBreak = unit.Kind == EUnitKind::NewPage;
        // The break that ends the last wanted page is left out.
        const bool wanted = first <= page && (pageBreak ? page < last : page <= last);
        if (wanted)
            out.insert(out.end(), message.begin() + static_cast<std::ptrdiff_t>(at),
                       message.begin() + static_cast<std::ptrdiff_t>(at + unit.Length));
        if (pageBreak)
            ++page;
        at += unit.Length;
    }
    // The message ended before the first wanted page. A `last` beyond the final page is no failure
    // and takes what there is.
    if (page < first)
        return std::nullopt;
    out.push_back(MessageEndByte);
    return out;
}

FBytes JoinMessagePages(FByteSpan a, FByteSpan b)
{
    constexpr std::int32_t allPages = std::numeric_limits<std::int32_t>::max();
    // Page 1 exists even in an empty message, so the result holds at least an end byte.
    FBytes out = ExtractMessagePages(a, 1, allPages).value_or(FBytes{MessageEndByte});
    // The end byte of the first message is overwritten by the page break, and the 01 after it
    // makes the pair that the layout reading takes as one unit. X and Y with their end bytes
    // become X 02 01 Y and a single end byte.
    out.back() = MessageNewPage;
    out.push_back(MessageNewLine);
    const FBytes second = ExtractMessagePages(b, 1, allPages).value_or(FBytes{MessageEndByte});
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

std::vector<std::uint16_t> ListMessageGlyphCodes(FByteSpan message)
{
    // Drops whatever follows the end byte before the walk begins.
    message = message.first(MeasureEncodedText(message));
    std::vector<std::uint16_t> codes;
    std::size_t at = 0;
    while (at < message.size())
    {
        const FCodeUnit unit = ReadCodeUnit(message, at, EUnitReading::Bytes);
        if (unit.Kind == EUnitKind::End)
            break;
        // Codes are listed in message order with repeats, so a caller can count uses. Named codes
        // are not treated apart: 6E is listed as a glyph like the others.
        if (unit.Kind == EUnitKind::Glyph)
            codes.push_back(unit.Glyph);
        at += unit.Length;
    }
    return codes;
}

} // namespace Varnoth
