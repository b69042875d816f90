// Battle sequence opcodes of the show, the camera, palettes and the stage: the show's calls (7, 60, 63), the
// video-memory copy (26), palette animations (27, 28), targets from the floor, the camera presets and the
// gear places (83, 89, 90, 96), the battle camera's framing and the model camera's reset, snap and wait (15,
// 104-106) and the model camera's tracks (101-103).

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/SequenceSharedOps.h"

#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battledraw/SequenceRunFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace Op = Support::SequenceOpcode;

using FAsm = Support::FSequenceAssembler;
using Support::ObjectsFault;
using Support::OperandBytes;

// The slot of the object that runs the code under test. Expected values with a 3 for a followed
// object mean this one.
constexpr std::int32_t Self = 3;
// Byte offsets into the stage's record. A camera preset is 12 bytes, two points of three 16-bit
// values, so preset 2 starts at 1,148 + 24 = 1,172. A gear place is 8 bytes, so place 2 starts at
// 256 + 16 = 272. The scale is one 16-bit value in which 4,096 stands for 1.
constexpr std::size_t FirstCameraPresetField = 1148;
constexpr std::size_t FirstGearPlaceField = 256;
constexpr std::size_t CameraScaleField = 836;

// The objects over the test stage (linked, its record cut to the fixed part), a pool of camera tracks and
// the test arctangent table; object 3 runs the code under test.
struct FStageOps : Support::FSequenceRunFixture
{
    FStageOps()
    {
        // The objects hold plain pointers to the fixture's members, and a case can set one to null
        // to play a missing stage, camera or host.
        Objects.Stage = &Stage;
        // With the record no longer than its fixed part, preset 200 and gear place 200 fall
        // outside it, which the fault cases rely on, while the places written by the other cases
        // fit.
        Stage.Record.Bytes.resize(FBattleStageRecord::MinimumBytes);
        Objects.Tracks.Reset(16, false);
        Objects.ArctangentTable = &Arctangents;
    }

    // Object 3 with the code and a parking word after it; `before` prepares it, then its start runs the code.
    // Answers the parking word's position.
    std::int64_t StartOn3(const FAsm& code, const std::function<void(FStageOps&, FBattleObject&)>& before)
    {
        // Works on a copy, so the case's own code stays as written and can be used again.
        FAsm parked = code;
        // Taken before the parking word is appended, so it is that word's own position. A handler
        // that steps over too few or too many operands leaves the object somewhere else.
        const std::int64_t end = parked.Position();
        parked.Op(Op::Halt);
        FBattleObject& self = MakeSlot(Self, AddPack({parked}));
        // Runs once the object exists and before its first step, the one moment when a case can
        // still alter the object, the rules or the links that the code will see. It may be null.
        if (before)
            before(*this, self);
        Start(Self);
        return end;
    }

    // Goes from the camera's track slot through its handle into the pool. A null answer means that
    // no track runs in that slot.
    const FModelTrack* CameraTrack(std::size_t track)
    {
        return Objects.Tracks.At(Objects.ModelCamera.Tracks[track]);
    }

    void WritePreset(std::size_t preset, const FShortVector& first, const FShortVector& second)
    {
        const std::array<std::int16_t, 6> values{first.X, first.Y, first.Z, second.X, second.Y, second.Z};
        // Writes both points without a gap: for preset 2 the first goes to 1,172, 1,174 and 1,176,
        // the second to 1,178, 1,180 and 1,182. The record must already have its size, and the
        // preset must lie inside it.
        for (std::size_t k = 0; k < values.size(); ++k)
            Support::WriteStageI16(Stage.Record.Bytes, FirstCameraPresetField + 12 * preset + 2 * k,
                                   values[k]);
    }

    // Members are initialised before the constructor's body runs, so its address is valid when the
    // constructor links it.
    FArctangentTable Arctangents = Support::MakeTestArctangentTable();
};

using FPrepare = std::function<void(FStageOps&, FBattleObject&)>;
using FCheck = std::function<void(FStageOps&, FBattleObject&)>;

// A case runs its code on object 3 of a new fixture; without a fault the run must have gone on past the
// code's operands to the parking word.
struct FCase
{
    const char* Name;
    FAsm Code;
    // May be null when the plain fixture will do.
    FPrepare Before;
    // Also runs after an expected fault, which is how a case shows what a failing opcode has still
    // done or left alone.
    FCheck Check;
    // The text without the wrapping that ObjectsFault puts around it; nullopt demands a run
    // without a fault.
    std::optional<std::string> Fault = std::nullopt;
};

void RunCases(const std::vector<FCase>& cases)
{
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new fixture for each case, so tracks, host calls and faults of one case cannot reach
        // the next.
        FStageOps f;
        const std::int64_t end = f.StartOn3(c.Code, c.Before);
        // After a fault only the text is compared here; where the object stopped is not checked.
        if (c.Fault)
            EXPECT_EQ(f.Objects.Fault(), ObjectsFault(*c.Fault));
        else
        {
            EXPECT_EQ(f.Objects.Fault(), std::nullopt);
            EXPECT_EQ(f.Where(Self), end);
        }
        if (c.Check)
            c.Check(f, f.Slot(Self));
    }
}

// The number is that of a host call, not of an object. The calls come in the order they were made,
// so comparing the whole list also catches an extra, missing or swapped call.
std::vector<std::vector<std::int64_t>> ArgsOf(const FStageOps& f, std::int32_t slot)
{
    std::vector<std::vector<std::int64_t>> args;
    for (const Support::FRecordedHostCall& call : f.Host.CallsOf(slot))
        args.push_back(call.Args);
    return args;
}

