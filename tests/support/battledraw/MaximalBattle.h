#pragma once

// A full battle's objects for benchmarks and tests: every combatant slot (0-10) holds a model of 64 bones
// for a placed combatant, every clone slot (19-30) a clone of one of them, and slot 31 the stage object of
// a stage of 64 bones, over a grid floor and the test arctangent table. Every object plays a looping
// stream record on all its bones, runs a sequence that waits on those tracks (so it yields every frame and
// stays at the same instruction) and carries a looping key-event track that turns a point light on and
// off, plays two sounds and shows and hides a bone.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleObjects.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleStageWriter.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// A record of `bones` bones (the root included) for `frames` frames: every bone but the root under an
// absolute rotation stream and an absolute translation stream (the root has neither).
FBytes WriteLoopingStreamRecord(std::size_t bones, std::int16_t frames);

// The maximal battle's stage as its writers' specs: a model of FMaximalBattle::Bones bones, a record whose
// sequences are the waiting sequence and the stage's key-event track, its scale 1, a track pool for every
// object's tracks, trail segments, a sound byte and one obstacle far from the combatants.
struct FMaximalStageFiles
{
    FStageModelSpec Model;
    FStageRecordSpec Record;
};
FMaximalStageFiles MakeMaximalStageFiles(std::uint32_t seed);
// The stage's files written and read back.
FBattleStageGraphics ReadMaximalStage(const FMaximalStageFiles& files);

// The maximal battle's combatants (placed in the rules) and objects, made in objects that are linked and
// whose stage is set up (its sequences loaded): the combatant slots' models, the clones, and every object's
// looping record and key-event track.
void BuildMaximalBattle(FBattleObjects& objects, FRulesFixture& rules, std::uint32_t seed);

class FMaximalBattle : public FBattleObjectsFixture
{
  public:
    static constexpr std::size_t Bones = 64;
    static constexpr std::int16_t StreamFrames = 60;
    static constexpr std::uint8_t TrackKey = 1;
    // The key-event track: five events over four frames, then it starts again.
    static constexpr std::int16_t KeyEventLoop = 4;
    static constexpr std::int16_t KeyEvents = 5;
    // The bone the key events show on frame 0 and hide on frame 2.
    static constexpr std::uint8_t ShownBone = 1;
    // The sequence's bytes from its start to the instruction it waits on.
    static constexpr std::uint32_t ParkedOffset = 4;

    explicit FMaximalBattle(std::uint32_t seed = 1);

    // One frame as the show runs it: the frame begins with the camera (emptying the frame lists and drawing
    // the stage), then the objects' frame step with one extra tick, so that every call is one object step.
    // The host's calls are emptied first: afterwards they are that frame's.
    void Step(const FFixedTransform& camera = FFixedTransform::Identity())
    {
        Host.Calls.clear();
        Objects.BeginFrame(camera, true);
        Objects.StepFrame(1, 0);
    }

    // The slots the battle fills: 0-10, 19-30 and 31.
    static std::vector<std::int32_t> FilledSlots();
    // Where the slot's sequence waits: its sequence 0 plus ParkedOffset in its motion pack.
    FSequenceReader ParkedAt(std::int32_t slot) const;

    FArctangentTable Arctangents;
};

} // namespace Varnoth::Test
