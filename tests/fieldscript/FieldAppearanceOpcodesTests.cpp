/*
 * Runs single field script instructions that change how an actor looks (rotation, scale, tint,
 * draw mode, sprite blend and speed, hiding, model part values) and checks the state they leave.
 * Each case assembles one instruction into a fresh FLookField, sets up its starting values, calls
 * Run once and compares the result. Starting values have to be set between construction and Run,
 * since the constructor fills in scales, matrices and the pc itself. Many cases give all three
 * actors the same marker values, so a write to the wrong actor shows up too.
 */
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FMatrix = std::array<std::int16_t, 9>;

constexpr std::uint16_t DrawnAsModel = 0x2000;                  // the record flag of a model actor
// Together 0x02000800; neither bit is in the 0x30 that the hiding test starts from.
constexpr std::uint32_t SpriteHidden = (1u << 11) | (1u << 25); // StatusFlags
constexpr std::uint32_t YawMode = 1u << 17;                     // StatusFlags
// Stands for "no fault argument". It cannot be -1, because a fault over index -1 reports exactly
// that as its argument.
constexpr std::int32_t NoFault = -1000;
constexpr EFieldFault Fault3 = EFieldFault::NoScriptState;
constexpr EFieldFault Fault9 = EFieldFault::IndexPastTable;

