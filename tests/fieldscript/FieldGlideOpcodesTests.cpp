#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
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

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FTriple = std::array<std::int32_t, 3>;

constexpr std::uint32_t GearActor = 0x2000;
constexpr std::uint32_t MoveModeOne = 0x8000;
constexpr std::uint32_t Gliding = 0x400000;
constexpr std::uint32_t GlideStep = 0x40000;
constexpr std::int32_t Unit = 0x10000;        // 1.0 in 16.16
constexpr FTriple Untouched{-7, -7, -7};      // a velocity no step writes
constexpr std::int16_t UntouchedHeight = -99; // a height no step in these tests writes

// Actors on a field with the fake actor model system and the arctangent table: actor 0 runs the code
// (entry 1 at "main", or offset 0; entry 5 at "urgent" when the code binds it), the others only stand
// there. Every actor has a sprite and stands at the origin; actor 0 has Speed 256 (4 units a frame,
// arrival within 9), the facing 0x0456, its velocity and height marked as untouched.
struct FGlideField
{
    explicit FGlideField(const Support::FScriptAssembler& code, std::uint32_t actors = 2, bool sprites = true)
        : Field(actors, Assemble(code), Entries(code))
    {
        Field.WithModels().WithArctangentTable();
        for (std::uint32_t actor = 1; actor < actors; ++actor)
            State().Actors[actor].Flags = 0; // out of the frame pass
        if (sprites)
            for (std::int32_t actor = 0; actor < static_cast<std::int32_t>(actors) && actor < 2; ++actor)
            {
                FActorSpriteRequest request;
                request.Actor = actor;
                Field.Models.CreateSprite(request);
            }
        State().InitScriptsDone = true;
        FFieldActorScript& script = Script();
        script.SetSpeed(256);
        script.SetHeading(0x0456);
        script.SetFacing(0x0456);
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetGlideVelocity(axis, Untouched[static_cast<std::size_t>(axis)]);
        script.SetGlideHeight(UntouchedHeight);
    }
    static std::vector<FEventScriptEntry> Entries(const Support::FScriptAssembler& code)
    {
        std::vector<FEventScriptEntry> entries{{0, 1, code.LabelOffset("main").value_or(0)}};
        if (const std::optional<std::uint16_t> urgent = code.LabelOffset("urgent"))
            entries.push_back({0, 5, *urgent});
        return entries;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = 0)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FSprite& Sprite(std::int32_t actor = 0) { return *Field.Models.Sprite(actor); }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The actor at whole units (x, y, z).
    void Place(std::int32_t actor, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Script(actor).SetPosition(0, x * Unit);
        Script(actor).SetPosition(1, y * Unit);
        Script(actor).SetPosition(2, z * Unit);
    }
    FTriple Velocity()
    {
        return {Script().GlideVelocity(0), Script().GlideVelocity(1), Script().GlideVelocity(2)};
    }
    FTriple WalkStart() { return {Script().WalkStart(0), Script().WalkStart(1), Script().WalkStart(2)}; }

    // One instruction of actor 0 from pc 0 in slot 0: the pc of the fault, or none.
    std::optional<std::uint16_t> Step()
    {
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        return State().RunCurrentActorScript(1);
    }
    // One frame pass; the error's text, empty without one.
    std::string Frame()
    {
        const FOptionalError error = State().RunScriptsForFrame();
        return error ? std::string(error.ErrorText()) : std::string();
    }
    std::uint16_t Counter(std::int32_t slot = 0)
    {
        return Script().SlotWord(slot) & SlotWordBits::WaitCounter;
    }
    std::uint32_t Phase(std::int32_t slot = 0)
    {
        return (Script().SlotWord(slot) & SlotWordBits::WalkPhase) >> WalkPhaseShift;
    }

    Support::FFieldStateFixture Field;
};

// The glide under test as actor 0's main loop, then variable 0x90 set once it ends.
Support::FScriptAssembler MainGlide(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Bind("main").Emit(mnemonic, operands).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
    return code;
}

