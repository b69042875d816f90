// The battle show's performance machine stepping performance records from the input: which slots have an
// actor, up to 7 performance records and up to 7 place records come first, then 300 frames, each a few
// operations (routine pushes of any kind with any arguments, playback starts and ends, the show's slots that
// push, record numbers, waits, special record codes, aims, notices, effect files bound, registered and kept,
// a fault cleared so that the run goes on, show commands 0-40 with any operands) and the frame as the rules
// drive it: the command stack's run, the show's frame step (its draw pass and tasks) and its end of frame
// (the turn stack's run). Every run returns, both stacks stay within their 16 frames and nothing reads or
// writes out of bounds.

#include "FuzzReader.h"
#include "GearFuzzing.h"

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <cstdint>
#include <memory>
#include <optional>

using namespace Varnoth;

namespace
{

constexpr std::int32_t Frames = 300;
constexpr std::uint32_t OperationsPerFrame = 4;
constexpr std::uint32_t CommandKinds = 41; // 0-40: past 32 the processor does nothing

const FArctangentTable& Arctangents()
{
    static const FArctangentTable table = Test::MakeTestArctangentTable();
    return table;
}

void ReadRecord(FFuzzReader& in, FPerformanceRecord& record)
{
    record.TargetBits = static_cast<std::uint16_t>(in.Word());
    record.Actor = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& kind : record.ResultKind)
        kind = static_cast<std::uint8_t>(in.Byte());
    record.Message = static_cast<std::uint16_t>(in.Word());
    record.Kind = static_cast<std::uint8_t>(in.Byte());
    record.AfterKind = static_cast<std::uint8_t>(in.Byte());
}

// An effect file of up to four sections, each a nested sprite file or not, over a few bytes.
std::unique_ptr<FBattleSpriteFile> ReadEffect(FFuzzReader& in)
{
    auto effect = std::make_unique<FBattleSpriteFile>();
    effect->Attacks = (in.Byte() & 1) != 0;
    const std::uint32_t length = in.Byte();
    for (std::uint32_t i = 0; i < length && !in.Empty(); ++i)
        effect->Sprite.Bytes.push_back(static_cast<std::uint8_t>(in.Byte()));
    const std::uint32_t sections = in.Byte() & 3;
    for (std::uint32_t i = 0; i < sections; ++i)
    {
        const auto kind = static_cast<std::uint8_t>(in.Byte() % 4);
        effect->Sections.push_back({kind, in.Long(), in.Long()});
        if ((in.Byte() & 1) != 0)
            effect->NestedSprites.emplace_back(FSpriteFile{});
        else
            effect->NestedSprites.emplace_back(std::nullopt);
    }
    return effect;
}

// A file of the effect (itself or a sub-file), or none.
const FSpriteFile* PickFile(const FBattleSpriteFile* effect, std::uint32_t choice)
{
    if (effect == nullptr)
        return nullptr;
    const std::size_t n = choice % (effect->NestedSprites.size() + 1);
    if (n == 0)
        return &effect->Sprite;
    const std::optional<FSpriteFile>& nested = effect->NestedSprites[n - 1];
    return nested.has_value() ? &*nested : nullptr;
}