// A matrix that no rebuild gives, and the rotations of a quarter turn (1,024) about one axis at scale 1.0,
// from Rx(ax) . Ry(ay) . Rz(az) in 4.12.
constexpr FMatrix Unbuilt{1, 2, 3, 4, 5, 6, 7, 8, 9};
// What a rebuild gives for zero angles at scale 1.0. It differs from Unbuilt, so a rebuild with
// nothing turned can still be seen.
constexpr FMatrix Identity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
// Stored row by row, with 4096 as 1.0: a column vector (x, y, z) goes to (x, -z, y).
constexpr FMatrix TurnX{4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
// Each Back matrix is the transpose of its Turn matrix, as the inverse of a rotation is, and
// belongs to the angle -1024.
constexpr FMatrix BackX{4096, 0, 0, 0, 0, 4096, 0, -4096, 0};
constexpr FMatrix TurnY{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
constexpr FMatrix BackY{0, 0, -4096, 0, 4096, 0, 4096, 0, 0};
constexpr FMatrix TurnZ{0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
constexpr FMatrix BackZ{0, 4096, 0, -4096, 0, 0, 0, 0, 4096};

// Three actors of scale 1.0 with unbuilt matrices, each with a sprite unless told otherwise; actor 0
// runs the code from pc 0, one instruction a run. Party slot 2 holds actor 2, slots 0 and 1 are empty.
struct FLookField
{
    // Field is declared before Code and so is initialised first; it has to assemble the parameter,
    // as the member does not hold the code yet at that point.
    explicit FLookField(const Support::FScriptAssembler& code, bool withSprites = true)
        : Field(3, FieldScriptTest::Assemble(code), {}), Code(code)
    {
        Field.WithModels();
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            // Without sprites the instructions have to skip their sprite parts and still complete.
            if (withSprites)
            {
                FActorSpriteRequest request;
                request.Actor = actor;
                Field.Models.CreateSprite(request);
            }
            // 4096 is 1.0, so a rebuilt matrix holds the plain rotation; a test that wants to see
            // a scale change has to overwrite this first.
            for (std::int32_t axis = 0; axis < 3; ++axis)
                Script(actor).SetScale(axis, 4096);
            // Marks the matrix as untouched: any rebuild replaces it, and an actor that still
            // holds it was left alone.
            Record(actor).Matrix = Unbuilt;
        }
        // 255 marks an empty slot. The actor operand 253 goes through slot 2 and so names actor 2,
        // while 251 names the running actor, here 0.
        State().PartyActors = {255, 255, 2};
        State().CurrentActor = 0;
        // Points into the ActorScripts vector, so a test may change the scripts in place but must
        // not grow or replace the vector before Run.
        State().CurrentScript = &Script(0);
        Script(0).SetPc(0);
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = 0)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActor& Record(std::int32_t actor = 0) { return State().Actors[static_cast<std::size_t>(actor)]; }
    FSprite& Sprite(std::int32_t actor = 0) { return *Field.Models.Sprite(actor); }
    // The address counts bytes and a variable is 16 bits wide, so address 0x40 is entry 32 of
    // Variables.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The argument 1 limits the run to one instruction. The result is kept for ExpectOutcome,
    // which has to find it empty after a completed instruction and 0 after a fault.
    void Run() { FaultPc = State().RunCurrentActorScript(1); }
    // The argument counts only while a fault is set; otherwise NoFault takes its place, so one
    // comparison covers both outcomes.
    std::int32_t FaultArgument() { return State().Fault.IsSet() ? State().Fault.Argument : NoFault; }
    // The instruction completed, or faulted with the kind and argument and left the pc where its handler
    // found it (an FE opcode's second byte).
    void ExpectOutcome(EFieldFault fault, std::int32_t argument, const std::string& name)
    {
        EXPECT_EQ(State().Fault.Kind, static_cast<std::uint8_t>(fault)) << name;
        EXPECT_EQ(FaultArgument(), argument) << name;
        const bool faulted = fault != EFieldFault::None;
        // The reported pc is the start of the faulting instruction, which is 0 here even for a
        // two-byte opcode whose script pc has moved on to 1.
        EXPECT_EQ(FaultPc, faulted ? std::optional<std::uint16_t>(0) : std::nullopt) << name;
        // Assembled again only to look at the first byte: 0xFE means the opcode has a second byte,
        // and the handler then starts with the pc at 1.
        const FBytes bytes = FieldScriptTest::Assemble(Code);
        const std::uint16_t handlerPc = bytes.front() == 0xFE ? 1 : 0;
        // The code starts at pc 0, so after a completed instruction the pc equals the
        // instruction's length.
        EXPECT_EQ(Script().Pc(), faulted ? handlerPc : DecodedLength(Code)) << name;
    }

    Support::FFieldStateFixture Field;
    // A copy of the code, from which ExpectOutcome works out the instruction's length and its
    // first byte.
    Support::FScriptAssembler Code;
    // Empty until Run, and empty again after an instruction that completes.
    std::optional<std::uint16_t> FaultPc;
};

// Checks only that each instruction completes and moves the pc by its full length, as a wrong
// length would make the script read operands as opcodes. What the instructions change is left to
// the tests below.
TEST(FieldAppearanceOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLength)
{
    const std::vector<std::pair<const char*, FOperands>> cases = {
        {"AddRotationX", {Imm(0)}},
        {"SubRotationX", {Imm(0)}},
        {"AddRotationY", {Imm(0)}},
        {"SubRotationY", {Imm(0)}},
        {"AddRotationZ", {Imm(0)}},
        {"SubRotationZ", {Imm(0)}},
        {"RotateActor", {0, 251, Imm(0)}},
        {"SetModelRotation", {Imm(0), 0}},
        {"SetScale", {Imm(4096)}},
        {"SetScaleXYZ", {Imm(4096), Imm(4096), Imm(4096)}},
        {"SetTint", {0, Imm(0), Imm(0), Imm(0)}},
        {"SetActorTint", {0, 251, Imm(0), Imm(0), Imm(0)}},
        {"SetDrawMode", {Imm(0), Imm(0)}},
        {"SetDrawModeActor", {251, Imm(0), Imm(0)}},
        {"SetSpriteBlend", {Imm(0)}},
        {"SetSpriteSpeed", {Imm(0)}},
        {"SetTurnSpeed", {Imm(0)}},
        {"SetModelTurnSpeed", {Imm(0)}},
        {"SetModelYawMode", {0}},
        {"SetModelPartValue", {Imm(0), Imm(0)}},
        {"HideSpriteSelf", {}},
        {"HideSprite", {251}},
    };
    // A sprite actor, a model actor, and an actor without a sprite (whose sprite parts are skipped).
    struct FActorKind
    {
        // Goes into the failure message, so that a failing opcode can be told apart by the kind of
        // actor.
        const char* Name;
        bool Model;
        bool Sprite;
    };
    // The model actor has a sprite as well; only its record flag sets it apart from the first
    // kind.
    for (const FActorKind kind : {FActorKind{"sprite", false, true}, FActorKind{"model", true, true},
                                  FActorKind{"no sprite", false, false}})
    {
        for (const auto& [mnemonic, operands] : cases)
        {
            // A new field for each pair, so no opcode sees what an earlier one left behind.
            FLookField field(Instruction(mnemonic, operands), kind.Sprite);
            if (kind.Model)
                field.Record().Flags |= DrawnAsModel;
            field.Run();
            field.ExpectOutcome(EFieldFault::None, NoFault, std::string(mnemonic) + ", " + kind.Name);
        }
    }
}

// Covers the angle arithmetic, the choice of actor and the rebuild in one table. The angle is
// stored as a full 16-bit value, while the matrix depends on its low 12 bits, a full turn being
// 4096.
TEST(FieldAppearanceOpcodesTest, RotationsTurnOneAngleAsASigned16BitValueAndRebuildTheMatrix)
{
    // Variable 0x40 holds -1 (signed). The angles start at 0 but where a case says.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::int32_t Actor;  // whose angles and matrix change; the others stay unbuilt
        FShortVector Before; // the actor's angles before
        FShortVector After;
        std::optional<FMatrix> Matrix; // none: not checked
    };
    // Worked examples: 32752 + 32 = 32784, which is -32752 as a signed 16-bit value; 0 - (-1) = 1
    // shows that the operand is read as signed; and 4096 + 1024 is stored as 5120 but turns like
    // 1024, a quarter. The rows for b 6 and b 7, and for b 3 of SetModelRotation, show that the
    // matrix is rebuilt even when no angle changes.
    const FCase cases[] = {
        {"x up", "AddRotationX", {Imm(1024)}, 0, {}, {1024, 0, 0}, TurnX},
        {"x down", "SubRotationX", {Imm(1024)}, 0, {}, {-1024, 0, 0}, BackX},
        {"y up", "AddRotationY", {Imm(1024)}, 0, {}, {0, 1024, 0}, TurnY},
        {"y down", "SubRotationY", {Imm(1024)}, 0, {}, {0, -1024, 0}, BackY},
        {"z up", "AddRotationZ", {Imm(1024)}, 0, {}, {0, 0, 1024}, TurnZ},
        {"z down", "SubRotationZ", {Imm(1024)}, 0, {}, {0, 0, -1024}, BackZ},
        {"y past 32,767", "AddRotationY", {Imm(32)}, 0, {0, 32752, 0}, {0, -32752, 0}, std::nullopt},
        {"x down by -1", "SubRotationX", {Var(0x40)}, 0, {0, 0, 0}, {1, 0, 0}, std::nullopt},
        {"only the low 12 bits turn", "AddRotationY", {Imm(4096 + 1024)}, 0, {}, {0, 5120, 0}, TurnY},
        {"b 0: x up", "RotateActor", {0, 1, Imm(1024)}, 1, {}, {1024, 0, 0}, TurnX},
        {"b 1: x down", "RotateActor", {1, 1, Imm(1024)}, 1, {}, {-1024, 0, 0}, BackX},
        {"b 2: y up", "RotateActor", {2, 1, Imm(1024)}, 1, {}, {0, 1024, 0}, TurnY},
        {"b 3: y down", "RotateActor", {3, 1, Imm(1024)}, 1, {}, {0, -1024, 0}, BackY},
        {"b 4: z up", "RotateActor", {4, 1, Imm(1024)}, 1, {}, {0, 0, 1024}, TurnZ},
        {"b 5: z down", "RotateActor", {5, 1, Imm(1024)}, 1, {}, {0, 0, -1024}, BackZ},
        {"b 6 turns nothing", "RotateActor", {6, 1, Imm(1024)}, 1, {}, {}, Identity},
        {"b 7 rebuilds only", "RotateActor", {7, 1, Imm(1024)}, 1, {0, 1024, 0}, {0, 1024, 0}, TurnY},
        {"the running actor", "RotateActor", {2, 251, Imm(1024)}, 0, {}, {0, 1024, 0}, TurnY},
        {"party slot 2", "RotateActor", {2, 253, Imm(1024)}, 2, {}, {0, 1024, 0}, TurnY},
        {"set x", "SetModelRotation", {Imm(1024), 0}, 0, {5, 6, 7}, {1024, 6, 7}, std::nullopt},
        {"set y", "SetModelRotation", {Imm(1024), 1}, 0, {}, {0, 1024, 0}, TurnY},
        {"set z to -1", "SetModelRotation", {Var(0x40), 2}, 0, {5, 6, 7}, {5, 6, -1}, std::nullopt},
        {"set b 3 rebuilds only", "SetModelRotation", {Imm(1024), 3}, 0, {0, 0, 1024}, {0, 0, 1024}, TurnZ},
    };
    for (const FCase& c : cases)
    {
        FLookField field(Instruction(c.Mnemonic, c.Operands));
        field.Word(0x40) = 0xFFFF;
        // Only the target gets starting angles; the others stay at zero and are compared with that
        // below.
        field.Record(c.Actor).Rotation = c.Before;
        field.Run();
        field.ExpectOutcome(EFieldFault::None, NoFault, c.Name);
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            // All three actors are checked, so an instruction that turns the running actor instead
            // of the named one fails twice: the target lacks its turn and actor 0 has one too
            // many.
            const bool changed = actor == c.Actor;
            EXPECT_EQ(field.Record(actor).Rotation, changed ? c.After : FShortVector{}) << c.Name;
            const FMatrix& matrix = field.Record(actor).Matrix;
            if (!changed)
            {
                EXPECT_EQ(matrix, Unbuilt) << c.Name << ", actor " << actor;
            }
            else if (c.Matrix)
            {
                EXPECT_EQ(matrix, *c.Matrix) << c.Name;
            }
            else
            {
                // These cases end at angles that are not whole quarter turns, so their matrices
                // have no simple entries; here it is enough that a rebuild took place.
                EXPECT_NE(matrix, Unbuilt) << c.Name;
            }
        }
    }
}