TEST(FieldGlideOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands; // the point glides take x, z, y (then frames)
        bool Waits;         // the pc stays on the opcode and the run yields
    };
    // Actor 0 at the origin, actor 1 at (64, 0, 0): a glide to where the actor stands ends at once.
    const FCase cases[] = {
        {"GlideTo", {Imm(0), Imm(0), Imm(0)}, false},
        {"GlideTo", {Imm(64), Imm(0), Imm(0)}, true},
        {"GlideToTimed", {Imm(0), Imm(0), Imm(0), Imm(5)}, false},
        {"GlideToTimed", {Imm(0), Imm(0), Imm(64), Imm(5)}, true},
        {"GlideBy", {Imm(0), Imm(0), Imm(0)}, false},
        {"GlideBy", {Imm(0), Imm(-64), Imm(0)}, true},
        {"GlideByTimed", {Imm(0), Imm(0), Imm(0), Imm(5)}, false},
        {"GlideByTimed", {Imm(-64), Imm(0), Imm(0), Imm(5)}, true},
        {"GlideToActor", {0, Imm(0)}, false},
        {"GlideToActor", {1, Imm(0)}, true},
        {"GlideToActorTimed", {0, Imm(0), Imm(5)}, false},
        {"GlideToActorTimed", {1, Imm(0), Imm(5)}, true},
        {"GlideDirectionTimed", {Imm(0), Imm(0), Imm(0)}, false}, // no frames: ends at once
        {"GlideDirectionTimed", {Imm(0), Imm(0), Imm(5)}, true},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        ASSERT_NE(length, 0) << c.Mnemonic;
        FGlideField field(code);
        field.Place(1, 64, 0, 0);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(field.Script().Pc(), c.Waits ? 0u : length) << c.Mnemonic;
        EXPECT_EQ(field.State().Yield, c.Waits) << c.Mnemonic;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Mnemonic << " " << int{field.State().Fault.Kind};
    }
}

TEST(FieldGlideOpcodesTest, TheSpeedGivesTheSpriteSpeedTheVelocityAndTheArrivalMargin)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Speed;
        std::uint32_t Status;
        std::int32_t SpriteSpeed; // f, always written
        std::int32_t Far;         // a target this far along +x: the glide goes on with
        std::int32_t VelocityX;   // this velocity
        std::uint16_t Facing;     // and this facing (0x0456: not turned)
        std::int32_t Ends;        // a target this far along +x ends the glide, one this far does not
        std::int32_t GoesOn;
    };
    // f = 0x4000000 / Speed (0x8000000 for a gear actor), k = f >> 8, velocity = k x 4,096 >> 4 and the
    // margin |f >> 15|: the glide ends within margin + 1.
    const FCase cases[] = {
        {"Speed 256: 4 units a frame, within 9", 256, 0, 0x40000, 64, 4 * Unit, 0x8000, 9, 10},
        {"a gear actor: 8 units a frame, within 17", 256, GearActor, 0x80000, 64, 8 * Unit, 0x8000, 17, 18},
        {"Speed 512: 2 units a frame, within 5", 512, 0, 0x20000, 64, 2 * Unit, 0x8000, 5, 6},
        // Under one unit a frame toward +x: the velocity does not turn the actor; the margin is 0.
        {"Speed 4,096: a quarter unit, not turning", 4096, 0, 0x4000, 64, Unit / 4, 0x0456, 1, 2},
        // f = 0xFFFFFFFF: k = -1 moves the actor 1/256 unit away from its target, and turns it.
        {"Speed 0: k = -1, within 2", 0, 0, -1, 64, -256, 0x8800, 2, 3},
        // k = 2^19: k x -4,096 is exactly -2^31, 2,048 units a frame; the margin is 4,096.
        {"a gear actor of Speed 1", 1, GearActor, 0x8000000, 8192, 2048 * Unit, 0x8000, 4096, 8192},
    };
    for (const FCase& c : cases)
    {
        const auto glide = [&c](std::int32_t distance)
        {
            FGlideField field(Instruction("GlideTo", {Imm(distance), Imm(0), Imm(0)}));
            field.Script().SetSpeed(c.Speed);
            field.Script().SetStatusFlags(c.Status);
            field.Sprite().Speed = 0x1234;
            EXPECT_EQ(field.Step(), std::nullopt) << c.Name << " " << distance;
            EXPECT_EQ(field.Sprite().Speed, c.SpriteSpeed) << c.Name << " " << distance;
            return field.Script().Pc() == 8;
        };
        EXPECT_TRUE(glide(c.Ends)) << c.Name;
        EXPECT_FALSE(glide(c.GoesOn)) << c.Name;

        FGlideField field(Instruction("GlideTo", {Imm(c.Far), Imm(0), Imm(0)}));
        field.Script().SetSpeed(c.Speed);
        field.Script().SetStatusFlags(c.Status);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.Velocity(), (FTriple{c.VelocityX, 0, 0})) << c.Name;
        EXPECT_EQ(field.Script().Heading(), c.Facing) << c.Name;
        EXPECT_EQ(field.Script().Facing(), c.Facing) << c.Name;
        EXPECT_EQ(field.Script().GlideHeight(), 0) << c.Name;
        EXPECT_EQ(field.Script().ControlFlags(), Gliding | GlideStep) << c.Name;
    }
}

