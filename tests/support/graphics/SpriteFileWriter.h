#pragma once

// Sprite files built in code for tests, fuzz seeds and benchmarks: animation tables with their palette
// row and data table, animation records with direction lists and programs, plain frames with their cells
// and compact frames with their part records, placements with prefix bytes, and palette sets. The writer
// reports where it put every record, so tests can name the positions that faults carry.
//
// The layout it writes: the header (20 bytes, plus any further section words), the animation table and
// its data table, each animation record followed by its direction lists and its program, the frame table,
// the frame records, the cells (4-byte aligned from the frame table, cell c at the table + 4c) or the
// compact part records, the palette section, then any trailing bytes.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/SpriteFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

struct FSpriteAnimationSpec
{
    std::uint8_t DirectionMode = 0; // 0 one list, 1 four directions (3 lists), 2 eight (5 lists), 3 one list
    std::int8_t GravityStep = 0;    // -32 to 31
    std::uint8_t Flags = 0; // record byte 1: spawn kind bits 0-2 and 6, keep speeds / rotation / scale
    FBytes Program = {0x80};
    // The direction lists (1, 3, 5 or 1 by mode); missing ones are written as the one entry 1.
    std::vector<std::vector<std::uint16_t>> Lists = {};
};

// One placement: prefix bytes (each with bit 7 set, and what follows them), the placement byte, the offsets.
struct FSpritePlacementSpec
{
    FBytes Prefix = {};
    std::uint8_t Placement = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
};

struct FSpriteFrameSpec
{
    std::uint8_t MiddleHeight = 0;
    std::uint8_t Extent = 0;
    std::uint8_t TopHeight = 0;
    std::uint8_t AreaWidth = 0; // plain frames: the cell area cleared before the cells, units and rows
    std::uint8_t AreaHeight = 0;
    bool Wide = false; // 16-bit placement offsets
    // Per part: plain frames name a cell of the spec's Cells and give its position word (x bits 0-4,
    // y bits 5-10); compact frames name a part record of the spec's CompactParts.
    std::vector<std::uint16_t> Parts = {};
    std::vector<std::uint16_t> Positions = {};
    std::vector<FSpritePlacementSpec> Placements = {}; // one per part; missing ones are plain placements
    std::optional<std::uint8_t> PartCountByte = std::nullopt; // byte 0 as written, for broken frames
};

struct FSpriteCellSpec
{
    std::uint8_t Width = 4; // texels
    std::uint8_t Height = 1;
    bool EightBit = false;
    std::vector<std::uint16_t> Units = {}; // height x (width / 2 or / 4) units; missing ones are 0
};

struct FSpriteCompactPartSpec
{
    std::uint8_t Byte0 = 0; // bit 0 8-bit, bits 1-3 page selector, bit 4 own page and palette
    std::uint8_t Byte1 = 0; // written only when Byte0 bit 4 is set
    std::uint8_t U = 0;
    std::uint8_t V = 0;
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
};

struct FSpriteFileSpec
{
    std::uint32_t SectionCount = 3;
    std::vector<std::uint32_t> FurtherSections = {}; // words after the five header words
    std::uint8_t PaletteRow = 0;
    std::optional<std::uint8_t> AnimationCountBits = std::nullopt; // head bits 0-5 as written
    FBytes DataTable = {};
    std::vector<FSpriteAnimationSpec> Animations = {FSpriteAnimationSpec{}};
    bool Compact = false;
    std::uint8_t PartLimit = 8; // the most parts a frame may have
    std::vector<FSpriteFrameSpec> Frames = {};
    std::vector<FSpriteCellSpec> Cells = {};
    std::vector<FSpriteCompactPartSpec> CompactParts = {};
    std::uint16_t PalettesPerSet = 1;
    std::vector<std::vector<std::uint16_t>> PaletteSets = {}; // each 16 x PalettesPerSet colours
    std::optional<std::uint32_t> PaletteEnd = std::nullopt;   // header word 5 as written
    FBytes Trailer = {};
};

struct FWrittenSpriteFile
{
    FBytes Bytes;
    std::uint32_t AnimationTable = 0;
    std::uint32_t DataTable = 0;
    std::uint32_t FrameTable = 0;
    std::uint32_t Palettes = 0;
    std::vector<std::uint32_t> Records;              // per animation
    std::vector<std::uint32_t> Programs;             // per animation
    std::vector<std::vector<std::uint32_t>> Lists;   // per animation, per list
    std::vector<std::uint32_t> FrameRecords;         // frame 1 first
    std::vector<std::uint32_t> CellNumbers;          // per spec cell: its number (position = table + 4n)
    std::vector<std::uint32_t> CompactPartPositions; // per spec part record
};

FWrittenSpriteFile WriteSpriteFile(const FSpriteFileSpec& spec);

// The written file through ParseSpriteFile (or ParseExtendedSpriteFile for more than three sections).
TResult<FSpriteFile> ParseWrittenSpriteFile(const FSpriteFileSpec& spec);

// Programs: one command with its operands, a 16-bit operand split into its two bytes.
FBytes SpriteCommand(std::uint8_t code, std::initializer_list<std::uint8_t> operands = {});
FBytes SpriteCommand16(std::uint8_t code, std::int32_t value);
// Appends bytes to a program and answers the position (within the program) where they start.
std::uint32_t AppendProgram(FBytes& program, const FBytes& bytes);

} // namespace Varnoth::Test
