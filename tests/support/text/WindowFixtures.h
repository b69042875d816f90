#pragma once

// Fixtures of message windows: encoded texts from their text form, a name-table set whose tables a
// window inserts from (with digit entries that read back as digits), a stand-in for the owner's people's
// names, and short descriptions of what one update did, for timelines written as tables.

#include "core/text/MesFont.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// The test layout's font (FontFixtures), made once: fixed, with a catalogue that knows its button
// pictures, and proportional, with widths of 4 to 14 pixels.
const FMesFont& WindowFont();
const FMesFont& ProportionalWindowFont();

// The message bytes of a text in the braced text form, with the end byte; throws when it does not
// encode.
FBytes EncodeText(std::string_view text);

// The name tables a window inserts from. Message m of message table t reads "t<t>m<m>" unless the
// layout gives its bytes (ended by the table builder as given: include the end byte). Table 27 holds the
// name characters: entries 0-9 the digit glyphs, 16-25 the two-byte glyphs FE 10 to FE 19, 26 "-" and 27
// "+", every other entry "?".
struct FWindowTableLayout
{
    std::size_t TableCount = 52;
    std::size_t MessagesPerTable = 8;
    std::map<std::pair<int, int>, FBytes> Messages; // (table, message) -> bytes
};
FMessageTableSet MakeWindowTables(const FWindowTableLayout& layout = {});

// The window tables with insertions of every kind, made once. Table 5: message 0 "a{table 05 01}b"
// (an insertion inside an inserted text), 1 "c", 2 a message that inserts itself, 3 and 4 two that
// insert each other, 5 "z" followed by itself (it never ends), 6 a number, a name and a signed number.
// Table 22: message 0 an item, a mapped name and a number; message 2 two lines. Table 49: message 0
// button words.
const FMessageTableSet& InsertionTables();

// Window tables of crafted texts that insert themselves, past any message of the game, made once. Table 0:
// message 0 "z{speed FF}" (255 units more at every turn), 1 "z{page}" (a page break at every turn), and
// two that type no glyph: 2 "{x10}" (a control that means nothing to a window) and 3 "\n"; each is
// followed by itself.
const FMessageTableSet& LoopingTables();

// People's names. NameText answers in one buffer that each call overwrites, as a shared scratch text
// would: a window that kept the span rather than a copy would type the last name asked for.
class FFakeMessageNames : public IMessageNames
{
  public:
    std::map<std::uint8_t, std::string> Names; // name number -> text form
    std::map<std::uint8_t, std::uint8_t> Mapping;
    std::vector<std::uint8_t> NameRequests;
    std::vector<std::uint8_t> MapRequests;

    FByteSpan NameText(std::uint8_t nameNumber) override;
    std::uint8_t MapNameIndex(std::uint8_t argument) override;

  private:
    FBytes Scratch;
};

// The text of glyphs by the ASCII map: "?" for a glyph without a character, "{FE10}" for a two-byte one.
std::string GlyphText(const std::vector<FTypedGlyph>& glyphs);

// What the window's last update did: the glyphs it typed (runs on different lines joined by "/", "-"
// for none), then "wait:end", "wait:page" or "wait:more" while it waits, "delay=N" while a delay runs,
// "idle" when no page is shown, "new" when it took a page, "clear" when it cleared its lines.
std::string DescribeUpdate(const FMessageWindow& window);

// The shown lines' texts, top first, joined by "|".
std::string ShownText(const FMessageWindow& window);

// How an owner answers a window that waits, before each update.
enum class EConfirm
{
    Never,
    GoOn,   // ClearEdgeFlags
    Finish, // Acknowledge
};

// `frames` updates of a window, each described; the confirm is applied before an update whenever the
// window waits.
std::vector<std::string> RunUpdates(FMessageWindow& window, FMessageContext& context, int frames,
                                    EConfirm confirm = EConfirm::Never);

} // namespace Varnoth::Test
