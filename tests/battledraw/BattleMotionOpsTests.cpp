// The battle sequence opcodes of the root's motion. Each row runs one instruction of object 0 through the
// battle table as a run does (event bits 0) and checks the step and what the instruction wrote: where the
// run goes on (past its operand words) or that it yields at its own word, and its faults. Runs of whole
// sequences check the armed distance wait and the follow step.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedOps.h"

#include "tests/support/battledraw/SequenceRunFixture.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <bitset>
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
using Support::OperandBytes;

// The sequence fixture with an arctangent table and a track pool.
struct FMotionFixture : Support::FSequenceRunFixture
{
    // Objects keeps the address of the Arctangents member, so a fixture has to stay where it was
    // built while its objects are in use. The tests therefore make it as a local and hand it on by
    // reference.
    FMotionFixture() : Arctangents(Support::MakeTestArctangentTable())
    {
        Objects.ArctangentTable = &Arctangents;
        Objects.Tracks.Reset(16, false);
    }

    FArctangentTable Arctangents;
};

using FObjectStep = std::function<void(FMotionFixture&, FBattleObject&)>;

// One case for RunRows. Setup changes the two objects after they are made and before the
// instruction runs, and Check reads them afterwards. Either may be null, in which case that phase
// is skipped.
struct FRow
{
    const char* Name;
    // RunRows appends the Halt itself, so a row holds the tested instruction alone.
    FAsm Code;           // one instruction
    // Counted in 16-bit words and compared only when the row goes on. A row that yields still
    // names its count, but nothing tests it there.
    std::uint32_t Words; // its operand words
    FObjectStep Setup;
    FObjectStep Check;
    // A yielding row must also leave its resume point at the instruction's own word, so that the
    // next run tries the same wait again.
    bool Yields = false;
    // Only the bare message. RunRows wraps it with ObjectsFault before comparing, and an empty
    // text requires that no fault was raised at all.
    std::string Fault = {}; // none expected when empty
};

// The instruction at the start of object 0's sequence 0, run once through the battle table.
FSequenceStep RunInstruction(FMotionFixture& f)
{
    // The step is filled by hand instead of through a whole run, so a test can read the Next,
    // Yield, Resume and EventBits that one handler leaves behind.
    FBattleObject& self = f.Slot(0);
    FSequenceStep step;
    step.Instruction = Support::SequenceEntry(self.Motion, 0);
    step.EventBits = 0;
    step.Frames = 1;
    const std::uint16_t word = ReadSequenceU16(f.Objects, step.Instruction);
    // An instruction word carries the opcode in its low byte and a small operand in its high byte.
    // Larger operands follow as separate words.
    step.OperandByte = HighByte(word);
    // Next starts just past the two-byte instruction word. A handler with operand words has to
    // move it further, and RunRows measures by how much.
    step.Next = OffsetReader(step.Instruction, 2);
    const FSequenceHandler handler = GetBattleSequenceTable().At(LowByte(word));
    if (handler == nullptr)
    {
        // ADD_FAILURE records the failure without leaving the function, so the return below is
        // what keeps a null handler from being called.
        ADD_FAILURE() << "no handler for opcode " << int{LowByte(word)};
        return step;
    }
    handler(f.Objects, step, self, step.Next);
    return step;
}

// Object 0 (three bones, its number 0) and object 1 beside it run each row.
void RunRows(const std::vector<FRow>& rows)
{
    for (const FRow& row : rows)
    {
        // A new fixture for each row keeps a fault, a track or a changed slot of one row from
        // showing up in the next.
        FMotionFixture f;
        // The row is const and Op appends to the assembler, so the Halt goes onto a copy.
        FAsm code = row.Code;
        code.Op(Op::Halt);
        FGearMotionPack* pack = f.AddPack({code});
        FBattleObject& self = f.MakeSlot(0, pack, 3);
        // Object 1 has to exist before Setup runs, because the follow and extent rows write to its
        // skeleton, extent and scale.
        f.MakeSlot(1, pack, 3);
        if (row.Setup)
            row.Setup(f, self);
        const FSequenceStep step = RunInstruction(f);
        // Comparing the whole optional catches both a missing fault and an unexpected one. The
        // checks below apply to faulting rows too: a fault neither aborts the step nor keeps it
        // from going on past its operands.
        EXPECT_EQ(f.Objects.Fault(), row.Fault.empty()
                                         ? std::nullopt
                                         : std::optional<std::string>(Support::ObjectsFault(row.Fault)))
            << row.Name;
        EXPECT_FALSE(step.Abort) << row.Name;
        EXPECT_EQ(step.Yield, row.Yields) << row.Name;
        if (row.Yields)
        {
            EXPECT_EQ(step.Resume, step.Instruction) << row.Name;
        }
        else
        {
            // Positions are in bytes: two for the instruction word and two for each operand word.
            // SetDistance with one operand must move on by 4, and PlaceRoot with three by 8.
            EXPECT_EQ(step.Next.Position - step.Instruction.Position, 2 + 2 * row.Words) << row.Name;
        }
        if (row.Check)
            row.Check(f, self);
    }
}

