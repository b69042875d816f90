/*
 * Assembles sprite sections, an offset list followed by sprite files, and supplies small files,
 * packed files and discs to go with them. The section writer places the files first and fills in
 * the list afterwards from where they landed, while optional overrides for position, offset, count
 * and length let a test make malformed sections.
 */
#include "tests/support/fielddraw/SpriteSectionWriter.h"

#include "tests/support/formats/LzssPacker.h"

#include <algorithm>
#include <utility>

namespace Varnoth::Test
{

FWrittenSpriteSection WriteSpriteSection(const FSpriteSectionSpec& spec)
{
    std::vector<FSpriteSectionEntry> entries = spec.Entries;
    // Without entries of its own, a spec gets one per file in order.
    if (entries.empty())
        for (std::size_t k = 0; k < spec.Files.size(); ++k)
            entries.push_back(FSpriteSectionEntry{k});

    FWrittenSpriteSection written;
    FBytes& out = written.Bytes;
    out.resize(4 + 4 * entries.size(), 0);
    for (const FSpriteSectionFile& file : spec.Files)
    {
        // A file without a position goes at the current end: files of 10 and 6 bytes land at 12
        // and 22. A given position may overlap earlier files, whose bytes are overwritten, or
        // leave a gap, which stays zero.
        const std::size_t at = file.At ? *file.At : out.size();
        if (out.size() < at + file.Bytes.size())
            out.resize(at + file.Bytes.size(), 0);
        std::copy(file.Bytes.begin(), file.Bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        written.FileOffsets.push_back(static_cast<std::uint32_t>(at));
    }
    // Count and offsets are stored after the files, so a file placed over the list cannot
    // overwrite them.
    StoreU32Le(out.data(), spec.Count ? *spec.Count : static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // An explicit offset skips the file lookup; otherwise at() throws when the entry names no
        // file.
        const std::uint32_t offset =
            entries[i].Offset ? *entries[i].Offset : written.FileOffsets.at(entries[i].File);
        StoreU32Le(out.data() + 4 + 4 * i, offset);
        written.Offsets.push_back(offset);
    }
    // Cutting comes last because the stores above need the whole list to be present.
    if (spec.Length)
        out.resize(*spec.Length, 0);
    return written;
}

FSpriteFileSpec SmallSpriteFileSpec(std::uint16_t paletteSets, bool compact)
{
    FSpriteFileSpec spec;
    spec.PartLimit = 4;
    spec.Compact = compact;
    FSpriteFrameSpec frame;
    frame.TopHeight = 2;
    frame.AreaWidth = 2;
    frame.AreaHeight = 2;
    frame.Parts = {0};
    if (compact)
        spec.CompactParts = {FSpriteCompactPartSpec{0, 0, 0, 0, 8, 2}};
    else
    {
        // Two rows of two units, four pixels to a unit.
        spec.Cells = {FSpriteCellSpec{8, 2, false, {0x1111, 0x2222, 0x3333, 0x4444}}};
        frame.Positions = {0};
    }
    spec.Frames = {frame};
    for (std::uint16_t k = 0; k < paletteSets; ++k)
        spec.PaletteSets.push_back(std::vector<std::uint16_t>(16, static_cast<std::uint16_t>(k + 1)));
    return spec;
}

FBytes WriteSpriteSection(const std::vector<FSpriteFileSpec>& files)
{
    FSpriteSectionSpec spec;
    for (const FSpriteFileSpec& file : files)
        spec.Files.push_back(FSpriteSectionFile{WriteSpriteFile(file).Bytes});
    return WriteSpriteSection(spec).Bytes;
}

FBytes PackSpriteFile(FByteSpan plain)
{
    FPackedLzss greedy = PackLzss(plain, ELzssPacking::Greedy);
    // Literals are tried only when greedy packing does not end in whole groups; if neither does,
    // the greedy bytes are returned.
    if (greedy.WholeGroups)
        return std::move(greedy.Bytes);
    FPackedLzss literals = PackLzss(plain, ELzssPacking::Literals);
    return literals.WholeGroups ? std::move(literals.Bytes) : std::move(greedy.Bytes);
}

TResult<FOpenedGameDisc> OpenSpriteFileDisc(const FBytes& stored, std::int32_t file)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(SpriteFileDirectory, file, stored);
    return OpenGameDisc(builder);
}

} // namespace Varnoth::Test
