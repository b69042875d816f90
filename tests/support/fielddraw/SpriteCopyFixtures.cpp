/*
 * Builds sprite file layouts whose animations all run the same step program, then writes and
 * parses them. Each builder feeds the next, from layout to FSpriteFile, and the last function
 * patches the bytes of a file already parsed. Cell units and palette colours both derive from
 * cellUnit, so files made with different units differ in content.
 */
#include "tests/support/fielddraw/SpriteCopyFixtures.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// A direction step (frame 1 from the list), then one-tick pauses, then the end.
FBytes SteppingProgram()
{
    FBytes program{0x10};
    // The 80 pauses bound how many steps a test can count before the end byte.
    program.insert(program.end(), 80, 0x30);
    program.push_back(0x80);
    return program;
}

} // namespace

FSpriteFileSpec SteppingSpriteSpec(std::size_t animations, std::uint16_t cellUnit, const FBytes& program)
{
    FSpriteFileSpec layout;
    layout.Animations.assign(animations, FSpriteAnimationSpec{.Program = program, .Lists = {{1}}});
    // Two rows of one unit: cellUnit 0x1234 gives 0x1234 and 0x1235, and the cast wraps 0xFFFF to
    // 0.
    layout.Cells = {FSpriteCellSpec{
        .Width = 4, .Height = 2, .Units = {cellUnit, static_cast<std::uint16_t>(cellUnit + 1)}}};
    layout.Frames = {FSpriteFrameSpec{.MiddleHeight = 20,
                                      .Extent = 12,
                                      .TopHeight = 40,
                                      .AreaWidth = 1,
                                      .AreaHeight = 2,
                                      .Parts = {0},
                                      .Positions = {0}}};
    // The set top bit keeps the colours non-zero even for cellUnit 0; 0x1234 gives 0x9234.
    layout.PaletteSets = {std::vector<std::uint16_t>(16, static_cast<std::uint16_t>(cellUnit | 0x8000))};
    return layout;
}

FSpriteFileSpec SteppingSpriteSpec(std::size_t animations, std::uint16_t cellUnit)
{
    return SteppingSpriteSpec(animations, cellUnit, SteppingProgram());
}

FSpriteFile ParsedSpriteFile(const FSpriteFileSpec& layout)
{
    TResult<FSpriteFile> file = ParseWrittenSpriteFile(layout);
    if (!file)
        throw std::runtime_error(std::string(file.ErrorText()));
    return std::move(*file);
}

FSpriteFile SteppingSpriteFile(std::size_t animations, std::uint16_t cellUnit)
{
    return ParsedSpriteFile(SteppingSpriteSpec(animations, cellUnit));
}

void ShareAnimationRecord(FSpriteFile& file, std::int32_t from, std::int32_t to)
{
    // One 16-bit word precedes the table's entries, hence the + 2: sharing from 0 to 2 reads at
    // table + 2 and writes at table + 6.
    const std::uint64_t table = file.AnimationTable;
    const std::uint16_t offset = file.U16(table + 2 * static_cast<std::uint64_t>(from) + 2);
    const std::uint64_t at = table + 2 * static_cast<std::uint64_t>(to) + 2;
    if (at + 2 > file.Size())
        throw std::out_of_range("the animation table has no entry there");
    file.Bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(offset & 0xFF);
    file.Bytes[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(offset >> 8);
}

} // namespace Varnoth::Test