TEST(FieldAppearanceOpcodesTest, NamedActorsSkipOn255AndFaultWithoutAScriptState)
{
    // An empty party slot (code 255) skips the instruction with nothing changed; actor 5 of three is
    // fault 3 with the pc kept.
    struct FCase
    {
        const char* Mnemonic;
        // The same instruction twice, with only the actor operand different: 255 here and 5 in
        // Missing.
        FOperands Skipped;
        FOperands Missing;
    };
    // The other operands are chosen to change something if they were applied: a turn of 1024, tint
    // byte 3 for both sets, a draw value of 9. An instruction that fails to skip therefore shows.
    const FCase cases[] = {
        {"RotateActor", {2, 255, Imm(1024)}, {2, 5, Imm(1024)}},
        {"SetActorTint", {3, 255, Imm(9), Imm(9), Imm(9)}, {3, 5, Imm(9), Imm(9), Imm(9)}},
        {"SetDrawModeActor", {255, Imm(2), Imm(9)}, {5, Imm(2), Imm(9)}},
        {"HideSprite", {255}, {5}},
    };
    for (const FCase& c : cases)
    {
        for (const bool missing : {false, true})
        {
            const std::string name = std::string(c.Mnemonic) + (missing ? ", actor 5" : ", code 255");
            FLookField field(Instruction(c.Mnemonic, missing ? c.Missing : c.Skipped));
            // A copy taken before the run, against which the whole records are compared.
            std::vector<FFieldActorScript> scriptsBefore = field.State().ActorScripts;
            field.Run();
            // The fault's argument is the number of the actor that has no script state, 5.
            field.ExpectOutcome(missing ? Fault3 : EFieldFault::None, missing ? 5 : NoFault, name);
            for (std::int32_t actor = 0; actor < 3; ++actor)
            {
                EXPECT_EQ(field.Record(actor).Rotation, FShortVector{}) << name;
                EXPECT_EQ(field.Record(actor).Matrix, Unbuilt) << name;
                // The pc is the one field that may differ: it moves on after a skip and can stand
                // at 1 after a fault. Taking it over into the copy lets the rest of the record be
                // compared whole.
                scriptsBefore[static_cast<std::size_t>(actor)].SetPc(field.Script(actor).Pc());
                EXPECT_TRUE(field.Script(actor) == scriptsBefore[static_cast<std::size_t>(actor)]) << name;
            }
        }
    }
}

