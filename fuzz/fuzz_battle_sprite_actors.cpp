// The battle's sprite actors running byte-code from the input: one sequence (with a data table) bound to
// sprites of every stepper kind (plain, slot-following, eye and target camera sprites, orbit,
// show-managed), whose targets, parents, target points, registers and speeds come from the input too, over
// a stage floor, with a current performance and a target list; the engine is ticked 600 times. Every tick
// returns (each run stops at its bound of commands), nothing reads or writes out of bounds, the engine's
// fault is one it can word, and the live sprites stay within the engine's bound.
//
// Input: the floor's height, the seed, per combatant slot its home x and z, skip byte, kind and result
// byte, the performance, sound set, cry and object answers, the camera's distances, per sprite its
// settings (ReadSetup), the target list and mask, then the data table's length byte and bytes, then the
// sequence.

#include "FuzzReader.h"
#include "GearFuzzing.h"

#include "core/battle/BattleSlots.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/battleshow/ActorRig.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::int32_t Ticks = 600;
// Runs are bounded far below the engine's own bound, so that a looping input stays quick.
constexpr std::int32_t CommandBound = 2048;
constexpr std::int32_t SpriteCount = 7;
constexpr std::size_t MaxProgramBytes = 16384;

// One sprite's settings from the input: its target and parent (by index, 15 none), target point,
// registers, speeds, draw flags and speed factor.
struct FSpriteSetup
{
    std::uint32_t Target = 0;
    std::uint32_t Parent = 0;
    std::array<std::int16_t, 3> Words{};
    std::array<std::uint8_t, SpriteWorkBytes> Work{};
    std::array<std::int32_t, 5> Motion{}; // speeds x, y, z, gravity, magnitude
    std::uint32_t Flags = 0;
    std::uint16_t SizeFactor = 0;
};

FSpriteSetup ReadSetup(FFuzzReader& in)
{
    FSpriteSetup setup;
    setup.Target = in.Byte() & 15;
    setup.Parent = in.Byte() & 15;
    for (std::int16_t& word : setup.Words)
        word = static_cast<std::int16_t>(in.Word());
    for (std::uint8_t& work : setup.Work)
        work = static_cast<std::uint8_t>(in.Byte());
    for (std::int32_t& value : setup.Motion)
        value = in.Signed();
    setup.Flags = in.Long();
    setup.SizeFactor = static_cast<std::uint16_t>(in.Word() & 0x0FFF);
    return setup;
}

