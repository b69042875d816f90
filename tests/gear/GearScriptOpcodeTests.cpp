// The gear script opcodes by family: each case runs one script on slot 0 (slot 1 beside it) from a start,
// and checks what the rows wrote.
#include "core/base/Bytes.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "tests/support/gear/GearSlotInstaller.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using FAsm = Test::FSequenceAssembler;
using Test::FGearScriptFixture;
using Test::OperandBytes;
namespace Op = Test::SequenceOpcode;

using FSlotStep = std::function<void(FGearScriptFixture&, FGearModelSlot&)>;

// One row of a test table. The order of use is fixed by RunCases: install Code with Records, run
// Setup, start the script, compare Fault, run Check. The last two members have defaults, so a case
// that needs no motion records and expects no fault can leave them out of its braces.
struct FOpcodeCase
{
    // Printed with the failure messages in RunCases. The expectations inside Setup and Check do
    // not print it.
    const char* Name;
    // Holds the rows under test without a closing Halt, since RunCases appends one to its copy.
    FAsm Code;
    FSlotStep Setup;
    FSlotStep Check;
    std::vector<FBytes> Records = {};
    std::string Fault = {}; // none expected when empty
};

// Records of the shared writers: a single pose, and a root stream with key events.
using Test::MakePoseRecord;
using Test::MakeRootStreamRecord;
// Distance from the start of a root stream record to its key events. The reader test adds it to
// the record's offset in the bank to get the place where reading must begin.
constexpr std::uint32_t KeyEventsAt = Test::RootStreamKeyEventsAt;

// Starts slot 0's script 0 once (event bits -1) and checks each case.
void RunCases(const std::vector<FOpcodeCase>& cases)
{
    // The ASSERT lines below return from this function when they fail, so one failed install also
    // skips the cases after it. A failed EXPECT lets the loop go on.
    for (const FOpcodeCase& c : cases)
    {
        // A new fixture for each case keeps tracks, slots, copy requests and faults of one case
        // out of the next.
        FGearScriptFixture f;
        // Copied because the case is const and appending the Halt changes the assembler.
        FAsm code = c.Code;
        code.Op(Op::Halt);
        // The script becomes script 0 of the slot and the case's records become its bank, so a
        // record number in a row is an index into c.Records.
        FGearModelSlot* slot = f.Install(0, {code}, c.Records);
        ASSERT_NE(slot, nullptr) << c.Name;
        // The neighbour's script only halts. It has to exist because some cases write or read slot
        // 1 directly, as a rider, as the acting slot or as the source of an extent.
        ASSERT_NE(f.Install(1, {FAsm().Op(Op::Halt)}), nullptr) << c.Name;
        // Runs after both installs and before the start, so Setup can touch either slot and start
        // tracks, and the first row already sees its values.
        if (c.Setup)
            c.Setup(f, *slot);
        f.Gears.StartScript(0, 0, 0);
        // The fault is compared in every case. An empty c.Fault stands for nullopt, so a fault
        // nobody expected fails the case. The shared prefix is added here, which keeps the texts
        // in the tables short.
        EXPECT_EQ(f.Gears.Fault(), c.Fault.empty()
                                       ? std::nullopt
                                       : std::optional<std::string>("the gears' models: " + c.Fault))
            << c.Name;
        // This also runs after an expected fault, so the fault cases pass nullptr for Check. The
        // slot is fetched again by its number instead of reusing the pointer from the install.
        if (c.Check)
            c.Check(f, *f.Gears.Slot(0));
    }
}

// Looks up a track by the handle a bone stores. Callers assert that the result is not null before
// they read it, because a row that started nothing leaves NoTrack in the bone.
const FModelTrack* TrackOf(const FGearScriptFixture& f, std::int16_t handle)
{
    return f.Gears.Tracks.At(handle);
}

// Starts a track straight through the model code, without a script row, so the rows that stop or
// test tracks have something to work on. Component 0 is the bone's rotation, 1 its translation and
// 2 its scale. The key is the owner key, which decides whether StopTracks may end the track.
void StartTestTrack(FGearScriptFixture& f, FGearModelSlot& slot, std::int32_t bone, std::uint8_t component,
                    std::uint8_t key)
{
    // Two triples, three zeros and then three hundreds, in the same order as the operands of the
    // StartTrack row.
    const std::int16_t values[6] = {0, 0, 0, 100, 100, 100};
    f.Gears.StartBoneTrack(slot, bone, component, 0, key, 0, values, 8);
}