// Checks that one scale instruction updates three things together: the script's scale, the
// sprite's scale word and the actor's matrix. The angles are only read for the rebuild and have to
// stay.
TEST(FieldAppearanceOpcodesTest, ScalesSetScaleAndSpriteScaleAndRebuildTheScaledMatrix)
{
    // The actor faces a quarter turn about y, its scale 0 before. A scale scales the matrix's columns;
    // the sprite's scale word is (3 x v) >> 2 for one value, shifted arithmetically, and 3,072 for three.
    // Variable 0x40 holds -1.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::array<std::int16_t, 3> Scale;
        std::int16_t SpriteScale;
        FMatrix Matrix;
    };
    // For the sprite, 2048 gives 6144 >> 2 = 1536, -1 gives -3 >> 2 = -1, and 32767 gives 98301 >>
    // 2 = 24575, so the product needs more than 16 bits. The uneven case tells columns from rows:
    // scales 1.0, 0.5 and 0.25 turn TurnY's entries into -4096 in the first column, 2048 in the
    // second and 1024 in the third.
    const FCase cases[] = {
        {"0", "SetScale", {Imm(0)}, {0, 0, 0}, 0, {}},
        {"4,096", "SetScale", {Imm(4096)}, {4096, 4096, 4096}, 3072, TurnY},
        {"2,048", "SetScale", {Imm(2048)}, {2048, 2048, 2048}, 1536, {0, 0, 2048, 0, 2048, 0, -2048, 0, 0}},
        {"-1", "SetScale", {Var(0x40)}, {-1, -1, -1}, -1, {0, 0, -1, 0, -1, 0, 1, 0, 0}},
        {"32,767",
         "SetScale",
         {Imm(32767)},
         {32767, 32767, 32767},
         24575,
         {0, 0, 32767, 0, 32767, 0, -32767, 0, 0}},
        {"three by column",
         "SetScaleXYZ",
         {Imm(4096), Imm(2048), Imm(1024)},
         {4096, 2048, 1024},
         3072,
         {0, 0, 1024, 0, 2048, 0, -4096, 0, 0}},
        {"three zeros", "SetScaleXYZ", {Imm(0), Imm(0), Imm(0)}, {0, 0, 0}, 3072, {}},
    };
    // The script's scale and the matrix have to come out the same with and without a sprite; only
    // the sprite's own word depends on it.
    for (const bool withSprites : {true, false})
    {
        for (const FCase& c : cases)
        {
            const std::string name =
                std::string(c.Mnemonic) + " " + c.Name + (withSprites ? "" : ", no sprite");
            FLookField field(Instruction(c.Mnemonic, c.Operands), withSprites);
            field.Word(0x40) = 0xFFFF;
            field.Record().Rotation = {0, 1024, 0};
            // Replaces the 4096 set by the constructor, as the case that sets 4096 would otherwise
            // pass without any write.
            for (std::int32_t axis = 0; axis < 3; ++axis)
                field.Script().SetScale(axis, 0);
            field.Sprite().Scale = 77;
            field.Run();
            field.ExpectOutcome(EFieldFault::None, NoFault, name);
            EXPECT_EQ((std::array<std::int16_t, 3>{field.Script().Scale(0), field.Script().Scale(1),
                                                   field.Script().Scale(2)}),
                      c.Scale)
                << name;
            EXPECT_EQ(field.Sprite().Scale, withSprites ? c.SpriteScale : 77) << name;
            EXPECT_EQ(field.Record().Matrix, c.Matrix) << name;
            EXPECT_EQ(field.Record().Rotation, (FShortVector{0, 1024, 0})) << name;
        }
    }
}