TEST(BattleStageOps, TheFamilyFillsItsSlotsAnd101And102ShareOneHandler)
{
    FBattleSequenceTable table;
    AddBattleStageOps(table);
    EXPECT_TRUE(table.Misassigned.empty());
    const std::vector<std::uint8_t> family{7,  15, 26,  27,  28,  60,  63,  83, 89,
                                           90, 96, 101, 102, 103, 104, 105, 106};
    // The count and the loop work together: 17 filled entries, and each of these 17 opcodes among
    // them, leave no room for a handler on a foreign opcode.
    EXPECT_EQ(table.Filled.count(), family.size());
    for (const std::uint8_t opcode : family)
        EXPECT_NE(table.At(opcode), nullptr) << int{opcode};
    // One handler for both means that it has to tell the eye from the target by the opcode it was
    // called for.
    EXPECT_EQ(table.At(101), table.At(102));
}

TEST(BattleStageOps, ShowCallsReachTheHost)
{
    const std::vector<FCase> cases = {
        {"7 calls the spare slot", FAsm().Op(Op::HostNoOp), nullptr,
         [](FStageOps& f, FBattleObject&) { EXPECT_EQ(f.Host.CallsOf(31).size(), 1u); }},
        {"60 fades an effect of the show's set", FAsm().Op(Op::PlaySoundEffect, 0, {OperandBytes(5, 30)}),
         [](FStageOps& f, FBattleObject&) { f.Host.SoundBase = 0x40; },
         [](FStageOps& f, FBattleObject&)
         {
             // The effect's number is the show's base plus the first operand byte, 0x40 + 5 =
             // 0x45, and the second byte, 30, is passed on. Host call 17 must be made once as
             // well.
             EXPECT_EQ(f.Host.CallsOf(17).size(), 1u);
             EXPECT_EQ(ArgsOf(f, 21), (std::vector<std::vector<std::int64_t>>{{0x45, 0, 30}}));
         }},
        {"60 fades an effect of the object's own set",
         FAsm().Op(Op::PlaySoundEffect, 2, {OperandBytes(255, 2)}),
         [](FStageOps&, FBattleObject& self)
         {
             // The object's own set counts only while its present flag is on, so a case for byte 2
             // has to set both fields.
             self.ExtensionEffectSetPresent = 1;
             self.ExtensionEffectSet = 0x8001;
         },
         [](FStageOps& f, FBattleObject&)
         {
             // The set's number goes into the upper 16 bits: 0x8001 becomes 0x80010000, which is
             // negative as a signed 32-bit value. The effect's 255 is added to that negative base,
             // giving -2,147,417,857.
             const std::int64_t base = static_cast<std::int32_t>(0x80010000u);
             EXPECT_EQ(ArgsOf(f, 21), (std::vector<std::vector<std::int64_t>>{{base + 255, 0, 2}}));
         }},
        {"60 of a set the object lacks plays nothing",
         FAsm().Op(Op::PlaySoundEffect, 1, {OperandBytes(5, 30)}), nullptr,
         [](FStageOps& f, FBattleObject&) { EXPECT_TRUE(f.Host.CallsOf(21).empty()); },
         "object 3 plays sound set 1, which it has none of"},
        {"63 shows the numbers and frees the camera", FAsm().Op(Op::HostCall2),
         [](FStageOps& f, FBattleObject&) { f.Rules->CameraBusy = 1; },
         [](FStageOps& f, FBattleObject&)
         {
             // Two effects of one opcode: the host call for the numbers and the cleared busy flag.
             // A later case shows that the flag is cleared even when the host is missing.
             EXPECT_EQ(f.Host.CallsOf(2).size(), 1u);
             EXPECT_EQ(f.Rules->CameraBusy, 0);
         }},
    };
    RunCases(cases);
}

TEST(BattleStageOps, ShowCallsWithoutTheHostFaultAndCallNothing)
{
    const auto noHost = [](FStageOps& f, FBattleObject&) { f.Objects.Host = nullptr; };
    const std::vector<FCase> cases = {
        {"7", FAsm().Op(Op::HostNoOp), noHost, nullptr,
         "a sequence calls the show's spare slot without the host"},
        {"26", FAsm().Op(Op::QueueRectCopy, 0, {1, 2, 3, 4, 5, 6}), noHost, nullptr,
         "a sequence copies video memory without the host"},
        {"60 of the object's own set", FAsm().Op(Op::PlaySoundEffect, 2, {5}),
         [](FStageOps& f, FBattleObject& self)
         {
             // Without the present flag the opcode would fail for want of the set, and the missing
             // host would not be what is tested.
             f.Objects.Host = nullptr;
             self.ExtensionEffectSetPresent = 1;
         },
         nullptr, "object 3 plays a sound effect without the host"},
        {"63 still frees the camera", FAsm().Op(Op::HostCall2),
         [](FStageOps& f, FBattleObject&)
         {
             f.Objects.Host = nullptr;
             f.Rules->CameraBusy = 1;
         },
         [](FStageOps& f, FBattleObject&) { EXPECT_EQ(f.Rules->CameraBusy, 0); },
         "a sequence shows the performance's numbers without the host"},
    };
    // Runs its own loop instead of RunCases because each case must also leave the recorder empty.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageOps f;
        f.StartOn3(c.Code, c.Before);
        // Each case of this table names a fault, so the optional can be dereferenced.
        EXPECT_EQ(f.Objects.Fault(), ObjectsFault(*c.Fault));
        // Removing the link does not destroy the recorder; it stays in the fixture and can still
        // show that nothing was called.
        EXPECT_TRUE(f.Host.Calls.empty());
        if (c.Check)
            c.Check(f, f.Slot(Self));
    }
}

