/*
 * Checks a sprite file's bytes in one pass and keeps a copy only if they hold together. The two
 * public parsers test the length and the first word, then share ParseSpriteFileSections, which
 * reads the three table offsets, checks animations before frames and copies the bytes last. Later
 * reads count palette sets or cut one set out of the parsed copy for upload.
 */
#include "core/graphics/SpriteFile.h"

#include <algorithm>
#include <string>

namespace Varnoth
{
namespace
{

// Five 32-bit words. The parsers load header words straight from the span, so this length must be
// tested before any of those loads.
constexpr std::uint64_t HeaderBytes = 20;
constexpr std::uint32_t PlainSectionCount = 3;
// Units in one row of video memory.
constexpr std::int64_t VramRowUnits = 1024;

// Direction lists of an animation record by its direction mode.
constexpr std::uint64_t DirectionListCount(std::uint8_t mode) noexcept
{
    // Masking the mode with 3 keeps the index inside the four entries whatever the other bits of
    // the byte hold.
    constexpr std::uint64_t counts[4] = {1, 3, 5, 1};
    return counts[mode & 3];
}

FError OutsideTheFile(const std::string& subject)
{
    return MakeError("sprite file: ", subject, " lies outside the file");
}

// Reads of the span being checked; every position is computed in 64 bits, bytes past the end read 0.
struct FCheckedBytes
{
    FByteSpan Bytes;