// Both instructions run the same table, so they have to agree on the tint byte and on how
// components are cut; they differ only in the actor they reach.
TEST(FieldAppearanceOpcodesTest, TintsWriteTheSetsTheTintByteSelects)
{
    // The components are the low bytes of 0x123, 0x45 and variable 0x40 (0xABCD); both sets hold 0x11
    // before. SetActorTint tints actor 1 alone.
    struct FCase
    {
        const char* Name;
        std::uint8_t B;
        // Whether TintA is expected to change; Second says the same of TintB.
        bool A;
        bool Second;
    };
    // Bit 0 of the byte selects TintA and bit 1 TintB: 3 has both bits, 4 has neither, and 255 has
    // both while its upper bits change nothing.
    const FCase cases[] = {
        {"0: none", 0, false, false}, {"1: TintA", 1, true, false}, {"2: TintB", 2, false, true},
        {"3: both", 3, true, true},   {"4: none", 4, false, false}, {"255: both", 255, true, true},
    };
    // Each component keeps only its low byte: 0x123 becomes 0x23 and 0xABCD becomes 0xCD, with no
    // clamping to 255.
    const std::array<std::uint8_t, 3> tinted{0x23, 0x45, 0xCD};
    const std::array<std::uint8_t, 3> before{0x11, 0x11, 0x11};
    for (const char* mnemonic : {"SetTint", "SetActorTint"})
    {
        for (const FCase& c : cases)
        {
            const bool self = std::string(mnemonic) == "SetTint";
            const std::string name = std::string(mnemonic) + " " + c.Name;
            // SetActorTint takes the actor, here 1, between the tint byte and the components.
            const FOperands operands = self ? FOperands{c.B, Imm(0x123), Imm(0x45), Var(0x40)}
                                            : FOperands{c.B, 1, Imm(0x123), Imm(0x45), Var(0x40)};
            FLookField field(Instruction(mnemonic, operands));
            field.Word(0x40) = 0xABCD;
            // All actors start from the same marker, so an untouched set can be told from one
            // written with any of the new components.
            for (FFieldActorScript& script : field.State().ActorScripts)
                for (std::int32_t component = 0; component < 3; ++component)
                {
                    script.SetTintA(component, 0x11);
                    script.SetTintB(component, 0x11);
                }
            field.Run();
            field.ExpectOutcome(EFieldFault::None, NoFault, name);
            for (std::int32_t actor = 0; actor < 3; ++actor)
            {
                const bool target = actor == (self ? 0 : 1);
                const FFieldActorScript& script = field.Script(actor);
                EXPECT_EQ((std::array<std::uint8_t, 3>{script.TintA(0), script.TintA(1), script.TintA(2)}),
                          target && c.A ? tinted : before)
                    << name << ", actor " << actor;
                EXPECT_EQ((std::array<std::uint8_t, 3>{script.TintB(0), script.TintB(1), script.TintB(2)}),
                          target && c.Second ? tinted : before)
                    << name << ", actor " << actor;
            }
        }
    }
}

