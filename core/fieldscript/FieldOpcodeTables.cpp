/*
 * Builds the opcode tables and routes two-byte FE opcodes through them. Each slot starts with a
 * handler that records a fault, then the families replace theirs through the registry, where the
 * first registration of a slot wins. The finished tables are built once and shared, and the FE
 * dispatcher reads its second-level handlers from them.
 */
#include "core/fieldscript/FieldOpcodeTables.h"

#include "core/fieldscript/FieldOpcodeSupport.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint8_t ExtendedPrefix = 0xFE;

// An opcode byte that no family handles: fault 1 with the byte; the pc stays.
void MissingOpcode(FFieldState& state)
{
    // The pc still stands on the opcode, so offset 0 is the opcode byte itself.
    state.Fault.Record(EFieldFault::OpcodeNotImplemented, OperandByte(state, 0));
}

// The second byte of an FE opcode that no family handles: fault 1 with 0xFE00 plus the byte.
void MissingExtendedOpcode(FFieldState& state)
{
    state.Fault.Record(EFieldFault::OpcodeNotImplemented, 0xFE00 | OperandByte(state, 0));
}

// Steps the pc onto the second byte and runs its handler; a second byte past E2 is fault 1 (the run
// reports the FE byte's pc).
void DispatchExtendedOpcode(FFieldState& state)
{
    // The step comes before the read and the call, because extended handlers count their operands
    // from the second byte.
    Advance(state, 1);
    const std::uint8_t second = OperandByte(state, 0);
    // This looks in the process-wide tables, not in the table that the dispatcher was called from.
    if (second < FieldExtendedOpcodeSlots)
        GetFieldOpcodeTables().Extended[second](state);
    else
        state.Fault.Record(EFieldFault::OpcodeNotImplemented, 0xFE00 | second);
}

} // namespace

// The prefix 0xFE reads as not filled, because the dispatcher is stored without setting its bit.
bool FFieldOpcodeTables::IsFilled(std::uint16_t opcode) const noexcept
{
    if (opcode < FieldMainOpcodeSlots)
        return MainFilled.test(opcode);
    if ((opcode & 0xFF00) == 0xFE00 && (opcode & 0xFF) < FieldExtendedOpcodeSlots)
        return ExtendedFilled.test(opcode & 0xFF);
    return false;
}

void FFieldOpcodeRegistry::Set(std::uint16_t opcode, FFieldOpcodeHandler handler)
{
    // A refused one-byte opcode also fails the FE test below, as its high byte is 0, and so ends
    // in Misassigned.
    if (opcode < FieldMainOpcodeSlots && opcode != ExtendedPrefix && !Tables.MainFilled.test(opcode))
    {
        Tables.Main[opcode] = handler;
        Tables.MainFilled.set(opcode);
        return;
    }
    // Opcode 0xFE05 goes to Extended[5]; 0xFEE3 has second byte 227, one past the last slot.
    const std::uint32_t second = opcode & 0xFFu;
    if ((opcode & 0xFF00u) == 0xFE00u && second < FieldExtendedOpcodeSlots &&
        !Tables.ExtendedFilled.test(second))
    {
        Tables.Extended[second] = handler;
        Tables.ExtendedFilled.set(second);
        return;
    }
    Tables.Misassigned.push_back(opcode);
}

void FillMissingFieldOpcodes(FFieldOpcodeTables& tables)
{
    // The reset also clears the filled bits and Misassigned; with old bits left set, Set would
    // refuse those slots.
    tables = FFieldOpcodeTables{};
    tables.Main.fill(&MissingOpcode);
    tables.Extended.fill(&MissingExtendedOpcode);
    // This has to follow the fill, which writes the missing-opcode handler into the prefix slot
    // too.
    tables.Main[ExtendedPrefix] = &DispatchExtendedOpcode;
}

void BuildFieldOpcodeTables(FFieldOpcodeTables& tables)
{
    // This has to run before the families register, since it wipes whatever the tables hold.
    FillMissingFieldOpcodes(tables);
    FFieldOpcodeRegistry registry(tables);
    RegisterFlowControlOpcodes(registry);
    RegisterVariableOpcodes(registry);
    RegisterThreadOpcodes(registry);
    RegisterWorldTestOpcodes(registry);
    RegisterWalkOpcodes(registry);
    RegisterPlacementOpcodes(registry);
    RegisterActorBodyOpcodes(registry);
    RegisterCameraOpcodes(registry);
    RegisterCameraTurnOpcodes(registry);
    RegisterCameraPathOpcodes(registry);
    RegisterMessageOpcodes(registry);
    RegisterMovieOpcodes(registry);
    RegisterSoundOpcodes(registry);
    RegisterMapChangeOpcodes(registry);
    RegisterLeaveOpcodes(registry);
    RegisterMenuOpcodes(registry);
    RegisterPartyOpcodes(registry);
    RegisterPartyMoveOpcodes(registry);
    RegisterFlagWordOpcodes(registry);
    RegisterFacingOpcodes(registry);
    RegisterActivityOpcodes(registry);
    RegisterPropertyOpcodes(registry);
    RegisterGlideOpcodes(registry);
    RegisterDoorOpcodes(registry);
    RegisterAppearanceOpcodes(registry);
    RegisterPartyRecordOpcodes(registry);
    RegisterMoneyOpcodes(registry);
    RegisterSwitchOpcodes(registry);
    RegisterGearOpcodes(registry);
    RegisterImageOpcodes(registry);
    RegisterParticleOpcodes(registry);
    RegisterLightingOpcodes(registry);
    RegisterScreenEffectOpcodes(registry);
}

const FFieldOpcodeTables& GetFieldOpcodeTables()
{
    // The lambda fills a local copy so that the static can be const. A registration function must
    // not call GetFieldOpcodeTables, as that would re-enter this initialisation.
    static const FFieldOpcodeTables tables = []
    {
        FFieldOpcodeTables built;
        BuildFieldOpcodeTables(built);
        return built;
    }();
    return tables;
}

} // namespace Varnoth