// A transform that moves without turning or scaling, so that expected positions in the follow rows
// are plain sums of translations.
FFixedTransform Moved(const FLongVector& at)
{
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = at;
    return transform;
}

// A rotation (component 0) or translation (1) track of eight frames on a bone, at `frame`.
void StartTrackAt(FMotionFixture& f, FBattleObject& object, std::int32_t bone, std::uint8_t component,
                  std::int16_t frame)
{
    const std::int16_t values[6] = {0, 0, 0, 100, 100, 100};
    // The bone's track handle is read only after this call, since starting the track is what gives
    // the bone one.
    f.Objects.StartBoneTrack(object, bone, component, 0, 3, 0, values, 8);
    const FBone& b = object.Skeleton[static_cast<std::size_t>(bone)];
    FModelTrack* track = f.Objects.Tracks.At(component == 0 ? b.RotationTrack : b.TranslationTrack);
    // ASSERT_NE returns from this helper alone. The calling test is marked as failed but carries
    // on.
    ASSERT_NE(track, nullptr);
    // Writing the frame directly puts the track at the wanted frame without running the frames
    // before it. The arrival rows depend on this to match or miss the frame in their operand.
    track->Frame = frame;
}

// Fills an empty table with this family alone, so that what other families put into the complete
// battle table cannot hide a slot that is missing here.
TEST(BattleMotionOps, TheFamilyFillsItsSlotsAndSharesTheGearTablesRootHandlers)
{
    FBattleSequenceTable table;
    AddBattleMotionOps(table);
    EXPECT_TRUE(table.Misassigned.empty());
    std::bitset<BattleSequenceOpcodeSlots> family;
    // The comparison with Filled is exact, so an extra slot fails just as a missing one does.
    // Opcode 83 lies inside the range but is not part of the family. A new motion opcode has to be
    // added to this list.
    for (const int opcode : {12, 40, 41, 42, 43, 44, 45, 46, 64, 65, 66, 67, 68, 69, 70, 71, 72,
                             73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 84, 85, 86, 87, 88, 94})
        family.set(static_cast<std::size_t>(opcode));
    EXPECT_EQ(table.Filled, family);
    // The handlers that touch only the step and the shared part of the record are the gear table's own.
    const FGearScriptTable& gears = GetGearScriptTable();
    // Equal function pointers prove that the handler is shared and not merely similar. The opcode
    // is printed as an int because a std::uint8_t would come out as a character.
    for (const std::uint8_t opcode : {64, 65, 66, 67, 73, 94})
        EXPECT_EQ(table.At(opcode), gears.At(opcode)) << int{opcode};
}