TEST(FieldGlideOpcodesTest, TheStepOfAGearActorOfSpeedOneWrapsInThirtyTwoBits)
{
    struct FCase
    {
        const char* Name;
        FOperands Target; // x, z, y from the origin
        FTriple Velocity;
        std::uint16_t Facing;
        std::int16_t Height;
    };
    // k = 2^19 and a unit component of 4,096: k x 4,096 = 2^31 wraps to -2^31, so a glide 8,192 units
    // toward -x, -z or -y steps 2,048 units the other way, as the console does; toward +x the product is
    // exactly -2^31 and the step is right.
    const FCase cases[] = {
        {"toward -x: away along +x", {Imm(-8192), Imm(0), Imm(0)}, {2048 * Unit, 0, 0}, 0x8000, 0},
        {"toward +x", {Imm(8192), Imm(0), Imm(0)}, {2048 * Unit, 0, 0}, 0x8000, 0},
        {"toward -z: away along +z", {Imm(0), Imm(-8192), Imm(0)}, {0, 0, 2048 * Unit}, 0x8C00, 0},
        {"toward -y: the height goes 2,048 the other way",
         {Imm(0), Imm(0), Imm(-8192)},
         {0, 0, 0},
         0x0456,
         2048},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction("GlideTo", c.Target));
        field.Script().SetSpeed(1);
        field.Script().SetStatusFlags(GearActor);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.Velocity(), c.Velocity) << c.Name;
        EXPECT_EQ(field.Script().Facing(), c.Facing) << c.Name;
        EXPECT_EQ(field.Script().GlideHeight(), c.Height) << c.Name;
    }
}

TEST(FieldGlideOpcodesTest, ASumOfSquaresPastTheLargestIsFaultEightWithoutMoving)
{
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct FCase
    {
        const char* Name;
        FOperands Target;                // x, z, y from the origin
        std::optional<std::int32_t> Sum; // fault 8 with this argument; none: the glide goes on
    };
    // Each difference is taken in signed 16 bits: 32,768 is -32,768, and two of its squares make 2^31.
    const FCase cases[] = {
        {"x and z", {Imm(-32768), Imm(-32768), Imm(0)}, Min},
        {"x and y", {Imm(-32768), Imm(0), Imm(-32768)}, Min},
        {"all three", {Imm(-32768), Imm(-32768), Imm(-32768)}, static_cast<std::int32_t>(0xC0000000u)},
        {"0x7FFF0001 is no fault", {Imm(-32768), Imm(32767), Imm(0)}, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction("GlideTo", c.Target));
        EXPECT_EQ(field.Step(), c.Sum ? std::optional<std::uint16_t>(0) : std::nullopt) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        if (c.Sum)
        {
            EXPECT_EQ(field.State().Fault.Kind, 8) << c.Name;
            EXPECT_EQ(field.State().Fault.Argument, *c.Sum) << c.Name;
            EXPECT_EQ(field.Velocity(), Untouched) << c.Name;
            EXPECT_EQ(field.Script().GlideHeight(), UntouchedHeight) << c.Name;
            EXPECT_EQ(field.Script().ControlFlags(), 0u) << c.Name;
        }
        else
        {
            EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
            EXPECT_TRUE(field.State().Yield) << c.Name;
        }
    }
}