TEST(BattleStageOps, RectCopiesRoundTheWidthUpAndCountFromTheScreenPlace)
{
    using FArgs = std::vector<std::vector<std::int64_t>>;
    // The first two values are the screen place and the last two the palette place. 900 and 901
    // would show up in the arguments if the copy moved by the wrong pair.
    const auto place = [](std::int16_t x, std::int16_t y) {
        return [=](FStageOps&, FBattleObject& self) { self.Placement = {x, y, 900, 901}; };
    };
    // Calls holds the host's arguments in order: source x and y, width, height, target x and y.
    // The opcode's words have another order, with both places first and the size last.
    const struct
    {
        const char* Name;
        std::uint8_t Byte;
        std::int16_t Width;
        FPrepare Before;
        FArgs Calls;
    } cases[] = {
        {"an odd width rounds up", 0, 5, nullptr, {{10, 20, 6, 7, 30, 40}}},
        {"an even width stays", 0, 4, nullptr, {{10, 20, 4, 7, 30, 40}}},
        {"a negative width halves toward zero", 0, -5, nullptr, {{10, 20, -4, 7, 30, 40}}},
        {"absolute places ignore the screen place", 0, 4, place(-1, 0), {{10, 20, 4, 7, 30, 40}}},
        {"relative places move by the screen place", 1, 4, place(100, 50), {{110, 70, 4, 7, 130, 90}}},
        {"relative places wrap in 16 bits", 1, 4, place(32760, 0), {{-32766, 20, 4, 7, -32746, 40}}},
        {"an object off the screen copies nothing", 1, 4, place(-1, 50), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageOps f;
        const std::int64_t end =
            f.StartOn3(FAsm().Op(Op::QueueRectCopy, c.Byte, {10, 20, 30, 40, c.Width, 7}), c.Before);
        // A copy that is left out because the object is off the screen is no fault, and the code
        // still goes on behind the operands.
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(f.Where(Self), end);
        EXPECT_EQ(ArgsOf(f, 24), c.Calls);
    }
}

// Opcode 27 on entry b: w1 = (colour row, kind | 0x80 relative), w2 = (flags, curve source), then w3-w15.
FAsm PaletteStart(std::uint8_t entry, std::uint8_t row, std::uint8_t kind, std::uint8_t flags,
                  std::uint8_t curve, std::int16_t width = 5)
{
    // Words 3 to 5 describe the first source and 6 to 8 the second; then come the rectangle's x
    // and y, width, rows, speed, divisor and base level. The low half of flags says how the first
    // source is made and the high half the second: 1 reads a rectangle from video memory, 2 makes
    // one colour from the three values, 0 asks for no source.
    return FAsm().Op(Op::StartPaletteAnimation, entry,
                     {OperandBytes(row, kind), OperandBytes(flags, curve), 11, 12, 13, 21, 22, 23, 300, 400,
                      width, 2, 70, 80, 90});
}

TEST(BattleStageOps, PaletteAnimationsStartFromTheirDescriptor)
{
    // The opcode fills entries that already exist and does not add any, so a case has to size the
    // list first.
    const auto entries = [](std::size_t n)
    { return [=](FStageOps&, FBattleObject& self) { self.ClutAnimations.resize(n); }; };
    const auto placed = [](FStageOps&, FBattleObject& self)
    {
        self.ClutAnimations.resize(2);
        // The palette place is the second pair. The zeros in front would leave the coordinates
        // unmoved if the screen place were used instead.
        self.Placement = {0, 0, 1000, 2000};
    };
    const std::vector<FCase> cases = {
        {"a fade of the first source from video memory", PaletteStart(1, 0, 0, 0x01, 2), entries(2),
         [](FStageOps& f, FBattleObject& self)
         {
             // Entry 1 is started, so entry 0 must stay idle. The read starts at the source's x
             // and y, 11 and 12, with the rounded width 6 and 2 rows; the last argument, 12, is 6
             // x 2. The source's third word, 13, plays no part in a rectangle.
             const FClutAnimation& a = self.ClutAnimations[1];
             EXPECT_EQ(a.Active, 1);
             EXPECT_EQ(a.Kind, 0);
             EXPECT_EQ(a.Link, 0);
             EXPECT_EQ(a.X, 300);
             EXPECT_EQ(a.Y, 400);
             EXPECT_EQ(a.Width, 6); // rounded up to even
             EXPECT_EQ(a.Rows, 2);
             EXPECT_EQ(a.Speed, 70);
             EXPECT_EQ(a.Divisor, 80);
             EXPECT_EQ(a.BaseLevel, 90);
             EXPECT_EQ(a.Curve, 2);
             EXPECT_EQ(a.MatrixFeed, 0);
             EXPECT_EQ(a.HasFirst, 1);
             EXPECT_EQ(a.HasOutput, 1);
             EXPECT_EQ(self.ClutAnimations[0].Active, 0);
             EXPECT_EQ(ArgsOf(f, 25), (std::vector<std::vector<std::int64_t>>{{11, 12, 6, 2, 12}}));
         }},
        {"a blend of two sources", PaletteStart(0, 255, 1, 0x11, 3), entries(1),
         [](FStageOps& f, FBattleObject& self)
         {
             // Colour row 255 links to nothing. Flags 0x11 ask for both sources from video memory,
             // and the first is read before the second.
             const FClutAnimation& a = self.ClutAnimations[0];
             EXPECT_EQ(a.Kind, 1);
             EXPECT_EQ(a.Link, ClutLinkNone);
             EXPECT_EQ(a.Curve, 3);
             EXPECT_EQ(ArgsOf(f, 25),
                       (std::vector<std::vector<std::int64_t>>{{11, 12, 6, 2, 12}, {21, 22, 6, 2, 12}}));
         }},
        {"a colour row past the list links nothing; curve codes past 3 give 0", PaletteStart(0, 2, 0, 0, 4),
         entries(2),
         [](FStageOps&, FBattleObject& self)
         {
             EXPECT_EQ(self.ClutAnimations[0].Link, ClutLinkNone);
             EXPECT_EQ(self.ClutAnimations[0].Curve, 0);
         }},
        {"a matrix kind feeds the matrix", PaletteStart(0, 255, 4, 0, 1, 1), entries(1),
         [](FStageOps&, FBattleObject& self)
         {
             // Kind 4 keeps the odd width 1 as given, where kind 0 made 6 out of 5. Flags of 0 ask
             // for no source.
             EXPECT_EQ(self.ClutAnimations[0].Kind, 4);
             EXPECT_EQ(self.ClutAnimations[0].MatrixFeed, 1);
             EXPECT_EQ(self.ClutAnimations[0].Width, 1);
         }},
        {"relative: the rectangle and the rectangle sources move by the palette place",
         PaletteStart(0, 255, 0x81, 0x11, 0), placed,
         [](FStageOps& f, FBattleObject& self)
         {
             // The animation's rectangle moves from (300, 400) by (1000, 2000), and each source
             // rectangle by the same amount: (11, 12) becomes (1011, 2012). Sizes do not move.
             EXPECT_EQ(self.ClutAnimations[0].X, 1300);
             EXPECT_EQ(self.ClutAnimations[0].Y, 2400);
             EXPECT_EQ(ArgsOf(f, 25), (std::vector<std::vector<std::int64_t>>{{1011, 2012, 6, 2, 12},
                                                                              {1021, 2022, 6, 2, 12}}));
         }},
        {"relative: sources of other kinds stay", PaletteStart(0, 255, 0x81, 0x22, 0), placed,
         [](FStageOps&, FBattleObject& self)
         {
             // One colour of the three values, unmoved: (13 << 10) | (12 << 5) | 11.
             EXPECT_EQ(self.ClutAnimations[0].X, 1300);
             // The three values pack as 5-bit fields with the first one lowest: 13,312 + 384 + 11
             // = 13,707. Adding the palette place would turn a colour into another one, so
             // relative mode must leave these values alone.
             EXPECT_EQ(self.ClutAnimations[0].FirstColours.front(), (13 << 10) | (12 << 5) | 11);
             EXPECT_EQ(self.ClutAnimations[0].SecondColours.front(), (23 << 10) | (22 << 5) | 21);
         }},
        {"relative without a place starts nothing", PaletteStart(0, 255, 0x80, 0x01, 0), entries(1),
         [](FStageOps& f, FBattleObject& self)
         {
             // The refusal must come before the sources are fetched, so no read reaches the host
             // although the flags ask for one. It is not a fault either, and the code goes on.
             EXPECT_EQ(self.ClutAnimations[0].Active, 0);
             EXPECT_TRUE(f.Host.CallsOf(25).empty());
         }},
        {"an entry past the list starts nothing", PaletteStart(2, 255, 0, 0x01, 0), entries(2),
         [](FStageOps& f, FBattleObject& self)
         {
             // A sum of 0 shows that neither entry was started. Entry 2 of a list of 2 is just
             // past its end and is passed over without a fault.
             EXPECT_EQ(self.ClutAnimations[0].Active + self.ClutAnimations[1].Active, 0);
             EXPECT_TRUE(f.Host.CallsOf(25).empty());
         }},
        {"28 stops the entry", PaletteStart(0, 255, 0, 0, 0).Op(Op::StopPaletteAnimation, 0), entries(1),
         [](FStageOps&, FBattleObject& self) { EXPECT_EQ(self.ClutAnimations[0].Active, 0); }},
        {"28 past the list does nothing", PaletteStart(0, 255, 0, 0, 0).Op(Op::StopPaletteAnimation, 1),
         entries(1), [](FStageOps&, FBattleObject& self) { EXPECT_EQ(self.ClutAnimations[0].Active, 1); }},
    };
    RunCases(cases);
}

TEST(BattleStageOps, TargetsComeFromTheFloorTheCameraPresetsAndTheGearPlaces)
{
    // The lambda copies the expected point, because it is called from RunCases long after this
    // helper has returned.
    const auto target = [](FShortVector expected)
    { return [=](FStageOps&, FBattleObject& self) { EXPECT_EQ(self.TargetPoint, expected); }; };
    const auto onFloor = [](std::int16_t x, std::int16_t z)
    {
        return [=](FStageOps& f, FBattleObject& self)
        {
            // The grid lies at height -300 and is 2 cells of 100 wide and deep, so (50, 150) is on
            // it and x = 500 is beside it. The starting height of 55 has to disappear in both
            // cases: it becomes -300 on the floor and 0 off it.
            const Support::FStageFloorBuilder grid = Support::MakeGridFloor(2, 2, 100, -300);
            f.Floor.Assign(grid.Vertices, grid.Triangles);
            self.TargetPoint = {x, 55, z};
        };
    };
    const auto presets = [](FStageOps& f, FBattleObject& self)
    {
        f.WritePreset(2, {1, 2, 3}, {4, 5, 6});
        self.TargetPoint = {9, 9, 9};
        // Something to lose: the check for opcode 89 expects this field to be 0 afterwards.
        self.Sequence.FollowedObject = 4;
    };
    const auto gearPlace = [](std::uint8_t index, std::array<std::int16_t, 4> words)
    {
        return [=](FStageOps& f, FBattleObject& self)
        {
            // The opcode has no operand for the place; it takes the number from the running
            // object's slot record in the rules.
            f.Rules->Slots[Self].Cell = index;
            for (std::size_t k = 0; k < words.size(); ++k)
                Support::WriteStageI16(f.Stage.Record.Bytes, FirstGearPlaceField + 8 * index + 2 * k,
                                       words[k]);
            self.TargetPoint = {9, 9, 9};
        };
    };
    // Opcode 96 reads its four words as x, z, x, z and halves the two unsigned sums. For -2 and 2
    // that is (65,534 + 2) / 2 = 32,768, stored as -32,768; for -32,768 and 0 it is 32,768 / 2 =
    // 16,384. In the last case x is (100 + 301) / 2 = 200, rounded down, and z is (7 + 65,529) / 2
    // = 32,768. A signed average would give 0 there.
    const std::vector<FCase> cases = {
        {"83 onto the floor", FAsm().Op(Op::TargetToFloor), onFloor(50, 150), target({50, -300, 150})},
        {"83 off the floor is height 0", FAsm().Op(Op::TargetToFloor), onFloor(500, 150),
         target({500, 0, 150})},
        {"89 the preset's second point", FAsm().Op(Op::TargetCameraPresetB, 2), presets,
         [](FStageOps&, FBattleObject& self)
         {
             EXPECT_EQ(self.TargetPoint, (FShortVector{4, 5, 6}));
             EXPECT_EQ(self.Sequence.FollowedObject, 0);
         }},
        {"90 the preset's first point", FAsm().Op(Op::TargetCameraPresetA, 2), presets, target({1, 2, 3})},
        {"96 halves the unsigned sums", FAsm().Op(Op::TargetGearPlace), gearPlace(2, {-2, -32768, 2, 0}),
         target({-32768, 0, 16384})},
        {"96 of small places", FAsm().Op(Op::TargetGearPlace), gearPlace(0, {100, 7, 301, -7}),
         target({200, 0, -32768})},
    };
    RunCases(cases);
}

TEST(BattleStageOps, TargetReadsPastTheStageFaultAndLeaveTheTarget)
{
    // The target must keep the 9s set beforehand: a failed read may not leave a half-written
    // point.
    const auto keep = [](FStageOps&, FBattleObject& self) {
        EXPECT_EQ(self.TargetPoint, (FShortVector{9, 9, 9}));
    };
    const auto prepare = [](std::function<void(FStageOps&)> more)
    {
        return [=](FStageOps& f, FBattleObject& self)
        {
            self.TargetPoint = {9, 9, 9};
            // Calling an empty std::function throws, so a case that needs no further change passes
            // null and is caught here.
            if (more)
                more(f);
        };
    };
    const auto noStage = prepare([](FStageOps& f) { f.Objects.Stage = nullptr; });
    // Preset 200 would start at 1,148 + 2,400 = 3,548 and gear place 200 at 256 + 1,600 = 1,856,
    // both behind the fixed part to which the fixture cuts the record.
    const std::vector<FCase> cases = {
        {"89 past the record", FAsm().Op(Op::TargetCameraPresetB, 200), prepare(nullptr), keep,
         "a sequence reads camera preset 200, past the stage's record"},
        {"90 without the stage", FAsm().Op(Op::TargetCameraPresetA, 1), noStage, keep,
         "a sequence reads camera preset 1 without the stage"},
        {"96 past the record", FAsm().Op(Op::TargetGearPlace),
         prepare([](FStageOps& f) { f.Rules->Slots[Self].Cell = 200; }), keep,
         "a sequence reads gear place 200, past the stage's record"},
        {"96 without the stage", FAsm().Op(Op::TargetGearPlace),
         prepare(
             [](FStageOps& f)
             {
                 // A place inside the record, so the missing stage is the one thing left to
                 // refuse. The number also appears in the fault's text.
                 f.Objects.Stage = nullptr;
                 f.Rules->Slots[Self].Cell = 0;
             }),
         keep, "a sequence reads gear place 0 without the stage"},
        {"83 without the floor", FAsm().Op(Op::TargetToFloor),
         prepare([](FStageOps& f) { f.Objects.Floor = nullptr; }), keep,
         "a sequence puts its target on the floor without the floor"},
    };
    RunCases(cases);
}

TEST(BattleStageOps, TheGearPlaceOfAnObjectPastTheSlotRecordsEndsTheHandler)
{
    FStageOps f;
    FAsm code;
    code.Op(Op::TargetGearPlace).Op(Op::Halt);
    // Uses slot 12 directly, since StartOn3 is bound to slot 3. The slot can hold an object but
    // has no slot record in the rules, so the place's number cannot be looked up.
    FBattleObject& self = f.MakeSlot(12, f.AddPack({code}));
    self.TargetPoint = {9, 9, 9};
    f.Start(12);
    EXPECT_EQ(f.Objects.Fault(),
              ObjectsFault("the objects read the gear place of slot 12, past the slot records"));
    EXPECT_EQ(self.TargetPoint, (FShortVector{9, 9, 9}));
}

TEST(BattleStageOps, ResumingTheFramingAndResettingTheModelCamera)
{
    // A model camera at work: a track running, mode 3, a watched tag, a snap pending and channels set.
    const auto busyCamera = [](FStageOps& f, FBattleObject&)
    {
        // Track 4 in mode 1 with tag 9, the tag that is also being watched, and a duration of 10.
        // Each field below differs from what a reset leaves, so a reset that misses one of them
        // shows.
        f.Objects.StartCameraTrack(4, 1, 9, {1, 2, 3, 4, 5, 6}, 10);
        FObjectCameraState& camera = f.Objects.ModelCamera;
        camera.Mode = 3;
        camera.WatchedTag = 9;
        camera.Snap = 1;
        camera.Channels = {1, 2, 3, 4, 5, 6, 7};
        // The model camera's yaws are worked out from these two points, so they are set in the
        // cases that remove the rules as well.
        f.Camera.Eye = {100, 0, 100};
        f.Camera.Target = {0, 50, 0};
    };
    // Goes through the camera's nine track slots, so a stray track is found as well as the one
    // that was started.
    const auto released = [](FStageOps& f)
    {
        for (std::size_t t = 0; t < 9; ++t)
            EXPECT_EQ(f.CameraTrack(t), nullptr) << t;
    };
    const std::vector<FCase> cases = {
        {"15 frames again and stops the model camera", FAsm().Op(Op::ResumeCameraFraming), busyCamera,
         [&](FStageOps& f, FBattleObject&)
         {
             // Opcode 15 ends the tracks and clears the mode, but it is no full reset: the watched
             // tag keeps its 9, where opcode 104 sets it to 255.
             released(f);
             EXPECT_EQ(f.Objects.ModelCamera.Mode, 0);
             EXPECT_EQ(f.Camera.Mode, BattleCameraMode::Framing);
             EXPECT_EQ(f.Objects.ModelCamera.WatchedTag, 9);
         }},
        {"104 takes the camera over where it stands", FAsm().Op(Op::CameraReset), busyCamera,
         [&](FStageOps& f, FBattleObject&)
         {
             // Of the seven channels only the two yaws get a value, both from the eye's direction
             // to the target; the other five start at 0.
             released(f);
             const FObjectCameraState& camera = f.Objects.ModelCamera;
             EXPECT_EQ(camera.Mode, 1);
             EXPECT_EQ(camera.WatchedTag, 255);
             EXPECT_EQ(camera.Snap, 0);
             // The eye looks along (-100, -100): -1536, in 12 bits 2560.
             EXPECT_EQ(camera.Channels, (std::array<std::int16_t, 7>{2560, 2560, 0, 0, 0, 0, 0}));
             EXPECT_EQ(f.Camera.Mode, BattleCameraMode::Frozen);
         }},
        {"104 while the rules hold the camera only frees it", FAsm().Op(Op::CameraReset),
         [&](FStageOps& f, FBattleObject& self)
         {
             busyCamera(f, self);
             // With the busy flag set, opcode 104 does one thing, clearing it. The check goes
             // through the track, mode, tag and channels to show that none of them was touched.
             f.Rules->CameraBusy = 1;
         },
         [](FStageOps& f, FBattleObject&)
         {
             EXPECT_EQ(f.Rules->CameraBusy, 0);
             EXPECT_NE(f.CameraTrack(4), nullptr);
             const FObjectCameraState& camera = f.Objects.ModelCamera;
             EXPECT_EQ(camera.Mode, 3);
             EXPECT_EQ(camera.WatchedTag, 9);
             EXPECT_EQ(camera.Channels, (std::array<std::int16_t, 7>{1, 2, 3, 4, 5, 6, 7}));
             EXPECT_EQ(f.Camera.Mode, BattleCameraMode::Idle);
         }},
        {"15 without the camera still stops the model camera", FAsm().Op(Op::ResumeCameraFraming),
         [&](FStageOps& f, FBattleObject& self)
         {
             busyCamera(f, self);
             // The missing camera costs only the step that needs it: tracks and mode are still
             // dealt with, and the fault comes on top.
             f.Objects.Camera = nullptr;
         },
         [&](FStageOps& f, FBattleObject&)
         {
             released(f);
             EXPECT_EQ(f.Objects.ModelCamera.Mode, 0);
         },
         "a sequence resumes the camera's framing without the camera"},
        {"104 without the camera resets all but the yaws", FAsm().Op(Op::CameraReset),
         [&](FStageOps& f, FBattleObject& self)
         {
             busyCamera(f, self);
             f.Objects.Camera = nullptr;
         },
         [&](FStageOps& f, FBattleObject&)
         {
             released(f);
             EXPECT_EQ(f.Objects.ModelCamera.Mode, 1);
             // The yaws need the eye and the target, so without a camera they stay at 0 with the
             // rest. The old values 1 to 7 must still be gone.
             EXPECT_EQ(f.Objects.ModelCamera.Channels, (std::array<std::int16_t, 7>{}));
         },
         "a sequence resets the model camera without the camera"},
        {"104 without the rules resets as if they held nothing", FAsm().Op(Op::CameraReset),
         [&](FStageOps& f, FBattleObject& self)
         {
             busyCamera(f, self);
             // Without the rules there is no busy flag to ask, so the full reset runs and reaches
             // the same yaw and frozen mode as a normal one. The fault is still recorded.
             f.Objects.Rules = nullptr;
         },
         [&](FStageOps& f, FBattleObject&)
         {
             released(f);
             EXPECT_EQ(f.Objects.ModelCamera.Channels[0], 2560);
             EXPECT_EQ(f.Camera.Mode, BattleCameraMode::Frozen);
         },
         "a sequence resets the model camera without the rules"},
        {"106 asks for a snap", FAsm().Op(Op::SnapCamera), nullptr,
         [](FStageOps& f, FBattleObject&) { EXPECT_EQ(f.Objects.ModelCamera.Snap, 1); }},
    };
    RunCases(cases);
}

TEST(BattleStageOps, WaitCameraTrackWatchesItsTagUntilNoWatchedTrackRuns)
{
    FStageOps f;
    // The first pass sets the watched tag and leaves the object on the opcode. Each later Run
    // executes the same opcode again until it lets go.
    f.StartOn3(FAsm().Op(Op::WaitCameraTrack, 7), nullptr);
    FObjectCameraState& camera = f.Objects.ModelCamera;
    EXPECT_EQ(f.Where(Self), 0);
    EXPECT_EQ(camera.WatchedTag, 7);

    // Bit 0 is what holds the wait. With 0x03 the object stays; with 0x02, bit 1 alone, it goes
    // on.
    camera.EventBits = 0x03; // a watched track runs
    f.Run(Self);
    EXPECT_EQ(f.Where(Self), 0);
    EXPECT_EQ(camera.WatchedTag, 7);

    camera.EventBits = 0x02; // it ended
    f.Run(Self);
    // One instruction without operands is 2 bytes long, so the object now stands on the parking
    // word. Leaving the wait also puts the tag back to 255, so that nothing is watched any longer.
    EXPECT_EQ(f.Where(Self), 2);
    EXPECT_EQ(camera.WatchedTag, 255);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
}

// The camera track the case started: its mode, tag, six values and duration.
struct FTrackExpect
{
    // The slot in the model camera: 0 to 6 are the channels, 7 is the target point and 8 the eye.
    std::size_t Track;
    std::uint8_t Mode;
    std::uint8_t Tag;
    // The start in the first three values, the end in the last three. A track that follows an
    // object has the object's number, a height and -1 in place of an end point.
    std::array<std::int16_t, 6> Values;
    std::int16_t Duration;
};

FCheck StartedTrack(FTrackExpect expected)
{
    return [=](FStageOps& f, FBattleObject&)
    {
        // Exactly one of the nine slots may be in use, so a track that is started in the right
        // slot and in a second one fails too.
        std::size_t started = 0;
        for (std::size_t t = 0; t < 9; ++t)
            started += f.CameraTrack(t) != nullptr ? 1 : 0;
        EXPECT_EQ(started, 1u);
        const FModelTrack* track = f.CameraTrack(expected.Track);
        // The lines below dereference the track, so the check has to stop here when there is none.
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->Kind, expected.Mode);
        EXPECT_EQ(track->OwnerKey, expected.Tag);
        EXPECT_EQ((std::array<std::int16_t, 6>{track->A, track->B, track->C, track->X, track->Y, track->Z}),
                  expected.Values);
        EXPECT_EQ(track->Duration, expected.Duration);
    };
}

