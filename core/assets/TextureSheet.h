#pragma once

// Texture sheets: many textures packed into one PNG picture, with a text index beside it (the same base
// name, ".tsv") that names each texture by its 64-bit content key and gives its rectangle in the picture.
// The texture export writes them; texture packs read them, whoever made them.
//
// The index as written: a comment line, "sheet\t<width>\t<height>\n", then per picture
// "<key as %016llx>\t<x>\t<y>\t<width>\t<height>\n"; UTF-8 without byte-order mark, LF line ends. The reader
// also takes CR LF ends, empty lines, "#" comment lines, keys in either case and numbers with a "-" or
// leading zeros; a sheet is at most 4096 x 4096 pixels, and the first picture of a key wins.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/base/RgbaImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{

struct FTextureSheetPicture
{
    std::uint64_t Key = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FTextureSheetPicture&, const FTextureSheetPicture&) = default;
};

struct FTextureSheet
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<FTextureSheetPicture> Pictures; // in index order

    friend bool operator==(const FTextureSheet&, const FTextureSheet&) = default;
};

// The largest sheet the index reader takes, in each direction.
inline constexpr std::int32_t MaxTextureSheetSize = 4096;

// A texture's key and its picture.
using FKeyedPicture = std::pair<std::uint64_t, FRgbaImage>;

// Shelf packing in rows at most 256 pixels wide with one-pixel gaps between pictures and rows; a key met
// before in the span is passed over. A new sheet starts where a row would pass 4096 pixels, so that every
// sheet reads back (a picture larger than a sheet can be lies alone on a sheet of its own). An empty
// picture (width or height 0) is not placed.
std::vector<FTextureSheet> LayOutTextureSheets(std::span<const FKeyedPicture> pictures);

// The sheet's picture: each placed picture copied in from the first pair of its key, the rest transparent
// black.
FRgbaImage ComposeTextureSheetImage(const FTextureSheet& sheet, std::span<const FKeyedPicture> pictures);

std::string WriteTextureSheetIndex(const FTextureSheet& sheet);

// The sheet of an index text, or the first fault: "the sheet's size is missing", "line N: a sheet starts
// with \"sheet\", its width and its height", "line N: a picture is its key, x, y, width and height", "line
// N: the picture lies outside the sheet".
TResult<FTextureSheet> ReadTextureSheetIndex(FByteSpan text);

} // namespace Varnoth