// Most rows start from values other than zero, so that a store can be told from an add and an
// untouched field from a cleared one.
TEST(BattleMotionOps, SettersStoreTheirOperandsInSixteenBitsAndGoOnPastThem)
{
    const auto vectors = [](FMotionFixture&, FBattleObject& s)
    {
        FObjectSequenceState& q = s.Sequence;
        // All four vectors get the same non-zero start, which lets the rows show that a handler
        // writes the one it should and leaves the others.
        q.RotationVelocity = q.RotationAcceleration = q.MovementVelocity = q.MovementAcceleration = {1, 2, 3};
    };
    // Scales are fixed point with 4096 as one. The scaled product is shifted down by 12, which
    // rounds toward minus infinity: -101 x 2048 is -206,848, and that shifts to -51 where a
    // division would give -50.
    std::vector<FRow> rows = {
        {"stop motion", FAsm().Op(Op::StopMotion), 0, vectors,
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Sequence.RotationVelocity, FShortVector{});
             EXPECT_EQ(s.Sequence.RotationAcceleration, FShortVector{});
             EXPECT_EQ(s.Sequence.MovementVelocity, FShortVector{});
             EXPECT_EQ(s.Sequence.MovementAcceleration, FShortVector{});
         }},
        {"a sum past 16 bits wraps", FAsm().Op(Op::AddRotationVelocity, 0, {1, -1, 0x8000}), 3,
         [](auto&, auto& s) {
             // Each component wraps on its own: 32767 + 1 becomes -32768, -32768 - 1 becomes
             // 32767, and 0 + 0x8000 reads as -32768.
             s.Sequence.RotationVelocity = {32767, -32768, 0};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Sequence.RotationVelocity, (FShortVector{-32768, 32767, -32768}));
         }},
        {"floor-free takes the byte", FAsm().Op(Op::SetFloorFree, 7), 0, nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.FloorFree, 7); }},
        {"place the root, sign-extended", FAsm().Op(Op::PlaceRoot, 0, {-5, 6, 0x8000}), 3,
         [](auto&, auto& s) {
             // The non-zero start shows that the operands replace the old position and are not
             // added to it.
             s.Skeleton[0].Translation = {1, 1, 1};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{-5, 6, -32768}));
         }},
        {"set the target, following nothing", FAsm().Op(Op::SetTarget, 0, {-5, 6, 0x8000}), 3,
         [](auto&, auto& s) { s.Sequence.FollowedObject = 3; },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.TargetPoint, (FShortVector{-5, 6, -32768}));
             // Setting a fixed target also has to end the following; otherwise the follow step of
             // a later run would overwrite the point just stored.
             EXPECT_EQ(s.Sequence.FollowedObject, 0);
         }},
        {"set the distance in the model's scale", FAsm().Op(Op::SetDistance, 0, {100}), 1,
         [](auto&, auto& s)
         {
             // 2048 is half of 4096, so the operand 100 becomes 50. The old threshold of 7 must
             // vanish, since this opcode sets and does not add.
             s.Skeleton[0].Scale.Z = 2048;
             s.Sequence.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, 50); }},
        {"a scaled negative distance shifts down", FAsm().Op(Op::SetDistance, 0, {-101}), 1,
         [](auto&, auto& s) { s.Skeleton[0].Scale.Z = 2048; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, -51); }},
        {"add a distance in the model's scale", FAsm().Op(Op::AddDistance, 0, {100}), 1,
         [](auto&, auto& s)
         {
             // The same scaled 50 as in the set row, this time added to the 7 already there.
             s.Skeleton[0].Scale.Z = 2048;
             s.Sequence.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, 57); }},
        {"the scaled product wraps in 32 bits", FAsm().Op(Op::AddDistance, 0, {32767}), 1,
         [](auto&, auto& s)
         {
             // The threshold keeps its initial 0 here, so the expected value is the scaled term
             // alone.
             s.ModelScale = 32767;
             s.Skeleton[0].Scale.Z = 32767;
         },
         // (32767 x 32767 >> 12) x 32767 wraps to -786,416, which shifts down to -192.
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, -192); }},
        {"add a distance as it stands", FAsm().Op(Op::AddDistanceRaw, 0, {100}), 1,
         [](auto&, auto& s)
         {
             // The half scale is set only to show that it is ignored: 7 + 100 is 107, where the
             // scaled form would give 57.
             s.Skeleton[0].Scale.Z = 2048;
             s.Sequence.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, 107); }},
        {"the threshold wraps in 16 bits", FAsm().Op(Op::AddDistanceRaw, 0, {1}), 1,
         [](auto&, auto& s) { s.Sequence.DistanceThreshold = 32767; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, -32768); }},
        {"model scale, signed", FAsm().Op(Op::SetModelScale, 0, {0xF000}), 1, nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.ModelScale, -4096); }},
        {"arm the distance wait at the threshold", FAsm().Op(Op::ArmDistanceWait, 1, {-2}), 1,
         [](auto&, auto& s) { s.Sequence.DistanceThreshold = 9; },
         [](auto&, auto& s)
         {
             // The jump counts in bytes from the instruction's own word, not from the end of its
             // operands: -2 lands two bytes before the start of the sequence.
             EXPECT_EQ(s.Sequence.DistanceWait, (FSequenceReader{s.Motion, *s.Motion->ScriptOffset(0) - 2}));
             // Arming copies the current threshold into a field of its own, apart from the one
             // that later distance opcodes change.
             EXPECT_EQ(s.Sequence.DistanceWaitThreshold, 9);
         }},
        {"disarm the distance wait", FAsm().Op(Op::ArmDistanceWait, 0, {8}), 1,
         [](auto&, auto& s)
         {
             s.Sequence.DistanceThreshold = 9;
             s.Sequence.DistanceWait = {s.Motion, 2};
         },
         [](auto&, auto& s)
         {
             // An operand byte of 0 clears the wait by nulling its pack. The jump operand is still
             // stepped over, and the threshold is still copied.
             EXPECT_EQ(s.Sequence.DistanceWait.Pack, nullptr);
             EXPECT_EQ(s.Sequence.DistanceWaitThreshold, 9);
         }},
    };
    // Pointers to members let one row template serve the eight vector opcodes. The set opcodes
    // must end at the operands, and the add opcodes at the operands plus the starting {1, 2, 3},
    // for example -30 + 3 = -27.
    const struct
    {
        std::uint8_t Opcode;
        FShortVector FObjectSequenceState::*Vector;
        FShortVector Expected;
    } vectorRows[] = {
        {Op::SetRotationVelocity, &FObjectSequenceState::RotationVelocity, {10, 20, -30}},
        {Op::AddRotationVelocity, &FObjectSequenceState::RotationVelocity, {11, 22, -27}},
        {Op::SetRotationAcceleration, &FObjectSequenceState::RotationAcceleration, {10, 20, -30}},
        {Op::AddRotationAcceleration, &FObjectSequenceState::RotationAcceleration, {11, 22, -27}},
        {Op::SetMoveVelocity, &FObjectSequenceState::MovementVelocity, {10, 20, -30}},
        {Op::AddMoveVelocity, &FObjectSequenceState::MovementVelocity, {11, 22, -27}},
        {Op::SetMoveAcceleration, &FObjectSequenceState::MovementAcceleration, {10, 20, -30}},
        {Op::AddMoveAcceleration, &FObjectSequenceState::MovementAcceleration, {11, 22, -27}},
    };
    // The lambdas capture v by value because they run in RunRows, after the loop is over. These
    // rows share one name, so the checks print the opcode to tell them apart.
    for (const auto& v : vectorRows)
        rows.push_back({"a motion vector", FAsm().Op(v.Opcode, 0, {10, 20, -30}), 3,
                        [v, vectors](auto& f, auto& s)
                        {
                            vectors(f, s);
                            s.Sequence.*v.Vector = {1, 2, 3};
                        },
                        [v](auto&, auto& s)
                        {
                            EXPECT_EQ(s.Sequence.*v.Vector, v.Expected) << int{v.Opcode};
                            // The other three are left alone.
                            for (auto other : {&FObjectSequenceState::RotationVelocity,
                                               &FObjectSequenceState::RotationAcceleration,
                                               &FObjectSequenceState::MovementVelocity,
                                               &FObjectSequenceState::MovementAcceleration})
                            {
                                // Skips the vector under test; the remaining three must still hold
                                // the start values from Setup.
                                if (other != v.Vector)
                                {
                                    EXPECT_EQ(s.Sequence.*other, (FShortVector{1, 2, 3})) << int{v.Opcode};
                                }
                            }
                        }});
    RunRows(rows);
}