// For cases that must be refused before a track is taken from the pool.
FCheck NoTrack()
{
    return [](FStageOps& f, FBattleObject&)
    {
        for (std::size_t t = 0; t < 9; ++t)
            EXPECT_EQ(f.CameraTrack(t), nullptr) << t;
    };
}

TEST(BattleStageOps, CameraPointTracksFollowObjectsOrGoToFixedPoints)
{
    // The camera's eye at (1, 2, 3) and target at (4, 5, 6); object 3 (the one running) and object 5 are
    // 800 high; stage preset 2 is (100, 200, 300) then (400, 500, 600); object 3's target point (7, 8, 9).
    const auto scene = [](FStageOps& f, FBattleObject& self)
    {
        f.Camera.Eye = {1, 2, 3};
        f.Camera.Target = {4, 5, 6};
        // The size from which a followed object's height is worked out. Object 5 gets the same
        // size, while object 6 is not created and stands for a free slot.
        self.HeaderValue = 800;
        self.TargetPoint = {7, 8, 9};
        f.MakeSlot(5, nullptr).HeaderValue = 800;
        f.WritePreset(2, {100, 200, 300}, {400, 500, 600});
    };
    const auto point = [](std::uint8_t opcode, std::uint8_t mode, std::uint8_t ref, std::int16_t distance) {
        // The words hold the tag 33 and the reference, then the preset 2 and the duration 40, then
        // the distance. The reference is an object's number or one of the codes from 244 up that
        // the cases name.
        return FAsm().Op(opcode, mode, {OperandBytes(33, ref), OperandBytes(2, 40), distance});
    };
    // Opcode 101 starts track 7 from the camera's target, 102 track 8 from its eye. A followed
    // object's height is size x distance / 4,096, so 800 x 2,048 / 4,096 = 400; a free object's is
    // distance / 64, so -100 gives -1. A fixed point has the distance added to its height, 8 - 3 =
    // 5, and its mode raised by 2 in 8 bits: 1 becomes 3, and 254 becomes 0.
    const std::vector<FCase> cases = {
        {"101 follows an object at its size's share", point(Op::CameraPointTarget, 1, 5, 2048), scene,
         StartedTrack({7, 1, 33, {4, 5, 6, 5, 400, -1}, 40})},
        {"102 from the eye follows the object itself", point(Op::CameraPointEye, 0, 249, -1024), scene,
         StartedTrack({8, 0, 33, {1, 2, 3, 3, -200, -1}, 40})},
        // 800 x -1 / 4096 is 0 toward zero (an arithmetic shift would give -1).
        {"an object's share truncates toward zero", point(Op::CameraPointTarget, 0, 5, -1), scene,
         StartedTrack({7, 0, 33, {4, 5, 6, 5, 0, -1}, 40})},
        {"a free object's share is the distance / 64, toward zero", point(Op::CameraPointTarget, 0, 6, -100),
         scene, StartedTrack({7, 0, 33, {4, 5, 6, 6, -1, -1}, 40})},
        {"254 names the performer", point(Op::CameraPointTarget, 0, 254, 4096),
         [&](FStageOps& f, FBattleObject& self)
         {
             scene(f, self);
             // Code 254 is resolved through this field, so the track must name object 5 and not
             // the object that runs the code. A distance of 4,096 then gives its full size, 800.
             f.Objects.StagePulse.PerformingObject = 5;
         },
         StartedTrack({7, 0, 33, {4, 5, 6, 5, 800, -1}, 40})},
        {"246 the object's target point, raised", point(Op::CameraPointTarget, 1, 246, -3), scene,
         StartedTrack({7, 3, 33, {4, 5, 6, 7, 5, 9}, 40})},
        {"245 the preset's first point", point(Op::CameraPointEye, 0, 245, 10), scene,
         StartedTrack({8, 2, 33, {1, 2, 3, 100, 210, 300}, 40})},
        {"244 the preset's second point", point(Op::CameraPointTarget, 254, 244, 10), scene,
         StartedTrack({7, 0, 33, {4, 5, 6, 400, 510, 600}, 40})},
        {"a preset past the stage's record starts nothing",
         FAsm().Op(Op::CameraPointTarget, 0, {OperandBytes(0, 245), OperandBytes(250, 0), 0}), scene,
         NoTrack(), "the model camera reads preset 250, past the stage's record"},
        {"without the camera nothing starts", point(Op::CameraPointEye, 0, 5, 0),
         [](FStageOps& f, FBattleObject&) { f.Objects.Camera = nullptr; }, NoTrack(),
         "the model camera starts track 8 without the camera"},
    };
    RunCases(cases);
}

