// Feeds arbitrary bytes to the names of the game state, as discs and saves bring them: the input is a
// name-character table (its length in the first two bytes), an end code, a lead threshold and a state
// block. Every one of the block's 31 names goes through GlyphsToText, and the text it gives (or the raw
// field) through TextToGlyphs; the message text's view of the block is read at every name and code.
// Every glyph that TextToGlyphs writes is one whose entry is the character it read, or 0x8000.

#include "core/state/GameState.h"
#include "core/state/StateNames.h"
#include "core/text/MessageTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The kernel's name tables with the given bytes as the name-character table (and the 27 tables before it
// starting at the same place, as nothing here reads them).
FMessageTableSet MakeGlyphMap(FByteSpan characters)
{
    FBytes file;
    const std::uint32_t tables = FMessageTableSet::NameCharacterTable + 1;
    AppendU32Le(file, tables);
    for (std::uint32_t t = 0; t < tables; ++t)
        AppendU32Le(file, 4 + 4 * tables);
    file.insert(file.end(), characters.begin(), characters.end());
    file.push_back(0); // a table set's offsets lie inside its file
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(std::move(file));
    Check(set.HasValue());
    return std::move(*set);
}

void CheckGlyphs(const FStateName& glyphs, const FMessageTableSet& map)
{
    bool ended = false;
    for (std::size_t i = 0; i < 10; ++i)
    {
        const std::uint16_t code = LoadU16Le(glyphs.data() + 2 * i);
        if (ended)
            Check(code == 0);
        else if (code == NameGlyphMissing)
            ended = true;
        else if (code != 0 || map.GetNameEntry(0).size() == 2)
            Check(code < NameGlyphSearchCount && map.GetNameEntry(code).size() == 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::size_t tableBytes = std::min<std::size_t>(LoadU16Le(data), size - 5);
    const FMessageTableSet map = MakeGlyphMap(FByteSpan(data + 2, tableBytes));
    const std::uint16_t endCode = LoadU16Le(data + 2 + tableBytes);
    const std::uint8_t threshold = data[4 + tableBytes];

    FGameState state;
    const FByteSpan rest(data + 5 + tableBytes, size - 5 - tableBytes);
    std::copy_n(rest.begin(), std::min(rest.size(), state.Block().size()), state.Block().begin());

    for (std::uint32_t name = 0; name < StateLayout::NameCount; ++name)
    {
        const FByteSpan field = state.Record().subspan(StateLayout::Names + StateLayout::NameBytes * name,
                                                       StateLayout::NameBytes);
        const TResult<FStateName> text = GlyphsToText(field, endCode, map);
        if (text)
        {
            // The text holds at most two bytes a code and only the entries' bytes.
            CheckGlyphs(TextToGlyphs(*text, threshold, map), map);
        }
        else
            Check(text.ErrorText().starts_with("a name uses glyph "));
        CheckGlyphs(TextToGlyphs(field, threshold, map), map);
        CheckGlyphs(TextToGlyphs(field.first(name % 21), threshold, map), map);
    }
    CheckGlyphs(TextToGlyphs(rest, threshold, map), map);

    const FStateTextView view(&state);
    for (std::int32_t n = -1; n <= StateLayout::LastNameSpan + 1; ++n)
    {
        const FByteSpan span = view.GetNameSpan(n);
        Check(span.empty() || span.data() + span.size() == state.Record().data() + state.Record().size());
    }
    for (std::int32_t code = 0; code < 1800; ++code)
        (void)view.GetCodeByte(code);
    return 0;
}
