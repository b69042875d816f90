// Battle-object sequences: the handler table, starts and the tables they choose, held starts and their
// release, the show's perform requests and reactions, the run (motion, the wait order, parking, the step
// budget shared with nested runs, the nesting bound, freeing, switching and notices), slot access, and the
// starts that making an object and the special model make.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/SequenceSharedOps.h"

#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FAsm = Support::FSequenceAssembler;
using Support::FBattleObjectsFixture;
using Support::FRecordedHostCall;
using Support::OperandBytes;

// Faults are compared as whole strings, and the module puts its name in front of the text it is
// given: after `Fail("earlier")` the fault reads as `Fault("earlier")` does here. Building the
// expected text from the same constant keeps the tests right if that name changes.
std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// Here `slot` is the number of a host call, not a battle-object slot. The tests below use 6 for
// the notice of a yield, 7 for a signalled perform and 9 for a swap of places. The argument lists
// come back in the order `CallsOf` gives them, so comparing the whole result also checks how many
// calls were made.
std::vector<std::vector<std::int64_t>> ArgsOf(const Support::FRecordingBattleObjectsHost& host,
                                              std::int32_t slot)
{
    std::vector<std::vector<std::int64_t>> args;
    for (const FRecordedHostCall& call : host.CallsOf(slot))
        args.push_back(call.Args);
    return args;
}

// --- A handler table of small test handlers -------------------------------------------------------------

namespace TestOp
{
// The values are the opcode bytes of the assembled code and, in `TestTable`, the slots the
// handlers are put in, so both uses must change together. Numbers from 12 up have no handler in
// that table; the parking test relies on 40 being one of them.
enum : std::uint8_t
{
    Halt = 0,         // yields here
    Mark = 1,         // distance threshold += b
    Append = 2,       // value B = value B x 10 + b (the order of the code that ran)
    Jump = 3,         // to word 1
    Start = 4,        // StartSequence(b, word 1 low, word 1 high); 253 names the running object
    Record = 5,       // stored target mask = the run's event bits, follow bone = its frames
    YieldNotify = 6,  // yields here and tells the host
    FreeSelf = 7,     // frees the running object; b = 1 also aborts
    Release = 8,      // releases the held starts with the held count
    SwitchTo = 9,     // the run goes on with object b
    YieldAtStep = 10, // yields once the run's steps reach words 1 and 2 (low, high); else runs again
    RestartWhile = 11 // while value B is above 0: value B - 1, then the running object restarts sequence 0
};
} // namespace TestOp

// The handler signature carries the general module type. The cast holds because these handlers are
// only put in a battle sequence table, which a battle-objects module runs. A table of another
// module must not take them.
FBattleObjects& ObjectsOf(FNamedModule& module)
{
    return static_cast<FBattleObjects&>(module);
}
// The same holds for the model: in a battle run it is the record of a slot, so the handlers can
// reach its sequence state.
FBattleObject& RecordOf(FSequencedModel& model)
{
    return static_cast<FBattleObject&>(model);
}
// Code 253 lets one piece of code serve whichever object runs it; another byte is taken as a slot
// number as it stands. With object 3 running, 253 gives 3 and 4 gives 4.
std::int32_t NamedObject(const FSequenceStep& step, std::uint8_t code)
{
    return code == 253 ? step.CurrentObject : code;
}

// The yield parks the reader on the halt itself, not after it, so a later run meets the same halt
// again. That is why many tests expect an offset of 2: one instruction of two bytes ran, and the
// halt behind it holds.
void Halt(FNamedModule&, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    YieldHere(step);
}
// The sum is cut back to 16 bits like the field, so a long loop of marks can wrap. The test of the
// endless loop casts its expected count the same way.
void Mark(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FObjectSequenceState& state = RecordOf(model).Sequence;
    state.DistanceThreshold = static_cast<std::int16_t>(state.DistanceThreshold + step.OperandByte);
}
// The digits keep the order of the calls: 1 then 2 gives 12, and 2 then 1 gives 21. From a value
// of 0 the operand is stored unchanged, so a single `Append` of 31 gives 31 and can tell which
// pack and sequence ran.
void Append(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FObjectSequenceState& state = RecordOf(model).Sequence;
    state.ValueB = static_cast<std::int16_t>(state.ValueB * 10 + step.OperandByte);
}
// A jump does not yield. A loop closed by it goes on within the same run until some instruction in
// it yields or the step budget ends.
void Jump(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    step.Next = JumpTarget(step, SequenceOperand(module, operands, 1));
}
// `ContinueAfter` moves the running code past the extra word, which makes this instruction four
// bytes long; without it the run would go on into the operand. The low byte of the word is the
// owner and the high byte the sequence, so `OperandBytes(253, 1)` means sequence 1 from the
// running object's own tables.
void Start(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    const std::uint16_t word = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    ObjectsOf(module).StartSequence(NamedObject(step, step.OperandByte), NamedObject(step, LowByte(word)),
                                    HighByte(word));
}
// This copies what the run was called with into two fields that the tests can read afterwards. A
// start runs with event bits of -1 and 1 frame, which tells it apart from a run such as
// `RunSequence(3, 0x0104, 2, 2)`, which leaves 0x0104 and 2.
void Record(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FObjectSequenceState& state = RecordOf(model).Sequence;
    state.StoredTargetMask = static_cast<std::int16_t>(step.EventBits);
    state.FollowBone = static_cast<std::int16_t>(step.Frames);
}
// The handler only raises the flag; telling the host is left to the run, and the tests see it as
// host call 6.
void YieldNotify(FNamedModule&, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    YieldHere(step);
    step.Notify = true;
}
// With b = 1 the abort ends the run before it looks for its object again. With b = 0 the run goes
// on, finds the slot free and faults. Tests read fields of the record after this op, so they count
// on a freed record staying readable.
void FreeSelf(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    ObjectsOf(module).Slots[static_cast<std::size_t>(step.CurrentObject)].Free();
    step.Abort = step.OperandByte == 1;
}
// The count is taken from the running object, so starts held earlier in the same run are released
// too. The release sets `Abort` when it starts anything, and the code after this instruction then
// does not run.
void Release(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObject& record = RecordOf(model);
    ObjectsOf(module).ReleaseHeldSequenceStarts(step, record, record.Sequence.HeldCount);
}
// Only the object changes; the code being read stays the same. A yield after this writes the
// reader to object b, and that reader then points into the pack of the object that switched.
void SwitchTo(FNamedModule&, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    step.CurrentObject = step.OperandByte;
}
// The limit under test needs more than 16 bits, so it comes as two words: 65536 is low 0 and high
// 1. Setting `Next` to the instruction itself repeats it, and each repeat costs one step, so the
// code yields at exactly the step asked for.
void YieldAtStep(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader operands)
{
    const std::int32_t at =
        SequenceOperand(module, operands, 1) | (std::int32_t{SequenceOperand(module, operands, 2)} << 16);
    if (ObjectsOf(module).SequenceSteps >= at)
        YieldHere(step);
    else
        step.Next = step.Instruction;
}
// The counter goes down before the start, because the nested run reads the same counter and would
// otherwise restart without end. When the nested run returns, this run goes on to its next
// instruction. With a value of 2 there are three runs, and code behind this op is reached three
// times.
void RestartWhile(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FObjectSequenceState& state = RecordOf(model).Sequence;
    if (state.ValueB <= 0)
        return;
    --state.ValueB;
    ObjectsOf(module).StartSequence(step.CurrentObject, step.CurrentObject, 0);
}

// The table is built at the first call and lives as long as the program, so the fixtures can keep
// its address. It is const and shared by the tests, so a test that needs other handlers must build
// a table of its own.
const FBattleSequenceTable& TestTable()
{
    static const FBattleSequenceTable table = []
    {
        FBattleSequenceTable built;
        built.Set(TestOp::Halt, &Halt);
        built.Set(TestOp::Mark, &Mark);
        built.Set(TestOp::Append, &Append);
        built.Set(TestOp::Jump, &Jump);
        built.Set(TestOp::Start, &Start);
        built.Set(TestOp::Record, &Record);
        built.Set(TestOp::YieldNotify, &YieldNotify);
        built.Set(TestOp::FreeSelf, &FreeSelf);
        built.Set(TestOp::Release, &Release);
        built.Set(TestOp::SwitchTo, &SwitchTo);
        built.Set(TestOp::YieldAtStep, &YieldAtStep);
        built.Set(TestOp::RestartWhile, &RestartWhile);
        return built;
    }();
    return table;
}

// Code that does `op` with operand byte b and then halts.
FAsm Then(std::uint8_t op, std::uint8_t b)
{
    return FAsm().Op(op, b).Op(TestOp::Halt);
}

// --- The fixture ------------------------------------------------------------------------------------------