TEST(GearScriptOpcodes, MotionRowsSetVelocitiesPlacesAndDistances)
{
    // Fills all four vectors with nonzero values, so the zeros checked after StopMotion must come
    // from the row and not from a new slot's defaults.
    const auto vectors = [](FGearModelSlot& s) {
        s.RotationVelocity = s.RotationAcceleration = s.MoveVelocity = s.MoveAcceleration = {1, 2, 3};
    };
    // Not const, because the eight set and add rows are appended from a second table further down.
    std::vector<FOpcodeCase> cases = {
        {"stop motion", FAsm().Op(Op::StopMotion), [&](auto&, auto& s) { vectors(s); },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.RotationVelocity, FShortVector{});
             EXPECT_EQ(s.RotationAcceleration, FShortVector{});
             EXPECT_EQ(s.MoveVelocity, FShortVector{});
             EXPECT_EQ(s.MoveAcceleration, FShortVector{});
         }},
        {"place root", FAsm().Op(Op::PlaceRoot, 0, {-5, 6, 0x8000}), nullptr,
         [](auto&, auto& s) {
             // Operands are signed 16-bit words widened to the long vector: 0x8000 must arrive as
             // -32768 and not as 32768.
             EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{-5, 6, -32768}));
         }},
        {"set target", FAsm().Op(Op::SetTarget, 0, {-5, 6, 7}), nullptr,
         [](auto&, auto& s) {
             EXPECT_EQ(s.TargetPoint, (FShortVector{-5, 6, 7}));
         }},
        {"set distance in the model's scale", FAsm().Op(Op::SetDistance, 0, {100}),
         [](auto&, auto& s)
         {
             // Scale counts 4096 as one, so 2048 is half size and the operand 100 becomes 100 *
             // 2048 / 4096 = 50. The old threshold of 7 must vanish, which tells setting from
             // adding.
             s.Skeleton[0].Scale.Z = 2048;
             s.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 50); }},
        {"add distance in the model's scale", FAsm().Op(Op::AddDistance, 0, {100}),
         [](auto&, auto& s)
         {
             // The same half scale, but the result is added: 7 + 50 = 57.
             s.Skeleton[0].Scale.Z = 2048;
             s.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 57); }},
        {"add distance as it stands", FAsm().Op(Op::AddDistanceRaw, 0, {100}),
         [](auto&, auto& s)
         {
             // The half scale is set here only to show that this row ignores it: 7 + 100 = 107,
             // not 57.
             s.Skeleton[0].Scale.Z = 2048;
             s.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 107); }},
        {"approach the target to the threshold", FAsm().Op(Op::ApproachTarget, 251),
         [](auto&, auto& s)
         {
             // The root starts 500 from a target at the origin, as 300, 400 and 500 form a right
             // triangle. The row pulls it along that line until it is 50 away, so 300 * 50 / 499
             // gives 30 and 400 * 50 / 499 gives 40 in whole numbers. The root of 499 therefore
             // ends in the same place as an exact 500 would.
             s.Skeleton[0].Translation = {300, 0, 400};
             s.DistanceThreshold = 50;
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Skeleton[0].Translation,
                       (FLongVector{30, 0, 40}) /* the console's root of 250,000 is 499 */);
         }},
        {"speed toward a target ahead", FAsm().Op(Op::SpeedToTarget, 4),
         [](auto&, auto& s) {
             // The distance is split over the frames and the velocity holds half of each share:
             // 512 / 4 = 128, stored as 64.
             s.TargetPoint = {0, 0, 512};
         },
         [](auto&, auto& s) { EXPECT_EQ(s.MoveVelocity.Z, 64); }},
        {"speed toward a target behind", FAsm().Op(Op::SpeedToTarget, 4),
         [](auto&, auto& s)
         {
             // Angles count 4096 to a full turn, so a Y of 2048 turns the model half round. The
             // velocity is along the model's own axis, so the same distance and frames now give
             // -64.
             s.TargetPoint = {0, 0, 512};
             s.Skeleton[0].Angles.Y = 2048;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.MoveVelocity.Z, -64); }},
        {"speed over no frames counts one", FAsm().Op(Op::SpeedToTarget, 0),
         [](auto&, auto& s) {
             // A frame count of 0 is taken as 1, which avoids a division by zero: 512 / 1, halved,
             // is 256.
             s.TargetPoint = {0, 0, 512};
         },
         [](auto&, auto& s) { EXPECT_EQ(s.MoveVelocity.Z, 256); }},
        {"turn to at once", FAsm().Op(Op::TurnTo, 1, {100, 200, -300}), nullptr,
         [](auto&, auto& s) {
             // With a count of 1 the angles are written by the row itself. Compare the case with 8
             // frames below, where they stay at zero and a track is started instead.
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{100, 200, -300}));
         }},
        {"turn by at once", FAsm().Op(Op::TurnBy, 0, {1, 2, 3}),
         [](auto&, auto& s) {
             // A nonzero start tells turning by from turning to: 10 + 1, 20 + 2 and 30 + 3.
             s.Skeleton[0].Angles = {10, 20, 30};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{11, 22, 33}));
         }},
        {"turn to over frames", FAsm().Op(Op::TurnTo, 8, {100, 200, -300}), nullptr,
         [](auto& f, auto& s)
         {
             // StartScript runs the rows but does not advance the tracks. The turn therefore shows
             // up as a rotation track of 8 frames on the root, while the angles are still zero.
             const FModelTrack* track = TrackOf(f, s.Skeleton[0].RotationTrack);
             // The assert leaves only this lambda when it fails, which is enough to keep the null
             // pointer from being read below.
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Duration, 8);
             EXPECT_EQ(s.Skeleton[0].Angles, FShortVector{});
         }},
        {"turn toward a target behind", FAsm().Op(Op::TurnToTarget, 1),
         [](auto&, auto& s) {
             // Turning to a target on positive Z gives a yaw of 2048, so for this row an angle of
             // 0 looks along negative Z. The speed rows above count the same side as ahead at
             // angle 0, so the two must not be mixed up when adding cases.
             s.TargetPoint = {0, 0, 100};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{0, 2048, 0}));
         }},
        {"turn toward a target above", FAsm().Op(Op::TurnToTarget, 1),
         [](auto&, auto& s) {
             // The target lies on negative Z, so no yaw is needed. It is as far up or down as it
             // is away, 128 and 128, which makes an eighth of a turn: a pitch of 512.
             s.TargetPoint = {0, 128, -128};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{512, 0, 0}));
         }},
        {"no turn at the target", FAsm().Op(Op::TurnToTarget, 1),
         [](auto&, auto& s) {
             // Target and root are both at the origin, so there is no direction to turn to and the
             // row must leave the old angles alone. Nonzero angles are needed to see that.
             s.Skeleton[0].Angles = {5, 6, 7};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{5, 6, 7}));
         }},
        {"yaw toward a target beside", FAsm().Op(Op::YawToTarget, 1),
         [](auto&, auto& s)
         {
             // A target straight along X is a quarter turn, here -1024. The height of 50 has no
             // effect on the result, and the old pitch of 5 and roll of 7 are cleared, because
             // this row writes all three angles.
             s.TargetPoint = {100, 50, 0};
             s.Skeleton[0].Angles = {5, 6, 7};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{0, -1024, 0}));
         }},
        {"no yaw straight above", FAsm().Op(Op::YawToTarget, 1),
         [](auto&, auto& s)
         {
             // Only the height differs, so nothing is left to aim at in the horizontal plane. The
             // row then keeps all three angles, where the case before this one cleared two of
             // them.
             s.TargetPoint = {0, 50, 0};
             s.Skeleton[0].Angles = {5, 6, 7};
         },
         [](auto&, auto& s) {
             EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{5, 6, 7}));
         }},
        {"disarm the distance wait", FAsm().Op(Op::ArmDistanceWait, 1, {8}).Op(Op::ArmDistanceWait, 0, {8}),
         [](auto&, auto& s) { s.DistanceThreshold = 9; },
         [](auto&, auto& s)
         {
             // An armed wait is known by its Pack pointer, so disarming sets that to null. The
             // threshold copied from DistanceThreshold stays at 9 all the same.
             EXPECT_EQ(s.DistanceWait.Pack, nullptr);
             EXPECT_EQ(s.DistanceWaitThreshold, 9);
         }},
    };
    // The set and add rows differ only in the opcode and the vector they write, so they are listed
    // here and turned into cases by the loop below.
    const struct
    {
        std::uint8_t Opcode;
        // A pointer to member, so that one pair of lambdas can prepare and check any of the four
        // vectors.
        FShortVector FGearModelSlot::*Vector;
        // Each vector starts at 1, 2, 3 and each row carries 10, 20, -30. A set row leaves the
        // operands alone, an add row leaves 11, 22 and -30 + 3 = -27.
        FShortVector Expected;
    } rows[] = {
        {Op::SetRotationVelocity, &FGearModelSlot::RotationVelocity, {10, 20, -30}},
        {Op::AddRotationVelocity, &FGearModelSlot::RotationVelocity, {11, 22, -27}},
        {Op::SetRotationAcceleration, &FGearModelSlot::RotationAcceleration, {10, 20, -30}},
        {Op::AddRotationAcceleration, &FGearModelSlot::RotationAcceleration, {11, 22, -27}},
        {Op::SetMoveVelocity, &FGearModelSlot::MoveVelocity, {10, 20, -30}},
        {Op::AddMoveVelocity, &FGearModelSlot::MoveVelocity, {11, 22, -27}},
        {Op::SetMoveAcceleration, &FGearModelSlot::MoveAcceleration, {10, 20, -30}},
        {Op::AddMoveAcceleration, &FGearModelSlot::MoveAcceleration, {11, 22, -27}},
    };
    // The row is captured by value because the lambdas run later, in RunCases. All eight cases
    // share one name, so the check also prints the opcode, converted to int because a byte would
    // be streamed as a character.
    for (const auto& row : rows)
        cases.push_back({"a motion vector", FAsm().Op(row.Opcode, 0, {10, 20, -30}),
                         [row](auto&, auto& s) {
                             s.*row.Vector = {1, 2, 3};
                         },
                         [row](auto&, auto& s)
                         { EXPECT_EQ(s.*row.Vector, row.Expected) << int{row.Opcode}; }});
    RunCases(cases);
}

