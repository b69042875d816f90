/*
 * Serialises picture sections by nesting one simple format: images become entries of a set's
 * offset list, and sets become entries of a section's list. Offsets count from the start of their
 * own list, so a finished set can be placed inside a section without being rewritten. The same
 * bytes can be packed into a flat fuzz input behind the slot placements, and the reader at the end
 * splits such an input again, accepting any length.
 */
#include "tests/support/fielddraw/SpriteImageSetWriter.h"

#include <algorithm>

namespace Varnoth::Test
{

FSpriteImageSpec MakeSpriteImageSpec(std::int16_t width, std::int16_t height, std::uint16_t first)
{
    FSpriteImageSpec image{width, height, {}};
    // Negative sizes are clamped before the cast, which would otherwise turn -1 into a huge count;
    // the spec still keeps the size as given. A 3 x 2 image from 10 holds 10 to 15.
    const std::size_t count = static_cast<std::size_t>(std::max<std::int16_t>(width, 0)) *
                              static_cast<std::size_t>(std::max<std::int16_t>(height, 0));
    for (std::size_t i = 0; i < count; ++i)
        image.Texels.push_back(static_cast<std::uint16_t>(first + i));
    return image;
}

FBytes WriteSpriteImage(const FSpriteImageSpec& image)
{
    FBytes out;
    AppendU16Le(out, static_cast<std::uint16_t>(image.Width));
    AppendU16Le(out, static_cast<std::uint16_t>(image.Height));
    for (const std::uint16_t texel : image.Texels)
        AppendU16Le(out, texel);
    return out;
}

FBytes WriteRawOffsetList(std::uint32_t count, std::span<const std::uint32_t> offsets, FByteSpan body)
{
    FBytes out;
    AppendU32Le(out, count);
    for (const std::uint32_t offset : offsets)
        AppendU32Le(out, offset);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

FBytes WriteOffsetList(std::span<const FBytes> entries)
{
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::vector<std::uint32_t> offsets;
    FBytes body;
    for (const FBytes& entry : entries)
    {
        // The offset is taken before the entry is appended, so it names the entry's first byte.
        // Entries of 3 and 5 bytes start at 12 and 15, after the count and two offsets.
        offsets.push_back(OffsetListBodyStart(count) + static_cast<std::uint32_t>(body.size()));
        body.insert(body.end(), entry.begin(), entry.end());
    }
    return WriteRawOffsetList(count, offsets, body);
}

FBytes WriteSpriteImageSet(std::span<const FSpriteImageSpec> images)
{
    std::vector<FBytes> entries;
    for (const FSpriteImageSpec& image : images)
        entries.push_back(WriteSpriteImage(image));
    return WriteOffsetList(entries);
}

FBytes WriteSpriteImageSection(std::span<const FBytes> sets)
{
    return WriteOffsetList(sets);
}

FBytes WriteTimSection(std::span<const std::vector<FBytes>> runs)
{
    std::vector<FBytes> entries;
    for (const std::vector<FBytes>& run : runs)
    {
        // An empty run still gets its entry, with the same offset as the one after it, so run
        // numbers and entry numbers stay equal.
        FBytes& entry = entries.emplace_back();
        for (const FBytes& tim : run)
            entry.insert(entry.end(), tim.begin(), tim.end());
    }
    return WriteOffsetList(entries);
}

namespace
{

// Two 16-bit coordinates and one flag byte; the writer below must append exactly this much per
// slot for the reader to stay in step.
constexpr std::size_t FuzzPlacementBytes = 5;

} // namespace

FBytes
MakeFieldArchiveImagesFuzzInput(const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements,
                                FByteSpan timSection, FByteSpan spriteImageSection)
{
    FBytes input;
    for (const FSpriteSlotPlacement& placement : placements)
    {
        AppendU16Le(input, static_cast<std::uint16_t>(placement.X));
        AppendU16Le(input, static_cast<std::uint16_t>(placement.Y));
        AppendU8(input, placement.ImagesInArchive ? 1 : 0);
    }
    AppendU32Le(input, static_cast<std::uint32_t>(timSection.size()));
    input.insert(input.end(), timSection.begin(), timSection.end());
    input.insert(input.end(), spriteImageSection.begin(), spriteImageSection.end());
    return input;
}

// The two sections returned are views into the input, so its bytes must outlive the result.
FFieldArchiveImagesFuzzInput ReadFieldArchiveImagesFuzzInput(FByteSpan input)
{
    FFieldArchiveImagesFuzzInput read;
    for (std::size_t k = 0; k < FieldSpriteSlotCount; ++k)
    {
        const std::uint64_t at = FuzzPlacementBytes * k;
        read.Placements[k] = {ReadI16Le(input, at).value_or(0), ReadI16Le(input, at + 2).value_or(0),
                              (ReadU8(input, at + 4).value_or(0) & 1) != 0};
    }
    // With 32 slots the length word lies at 160 and the sections begin at 164. Both positions are
    // capped at the input's size, since subspan must not start past the end.
    const std::size_t lengthAt = std::min(input.size(), FuzzPlacementBytes * FieldSpriteSlotCount);
    const std::uint64_t length = ReadU32Le(input, lengthAt).value_or(0);
    const FByteSpan rest = input.subspan(std::min(input.size(), lengthAt + 4));
    // A length beyond the remaining bytes gives them all to the TIM section: 100 with 30 left
    // makes 30, and the sprite image section is empty.
    const std::size_t tims = static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), length));
    read.TimSection = rest.first(tims);
    read.SpriteImageSection = rest.subspan(tims);
    return read;
}

} // namespace Varnoth::Test
