/*
 * Collects actors and code separately and joins them in Build, so actors may be added before or
 * after the instructions. Offsets count from the first code byte, not from the script's start,
 * which keeps Here values valid however many actors follow. Loading a script starts and resets the
 * event, then clears its mode and step.
 */
#include "tests/support/battle/EventScriptAssembler.h"

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"

#include <stdexcept>

namespace Varnoth::Test
{

FEventScriptAssembler& FEventScriptAssembler::AddActor(std::initializer_list<std::uint16_t> entryPoints)
{
    if (entryPoints.size() > 8)
        throw std::invalid_argument("an event actor has eight entry points");
    std::array<std::uint16_t, 8> entries{};
    entries.fill(0xFFFF);
    std::size_t i = 0;
    for (const std::uint16_t entry : entryPoints)
        entries[i++] = entry;
    Actors.push_back(entries);
    return *this;
}

FEventScriptAssembler& FEventScriptAssembler::SetActorCount(std::uint32_t count)
{
    ActorCount = count;
    return *this;
}

std::uint16_t FEventScriptAssembler::Here() const noexcept
{
    return static_cast<std::uint16_t>(Code.size());
}

FEventScriptAssembler& FEventScriptAssembler::Op(std::uint8_t opcode)
{
    return Byte(opcode);
}

FEventScriptAssembler& FEventScriptAssembler::Byte(std::uint8_t value)
{
    Code.push_back(value);
    return *this;
}

FEventScriptAssembler& FEventScriptAssembler::Word(std::uint16_t value)
{
    AppendU16Le(Code, value);
    return *this;
}

FEventScriptAssembler& FEventScriptAssembler::Immediate(std::uint16_t value)
{
    // Bit 15 marks an immediate, so 5 becomes 0x8005; the value's own bit 15 is lost, and passing
    // 0x8005 gives the same word.
    return Word(static_cast<std::uint16_t>(0x8000 | (value & 0x7FFF)));
}

FEventScriptAssembler& FEventScriptAssembler::Variable(std::uint16_t n)
{
    // Variable 3 is written as 6. Numbers must stay below 0x4000, since doubling that one already
    // sets bit 15, the mark of an immediate.
    return Word(static_cast<std::uint16_t>(n << 1));
}

void FEventScriptAssembler::PatchWord(std::uint16_t at, std::uint16_t value)
{
    if (std::size_t{at} + 2 > Code.size())
        throw std::out_of_range("a patched word lies past the code");
    Code[at] = static_cast<std::uint8_t>(value);
    Code[at + 1u] = static_cast<std::uint8_t>(value >> 8);
}

FBytes FEventScriptAssembler::Build() const
{
    // An actor takes 16 bytes behind the 64 and the four-byte count, so with one actor the code
    // starts at 84. A count set by hand changes the count word alone, not the rows written.
    FBytes script(64, 0);
    AppendU32Le(script, ActorCount.value_or(static_cast<std::uint32_t>(Actors.size())));
    for (const std::array<std::uint16_t, 8>& entries : Actors)
        for (const std::uint16_t entry : entries)
            AppendU16Le(script, entry);
    script.insert(script.end(), Code.begin(), Code.end());
    return script;
}

void LoadEventScript(FBattleRulesState& state, FByteSpan script, FByteSpan messages, std::uint8_t textVariant,
                     const FOverriddenTable* messageOverride)
{
    StartBattleEvents(state, script, messages, textVariant, messageOverride);
    ResetBattleEvents(state);
    state.Events.Mode = 0;
    state.Events.Step = 0;
}

} // namespace Varnoth::Test