TEST(GearScriptOpcodes, TurnsAndTracksMakeTheWaitsAfterThemInTheRunYield)
{
    // A run with event bits 0 passes the tracks wait unless a row before it started something.
    const struct
    {
        // Passed to the fault and threshold checks, so a failure says which row was being tried.
        const char* Name;
        // Placed between the opening WaitFrames and the WaitTracksDone. It may be more than one
        // row: the target turns need a SetTarget first, because at the origin they would start
        // nothing.
        FAsm Row;
        // Whether WaitTracksDone must hold the script. It is false for TurnToTarget with the
        // target at the root, since that row starts no track.
        bool Waits;
    } cases[] = {
        {"nothing", FAsm().Op(Op::SetTarget, 0, {0, 0, 0}), false},
        {"turn to", FAsm().Op(Op::TurnTo, 8, {100, 0, 0}), true},
        {"turn by", FAsm().Op(Op::TurnBy, 8, {100, 0, 0}), true},
        {"turn to target", FAsm().Op(Op::SetTarget, 0, {0, 0, 100}).Op(Op::TurnToTarget, 8), true},
        {"yaw to target", FAsm().Op(Op::SetTarget, 0, {0, 0, 100}).Op(Op::YawToTarget, 8), true},
        {"no turn at the target", FAsm().Op(Op::TurnToTarget, 8), false},
        {"track", FAsm().Op(Op::StartTrack, 1, {OperandBytes(0, 0), 0, 0, 0, 0, 9, 9, 9, 4}), true},
        {"key pose", FAsm().Op(Op::PlayKeyPose, 0, {0, OperandBytes(0, 4)}), true},
        {"record", FAsm().Op(Op::PlayRecord, 1, {0}), true},
    };
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        FAsm code;
        // The opening WaitFrames ends the run made by StartScript, whose event bits are -1. The
        // rows under test then run in the RunScript call below, where the bits are 0 and only a
        // row of the same run can make the tracks wait yield.
        code.Op(Op::WaitFrames, 0, {0})
            .Append(c.Row)
            .Op(Op::WaitTracksDone)
            .Op(Op::AddDistanceRaw, 0, {1})
            .Op(Op::Halt);
        // The order of the bank matters: the key pose case plays record 0, the pose, and the
        // record case plays record 1, the root stream.
        ASSERT_NE(f.Install(0, {code}, {MakePoseRecord({100, 0, 0}, {}), MakeRootStreamRecord(0)}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        f.Gears.RunScript(0, 0, 1);
        EXPECT_EQ(f.Gears.Fault(), std::nullopt) << c.Name;
        // The AddDistanceRaw after the wait is the marker. The threshold is still 0 if the script
        // was held and 1 if it went on to the end.
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, c.Waits ? 0 : 1) << c.Name;
    }
}