// Near waits go on only when the distance is below the threshold, and far waits only when it is
// above. Equality yields in both, so the rows pair 128 with 129 for near and with 127 for far.
TEST(BattleMotionOps, DistanceWaitsYieldAtTheirWordUntilTheDistanceCrossesTheThreshold)
{
    // The target stands 128 from the root; bone 1 has a rotation track at frame 0.
    const auto at128 = [](std::int16_t threshold)
    {
        return [threshold](FMotionFixture& f, FBattleObject& s)
        {
            s.TargetPoint = {0, 0, 128};
            s.Sequence.DistanceThreshold = threshold;
            // Only the arrival rows read this track. The near and far rows share the setup and are
            // unaffected by it.
            StartTrackAt(f, s, 1, 0, 0);
        };
    };
    // The point (0, 0, 64) stands 128 from a root at (0, 0, -64); the target stands on the root.
    const auto point128 = [](std::int16_t threshold)
    {
        return [threshold](FMotionFixture&, FBattleObject& s)
        {
            s.Skeleton[0].Translation = {0, 0, -64};
            // With the target on the root its distance is 0, so a handler that measured to the
            // target instead of the operand point would fail: it would go on in the near row at
            // 128 and yield in the far row at 127.
            s.TargetPoint = {0, 0, -64};
            s.Sequence.DistanceThreshold = threshold;
        };
    };
    // Arrival rows compare the distance divided by the threshold with the operand byte: 128 / 16
    // is 8, which is below 9 but not below 8, and at least 8 but not at least 9. Their operand
    // word names a bone and the frame its track must be at. With a threshold of 0 taken as 1 the
    // quotient is 128, which is below 129.
    const std::vector<FRow> rows = {
        {"near, at the threshold", FAsm().Op(Op::WaitNear), 0, at128(128), nullptr, true},
        {"near, inside", FAsm().Op(Op::WaitNear), 0, at128(129), nullptr},
        {"far, at the threshold", FAsm().Op(Op::WaitFar), 0, at128(128), nullptr, true},
        {"far, outside", FAsm().Op(Op::WaitFar), 0, at128(127), nullptr},
        {"near the point, at the threshold", FAsm().Op(Op::WaitNearPoint, 0, {0, 0, 64}), 3, point128(128),
         nullptr, true},
        {"near the point, inside", FAsm().Op(Op::WaitNearPoint, 0, {0, 0, 64}), 3, point128(129), nullptr},
        {"far from the point, at the threshold", FAsm().Op(Op::WaitFarPoint, 0, {0, 0, 64}), 3, point128(128),
         nullptr, true},
        {"far from the point, outside", FAsm().Op(Op::WaitFarPoint, 0, {0, 0, 64}), 3, point128(127),
         nullptr},
        {"far from a negative point", FAsm().Op(Op::WaitFarPoint, 0, {0, 0, -128}), 3,
         [](auto&, auto& s) { s.Sequence.DistanceThreshold = 127; }, nullptr},
        {"arrival below", FAsm().Op(Op::WaitArrivalBelow, 9, {OperandBytes(1, 0)}), 1, at128(16), nullptr},
        {"arrival not below", FAsm().Op(Op::WaitArrivalBelow, 8, {OperandBytes(1, 0)}), 1, at128(16), nullptr,
         true},
        {"arrival at least", FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(1, 0)}), 1, at128(16),
         nullptr},
        {"arrival not at least", FAsm().Op(Op::WaitArrivalAtLeast, 9, {OperandBytes(1, 0)}), 1, at128(16),
         nullptr, true},
        {"arrival at another frame", FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(1, 3)}), 1, at128(16),
         nullptr, true},
        {"arrival of a bone without tracks", FAsm().Op(Op::WaitArrivalAtLeast, 0, {OperandBytes(2, 0)}), 1,
         at128(16), nullptr, true},
        {"arrival on the translation track of a bone without a rotation track",
         FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(2, 3)}), 1,
         [&](auto& f, auto& s)
         {
             // Builds the common setup and calls it at once, then adds to it. Bone 2 has no tracks
             // until the next line, so its translation track at frame 3 is the one that can match.
             at128(16)(f, s);
             StartTrackAt(f, s, 2, 1, 3);
         },
         nullptr},
        {"the rotation track is the one tested", FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(2, 3)}),
         1,
         [&](auto& f, auto& s)
         {
             at128(16)(f, s);
             StartTrackAt(f, s, 2, 1, 3);
             // The translation track already stands at the wanted frame 3. The rotation track at
             // frame 5 takes precedence, so the instruction has to yield.
             StartTrackAt(f, s, 2, 0, 5);
         },
         nullptr, true},
        {"a threshold of 0 becomes 1", FAsm().Op(Op::WaitArrivalBelow, 129, {OperandBytes(1, 0)}), 1,
         at128(0), [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, 1); }},
        {"arrival of a missing bone goes on", FAsm().Op(Op::WaitArrivalBelow, 0, {OperandBytes(9, 0)}), 1,
         at128(10), nullptr, false, "a model's script names bone 9, which its skeleton does not have"},
    };
    RunRows(rows);
}