    std::uint64_t Size() const noexcept { return Bytes.size(); }
    std::uint8_t U8(std::uint64_t position) const noexcept
    {
        return position < Bytes.size() ? Bytes[static_cast<std::size_t>(position)] : std::uint8_t{0};
    }
    std::uint16_t U16(std::uint64_t position) const noexcept
    {
        return static_cast<std::uint16_t>(U8(position) | (U8(position + 1) << 8));
    }
};

FOptionalError CheckAnimations(const FCheckedBytes& file, std::uint64_t table)
{
    const std::uint64_t size = file.Size();
    const std::uint64_t count = file.U8(table) & 0x3F;
    // A count of 2 needs 6 bytes: the head and two offsets. A table without animations is refused,
    // whereas CheckFrames accepts one without frames.
    if (count == 0 || size < table + 2 * (count + 1))
        return OutsideTheFile("the animation table");
    for (std::uint64_t j = 0; j < count; ++j)
    {
        const std::uint64_t record = table + file.U16(table + 2 + 2 * j);
        const std::uint64_t lists = DirectionListCount(file.U8(record));
        // Two lead bytes, the program offset and the list offsets must fit: mode 1 has 3 lists, so
        // 10 bytes. The program offset counts from its own field at record + 2, and just the
        // program's first byte is required to be inside.
        if (size < record + 2 * lists + 4 || record + 2 + file.U16(record + 2) >= size)
            return OutsideTheFile(JoinText("animation ", j));
        for (std::uint64_t k = 0; k < lists; ++k)
        {
            const std::uint64_t field = record + 4 + 2 * k;
            if (field + file.U16(field) >= size)
                return OutsideTheFile(JoinText("animation ", j, "'s frame list"));
        }
    }
    return std::nullopt;
}

FOptionalError CheckFrames(const FCheckedBytes& file, std::uint64_t table)
{
    const std::uint64_t size = file.Size();
    const std::uint64_t count = file.U16(table) & 0x1FF;
    const bool compact = (file.U8(table + 1) & 0x80) != 0;
    // This is the high byte of the head, so head bits 9-14 appear here as bits 1-6. A head of
    // 0x8A03 gives 3 frames, compact, with at most 5 parts each.
    const std::uint64_t most = (file.U8(table + 1) >> 1) & 0x3F;
    if (size < table + 2 * (count + 1))
        return OutsideTheFile("the frame table");
    const std::uint64_t header = compact ? 4 : 6;
    const std::uint64_t stride = compact ? 2 : 4;
    // Entry 0 would be the table's head itself, so frame numbers start at 1.
    for (std::uint64_t frame = 1; frame <= count; ++frame)
    {
        const std::uint64_t record = table + file.U16(table + 2 * frame);
        if (size < record + header)
            return OutsideTheFile(JoinText("frame ", frame));
        const std::uint64_t parts = file.U8(record) & 0x3F;
        if (parts > most)
            return MakeError("sprite file: frame ", frame, " has more parts than the file's frames may have");
        if (size < record + header + parts * stride)
            return OutsideTheFile(JoinText("frame ", frame, "'s parts"));
        for (std::uint64_t part = 0; part < parts; ++part)
        {
            const std::uint64_t reference = file.U16(record + header + part * stride);
            bool inside = false;
            if (!compact)
            {
                const std::uint64_t cell = table + 4 * reference;
                const std::uint64_t width = file.U8(cell);
                const std::uint64_t height = file.U8(cell + 1);
                // Counts 16-bit units in a row: two 8-bit texels or four 4-bit texels each. A 16
                // by 16 cell of 4-bit texels has 4 units a row and takes 2 * (16 * 4 + 2) = 132
                // bytes with its 4-byte head.
                const std::uint64_t words = (file.U8(cell + 2) & 1) ? width / 2 : width / 4;
                inside = cell + 4 <= size && cell + 2 * (height * words + 2) <= size;
            }
            else
            {
                const std::uint64_t partRecord = table + reference;
                // Compact references count single bytes, not steps of four. Bit 4 marks a record
                // with one extra byte, which the frame builder reads as part of the CLUT word.
                inside = partRecord < size && partRecord + ((file.U8(partRecord) & 0x10) ? 6 : 5) <= size;
            }
            if (!inside)
                return OutsideTheFile(JoinText("frame ", frame, "'s cell ", part));
        }
        const bool wide = (file.U8(record) & 0x80) != 0;
        // Placements vary in length, so their end can be found only by walking them in part order,
        // as the builder does.
        std::uint64_t cursor = record + header + parts * stride;
        for (std::uint64_t part = 0; part < parts; ++part)
        {
            while (cursor < size && (file.U8(cursor) & 0x80) != 0)
            {
                const std::uint8_t prefix = file.U8(cursor);
                // Prefix 0xE0 has bit 6 set and 2 in bits 4-5, so two bytes follow; 0x83 has bit 6
                // clear and both low bits set, which also gives two.
                const std::uint64_t follow =
                    (prefix & 0x40) ? ((prefix >> 4) & 3) : (prefix & 1) + ((prefix >> 1) & 1);
                cursor += 1 + follow;
            }
            cursor += wide ? 5 : 3;
            if (cursor > size)
                return OutsideTheFile(JoinText("frame ", frame, "'s placements"));
        }
    }
    return std::nullopt;
}

} // namespace

std::int32_t FSpriteFile::CountPaletteSets() const noexcept
{
    const std::uint64_t perSet = U16(Palettes);
    if (perSet == 0)
        return 1;
    // The header's end word may lie past the real end, so the smaller one counts. With 2 palettes
    // a set, 200 bytes after the head give 200 / 64 = 3 sets.
    const std::uint64_t end = std::min<std::uint64_t>(U32(16), Size());
    const std::uint64_t start = std::uint64_t{Palettes} + 4;
    if (start >= end)
        return 1;
    const std::uint64_t sets = (end - start) / (perSet * 32);
    return static_cast<std::int32_t>(std::max<std::uint64_t>(sets, 1));
}

TResult<FSpriteFile> ParseSpriteFile(FByteSpan bytes)
{
    if (bytes.size() < HeaderBytes || LoadU32Le(bytes.data()) != PlainSectionCount)
        return FError("not a sprite file: it does not start with its three sections");
    return ParseSpriteFileSections(bytes);
}

TResult<FSpriteFile> ParseExtendedSpriteFile(FByteSpan bytes)
{
    if (bytes.size() < HeaderBytes || LoadU32Le(bytes.data()) < PlainSectionCount)
        return FError("not a sprite file: it does not start with at least three sections");
    return ParseSpriteFileSections(bytes);
}

TResult<FSpriteFile> ParseSpriteFileSections(FByteSpan bytes)
{
    const FCheckedBytes file{bytes};
    const std::uint64_t size = file.Size();
    if (size < HeaderBytes)
        return OutsideTheFile("a section");
    const std::uint32_t animations = LoadU32Le(bytes.data() + 4);
    const std::uint32_t frames = LoadU32Le(bytes.data() + 8);
    const std::uint32_t palettes = LoadU32Le(bytes.data() + 12);
    // Widening comes before the addition: an offset of 0xFFFFFFFF plus 2 would wrap to 1 in 32
    // bits and pass. Only the palette head is required here; colours missing after it read as 0
    // later.
    if (size < std::uint64_t{animations} + 2 || size < std::uint64_t{frames} + 2 ||
        size < std::uint64_t{palettes} + 4)
        return OutsideTheFile("a section");
    if (FOptionalError error = CheckAnimations(file, animations))
        return *error;
    if (FOptionalError error = CheckFrames(file, frames))
        return *error;

    FSpriteFile parsed;
    parsed.Bytes.assign(bytes.begin(), bytes.end());
    parsed.AnimationTable = animations;
    parsed.FrameTable = frames;
    parsed.Palettes = palettes;
    return parsed;
}

FVramImage MakeSpritePaletteUpload(const FSpriteFile& file, const FSpriteFilePlace& place, std::int32_t set)
{
    const std::int64_t perSet = file.U16(file.Palettes);
    const std::int64_t width = std::min<std::int64_t>(16 * perSet, VramRowUnits);
    FVramImage image;
    image.X = static_cast<std::uint16_t>(place.PaletteX);
    image.Y = static_cast<std::uint16_t>(place.PaletteY);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = 1;
    image.Units.resize(static_cast<std::size_t>(width));
    // The step between sets uses the uncut palette count. With 70 palettes a set, set 1 starts
    // 2,240 bytes after set 0 although only 64 palettes are uploaded.
    const std::int64_t start = std::int64_t{file.Palettes} + 4 + std::int64_t{set} * perSet * 32;
    for (std::int64_t k = 0; k < width; ++k)
    {
        const std::int64_t position = start + 2 * k;
        // A negative set number can put the position before the file's start; it is tested while
        // still signed, since the conversion would turn it into a huge offset.
        image.Units[static_cast<std::size_t>(k)] =
            position < 0 ? std::uint16_t{0} : file.U16(static_cast<std::uint64_t>(position));
    }
    return image;
}

} // namespace Varnoth

namespace Varnoth
{

// The field's place is computed in 64 bits, so that no base or k can wrap it back into the buffer; the
// sum is a 32-bit offset as the tables' users keep them (it wraps past 2^32 - 1).
std::uint32_t ReadTableOffsetU16(FByteSpan buffer, std::uint32_t base, std::uint32_t k) noexcept
{
    const std::uint64_t field = std::uint64_t{base} + 2 * std::uint64_t{k} + 2;
    const auto byteAt = [buffer](std::uint64_t position) -> std::uint32_t
    { return position < buffer.size() ? buffer[static_cast<std::size_t>(position)] : 0u; };
    // With base 0x100 and k = 1 the field is at 0x104; a stored 0x20 gives 0x120. A field wholly
    // past the end gives base itself.
    return base + (byteAt(field) | (byteAt(field + 1) << 8));
}

} // namespace Varnoth