TEST(GearScriptOpcodes, DistanceWaitsCompareTheTargetDistanceWithTheThreshold)
{
    // The target stands 128 away; bone 1's rotation track is at frame 0.
    const struct
    {
        const char* Name;
        // The one wait row under test. For the arrival rows the first operand byte names a bone
        // and the second a frame its track must be at.
        FAsm Wait;
        // Near and far compare strictly: at 128 both wait, near passes at 129 and far at 127. The
        // arrival rows divide the distance by the threshold, 128 / 16 = 8, and compare the
        // quotient with the row's number: 8 is below 9, is not below 8, and is at least 8.
        std::int16_t Threshold;
        // Not read for the case that expects a fault, because the loop leaves before the threshold
        // check.
        bool Waits;
        std::string Fault = {};
    } cases[] = {
        {"near, at the threshold", FAsm().Op(Op::WaitNear), 128, true},
        {"near, inside", FAsm().Op(Op::WaitNear), 129, false},
        {"far, at the threshold", FAsm().Op(Op::WaitFar), 128, true},
        {"far, outside", FAsm().Op(Op::WaitFar), 127, false},
        {"arrival below", FAsm().Op(Op::WaitArrivalBelow, 9, {OperandBytes(1, 0)}), 16, false},
        {"arrival not below", FAsm().Op(Op::WaitArrivalBelow, 8, {OperandBytes(1, 0)}), 16, true},
        {"arrival at least", FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(1, 0)}), 16, false},
        {"arrival at another frame", FAsm().Op(Op::WaitArrivalAtLeast, 8, {OperandBytes(1, 3)}), 16, true},
        {"arrival of a bone without tracks", FAsm().Op(Op::WaitArrivalAtLeast, 0, {OperandBytes(2, 0)}), 10,
         true},
        {"arrival with no threshold", FAsm().Op(Op::WaitArrivalBelow, 129, {OperandBytes(1, 0)}), 0, false},
        {"arrival of a missing bone", FAsm().Op(Op::WaitArrivalBelow, 0, {OperandBytes(9, 0)}), 10, false,
         "a model's script names bone 9, which its skeleton does not have"},
    };
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        FAsm code;
        // The wait is again put behind a WaitFrames, so it is tried in the second run. The 1000
        // added after it is larger than any threshold in the table, so passing and waiting cannot
        // be confused.
        code.Op(Op::WaitFrames, 0, {0}).Append(c.Wait).Op(Op::AddDistanceRaw, 0, {1000}).Op(Op::Halt);
        FGearModelSlot* slot = f.Install(0, {code});
        ASSERT_NE(slot, nullptr);
        // The root stays at the origin, so the distance is exactly 128.
        slot->TargetPoint = {0, 0, 128};
        // Only bone 1 gets a track. The case for bone 2 relies on that: without a track there is
        // no frame to match, so the script waits even though its count of 0 would be met.
        StartTestTrack(f, *slot, 1, 0, 3);
        slot->DistanceThreshold = c.Threshold;
        f.Gears.StartScript(0, 0, 0);
        f.Gears.RunScript(0, 0, 1);
        // The arrival row replaces a threshold of 0 by 1 and stores it. The quotient is then 128 /
        // 1 = 128, which is below 129, so the wait passes and the threshold ends at 1 + 1000 =
        // 1001.
        const std::int16_t base = c.Threshold == 0 ? 1 : c.Threshold;
        // A missing bone stops the script with a fault, so only the text is compared and the
        // marker is skipped.
        if (!c.Fault.empty())
        {
            EXPECT_EQ(f.Gears.Fault(), "the gears' models: " + c.Fault) << c.Name;
            continue;
        }
        EXPECT_EQ(f.Gears.Fault(), std::nullopt) << c.Name;
        EXPECT_EQ(slot->DistanceThreshold, c.Waits ? base : base + 1000) << c.Name;
    }
}

