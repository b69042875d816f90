#pragma once

// The field script machine's handler tables: one plain function per opcode, 256 for the opcode byte and
// 227 for the second byte of an FE opcode. The families of opcodes register their handlers into named
// slots, one file per family; a slot that no family fills keeps the missing-opcode handler, which records
// fault 1 and leaves the pc. Building the tables notes every slot that two registrations name, so that a
// family's table cannot silently replace another's.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FFieldState;

// A handler finds its operands at fixed offsets from CurrentScript's Pc (a handler reached through the
// FE dispatcher finds Pc on the second opcode byte).
using FFieldOpcodeHandler = void (*)(FFieldState&);

inline constexpr std::size_t FieldMainOpcodeSlots = 256;
inline constexpr std::size_t FieldExtendedOpcodeSlots = 227; // FE00 to FEE2

struct FFieldOpcodeTables
{
    std::array<FFieldOpcodeHandler, FieldMainOpcodeSlots> Main{};
    std::array<FFieldOpcodeHandler, FieldExtendedOpcodeSlots> Extended{};
    // The slots a family filled.
    std::bitset<FieldMainOpcodeSlots> MainFilled;
    std::bitset<FieldExtendedOpcodeSlots> ExtendedFilled;
    // Opcodes that a registration named twice, or that name no slot; empty in a sound build.
    std::vector<std::uint16_t> Misassigned;

    // Whether a family handles the opcode (0x00 to 0xFF, or 0xFE00 plus the second byte).
    bool IsFilled(std::uint16_t opcode) const noexcept;
};

// What a family's registration function stores its handlers through.
class FFieldOpcodeRegistry
{
  public:
    explicit FFieldOpcodeRegistry(FFieldOpcodeTables& tables) noexcept : Tables(tables) {}

    // Stores the handler at a one-byte opcode or at 0xFE00 plus a second byte; a slot already filled,
    // the prefix byte or an opcode past FEE2 is noted in Misassigned and changes nothing.
    void Set(std::uint16_t opcode, FFieldOpcodeHandler handler);

  private:
    FFieldOpcodeTables& Tables;
};

// The families built so far. Each stores the handlers of its opcodes, and nothing else.
void RegisterFlowControlOpcodes(FFieldOpcodeRegistry& registry);  // FieldFlowOpcodes.cpp
void RegisterVariableOpcodes(FFieldOpcodeRegistry& registry);     // FieldVariableOpcodes.cpp
void RegisterThreadOpcodes(FFieldOpcodeRegistry& registry);       // FieldThreadOpcodes.cpp
void RegisterWorldTestOpcodes(FFieldOpcodeRegistry& registry);    // FieldWorldTestOpcodes.cpp
void RegisterWalkOpcodes(FFieldOpcodeRegistry& registry);         // FieldWalkOpcodes.cpp
void RegisterPlacementOpcodes(FFieldOpcodeRegistry& registry);    // FieldPlacementOpcodes.cpp
void RegisterActorBodyOpcodes(FFieldOpcodeRegistry& registry);    // FieldBodyOpcodes.cpp
void RegisterCameraOpcodes(FFieldOpcodeRegistry& registry);       // FieldCameraOpcodes.cpp
void RegisterCameraTurnOpcodes(FFieldOpcodeRegistry& registry);   // FieldCameraTurnOpcodes.cpp
void RegisterCameraPathOpcodes(FFieldOpcodeRegistry& registry);   // FieldCameraPathOpcodes.cpp
void RegisterMessageOpcodes(FFieldOpcodeRegistry& registry);      // FieldMessageOpcodes.cpp
void RegisterMovieOpcodes(FFieldOpcodeRegistry& registry);        // FieldMovieOpcodes.cpp
void RegisterSoundOpcodes(FFieldOpcodeRegistry& registry);        // FieldSoundOpcodes.cpp
void RegisterMapChangeOpcodes(FFieldOpcodeRegistry& registry);    // FieldMapChangeOpcodes.cpp
void RegisterLeaveOpcodes(FFieldOpcodeRegistry& registry);        // FieldLeaveOpcodes.cpp
void RegisterMenuOpcodes(FFieldOpcodeRegistry& registry);         // FieldMenuOpcodes.cpp
void RegisterPartyOpcodes(FFieldOpcodeRegistry& registry);        // FieldPartyOpcodes.cpp
void RegisterPartyMoveOpcodes(FFieldOpcodeRegistry& registry);    // FieldPartyMoveOpcodes.cpp
void RegisterFlagWordOpcodes(FFieldOpcodeRegistry& registry);     // FieldFlagWordOpcodes.cpp
void RegisterFacingOpcodes(FFieldOpcodeRegistry& registry);       // FieldFacingOpcodes.cpp
void RegisterActivityOpcodes(FFieldOpcodeRegistry& registry);     // FieldActivityOpcodes.cpp
void RegisterPropertyOpcodes(FFieldOpcodeRegistry& registry);     // FieldPropertyOpcodes.cpp
void RegisterGlideOpcodes(FFieldOpcodeRegistry& registry);        // FieldGlideOpcodes.cpp
void RegisterDoorOpcodes(FFieldOpcodeRegistry& registry);         // FieldDoorOpcodes.cpp
void RegisterAppearanceOpcodes(FFieldOpcodeRegistry& registry);   // FieldAppearanceOpcodes.cpp
void RegisterPartyRecordOpcodes(FFieldOpcodeRegistry& registry);  // FieldPartyRecordOpcodes.cpp
void RegisterMoneyOpcodes(FFieldOpcodeRegistry& registry);        // FieldMoneyOpcodes.cpp
void RegisterSwitchOpcodes(FFieldOpcodeRegistry& registry);       // FieldSwitchOpcodes.cpp
void RegisterGearOpcodes(FFieldOpcodeRegistry& registry);         // FieldGearOpcodes.cpp
void RegisterImageOpcodes(FFieldOpcodeRegistry& registry);        // FieldImageOpcodes.cpp
void RegisterParticleOpcodes(FFieldOpcodeRegistry& registry);     // FieldParticleOpcodes.cpp
void RegisterLightingOpcodes(FFieldOpcodeRegistry& registry);     // FieldLightingOpcodes.cpp
void RegisterScreenEffectOpcodes(FFieldOpcodeRegistry& registry); // FieldScreenEffectOpcodes.cpp

// The missing-opcode handlers and the FE dispatcher in every slot, then every family's handlers.
void BuildFieldOpcodeTables(FFieldOpcodeTables& tables);
// The tables with only the missing-opcode handlers and the FE dispatcher, for a family's own tests.
void FillMissingFieldOpcodes(FFieldOpcodeTables& tables);

// The process-wide tables, built on first use (thread-safe) and read-only afterwards.
const FFieldOpcodeTables& GetFieldOpcodeTables();

} // namespace Varnoth
