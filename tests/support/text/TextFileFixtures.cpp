/*
 * Provides what tests of the player's text files need: collected warnings, overrides parsed from
 * text that was written in the export's own form, decoded tables and drawn font sheets. A test
 * draws on a blank picture, and must use the same scale for every call on it.
 */
#include "tests/support/text/TextFileFixtures.h"

#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFontSheet.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"

namespace Varnoth::Test
{

FTextWarningSink FWarningCollector::Sink() const
{
    // The sink holds its own share of the state, not a pointer to the collector.
    return [state = State](const std::string& warning)
    {
        const std::lock_guard<std::mutex> guard(state->Mutex);
        state->Warnings.push_back(warning);
    };
}

std::vector<std::string> FWarningCollector::Take() const
{
    const std::lock_guard<std::mutex> guard(State->Mutex);
    std::vector<std::string> warnings;
    // Swapped out under the lock, so a warning that arrives meanwhile is kept for the next call
    // and none is returned twice.
    warnings.swap(State->Warnings);
    return warnings;
}

std::shared_ptr<const FMessageOverrides>
MakeTestOverrides(std::span<const std::pair<std::string, std::string>> messages, FTextWarningSink sink,
                  FGlyphWidthMap widths)
{
    std::string file;
    for (const auto& [id, text] : messages)
        WriteOverrideMessage(file, id, text, "");
    // All messages share one file, so an id given twice appears twice in it.
    const std::vector<FOverrideFile> files = {{"a.txt", file}};
    return ParseOverrideFiles(files, GetAsciiCharacterMap(), std::move(sink), std::move(widths));
}

FRgbaImage BlankFontSheetPicture(std::int32_t scale)
{
    FRgbaImage picture;
    picture.Width = FontSheetWidth * scale;
    picture.Height = FontSheetHeight * scale;
    picture.Pixels.assign(
        static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4, 0);
    return picture;
}

void SetFontSheetBlockPixel(FRgbaImage& picture, std::int32_t scale, std::int32_t cell, std::int32_t row,
                            std::int32_t column, std::int32_t dx, std::int32_t dy, std::uint8_t alpha)
{
    // The scale applies to the glyph pixel, and dx and dy then move inside its block. Cell 0, row
    // 2, column 3 at scale 4 with dx 1 and dy 0 is x 13, y 8.
    const std::int32_t x = scale * (FontSheetCellWidth * (cell % FontSheetCellsPerRow) + column) + dx;
    const std::int32_t y = scale * (FontSheetCellHeight * (cell / FontSheetCellsPerRow) + row) + dy;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                            static_cast<std::size_t>(x)) *
                           4;
    // The colour turns white even when alpha is 0, unlike the untouched pixels of a blank picture.
    picture.Pixels[at] = picture.Pixels[at + 1] = picture.Pixels[at + 2] = 255;
    picture.Pixels[at + 3] = alpha;
}

void SetFontSheetPixel(FRgbaImage& picture, std::int32_t scale, std::int32_t cell, std::int32_t row,
                       std::int32_t column, std::uint8_t alpha)
{
    for (std::int32_t dy = 0; dy < scale; ++dy)
        for (std::int32_t dx = 0; dx < scale; ++dx)
            SetFontSheetBlockPixel(picture, scale, cell, row, column, dx, dy, alpha);
}

std::vector<std::string> MessageTableTexts(FByteSpan table)
{
    std::vector<std::string> texts;
    const TResult<FMessageTable> parsed = FMessageTable::Parse(table);
    // The parse result is tested in the loop condition, so a failed parse is never dereferenced.
    for (std::int32_t i = 0; parsed && i < static_cast<std::int32_t>(parsed->Count()); ++i)
        texts.push_back(DecodeMessageText(parsed->GetMessage(i)));
    return texts;
}

} // namespace Varnoth::Test
