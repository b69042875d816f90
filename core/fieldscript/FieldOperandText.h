#pragma once

// The text form of field-script instructions: the mnemonic and operands of one decoded instruction as
// the script lister writes them and the assembler reads them, the text of each operand kind, the names
// of If's sixteen comparisons, and the reading of one operand word. Listings and shareable map patches
// are made of these texts and players keep them, so the same bytes always give the same text, and an
// instruction written here reads back to the same bytes.
//
// Operand texts, by kind:
//   b, h        decimal (h signed)                 w, l   "0x" and upper-case hexadecimal
//   v           "#" and the low 15 bits when bit 15 is set, else the variable
//   V           the variable: "var[", the byte address in upper-case hexadecimal of at least three
//               digits, "]"
//   a           "party0" (255), "party1" (254), "party2" (253), "self" (251), else "actor" and decimal
//   s           "script", the entry (low five bits), "@", the priority level (high three bits)
//   m           "msg" and decimal, unless the caller names messages
//   oNN         "#" and the signed 16-bit value when the flag byte has a bit of NN, else the variable
//   j           whatever the caller's jump-target writer appends
//   f           nothing: bits of the flag byte that no operand accounts for end the text as
//               " flags=0x" and two hexadecimal digits

#include "core/fieldscript/FieldInstructionSet.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth
{

// Appends the text of a jump target offset (a label, or an absolute offset).
using FJumpTargetWriter = std::function<void(std::string& text, std::uint16_t target)>;
// Appends the text of a message number.
using FMessageWriter = std::function<void(std::string& text, std::uint16_t message)>;

// Appends four spaces, the mnemonic and the operands in layout order, each after one space (no text for
// the flag byte). For If the comparison and a space stand before the second operand and "else " before
// the third. Jump targets go through the jump-target writer; when none is given they are written as "@0x"
// and four hexadecimal digits, the absolute form the assembler reads. Message numbers go through the
// message writer when one is given. Appends nothing for an instruction without a descriptor.
void AppendFieldOperandText(std::string& text, const FDecodedFieldInstruction& instruction,
                            const FJumpTargetWriter& jumpTargetWriter,
                            const FMessageWriter& messageWriter = {});

// Appends one operand of a kind code (an oNN operand's mask in the high byte), its value as decoded and
// the instruction's flag byte. A j or f operand, or a kind code past the kinds, appends nothing.
void AppendFieldOperandValue(std::string& text, std::uint16_t kindCode, std::int32_t value,
                             std::uint8_t flagByte);

// Appends "var[" + the byte address in upper-case hexadecimal, at least three digits, + "]".
void AppendVariableOperand(std::string& text, std::uint32_t address);

// The text of If's comparison code (its low four bits are used): "==", "!=", ">", "<", ">=", "<=", "&",
// "test7", "|", "test9", "~&", "test11" to "test15".
std::string_view FieldComparisonText(std::uint32_t code) noexcept;
// The code (0 to 15) whose text equals the text exactly, or none.
std::optional<std::uint8_t> FindFieldComparison(std::string_view text) noexcept;

struct FParsedFieldOperand
{
    std::uint32_t Value = 0;
    // The text was the "#" form of an oNN operand: its flag bit is to be set.
    bool Immediate = false;

    friend bool operator==(const FParsedFieldOperand&, const FParsedFieldOperand&) = default;
};

// One operand word read by its kind code (the mask in the high byte is not needed):
//   b 0 to 255; w 0 to 65,535; l 0 to 4,294,967,295; h -32,768 to 32,767 kept as its 16-bit pattern
//   v "#" and 0 to 32,767 (the value with bit 15 set), or a variable up to 0x7FFF
//   V a variable up to 0xFFFF
//   a an actor name, or "actor" and a number up to 255
//   s "script", an entry up to 31, "@", a level below 8: level x 32 + entry
//   m "msg" and a number up to 65,535
//   oNN "#" and -32,768 to 32,767 (the 16-bit pattern, immediate), or a variable up to 0xFFFF
// Numbers are read with ParseNumber (decimal, or hexadecimal after "0x"). A j or f operand, a kind code
// past the kinds, or a text that does not fit its kind gives none.
std::optional<FParsedFieldOperand> ParseFieldOperand(std::uint16_t kindCode, std::string_view text) noexcept;

// "var[" + one or more hexadecimal digits of either case + "]" and nothing else; the number, or none (a
// value of 2^32 or more is none, however many digits it takes).
std::optional<std::uint32_t> ParseVariableOperand(std::string_view text) noexcept;

} // namespace Varnoth
