#pragma once

// Fixtures of the player's own text files: a sink that collects the warnings they give, text overrides
// made from messages, and font-sheet pictures at any scale with glyph pixels set block by block.

#include "core/base/RgbaImage.h"
#include "core/text/MessageOverrides.h"
#include "core/text/TextWarnings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// Collects the warnings sent to its sinks, from any thread, in the order they came.
class FWarningCollector
{
  public:
    FWarningCollector() : State(std::make_shared<FState>()) {}

    // A sink that adds to this collector; it may outlive the collector.
    FTextWarningSink Sink() const;
    // The warnings so far; the collector is empty afterwards.
    std::vector<std::string> Take() const;

  private:
    struct FState
    {
        std::mutex Mutex;
        std::vector<std::string> Warnings;
    };
    std::shared_ptr<FState> State;
};

// Text overrides read from one file "a.txt" that holds the (id, text) messages as the export writes them,
// with the ASCII character map; their warnings go to the sink.
std::shared_ptr<const FMessageOverrides>
MakeTestOverrides(std::span<const std::pair<std::string, std::string>> messages, FTextWarningSink sink,
                  FGlyphWidthMap widths = {});

// The texts of a message table's messages in the braced text form; none when the table does not parse.
std::vector<std::string> MessageTableTexts(FByteSpan table);

// A font sheet's picture at a scale (1 to 16) with no glyph pixel set: every byte 0.
FRgbaImage BlankFontSheetPicture(std::int32_t scale);

// Sets the alpha (and white colour) of one glyph pixel's block: row 0-10, column 0-11 of a cell.
void SetFontSheetPixel(FRgbaImage& picture, std::int32_t scale, std::int32_t cell, std::int32_t row,
                       std::int32_t column, std::uint8_t alpha = 255);

// One pixel of the picture's block, for blocks whose pixels differ.
void SetFontSheetBlockPixel(FRgbaImage& picture, std::int32_t scale, std::int32_t cell, std::int32_t row,
                            std::int32_t column, std::int32_t dx, std::int32_t dy, std::uint8_t alpha);

} // namespace Varnoth::Test
