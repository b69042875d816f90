/*
 * Lays out a subtitle file in one pass: the palette first, then each line's pixels packed two to a
 * byte, noting where every line starts.
 */
#include "tests/support/disc/SubtitleFileWriter.h"

namespace Varnoth::Test
{

FSubtitleFile WriteSubtitleFile(const FSubtitlePalette& palette, std::span<const FSubtitleLine> lines)
{
    FSubtitleFile file;
    for (const auto& entry : palette)
        file.Bytes.insert(file.Bytes.end(), entry.begin(), entry.end());
    for (const FSubtitleLine& line : lines)
    {
        // The gap goes in before the offset is taken, so the offset points at the first strip and
        // not at the zeros.
        file.Bytes.resize(file.Bytes.size() + line.GapBefore, 0);
        file.Offsets.push_back(static_cast<std::uint32_t>(file.Bytes.size()));
        const std::size_t width = static_cast<std::size_t>(line.Width);
        for (std::size_t strip = 0; strip < width / 16; ++strip)
            for (std::size_t row = 0; row < static_cast<std::size_t>(line.Height); ++row)
                for (std::size_t pair = 0; pair < 8; ++pair)
                {
                    // Index of the pair's left pixel in the row-major image: with width 32, row 1,
                    // strip 1 and pair 2 it is 32 + 16 + 4 = 52, so this byte holds pixels 52 and
                    // 53.
                    const std::size_t left = row * width + 16 * strip + 2 * pair;
                    // Indices may be shorter than the image: pixels past its end become index 0.
                    const std::uint8_t low = left < line.Indices.size() ? line.Indices[left] & 0x0F : 0;
                    const std::uint8_t high =
                        left + 1 < line.Indices.size() ? line.Indices[left + 1] & 0x0F : 0;
                    file.Bytes.push_back(static_cast<std::uint8_t>(low | high << 4));
                }
    }
    return file;
}

} // namespace Varnoth::Test