// A motion pack of the given sequences (one animation record, no sound effects).
FGearMotionPack MotionOf(const std::vector<FAsm>& sequences)
{
    // The sequences keep their order: the first entry of `sequences` becomes sequence 0 of the
    // pack, and so on. The tests name them by that number.
    Support::FGearMotionPackSpec spec;
    spec.Records = {FBytes(24, 0)};
    for (const FAsm& code : sequences)
    {
        // A sequence that fails to assemble is reported and replaced by empty bytes. The ones
        // behind it therefore keep their numbers, and the later checks do not blame the wrong
        // sequence.
        TResult<FBytes> bytes = code.Finish();
        EXPECT_TRUE(bytes) << bytes.ErrorText();
        spec.Scripts.push_back(bytes ? std::move(bytes).Value() : FBytes{});
    }
    spec.Sounds = {FBytes{}, FBytes{}, FBytes{}};
    // The pack is written and parsed again instead of being filled in by hand, so the script table
    // and its offsets are the ones the parser makes. A failed parse is reported and gives an empty
    // pack.
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return pack ? std::move(pack).Value() : FGearMotionPack{};
}

// The setup of these tests: `AddPack` first, then `MakeSlot` with the pointer it returns, then a
// start or a run. A fault stays in the module and stops later starts and runs, so tests with
// several cases build a new one for each case instead of reusing it.
struct FSequences : FBattleObjectsFixture
{
    // The test handlers unless `realTable`.
    explicit FSequences(bool realTable = false)
    {
        // With `realTable` the table that the base fixture leaves in place is kept, and opcodes
        // such as 32 and 108 then have their game handlers instead of being empty.
        if (!realTable)
            Objects.SequenceTable = &TestTable();
    }

    // The module keeps the pack, and the returned pointer is its identity. Slots and readers hold
    // that pointer, and `Where` compares it.
    FGearMotionPack* AddPack(const std::vector<FAsm>& sequences)
    {
        return Objects.AddMotionRecord(MotionOf(sequences));
    }

    // Slot n in use with one root bone (identity matrix, at the origin), scale 1 and the motion pack.
    FBattleObject& MakeSlot(std::int32_t n, FGearMotionPack* motion)
    {
        // The bone and the number are what the tests depend on: root motion and landing work on
        // bone 0, and a record outside the slots is known by its `OwnNumber`. The waits and `Main`
        // are left as `Make` gives them, so nothing runs until a test starts a sequence or sets
        // the reader.
        FBattleObject& object = Objects.Slots[static_cast<std::size_t>(n)].Make();
        object.Sequence.OwnNumber = static_cast<std::uint8_t>(n);
        object.ModelScale = 4096;
        object.Skeleton.resize(1);
        object.Skeleton[0].World = FFixedTransform::Identity();
        object.Motion = motion;
        return object;
    }
    // There is no check that the slot is in use. Some tests call this for a free or freed slot in
    // order to see that its record was left alone.
    FBattleObject& Slot(std::int32_t n) { return *Objects.Slots[static_cast<std::size_t>(n)]; }

    // The main reader of slot n as an offset from the start of sequence s of its pack; -1 for another pack.
    std::int64_t Where(std::int32_t n, std::int32_t s = 0)
    {
        // If slot 3 runs `Record` and then parks on `Halt`, the result is 2. A reader without a
        // pack gives -1, and so does a reader in a pack other than the slot's own motion. The
        // subtraction is done in 64 bits, so a reader before the sequence shows as a negative
        // number and does not wrap.
        const FSequenceReader& main = Slot(n).Sequence.Main;
        if (main.Pack == nullptr || main.Pack != Slot(n).Motion)
            return -1;
        return std::int64_t{main.Position} - *main.Pack->ScriptOffset(s);
    }
};

// Sequence `s` must exist in the pack, since the offset is taken without a check. The result is
// the reader a start would put in `Main`, so tests can arm a wait or a run without calling
// `StartSequence`.
FSequenceReader Entry(FGearMotionPack* pack, std::int32_t s)
{
    return {pack, *pack->ScriptOffset(s)};
}

// --- The table -----------------------------------------------------------------------------------------

TEST(BattleSequenceTable, EveryOpcodeHasAHandlerAndTheSharedOnesAreTheGearTablesOwn)
{
    FBattleSequenceTable table;
    BuildBattleSequenceTable(table);
    // An empty `Misassigned` and a full `Filled` are checked together: the first covers faulty
    // assignments, the second slots that nobody filled.
    EXPECT_TRUE(table.Misassigned.empty());
    EXPECT_EQ(table.Filled.count(), BattleSequenceOpcodeSlots);
    // The loop covers all 256 values an opcode byte can have. Up to the slot count there must be a
    // handler, and from there on `At` must answer null instead of reading past the array.
    for (std::uint32_t opcode = 0; opcode < 256; ++opcode)
    {
        EXPECT_EQ(table.At(opcode) != nullptr, opcode < BattleSequenceOpcodeSlots) << opcode;
    }
    // Each row is compared with both tables. If only the battle table were checked, a gear table
    // that moved to another handler would go unseen, and the two would no longer share it.
    const struct
    {
        std::uint8_t Opcode;
        FSequenceHandler Handler;
    } shared[] = {{10, &SequenceOps::StopBoneTracks},   {11, &SequenceOps::ResetBones},
                  {13, &SequenceOps::StopBoneRotation}, {14, &SequenceOps::StopBoneTranslation},
                  {32, &SequenceOps::WaitTracksDone},   {33, &SequenceOps::WaitKeyDone},
                  {48, &SequenceOps::LoopStart},        {66, &SequenceOps::TurnToTarget},
                  {67, &SequenceOps::YawToTarget},      {108, &SequenceOps::NoOp}};
    const FGearScriptTable& gears = GetGearScriptTable();
    for (const auto& row : shared)
    {
        EXPECT_EQ(table.At(row.Opcode), row.Handler) << int{row.Opcode};
        EXPECT_EQ(gears.At(row.Opcode), row.Handler) << int{row.Opcode};
    }
    // 101 and 102 are one handler that tells them apart by the opcode.
    EXPECT_EQ(table.At(101), table.At(102));

    // The process-wide table is built once, the same way.
    const FBattleSequenceTable& global = GetBattleSequenceTable();
    // The first check compares addresses, so a table rebuilt at each call would fail it. The next
    // one compares the handlers with the table built above, which shows that both come from the
    // same assignments.
    EXPECT_EQ(&global, &GetBattleSequenceTable());
    EXPECT_EQ(global.Handlers, table.Handlers);
    EXPECT_TRUE(global.Misassigned.empty());
}

// --- Starts ----------------------------------------------------------------------------------------------

