#pragma once

// A gear for the gear performers' pose sets and motion, and a performer set holding it in one slot with an
// entry wired to it by hand (no disc, no sprite, none of the prepare steps).
//
// The gear's skeleton: bone 1 (the body) with bones 2 (the leg) and 4 (the head) on it, bone 3 (the foot)
// on the leg. Each bone has a part of its own, a triangle reaching 10 below it: (-2, 0, 0), (2, 0, 0),
// (0, 10, 0). At rest (record 0) the body stands at y -100, the leg 50 below it, the foot 45 below the leg
// and the head 30 above the body, so the model reaches from y -130 (the head) to y 5 (the foot): top 130,
// bottom 5. Pose tracks move only the body's height, which moves every part with it. The gear keeps the
// cloth of the gear models' placed test gear, on bone 1.

#include "core/fielddraw/GearPerformers.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/gear/GearFileWriters.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

inline constexpr std::int16_t PoseGearRestHeight = -100; // the body's rest y
inline constexpr std::int32_t PoseGearTop = 130;
inline constexpr std::int32_t PoseGearBottom = 5;

// A pose track record over bones 0 and 1: bone 1's y translation at each key (a stream of absolute values),
// and the record's length (a walking track's stride).
FBytes WriteLiftTrackRecord(const std::vector<std::int16_t>& heights, std::int16_t length = 0);

struct FLiftTrack
{
    std::vector<std::int16_t> Heights;
    std::int16_t Length = 0;
};

// Records numbered 0 to 25; each of `Tracks` replaces the rest pose that the others hold.
struct FPoseGearOptions
{
    std::vector<std::pair<std::int32_t, FLiftTrack>> Tracks = {
        {1, {{-100, -90}}},               // the pose kind of gears 0, 4, 7 and 8
        {2, {{-100, -90, -80, -90}, 40}}, // the walk: four keys, stride 40
        {3, {{-100, -70}}},               // its last key the held stride
        {4, {{-100, -90, -80}}},          // the pose kind of gears 2, 3, 5 and 9
        {5, {{-100, -95, -90}}},          // an extra pose
        {25, {{-100, -60}}},              // its last key the run's held pose
    };
};

FGearModelPackSpec MakePoseGearModelSpec(std::uint32_t seed = 1);
FGearMotionPackSpec MakePoseGearMotionSpec(const FPoseGearOptions& options = {});
// The record's key as given, not failed, at texture place 0, with its model record read.
FGearRecord MakePoseGearRecord(const FGearRecordKey& key, const FGearModelPackSpec& model,
                               const FGearMotionPackSpec& motion);

// The set with the record (gear 0's, by default) in slot 0 of its one model set and entry 0 (key 7) wired to
// it: drawn this frame and last, motion kind 1, scale 1, posed by its owner, not yet visible. Build()
// makes the pose set (FindPoseSet for the record, the gear and the row, then BuildPoseSet over the slot)
// and gives it to the entry.
struct FPoseGearPerformers
{
    explicit FPoseGearPerformers(const FPoseGearOptions& options = {}, std::int16_t gear = 0);
    FPoseGearPerformers(const FGearModelPackSpec& model, const FGearMotionPackSpec& motion,
                        std::int16_t gear);
    // A copy of a record made already, under gear `gear`'s key.
    FPoseGearPerformers(const FGearRecord& record, std::int16_t gear);
    FPoseGearPerformers(const FPoseGearPerformers&) = delete;
    FPoseGearPerformers& operator=(const FPoseGearPerformers&) = delete;

    // The pose set, built; false when the build failed (the entry then has none).
    bool Build(const FKnownGearSprite* row = nullptr);

    FGearModels& Models() { return *Performers.ModelSets[0].Models; }
    FGearModelSlot& Slot() { return *Models().Slot(0); }
    FGearPerformerEntry& Entry() { return Performers.Entries[0]; }

    FArctangentTable Table;
    FGearPerformers Performers{nullptr, nullptr};
    FGearRecord* Record = nullptr; // the set's own
    std::int16_t Gear = 0;
    FGearPoseSet* Set = nullptr;
};

} // namespace Varnoth::Test