// The mode is a two-bit field in the middle of a word full of other flags, so the instruction has
// to clear and set just those bits.
TEST(FieldAppearanceOpcodesTest, DrawModesKeepEveryOtherBitOfTheDrawFlags)
{
    // DrawFlags hold 0xA5A5A5A5 before (mode 1); the mode is the first operand AND 3. Variables: 0x40
    // holds 6, 0x42 holds -300.
    struct FCase
    {
        const char* Name;
        FOperands Operands; // mode, value
        std::uint32_t DrawFlags;
        std::int16_t DrawValue;
    };
    // The mode sits in bits 5 and 6. The low byte 0xA5 is 1010 0101, mode 1; mode 2 makes it 1100
    // 0101 = 0xC5, mode 0 gives 0x85 and mode 3 gives 0xE5. The variable's 6 AND 3 is 2, and -1
    // AND 3 is 3.
    const FCase cases[] = {
        {"mode 2", {Imm(2), Imm(40)}, 0xA5A5A5C5, 40},
        {"mode 0", {Imm(0), Imm(-5)}, 0xA5A5A585, -5},
        {"mode 7 is 3", {Imm(7), Imm(0)}, 0xA5A5A5E5, 0},
        {"mode -1 is 3", {Imm(-1), Imm(32767)}, 0xA5A5A5E5, 32767},
        {"from variables", {Var(0x40), Var(0x42)}, 0xA5A5A5C5, -300},
    };
    for (const char* mnemonic : {"SetDrawMode", "SetDrawModeActor"})
    {
        for (const FCase& c : cases)
        {
            const bool self = std::string(mnemonic) == "SetDrawMode";
            const std::string name = std::string(mnemonic) + " " + c.Name;
            FOperands operands = c.Operands;
            // The Actor form takes the same operands after an actor number; 2 is used so that the
            // target is not the running actor.
            if (!self)
                operands.insert(operands.begin(), 2);
            FLookField field(Instruction(mnemonic, operands));
            field.Word(0x40) = 6;
            field.Word(0x42) = static_cast<std::uint16_t>(-300);
            for (FFieldActorScript& script : field.State().ActorScripts)
            {
                script.SetDrawFlags(0xA5A5A5A5);
                // A value that no case stores, so both a missing write and a write to another
                // actor are seen.
                script.SetDrawValue(1234);
            }
            field.Run();
            field.ExpectOutcome(EFieldFault::None, NoFault, name);
            for (std::int32_t actor = 0; actor < 3; ++actor)
            {
                const bool target = actor == (self ? 0 : 2);
                EXPECT_EQ(field.Script(actor).DrawFlags(), target ? c.DrawFlags : 0xA5A5A5A5u)
                    << name << ", actor " << actor;
                EXPECT_EQ(field.Script(actor).DrawValue(), target ? c.DrawValue : 1234)
                    << name << ", actor " << actor;
            }
        }
    }
}

