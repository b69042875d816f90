#pragma once

// The variable-length codes of the DCT coefficients of MPEG-1 video (ISO/IEC 11172-2, table B.14), in the
// form for the coefficients after the first of a block, which the console's movie bitstream uses for all
// of a block's coefficients. Each code is followed in the stream by a sign bit (1 = negative); the code 10
// ends a block and 000001 is the escape, and neither is in the table.

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FDctCoefficientCode
{
    std::uint16_t Code = 0;  // the code's bits, most significant first, in the low `Length` bits
    std::uint8_t Length = 0; // 2 to 16 bits, without the sign bit
    std::uint8_t Run = 0;    // zero coefficients before this one
    std::uint8_t Level = 0;  // the coefficient's magnitude
};

inline constexpr std::size_t DctCoefficientCodeCount = 111;

const std::array<FDctCoefficientCode, DctCoefficientCodeCount>& DctCoefficientCodes();

} // namespace Varnoth