TEST(FieldGlideOpcodesTest, HowAGlideEndsFacing)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Speed;
        std::uint32_t ControlFlags;
        FTriple Velocity;
        std::uint16_t Facing; // Heading too
    };
    // The actor at the origin facing 0x0456, its saved facing 0x0200. 5 units along -z (unit component
    // 4,095) ends within the margin; 64 along -z (4,096) only by a limit of 0 frames. Travelling along -z
    // is 1,024, with the standing bit 0x8400.
    const FCase cases[] = {
        {"arrived: at rest", "GlideTo", {Imm(0), Imm(-5), Imm(0)}, 256, 0, {0, 0, -262080}, 0x8456},
        {"arrived in move mode 1: the saved facing",
         "GlideTo",
         {Imm(0), Imm(-5), Imm(0)},
         256,
         MoveModeOne,
         {0, 0, -262080},
         0x8200},
        {"0 frames: at once, facing the travel",
         "GlideToTimed",
         {Imm(0), Imm(-64), Imm(0), Imm(0)},
         256,
         0,
         {0, 0, -4 * Unit},
         0x8400},
        {"0 frames in move mode 1: the travel all the same",
         "GlideToTimed",
         {Imm(0), Imm(-64), Imm(0), Imm(0)},
         256,
         MoveModeOne,
         {0, 0, -4 * Unit},
         0x8400},
        {"to its own point: no velocity, no turn",
         "GlideTo",
         {Imm(0), Imm(0), Imm(0)},
         256,
         MoveModeOne,
         {0, 0, 0},
         0x0456},
        {"0 frames to its own point: no turn either",
         "GlideToTimed",
         {Imm(0), Imm(0), Imm(0), Imm(0)},
         256,
         0,
         {0, 0, 0},
         0x0456},
        {"arrived at a quarter unit a frame toward +z: no turn",
         "GlideTo",
         {Imm(0), Imm(1), Imm(0)},
         4096,
         0,
         {0, 0, Unit / 4},
         0x0456},
        {"arrived at a quarter unit toward -z: at rest",
         "GlideTo",
         {Imm(0), Imm(-1), Imm(0)},
         4096,
         0,
         {0, 0, -Unit / 4},
         0x8456},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction(c.Mnemonic, c.Operands));
        FFieldActorScript& script = field.Script();
        script.SetSpeed(c.Speed);
        script.SetControlFlags(c.ControlFlags);
        script.SetSavedFacing(0x0200);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(script.Pc(), DecodedLength(Instruction(c.Mnemonic, c.Operands))) << c.Name;
        EXPECT_FALSE(field.State().Yield) << c.Name;
        EXPECT_EQ(field.Velocity(), c.Velocity) << c.Name;
        EXPECT_EQ(script.Heading(), c.Facing) << c.Name;
        EXPECT_EQ(script.Facing(), c.Facing) << c.Name;
        EXPECT_EQ(script.GlideHeight(), 0) << c.Name;
        EXPECT_EQ(script.ControlFlags(), c.ControlFlags | Gliding) << c.Name; // no step under way
        EXPECT_EQ(field.Counter(), IdleWaitCounter) << c.Name;
        EXPECT_EQ(field.Phase(), 0u) << c.Name;
    }
}