TEST(FieldAppearanceOpcodesTest, SpriteBlendReachesTheEnginesSetBlend)
{
    // The engine keeps the mode's low 3 bits in the sprite's flags and marks its quads semi-transparent;
    // a sprite of parts gets the mode into each built part's texpage (mode - 1), and a dot or rectangle
    // sprite (kind 8 or 9) keeps mode - 1 itself.
    struct FCase
    {
        const char* Name;
        std::int32_t Mode;
        std::uint32_t Kind;
        std::uint32_t BlendMode;
        std::uint8_t PrimitiveCode; // 0x2C before
        std::uint16_t Texpage;      // 0x7F before
    };
    // The low 3 bits of 9 are 1. A mode other than 0 adds 2 to the primitive code, 0x2C to 0x2E.
    // In the texpage the mode goes into bits 5 and 6: mode 2 puts 1 there, 0x7F to 0x3F, and mode
    // 1 puts 0, giving 0x1F; mode 0 also ends with 0 there. The dot sprite stores 3 - 1 = 2 and
    // its part keeps 0x7F.
    const FCase cases[] = {
        {"2 on parts", 2, 0, 2, 0x2E, 0x3F},        {"1 on parts", 1, 0, 1, 0x2E, 0x1F},
        {"0 on parts", 0, 0, 0, 0x2C, 0x1F},        {"9 is 1", 9, 0, 1, 0x2E, 0x1F},
        {"3 on a dot sprite", 3, 8, 2, 0x2E, 0x7F},
    };
    for (const FCase& c : cases)
    {
        FLookField field(Instruction("SetSpriteBlend", {Imm(c.Mode)}));
        FSprite& sprite = field.Sprite();
        // Starts from blend 5, which no case expects, so that even mode 0 has to be written to
        // pass.
        sprite.Flags = 1 | (5u << SpriteFlags::BlendShift); // a frame of parts, blend 5
        sprite.SetKind(c.Kind);
        // With one built part, Parts[0] is the part that the new mode has to reach.
        sprite.SetBuiltParts(1);
        sprite.PrimitiveCode = 0x2C;
        sprite.Parts[0].Texpage = 0x7F;
        field.Run();
        field.ExpectOutcome(EFieldFault::None, NoFault, c.Name);
        EXPECT_EQ(sprite.BlendMode(), c.BlendMode) << c.Name;
        EXPECT_EQ(sprite.PrimitiveCode, c.PrimitiveCode) << c.Name;
        EXPECT_EQ(sprite.Parts[0].Texpage, c.Texpage) << c.Name;
        // The sprite of a neighbouring actor has to keep its blend of 0.
        EXPECT_EQ(field.Sprite(1).BlendMode(), 0u) << c.Name;
    }
}

TEST(FieldAppearanceOpcodesTest, SpeedsAndTheYawModeTakeTheirValues)
{
    // Variable 0x40 holds -3. The sprite's speed word is twice the value; TurnSpeed and the field's
    // ModelTurnSpeed take it as it is.
    FLookField speed(Instruction("SetSpriteSpeed", {Var(0x40)}));
    speed.Word(0x40) = static_cast<std::uint16_t>(-3);
    speed.Run();
    speed.ExpectOutcome(EFieldFault::None, NoFault, "sprite speed");
    EXPECT_EQ(speed.Sprite().Speed, -6);

    // Twice 32767 is 65534, past the signed 16-bit range, while the case above needs -6: the
    // doubling and the sprite's speed both have to be wider than 16 bits.
    FLookField fast(Instruction("SetSpriteSpeed", {Imm(32767)}));
    fast.Run();
    EXPECT_EQ(fast.Sprite().Speed, 65534);

    FLookField turn(Instruction("SetTurnSpeed", {Var(0x40)}));
    turn.Word(0x40) = static_cast<std::uint16_t>(-3);
    turn.Run();
    turn.ExpectOutcome(EFieldFault::None, NoFault, "turn speed");
    EXPECT_EQ(turn.Script().TurnSpeed(), -3);

    FLookField models(Instruction("SetModelTurnSpeed", {Imm(300)}));
    models.Run();
    models.ExpectOutcome(EFieldFault::None, NoFault, "model turn speed");
    EXPECT_EQ(models.State().ModelTurnSpeed, 300);

    // b = 0 sets StatusFlags bit 17, any other b clears it; the other bits stay.
    for (const int b : {0, 1, 255})
    {
        // Each b is tried with the bit clear and with it set, so the result has to follow from b
        // alone and not from a toggle. The 0x5 stands for the other flags.
        for (const std::uint32_t before : {0x5u, 0x5u | YawMode})
        {
            FLookField yaw(Instruction("SetModelYawMode", {b}));
            yaw.Script().SetStatusFlags(before);
            yaw.Run();
            yaw.ExpectOutcome(EFieldFault::None, NoFault, "yaw mode");
            EXPECT_EQ(yaw.Script().StatusFlags(), b == 0 ? 0x5u | YawMode : 0x5u) << b << " " << before;
        }
    }
}

