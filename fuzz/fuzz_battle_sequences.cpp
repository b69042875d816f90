// The battle objects' sequences, key events and frame step driven by the input: motion packs whose
// sequences, key-event track and second record come from the input, objects made over them in slots of
// the input (with their key-event tracks set from the input), a stage whose sequences and fields come from
// the input, combatants placed from input source records, performance records from the input and a host
// that answers from the input; then 300 frames of the objects' frame step with perform requests,
// reactions, starts, swaps, clones and frees of the input between them. After every call the run checks
// that no sequence run is left in progress, that the runs' shared step count stayed within its limit and,
// while the module has no fault, that no object holds more than four starts. Every run ends: the steps of
// one run and the nesting of runs are bounded, and the sanitizers check that nothing is touched outside its
// bytes or through a freed record.
//
// Input: the set-up, then a stream of per-frame operations, each an op byte and its operands
// (little-endian, 0 past the end); a chunk is a 16-bit length and that many bytes (cut to what is left, and
// to ChunkLimit).

#include "FuzzReader.h"
#include "GearFuzzing.h"

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/StageFloor.h"
#include "core/graphics/GeometryState.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battledraw/MaximalBattle.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr int Frames = 300;
constexpr std::size_t ChunkLimit = 512;
constexpr std::uint32_t MotionPackLimit = 4;
constexpr std::size_t SequencesPerPack = 4;
constexpr std::uint32_t ObjectLimit = 16;
constexpr std::uint32_t RecordLimit = 8;
constexpr std::uint8_t HeldCountLimit = 5;
constexpr std::size_t ModelParts = 5;
constexpr std::size_t ModelBones = ModelParts + 2; // the root the skeleton adds and the pack's partless bone
constexpr std::int16_t StreamFrames = 12;
constexpr std::int16_t TrackPoolLimit = 512;
// Stage record fields: the scale, the track pool's size, the trail segments and the sound byte.
constexpr std::size_t StageScaleField = 836;
constexpr std::size_t TrackPoolField = 840;
constexpr std::size_t TrailCountField = 842;
constexpr std::size_t SoundByteField = 863;

FByteSpan Chunk(FFuzzReader& in)
{
    const std::size_t asked = in.Word();
    const std::size_t left = in.Size - std::min(in.At, in.Size);
    const std::size_t length = std::min({asked, left, ChunkLimit});
    const FByteSpan bytes(in.Data + std::min(in.At, in.Size), length);
    in.At += length;
    return bytes;
}

FBytes ChunkBytes(FFuzzReader& in)
{
    const FByteSpan bytes = Chunk(in);
    return FBytes(bytes.begin(), bytes.end());
}

// A slot number around the objects' slots, some of them past either end.
std::int32_t SlotNumber(FFuzzReader& in)
{
    return static_cast<std::int32_t>(in.Byte() % 36) - 2;
}

// A host whose every answer is the next bytes of its own stream from the input (0 once it runs out). It
// keeps no files: the gear file reads fail.
class FInputHost final : public IBattleObjectsHost
{
  public:
    explicit FInputHost(FByteSpan answers)
        : Answers(answers.begin(), answers.end()), In{Answers.data(), Answers.size()}
    {
    }

