/*
 * Bounds-checks script variable access and decodes operands; both operand readers fall back on
 * ReadFieldVariable, so its fault and sign rules hold for them too.
 */
#include "core/fieldscript/FieldVariables.h"

#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"

namespace Varnoth
{

std::int32_t ReadFieldVariable(FFieldState& state, std::uint32_t address) noexcept
{
    if (address >= FieldVariableAddressLimit)
    {
        state.Fault.Record(EFieldFault::VariablePastEnd, static_cast<std::int32_t>(address));
        return 0;
    }
    // Both byte addresses of a pair name one word: 20 and 21 give word 10.
    const std::uint32_t word = address / 2;
    const std::uint16_t value = state.Variables[word];
    // Asked by word index, not byte address; without event scripts a stored 0xFFFF reads as -1,
    // not 65,535.
    if (state.EventScripts != nullptr && state.EventScripts->IsUnsignedVariable(word))
        return value;
    return static_cast<std::int16_t>(value);
}

void WriteFieldVariable(FFieldState& state, std::uint32_t address, std::int32_t value) noexcept
{
    if (address >= FieldVariableAddressLimit)
    {
        state.Fault.Record(EFieldFault::VariablePastEnd, static_cast<std::int32_t>(address));
        return;
    }
    state.Variables[address / 2] = static_cast<std::uint16_t>(value);
}

std::int32_t ReadValueOperand(FFieldState& state, std::uint16_t word) noexcept
{
    if (word & 0x8000)
        return word & 0x7FFF;
    return ReadFieldVariable(state, word);
}

std::int32_t ReadFlaggedOperand(FFieldState& state, std::uint16_t word, std::uint8_t flags,
                                std::uint8_t mask) noexcept
{
    // With the flag, 0xFFFF is -1; without it, it is address 65,535, which faults and reads 0.
    if (flags & mask)
        return static_cast<std::int16_t>(word);
    return ReadFieldVariable(state, word);
}

} // namespace Varnoth
