/*
 * Supplies message windows with fonts, tables and names, and turns what a window did into short
 * strings that tests can compare. The fonts and the two special table sets are built on first use
 * and then shared, so they are handed out as const. RunUpdates drives a window frame by frame and
 * describes each update as it happens, while ShownText gives the lines that stand in the window
 * afterwards.
 */
#include "tests/support/text/WindowFixtures.h"

#include "core/text/GlyphCharacterMap.h"
#include "core/text/MessageCodec.h"
#include "tests/support/text/FontFixtures.h"

#include <memory>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

std::unique_ptr<FMesFont> MakeWindowFont(bool proportional)
{
    const FFontFileLayout layout;
    const FProportionalTables tables = MakeTestProportionalTables(layout.FirstCode, 3);
    // The width tables are made either way, but only a proportional font receives them. A font
    // that does not load throws here, so the callers can return a plain reference.
    TResult<FMesFont> font = MakeTestFont(layout, proportional ? &tables : nullptr);
    if (!font)
        throw std::runtime_error(std::string(font.ErrorText()));
    return std::make_unique<FMesFont>(std::move(*font));
}

} // namespace

const FMesFont& WindowFont()
{
    // Built once, on the first call, and kept to the end of the program, so references to it stay
    // valid between tests.
    static const std::unique_ptr<FMesFont> font = MakeWindowFont(false);
    return *font;
}

const FMesFont& ProportionalWindowFont()
{
    static const std::unique_ptr<FMesFont> font = MakeWindowFont(true);
    return *font;
}

FBytes EncodeText(std::string_view text)
{
    // A text that does not encode is a mistake in the test itself, so it throws and names the
    // text.
    std::optional<FBytes> bytes = EncodeMessageText(text);
    if (!bytes)
        throw std::invalid_argument("the text does not encode: " + std::string(text));
    return std::move(*bytes);
}

FMessageTableSet MakeWindowTables(const FWindowTableLayout& layout)
{
    std::vector<FBytes> tables;
    for (std::size_t t = 0; t < layout.TableCount; ++t)
    {
        // This table holds bare two-byte entries and no messages, so it skips MakeMessageTable and
        // ignores the layout's messages.
        if (t == static_cast<std::size_t>(FMessageTableSet::NameCharacterTable))
        {
            FBytes entries;
            // Entries 0 to 9 are the digits, 16 to 25 the two-byte codes FE 10 to FE 19, 26 is the
            // minus and 27 the plus. All others are question marks, so a wrong index is easy to
            // see.
            for (int e = 0; e < 64; ++e)
            {
                FGlyphCode code = *CharacterToGlyphCode('?');
                if (e < 10)
                    code = *CharacterToGlyphCode(static_cast<char>('0' + e));
                else if (e >= 16 && e < 26)
                    code = {0xFE, static_cast<std::uint8_t>(0x10 + e - 16)};
                else if (e == 26)
                    code = *CharacterToGlyphCode('-');
                else if (e == 27)
                    code = *CharacterToGlyphCode('+');
                entries.push_back(code.Lead);
                entries.push_back(code.Code);
            }
            tables.push_back(std::move(entries));
            continue;
        }
        std::vector<FEncodedMessage> messages;
        for (std::size_t m = 0; m < layout.MessagesPerTable; ++m)
        {
            FEncodedMessage message;
            // Messages are keyed by table and message number. One that the layout does not name
            // gets a text that tells where it came from, such as t5m1 for message 1 of table 5.
            const auto found = layout.Messages.find({static_cast<int>(t), static_cast<int>(m)});
            message.Bytes = found != layout.Messages.end()
                                ? found->second
                                : EncodeText("t" + std::to_string(t) + "m" + std::to_string(m));
            messages.push_back(std::move(message));
        }
        std::optional<FBytes> table = MakeMessageTable(messages);
        if (!table)
            throw std::invalid_argument("the window tables do not fit a message table");
        tables.push_back(std::move(*table));
    }
    // The bytes go through the real parser, so the set is built the way a loaded file's would be.
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    if (!set)
        throw std::runtime_error(std::string(set.ErrorText()));
    return std::move(*set);
}

const FMessageTableSet& InsertionTables()
{
    static const FMessageTableSet tables = []
    {
        FWindowTableLayout layout;
        // Message 0 names message 1 between two letters, the plain case of one text inside
        // another.
        layout.Messages[{5, 0}] = EncodeText("a{table 05 01}b");
        layout.Messages[{5, 1}] = EncodeText("c");
        // Message 2 names itself and nothing else, while messages 3 and 4 name each other. Message
        // 5 also names itself, but has a letter in front.
        layout.Messages[{5, 2}] = EncodeText("{table 05 02}");
        layout.Messages[{5, 3}] = EncodeText("{table 05 04}");
        layout.Messages[{5, 4}] = EncodeText("{table 05 03}");
        layout.Messages[{5, 5}] = EncodeText("z{table 05 05}");
        // Number, name and signed number stand side by side with no letters between them.
        layout.Messages[{5, 6}] = EncodeText("{number 00}{name 02}{signed 01}");
        layout.Messages[{22, 0}] = EncodeText("{item}{name 81}{number 00}");
        layout.Messages[{22, 2}] = EncodeText("Potion\nof life");
        layout.Messages[{49, 0}] = EncodeText("L1 and\nR1 buttons");
        return MakeWindowTables(layout);
    }();
    return tables;
}