TEST(ObjectSequenceStarts, AStartSetsTheMainReaderClearsTheWaitsAndRunsAtOnce)
{
    FSequences f;
    FGearMotionPack* pack = f.AddPack({FAsm().Op(TestOp::Record).Op(TestOp::Halt)});
    FBattleObject& object = f.MakeSlot(3, pack);
    FObjectSequenceState& state = object.Sequence;
    // The three waits, the counters and the skip flag all get values other than their cleared
    // ones, so the checks after the start show that it reset them. The waits point at real code,
    // so one left armed could also fire in a later run.
    state.DistanceWait = state.TimerWait = state.LandingWait = Entry(pack, 0);
    state.WaitFrames = 5;
    state.LoopCounter = 6;
    state.Skip = 1;
    // The start copies this request into `StartedMask`, which keeps the value the sequence began
    // with even if the request changes later.
    f.Objects.StagePulse.PerformValue = 0x0123;

    f.Objects.StartSequence(3, 3, 0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(f.Where(3), 2); // parked on the halt
    EXPECT_EQ(state.DistanceWait.Pack, nullptr);
    EXPECT_EQ(state.TimerWait.Pack, nullptr);
    EXPECT_EQ(state.LandingWait.Pack, nullptr);
    EXPECT_EQ(state.WaitFrames, 0);
    EXPECT_EQ(state.LoopCounter, 0);
    EXPECT_EQ(state.Skip, 0);
    EXPECT_EQ(state.StartedMask, 0x0123);
    EXPECT_EQ(state.StoredTargetMask, -1); // the run's event bits
    EXPECT_EQ(state.FollowBone, 1);        // and its frame
    // The depth counts runs inside runs. It must be back at 0 after each way out of a run, or
    // later starts would reach the nesting bound too early.
    EXPECT_EQ(f.Objects.SequenceDepth, 0);
}

TEST(ObjectSequenceStarts, TheSequenceNumberPicksTheOwnersTableOrItsExtension)
{
    // One start of object 3 from the tables of object 4. `Change`, where there is one, is applied
    // after both slots are set up and just before the start.
    struct FCase
    {
        const char* Name;
        std::int32_t Sequence;
        bool Extension;
        std::function<void(FSequences&)> Change;
        std::int16_t Ran; // value B after the start; 0 nothing ran
        std::string Fault;
    };
    // Numbers from 80 up count from the start of the extension's table: 80 is its sequence 0 and
    // 81 its sequence 1, while 83 would be its sequence 3 and faults. The messages give 1 for a
    // table of two sequences, numbered 0 and 1, and 0 where there is no table. A pack let go is
    // refused even for a number it has. A script table entry equal to the table's own position
    // counts as empty.
    const FCase cases[] = {
        {"sequence 1 of the owner's pack", 1, false, nullptr, 21, ""},
        {"sequence 80 is the extension's first", 80, true, nullptr, 91, ""},
        {"sequence 81", 81, true, nullptr, 92, ""},
        {"sequence 80 without an extension", 80, false, nullptr, 0,
         Fault("object 3 starts sequence 80 of object 4's, past its tables (0 sequences)")},
        {"past the owner's table", 3, false, nullptr, 0,
         Fault("object 3 starts sequence 3 of object 4's, past its tables (1 sequences)")},
        {"a negative sequence", -1, false, nullptr, 0,
         Fault("object 3 starts sequence -1 of object 4's, past its tables (1 sequences)")},
        {"past the extension's table", 83, true, nullptr, 0,
         Fault("object 3 starts sequence 83 of object 4's, past its tables (1 sequences)")},
        {"an owner without a motion pack", 0, false, [](FSequences& f) { f.Slot(4).Motion = nullptr; }, 0,
         Fault("object 3 starts sequence 0 of object 4's, past its tables (0 sequences)")},
        {"a table the objects let go", 1, false,
         [](FSequences& f) { f.Objects.LetGoModel(f.Slot(4).Motion); }, 0,
         Fault("object 3 starts sequence 1 of object 4's, past its tables (1 sequences)")},
        {"an empty entry", 1, false,
         [](FSequences& f) { f.Slot(4).Motion->ScriptTable[2] = f.Slot(4).Motion->ScriptTablePosition; }, 0,
         Fault("object 3 starts sequence 1, which its table leaves empty")},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        // Every sequence appends a number of its own: 30 and 31 in the object's pack, 20 and 21 in
        // the owner's, 91 and 92 in the extension's. A start that looked in the object's own
        // tables would leave 31 instead of 21.
        f.MakeSlot(3, f.AddPack({Then(TestOp::Append, 30), Then(TestOp::Append, 31)}));
        f.MakeSlot(4, f.AddPack({Then(TestOp::Append, 20), Then(TestOp::Append, 21)}));
        if (c.Extension)
        {
            // The extension is given to the owner, slot 4. Object 3, which runs the sequence, has
            // none, so a result of 91 shows that the owner's extension was used.
            FExtensionRecord record;
            record.Extension.MotionPack = MotionOf({Then(TestOp::Append, 91), Then(TestOp::Append, 92)});
            f.Slot(4).Extension = f.Objects.AddExtensionRecord(std::move(record));
        }
        if (c.Change)
            c.Change(f);
        f.Objects.StartSequence(3, 4, c.Sequence);
        EXPECT_EQ(f.Objects.Fault().value_or(""), c.Fault);
        // The code comes from object 4 but runs on object 3: the value changes in slot 3 and stays
        // 0 in slot 4.
        EXPECT_EQ(f.Slot(3).Sequence.ValueB, c.Ran);
        EXPECT_EQ(f.Slot(4).Sequence.ValueB, 0);
        // A start that faults leaves the reader unset, so no later run can go on from a half-made
        // start.
        if (c.Ran == 0)
        {
            EXPECT_EQ(f.Slot(3).Sequence.Main.Pack, nullptr);
        }
    }
}

TEST(ObjectSequenceStarts, NothingStartsForFreeObjectsOrOwnersOrAfterAFault)
{
    // Slot 32 is one past the last slot, 31. Missing objects and owners are passed over without a
    // fault, unlike a sequence number past the tables, which does fault.
    const struct
    {
        const char* Name;
        std::int32_t Object;
        std::int32_t Owner;
        bool Faulted;
    } cases[] = {
        {"a free object", 5, 3, false},   {"a free owner", 3, 5, false},
        {"past the slots", 32, 3, false}, {"a negative owner", 3, -1, false},
        {"a faulted module", 3, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
        if (c.Faulted)
            f.Objects.Fail("earlier");
        f.Objects.StartSequence(c.Object, c.Owner, 0);
        // In the last case the earlier fault must still be the one reported; the refused start
        // neither replaces nor clears it.
        EXPECT_EQ(f.Objects.Fault(), c.Faulted ? std::optional<std::string>(Fault("earlier")) : std::nullopt);
        EXPECT_EQ(f.Slot(3).Sequence.DistanceThreshold, 0);
        EXPECT_EQ(f.Slot(3).Sequence.Main.Pack, nullptr);
    }
}

// --- Held starts ----------------------------------------------------------------------------------------

TEST(ObjectSequenceHolds, StartsOnABusyObjectAreHeldAndAFullHoldRewritesItsLastEntry)
{
    // `HeldCount` is one more than the number of entries held: 0 means that starts run at once, 1
    // that they are held and none waits yet, and 5 that all four entries are full.
    struct FCase
    {
        const char* Name;
        std::uint8_t Count;
        std::vector<std::uint8_t> Starts;
        std::uint8_t CountAfter;
        std::array<std::uint8_t, 4> Sequences;
    };
    // A start goes into entry count - 1, but at most the last one, entry 3. From count 1, six
    // starts write entries 0, 1, 2 and 3 and raise the count to 5; the fifth and sixth then
    // overwrite entry 3, which leaves 1, 2, 3, 6. A count above 5 is not brought down: 9 writes
    // entry 3 and stays 9.
    const FCase cases[] = {
        {"a start on count 1 is held", 1, {7}, 2, {7, 0, 0, 0}},
        {"four fill the hold", 1, {1, 2, 3, 4}, 5, {1, 2, 3, 4}},
        {"a sixth replaces the fourth", 1, {1, 2, 3, 4, 5, 6}, 5, {1, 2, 3, 6}},
        {"count 3 holds the next in its third entry", 3, {9}, 4, {0, 0, 9, 0}},
        {"a count of 9 stays and writes the fourth", 9, {8}, 9, {0, 0, 0, 8}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
        // Owner 6 has a single sequence, so starting its sequence 7 at once would fault. No fault
        // is therefore proof that a held start is only noted down and its number is checked when
        // it is released.
        f.MakeSlot(6, f.AddPack({Then(TestOp::Mark, 1)}));
        object.Sequence.HeldCount = c.Count;
        for (const std::uint8_t s : c.Starts)
            f.Objects.StartSequence(3, 6, s);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt); // nothing is looked up while held
        EXPECT_EQ(object.Sequence.HeldCount, c.CountAfter);
        EXPECT_EQ(object.Sequence.HeldSequences, c.Sequences);
        // The sequence numbers in the cases are above 0, so a 0 marks an entry that was not
        // written, and its owner must be 0 as well.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(object.Sequence.HeldOwners[k], c.Sequences[k] == 0 ? 0 : 6) << k;
        EXPECT_EQ(object.Sequence.Main.Pack, nullptr);
        EXPECT_EQ(object.Sequence.DistanceThreshold, 0);
    }
}

TEST(ObjectSequenceHolds, ReleasingStartsTheHeldEntriesInOrderAndAborts)
{
    struct FCase
    {
        std::uint8_t Count;
        std::int16_t Ran;
        bool Aborts;
    };
    // A count of n releases n - 1 entries, four at most: 4 runs the first three, giving 123, and 9
    // runs all four, giving 1234. Counts 0 and 1 have nothing to start, so the caller's run is not
    // aborted.
    const FCase cases[] = {{0, 0, false},  {1, 0, false},   {2, 1, true},
                           {4, 123, true}, {5, 1234, true}, {9, 1234, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << int{c.Count});
        FSequences f;
        FBattleObject& object =
            f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1), Then(TestOp::Append, 1), Then(TestOp::Append, 2),
                                     Then(TestOp::Append, 3), Then(TestOp::Append, 4)}));
        object.Sequence.HeldCount = c.Count;
        object.Sequence.HeldOwners = {3, 3, 3, 3};
        object.Sequence.HeldSequences = {1, 2, 3, 4};
        FSequenceStep step;
        f.Objects.ReleaseHeldSequenceStarts(step, object, c.Count);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        // The count has to be 0 before the entries start, since a start on an object whose count
        // is above 0 would be held again instead of running.
        EXPECT_EQ(object.Sequence.HeldCount, 0);
        EXPECT_EQ(object.Sequence.ValueB, c.Ran);
        EXPECT_EQ(step.Abort, c.Aborts);
    }
}