// Most checks here look at track handles, fields and flags right after the start. No test step
// advances the tracks, so a track's values on the bone are the ones its start wrote, if any.
TEST(GearScriptOpcodes, AnimationRowsStartSetAndReleaseTracks)
{
    // Gives bone 1 a track for each component, so the three stop rows can show which ones they end
    // and which they leave.
    const auto threeTracks = [](FGearScriptFixture& f, FGearModelSlot& s)
    {
        for (const std::uint8_t component : {0, 1, 2})
            StartTestTrack(f, s, 1, component, 3);
    };
    // Tells for bone 1 which tracks are still running, in the order rotation, translation, scale.
    const auto handles = [](const FGearModelSlot& s)
    {
        const FBone& b = s.Skeleton[1];
        return std::array<bool, 3>{b.RotationTrack != NoTrack, b.TranslationTrack != NoTrack,
                                   b.ScaleTrack != NoTrack};
    };
    const std::
        vector<FOpcodeCase>
            cases =
                {
                    {"stop tracks", FAsm().Op(Op::StopTracks),
                     [](auto& f, auto& s)
                     {
                         // The two tracks differ in bone and owner key. StopTracks ends the one
                         // with key 3 and must leave the pinned one on bone 2.
                         StartTestTrack(f, s, 1, 0, 3);
                         StartTestTrack(f, s, 2, 0, TrackOwnerKey::Pinned);
                         s.Timeline.Frame = 5;
                     },
                     [](auto&, auto& s)
                     {
                         EXPECT_EQ(s.Skeleton[1].RotationTrack, NoTrack);
                         EXPECT_NE(s.Skeleton[2].RotationTrack, NoTrack);
                         // A Frame of -1 means that no key events are running. StopTracks ends
                         // them together with the tracks.
                         EXPECT_EQ(s.Timeline.Frame, -1);
                     }},
                    {"stop bone tracks", FAsm().Op(Op::StopBoneTracks, 1), threeTracks,
                     [&](auto&, auto& s) {
                         EXPECT_EQ(handles(s), (std::array<bool, 3>{false, false, false}));
                     }},
                    {"stop bone rotation", FAsm().Op(Op::StopBoneRotation, 1), threeTracks,
                     [&](auto&, auto& s) {
                         EXPECT_EQ(handles(s), (std::array<bool, 3>{false, true, true}));
                     }},
                    {"stop bone translation", FAsm().Op(Op::StopBoneTranslation, 1), threeTracks,
                     [&](auto&, auto& s) {
                         EXPECT_EQ(handles(s), (std::array<bool, 3>{true, false, true}));
                     }},
                    {"reset bones", FAsm().Op(Op::ResetBones),
                     [](auto& f, auto& s)
                     {
                         // The change flags are cleared and the pose is made nonzero on every
                         // bone, so the zeros and ones checked below can only come from the row.
                         StartTestTrack(f, s, 1, 0, 3);
                         for (FBone& bone : s.Skeleton)
                         {
                             bone.Angles = {1, 2, 3};
                             bone.Translation = {4, 5, 6};
                             bone.WorldChanged = bone.RotationChanged = 0;
                         }
                     },
                     [](auto&, auto& s)
                     {
                         // The root is left out of the reset: it holds the model's place and
                         // facing, so clearing it would move the model.
                         EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{1, 2, 3}));
                         EXPECT_EQ(s.Skeleton[0].Translation, (FLongVector{4, 5, 6}));
                         for (std::size_t b = 1; b < s.Skeleton.size(); ++b)
                         {
                             EXPECT_EQ(s.Skeleton[b].Angles, FShortVector{});
                             EXPECT_EQ(s.Skeleton[b].Translation, FLongVector{});
                             // Both flags must be raised with the new pose, so the bones count as
                             // changed.
                             EXPECT_EQ(s.Skeleton[b].WorldChanged, 1);
                             EXPECT_EQ(s.Skeleton[b].RotationChanged, 1);
                         }
                         EXPECT_EQ(s.Skeleton[1].RotationTrack, NoTrack);
                     }},
                    {"pose from record",
                     FAsm().Op(Op::PoseFromRecord, 1),
                     nullptr,
                     [](auto&, auto& s)
                     {
                         // Record 1 is chosen over the root stream at index 0. Its pose lands on
                         // bone 1 at once and the root is not part of it.
                         EXPECT_EQ(s.Skeleton[1].Angles, (FShortVector{100, 200, 300}));
                         EXPECT_EQ(s.Skeleton[1].Translation, (FLongVector{-4, 5, 6}));
                     },
                     {MakeRootStreamRecord(0), MakePoseRecord({100, 200, 300}, {-4, 5, 6})}},
                    {"play record",
                     FAsm().Op(Op::PlayRecord, 0, {OperandBytes(9, 1)}),
                     [](auto&, auto& s) { s.Skeleton[0].Scale.Z = 2048; },
                     [](auto& f, auto& s)
                     {
                         const FModelTrack* track = TrackOf(f, s.Skeleton[0].RotationTrack);
                         ASSERT_NE(track, nullptr);
                         // The operand's first byte is the owner key, the second the repeat flag.
                         EXPECT_EQ(track->OwnerKey, 9);
                         EXPECT_EQ(track->Repeat, 1);
                         // The record's root travel of -300 sets the threshold as a distance
                         // without sign, in the model's scale: 300 * 2048 / 4096 = 150.
                         EXPECT_EQ(s.DistanceThreshold, 150);
                     },
                     {MakeRootStreamRecord(-300)}},
                    {"play the default record",
                     FAsm().Op(Op::PlayRecord, 254, {OperandBytes(9, 0)}),
                     nullptr,
                     [](auto&, auto& s) { EXPECT_NE(s.Skeleton[0].RotationTrack, NoTrack); },
                     {MakeRootStreamRecord(8)}},
                    {"the repeating default record",
                     FAsm().Op(Op::PlayRecord, 255, {OperandBytes(9, 0)}),
                     [](auto&, auto& s)
                     {
                         // With 0x80 in DefaultRecord, operand 255 starts nothing. The threshold
                         // of 3 is there to show that the row does not even reach the point where
                         // a played record sets it.
                         s.DefaultRecord = 0x80;
                         s.DistanceThreshold = 3;
                     },
                     [](auto&, auto& s)
                     {
                         EXPECT_EQ(s.Skeleton[0].RotationTrack, NoTrack);
                         EXPECT_EQ(s.DistanceThreshold, 3);
                     },
                     {MakeRootStreamRecord(8)}},
                    {"play a missing record",
                     FAsm().Op(Op::PlayRecord, 3, {0}),
                     nullptr,
                     nullptr,
                     {MakeRootStreamRecord(8)},
                     "a gear plays record 3, which is past its bank (or in a second bank no model has)"},
                    {"key pose tracks",
                     FAsm().Op(Op::PlayKeyPose, 1, {OperandBytes(0, 7), OperandBytes(0, 4)}),
                     [](auto&, auto& s) { s.Timeline.Frame = 2; },
                     [](auto& f, auto& s)
                     {
                         const FModelTrack* track = TrackOf(f, s.Skeleton[1].RotationTrack);
                         ASSERT_NE(track, nullptr);
                         // A key pose does not jump: it starts a track that chases the pose over 4
                         // frames, so the angles are still zero here. The owner key 7 and the
                         // duration 4 each come from the second byte of their operand.
                         EXPECT_EQ(track->Kind, TrackMode::Chase);
                         EXPECT_EQ(track->OwnerKey, 7);
                         EXPECT_EQ(track->Duration, 4);
                         EXPECT_EQ(s.Skeleton[1].Angles, FShortVector{});
                         // The timeline was at frame 2, so playing a key pose also ends running
                         // key events.
                         EXPECT_EQ(s.Timeline.Frame, -1);
                     },
                     {MakePoseRecord({100, 200, 300}, {-4, 5, 6})}},
                    {"key pose set at once",
                     FAsm().Op(Op::PlayKeyPose, 0, {0, OperandBytes(0, 4)}),
                     [](auto& f, auto&) { f.Gears.DirectPoses = 1; },
                     [](auto&, auto& s)
                     {
                         // With DirectPoses set, the pose is written at once and no track is made,
                         // even though the row asks for 4 frames.
                         EXPECT_EQ(s.Skeleton[1].RotationTrack, NoTrack);
                         EXPECT_EQ(s.Skeleton[1].Angles, (FShortVector{100, 200, 300}));
                     },
                     {MakePoseRecord({100, 200, 300}, {-4, 5, 6})}},
                    {"stop key events", FAsm().Op(Op::StopKeyEvents),
                     [](auto&, auto& s) { s.Timeline.Frame = 2; },
                     [](auto&, auto& s) { EXPECT_EQ(s.Timeline.Frame, -1); }},
                    {"play record arms its key events",
                     FAsm().Op(Op::PlayRecord, 0, {OperandBytes(9, 1)}),
                     nullptr,
                     [](auto&, auto& s)
                     {
                         EXPECT_EQ(s.Timeline.Frame, 0);
                         // The repeat flag of 1 gives the timeline a loop frame. The case that
                         // plays the same record once gets -1 instead.
                         EXPECT_EQ(s.Timeline.LoopFrame, 4);
                         EXPECT_EQ(s.Timeline.EventCount, 2);
                         // The reader must stand on the first key event inside the record, in the
                         // slot's own motion pack, and not at the start of the record.
                         EXPECT_EQ(s.Timeline.Reader,
                                   (FSequenceReader{&s.Motion, *s.Motion.RecordOffset(0) + KeyEventsAt}));
                     },
                     {MakeRootStreamRecord(0, 2)}},
                    {"play record once",
                     FAsm().Op(Op::PlayRecord, 0, {OperandBytes(9, 0)}),
                     nullptr,
                     [](auto&, auto& s)
                     {
                         EXPECT_EQ(s.Timeline.Frame, 0);
                         EXPECT_EQ(s.Timeline.LoopFrame, -1);
                     },
                     {MakeRootStreamRecord(0, 2)}},
                    {"arm looping key events",
                     FAsm().Op(Op::ArmKeyEvents, 1, {1}),
                     nullptr,
                     [](auto&, auto& s)
                     {
                         EXPECT_EQ(s.Timeline.Frame, 0);
                         EXPECT_EQ(s.Timeline.LoopFrame, 4);
                         // Three events show that record 1 was armed, as record 0 in this bank has
                         // none.
                         EXPECT_EQ(s.Timeline.EventCount, 3);
                         EXPECT_EQ(s.Timeline.StartReader, s.Timeline.Reader);
                         EXPECT_EQ(s.Skeleton[0].RotationTrack, NoTrack); // no tracks start
                     },
                     {MakeRootStreamRecord(0), MakeRootStreamRecord(0, 3)}},
                    {"arm the key events of a record without",
                     FAsm().Op(Op::ArmKeyEvents, 0, {0}),
                     [](auto&, auto& s) { s.Timeline.Frame = 3; },
                     [](auto&, auto& s) { EXPECT_EQ(s.Timeline.Frame, -1); },
                     {MakeRootStreamRecord(0)}},
                    {"key events of a missing record",
                     FAsm().Op(Op::ArmKeyEvents, 2, {1}),
                     nullptr,
                     nullptr,
                     {},
                     "a gear plays record 2, which is past its bank (or in a second bank no model has)"},
                    {"start a track",
                     FAsm().Op(Op::StartTrack, 2,
                               {OperandBytes(1, 0), OperandBytes(6, 1), 1, 2, 3, 11, 12, 13, 5}),
                     nullptr,
                     [](auto& f, auto& s)
                     {
                         // The operands are, in order: bone and component, owner key and repeat,
                         // the start triple, the end triple, and the duration. Component 1 puts
                         // the track in the bone's translation.
                         const FModelTrack* track = TrackOf(f, s.Skeleton[2].TranslationTrack);
                         ASSERT_NE(track, nullptr);
                         EXPECT_EQ(track->Kind, TrackMode::Linear);
                         EXPECT_EQ(track->OwnerKey, 6);
                         EXPECT_EQ(track->Repeat, 1);
                         EXPECT_EQ(track->Duration, 5);
                         // Starting the track writes its first values to the bone at once, so 1,
                         // 2, 3 is there before any frame has passed.
                         EXPECT_EQ(s.Skeleton[2].Translation, (FLongVector{1, 2, 3}));
                     }},
                    {"show a bone", FAsm().Op(Op::SetBoneShown, 1, {2}),
                     [](auto&, auto& s) { s.Skeleton[1].Shown = s.Skeleton[2].Shown = 0; },
                     [](auto&, auto& s)
                     {
                         // Without the high bit the row touches just the named bone, and bone 1
                         // stays hidden.
                         EXPECT_EQ(s.Skeleton[1].Shown, 0);
                         EXPECT_EQ(s.Skeleton[2].Shown, 1);
                     }},
                    {"show the bones below", FAsm().Op(Op::SetBoneShown, 0x81, {1}),
                     [](auto&, auto& s) { s.Skeleton[1].Shown = s.Skeleton[2].Shown = 0; },
                     [](auto&, auto& s)
                     {
                         // The 0x80 in the operand carries the change down the skeleton: bone 1 is
                         // named and bone 2, which hangs below it, is shown as well.
                         EXPECT_EQ(s.Skeleton[1].Shown, 1);
                         EXPECT_EQ(s.Skeleton[2].Shown, 1);
                     }},
                    {"compose the bones", FAsm().Op(Op::ComposeBones),
                     [](auto&, auto& s)
                     {
                         // Bone 1 gets a quarter turn about X. Bone 2 is its child and has no turn
                         // of its own, so its world matrix must equal the parent's rotation.
                         s.Skeleton[1].Angles = {1024, 0, 0};
                         // The angles are written past the script rows, so the change flags have
                         // to be raised by hand.
                         s.Skeleton[1].RotationChanged = s.Skeleton[1].WorldChanged = 1;
                     },
                     [](auto&, auto& s)
                     { EXPECT_EQ(s.Skeleton[2].World.Matrix, MakeRotationX(1024).Matrix); }},
                    {"compose scaled bones of a parent of no scale",
                     FAsm().Op(Op::ComposeBones),
                     [](auto&, auto& s)
                     {
                         // With scaled bones on, a child is divided by its parent's scale. The Y
                         // scale of 0 on bone 1 must end in a fault and not in a division by zero.
                         s.ScaledBones = 1;
                         s.Skeleton[1].Scale = {4096, 0, 4096};
                         s.Skeleton[1].RotationChanged = 1;
                     },
                     nullptr,
                     {},
                     "a gear's scaled bones divide by a parent's scale of 0"},
                    {"aim yaw and pitch", FAsm().Op(Op::AimTrackYawPitch, 3, {OperandBytes(4, 5)}), nullptr,
                     [](auto& f, auto& s)
                     {
                         const FModelTrack* track = TrackOf(f, s.Skeleton[0].RotationTrack);
                         ASSERT_NE(track, nullptr);
                         EXPECT_EQ(track->Kind, TrackMode::AimYawPitch);
                         // The row's first number goes to B, the first operand byte to C and the
                         // second to the duration.
                         EXPECT_EQ(track->B, 3);
                         EXPECT_EQ(track->C, 4);
                         EXPECT_EQ(track->Duration, 5);
                     }},
                    {"aim yaw", FAsm().Op(Op::AimTrackYaw, 3, {OperandBytes(4, 5)}), nullptr,
                     [](auto& f, auto& s)
                     {
                         const FModelTrack* track = TrackOf(f, s.Skeleton[0].RotationTrack);
                         ASSERT_NE(track, nullptr);
                         EXPECT_EQ(track->Kind, TrackMode::AimYaw);
                     }},
                    {"draw kind", FAsm().Op(Op::SetBoneDrawKind, 5, {2}), nullptr,
                     [](auto&, auto& s) { EXPECT_EQ(s.Skeleton[2].DrawKind, 5); }},
                    {"draw kind of a missing bone",
                     FAsm().Op(Op::SetBoneDrawKind, 5, {3}),
                     nullptr,
                     nullptr,
                     {},
                     "a model's script names bone 3, which its skeleton does not have"},
                    {"bone values", FAsm().Op(Op::SetBoneValues, 1, {2, 5, -6, 7}), nullptr,
                     [](auto&, auto& s) {
                         // The leading 1 picks the translation, the first operand names bone 2,
                         // and the signed values are written without a track.
                         EXPECT_EQ(s.Skeleton[2].Translation, (FLongVector{5, -6, 7}));
                     }},
                    {"rotation order", FAsm().Op(Op::SetBoneRotationOrder, 1, {1}), nullptr,
                     [](auto&, auto& s) { EXPECT_EQ(s.Skeleton[1].RotationOrder, 1); }},
                };
    RunCases(cases);
}

