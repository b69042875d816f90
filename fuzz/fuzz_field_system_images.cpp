// The field drawing's creation over random bytes of file 167 (the system images) on a disc of that one
// file, with the tests' eight placements. A load that fails gives one of the system images' texts (or the
// disc's for an empty file); one that succeeds has written nothing but the eight images and their CLUTs,
// kept the colours of row 251 as they lie there and left the video memory's tag at 0. Nothing may crash,
// read out of bounds or allocate without a bound.
//
// Input: the file, at most 1 MiB.

#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldImages.h"
#include "tests/support/field/FieldMapDisc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;

bool IsSystemImagesText(std::string_view text)
{
    if (text == "the disc lacks the field's system images" ||
        text == "the field's system images are cut short" ||
        text == "a field system image lies past its file" ||
        text == "a field image's CLUT is smaller than its place" ||
        text == "index record at sector 0 holds no file")
        return true;
    constexpr std::string_view Image = "field system image ";
    return text.size() > Image.size() + 3 && text.starts_with(Image) && text[Image.size()] >= '0' &&
           text[Image.size()] <= '7' && text.substr(Image.size() + 1, 2) == ": ";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FBytes file(data, data + std::min(size, MaxFileBytes));
    const std::pair<std::int32_t, FBytes> files[] = {{Test::FieldSystemImagesFile, file}};
    const Test::FFieldFileDisc disc(files);
    FFieldDrawingTables tables;
    tables.SystemImagePlacements = Test::FieldSystemImagePlacements();

    TResult<std::unique_ptr<FFieldDrawing>> made = LoadFieldSystemImages(tables, disc.Disc, disc.Index);
    if (made.HasError())
    {
        CHECK(IsSystemImagesText(made.ErrorText()));
        return 0;
    }
    const FFieldDrawing& drawing = **made;
    CHECK(drawing.Vram.DefaultTag == 0 && drawing.Vram.Recording);
    // At most a CLUT and a picture for each image.
    CHECK(drawing.Vram.RecordedRects.size() <= 2 * Test::FieldSystemImageCount);
    CHECK(drawing.Scratch.X == 0 && drawing.Scratch.Y == 251 && drawing.Scratch.Width == 16 &&
          drawing.Scratch.Height == 1 && drawing.Scratch.Units.size() == 16);
    for (std::size_t k = 0; k < drawing.SavedClut.size(); ++k)
    {
        CHECK(drawing.SavedClut[k] == drawing.Vram.Texels[251 * VramWidth + k]);
        CHECK(drawing.Scratch.Units[k] == drawing.SavedClut[k]);
    }
    return 0;
}