void Operate(FFuzzReader& in, FBattleShow& show, FBattleRulesState& rules)
{
    FBattlePerformance& performance = show.State.Performance;
    FBattleSpriteActors& actors = show.State.SpriteActors;
    const std::uint32_t op = in.Byte() % 21;
    const std::uint32_t slot = in.Byte() % 13; // 11 and 12 name no slot
    FSprite* actor = actors.ActorSprite(slot);
    switch (op)
    {
    case 0:
        performance.PushRoutineNow(static_cast<std::uint8_t>(in.Byte()), in.Signed(), in.Signed());
        break;
    case 1:
        show.StartPlayback(in.Long(), static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(in.Byte()),
                           static_cast<std::uint8_t>(in.Byte()));
        break;
    case 2:
        performance.PlaybackSlot = static_cast<std::int32_t>(slot);
        performance.PlaybackActive = (in.Byte() & 1) != 0;
        show.ReturnMemberToPlace();
        break;
    case 3:
        show.Notify(static_cast<std::uint8_t>(3 + (in.Byte() & 1)), in.Long());
        break;
    case 4:
        show.Cue(static_cast<std::uint8_t>(in.Byte() & 1), in.Long());
        break;
    case 5:
        show.CallMemberGear(static_cast<std::uint8_t>(slot));
        show.ShowNumbers(static_cast<std::uint8_t>(slot), {in.Signed(), in.Signed(), in.Signed()});
        break;
    case 6:
        actors.CurrentPerformance = static_cast<std::int32_t>(in.Byte()) - 8; // -8 to 247
        break;
    case 7:
        performance.WaitedSlot = static_cast<std::int32_t>(slot);
        if (actor != nullptr)
            actor->AnimFlags = (actor->AnimFlags & 0x00FFFFFFu) | (in.Byte() << 24);
        break;
    case 8:
        performance.PendingEffect = static_cast<std::uint16_t>(in.Word());
        show.State.Objects.GearModelsReady = static_cast<std::uint8_t>(in.Byte() & 1);
        break;
    case 9:
        show.State.SpriteEngine.ActiveEntries = static_cast<std::int32_t>(in.Byte() & 3) - 1;
        actors.Hold = static_cast<std::uint8_t>(in.Byte() & 1);
        break;
    case 10:
        if (actor != nullptr)
            performance.DoSpecialCode(*actor, static_cast<std::uint8_t>(in.Byte()), in.Signed());
        break;
    case 11:
        if (actor != nullptr)
            performance.AimAtTargets(*actor);
        break;
    case 12:
        performance.SelectActor(in.Signed());
        performance.FaceHome(in.Signed());
        break;
    case 13:
        if (actor != nullptr)
        {
            static_cast<void>(performance.HeadingToDestination(*actor));
            FPerformanceNotice* notices[] = {&performance.ArrivalNotice, &performance.AnimationEndNotice,
                                             &performance.SlotFlagNotice};
            actor->Listener = notices[in.Byte() % 3];
            actor->Listener->SequenceEvent(*actor, in.Long());
        }
        break;
    case 14:
        // A new current effect, played from by the slot's actor.
        performance.KeepCurrentEffect();
        performance.CurrentEffect = ReadEffect(in);
        performance.RegisterEffectSources(*performance.CurrentEffect);
        if (actor != nullptr)
            actor->ProgramFile = PickFile(performance.CurrentEffect.get(), in.Byte());
        break;
    case 15:
        performance.BindCurrentEffect();
        actors.Bundle.File = PickFile(performance.CurrentEffect.get(), in.Byte());
        break;
    case 16:
        if (actor != nullptr)
            actor->ProgramFile = nullptr;
        performance.KeepCurrentEffect();
        break;
    case 17:
        rules.Slots[slot % BattleSlotCount].GearFlag = static_cast<std::uint8_t>(in.Byte() & 1);
        rules.Slots[slot % BattleSlotCount].Hidden = static_cast<std::uint8_t>(in.Byte() & 1);
        break;
    case 18:
        performance.EffectBound = (in.Byte() & 1) != 0;
        performance.PushAwaitQuiet();
        break;
    case 19:
    {
        // A show command of any number with any operands.
        const auto kind = static_cast<std::uint8_t>(in.Byte() % CommandKinds);
        const auto w = [&in] { return static_cast<std::uint16_t>(in.Word()); };
        show.RunCommand(FBattleShowCommand(kind, {w(), w(), w(), w(), w()}));
        break;
    }
    default:
        // The fault is forgotten so that the machine goes on.
        show.State.FaultCode = 0;
        show.State.FaultText.clear();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto rules = std::make_unique<FBattleRulesState>();
    const std::uint32_t actorMask = in.Word();
    const std::uint32_t records = in.Byte() & 7;
    for (std::uint32_t n = 0; n < records; ++n)
        ReadRecord(in, rules->Performances[in.Byte() % PerformanceRecordCount]);
    const std::uint32_t places = in.Byte() & 7;
    for (std::uint32_t n = 0; n < places; ++n)
    {
        FBattleSlot& slot = rules->Slots[in.Byte() % BattleSlotCount];
        slot.PlaceX = static_cast<std::int16_t>(in.Word());
        slot.PlaceZ = static_cast<std::int16_t>(in.Word());
        const std::uint32_t flags = in.Byte();
        slot.Hidden = static_cast<std::uint8_t>(flags & 1);
        slot.GearFlag = static_cast<std::uint8_t>((flags >> 1) & 1);
        slot.Facing = static_cast<std::uint8_t>((flags >> 2) & 1);
    }

    std::uint32_t seed = 1;
    FBattleShowLinks links;
    links.ArctangentTable = &Arctangents();
    auto show = std::make_unique<FBattleShow>(links, nullptr, nullptr);
    show->SetRulesState(rules.get());
    // What the battle's begin links for the frame step and the draw pass.
    FBattleShowState& state = show->State;
    state.ArctangentTable = &Arctangents();
    state.ShowTasks.ArctangentTable = &Arctangents();
    state.ShowTasks.Seed = &seed;
    state.SpriteEngine.Seed = &seed;
    state.Geometry.ScreenOffsetX = 160 << 16;
    state.Geometry.ScreenOffsetY = 120 << 16;
    state.Geometry.ProjectionDistance = 512;
    state.Scene.Geometry = &state.Geometry;
    state.Scene.CameraView = &state.Camera.View;
    state.Scene.Frame = &state.Filling;
    state.Scene.DrawOrder = &state.DrawOrder;
    FBattleSpriteActors& actors = show->State.SpriteActors;
    actors.Rules = rules.get();
    actors.ArctangentTable = &Arctangents();
    actors.Reset();
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(BattleSlotCount); ++slot)
        if ((actorMask & (1u << slot)) != 0)
            actors.CreateSlotActor(slot, static_cast<std::int16_t>(in.Byte()));

    FBattlePerformance& performance = show->State.Performance;
    for (std::int32_t frame = 0; frame < Frames; ++frame)
    {
        for (std::uint32_t n = 0; n < OperationsPerFrame; ++n)
            Operate(in, *show, *rules);
        // The rules' frame: the command stack, the frame step with its draw pass and tasks, and the end of
        // frame with the turn stack.
        performance.RunRoutines();
        show->Step(0, 0);
        show->EndFrame();
        FuzzCheck(performance.TurnStack.Count >= 0 && performance.TurnStack.Count <= FRoutineStack::Capacity);
        FuzzCheck(performance.CommandStack.Count >= 0 &&
                  performance.CommandStack.Count <= FRoutineStack::Capacity);
    }
    // The battle's next begin: the machine afresh, then the actors.
    performance.ResetForBattle();
    actors.Reset();
    return 0;
}