TEST(FieldGlideOpcodesTest, ATimedGlideEndsOnTheExecutionThatFindsItsCounterAtZero)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Frames;
        std::uint16_t FramesVariable;        // the value of variable 0x80
        std::vector<std::uint16_t> Counters; // the slot's counter after each frame it glides
    };
    // Toward (0, 0, -64) from the origin, never arriving: 4 units along -z a frame, facing 0x8400. It
    // ends at rest, in move mode 1 on the saved facing.
    const FCase cases[] = {
        {"3 frames", Imm(3), 0, {2, 1, 0}},
        {"a variable holding 2", Var(0x80), 2, {1, 0}},
        {"1 frame", Imm(1), 0, {0}},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(MainGlide("GlideToTimed", {Imm(0), Imm(-64), Imm(0), c.Frames}));
        field.Word(0x80) = c.FramesVariable;
        field.Script().SetControlFlags(MoveModeOne);
        field.Script().SetSavedFacing(0x0200);
        for (const std::uint16_t counter : c.Counters)
        {
            ASSERT_EQ(field.Frame(), "") << c.Name;
            EXPECT_EQ(field.Word(0x90), 0) << c.Name;
            EXPECT_EQ(field.Counter(), counter) << c.Name;
            EXPECT_EQ(field.Script().Facing(), 0x8400) << c.Name;
            EXPECT_EQ(field.Velocity(), (FTriple{0, 0, -4 * Unit})) << c.Name;
        }
        ASSERT_EQ(field.Frame(), "") << c.Name;
        EXPECT_EQ(field.Word(0x90), 1) << c.Name;
        EXPECT_EQ(field.Script().Heading(), 0x8200) << c.Name;
        EXPECT_EQ(field.Script().Facing(), 0x8200) << c.Name;
        EXPECT_EQ(field.Counter(), IdleWaitCounter) << c.Name;
    }

    // An untimed glide sets the counter idle on every execution, then counts one frame off it.
    FGlideField untimed(MainGlide("GlideTo", {Imm(0), Imm(-64), Imm(0)}));
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_EQ(untimed.Frame(), "");
        EXPECT_EQ(untimed.Counter(), 0xFFFE) << frame;
    }
}

TEST(FieldGlideOpcodesTest, TheHeightIsTheIntegerPartAfterTheFramesClimbOrFall)
{
    struct FCase
    {
        const char* Name;
        std::int32_t PositionY; // 16.16
        std::int64_t TargetY;
        std::int16_t Height;
    };
    // Straight up or down 64 units: the velocity is 0 and the actor keeps its facing; the height moves 4.
    const FCase cases[] = {
        {"from 10.5 up to -54", 10 * Unit + Unit / 2, -54, 6},
        {"from -0.5 up to -65: the integer part rounds down", -Unit / 2, -65, -5},
        {"from 0 down to 64", 0, 64, 4},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction("GlideTo", {Imm(0), Imm(0), Imm(c.TargetY)}));
        field.Script().SetPosition(1, c.PositionY);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.Script().GlideHeight(), c.Height) << c.Name;
        EXPECT_EQ(field.Velocity(), (FTriple{0, 0, 0})) << c.Name;
        EXPECT_EQ(field.Script().Facing(), 0x0456) << c.Name;
    }
}

TEST(FieldGlideOpcodesTest, GlideByKeepsItsStartUntilTheGlideEnds)
{
    // From (3, 10.5, -7): the start is (3, 10, -7), the target 64 above it.
    FGlideField field(MainGlide("GlideBy", {Imm(0), Imm(0), Imm(-64)}));
    FFieldActorScript& script = field.Script();
    field.Place(0, 3, 10, -7);
    script.SetPosition(1, 10 * Unit + Unit / 2);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(field.Phase(), 1u);
    EXPECT_EQ(field.WalkStart(), (FTriple{3, 10, -7}));
    EXPECT_EQ(script.GlideHeight(), 6);
    EXPECT_EQ(field.Word(0x90), 0);
    // 8 units short of (3, -54, -7): there, by the start of the first frame (a new start would put the
    // target 64 units further).
    field.Place(0, 3, -46, -7);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(field.Word(0x90), 1);
    EXPECT_EQ(script.GlideHeight(), -50);
    EXPECT_EQ(field.Phase(), 0u);
    EXPECT_EQ(field.WalkStart(), (FTriple{3, 10, -7}));
}

