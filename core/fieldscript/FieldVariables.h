#pragma once

// The script variables as the opcode handlers read and write them. Bytecode names a variable by its byte
// address a, the word a / 2 of the field state's 1,024; an address of 2,048 or more records fault 4 with
// the address, reads 0 and writes nothing. A read is sign-extended from 16 bits unless the map's
// unsigned-variable bitset marks the word, which is then zero-extended. Writes keep the low 16 bits.

#include <cstdint>

namespace Varnoth
{

struct FFieldState;

inline constexpr std::uint32_t FieldVariableAddressLimit = 2048;

std::int32_t ReadFieldVariable(FFieldState& state, std::uint32_t address) noexcept;
void WriteFieldVariable(FFieldState& state, std::uint32_t address, std::int32_t value) noexcept;

// A v operand: bit 15 set, the immediate of the low 15 bits (0 to 32,767); clear, the variable at that
// address.
std::int32_t ReadValueOperand(FFieldState& state, std::uint16_t word) noexcept;

// An oNN operand: the signed 16-bit immediate when the flag byte has any bit of the mask, else the
// variable at that address.
std::int32_t ReadFlaggedOperand(FFieldState& state, std::uint16_t word, std::uint8_t flags,
                                std::uint8_t mask) noexcept;

} // namespace Varnoth
