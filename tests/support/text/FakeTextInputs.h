#pragma once

// Stand-ins for the player's font sheet and text overrides, as a font takes them while it loads.

#include "core/text/MesFont.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// Sets glyph rows and width overrides, in order.
class FFakeFontSheet : public IMesFontSheet
{
  public:
    std::vector<std::pair<std::uint16_t, FGlyphRows>> Glyphs; // by font code
    std::vector<std::pair<std::uint16_t, int>> Widths;

    void ApplyTo(FMesFont& font) const override;
};

// Replaces messages of the tables it has replacements for, and notes every table it was asked about.
class FFakeTableOverrides : public IMessageTableOverrides
{
  public:
    struct FRequest
    {
        std::string TableName;
        FBytes Table;
        EOverrideFit Fit;
    };

    std::map<std::string, std::vector<FMessageReplacement>> Replacements;
    mutable std::vector<FRequest> Requests;

    std::optional<FBytes> RebuildTable(std::string_view tableName, FByteSpan table,
                                       EOverrideFit fit) const override;
};

} // namespace Varnoth::Test