TEST(BattleStageOps, CameraChannelTracksBuildTheirStartAndEnd)
{
    // The root's yaw is 4000, the stage's camera scale 2048 (a half); the channels hold their own values.
    const auto scene = [](FStageOps& f, FBattleObject& self)
    {
        // Close to a full turn of 4,096, so that small additions already pass the 12-bit limit.
        self.Skeleton[0].Angles.Y = 4000;
        // Each channel has a value of its own, so reading the wrong one changes the result. The -1
        // of channel 0 is 4,095 in 12 bits.
        f.Objects.ModelCamera.Channels = {-1, 100, 200, 300, 400, 500, 600};
        Support::WriteStageI16(f.Stage.Record.Bytes, CameraScaleField, 2048);
    };
    const auto channel = [](std::uint8_t b, std::uint8_t c, std::uint8_t flags, std::int16_t w3,
                            std::int16_t w4) {
        // The words hold the tag 9 and the channel, then the flags and the duration 12, then the
        // start and the end. The track's slot is the channel's number.
        return FAsm().Op(Op::CameraChannel, b, {OperandBytes(9, c), OperandBytes(flags, 12), w3, w4});
    };
    // A channel track moves one number, so the start and the end each use the first of their three
    // values and the rest must be 0.
    const auto track = [](std::size_t c, std::uint8_t mode, std::int16_t first, std::int16_t last) {
        return StartedTrack({c, mode, 9, {first, 0, 0, last, 0, 0}, 12});
    };
    // The difference between end and start is taken as signed 12 bits. From 0 to 3,000 it is 3,000
    // - 4,096 = -1,096, and 4,000 - 1,096 = 2,904, so the camera turns the shorter way. Distances
    // are scaled by a half and round down, -1,001 to -501, unlike the followed heights, which go
    // toward zero. The mode is the low five bits of b plus 2: 0x3F gives 31 + 2 = 33.
    const std::vector<FCase> cases = {
        // g = 4000 + 200: first (g & 0xFFF) 104; last ((100 - 200) in 12 bits) + 104.
        {"an eye yaw from the root's yaw", channel(0, 0, 0, 200, 100), scene, track(0, 2, 104, 4)},
        {"the end's difference takes 12 bits", channel(0x01, 1, 0, 0, 3000), scene, track(1, 3, 4000, 2904)},
        {"b 0x20 leaves the root's yaw out", channel(0x3F, 1, 0, 200, 100), scene, track(1, 33, 200, 100)},
        {"a pitch from its own start", channel(0, 2, 0, -10, 20), scene, track(2, 2, 4086, 4116)},
        // First k + u = 4095 + 1; last ((5 - 1) in 12 bits) + (g & 0xFFF) = 4 + 4001.
        {"w2 0x20 counts the start from the channel's angle in 12 bits", channel(0, 0, 0x20, 1, 5), scene,
         track(0, 2, 4096, 4005)},
        {"w2 0x60 counts both from the channel's value", channel(0, 0, 0x60, 1, 5), scene,
         track(0, 2, 4096, 4100)},
        {"a distance in the stage's scale", channel(0, 3, 0, 1000, -1001), scene, track(3, 2, 500, -501)},
        {"w2 0x20 from the distance's value", channel(0, 4, 0x20, 1000, -1000), scene,
         track(4, 2, 900, -500)},
        {"w2 0x40 the end from the start", channel(0, 5, 0x40, 1000, 10), scene, track(5, 2, 500, 505)},
        {"w2 0x60 the end from the height's value", channel(0, 6, 0x60, 1000, 10), scene,
         track(6, 2, 1100, 605)},
        {"channel 7 starts nothing", channel(0, 7, 0, 1, 1), scene, NoTrack(),
         "the model camera moves channel 7, whose value the original reads from an unset register"},
        {"a distance without the stage starts nothing", channel(0, 3, 0, 1, 1),
         [](FStageOps& f, FBattleObject&) { f.Objects.Stage = nullptr; }, NoTrack(),
         "the model camera moves channel 3 without the stage"},
    };
    RunCases(cases);
}

} // namespace
} // namespace Varnoth