// SetVisible and SetActing keep only the lowest bit of their number, so 2 hides the model and 3
// shows it. SetScaledBones and SetFloorFree store the number whole, as 3 and 4 show.
TEST(GearScriptOpcodes, FlowRowsSetFlagsArmWaitsAndBranch)
{
    // Where gives the script position in bytes. A row takes 2 bytes and 2 more for each operand,
    // so StoreTargets and YieldToIfSameTargets end at 6, where the Halt stands, and the label
    // after it is at 8. For WaitActing, 0 means the script is held at the row and 4 that it went
    // past.
    const std::vector<FOpcodeCase> cases = {
        {"scaled bones", FAsm().Op(Op::SetScaledBones, 3), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.ScaledBones, 3); }},
        {"invisible", FAsm().Op(Op::SetVisible, 2), nullptr, [](auto&, auto& s) { EXPECT_EQ(s.Visible, 0); }},
        {"visible", FAsm().Op(Op::SetVisible, 3), [](auto&, auto& s) { s.Visible = 0; },
         [](auto&, auto& s) { EXPECT_EQ(s.Visible, 1); }},
        {"floor free", FAsm().Op(Op::SetFloorFree, 4), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.FloorFree, 4); }},
        {"acting", FAsm().Op(Op::SetActing, 3), nullptr, [](auto&, auto& s) { EXPECT_EQ(s.Acting, 1); }},
        {"store the slot mask", FAsm().Op(Op::StoreTargets, 1),
         [](auto& f, auto&) { f.Gears.SlotMask = 0x24; },
         [](auto&, auto& s) { EXPECT_EQ(s.StoredMask, 0x24); }},
        {"store none", FAsm().Op(Op::StoreTargets, 0), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.StoredMask, -1); }},
        {"arm and disarm the timer", FAsm().Op(Op::ArmTimerWait, 1, {9, 20}).Op(Op::ArmTimerWait, 0, {7, 20}),
         [](auto&, auto& s) { s.TimerCount = 3; },
         [](auto&, auto& s)
         {
             // Disarming clears the pointer but still takes its operands: the limit is the second
             // row's 7, not 9, and the count that stood at 3 starts again from 0.
             EXPECT_EQ(s.TimerWait.Pack, nullptr);
             EXPECT_EQ(s.TimerLimit, 7);
             EXPECT_EQ(s.TimerCount, 0);
         }},
        {"arm the landing wait", FAsm().Op(Op::ArmLandingWait, 1, {-2}), nullptr,
         [](auto& f, auto& s)
         {
             ASSERT_EQ(s.LandingWait.Pack, &s.Motion);
             // The operand is a signed distance, here measured from the script's first byte, which
             // is also where this row stands. A negative one points before it.
             EXPECT_EQ(s.LandingWait.Position, *s.Motion.ScriptOffset(0) - 2);
             (void)f;
         }},
        {"inline key events",
         FAsm().Op(Op::InlineKeyEvents, 2).To("past").Word(0x1111).Word(0x2222).Label("past"),
         [](auto&, auto& s) { s.Timeline.LoopFrame = 9; },
         [](auto& f, auto& s)
         {
             // The row and its jump operand take 4 bytes, so the two event words lie at 4 and 6
             // and the label at 8. The reader must start at 4, while the script must jump over the
             // words to 8 and not run them as rows.
             EXPECT_EQ(s.Timeline.Frame, 0);
             // Inline events do not loop, so the old loop frame of 9 has to be replaced.
             EXPECT_EQ(s.Timeline.LoopFrame, -1);
             EXPECT_EQ(s.Timeline.EventIndex, 0);
             EXPECT_EQ(s.Timeline.EventCount, 2);
             EXPECT_EQ(s.Timeline.Reader, (FSequenceReader{&s.Motion, *s.Motion.ScriptOffset(0) + 4}));
             EXPECT_EQ(f.Where(0), 8);
         }},
        {"branch at the target",
         FAsm().Op(Op::BranchIfAtTarget).To("at").Op(Op::AddDistanceRaw, 0, {1}).Label("at"), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 0); }},
        {"no branch away from the target",
         FAsm().Op(Op::BranchIfAtTarget).To("at").Op(Op::AddDistanceRaw, 0, {1}).Label("at"),
         [](auto&, auto& s) { s.TargetPoint.Y = 1; },
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 1); }},
        {"yield to while the targets are the same",
         FAsm().Op(Op::StoreTargets, 1).Op(Op::YieldToIfSameTargets).To("there").Op(Op::Halt).Label("there"),
         nullptr, [](auto& f, auto&) { EXPECT_EQ(f.Where(0), 8); }},
        {"go on when they are not",
         FAsm().Op(Op::StoreTargets, 0).Op(Op::YieldToIfSameTargets).To("there").Op(Op::Halt).Label("there"),
         nullptr, [](auto& f, auto&) { EXPECT_EQ(f.Where(0), 6); }},
        {"wait while another slot acts", FAsm().Op(Op::WaitActing, 1, {1}),
         [](auto& f, auto&) { f.Gears.Slot(1)->Acting = 1; },
         [](auto& f, auto&) { EXPECT_EQ(f.Where(0), 0); }},
        {"go on when it does not", FAsm().Op(Op::WaitActing, 1, {0}),
         [](auto& f, auto&) { f.Gears.Slot(1)->Acting = 1; },
         [](auto& f, auto&) { EXPECT_EQ(f.Where(0), 4); }},
        {"go on for an empty slot", FAsm().Op(Op::WaitActing, 5, {0}), nullptr,
         [](auto& f, auto&) { EXPECT_EQ(f.Where(0), 4); }},
    };
    RunCases(cases);
}

