/*
 * Writes a sprite file front to back into one byte buffer, with zeros where an offset or reference
 * is not yet known, and patches them once the target has its place. The positions gathered in the
 * result serve the patches as well as the caller. Header words count from the file's start,
 * offsets to animation records, frame records and compact parts from their table, and those to
 * lists and programs from the field that holds them. Parsing a spec goes through the same writer,
 * so override values reach the parser as bytes.
 */
#include "tests/support/graphics/SpriteFileWriter.h"

#include <algorithm>

namespace Varnoth::Test
{
namespace
{

// The mask keeps the index inside the array for any mode byte; the record stores the same two
// bits.
constexpr std::size_t ListCount(std::uint8_t mode)
{
    constexpr std::size_t counts[4] = {1, 3, 5, 1};
    return counts[mode & 3];
}

// Pads with zeros until the distance from `from`, not from the file's start, is a multiple of the
// alignment. The buffer must already reach `from`, or the unsigned difference wraps.
void Align(FBytes& out, std::size_t from, std::size_t alignment)
{
    while ((out.size() - from) % alignment != 0)
        out.push_back(0);
}

// Overwrites two bytes that must already have been appended; a value above 0xFFFF keeps its low 16
// bits only.
void Patch16(FBytes& out, std::size_t at, std::uint32_t value)
{
    StoreU16Le(&out[at], static_cast<std::uint16_t>(value));
}

void Patch32(FBytes& out, std::size_t at, std::uint32_t value)
{
    StoreU32Le(&out[at], value);
}

// The narrow form keeps the low byte of each offset: -3 is written as 0xFD, but 300 as 0x2C.
// `wide` has to be the frame's own flag, which also sets bit 7 of its count byte.
void WritePlacement(FBytes& out, const FSpritePlacementSpec& placement, bool wide)
{
    out.insert(out.end(), placement.Prefix.begin(), placement.Prefix.end());
    out.push_back(placement.Placement);
    if (wide)
    {
        AppendU16Le(out, static_cast<std::uint16_t>(placement.X));
        AppendU16Le(out, static_cast<std::uint16_t>(placement.Y));
    }
    else
    {
        out.push_back(static_cast<std::uint8_t>(placement.X));
        out.push_back(static_cast<std::uint8_t>(placement.Y));
    }
}

} // namespace

FWrittenSpriteFile WriteSpriteFile(const FSpriteFileSpec& spec)
{
    FWrittenSpriteFile written;
    FBytes& out = written.Bytes;
    AppendU32Le(out, spec.SectionCount);
    for (int i = 0; i < 4; ++i)
        AppendU32Le(out, 0); // patched below
    for (std::uint32_t word : spec.FurtherSections)
        AppendU32Le(out, word);

    // Animation table, data table, records with their lists and programs.
    const std::size_t animations = spec.Animations.size();
    written.AnimationTable = static_cast<std::uint32_t>(out.size());
    // An override changes the count in the head word only; the offsets and records of all the
    // spec's animations are still written.
    const std::uint8_t countBits =
        spec.AnimationCountBits.value_or(static_cast<std::uint8_t>(animations & 0x3F));
    // Count in bits 0-5, palette row in bits 6-11: two animations with row 3 give 0x00C2.
    AppendU16Le(out, static_cast<std::uint16_t>((countBits & 0x3F) | ((spec.PaletteRow & 0x3F) << 6)));
    const std::size_t offsetsAt = out.size();
    for (std::size_t j = 0; j < animations; ++j)
        AppendU16Le(out, 0);
    written.DataTable = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), spec.DataTable.begin(), spec.DataTable.end());
    // The data table may have an odd length, and the records hold 16-bit fields that are to start
    // on even positions.
    Align(out, 0, 2);
    for (std::size_t j = 0; j < animations; ++j)
    {
        const FSpriteAnimationSpec& animation = spec.Animations[j];
        const std::size_t record = out.size();
        written.Records.push_back(static_cast<std::uint32_t>(record));
        Patch16(out, offsetsAt + 2 * j, static_cast<std::uint32_t>(record - written.AnimationTable));
        // The step goes to an unsigned byte before the shift, so that its two's complement bits
        // land in bits 2-7: step -1 with mode 1 gives 0xFD.
        out.push_back(static_cast<std::uint8_t>((animation.DirectionMode & 3) |
                                                (static_cast<std::uint8_t>(animation.GravityStep) << 2)));
        out.push_back(animation.Flags);
        AppendU16Le(out, 0);
        const std::size_t lists = ListCount(animation.DirectionMode);
        for (std::size_t k = 0; k < lists; ++k)
            AppendU16Le(out, 0);
        std::vector<std::uint32_t> listPositions;
        for (std::size_t k = 0; k < lists; ++k)
        {
            const std::size_t field = record + 4 + 2 * k;
            // A list beyond the mode's count is not written at all, since the loop runs to the
            // mode's count and not to the spec's.
            const std::vector<std::uint16_t> entries =
                k < animation.Lists.size() ? animation.Lists[k] : std::vector<std::uint16_t>{1};
            listPositions.push_back(static_cast<std::uint32_t>(out.size()));
            // Offsets count from their own field. In a one-list record at 40 the list field is at
            // 44 and the list at 46, so 2 is stored; with one entry the program starts at 48 and
            // its field at 42 holds 6.
            Patch16(out, field, static_cast<std::uint32_t>(out.size() - field));
            for (std::uint16_t entry : entries)
                AppendU16Le(out, entry);
        }
        written.Lists.push_back(listPositions);
        written.Programs.push_back(static_cast<std::uint32_t>(out.size()));
        Patch16(out, record + 2, static_cast<std::uint32_t>(out.size() - (record + 2)));
        out.insert(out.end(), animation.Program.begin(), animation.Program.end());
        // The default program is a single byte, so without this padding the next record would
        // start on an odd position.
        Align(out, 0, 2);
    }

    // Frame table, frame records, then the cells or the part records.
    Align(out, 0, 4);
    const std::size_t table = out.size();
    written.FrameTable = static_cast<std::uint32_t>(table);
    const std::size_t frames = spec.Frames.size();
    // Frame count in bits 0-8, part limit in bits 9-14, the compact flag in bit 15: three compact
    // frames with limit 8 give 0x9003.
    AppendU16Le(out, static_cast<std::uint16_t>((frames & 0x1FF) | ((spec.PartLimit & 0x3F) << 9) |
                                                (spec.Compact ? 0x8000 : 0)));
    for (std::size_t k = 0; k < frames; ++k)
        AppendU16Le(out, 0);
    std::vector<std::size_t> partFields; // where each frame's part references are, to patch
    for (std::size_t k = 0; k < frames; ++k)
    {
        const FSpriteFrameSpec& frame = spec.Frames[k];
        const std::size_t record = out.size();
        written.FrameRecords.push_back(static_cast<std::uint32_t>(record));
        Patch16(out, table + 2 + 2 * k, static_cast<std::uint32_t>(record - table));
        const std::uint8_t parts = static_cast<std::uint8_t>(frame.Parts.size() & 0x3F);
        // The override replaces the whole byte, bit 7 included, while the parts and the width of
        // the placements still follow the spec.
        out.push_back(
            frame.PartCountByte.value_or(static_cast<std::uint8_t>(parts | (frame.Wide ? 0x80 : 0))));
        out.push_back(frame.MiddleHeight);
        out.push_back(frame.Extent);
        out.push_back(frame.TopHeight);
        if (!spec.Compact)
        {
            out.push_back(frame.AreaWidth);
            out.push_back(frame.AreaHeight);
        }
        // The part fields start 4 bytes into a compact record and 6 into a plain one, so their
        // position is kept rather than worked out again.
        partFields.push_back(out.size());
        for (std::size_t i = 0; i < frame.Parts.size(); ++i)
        {
            AppendU16Le(out, 0);
            if (!spec.Compact)
                AppendU16Le(out, i < frame.Positions.size() ? frame.Positions[i] : 0);
        }
        // The placements follow as a second run behind all the part fields, and prefixes make
        // their lengths differ.
        for (std::size_t i = 0; i < frame.Parts.size(); ++i)
            WritePlacement(out, i < frame.Placements.size() ? frame.Placements[i] : FSpritePlacementSpec{},
                           frame.Wide);
    }
    if (!spec.Compact)
    {
        for (const FSpriteCellSpec& cell : spec.Cells)
        {
            // A cell is named by its distance from the frame table in 4-byte steps, so it must
            // start on such a step: a cell 40 bytes behind the table is number 10.
            Align(out, table, 4);
            written.CellNumbers.push_back(static_cast<std::uint32_t>((out.size() - table) / 4));
            out.push_back(cell.Width);
            out.push_back(cell.Height);
            out.push_back(cell.EightBit ? 1 : 0);
            out.push_back(0);
            // A unit holds two 8-bit or four 4-bit texels, so a 16-texel row takes 8 or 4 units;
            // the division drops a remainder.
            const std::size_t units =
                std::size_t{cell.Height} * (cell.EightBit ? cell.Width / 2 : cell.Width / 4);
            for (std::size_t u = 0; u < units; ++u)
                AppendU16Le(out, u < cell.Units.size() ? cell.Units[u] : 0);
        }
    }
    else
    {
        for (const FSpriteCompactPartSpec& part : spec.CompactParts)
        {
            written.CompactPartPositions.push_back(static_cast<std::uint32_t>(out.size()));
            out.push_back(part.Byte0);
            // A part record takes five bytes or six, so its position cannot be worked out from its
            // index and is recorded above.
            if (part.Byte0 & 0x10)
                out.push_back(part.Byte1);
            out.push_back(part.U);
            out.push_back(part.V);
            out.push_back(part.Width);
            out.push_back(part.Height);
        }
    }
    for (std::size_t k = 0; k < frames; ++k)
    {
        const FSpriteFrameSpec& frame = spec.Frames[k];
        for (std::size_t i = 0; i < frame.Parts.size(); ++i)
        {
            const std::uint16_t named = frame.Parts[i];
            // The targets lie behind the frame records, so the references can be filled in only
            // now. A part that names no cell or part record of the spec is written as the bare
            // number, which lets a test store a reference of its choice.
            std::uint32_t reference = named;
            if (!spec.Compact && named < written.CellNumbers.size())
                reference = written.CellNumbers[named];
            else if (spec.Compact && named < written.CompactPartPositions.size())
                reference = static_cast<std::uint32_t>(written.CompactPartPositions[named] - table);
            Patch16(out, partFields[k] + i * (spec.Compact ? 2 : 4), reference);
        }
    }

    // Palettes.
    Align(out, 0, 2);
    written.Palettes = static_cast<std::uint32_t>(out.size());
    AppendU16Le(out, spec.PalettesPerSet);
    AppendU16Le(out, 0);
    // Each set is cut or filled with zeros to its full size, so that set s starts 4 + 32 *
    // PalettesPerSet * s bytes into the section.
    for (const std::vector<std::uint16_t>& set : spec.PaletteSets)
        for (std::size_t c = 0; c < std::size_t{16} * spec.PalettesPerSet; ++c)
            AppendU16Le(out, c < set.size() ? set[c] : 0);
    // Taken before the trailer goes in, so the trailer lies outside the palette section.
    const std::uint32_t paletteEnd = spec.PaletteEnd.value_or(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), spec.Trailer.begin(), spec.Trailer.end());

    // The four words skipped at the start; the section count before them and any further section
    // words behind them stay as written.
    Patch32(out, 4, written.AnimationTable);
    Patch32(out, 8, written.FrameTable);
    Patch32(out, 12, written.Palettes);
    Patch32(out, 16, paletteEnd);
    return written;
}

// Any count other than 3, a smaller one too, goes to the extended parser.
TResult<FSpriteFile> ParseWrittenSpriteFile(const FSpriteFileSpec& spec)
{
    const FWrittenSpriteFile written = WriteSpriteFile(spec);
    return spec.SectionCount == 3 ? ParseSpriteFile(written.Bytes) : ParseExtendedSpriteFile(written.Bytes);
}

FBytes SpriteCommand(std::uint8_t code, std::initializer_list<std::uint8_t> operands)
{
    FBytes bytes{code};
    bytes.insert(bytes.end(), operands.begin(), operands.end());
    return bytes;
}

// Low byte first, in two's complement: -2 gives the operand bytes 0xFE, 0xFF.
FBytes SpriteCommand16(std::uint8_t code, std::int32_t value)
{
    return FBytes{code, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

std::uint32_t AppendProgram(FBytes& program, const FBytes& bytes)
{
    const std::uint32_t at = static_cast<std::uint32_t>(program.size());
    program.insert(program.end(), bytes.begin(), bytes.end());
    return at;
}

} // namespace Varnoth::Test
