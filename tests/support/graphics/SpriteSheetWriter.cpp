/*
 * Writes a sheet in two passes over the frames: the first adds up sizes to fill the offset table,
 * the second writes the frames in the same order. Nothing is patched afterwards, so the offsets
 * hold only while both passes agree on every size.
 */
#include "tests/support/graphics/SpriteSheetWriter.h"

#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

void AppendU16(FBytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

} // namespace

// Six words, four filler bytes, five words and two single bytes make the 28 that
// BuildSpriteSheetFile counts with.
FBytes WriteSheetPart(const FSheetPart& part)
{
    FBytes bytes;
    for (const std::int16_t value : {part.U, part.V, part.Width, part.Height, part.X, part.Y})
        AppendU16(bytes, static_cast<std::uint16_t>(value));
    bytes.insert(bytes.end(), {0xA1, 0xA2, 0xA3, 0xA4}); // not used
    for (const std::int16_t value : {part.Depth, part.ClutX, part.ClutY, part.PageX, part.PageY})
        AppendU16(bytes, static_cast<std::uint16_t>(value));
    bytes.push_back(part.Mirror);
    bytes.push_back(part.Flip);
    return bytes;
}

FBytes BuildSpriteSheetFile(const std::vector<std::vector<FSheetPart>>& frames)
{
    FBytes file;
    AppendU16(file, static_cast<std::uint32_t>(frames.size()));
    AppendU16(file, 0);
    // With two frames, the first of three parts, the offsets are 8 and 8 + 4 + 84 = 96.
    std::size_t at = 4 + 2 * frames.size();
    for (const std::vector<FSheetPart>& frame : frames)
    {
        // Tested before the cast would cut the offset; only a frame's start is limited, not its
        // end.
        if (at > 0xFFFF)
            throw std::length_error("a sprite sheet's frame lies past the reach of its 16-bit offset");
        AppendU16(file, static_cast<std::uint32_t>(at));
        at += 4 + 28 * frame.size();
    }
    for (const std::vector<FSheetPart>& frame : frames)
    {
        AppendU16(file, static_cast<std::uint32_t>(frame.size()));
        AppendU16(file, 0xBEEF); // not read
        for (const FSheetPart& part : frame)
        {
            const FBytes bytes = WriteSheetPart(part);
            file.insert(file.end(), bytes.begin(), bytes.end());
        }
    }
    return file;
}

} // namespace Varnoth::Test