const FMessageTableSet& LoopingTables()
{
    static const FMessageTableSet tables = []
    {
        FWindowTableLayout layout;
        // Each of these four messages names itself at its end. They differ in what comes before: a
        // letter and a speed code, a letter and a page code, the code x10, or a line break.
        layout.Messages[{0, 0}] = EncodeText("z{speed FF}{table 00 00}");
        layout.Messages[{0, 1}] = EncodeText("z{page}{table 00 01}");
        layout.Messages[{0, 2}] = EncodeText("{x10}{table 00 02}");
        layout.Messages[{0, 3}] = EncodeText("\n{table 00 03}");
        return MakeWindowTables(layout);
    }();
    return tables;
}

FByteSpan FFakeMessageNames::NameText(std::uint8_t nameNumber)
{
    // Noted before the lookup, so requests for unknown numbers are recorded too.
    NameRequests.push_back(nameNumber);
    const auto found = Names.find(nameNumber);
    // The returned span points into Scratch, so it holds only until the next call, which replaces
    // the bytes. An unknown number gives a single zero byte.
    Scratch = found != Names.end() ? EncodeText(found->second) : FBytes{0x00};
    return Scratch;
}

std::uint8_t FFakeMessageNames::MapNameIndex(std::uint8_t argument)
{
    MapRequests.push_back(argument);
    const auto found = Mapping.find(argument);
    // An argument without a mapping gives 0xFF, so a test that maps something to 0xFF cannot tell
    // the two apart.
    return found != Mapping.end() ? found->second : 0xFF;
}

std::string GlyphText(const std::vector<FTypedGlyph>& glyphs)
{
    std::string text;
    for (const FTypedGlyph& glyph : glyphs)
    {
        // Two-byte codes are written as hex, so different ones stay distinct in the text.
        if (glyph.Code().IsTwoByte())
        {
            AppendHexCodeText(text, FBytes{glyph.First, glyph.Second});
            continue;
        }
        const std::string_view character = GetAsciiCharacterMap().TextOfCode(glyph.Code());
        // A one-byte code without an ASCII character becomes a question mark, just as a real
        // question mark does.
        text += character.empty() ? std::string_view("?") : character;
    }
    return text;
}

// The new runs come first, joined by slashes, then a word for each state that applies, in fixed
// order. Runs "Hi" and "you" with wait kind 2 and a delay of 3 give "Hi/you wait:page delay=3".
std::string DescribeUpdate(const FMessageWindow& window)
{
    std::string out;
    for (std::size_t r = 0; r < window.NewRuns.size(); ++r)
    {
        if (r > 0)
            out += "/";
        const FTypedRun& run = window.NewRuns[r];
        // A run is a start and a count within NewGlyphs, so its glyphs are copied out from there.
        const auto first = window.NewGlyphs.begin() + run.First;
        out += GlyphText(std::vector<FTypedGlyph>(first, first + run.Count));
    }
    // The dash stands for no text at all. Two empty runs still give a slash.
    if (out.empty())
        out = "-";
    static constexpr const char* waits[] = {"", "wait:end", "wait:page", "wait:more"};
    // Kind 0 adds nothing, and a kind past the list is shown as wait:? so that it never indexes
    // beyond the array.
    if (const std::uint8_t kind = window.WaitKind(); kind != 0)
        out += std::string(" ") + (kind < 4 ? waits[kind] : "wait:?");
    if (window.Delay != 0)
        out += " delay=" + std::to_string(window.Delay);
    if ((window.Flags & WindowShown) == 0)
        out += " idle";
    if (window.EventPageTaken)
        out += " new";
    if (window.EventLinesCleared)
        out += " clear";
    return out;
}

std::string ShownText(const FMessageWindow& window)
{
    std::string out;
    for (int i = 0; i < window.ShownLineCount; ++i)
    {
        // The bar goes in by line number, so an empty line still shows: "ab", "" and "c" give
        // "ab||c".
        if (i > 0)
            out += "|";
        out += GlyphText(window.GetLine(i).Glyphs);
    }
    return out;
}

std::vector<std::string> RunUpdates(FMessageWindow& window, FMessageContext& context, int frames,
                                    EConfirm confirm)
{
    std::vector<std::string> described;
    for (int frame = 0; frame < frames; ++frame)
    {
        // The answer comes before the update and looks at the wait left by the previous frame. A
        // wait that starts in one frame is therefore described in that frame and answered in the
        // next. With any other choice the window is just updated.
        if (window.WaitKind() != 0 && confirm == EConfirm::GoOn)
            window.ClearEdgeFlags();
        else if (window.WaitKind() != 0 && confirm == EConfirm::Finish)
            window.Acknowledge();
        window.Update(context);
        described.push_back(DescribeUpdate(window));
    }
    return described;
}

} // namespace Varnoth::Test