TEST(ObjectSequenceHolds, AReleaseInTheCodeEndsTheRunAndAFreedObjectStopsIt)
{
    // Hold, start 1 and 2 on itself (held), release: both run, and the releasing run ends there.
    FSequences f;
    // 253 is used for the owner, so the same code works in whichever slot it is placed.
    const std::uint16_t self1 = OperandBytes(253, 1);
    const std::uint16_t self2 = OperandBytes(253, 2);
    FAsm holder;
    // The two starts are held and raise the count from 1 to 3, so the release starts two entries.
    // The mark of 100 behind it must not run, because the release aborts the run; a threshold
    // other than 0 would show that it did.
    holder.Op(TestOp::Start, 253, {self1}).Op(TestOp::Start, 253, {self2}).Op(TestOp::Release);
    holder.Op(TestOp::Mark, 100).Op(TestOp::Halt);
    FBattleObject& object =
        f.MakeSlot(3, f.AddPack({holder, Then(TestOp::Append, 1), Then(TestOp::Append, 2)}));
    // The hold and the reader are set by hand and the code is entered with `RunSequence`.
    // `StartSequence` would not do here: with a count of 1 it would hold sequence 0 instead of
    // running it.
    object.Sequence.HeldCount = 1;
    object.Sequence.Main = Entry(object.Motion, 0);
    f.Objects.RunSequence(3, 0, 1, 0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(object.Sequence.ValueB, 12);
    EXPECT_EQ(object.Sequence.DistanceThreshold, 0);
    // The aborted run must not write its own reader back. If it did, the object would stand in the
    // releasing code again and lose the place where sequence 2 parked.
    EXPECT_EQ(f.Where(3, 2), 2); // where the last start parked
    EXPECT_EQ(object.Sequence.HeldCount, 0);

    // The first held start frees the object: the second finds it gone.
    FSequences g;
    // A count of 3 releases two entries, sequences 1 and 2. Sequence 1 frees the object and aborts
    // its own run without a fault; the fault comes from the release, which checks the object again
    // before the second entry. The value stays 0, which shows that sequence 2 did not run.
    FBattleObject& freed = g.MakeSlot(
        3, g.AddPack({Then(TestOp::Mark, 1), FAsm().Op(TestOp::FreeSelf, 1), Then(TestOp::Append, 2)}));
    freed.Sequence.HeldOwners = {3, 3, 3, 3};
    freed.Sequence.HeldSequences = {1, 2, 2, 2};
    FSequenceStep step;
    g.Objects.ReleaseHeldSequenceStarts(step, freed, 3);
    EXPECT_EQ(g.Objects.Fault(), Fault("an object is freed while its queued sequences start"));
    EXPECT_FALSE(g.Objects.IsInUse(3));
    EXPECT_EQ(freed.Sequence.ValueB, 0);
    EXPECT_TRUE(step.Abort);
}

TEST(ObjectSequenceHolds, AReleaseStartsTheEntriesOfTheRecordItIsGiven)
{
    // A record outside the slots releases on the object of its own number, with its own entries.
    FSequences f;
    FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1), Then(TestOp::Append, 1),
                                                     Then(TestOp::Append, 2), Then(TestOp::Append, 3)}));
    object.Sequence.HeldOwners = {3, 3, 3, 3};
    object.Sequence.HeldSequences = {1, 1, 1, 1};
    // The copy has the same `OwnNumber`, 3, but is not the record in the slot, so the release must
    // find its object by that number. Its entries are then made different from the slot's: 3 and 2
    // give 32, while the slot's own entries would give 11.
    FBattleObject outside = object;
    outside.Sequence.HeldCount = 3;
    outside.Sequence.HeldSequences = {3, 2, 0, 0};
    FSequenceStep step;
    f.Objects.ReleaseHeldSequenceStarts(step, outside, 3);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(outside.Sequence.HeldCount, 0);
    EXPECT_EQ(object.Sequence.ValueB, 32);
    // The entries of the record in the slot are not used up or changed by a release from another
    // record.
    EXPECT_EQ(object.Sequence.HeldSequences, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_TRUE(step.Abort);
}

// --- Perform requests and reactions ---------------------------------------------------------------------

TEST(ObjectSequencePerforms, APerformKeepsTheRequestAndStartsTheObjectsOwnSequence)
{
    FSequences f;
    FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1), Then(TestOp::Record, 0)}));
    // The signal is set beforehand so that the plain perform can be seen to clear it. The
    // signalled perform in the next test leaves it at 1.
    object.Sequence.PendingSignal = 1;
    f.Objects.PerformSequence(3, 0x0012, 1);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(f.Objects.StagePulse.PerformingObject, 3);
    EXPECT_EQ(f.Objects.StagePulse.PerformValue, 0x0012);
    EXPECT_EQ(f.Objects.StagePulse.PerformSignalledFlag, 0);
    EXPECT_EQ(object.Sequence.PendingSignal, 0);
    // The request is stored before the sequence starts, so the start already finds 0x0012 as its
    // mask. Setting the request afterwards would give the sequence the mask of the one before.
    EXPECT_EQ(object.Sequence.StartedMask, 0x0012);
    EXPECT_EQ(object.Sequence.StoredTargetMask, -1);
    EXPECT_TRUE(f.Host.CallsOf(7).empty());

    // The request is kept even though slot 4 is empty and the call faults: the object and the
    // value are written before the slot is looked up.
    f.Objects.PerformSequence(4, 0x0005, 0);
    EXPECT_EQ(f.Objects.Fault(), Fault("a sequence is performed by the empty slot 4"));
    EXPECT_EQ(f.Objects.StagePulse.PerformingObject, 4);
    EXPECT_EQ(f.Objects.StagePulse.PerformValue, 0x0005);
}

TEST(ObjectSequencePerforms, ASignalledPerformTellsTheHostAndForgetsTheFirstTargetsSignal)
{
    // `Forget` makes on a copy of the performance record the one change that is expected.
    // Comparing whole records then also shows that nothing else was touched.
    struct FCase
    {
        const char* Name;
        std::uint16_t Mask;
        std::int16_t Total16;
        std::function<void(FPerformanceRecord&)> Forget;
    };
    // The target is the lowest set bit: 0x0024 has bits 2 and 5, so it is 2. Targets 2 and 10
    // clear their result kind, and 11 clears the actor. Target 12 clears the low byte of the first
    // totals, 0x1234 to 0x1200; a mask without a target clears the next byte up, to 0x0034. When
    // the 16-bit total becomes 0, the 32-bit one is cleared whole, with its upper half.
    const FCase cases[] = {
        {"target 2", 0x0024, 0x1234, [](FPerformanceRecord& r) { r.ResultKind[2] = 0; }},
        {"target 10", 0x0400, 0x1234, [](FPerformanceRecord& r) { r.ResultKind[10] = 0; }},
        {"target 11", 0x0800, 0x1234, [](FPerformanceRecord& r) { r.Actor = 0; }},
        {"target 12", 0x1000, 0x1234,
         [](FPerformanceRecord& r)
         {
             r.Total16[0] = 0x1200;
             r.Total32[0] = 0x7F561200;
         }},
        {"no target", 0x0000, 0x1234,
         [](FPerformanceRecord& r)
         {
             r.Total16[0] = 0x0034;
             r.Total32[0] = 0x7F560034;
         }},
        {"bit 13 is no target", 0x2000, 0x1234,
         [](FPerformanceRecord& r)
         {
             r.Total16[0] = 0x0034;
             r.Total32[0] = 0x7F560034;
         }},
        {"a 16-bit total left 0 clears the 32-bit one", 0x1000, 0x0034,
         [](FPerformanceRecord& r)
         {
             r.Total16[0] = 0;
             r.Total32[0] = 0;
         }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
        FPerformanceRecord& record = f.Rules.Rules().Performances[0];
        // Each kind gets a different value above 0, so clearing the wrong target, or more than
        // one, makes the records differ. The second entries of the totals are filled for the same
        // reason and must come through unchanged.
        for (std::size_t k = 0; k < record.ResultKind.size(); ++k)
            record.ResultKind[k] = static_cast<std::uint8_t>(k + 1);
        record.Actor = 9;
        record.Total16 = {c.Total16, 0x0101};
        record.Total32 = {0x7F561234, 0x0101};
        FPerformanceRecord expected = record;
        c.Forget(expected);

        f.Objects.PerformSignalledSequence(3, c.Mask, 0);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(record, expected);
        // The host gets the object and its first target in one call. The target comes from the
        // same helper the module's callers can use, so the case without a target needs no number
        // of its own here.
        EXPECT_EQ(ArgsOf(f.Host, 7), (std::vector<std::vector<std::int64_t>>{{3, LowestTargetOf(c.Mask)}}));
        // The flag and the pending signal are what set this apart from the plain perform, which
        // leaves both at 0.
        EXPECT_EQ(f.Objects.StagePulse.PerformSignalledFlag, 1);
        EXPECT_EQ(f.Objects.StagePulse.PerformValue, c.Mask);
        EXPECT_EQ(object.Sequence.PendingSignal, 1);
        EXPECT_EQ(object.Sequence.DistanceThreshold, 1);
    }

    // Without the rules the host is still told and the sequence starts; an empty slot faults.
    FSequences f;
    FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
    // The rules are optional: without them there is no performance record to change, but mask
    // 0x0002 still gives target 1 for the host.
    f.Objects.Rules = nullptr;
    f.Objects.PerformSignalledSequence(3, 0x0002, 0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(ArgsOf(f.Host, 7), (std::vector<std::vector<std::int64_t>>{{3, 1}}));
    EXPECT_EQ(object.Sequence.DistanceThreshold, 1);
    f.Objects.PerformSignalledSequence(5, 0x0002, 0);
    EXPECT_EQ(f.Objects.Fault(), Fault("a signalled sequence is performed by the empty slot 5"));
    // The count is still 1 from the call before, so the empty slot faults before the host is told
    // anything.
    EXPECT_EQ(f.Host.CallsOf(7).size(), 1u);
}

TEST(ObjectSequencePerforms, AReactionStartsUnlessTheObjectIsItsOwnFirstTarget)
{
    // `Slot` is the object that reacts and `Value` the target mask. With `For` set, the sequence
    // comes from the tables of object 4 but still runs on the reacting object.
    struct FCase
    {
        const char* Name;
        bool For; // StartReactionFor with owner 4
        std::int32_t Slot;
        std::uint16_t Value;
        std::int16_t Ran; // value B of slot 3
        std::string Fault;
    };
    // The first target is the lowest bit: 0x0012 has bits 1 and 4, so it is 1 and object 3 reacts.
    // 0x0018 has bits 3 and 4, so it is 3, the object itself, and nothing starts. The values 31
    // and 41 tell whether sequence 1 came from the object's pack or from the owner's.
    const FCase cases[] = {
        {"another's target", false, 3, 0x0012, 31, ""},
        {"its own first target", false, 3, 0x0018, 0, ""},
        {"an empty slot", false, 5, 0x0001, 0, Fault("an empty slot 5 reacts")},
        {"from the owner's tables", true, 3, 0x0012, 41, ""},
        {"from the owner's tables, its own first target", true, 3, 0x0008, 0, ""},
        {"an empty slot for an owner", true, 5, 0x0001, 0, Fault("an empty slot 5 reacts")},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object =
            f.MakeSlot(3, f.AddPack({Then(TestOp::Append, 30), Then(TestOp::Append, 31)}));
        f.MakeSlot(4, f.AddPack({Then(TestOp::Append, 40), Then(TestOp::Append, 41)}));
        object.Sequence.PendingSignal = 1;
        // A request of another object is put in place first, so that the checks below can tell a
        // request that was restored from one that was overwritten.
        f.Objects.StagePulse.PerformingObject = 7;
        f.Objects.StagePulse.PerformValue = 0x0055;
        if (c.For)
            f.Objects.StartReactionFor(4, c.Slot, c.Value, 1);
        else
            f.Objects.StartReaction(c.Slot, c.Value, 1);
        EXPECT_EQ(f.Objects.Fault().value_or(""), c.Fault);
        EXPECT_EQ(object.Sequence.ValueB, c.Ran);
        // The pending signal is cleared even when the object is its own first target and nothing
        // starts. In the cases with the empty slot 5, object 3 is not involved and keeps its 1.
        EXPECT_EQ(object.Sequence.PendingSignal, c.Slot == 3 ? 0 : 1);
        // The started mask is the reaction's own value in both forms. The plain reaction must
        // therefore set its request for the time of the start and put the old one back afterwards.
        if (c.Ran != 0)
        {
            EXPECT_EQ(object.Sequence.StartedMask, c.Value);
        }
        // A reaction puts the perform request back; one for an owner leaves its own.
        EXPECT_EQ(f.Objects.StagePulse.PerformingObject, c.For ? c.Slot : 7);
        EXPECT_EQ(f.Objects.StagePulse.PerformValue, c.For ? c.Value : 0x0055);
    }
}

TEST(ObjectSequencePerforms, ThePartyIdleIsSequence5OfTheOtherMembers)
{
    FSequences f;
    FGearMotionPack* pack =
        f.AddPack({FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt),
                   FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt), Then(TestOp::Mark, 5)});
    // Four slots are filled although only three can be party members: slot 3 has the same pack, so
    // it would show a mark if the idle went past slot 2. Slot 1 is the member left out by the
    // argument.
    for (const std::int32_t n : {0, 1, 2, 3})
        f.MakeSlot(n, pack);
    f.Objects.StartPartyIdle(1);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    for (const std::int32_t n : {0, 1, 2, 3})
        EXPECT_EQ(f.Slot(n).Sequence.DistanceThreshold, n == 0 || n == 2 ? 5 : 0) << n;
}

