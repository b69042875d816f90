#pragma once

#include <cstdint>

namespace Varnoth
{

// One record of the game's file index: where a file starts on the disc and its size in bytes. A size of
// 0 or less means that the record holds no file (record 0's negative size counts the movies).
struct FDiscFileRecord
{
    std::uint32_t StartSector = 0;
    std::int32_t Size = 0;

    friend bool operator==(const FDiscFileRecord&, const FDiscFileRecord&) = default;
};

} // namespace Varnoth
