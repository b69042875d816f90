#pragma once

// The fuzz targets' reader of their input as a stream of little-endian values; past the end every value
// reads as 0, so a short input is simply a run that stops early.

#include <cstddef>
#include <cstdint>

namespace Varnoth
{

struct FFuzzReader
{
    const unsigned char* Data;
    std::size_t Size;
    std::size_t At = 0;

    bool Empty() const { return At >= Size; }
    std::uint32_t Byte() { return At < Size ? Data[At++] : 0; }
    std::uint32_t Word() { return Byte() | (Byte() << 8); }
    std::uint32_t Long() { return Word() | (Word() << 16); }
    std::int32_t Signed() { return static_cast<std::int32_t>(Long()); }
};

} // namespace Varnoth