TEST(FieldGlideOpcodesTest, GlideDirectionTimedHeadsForThePointThirtyTwoUnitsFromItsStart)
{
    struct FCase
    {
        std::int64_t Angle;
        std::int64_t Height;
        FTriple Offset; // the target from the start
    };
    // (cos a x 32 >> 12, start y + the height operand, -sin a x 32 >> 12); at 512 the sine and cosine
    // are 2,896: 92,672 >> 12 = 22, and -92,672 >> 12 = -23.
    const FCase cases[] = {
        {0, 0, {32, 0, 0}},     {1024, 0, {0, 0, -32}},   {512, -7, {22, -7, -23}},
        {2048, 5, {-32, 5, 0}}, {0x1400, 0, {0, 0, -32}},
    };
    const FTriple start{5, 2, -9};
    for (const FCase& c : cases)
    {
        FGlideField field(MainGlide("GlideDirectionTimed", {Imm(c.Angle), Imm(c.Height), Imm(100)}));
        field.Place(0, start[0], start[1], start[2]);
        ASSERT_EQ(field.Frame(), "") << c.Angle;
        EXPECT_EQ(field.Phase(), 3u) << c.Angle;
        EXPECT_EQ(field.Counter(), 99) << c.Angle;
        FTriple target;
        for (std::size_t axis = 0; axis < 3; ++axis)
            target[axis] = start[axis] + c.Offset[axis];
        // 16 units off the target along each axis: the move points straight back at it (any other
        // target would give the other components a share).
        struct FProbe
        {
            FTriple Off;
            FTriple Velocity;
            std::int16_t Height;
        };
        const FProbe probes[] = {
            {{16, 0, 0}, {-4 * Unit, 0, 0}, static_cast<std::int16_t>(target[1])},
            {{0, 0, 16}, {0, 0, -4 * Unit}, static_cast<std::int16_t>(target[1])},
            {{0, 16, 0}, {0, 0, 0}, static_cast<std::int16_t>(target[1] + 12)},
        };
        std::uint16_t counter = 99;
        for (const FProbe& probe : probes)
        {
            field.Place(0, target[0] + probe.Off[0], target[1] + probe.Off[1], target[2] + probe.Off[2]);
            ASSERT_EQ(field.Frame(), "") << c.Angle;
            EXPECT_EQ(field.Word(0x90), 0) << c.Angle;
            EXPECT_EQ(field.Velocity(), probe.Velocity) << c.Angle << " " << probe.Off[0] << probe.Off[1];
            EXPECT_EQ(field.Script().GlideHeight(), probe.Height) << c.Angle;
            EXPECT_EQ(field.Counter(), --counter) << c.Angle;
            EXPECT_EQ(field.WalkStart(), start) << c.Angle;
        }
        field.Place(0, target[0], target[1], target[2]);
        ASSERT_EQ(field.Frame(), "") << c.Angle;
        EXPECT_EQ(field.Word(0x90), 1) << c.Angle;
        EXPECT_EQ(field.Phase(), 0u) << c.Angle;
        EXPECT_EQ(field.Counter(), IdleWaitCounter) << c.Angle;
    }
}

TEST(FieldGlideOpcodesTest, GlideToActorFollowsTheActorToWithinBothReaches)
{
    // Actor 1 at (64.5, 99, 0), reaches 2 and 3: the reach is 5, so with the margin of 8 the glide ends
    // within 14. The target's height is the operand, not the actor's.
    FGlideField field(MainGlide("GlideToActor", {1, Imm(0)}));
    field.Script(0).SetCollisionSize(3, 2);
    field.Script(1).SetCollisionSize(3, 3);
    field.Place(1, 64, 99, 0);
    field.Script(1).SetPosition(0, 64 * Unit + Unit / 2);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(field.Phase(), 2u);
    EXPECT_EQ(field.WalkStart(), (FTriple{64, 99, 0}));
    EXPECT_EQ(field.Velocity(), (FTriple{4 * Unit, 0, 0}));
    EXPECT_EQ(field.Script().GlideHeight(), 0);
    // The actor's point is taken again on every execution.
    for (const std::int32_t x : {15, 14})
    {
        field.Place(1, x, 99, 0);
        ASSERT_EQ(field.Frame(), "") << x;
        EXPECT_EQ(field.WalkStart(), (FTriple{x, 99, 0})) << x;
        EXPECT_EQ(field.Word(0x90), x == 14 ? 1 : 0) << x;
    }
    EXPECT_EQ(field.Phase(), 0u);

    // Straight under the actor, 64 below the operand's height: a climb of 4, not toward the actor's y.
    FGlideField under(Instruction("GlideToActor", {1, Imm(-64)}));
    under.Place(1, 0, 99, 0);
    EXPECT_EQ(under.Step(), std::nullopt);
    EXPECT_EQ(under.Script().Pc(), 0);
    EXPECT_EQ(under.Velocity(), (FTriple{0, 0, 0}));
    EXPECT_EQ(under.Script().GlideHeight(), -4);
}