    std::int32_t CurrentPerformance() override { return static_cast<std::int8_t>(In.Byte()); }
    void ShowPerformanceNumbers() override {}
    bool HasActiveTasks() override { return (In.Byte() & 1) != 0; }
    void ClearActiveTasks() override {}
    void MarkSlot(std::uint8_t) override {}
    void CountPendingRecord() override {}
    void PerformEvent(std::int32_t, std::int32_t) override {}
    void LaunchEffect(const FLaunchRecord&) override {}
    void SwapBoneSprites(std::int32_t, std::int32_t) override {}
    void SetPendingEffect(std::uint16_t) override {}
    bool IsPendingEffectDone() override { return (In.Byte() & 1) != 0; }
    bool CountSignal() override { return (In.Byte() & 1) != 0; }
    void LoadEventSprites(const FSpriteSourceRecord&) override {}
    bool HasEffectSet(std::uint16_t) override { return (In.Byte() & 1) != 0; }
    void LoadEffectSet(FByteSpan, std::int32_t, std::int32_t) override {}
    void UnloadEffectSet(FByteSpan, std::int32_t, std::int32_t) override {}
    std::int32_t SoundSetBase() override { return In.Signed(); }
    std::int32_t EventSoundSetBase() override { return In.Signed(); }
    void PlaySound(std::int32_t) override {}
    void SetEffectVolume(std::int32_t, std::int32_t) override {}
    void FadeEffectVolume(std::int32_t, std::int32_t, std::int32_t) override {}
    void UploadImage(const FVramImage&, std::int16_t, std::int16_t) override {}
    void WriteImage(const FVramImage&, std::int16_t, std::int16_t) override {}
    void CopyVramRect(const FVramRect&, std::int16_t, std::int16_t) override {}
    std::int32_t ReadVram(const FVramRect&, std::span<std::uint16_t> output) override
    {
        for (std::uint16_t& texel : output)
            texel = static_cast<std::uint16_t>(In.Word());
        return static_cast<std::int32_t>(output.size());
    }
    void UploadTexels(const FVramRect&, std::span<const std::uint16_t>) override {}
    TResult<FBattleModel> ReadGearVariant(std::int32_t, std::int32_t) override { return NoFiles(); }
    TResult<FBattleModel> ReadSpecialModel(std::int32_t) override { return NoFiles(); }
    TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t) override { return NoFiles(); }
    TResult<FBattleModel> ReadSceneModels(std::int32_t, std::int64_t) override { return NoFiles(); }
    void Spare() override {}
    FSprite* CreateSlotActor(std::uint8_t) override { return nullptr; }

  private:
    static FError NoFiles() { return FError("the fuzz host keeps no files"); }

    FBytes Answers;
    FFuzzReader In;
};

// What every run shares: the model every object is made of (ModelParts parts, no cloth), the stage's
// model, the test arctangent table and the grid the floor is made of.
struct FShared
{
    std::shared_ptr<const FGearModelPack> Parts;
    FBattleStageModel StageModel;
    FArctangentTable Arctangents = Test::MakeTestArctangentTable();
    Test::FStageFloorBuilder Grid = Test::MakeGridFloor(8, 8, 256);
    FBytes StreamRecord = Test::WriteLoopingStreamRecord(ModelBones, StreamFrames);
    FBattleObjectTables Tables = Test::MakeTestBattleObjectTables(1);
};

Test::FGearModelPackSpec ModelSpec(std::uint32_t seed)
{
    Test::FGearModelPackSpec spec = Test::MakeTestGearModelPackSpec(seed, ModelParts);
    spec.Header.ClothCount = 0;
    spec.Cloths.clear();
    spec.Meshes.clear();
    return spec;
}

const FShared& Shared()
{
    static const FShared* const shared = []
    {
        auto* built = new FShared;
        TResult<FGearModelPack> pack = ParseGearModelPack(Test::WriteGearModelPack(ModelSpec(3)));
        FuzzCheck(static_cast<bool>(pack));
        built->Parts = std::make_shared<const FGearModelPack>(std::move(pack).Value());
        Test::FStageModelSpec stage = Test::MakeTestStageModelSpec(4, ModelParts);
        stage.Pack.Header.ClothCount = 0;
        stage.Pack.Cloths.clear();
        stage.Pack.Meshes.clear();
        TResult<FBattleStageModel> model = ReadBattleStageModel(Test::BuildStageModelFile(stage));
        FuzzCheck(static_cast<bool>(model));
        built->StageModel = std::move(model).Value();
        return built;
    }();
    return *shared;
}