// The bits are added to the flags already there, and only for the actor that the operand names.
TEST(FieldAppearanceOpcodesTest, HidingASpriteSetsBothHiddenBits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        // The actor expected to be hidden: operand 253 leads to actor 2 through party slot 2, and
        // 251 to the running actor 0.
        std::int32_t Hidden;
    };
    const FCase cases[] = {
        {"HideSpriteSelf", {}, 0},
        {"HideSprite", {1}, 1},
        {"HideSprite", {253}, 2},
        {"HideSprite", {251}, 0},
    };
    for (const FCase& c : cases)
    {
        FLookField field(Instruction(c.Mnemonic, c.Operands));
        // Flags unrelated to hiding; they have to survive, which a plain assignment of the two
        // bits would not allow.
        for (FFieldActorScript& script : field.State().ActorScripts)
            script.SetStatusFlags(0x30);
        field.Run();
        field.ExpectOutcome(EFieldFault::None, NoFault, c.Mnemonic);
        for (std::int32_t actor = 0; actor < 3; ++actor)
            EXPECT_EQ(field.Script(actor).StatusFlags(), actor == c.Hidden ? 0x30 | SpriteHidden : 0x30u)
                << c.Mnemonic << " actor " << actor;
    }
}

// Values above 4095 are cut to 4095 and negative ones are stored as they are. An index outside 0
// to 31 is a fault on a model actor, while on any other actor the instruction changes nothing and
// completes.
TEST(FieldAppearanceOpcodesTest, ModelPartValuesAreClampedAndIndexedOnModelActorsOnly)
{
    // Variable 0x40 holds -1. Every value is 7 before.
    struct FCase
    {
        const char* Name;
        bool Model;
        FOperands Operands; // index, value
        std::int32_t Index; // the value that changes, -1 none
        std::int32_t Stored;
        // Left at the defaults, a case expects the instruction to complete.
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    // The index is compared as unsigned, so -1 counts as past the end, yet the fault reports it as
    // -1. The sprite actor with index 40 fixes the order of the checks: the actor's kind comes
    // first, so a bad index does not fault there.
    const FCase cases[] = {
        {"5,000 stores 4,095", true, {Imm(0), Imm(5000)}, 0, 4095},
        {"4,095", true, {Imm(31), Imm(4095)}, 31, 4095},
        {"4,094", true, {Imm(12), Imm(4094)}, 12, 4094},
        {"-1 stays", true, {Imm(3), Var(0x40)}, 3, -1},
        {"index 32", true, {Imm(32), Imm(1)}, -1, 0, Fault9, 32},
        {"index 40", true, {Imm(40), Imm(1)}, -1, 0, Fault9, 40},
        {"index -1, past 31 unsigned", true, {Var(0x40), Imm(1)}, -1, 0, Fault9, -1},
        {"a sprite actor, index 40", false, {Imm(40), Imm(1)}, -1, 0},
        {"a sprite actor, 5,000", false, {Imm(0), Imm(5000)}, -1, 0},
    };
    for (const FCase& c : cases)
    {
        FLookField field(Instruction("SetModelPartValue", c.Operands));
        field.Word(0x40) = 0xFFFF;
        // Only this record flag makes the actor a model for the instruction; the fixture is the
        // same otherwise.
        if (c.Model)
            field.Record().Flags |= DrawnAsModel;
        // 7 is not among the stored results, so every changed value stands out.
        for (std::int32_t i = 0; i < 32; ++i)
            field.Script().SetModelPartValues(i, 7);
        field.Run();
        field.ExpectOutcome(c.Fault, c.FaultArgument, c.Name);
        // For the cases with Index -1 no i matches, so all 32 values have to be 7 still, after a
        // fault as well as after a skip.
        for (std::int32_t i = 0; i < 32; ++i)
            EXPECT_EQ(field.Script().ModelPartValues(i), i == c.Index ? c.Stored : 7) << c.Name << ", " << i;
    }
}

} // namespace
} // namespace Varnoth