TEST(FieldGlideOpcodesTest, TheActorOperandIsAPlainIndexBeforeTheStepResolvesIt)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t PartySlot0;
    };
    // 251 to 255 name no actor of two in the preparation, whoever the party slots hold: fault 3 with the
    // byte, the step not taken (the sprite's speed stays).
    const FCase cases[] = {
        {"255, party slot 0 empty", "GlideToActor", {255, Imm(0)}, NoPartyMember},
        {"255, party slot 0 holding actor 1", "GlideToActor", {255, Imm(0)}, 1},
        {"251, the running actor's code", "GlideToActor", {251, Imm(0)}, 1},
        {"the timed form", "GlideToActorTimed", {255, Imm(0), Imm(5)}, 1},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction(c.Mnemonic, c.Operands));
        field.State().PartyActors[0] = c.PartySlot0;
        field.Script().SetWalkStart(0, 77);
        field.Sprite().Speed = 0x1234;
        const std::int32_t code = static_cast<std::int32_t>(c.Operands[0].Value);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        EXPECT_EQ(field.State().Fault.Kind, 3) << c.Name;
        EXPECT_EQ(field.State().Fault.Argument, code) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.Phase(), 2u) << c.Name;
        EXPECT_EQ(field.Script().WalkStart(0), 77) << c.Name;
        EXPECT_EQ(field.Sprite().Speed, 0x1234) << c.Name;
        EXPECT_EQ(field.Velocity(), Untouched) << c.Name;
    }

    // With 254 actors, 253 passes the preparation (actor 253's point) and the step resolves it to party
    // slot 2, empty: the glide ends at once and nothing else changes but the slot's phase and counter,
    // cleared as at the end of every glide.
    FGlideField many(Instruction("GlideToActorTimed", {253, Imm(0), Imm(5)}), 254);
    many.Place(253, 40, 0, 0);
    EXPECT_EQ(many.Step(), std::nullopt);
    EXPECT_EQ(many.Script().Pc(), 7);
    EXPECT_EQ(many.WalkStart(), (FTriple{40, 0, 0}));
    EXPECT_EQ(many.Velocity(), Untouched);
    EXPECT_EQ(many.Script().Facing(), 0x0456);
    EXPECT_EQ(many.Script().GlideHeight(), UntouchedHeight);
    EXPECT_EQ(many.Script().ControlFlags(), 0u);
    EXPECT_EQ(many.Phase(), 0u);
    EXPECT_EQ(many.Counter(), IdleWaitCounter);
    EXPECT_EQ(many.Sprite().Speed, 0x40000);
}

