#pragma once

// Texture pack folders for tests: pictures under the names the packs are read by, and texture sheets (a
// PNG of the sheet's size with its index beside it).

#include "core/assets/TextureSheet.h"
#include "tests/support/base/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Varnoth::Test
{

// A PNG picture of one colour below the folder (its parents made); returns its path.
std::filesystem::path WritePackPicture(const FTempFolder& folder, std::string_view relative,
                                       std::int32_t width = 2, std::int32_t height = 2);

// The name of an own-layout picture: the prefix, then the key as 16 lower-case digits, then ".png".
std::string PackPictureName(std::uint64_t key, std::string_view prefix = "");

// The outside layout's name of two numbers: 8 upper-case digits each, joined by "-", then the extension
// (with its dot).
std::string BeetlePictureName(std::uint32_t high, std::uint32_t low, std::string_view extension = ".png");

// The sheet's PNG (`base` + ".png") and its index (`base` + ".tsv") below the folder; returns the index's
// path.
std::filesystem::path WritePackSheet(const FTempFolder& folder, std::string_view base,
                                     const FTextureSheet& sheet);

// A sheet of the keys, each picture 1 x 1 at x = its number, in one row.
FTextureSheet MakeRowSheet(std::initializer_list<std::uint64_t> keys);

} // namespace Varnoth::Test