// Unlike the table tests, this one needs several runs in a row on one fixture, because the row
// keeps its count in the slot between runs.
TEST(GearScriptOpcodes, WaitLoopsCountsTheLoopsOfTheTracks)
{
    FGearScriptFixture f;
    FAsm code;
    code.Op(Op::WaitLoops, 255, {2}).Op(Op::AddDistanceRaw, 0, {1}).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code}), nullptr);
    const FGearModelSlot& slot = *f.Gears.Slot(0);
    f.Gears.StartScript(0, 0, 0);
    // The first of the two restarts the row asks for. The counter stands at 1 and the script is
    // still held.
    f.Gears.RunScript(0, TrackEvent::Restarted, 1);
    EXPECT_EQ(slot.LoopCounter, 1);
    // A track that merely keeps running is no loop, so the counter must not move.
    f.Gears.RunScript(0, TrackEvent::Running, 1);
    EXPECT_EQ(slot.LoopCounter, 1);
    f.Gears.RunScript(0, TrackEvent::Restarted, 1);
    // The second restart completes the wait. The counter is back at 0 and the marker row after the
    // wait has added its 1.
    EXPECT_EQ(slot.LoopCounter, 0);
    EXPECT_EQ(slot.DistanceThreshold, 1);
}

TEST(GearScriptOpcodes, ExtraRowsQueueCopiesAttachRidersAndSetValues)
{
    // Returns the queue by value, so a check compares the requests as they stand when it is
    // called.
    const auto copy = [](const FGearScriptFixture& f) { return f.Gears.CopyRequests; };
    const std::vector<FOpcodeCase> cases = {
        {"copy", FAsm().Op(Op::QueueRectCopy, 0, {10, 20, 30, 40, 5, 6}), nullptr,
         [&](auto& f, auto&) {
             // The request holds the source, then the size, then the destination, while the row
             // gives the size last. The width is made even, so 5 becomes 6. The height is passed
             // on as it is.
             EXPECT_EQ(copy(f), (std::vector<FVramCopyRequest>{{10, 20, 6, 6, 30, 40}}));
         }},
        {"copy of a negative width", FAsm().Op(Op::QueueRectCopy, 0, {10, 20, 30, 40, -4, 6}), nullptr,
         [&](auto& f, auto&) {
             // The rounding matches (w + 1) / 2 * 2 with division toward zero. For 5 that is 6 / 2
             // * 2 = 6, but for -4 it is -3 / 2 = -1, doubled to -2. A bit mask would give -4, so
             // the two are not interchangeable.
             EXPECT_EQ(copy(f), (std::vector<FVramCopyRequest>{{10, 20, -2, 6, 30, 40}}));
         }},
        {"copy from the screen place", FAsm().Op(Op::QueueRectCopy, 1, {10, 20, 30, 40, 4, 6}),
         [](auto&, auto& s)
         {
             // The screen place is added to the source and the destination alike: 10 + 100 and 20
             // + 50, then 30 + 100 and 40 + 50. In the next case a ScreenX of -1 queues nothing at
             // all.
             s.ScreenX = 100;
             s.ScreenY = 50;
         },
         [&](auto& f, auto&) {
             EXPECT_EQ(copy(f), (std::vector<FVramCopyRequest>{{110, 70, 4, 6, 130, 90}}));
         }},
        {"copy off the screen", FAsm().Op(Op::QueueRectCopy, 1, {10, 20, 30, 40, 4, 6}),
         [](auto&, auto& s) { s.ScreenX = -1; }, [&](auto& f, auto&) { EXPECT_TRUE(copy(f).empty()); }},
        {"ride at the given offset", FAsm().Op(Op::AttachToBone, 2, {OperandBytes(1, 2), 5, -6, 7}), nullptr,
         [](auto& f, auto&)
         {
             // The first operand byte names the rider's slot and the second the kind of
             // attachment. The script runs on slot 0, but the fields written are those of slot 1,
             // with slot 0 as the parent. The rider is also set free of the floor.
             const FGearModelSlot& rider = *f.Gears.Slot(1);
             EXPECT_EQ(rider.AttachParent, 0);
             EXPECT_EQ(rider.AttachBone, 2);
             EXPECT_EQ(rider.AttachKind, 2);
             EXPECT_EQ(rider.FloorFree, 1);
             EXPECT_EQ(rider.AttachOffset, (FShortVector{5, -6, 7}));
         }},
        {"ride where it stands", FAsm().Op(Op::AttachToBone, 1, {OperandBytes(1, 1), 5, -6, 7}),
         [](auto& f, auto&) {
             // Gives the rider a place of its own, which this kind of attachment turns into the
             // offset. The operands 5, -6, 7 must be ignored.
             f.Gears.Slot(1)->Skeleton[0].Translation = {10, 20, 100};
         },
         [](auto& f, auto&)
         {
             // Measured against the bone's row pairs (1, 0), (0, 2) and (2, 1).
             const FGearModelSlot& rider = *f.Gears.Slot(1);
             EXPECT_EQ(rider.AttachKind, 0);
             // The rider's 10, 20, 100 come back in reverse order, negated and one short of their
             // size. These exact values are pinned, so a change to the order or the rounding of
             // the sums shows up here.
             EXPECT_EQ(rider.AttachOffset, (FShortVector{-99, -19, -9}));
         }},
        {"no rider past slot 7", FAsm().Op(Op::AttachToBone, 0, {OperandBytes(8, 1), 5, -6, 7}), nullptr,
         [](auto& f, auto&) { EXPECT_EQ(f.Gears.Slot(1)->AttachParent, GearSlotNotAttached); }},
        {"detach", FAsm().Op(Op::DetachRiders, 1), [](auto& f, auto&) { f.Gears.Slot(1)->AttachParent = 0; },
         [](auto& f, auto&) { EXPECT_EQ(f.Gears.Slot(1)->AttachParent, GearSlotNotAttached); }},
        {"another slot's extent", FAsm().Op(Op::AddObjectExtent, 1),
         [](auto& f, auto& s)
         {
             // The extent is read from slot 1 and added to the threshold of the slot that runs the
             // script: 7 + 100 = 107.
             f.Gears.Slot(1)->HalfDepth = 100;
             s.DistanceThreshold = 7;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.DistanceThreshold, 107); }},
        {"model scale", FAsm().Op(Op::SetModelScale, 0, {2048}), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.ModelScale, 2048); }},
        {"value A", FAsm().Op(Op::SetHeaderFlags, 0, {-3}), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.ValueA, -3); }},
        {"value B", FAsm().Op(Op::SetValueB, 0, {-4}), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.ValueB, -4); }},
    };
    // The case named value A checks that SetHeaderFlags stores its operand in ValueA with the sign
    // kept. A rider number of 8 is passed over without a fault, which RunCases confirms by
    // comparing with nullopt.
    RunCases(cases);
}

} // namespace
} // namespace Varnoth