// The operand byte of a turn is its length in frames. With 0 or 1 the root's angles change inside
// the handler, while with 8 a rotation track is started that will change them later.
TEST(BattleMotionOps, TurnsSetTheRootOrStartItsTrackAndMarkTheTracksRunning)
{
    const std::vector<FRow> rows = {
        {"turn to at once", FAsm().Op(Op::TurnTo, 1, {100, 200, -300}), 3, nullptr,
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{100, 200, -300}));
         }},
        {"turn by at once", FAsm().Op(Op::TurnBy, 0, {1, 2, 3}), 3,
         [](auto&, auto& s) {
             s.Skeleton[0].Angles = {10, 20, 30};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{11, 22, 33}));
         }},
        {"turn by wraps in 16 bits", FAsm().Op(Op::TurnBy, 1, {1, -1, 0}), 3,
         [](auto&, auto& s) {
             // The same wrap as in the velocity sums, here on the root's angles: 32767 + 1 becomes
             // -32768 and -32768 - 1 becomes 32767.
             s.Skeleton[0].Angles = {32767, -32768, 0};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{-32768, 32767, 0}));
         }},
        {"turn to over frames", FAsm().Op(Op::TurnTo, 8, {100, 200, -300}), 3, nullptr,
         [](auto& f, auto& s)
         {
             const FModelTrack* track = f.Objects.Tracks.At(s.Skeleton[0].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Duration, 8);
             // Starting the track must not move the root yet; its angles stay at zero until the
             // track is advanced.
             EXPECT_EQ(s.Skeleton[0].Angles, FShortVector{});
         }},
    };
    RunRows(rows);

    // Each turn leaves the event bits -1, so that a wait on the tracks after it in the run yields.
    for (const FAsm& turn : {FAsm().Op(Op::TurnTo, 8, {1, 2, 3}), FAsm().Op(Op::TurnBy, 0, {1, 2, 3})})
    {
        FMotionFixture f;
        f.MakeSlot(0, f.AddPack({FAsm(turn).Op(Op::Halt)}), 3);
        // RunInstruction starts from event bits 0, so -1 can only come from the handler. The loop
        // covers a turn that starts a track and one that is done at once, and both must set it.
        EXPECT_EQ(RunInstruction(f).EventBits, -1);
    }
}

