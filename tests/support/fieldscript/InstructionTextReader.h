#pragma once

// A small reader of one instruction line as AppendFieldOperandText writes it, back into bytes, so that
// tests can show the text form reads back to the bytes it was written from. Built on the machine's own
// readers (FindFieldInstructionByName, FindFieldComparison, ParseFieldOperand); the map-source
// assembler has its own, fuller syntax.
//
//     "    If var[010] > #5 else L0040 flags=0x10"  ->  02 10 00 05 00 52 40 00
//
// Words are separated by blanks. For If the comparison and "else" stand between the operands; a last
// word "flags=N" adds bits to the flag byte; the first operand of an instruction with a second layout
// chooses the layout, as the decoder reads it. Jump targets are read back by the caller's reader.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth::Test
{

using FJumpTargetReader = std::function<std::optional<std::uint16_t>(std::string_view word)>;

// The instruction's bytes, or what in the line does not read.
TResult<FBytes> ReadFieldInstructionText(std::string_view line, const FJumpTargetReader& jumpTargets);

// Jump targets as labels: "L" and the offset in four upper-case hexadecimal digits, and back.
void WriteOffsetLabel(std::string& text, std::uint16_t target);
std::optional<std::uint16_t> ReadOffsetLabel(std::string_view word);

} // namespace Varnoth::Test