// --- Runs ----------------------------------------------------------------------------------------------

TEST(ObjectSequenceRuns, ARunMovesTheRootMotionStepsPlusOneTimesFirst)
{
    FSequences f;
    FBattleObject& object = f.MakeSlot(3, f.AddPack({FAsm().Op(TestOp::Record).Op(TestOp::Halt)}));
    object.Sequence.Main = Entry(object.Motion, 0);
    object.Sequence.RotationVelocity = {0, 16, 0};
    object.Sequence.RotationAcceleration = {0, 8, 0};
    object.Sequence.MovementVelocity = {0, 0, 8};
    object.Sequence.MovementAcceleration = {0, 0, 2};
    // The arguments are the object, the event bits, the frames and the motion steps. A step count
    // of 2 moves the root three times, before the code runs.
    f.Objects.RunSequence(3, 0x0104, 2, 2);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    // In each round the velocity takes up its acceleration first and then moves the root. The turn
    // speed goes 24, 32, 40, and an eighth of each is added to the angle: 3, 4 and 5. The movement
    // goes 10, 12, 14 and sums to 36. Adding the motion before the acceleration would give 8 + 10
    // + 12 = 30.
    EXPECT_EQ(object.Sequence.RotationVelocity, (FShortVector{0, 40, 0}));
    EXPECT_EQ(object.Sequence.MovementVelocity, (FShortVector{0, 0, 14}));
    EXPECT_EQ(object.Skeleton[0].Angles, (FShortVector{0, 3 + 4 + 5, 0}));
    EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{0, 0, 10 + 12 + 14}));
    EXPECT_EQ(object.Sequence.StoredTargetMask, 0x0104);
    // The code sees the frames as they were passed in, not the number of motion rounds.
    EXPECT_EQ(object.Sequence.FollowBone, 2);
    EXPECT_EQ(f.Where(3), 2);
}

// A run is refused before its first effect. Otherwise a paused or half-set object would still
// drift while its code stands still.
TEST(ObjectSequenceRuns, SomeRunsDoNothingNotEvenTheMotion)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Object;
        std::int32_t Frames;
        std::function<void(FSequences&)> Change;
    };
    const FCase cases[] = {
        {"frames 0", 3, 0, nullptr},
        {"a free slot", 4, 1, nullptr},
        {"past the slots", 32, 1, nullptr},
        {"a negative slot", -1, 1, nullptr},
        {"no main reader", 3, 1, [](FSequences& f) { f.Slot(3).Sequence.Main = {}; }},
        {"a faulted module", 3, 1, [](FSequences& f) { f.Objects.Fail("earlier"); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
        // The reader and both velocities are set, so a run that got past the checks would show as
        // a mark, a move or a turn. The case without a main reader takes it away again through
        // `Change`.
        object.Sequence.Main = Entry(object.Motion, 0);
        object.Sequence.MovementVelocity = {4, 4, 4};
        object.Sequence.RotationVelocity = {64, 64, 64};
        if (c.Change)
            c.Change(f);
        f.Objects.RunSequence(c.Object, 0, c.Frames, 0);
        EXPECT_EQ(object.Sequence.DistanceThreshold, 0);
        EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{}));
        EXPECT_EQ(object.Skeleton[0].Angles, (FShortVector{}));
        EXPECT_EQ(object.Sequence.MovementVelocity, (FShortVector{4, 4, 4}));
    }
}

TEST(ObjectSequenceRuns, TheFirstWaitThatHoldsFiresInTheOrderDistanceLandingTimer)
{
    // Heights grow downwards here: a floor at -100 lies above a root at 0, and the wait lands when
    // the floor's height is less than the root's y.
    enum EFloor
    {
        NoFloor,
        Above, // the floor's height -100 is less than the root's y of 0
        Below,
    };
    // `Fired` is used twice: it is the value the code leaves and also the number of the sequence
    // the reader must stand in afterwards.
    struct FCase
    {
        const char* Name;
        bool Distance;
        std::int16_t Threshold; // the root stands on its target: 0 holds, -1 does not
        bool Landing;
        EFloor Floor;
        bool Timer;
        std::uint16_t Count;
        std::int16_t Fired;             // value B: 0 the main reader, 1 distance, 2 landing, 3 timer
        std::array<bool, 3> ArmedAfter; // distance, landing, timer
        std::uint16_t CountAfter;
        std::int32_t RootY;
    };
    // The timer adds the run's 2 frames: 9 becomes 11, past the limit of 10, and fires, while 3
    // becomes 5 and waits on. The count has 16 bits, so 65535 becomes 1 and is short of the limit.
    // When distance or landing fires first, the count stays 9, as the timer is not reached. One
    // wait fires in a run; the others stay armed, also those that were tested and did not hold.
    const FCase cases[] = {
        {"distance before landing and timer", true, 0, true, Above, true, 9, 1, {false, true, true}, 9, 0},
        {"distance not near, landing", true, -1, true, Above, true, 9, 2, {true, false, true}, 9, -100},
        {"landing before the timer", false, 0, true, Above, true, 9, 2, {false, false, true}, 9, -100},
        {"a floor below the root", false, 0, true, Below, true, 9, 3, {false, true, false}, 11, 0},
        {"no floor", false, 0, true, NoFloor, false, 0, 0, {false, true, false}, 0, 0},
        {"the timer short of its limit", false, 0, false, Above, true, 3, 0, {false, false, true}, 5, 0},
        {"the timer wraps short of its limit",
         false,
         0,
         false,
         Above,
         true,
         65535,
         0,
         {false, false, true},
         1,
         0},
        {"nothing armed", false, 0, false, Above, false, 0, 0, {false, false, false}, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Append, 0), Then(TestOp::Append, 1),
                                                         Then(TestOp::Append, 2), Then(TestOp::Append, 3)}));
        FObjectSequenceState& state = object.Sequence;
        // Root and target are the same point, so the distance is 0. A threshold of 0 therefore
        // holds and one of -1 cannot.
        object.Skeleton[0].Translation = {300, 0, 300};
        object.TargetPoint = {300, 0, 300};
        state.Main = Entry(object.Motion, 0);
        state.ValueB = 0;
        // Main, distance, landing and timer use sequences 0 to 3, and each appends its own number,
        // so the value left behind names the reader the run took.
        if (c.Distance)
            state.DistanceWait = Entry(object.Motion, 1);
        state.DistanceWaitThreshold = c.Threshold;
        if (c.Landing)
            state.LandingWait = Entry(object.Motion, 2);
        if (c.Timer)
            state.TimerWait = Entry(object.Motion, 3);
        state.TimerCount = c.Count;
        state.TimerLimit = 10;
        if (c.Floor == NoFloor)
            f.Objects.Floor = nullptr;
        else
            f.Floor = Support::MakeGridFloor(4, 4, 256, c.Floor == Above ? -100 : 100).Build();

        f.Objects.RunSequence(3, 0, 2, 0);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(state.ValueB, c.Fired);
        EXPECT_EQ(state.DistanceWait.Pack != nullptr, c.ArmedAfter[0]);
        EXPECT_EQ(state.LandingWait.Pack != nullptr, c.ArmedAfter[1]);
        EXPECT_EQ(state.TimerWait.Pack != nullptr, c.ArmedAfter[2]);
        EXPECT_EQ(state.TimerCount, c.CountAfter);
        // Landing also puts the root on the floor, at -100. In the other cases y stays 0, even
        // where a floor was looked up but lay below.
        EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{300, c.RootY, 300}));
        EXPECT_EQ(f.Where(3, c.Fired), 2); // the run goes on from the reader it took
        // The hint is only set when the landing wait is tested and a floor is there. Cases with an
        // armed distance wait are left out, since in one of them the run stops before landing is
        // looked at.
        if (c.Landing && c.Floor != NoFloor && !c.Distance)
        {
            // This one is an assertion because the next line uses the hint to name a part of the
            // floor, which must not be done with -1.
            ASSERT_GE(state.FloorHint, 0);
            EXPECT_TRUE(f.Floor.Contains(state.FloorHint, {300, 0, 300}));
        }
    }
}