// The operand byte selects the place: a small number is a combatant's slot, 252 the slot in
// OwnerNumber, and 251 the object's own target point, approached only as far as the distance
// threshold.
TEST(BattleMotionOps, ApproachAndTargetObjectTakeCombatantPlacesAndApproachAlongTheLine)
{
    // Combatant 3 stands at (-2, 0, 0x7001).
    const auto places = [](FMotionFixture& f, FBattleObject& s)
    {
        f.Rules.Rules().Slots[3].PlaceX = -2;
        f.Rules.Rules().Slots[3].PlaceZ = 0x7001;
        // The height of 6 differs from the target's 9 and from 0, which shows that approaching a
        // combatant replaces X and Z and keeps Y.
        s.Skeleton[0].Translation = {5, 6, 7};
        s.TargetPoint = {9, 9, 9};
        s.Sequence.FollowedObject = 5;
    };
    const std::vector<FRow> rows = {
        {"approach a combatant, widened without sign", FAsm().Op(Op::ApproachTarget, 3), 0, places,
         [](auto&, auto& s) {
             // The stored -2 has the 16-bit pattern 0xFFFE. Widened to 32 bits without sign it
             // becomes 65534 and not -2.
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{65534, 6, 0x7001}));
         }},
        {"approach the owner", FAsm().Op(Op::ApproachTarget, 252), 0,
         [&](auto& f, auto& s)
         {
             places(f, s);
             s.Sequence.OwnerNumber = 3;
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{65534, 6, 0x7001}));
         }},
        {"approach an unknown place", FAsm().Op(Op::ApproachTarget, 3), 0,
         [&](auto& f, auto& s)
         {
             places(f, s);
             // Only the pointer inside Objects is cleared. The rules stay in the fixture, so the
             // place is still stored but the objects can no longer reach it.
             f.Objects.Rules = nullptr;
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{5, 6, 7}));
         },
         false, "the objects read the place of slot 3 without the rules"},
        {"approach the target to the threshold", FAsm().Op(Op::ApproachTarget, 251), 0,
         [](auto&, auto& s)
         {
             // The target point is left at the origin. Of the offset (300, 0, 400) a tenth
             // remains, which gives (30, 0, 40). Dividing by 499 itself would not match the 500
             // used here: the divisor is the root plus one.
             s.Skeleton[0].Translation = {300, 0, 400};
             s.Sequence.DistanceThreshold = 50;
         },
         // The console's root of 250,000 is 499, so the root stands at 50 / 500 of its way.
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{30, 0, 40}));
         }},
        {"approach a target beside", FAsm().Op(Op::ApproachTarget, 251), 0,
         [](auto&, auto& s)
         {
             s.Skeleton[0].Translation = {-100, 7, 0};
             // The root lies 200 from the target along X and at the same height. Half of that
             // offset remains, so X is 100 - 100 = 0, and Y stays 7.
             s.TargetPoint = {100, 7, 0};
             s.Sequence.DistanceThreshold = 100;
         },
         // The console's root of 40,000 is 199: the root stands 100 / 200 of its way from the target.
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{0, 7, 0}));
         }},
        {"target a combatant", FAsm().Op(Op::TargetObject, 3), 0, places,
         [](auto&, auto& s)
         {
             // The target point has 16-bit components, so the same place reads as -2 here while
             // the widened root showed 65534. Y is set to 0 and not kept.
             EXPECT_EQ(s.TargetPoint, (FShortVector{-2, 0, 0x7001}));
             EXPECT_EQ(s.Sequence.FollowedObject, 0);
         }},
        {"target an unknown place", FAsm().Op(Op::TargetObject, 3), 0,
         [&](auto& f, auto& s)
         {
             places(f, s);
             f.Objects.Rules = nullptr;
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.TargetPoint, (FShortVector{9, 9, 9}));
             // Following ends even though the place could not be read. Only the target point keeps
             // its old value.
             EXPECT_EQ(s.Sequence.FollowedObject, 0);
         },
         false, "the objects read the place of slot 3 without the rules"},
    };
    RunRows(rows);
}