// A motion pack of the input: the looping record and a record of the input, sequences of the input and a
// key-event track of the input behind them, sound effects long enough to hold an effect set id.
std::optional<FGearMotionPack> ReadMotionPack(FFuzzReader& in)
{
    Test::FGearMotionPackSpec spec;
    spec.Records = {Shared().StreamRecord, ChunkBytes(in)};
    const std::size_t sequences = 1 + in.Byte() % SequencesPerPack;
    for (std::size_t s = 0; s < sequences; ++s)
        spec.Scripts.push_back(ChunkBytes(in));
    spec.Scripts.push_back(ChunkBytes(in)); // the key-event track
    spec.Sounds = {FBytes{}, Test::PatternBytes(24, 5), FBytes{}};
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Test::WriteGearMotionPack(spec));
    if (!pack)
        return std::nullopt;
    return std::move(pack).Value();
}

// The stage: the shared model, the test record with fields of the input and sequences of the input.
std::optional<FBattleStageGraphics> ReadStage(FFuzzReader& in)
{
    Test::FStageRecordSpec record = Test::MakeTestStageRecordSpec(4, 0);
    Test::WriteStageI16(record.FixedPart, StageScaleField, static_cast<std::int16_t>(in.Word()));
    Test::WriteStageI16(record.FixedPart, TrackPoolField,
                        static_cast<std::int16_t>(1 + in.Word() % TrackPoolLimit));
    Test::WriteStageI16(record.FixedPart, TrailCountField, static_cast<std::int16_t>(in.Byte() % 32));
    record.FixedPart[SoundByteField] = static_cast<std::uint8_t>(in.Byte());
    const std::size_t sequences = 1 + in.Byte() % 3;
    for (std::size_t s = 0; s < sequences; ++s)
    {
        FBytes code = ChunkBytes(in);
        code.resize(std::max<std::size_t>(code.size(), 2)); // a record that reads needs two bytes in each
        record.Sequences.push_back(std::move(code));
    }
    TResult<FBattleStageRecord> read = ReadBattleStageRecord(Test::BuildStageRecordFile(record));
    if (!read)
        return std::nullopt;
    return FBattleStageGraphics{Shared().StageModel, std::move(read).Value()};
}

// Combatants placed from source records of the input; their animated bytes, the message block mask and
// performance records of the input.
void ReadRules(FFuzzReader& in, Test::FRulesFixture& rules)
{
    const std::uint32_t present = in.Word();
    for (std::uint8_t slot = 0; slot < BattleSlotCount; ++slot)
    {
        if ((present & (1u << slot)) == 0)
            continue;
        rules.PlaceFromSource(slot, Chunk(in));
        rules->Slots[slot].Byte7 = static_cast<std::uint8_t>(in.Byte() & 1);
    }
    rules->MessageBlockMask = static_cast<std::uint16_t>(in.Word());
    rules->PerformanceCount = static_cast<std::uint8_t>(in.Byte() % (PerformanceRecordCount + 1));
    const std::uint32_t records = in.Byte() % RecordLimit;
    for (std::uint32_t r = 0; r < records; ++r)
    {
        FPerformanceRecord& record = rules->Performances[in.Byte() % PerformanceRecordCount];
        for (std::uint8_t& kind : record.ResultKind)
            kind = static_cast<std::uint8_t>(in.Byte());
        record.TargetBits = static_cast<std::uint16_t>(in.Word());
        record.Actor = static_cast<std::uint8_t>(in.Byte());
        record.Kind = static_cast<std::uint8_t>(in.Byte());
        record.Total16[0] = static_cast<std::int16_t>(in.Word());
        record.Total32[0] = in.Signed();
    }
}