TEST(FieldGlideOpcodesTest, FaultsLeaveThePcOnTheInstructionAndTheActorUnmoved)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        bool Sprite;
        std::uint8_t Kind;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"no sprite", "GlideTo", {Imm(64), Imm(0), Imm(0)}, false, 23, 0},
        {"no sprite, timed", "GlideToTimed", {Imm(64), Imm(0), Imm(0), Imm(3)}, false, 23, 0},
        {"no sprite, by", "GlideBy", {Imm(64), Imm(0), Imm(0)}, false, 23, 0},
        {"no sprite, by, timed", "GlideByTimed", {Imm(64), Imm(0), Imm(0), Imm(3)}, false, 23, 0},
        {"no sprite, toward an actor", "GlideToActor", {1, Imm(0)}, false, 23, 0},
        {"no sprite, toward an actor, timed", "GlideToActorTimed", {1, Imm(0), Imm(3)}, false, 23, 0},
        {"no sprite, in a direction", "GlideDirectionTimed", {Imm(0), Imm(0), Imm(3)}, false, 23, 0},
        {"an actor without a script state", "GlideToActor", {9, Imm(0)}, true, 3, 9},
        {"a variable past the variables", "GlideBy", {Imm(0), Imm(0), Var(0x1000)}, true, 4, 0x1000},
        {"frames past the variables", "GlideToTimed", {Imm(0), Imm(0), Imm(0), Var(0x1002)}, true, 4, 0x1002},
        {"an angle past the variables",
         "GlideDirectionTimed",
         {Var(0x7FFE), Imm(0), Imm(3)},
         true,
         4,
         0x7FFE},
    };
    for (const FCase& c : cases)
    {
        FGlideField field(Instruction(c.Mnemonic, c.Operands), 2, c.Sprite);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.State().Fault.Kind, c.Kind) << c.Name;
        EXPECT_EQ(field.State().Fault.Argument, c.Argument) << c.Name;
        EXPECT_EQ(field.Velocity(), Untouched) << c.Name;
        EXPECT_EQ(field.Script().GlideHeight(), UntouchedHeight) << c.Name;
        EXPECT_EQ(field.Script().Facing(), 0x0456) << c.Name;
    }
}

TEST(FieldGlideOpcodesTest, AGlideThatAnUrgentSlotInterruptsResumesWithItsStartAndCounter)
{
    // The main loop glides by 64 along +x for 5 frames from (10, 3, -5); after one frame an urgent
    // script (level 2) glides toward (-64, 3, -5) for 1 frame and ends. The main glide resumes with its
    // start and counter, while the actor has been moved about.
    Support::FScriptAssembler code;
    code.Bind("main")
        .Emit("GlideByTimed", {Imm(64), Imm(0), Imm(0), Imm(5)})
        .Emit("SetVar", {Var(0x90), Imm(1)})
        .Emit("Hang")
        .Bind("urgent")
        .Emit("GlideToTimed", {Imm(-64), Imm(-5), Imm(3), Imm(1)})
        .Emit("SetVar", {Var(0xA0), Imm(1)})
        .Emit("End");
    FGlideField field(code);
    struct FFrame
    {
        std::int32_t X;            // where the actor is placed before the frame
        std::uint16_t MainCounter; // slot 0 after the frame
        std::uint16_t Facing;
        bool UrgentDone, MainDone;
    };
    const FFrame frames[] = {
        {10, 4, 0x8000, false, false}, // the main glide: the start (10, 3, -5), the target (74, 3, -5)
        {20, 4, 0x8800, false, false}, // the urgent glide: a step toward -x
        {30, 4, 0x8800, true, false},  // its last frame: at rest along -x
        {42, 3, 0x8000, true, false},  // the main glide again, 32 short of its target
        {66, IdleWaitCounter, 0x8000, true, true}, // 8 short: there
    };
    int frame = 0;
    for (const FFrame& f : frames)
    {
        ++frame;
        if (frame == 2)
        {
            ASSERT_TRUE(field.State().StartActorScript(0, 5, 2));
        }
        field.Place(0, f.X, 3, -5);
        ASSERT_EQ(field.Frame(), "") << frame;
        EXPECT_EQ(field.Counter(0), f.MainCounter) << frame;
        EXPECT_EQ(field.Script().Facing(), f.Facing) << frame;
        EXPECT_EQ(field.WalkStart(), (FTriple{10, 3, -5})) << frame;
        EXPECT_EQ(field.Word(0xA0), f.UrgentDone ? 1 : 0) << frame;
        EXPECT_EQ(field.Word(0x90), f.MainDone ? 1 : 0) << frame;
    }
    EXPECT_EQ(field.Phase(0), 0u);
    EXPECT_EQ(field.Counter(1), IdleWaitCounter);
}

} // namespace
} // namespace Varnoth
