// The actors' two flag words read into variables or tested, for the running actor or another.
//
// Flag word 0 is the script state's ControlFlags, flag word 1 its StatusFlags. The Lo opcodes read bits
// 0-15, the Hi opcodes bits 16-31 shifted down. The getters of another actor's flags have the variable
// address as their only operand and take the actor from it: its low byte is read as an actor code, so
// address 0x00FB (word 125) reads the running actor and 0x0010 (word 8) actor 16.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// Which word and which half an opcode reads.
enum class EFlagWord : std::uint8_t
{
    Control, // flag word 0
    Status,  // flag word 1
};
enum class EFlagHalf : std::uint8_t
{
    Low,  // bits 0-15
    High, // bits 16-31
};

template <EFlagWord Word, EFlagHalf Half> std::uint16_t FlagHalf(const FFieldActorScript& script) noexcept
{
    const std::uint32_t flags = Word == EFlagWord::Control ? script.ControlFlags() : script.StatusFlags();
    return static_cast<std::uint16_t>(Half == EFlagHalf::Low ? flags : flags >> 16);
}

// GetFlags0Lo ... GetFlags1Hi V (FE28-FE2B): the running actor's half into the variable; the pc advances
// even when the address is past the variables (fault 4).
template <EFlagWord Word, EFlagHalf Half> void GetFlags(FFieldState& state)
{
    StoreOperandVariable(state, 1, FlagHalf<Word, Half>(*state.CurrentScript));
    Advance(state, 3);
}

// GetActorFlags0Lo ... GetActorFlags1Hi V (FE2C-FE2F): the actor is the code in the variable address's
// low byte; a code that names no actor (an empty party slot) stores nothing, an actor without a script
// state is fault 3 with the pc kept.
template <EFlagWord Word, EFlagHalf Half> void GetActorFlags(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        const FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        StoreOperandVariable(state, 1, FlagHalf<Word, Half>(*script));
    }
    Advance(state, 3);
}

// IfFlags0Lo ... IfFlags1Hi w j (FE30-FE33): on to the next instruction when the running actor's half
// has a bit of the mask w, else to j.
template <EFlagWord Word, EFlagHalf Half> void IfFlags(FFieldState& state)
{
    if ((FlagHalf<Word, Half>(*state.CurrentScript) & OperandWord(state, 1)) != 0)
        Advance(state, 5);
    else
        JumpTo(state, OperandWord(state, 3));
}

// IfActorFlags0Lo ... IfActorFlags1Hi w a j (FE34-FE37): the same on actor a's half. The code is not
// checked for an empty party slot: that slot's 255 is fault 3 with 255, the pc kept.
template <EFlagWord Word, EFlagHalf Half> void IfActorFlags(FFieldState& state)
{
    const FFieldActorScript* script = ScriptOfActor(state, ResolveActorCode(state, OperandByte(state, 3)));
    if (script == nullptr)
        return;
    if ((FlagHalf<Word, Half>(*script) & OperandWord(state, 1)) != 0)
        Advance(state, 6);
    else
        JumpTo(state, OperandWord(state, 4));
}

constexpr EFlagWord Control = EFlagWord::Control;
constexpr EFlagWord Status = EFlagWord::Status;
constexpr EFlagHalf Low = EFlagHalf::Low;
constexpr EFlagHalf High = EFlagHalf::High;

} // namespace

void RegisterFlagWordOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE28, &GetFlags<Control, Low>);
    registry.Set(0xFE29, &GetFlags<Control, High>);
    registry.Set(0xFE2A, &GetFlags<Status, Low>);
    registry.Set(0xFE2B, &GetFlags<Status, High>);
    registry.Set(0xFE2C, &GetActorFlags<Control, Low>);
    registry.Set(0xFE2D, &GetActorFlags<Control, High>);
    registry.Set(0xFE2E, &GetActorFlags<Status, Low>);
    registry.Set(0xFE2F, &GetActorFlags<Status, High>);
    registry.Set(0xFE30, &IfFlags<Control, Low>);
    registry.Set(0xFE31, &IfFlags<Control, High>);
    registry.Set(0xFE32, &IfFlags<Status, Low>);
    registry.Set(0xFE33, &IfFlags<Status, High>);
    registry.Set(0xFE34, &IfActorFlags<Control, Low>);
    registry.Set(0xFE35, &IfActorFlags<Control, High>);
    registry.Set(0xFE36, &IfActorFlags<Status, Low>);
    registry.Set(0xFE37, &IfActorFlags<Status, High>);
}

} // namespace Varnoth