// An object of the input over one of the motion packs: its slot, make flags, root place and key-event
// track (its first frame, loop length and event count, and where in the track it starts).
void MakeObject(FFuzzReader& in, FBattleObjects& objects, const std::vector<FGearMotionPack*>& packs)
{
    const std::int32_t slot = static_cast<std::int32_t>(in.Byte() % BattleObjectSlotCount);
    const std::uint32_t flags = in.Byte();
    FGearMotionPack* motion = packs[in.Byte() % packs.size()];
    objects.MakeObject(slot, flags, motion, Shared().Parts, FModelPlacement{640, 0, 0, 480});
    if (!objects.IsInUse(slot))
        return;
    FBattleObject& object = *objects.Slots[static_cast<std::size_t>(slot)];
    object.Skeleton[0].Translation = {static_cast<std::int16_t>(in.Word()),
                                      static_cast<std::int16_t>(in.Word()),
                                      static_cast<std::int16_t>(in.Word())};
    if ((in.Byte() & 1) != 0 && !objects.HasFault())
        objects.StartRecordTracks(object, FindPackRecord(objects, *motion, in.Byte() % 2), 1,
                                  static_cast<std::uint8_t>(in.Byte()));
    // The key-event track is the pack's last script (an unscaled object keeps no motion pack of its own).
    const std::optional<std::uint32_t> track =
        motion->ScriptOffset(static_cast<std::int64_t>(motion->ScriptTableCount()) - 2);
    FObjectSequenceState& state = object.Sequence;
    state.KeyEventFrame = static_cast<std::int8_t>(in.Byte());
    state.KeyEventLimit = static_cast<std::int8_t>(in.Byte());
    state.KeyEventIndex = 0;
    state.KeyEventCount = static_cast<std::int16_t>(in.Byte() % 16);
    state.KeyEventReader = {object.Motion, track.value_or(0) + in.Byte() % 8};
    state.LoopReader = state.KeyEventReader;
    state.FollowedObject = static_cast<std::int16_t>(in.Byte() % 4 == 0 ? in.Byte() : 0);
    state.FollowBone = static_cast<std::int16_t>(in.Byte() % ModelBones);
    object.HeaderFlags = static_cast<std::int16_t>(in.Word());
}

// No run is left in progress, the shared steps stayed within their limit, and without a fault no object
// holds more than four starts.
void CheckSequences(const FBattleObjects& objects)
{
    FuzzCheck(objects.SequenceDepth == 0);
    FuzzCheck(objects.SequenceSteps >= 0 && objects.SequenceSteps <= BattleSequenceStepLimit);
    if (objects.HasFault())
        return;
    for (const FObjectSlot& slot : objects.Slots)
        FuzzCheck(!slot || slot->Sequence.HeldCount <= HeldCountLimit);
}

