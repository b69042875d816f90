#pragma once

// Field script faults. Where an event script would have made the console program misbehave (an unknown
// opcode, a pc past the bytecode, a variable past the variables, an actor without a script state, a
// missing sprite, a file that cannot be read), the handler records a fault instead of going on, the run
// stops, and the fault becomes one plain sentence that names the map, the actor, the pc and the opcode.
// Only the first fault of a run is kept; whoever words it clears the slot.

#include <cstdint>
#include <string>

namespace Varnoth
{

struct FFieldState;

// The 32 kinds.
enum class EFieldFault : std::uint8_t
{
    None = 0,
    OpcodeNotImplemented = 1,
    PcOutsideBytecode = 2,
    NoScriptState = 3,
    VariablePastEnd = 4,
    ZonePastEnd = 5,
    ReadPastBytecode = 6,
    FloorNotOnWalkmesh = 7,
    SquareRootOutsideTable = 8,
    IndexPastTable = 9,
    EncountersDoNotFit = 10,
    NoFieldMusic = 11,
    NoGameState = 12,
    NoActorModelSystem = 13,
    NoSpriteForFile = 14,
    GearHasNoModel = 15,
    GearSlotPastFour = 16,
    JointPastGearSlots = 17,
    PlatformWithoutModel = 18,
    WindowNotPlaced = 19,
    NoPartySprites = 20,
    PartySpriteUnreadable = 21,
    OpcodeNotImplementedAfterInit = 22,
    ActorHasNoSprite = 23,
    VramScrollerInvalid = 24,
    ImageUnreadable = 25,
    ImageRowUnavailable = 26,
    ScreenMarkerMisused = 27,
    ScrollNeedsFlatTextures = 28,
    LayerMissing = 29,
    SoundBankSlotWrong = 30,
    SoundBankUnreadable = 31,
    SoundBankUpload = 32,
};

inline constexpr std::uint8_t FieldFaultKindCount = 32;

// The field state's fault slot: a kind (0 none) and an argument whose meaning depends on the kind.
struct FFieldScriptFault
{
    std::uint8_t Kind = 0;
    std::int32_t Argument = 0;

    bool IsSet() const noexcept { return Kind != 0; }
    // Keeps the fault only while the slot is empty; answers whether it did.
    bool Record(EFieldFault kind, std::int32_t argument) noexcept;
    void Clear() noexcept { *this = FFieldScriptFault{}; }

    friend bool operator==(const FFieldScriptFault&, const FFieldScriptFault&) = default;
};

// Appends an unsigned 32-bit value in upper-case hexadecimal, zero-padded on the left to at least the
// given digits (a larger value is not cut).
void AppendHexDigits(std::string& text, std::uint32_t value, int minimumDigits);
// The same as a new text.
std::string FieldHexText(std::uint32_t value, int minimumDigits);

// The sentence of a fault kind and argument; "no fault" for 0 and kinds above 32.
std::string DescribeFieldScriptFault(const FFieldState& state, std::uint8_t kind, std::int32_t argument);
// The same, under the name the field runtime words its own faults with.
std::string DescribeFieldFault(const FFieldState& state, std::uint8_t kind, std::int32_t argument);
// "field map M, actor A, pc PPPP[, opcode XX[ YY]]: " and the sentence; the opcode part only while the
// pc lies inside the bytecode.
std::string DescribeFieldScriptFaultAt(const FFieldState& state, std::uint32_t pc, std::uint8_t kind,
                                       std::int32_t argument);

} // namespace Varnoth