TEST(ObjectSequenceRuns, ALandingWaitThatFindsNoFloorForgetsTheHintAndMeasuresTheRootItself)
{
    // Without a floor, as off it, nothing is found: the hint becomes -1 and the height is the root's y as 16
    // bits, which lies above the root only for a y past 16 bits.
    struct FCase
    {
        const char* Name;
        bool Floor;
        FLongVector At;
        bool Lands;
        std::int32_t RootY;
    };
    // Without a floor the height is the root's y cut to 16 bits: 7 stays 7, which is not less than
    // 7, so nothing lands. 40000 becomes 40000 - 65536 = -25536, which is less than 40000, so the
    // wait fires and the root is moved to that height.
    const FCase cases[] = {
        {"no floor linked", false, {300, 7, 300}, false, 7},
        {"off the floor", true, {5000, 7, 300}, false, 7},
        {"no floor, a y past 16 bits", false, {300, 40000, 300}, true, -25536},
        {"off the floor, a y past 16 bits", true, {5000, 40000, 300}, true, -25536},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Append, 0), Then(TestOp::Append, 2)}));
        FObjectSequenceState& state = object.Sequence;
        object.Skeleton[0].Translation = c.At;
        state.Main = Entry(object.Motion, 0);
        state.LandingWait = Entry(object.Motion, 1);
        // The hint starts at a value other than -1, so the checks can tell a hint that was reset
        // from one that was left alone.
        state.FloorHint = 5;
        if (c.Floor)
            f.Floor = Support::MakeGridFloor(4, 4, 256, -100).Build();
        else
            f.Objects.Floor = nullptr;
        f.Objects.RunSequence(3, 0, 1, 0);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(state.FloorHint, -1);
        EXPECT_EQ(state.ValueB, c.Lands ? 2 : 0);
        EXPECT_EQ(state.LandingWait.Pack != nullptr, !c.Lands);
        EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{c.At.X, c.RootY, c.At.Z}));
    }

    // An object without bones has no root to land: its wait stays armed and its hint untouched.
    FSequences f;
    FBattleObject& bare = f.MakeSlot(3, f.AddPack({Then(TestOp::Append, 0), Then(TestOp::Append, 2)}));
    // The bones are removed after the slot was set up. The main code still runs, as it needs no
    // bone: its `Append` of 0 leaves the value at 0, where the landing code would make it 2.
    bare.Skeleton.clear();
    bare.Sequence.Main = Entry(bare.Motion, 0);
    bare.Sequence.LandingWait = Entry(bare.Motion, 1);
    bare.Sequence.FloorHint = 5;
    f.Objects.RunSequence(3, 0, 1, 0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(bare.Sequence.ValueB, 0);
    EXPECT_NE(bare.Sequence.LandingWait.Pack, nullptr);
    EXPECT_EQ(bare.Sequence.FloorHint, 5);
}

