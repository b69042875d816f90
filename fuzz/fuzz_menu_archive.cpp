// Feeds three fuzzed files to the part of the menu-data load that reads the Menu's archive (file 1), the
// game data file (file 2) and the menu program (file 5). The input holds the first two files' lengths
// (four bytes each) and the two files; the rest is laid over the menu program from the first byte of its
// tables, in a program just long enough for them, so the tables, the pilots and the sheet edits are
// fuzzed too. A record that loads has its sheet's new frames, its message tables over its own bytes, its
// 11 portraits and its screen texts, and it keeps them when it is moved.

#include "FuzzReader.h"
#include "core/menu/MenuData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::size_t TablesAt = 149192;

bool Inside(FByteSpan view, const FBytes& bytes)
{
    return view.data() >= bytes.data() && view.data() + view.size() <= bytes.data() + bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::size_t first = std::min<std::size_t>(in.Long(), size - std::min(size, in.At));
    const FByteSpan archive(data + in.At, first);
    in.At += first;
    const std::size_t second = std::min<std::size_t>(in.Long(), size - std::min(size, in.At));
    const FByteSpan gameData(data + in.At, second);
    in.At += second;
    const std::size_t rest = size - std::min(size, in.At);

    FBytes program(std::max(MenuModuleMinimum::MenuProgram, TablesAt + rest), 0);
    if (rest > 0)
        std::memcpy(program.data() + TablesAt, data + in.At, rest);
    std::array<std::uint16_t, 32> colours{};
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = static_cast<std::uint16_t>(0x421 * k);

    TResult<FMenuData> read = ReadMenuArchive(archive, program, colours, gameData);
    if (!read)
    {
        Check(!read.ErrorText().empty());
        return 0;
    }
    const FMenuData menu = std::move(*read);
    Check(menu.Sheet.Frames.size() >= 536);
    Check(menu.MenuTexts.has_value() && Inside(menu.MenuTexts->Bytes(), menu.MenuTextBytes));
    for (std::size_t i = 0; i < MenuFiles::ScreenTextCount; ++i)
        Check(menu.ScreenTexts[i].has_value() &&
              Inside(menu.ScreenTexts[i]->Bytes(), menu.ScreenTextBytes[i]));
    Check(menu.GetPortrait(10).size() == MenuFiles::PortraitBytes && menu.GetPortrait(11).empty());
    Check(menu.GetRecordTableA(20).empty() && menu.GetRecordTableB(11).empty());
    Check(menu.FontColours == colours);
    return 0;
}
