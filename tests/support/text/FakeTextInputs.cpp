/*
 * Feeds a font fixed glyph rows, widths and replacement messages from plain containers, and keeps
 * a record of the tables it was asked to rebuild.
 */
#include "tests/support/text/FakeTextInputs.h"

namespace Varnoth::Test
{

void FFakeFontSheet::ApplyTo(FMesFont& font) const
{
    for (const auto& [code, rows] : Glyphs)
        font.SetGlyphRows(code, rows);
    for (const auto& [code, width] : Widths)
        font.SetWidthOverride(code, width);
}

std::optional<FBytes> FFakeTableOverrides::RebuildTable(std::string_view tableName, FByteSpan table,
                                                        EOverrideFit fit) const
{
    // Noted as copies and before the lookup, so a request without a replacement is recorded too.
    Requests.push_back({std::string(tableName), FBytes(table.begin(), table.end()), fit});
    const auto found = Replacements.find(std::string(tableName));
    if (found == Replacements.end())
        return std::nullopt;
    return FMessageTable::ReplaceMessages(table, found->second);
}

} // namespace Varnoth::Test