TEST(ObjectSequenceRuns, OpcodesPastTheTableOrWithoutAHandlerParkForEver)
{
    // Opcode 1 does have a handler in the real table, as the first test shows for every number
    // below the slot count, and it must park just like the numbers past the end. Opcode 40 of the
    // test table has none.
    const struct
    {
        const char* Name;
        bool RealTable;
        std::uint8_t Opcode;
    } cases[] = {
        {"118", true, 118},
        {"255", true, 255},
        {"an empty slot of the table", true, 1},
        {"an empty slot of the test table", false, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f(c.RealTable);
        // An instruction that does not wait is needed before and after the tested opcode, and its
        // number depends on the table: 108 does nothing in the real one, and `Mark` does not yield
        // in the test one.
        const std::uint8_t pass = c.RealTable ? 108 : TestOp::Mark;
        // The tested opcode stands at offset 2 and the last instruction at 4. Staying at 2 over
        // the start and two more runs shows that parking is for good, not a wait of one run.
        // Neither a fault nor a notice may come of it.
        FBattleObject& object = f.MakeSlot(3, f.AddPack({FAsm().Op(pass).Op(c.Opcode, 7).Op(pass)}));
        f.Objects.StartSequence(3, 3, 0);
        EXPECT_EQ(f.Where(3), 2);
        f.Objects.RunSequence(3, 0x100, 1, 0);
        f.Objects.RunSequence(3, 0x100, 1, 0);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(f.Where(3), 2);
        EXPECT_TRUE(f.Host.CallsOf(6).empty());
        EXPECT_EQ(object.Sequence.Main.Pack, object.Motion);
    }
}

TEST(ObjectSequenceRuns, TheRunThatStartsASequencePassesNoEventWait)
{
    // Opcode 32 waits while a track runs: with the start's event bits of -1 it waits even without tracks.
    FSequences f(true);
    // The code has 32 at offset 0, 108 at 2 and 118 at 4. The start waits on the first one. The
    // next run comes with event bits of 0 and no track playing, passes both and parks on 118,
    // which gives 4.
    f.MakeSlot(3, f.AddPack({FAsm().Op(32).Op(108).Op(118)}));
    f.Objects.StartSequence(3, 3, 0);
    EXPECT_EQ(f.Where(3), 0);
    f.Objects.RunSequence(3, 0, 1, 0);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(f.Where(3), 4);
}

TEST(ObjectSequenceRuns, ARunMayTake65536StepsAndFaultsOnTheNext)
{
    const struct
    {
        // `YieldAt` is the step on which the code gives way. The cases stand one below the limit,
        // on it and one above it.
        std::int32_t YieldAt;
        bool Faults;
    } cases[] = {{BattleSequenceStepLimit - 1, false},
                 {BattleSequenceStepLimit, false},
                 {BattleSequenceStepLimit + 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.YieldAt);
        FSequences f;
        // An operand word holds 16 bits, so the step number is split into its low and high halves,
        // as `YieldAtStep` puts them together.
        f.MakeSlot(3, f.AddPack({FAsm().Op(TestOp::YieldAtStep, 0, {c.YieldAt & 0xFFFF, c.YieldAt >> 16})}));
        f.Objects.StartSequence(3, 3, 0);
        EXPECT_EQ(f.Objects.Fault(),
                  c.Faults ? std::optional<std::string>(Fault(
                                 "object 3's sequence runs without ever waiting, where the original hangs"))
                           : std::nullopt);
        // The step with the number of the limit still runs. Beyond it the run faults before the
        // handler is called, so the counter stops at the limit and the code waiting for one step
        // more is not reached.
        EXPECT_EQ(f.Objects.SequenceSteps, std::min(c.YieldAt, BattleSequenceStepLimit));
        EXPECT_EQ(f.Objects.SequenceDepth, 0);
    }
}

TEST(ObjectSequenceRuns, ALoopThatNeverWaitsFaultsAndLeavesTheReader)
{
    FSequences f;
    FAsm code;
    // The halt at offset 0 lets a normal start set the reader without entering the loop, which
    // consists of the mark at 2 and the jump at 4.
    code.Op(TestOp::Halt).Label("again").Op(TestOp::Mark, 1).Op(TestOp::Jump).To("again");
    FBattleObject& object = f.MakeSlot(4, f.AddPack({code}));
    f.Objects.StartSequence(4, 4, 0);
    object.Sequence.Main.Position += 2; // past the halt
    f.Objects.RunSequence(4, 0, 1, 0);
    EXPECT_EQ(f.Objects.Fault(),
              Fault("object 4's sequence runs without ever waiting, where the original hangs"));
    // A round is two steps, a mark and a jump, so half the limit is the number of marks. The cast
    // repeats the wrap of the 16-bit field.
    EXPECT_EQ(object.Sequence.DistanceThreshold, static_cast<std::int16_t>(BattleSequenceStepLimit / 2));
    // The reader is still where the run began. It is written back by a yield, and a run that ends
    // with a fault has none.
    EXPECT_EQ(f.Where(4), 2);
    // After the fault nothing runs.
    object.Sequence.Main.Position -= 2;
    f.Objects.RunSequence(4, 0, 1, 0);
    f.Objects.StartSequence(4, 4, 0);
    EXPECT_EQ(f.Where(4), 0);
}

TEST(ObjectSequenceRuns, RunsStartedInsideARunShareItsSteps)
{
    // Each start parks at once, but the loop that makes them never does: four steps a round.
    FSequences f;
    FAsm loop;
    // Object 0 starts sequence 0 of object 1 and jumps back, which is two steps. The nested run
    // adds its mark and its halt.
    loop.Label("again").Op(TestOp::Start, 1, {OperandBytes(1, 0)}).Op(TestOp::Jump).To("again");
    f.MakeSlot(0, f.AddPack({loop}));
    f.MakeSlot(1, f.AddPack({Then(TestOp::Mark, 1)}));
    f.Objects.StartSequence(0, 0, 0);
    EXPECT_EQ(f.Objects.Fault(),
              Fault("object 0's sequence runs without ever waiting, where the original hangs"));
    // Four steps a round leave a quarter of the limit as marks on object 1. If each nested run had
    // a budget of its own, the outer loop would go on for longer and leave more marks.
    EXPECT_EQ(f.Slot(1).Sequence.DistanceThreshold, BattleSequenceStepLimit / 4);
    EXPECT_EQ(f.Objects.SequenceDepth, 0);
}

// Nested starts use the real call stack, so a bound on the depth has to stop them; the step budget
// is far too large to do it in time.
TEST(ObjectSequenceRuns, SequencesThatStartEachOtherStopPast64NestedRuns)
{
    const struct
    {
        const char* Name;
        FAsm First;
        FAsm Second;
        std::string Fault;
    } cases[] = {
        {"its own object", FAsm().Op(TestOp::Start, 253, {OperandBytes(253, 0)}).Op(TestOp::Mark, 1),
         FAsm().Op(TestOp::Halt),
         Fault("object 0's sequences start each other without end, where the original overflows its stack")},
        {"each other", FAsm().Op(TestOp::Start, 1, {OperandBytes(1, 0)}).Op(TestOp::Mark, 1),
         FAsm().Op(TestOp::Start, 0, {OperandBytes(0, 0)}).Op(TestOp::Halt),
         Fault("object 1's sequences start each other without end, where the original overflows its stack")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        // The case is const, so its code is copied before the halt is added. The halt parks the
        // first object if the starts ever return without a fault.
        f.MakeSlot(0, f.AddPack({FAsm(c.First).Op(TestOp::Halt)}));
        f.MakeSlot(1, f.AddPack({c.Second}));
        f.Objects.StartSequence(0, 0, 0);
        EXPECT_EQ(f.Objects.Fault(), c.Fault);
        // The mark stands behind the start that does not come back normally. It stays at 0 because
        // the runs on the way out end as well and do not go on with their code.
        EXPECT_EQ(f.Slot(0).Sequence.DistanceThreshold, 0);
        EXPECT_EQ(f.Objects.SequenceDepth, 0);
    }

    // A sequence that restarts itself n times makes n + 1 runs, each inside the one before.
    for (const std::int32_t restarts : {BattleSequenceNestingLimit, BattleSequenceNestingLimit + 1})
    {
        SCOPED_TRACE(restarts);
        FSequences f;
        FBattleObject& object =
            f.MakeSlot(0, f.AddPack({FAsm().Op(TestOp::RestartWhile).Op(TestOp::Mark, 1).Op(TestOp::Halt)}));
        // The value is the number of restarts left. The first run is not a restart, so a value
        // equal to the limit makes limit + 1 runs, the most that are allowed.
        object.Sequence.ValueB = static_cast<std::int16_t>(restarts);
        f.Objects.StartSequence(0, 0, 0);
        if (restarts == BattleSequenceNestingLimit)
        {
            EXPECT_EQ(f.Objects.Fault(), std::nullopt);
            // Each run comes back from its nested one and marks once, the innermost included, so
            // the marks count the runs.
            EXPECT_EQ(object.Sequence.DistanceThreshold, restarts + 1);
        }
        else
            EXPECT_EQ(
                f.Objects.Fault(),
                Fault("object 0's sequences start each other without end, where the original overflows its "
                      "stack"));
        EXPECT_EQ(f.Objects.SequenceDepth, 0);
    }
}

TEST(ObjectSequenceRuns, AYieldWritesTheCurrentObjectsReaderAndMayTellTheHost)
{
    // `Own` is where slot 3's reader stands after the start and `Other` where slot 4's does, both
    // counted from the start of slot 3's code.
    struct FCase
    {
        const char* Name;
        FAsm Code;
        std::string Fault;
        std::int64_t Own;   // slot 3's reader after the start, from its entry
        std::int64_t Other; // slot 4's reader, in slot 3's pack (-1 none)
        std::size_t Notices;
        bool Freed;
    };
    // After a switch the yield writes slot 4's reader, at offset 2 in slot 3's pack, and slot 3
    // keeps the 0 from its start. A switch to the free slot 5 faults like freeing itself and going
    // on, because the run looks for its current object again after the instruction. Freeing with
    // an abort ends without that look and without a fault.
    const FCase cases[] = {
        {"a yield with a notice", FAsm().Op(TestOp::Mark).Op(TestOp::YieldNotify), "", 2, -1, 1, false},
        {"a switch to another object", FAsm().Op(TestOp::SwitchTo, 4).Op(TestOp::Halt), "", 0, 2, 0, false},
        {"a switch and a notice", FAsm().Op(TestOp::SwitchTo, 4).Op(TestOp::YieldNotify), "", 0, 2, 1, false},
        {"a switch to a free object", FAsm().Op(TestOp::SwitchTo, 5).Op(TestOp::Halt),
         Fault("an object is freed while its sequence runs"), 0, -1, 0, false},
        {"freeing itself and going on", FAsm().Op(TestOp::FreeSelf, 0).Op(TestOp::Halt),
         Fault("an object is freed while its sequence runs"), 0, -1, 0, true},
        {"freeing itself and aborting", FAsm().Op(TestOp::FreeSelf, 1).Op(TestOp::Halt), "", 0, -1, 0, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, f.AddPack({c.Code}));
        // Slot 4 has no motion of its own, so a reader found there can only have come from slot
        // 3's run.
        FBattleObject& other = f.MakeSlot(4, nullptr);
        f.Objects.StartSequence(3, 3, 0);
        EXPECT_EQ(f.Objects.Fault().value_or(""), c.Fault);
        EXPECT_EQ(f.Objects.IsInUse(3), !c.Freed);
        // This reads the record through the old reference, also after the object was freed. A
        // freed object must not get a reader back, so the offset stays 0.
        EXPECT_EQ(object.Sequence.Main.Position - *object.Motion->ScriptOffset(0), c.Own);
        if (c.Other < 0)
        {
            EXPECT_EQ(other.Sequence.Main.Pack, nullptr);
        }
        else
        {
            EXPECT_EQ(other.Sequence.Main,
                      (FSequenceReader{object.Motion, Entry(object.Motion, 0).Position +
                                                          static_cast<std::uint32_t>(c.Other)}));
        }
        EXPECT_EQ(f.Host.CallsOf(6).size(), c.Notices);
        EXPECT_EQ(f.Objects.SequenceDepth, 0);
    }
}

TEST(ObjectSequenceRuns, AReadPastThePackEndsTheRunWithItsFault)
{
    FSequences f;
    FBattleObject& object = f.MakeSlot(3, f.AddPack({Then(TestOp::Mark, 1)}));
    // The reader stands on the last byte of the pack, so an instruction of two bytes no longer
    // fits. The run must fault before it calls a handler, and the reader stays where it was.
    object.Sequence.Main = {object.Motion, static_cast<std::uint32_t>(object.Motion->Bytes.size() - 1)};
    f.Objects.RunSequence(3, 0, 1, 0);
    EXPECT_EQ(f.Objects.Fault(), Fault("a model reads past its motion pack, at " +
                                       std::to_string(object.Motion->Bytes.size() - 1)));
    EXPECT_EQ(object.Sequence.Main.Position, object.Motion->Bytes.size() - 1);
}

// --- Slots ---------------------------------------------------------------------------------------------

TEST(ObjectSequenceSlots, SwapPlacesExchangesTheRecordsAndTellsTheHost)
{
    // The records move, but `Animated` belongs to the place: slot 3 reads 1 before and after,
    // although the record now in it had 0. `OwnNumber` goes with its record, so slot 3 now holds
    // number 5.
    FSequences f;
    FBattleObject& three = f.MakeSlot(3, nullptr);
    FBattleObject& five = f.MakeSlot(5, nullptr);
    three.Sequence.ValueB = 3;
    five.Sequence.ValueB = 5;
    three.Animated = 1;
    five.Animated = 0;
    f.Objects.SwapPlaces(3, 5);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(f.Slot(3).Sequence.ValueB, 5);
    EXPECT_EQ(f.Slot(3).Sequence.OwnNumber, 5);
    EXPECT_EQ(f.Slot(3).Animated, 1);
    EXPECT_EQ(f.Slot(5).Sequence.ValueB, 3);
    EXPECT_EQ(f.Slot(5).Animated, 0);
    EXPECT_EQ(ArgsOf(f.Host, 9), (std::vector<std::vector<std::int64_t>>{{3, 5}}));
    // The record in slot 3 answers its slot, though its own number is still 5's; a record outside the slots
    // answers its own number.
    EXPECT_EQ(f.Objects.SlotOfRecord(f.Slot(3)), 3);
    // The copy has the same contents as the record in slot 3 and still gives another answer, so
    // the slot is found by where the record lies and not by what it holds. Code that works on
    // copies therefore gets the own number, which may differ from the slot after a swap.
    FBattleObject outside = f.Slot(3);
    EXPECT_EQ(f.Objects.SlotOfRecord(outside), 5);

    // The missing object may be the first or the second one, or a number past the slots. Nothing
    // is exchanged and the host is not told, so the swap checks both before it changes either.
    for (const auto& [a, b] : {std::pair{3, 6}, std::pair{6, 3}, std::pair{3, 40}})
    {
        FSequences g;
        g.MakeSlot(3, nullptr).Animated = 1;
        g.Objects.SwapPlaces(a, b);
        EXPECT_EQ(g.Objects.Fault(), Fault("objects " + std::to_string(a) + " and " + std::to_string(b) +
                                           " swap places, one of them missing"));
        EXPECT_EQ(g.Slot(3).Animated, 1);
        EXPECT_TRUE(g.Host.CallsOf(9).empty());
    }
}

TEST(ObjectSequenceSlots, GetSlotAndSetObjectByteKeepToTheSlotsInUse)
{
    const struct
    {
        std::int32_t Slot;
        bool Found;
        std::string Fault;
    } cases[] = {
        {3, true, ""},
        {4, false, ""},
        {31, false, ""},
        {32, false, Fault("a sequence names slot 32, past the objects' slots")},
        {255, false, Fault("a sequence names slot 255, past the objects' slots")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FSequences f;
        FBattleObject& object = f.MakeSlot(3, nullptr);
        EXPECT_EQ(f.Objects.GetSlot(c.Slot), c.Found ? &object : nullptr);
        EXPECT_EQ(f.Objects.Fault().value_or(""), c.Fault);

        // The byte goes to `StanceRecord`, and only for an object in use. The free slot 4 is
        // checked as well, since its record can be reached although nothing is made there.
        f.Objects.SetObjectByte(c.Slot, 0x85);
        EXPECT_EQ(object.Sequence.StanceRecord, c.Found ? 0x85 : 0);
        EXPECT_EQ(f.Slot(4).Sequence.StanceRecord, 0);
    }
}

TEST(ObjectSequenceSlots, OperandsAndJumpTargetsCountFromTheInstruction)
{
    FSequences f;
    // The halt is at offset 0 and the jump at 2, with its words at 4 and 6. Operand numbers count
    // words from the instruction, but a target is a distance in bytes from it: -2 leads from
    // offset 2 back to the halt at 0.
    FBattleObject& object =
        f.MakeSlot(3, f.AddPack({FAsm().Op(TestOp::Halt).Op(TestOp::Jump, 0, {0x1234, -2})}));
    FSequenceStep step;
    step.Instruction = AdvancedReader(Entry(object.Motion, 0), 2);
    EXPECT_EQ(ReadSequenceOperand(f.Objects, step, 1), 0x1234);
    EXPECT_EQ(ReadSequenceTarget(f.Objects, step, 2), Entry(object.Motion, 0));
    // A target is worked out without reading the place it leads to, so even a far one gives no
    // fault here. A fault would come when a run reads from it.
    EXPECT_EQ(ReadSequenceTarget(f.Objects, step, 1), AdvancedReader(step.Instruction, 0x1234));
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);

    const std::uint32_t past = static_cast<std::uint32_t>(object.Motion->Bytes.size());
    // The instruction itself just fits, with its two bytes at the end of the pack, but its first
    // operand would begin at the end. The read gives 0 and faults with that position.
    step.Instruction = {object.Motion, past - 2};
    EXPECT_EQ(ReadSequenceOperand(f.Objects, step, 1), 0);
    EXPECT_EQ(f.Objects.Fault(), Fault("a model reads past its motion pack, at " + std::to_string(past)));
}

// --- The starts of making objects ----------------------------------------------------------------------

std::shared_ptr<const FGearModelPack> BuildablePack()
{
    // A pack that fails to parse is reported and replaced by an empty one. The model pack is
    // shared and const because made objects may go on using it after the test lets go of its
    // pointer.
    TResult<FGearModelPack> pack = ParseGearModelPack(Support::MakeBuildableGearModelPack(5));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return std::make_shared<const FGearModelPack>(pack ? std::move(pack).Value() : FGearModelPack{});
}

TEST(ObjectSequenceMakes, AMadeObjectRunsItsSequence0AndStandsOnTheFloor)
{
    // The second case frees its object during the start that making it causes, which the rest of
    // the making has to notice.
    const struct
    {
        const char* Name;
        FAsm Code;
        bool InUse;
        std::uint32_t MainAt; // from the entry
    } cases[] = {
        {"a sequence that parks", FAsm().Op(TestOp::Record).Op(TestOp::Halt), true, 2},
        {"a sequence that frees its object", FAsm().Op(TestOp::Record).Op(TestOp::FreeSelf, 1), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequences f;
        f.Floor = Support::MakeGridFloor(2, 2, 256, -100).Build();
        FGearMotionPack* motion = f.AddPack({c.Code});
        // Making the object starts sequence 0 at once, as a normal start does, and puts the object
        // on the floor only afterwards.
        f.Objects.MakeObject(3, 0, motion, BuildablePack(), FModelPlacement{320, 64, 16, 449});
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        ASSERT_EQ(f.Objects.IsInUse(3), c.InUse);
        const FBattleObject& object = f.Slot(3);
        // Both cases check that the code ran with a start's event bits and frame. For the freed
        // object these fields are read from the record it left behind.
        EXPECT_EQ(object.Sequence.StoredTargetMask, -1);
        EXPECT_EQ(object.Sequence.FollowBone, 1);
        // The parked sequence left its reader on the halt at 2. The aborted one did not yield, so
        // its reader is still at the entry.
        EXPECT_EQ(object.Sequence.Main, AdvancedReader(Entry(motion, 0), c.MainAt));
        if (c.InUse)
        {
            EXPECT_EQ(object.FloorHeight, -100);
            EXPECT_EQ(object.Skeleton[0].Translation.Y, -100);
            EXPECT_EQ(object.Sequence.FloorHint, 0);
        }
        else
        {
            // The object was gone when its sequence returned, so the floor step was left out: the
            // height is still 0 and the hint -1, although there is a floor at -100.
            EXPECT_EQ(object.FloorHeight, 0);
            EXPECT_EQ(object.Sequence.FloorHint, -1);
        }
    }
}

TEST(ObjectSequenceMakes, TheSpecialModelPerformsItsSequenceOnSlot11)
{
    FSequences f;
    FGearMotionPack* pack =
        f.AddPack({FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt),
                   FAsm().Op(TestOp::Halt), FAsm().Op(TestOp::Halt), Then(TestOp::Mark, 5)});
    // The slot is filled beforehand, since the call performs a sequence on the model already
    // there. Sequences 0 to 4 just halt, so the mark of 5 can only come from sequence 5.
    FBattleObject& special = f.MakeSlot(SpecialModelSlot, pack);
    special.Sequence.PendingSignal = 1;
    f.Objects.MakeSpecialModel(5, 0x0030);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(special.Sequence.DistanceThreshold, 5);
    // The second argument becomes the perform value and so the started mask. The request and the
    // cleared signal show that it goes the way of a plain perform and not of a signalled one.
    EXPECT_EQ(special.Sequence.StartedMask, 0x0030);
    EXPECT_EQ(special.Sequence.PendingSignal, 0);
    EXPECT_EQ(f.Objects.StagePulse.PerformingObject, SpecialModelSlot);

    // With slot 11 empty the fault is the one `PerformSequence` gives for an empty slot, so the
    // special model has no check of its own in front of it.
    FSequences g;
    g.Objects.MakeSpecialModel(5, 0x0030);
    EXPECT_EQ(g.Objects.Fault(), Fault("a sequence is performed by the empty slot 11"));
}

} // namespace
} // namespace Varnoth
