#pragma once

// The settings file's bytes as the text that the settings reader takes. Editors save the file in more
// than one encoding: a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) makes the rest
// UTF-16 of that order, which is turned into UTF-8; a UTF-8 byte-order mark (EF BB BF), which some
// editors put before the first line, is dropped, so the first key is read like any other; other bytes
// are UTF-8 already and stay as they are.

#include "core/base/Bytes.h"

#include <cstdint>
#include <string>

namespace Varnoth
{

// The largest settings file that is read. The file is a few kilobytes; a larger one is not the
// program's, and is left alone rather than read into memory.
inline constexpr std::uint64_t MaxSettingsFileBytes = 1u << 20;

// The UTF-8 text of the settings file's bytes. From UTF-16, a surrogate without its partner becomes
// U+FFFD and an odd last byte is dropped. It cannot fail.
std::string DecodeSettingsFileBytes(FByteSpan bytes);

} // namespace Varnoth