// One operation between frames.
void RunOperation(FFuzzReader& in, FBattleObjects& objects)
{
    switch (in.Byte() % 12)
    {
    case 0:
        break;
    case 1:
    {
        const std::int32_t slot = SlotNumber(in);
        const auto mask = static_cast<std::uint16_t>(in.Word());
        objects.PerformSequence(slot, mask, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 2:
    {
        const std::int32_t slot = SlotNumber(in);
        const auto mask = static_cast<std::uint16_t>(in.Word());
        objects.PerformSignalledSequence(slot, mask, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 3:
    {
        const std::int32_t slot = SlotNumber(in);
        const auto value = static_cast<std::uint16_t>(in.Word());
        objects.StartReaction(slot, value, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 4:
    {
        const std::int32_t owner = SlotNumber(in);
        const std::int32_t slot = SlotNumber(in);
        const auto value = static_cast<std::uint16_t>(in.Word());
        objects.StartReactionFor(owner, slot, value, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 5:
    {
        const std::int32_t a = SlotNumber(in);
        objects.SwapPlaces(a, SlotNumber(in));
        break;
    }
    case 6:
    {
        const std::int32_t object = SlotNumber(in);
        const std::int32_t owner = SlotNumber(in);
        objects.StartSequence(object, owner, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 7:
        objects.StartPartyIdle(SlotNumber(in));
        break;
    case 8:
        objects.StagePulse.PerformingObject = static_cast<std::uint16_t>(in.Byte() % 40);
        objects.StagePulse.PerformValue = static_cast<std::uint16_t>(in.Word());
        break;
    case 9:
    {
        const std::int32_t source = SlotNumber(in);
        const auto bone = static_cast<std::int32_t>(in.Byte() % (ModelBones + 1));
        objects.CloneObject(source, bone, static_cast<std::int32_t>(in.Byte()));
        break;
    }
    case 10:
        objects.FreeSlot(static_cast<std::int32_t>(in.Byte() % BattleObjectSlotCount));
        break;
    default:
    {
        const std::int32_t slot = SlotNumber(in);
        const auto byte = static_cast<std::uint8_t>(in.Byte());
        objects.SetObjectByte(slot, byte);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FShared& shared = Shared();
    FFuzzReader in{data, size};

    auto rules = std::make_unique<Test::FRulesFixture>(1 + in.Byte());
    ReadRules(in, *rules);
    FInputHost host(Chunk(in));
    FStageFloor floor;
    floor.Assign(shared.Grid.Vertices, shared.Grid.Triangles);
    FBattleCamera camera;
    FGeometryState geometry;
    const std::array<std::array<std::int16_t, 4>, 3> gearPlaces{
        {{320, 0, 0, 0}, {384, 0, 0, 0}, {448, 0, 0, 0}}};
    const FObjectFixSwitches fixSwitches{1, 1, 1, 1};

    auto objects = std::make_unique<FBattleObjects>();
    objects->Rules = &rules->Rules();
    objects->Camera = &camera;
    objects->Floor = (in.Byte() & 1) != 0 ? &floor : nullptr;
    objects->GearPlaces = &gearPlaces;
    objects->Geometry = &geometry;
    objects->Host = &host;
    objects->FixSwitches = &fixSwitches;
    objects->ArctangentTable = &shared.Arctangents;
    objects->ObjectTables = (in.Byte() & 1) != 0 ? &shared.Tables : nullptr;
    std::uint32_t seed = 0;
    if ((in.Byte() & 1) != 0)
    {
        seed = in.Word();
        objects->RandomSeed = &seed;
    }
    objects->SetupByte = in.Byte();

    const std::optional<FBattleStageGraphics> stage = ReadStage(in);
    if (!stage)
        return 0;
    objects->SetUpStage(*stage);
    if ((in.Byte() & 1) != 0)
        objects->LoadStageSequences(*stage);
    CheckSequences(*objects);

    std::vector<FGearMotionPack*> packs;
    const std::uint32_t packCount = 1 + in.Byte() % MotionPackLimit;
    for (std::uint32_t p = 0; p < packCount; ++p)
        if (std::optional<FGearMotionPack> pack = ReadMotionPack(in))
            packs.push_back(objects->AddMotionRecord(std::move(*pack)));
    if (packs.empty())
        return 0;
    const std::uint32_t objectCount = in.Byte() % ObjectLimit;
    for (std::uint32_t n = 0; n < objectCount && !objects->HasFault(); ++n)
    {
        MakeObject(in, *objects, packs);
        CheckSequences(*objects);
    }

    for (int frame = 0; frame < Frames && !objects->HasFault(); ++frame)
    {
        const std::uint32_t operations = in.Byte() % 4;
        for (std::uint32_t k = 0; k < operations && !objects->HasFault(); ++k)
        {
            RunOperation(in, *objects);
            CheckSequences(*objects);
        }
        // A frame as the show runs it: the frame lists emptied, then the objects' frame step.
        objects->BeginFrame(FFixedTransform::Identity(), true);
        objects->StepFrame(static_cast<std::int32_t>(in.Byte() % 8), static_cast<std::int32_t>(in.Byte()));
        CheckSequences(*objects);
    }
    return 0;
}