void ApplySetup(FSprite& sprite, const FSpriteSetup& setup, const std::vector<FSprite*>& sprites,
                std::uint32_t slot)
{
    const auto pick = [&](std::uint32_t index) -> FSprite*
    { return index < sprites.size() ? sprites[index] : nullptr; };
    sprite.Link = pick(setup.Target);
    sprite.Parent = pick(setup.Parent);
    sprite.Words = setup.Words;
    sprite.Work = setup.Work;
    sprite.SpeedX = setup.Motion[0];
    sprite.SpeedY = setup.Motion[1];
    sprite.SpeedZ = setup.Motion[2];
    sprite.Gravity = setup.Motion[3];
    sprite.Speed = setup.Motion[4];
    sprite.Flags = setup.Flags;
    sprite.SizeFactor = setup.SizeFactor;
    sprite.AnimFlags = (sprite.AnimFlags & ~3u) | ((slot >> 2) & 3);
    sprite.StepFlags = (sprite.StepFlags & 0x3FFFFFFFu) | ((slot & 3) << 30);
    sprite.HasDataBlock = 1;
    sprite.Wait = 1; // the sequence runs at the first tick
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto rig = std::make_unique<Test::FActorRig>();
    rig->Engine.MaxCommandsPerStep = CommandBound;
    const Test::FStageFloorBuilder floor =
        Test::MakeGridFloor(4, 4, 256, static_cast<std::int16_t>(in.Word()));
    rig->Floor.Assign(floor.Vertices, floor.Triangles);
    rig->Seed = in.Long();

    // The rules' side: home places, flag bytes, kinds and one performance record.
    FBattleRulesState& rules = *rig->Rules;
    for (std::size_t slot = 0; slot < BattleSlotCount; ++slot)
    {
        rules.Slots[slot].PlaceX = static_cast<std::int16_t>(in.Word());
        rules.Slots[slot].PlaceZ = static_cast<std::int16_t>(in.Word());
        rules.Slots[slot].Hidden = static_cast<std::uint8_t>(in.Byte() & 1);
        rules.Combatants[slot].Kind = static_cast<std::uint8_t>(in.Byte());
        rules.Performances[0].ResultKind[slot] = static_cast<std::uint8_t>(in.Byte() & 7);
    }
    FBattleSpriteActors& actors = rig->Actors;
    actors.CurrentPerformance = static_cast<std::int32_t>(in.Byte() & 1);
    actors.SoundSetNumber = static_cast<std::int32_t>(in.Byte()) - 128;
    actors.CryBankLoaded = static_cast<std::uint8_t>(in.Byte() & 1);
    rig->Services.ObjectPositionAnswer = (in.Byte() & 1) != 0;
    rig->Services.ObjectPositionValue = {static_cast<std::int16_t>(in.Word()), 0,
                                         static_cast<std::int16_t>(in.Word())};
    rig->Camera.FullDistance = in.Signed();
    rig->Camera.LastDistance = static_cast<std::uint16_t>(in.Word());

    std::array<FSpriteSetup, SpriteCount> setups{};
    for (FSpriteSetup& setup : setups)
        setup = ReadSetup(in);
    const std::int32_t targetCount = static_cast<std::int32_t>(in.Byte() % (ActorTargetCapacity + 1));
    std::array<std::uint32_t, ActorTargetCapacity> targets{};
    for (std::uint32_t& target : targets)
        target = in.Byte() % SpriteCount;
    const auto targetMask = static_cast<std::uint16_t>(in.Word());

    const std::uint32_t dataLength = in.Byte();
    FBytes table;
    for (std::uint32_t i = 0; i < dataLength && !in.Empty(); ++i)
        table.push_back(static_cast<std::uint8_t>(in.Byte()));
    const std::size_t at = in.At < size ? in.At : size;
    // A sequence lies in its file behind 16-bit offsets: longer inputs are cut to what a file can hold.
    const FBytes program(data + at, data + std::min<std::size_t>(size, at + MaxProgramBytes));
    Test::FActorProgramFile& file = rig->AddProgram(program, table);

    // Sprites of every stepper kind, all running the sequence from its start.
    std::vector<FSprite*> sprites;
    const EActorStepperKind kinds[SpriteCount] = {EActorStepperKind::Plain,  EActorStepperKind::SlotFollower,
                                                  EActorStepperKind::Camera, EActorStepperKind::Camera,
                                                  EActorStepperKind::Orbit,  EActorStepperKind::ShowManaged,
                                                  EActorStepperKind::Plain};
    for (std::int32_t i = 0; i < SpriteCount; ++i)
    {
        FSprite& sprite = rig->SpriteRunning(file, {static_cast<std::int16_t>(64 * i), 0, 0});
        sprites.push_back(&sprite);
        actors.SetStepper(sprite, kinds[i]);
    }
    sprites[2]->BuildFlags = (sprites[2]->BuildFlags & ~ActorSpriteMode::Mask) | ActorSpriteMode::Eye;
    sprites[3]->BuildFlags = (sprites[3]->BuildFlags & ~ActorSpriteMode::Mask) | ActorSpriteMode::Target;
    for (std::int32_t i = 0; i < SpriteCount; ++i)
    {
        const std::uint32_t slot = static_cast<std::uint32_t>(i) % BattleSlotCount;
        ApplySetup(*sprites[static_cast<std::size_t>(i)], setups[static_cast<std::size_t>(i)], sprites, slot);
        actors.Slots[slot] = sprites[static_cast<std::size_t>(i)];
        actors.OwnedSlots[slot] = sprites[static_cast<std::size_t>(i)];
    }
    actors.CurrentActor = sprites[0];
    actors.TargetCount = targetCount;
    for (std::int32_t i = 0; i < targetCount; ++i)
        actors.Targets[static_cast<std::size_t>(i)] = sprites[targets[static_cast<std::size_t>(i)]];
    actors.TargetMask = targetMask;
    // The sprites' pointers are stale once the engine releases them: only handles are read from here on.
    sprites.clear();

    for (std::int32_t tick = 0; tick < Ticks; ++tick)
    {
        rig->Engine.Tick();
        FuzzCheck(rig->Engine.LiveSprites() <= rig->Engine.MaxLiveSprites);
        FuzzCheck(rig->Engine.FaultCode == 0 || rig->Engine.DescribeFault().has_value());
        if (rig->Engine.FaultCode != 0)
            break;
    }
    return 0;
}