// A full turn is 4096, so 1024 is a quarter. A root yaw of 1024 still gives a forward speed, while
// 1025 turns the sign.
TEST(BattleMotionOps, SpeedToTargetTestsBit11OfTheTurnTowardTheTarget)
{
    // The target stands 512 ahead of the root (yaw 2048 from the root).
    const auto ahead = [](std::int16_t yaw, std::int16_t scale = 4096)
    {
        return [yaw, scale](FMotionFixture&, FBattleObject& s)
        {
            s.TargetPoint = {0, 0, 512};
            s.Skeleton[0].Angles.Y = yaw;
            s.ModelScale = scale;
        };
    };
    // Checks only the Z component, which is where the handler puts the speed along the object's
    // own axis.
    const auto speed = [](std::int16_t z)
    { return [z](FMotionFixture&, FBattleObject& s) { EXPECT_EQ(s.Sequence.MovementVelocity.Z, z); }; };
    // The speed is the distance in the model's scale, divided by the frames and then halved: 512 /
    // 4 / 2 is 64. With 0 frames taken as 1 it is 256. At half scale the 512 counts as 1024, which
    // over 4 frames gives 128.
    const std::vector<FRow> rows = {
        {"ahead", FAsm().Op(Op::SpeedToTarget, 4), 0, ahead(0), speed(64)},
        {"behind", FAsm().Op(Op::SpeedToTarget, 4), 0, ahead(2048), speed(-64)},
        {"a quarter turn off is ahead", FAsm().Op(Op::SpeedToTarget, 4), 0, ahead(1024), speed(64)},
        {"past a quarter turn is behind", FAsm().Op(Op::SpeedToTarget, 4), 0, ahead(1025), speed(-64)},
        {"no frames count one", FAsm().Op(Op::SpeedToTarget, 0), 0, ahead(0), speed(256)},
        {"in half the model's scale", FAsm().Op(Op::SpeedToTarget, 4), 0, ahead(0, 2048), speed(128)},
        // 512 << 12 / 12 / 2 is 87,381, stored in 16 bits.
        {"the speed wraps in 16 bits", FAsm().Op(Op::SpeedToTarget, 1), 0, ahead(0, 12), speed(21845)},
        {"a model scale of 0 divides by zero", FAsm().Op(Op::SpeedToTarget, 1), 0, ahead(0, 0), nullptr,
         false, "a model's arithmetic divides by zero, which stops the original"},
    };
    RunRows(rows);
}

// The object operand is a slot index plus one: 0 follows nothing, 1 is the object itself in slot
// 0, and 2 is object 1. The target must already have moved when the instruction ends, without
// waiting for a later run.
TEST(BattleMotionOps, FollowOpcodesStoreTheFollowAndRunTheFollowStepAtOnce)
{
    // Object 1's root stands at (100, 0, 50); its bone 2 at (10, 20, 30) from the root.
    const auto followed = [](FMotionFixture& f, FBattleObject& s)
    {
        FBattleObject& other = f.Slot(1);
        // The root is placed through its Local transform and the bone through World. The followed
        // point adds both, so each needs its own distinct values.
        other.Skeleton[0].Local = Moved({100, 0, 50});
        other.Skeleton[2].World = Moved({10, 20, 30});
        // The place of combatant 0 is used only by the row in which object 0 follows itself. Its
        // target becomes that place alone, without the offset (1, 2, 3).
        f.Rules.Rules().Slots[0].PlaceX = -7;
        f.Rules.Rules().Slots[0].PlaceZ = 8;
        s.TargetPoint = {9, 9, 9};
        // Left-over bone and offset values, so that FollowRoot has to clear both to pass.
        s.Sequence.FollowBone = 5;
        s.Sequence.FollowOffset = {5, 5, 5};
    };
    const auto follows = [](std::int16_t object, std::int16_t bone, FShortVector offset, FShortVector target)
    {
        // Captures by value because the returned lambda is called after the parameters of this
        // builder are gone.
        return [=](FMotionFixture&, FBattleObject& s)
        {
            EXPECT_EQ(s.Sequence.FollowedObject, object);
            EXPECT_EQ(s.Sequence.FollowBone, bone);
            EXPECT_EQ(s.Sequence.FollowOffset, offset);
            EXPECT_EQ(s.TargetPoint, target);
        };
    };
    // FollowObject takes the bone first and then the offset. Its first row sums root, bone and
    // offset: 100 + 10 + 1 = 111, 0 + 20 + 2 = 22 and 50 + 30 + 3 = 83. Following nothing, or a
    // missing bone, still stores the operands but leaves the target at (9, 9, 9).
    const std::vector<FRow> rows = {
        {"follow a bone of object 1", FAsm().Op(Op::FollowObject, 2, {2, 1, 2, 3}), 4, followed,
         follows(2, 2, {1, 2, 3}, {111, 22, 83})},
        {"follow nothing", FAsm().Op(Op::FollowObject, 0, {2, 1, 2, 3}), 4, followed,
         follows(0, 2, {1, 2, 3}, {9, 9, 9})},
        {"follow itself: its combatant place", FAsm().Op(Op::FollowObject, 1, {2, 1, 2, 3}), 4, followed,
         follows(1, 2, {1, 2, 3}, {-7, 0, 8})},
        {"follow a missing bone", FAsm().Op(Op::FollowObject, 2, {9, 0, 0, 0}), 4, followed,
         follows(2, 9, {}, {9, 9, 9}), false,
         "an object's target follows bone 9, which its object does not have"},
        {"follow the root of object 1", FAsm().Op(Op::FollowRoot, 2), 0, followed,
         follows(2, 0, {}, {100, 0, 50})},
        {"follow no root", FAsm().Op(Op::FollowRoot, 0), 0, followed, follows(0, 0, {}, {9, 9, 9})},
    };
    RunRows(rows);
}

