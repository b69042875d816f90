// Both passes of the Menu sheet's edits over a fuzzed sheet, fuzzed main tables and a fuzzed image list.
// The input holds the sheet's length (four bytes) and the sheet, then the 3,540 bytes of the main tables,
// a flags byte, and up to eight images (place, size up to 64 x 64 and their words). The flags make the
// catalogue know what the input's own art renders to (the composed word, frame 316 whole or its first
// three parts), so every branch of the second pass is reached; without a match the word is drawn with a
// test font. Afterwards frames 512 to 535 exist, every part that shows a picture names one of the sheet's,
// and each rendering is empty or one index below 16 a texel.

#include "FuzzReader.h"
#include "core/base/Checksums.h"
#include "core/menu/MenuSheetEdits.h"
#include "tests/support/text/WindowFixtures.h"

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

std::string DigestOf(const FBytes& indices)
{
    return indices.empty() ? std::string() : Sha1ToHex(ComputeSha1(indices));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::size_t sheetBytes = std::min<std::size_t>(in.Long(), size - std::min(size, in.At));
    TResult<FSpriteSheet> parsed = FSpriteSheet::Parse(FByteSpan(data + in.At, sheetBytes));
    in.At += sheetBytes;
    if (!parsed)
        return 0;
    FSpriteSheet sheet = std::move(*parsed);

    FMenuModuleTables tables;
    for (std::uint8_t& byte : tables.Bytes)
        byte = static_cast<std::uint8_t>(in.Byte());
    const std::uint32_t flags = in.Byte();

    std::vector<FVramImage> images;
    while (!in.Empty() && images.size() < 8)
    {
        FVramImage image;
        image.X = static_cast<std::uint16_t>(in.Word() % 1024);
        image.Y = static_cast<std::uint16_t>(in.Word() % 512);
        image.Width = static_cast<std::int16_t>(in.Byte() % 64 + 1);
        image.Height = static_cast<std::int16_t>(in.Byte() % 64 + 1);
        image.Units.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
        for (std::uint16_t& unit : image.Units)
            unit = static_cast<std::uint16_t>(in.Word());
        images.push_back(std::move(image));
    }

    EditMenuSheet(sheet, tables);
    Check(sheet.Frames.size() >= 536);

    FMenuCatalogue catalogue;
    const std::span<const FSheetPart> source = sheet.GetFrameParts(MenuSheetFrames::WordSource);
    if (flags & 1)
        catalogue.ComposedWordDigest = DigestOf(RenderPartIndices(ComposeOptionsWord(sheet, 0, 0), images));
    if (flags & 2)
        catalogue.WholeFrameDigest = DigestOf(RenderPartIndices(source, images));
    if ((flags & 4) && source.size() >= 3)
        catalogue.FirstThreePartsDigest = DigestOf(RenderPartIndices(source.first(3), images));
    for (const std::span<const FSheetPart> parts :
         {source, sheet.GetFrameParts(MenuSheetFrames::OptionsWord)})
        for (const std::uint8_t index : RenderPartIndices(parts, images))
            Check(index < 16);

    if (!HasComposedOptionsWord(sheet, images, catalogue) &&
        !ApplyKnownOptionsFrames(sheet, tables, images, catalogue))
        DrawOptionsWord(sheet, tables, Test::WindowFont(), images);

    Check(sheet.Frames.size() >= 536);
    for (const auto& frame : sheet.Frames)
        for (const FSheetPart& part : frame)
            Check(part.Picture < static_cast<std::int32_t>(sheet.Pictures.size()));
    const std::array<std::uint16_t, 4> colours = PickWordColours(sheet, images);
    Check(colours[0] == 0 && colours[1] == colours[3]);
    return 0;
}