TEST(BattleMotionOps, ObjectExtentGrowsTheThresholdAndFaultsPastTheSlots)
{
    // Object 1's extent along z is 100 in half the scale.
    const auto extent = [](FMotionFixture& f, FBattleObject& s)
    {
        // An extent of 100 at scale 2048 counts as 50, so the threshold grows from 7 to 57.
        f.Slot(1).ExtentZ = 100;
        f.Slot(1).ModelScale = 2048;
        s.Sequence.DistanceThreshold = 7;
    };
    const auto threshold = [](std::int16_t v)
    { return [v](FMotionFixture&, FBattleObject& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, v); }; };
    // Slots run from 0 to 31. A free slot within them adds nothing and raises no fault, while 32
    // faults and leaves the threshold as it was. Operand 255 is no slot but stands for the
    // object's first target.
    const std::vector<FRow> rows = {
        {"object 1", FAsm().Op(Op::AddObjectExtent, 1), 0, extent, threshold(57)},
        {"the first target", FAsm().Op(Op::AddObjectExtent, 255), 0,
         [&](auto& f, auto& s)
         {
             extent(f, s);
             // Bit 1 is set, which makes object 1 the first target, so the result equals that of
             // naming slot 1 directly.
             f.Objects.StagePulse.PerformValue = 0x0002;
         },
         threshold(57)},
        {"a free slot measures 0", FAsm().Op(Op::AddObjectExtent, 31), 0, extent, threshold(7)},
        {"past the slots", FAsm().Op(Op::AddObjectExtent, 32), 0, extent, threshold(7), false,
         "a sequence measures slot 32, past the objects' slots"},
        {"the sum wraps in 16 bits", FAsm().Op(Op::AddObjectExtent, 1), 0,
         [&](auto& f, auto& s)
         {
             extent(f, s);
             // 32767 + 50 is 32817, which becomes -32719 when 65,536 is taken off.
             s.Sequence.DistanceThreshold = 32767;
         },
         threshold(-32719)},
    };
    RunRows(rows);
}

TEST(BattleMotionOps, AnArmedDistanceWaitResumesALaterRunAtItsJump)
{
    FMotionFixture f;
    FAsm code;
    // In bytes from the start of the sequence: the arming instruction takes 0 to 3, the first Halt
    // stands at 4, "near" at 6, and the last Halt at 10.
    code.Op(Op::ArmDistanceWait, 1)
        .To("near")
        .Op(Op::Halt)
        .Label("near")
        .Op(Op::AddDistanceRaw, 0, {5})
        .Op(Op::Halt);
    FBattleObject& self = f.MakeSlot(0, f.AddPack({code}), 1);
    // Set before Start because arming copies the threshold as it is at that moment.
    self.Sequence.DistanceThreshold = 10;
    self.TargetPoint = {0, 0, 100};
    f.Start(0);
    // The arming instruction did not jump; the main reader went on and rests at the first Halt.
    EXPECT_EQ(f.Where(0), 4);
    f.Run(0);
    EXPECT_EQ(f.Where(0), 4); // 100 away: the main reader goes on
    self.TargetPoint = {0, 0, 10};
    f.Run(0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    // The 5 was added exactly once, to the 10 set at the beginning, which proves that the run went
    // through "near".
    EXPECT_EQ(self.Sequence.DistanceThreshold, 15);
    EXPECT_EQ(f.Where(0), 10);
    // A wait that has fired is disarmed. If it stayed armed, a further run at this distance could
    // jump to "near" again and add another 5.
    EXPECT_EQ(self.Sequence.DistanceWait.Pack, nullptr);
}

// The follow is stored state, not a single copy: each run of the object refreshes its target, even
// when its sequence only rests at a Halt.
TEST(BattleMotionOps, AFollowedObjectCarriesTheTargetInEveryLaterRun)
{
    FMotionFixture f;
    FBattleObject& self = f.MakeSlot(0, f.AddPack({FAsm().Op(Op::FollowRoot, 2).Op(Op::Halt)}), 1);
    FBattleObject& other = f.MakeSlot(1, self.Motion, 1);
    // Placed before Start, because FollowRoot already reads the followed root while its
    // instruction runs.
    other.Skeleton[0].Local = Moved({100, 0, 50});
    f.Start(0);
    EXPECT_EQ(self.TargetPoint, (FShortVector{100, 0, 50}));
    // Moves only the followed object. Object 1 is never run itself, so the new target can only
    // come from the follow step in object 0's run.
    other.Skeleton[0].Local = Moved({-20, 5, 0});
    f.Run(0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(self.TargetPoint, (FShortVector{-20, 5, 0}));
}

} // namespace
} // namespace Varnoth
