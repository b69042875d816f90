#pragma once

// Model pairs for the gear performers: for any pairing, a performer pack and a drawn pack with exactly the
// pairing's bone counts, a piece on every bone, rest records of a single pose (each model's first bone at
// its height above the ground, the legs hanging straight down to it, every other bone on the first), and
// sole pieces under the feet. Tests break what they need after reading them. The performer fuzz target's
// input and its seeds are written here too.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/GearPerformer.h"
#include "tests/support/gear/GearFileWriters.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// One bone of a rest record: its angles (4,096 a turn) and its translation from its parent.
struct FGearRestBone
{
    FShortVector Angles;
    FShortVector Translation;
};

// A single-pose record of bones 1 and on (bone 0 is not posed).
FBytes WriteGearRestRecord(const std::vector<FGearRestBone>& bones);

// Vertices of every piece: vertex v at (v, 2v, -v), so a piece's lowest point lies 2 x (count - 1) below
// its bone; enough of them for every limb end of the red Varnoth's model.
inline constexpr std::size_t GearPairPieceVertices = 24;

struct FGearPairOptions
{
    std::int16_t HeightA = 100; // bone 1's height above the ground (its rest y is minus this)
    std::int16_t HeightB = 150;
    std::int16_t Stride = 20;                     // how far each foot stands from the middle, along x
    std::size_t Vertices = GearPairPieceVertices; // of every piece (at least 3)
    // Rest angles of performer bones, for rest rotations that differ.
    std::vector<std::pair<std::uint8_t, FShortVector>> TurnedA = {};
};

struct FGearPairSpecs
{
    FGearModelPackSpec PackA;
    FGearMotionPackSpec MotionA;
    FGearModelPackSpec PackB;
    FGearMotionPackSpec MotionB;
};

struct FGearPair
{
    FGearModelPack PackA;
    FGearMotionPack MotionA;
    FGearModelPack PackB;
    FGearMotionPack MotionB;
};

// Packs of the pairing's bone counts. The drawn legs: each hip `Stride` to its side of bone 1, its knee
// half the height below it and the ankle (and a sole of its own) below that; the performer's ankle and
// soles at its side on the ground.
FGearPairSpecs MakeGearPairSpecs(const FGearPairing& pairing, const FGearPairOptions& options = {});
TResult<FGearPair> ReadGearPair(const FGearPairSpecs& specs);
TResult<FGearPair> MakeGearPair(const FGearPairing& pairing, const FGearPairOptions& options = {});

// A performer put together by hand for the frame geometry, without packs: a drawn model of bone 1 (the
// pelvis), a hip on it, a knee `Thigh` below the hip and an ankle `Shin` below the knee, all following
// performer bone 1 at rest; one foot planted where performer bone 2 stands (its sole a single point on
// the bone), with a leg reach of the two lengths. The performer skeleton has bones 0 to 2, bone 1 at
// (0, -200, 0). Tests change the records as they need.
class FTestLegPerformer
{
  public:
    FTestLegPerformer(double thigh = 100.0, double shin = 100.0);
    FTestLegPerformer(const FTestLegPerformer&) = delete;
    FTestLegPerformer& operator=(const FTestLegPerformer&) = delete;

    // Performer bone `bone`'s world translation (its rotation stays).
    void Place(std::size_t bone, const FLongVector& translation);
    // The drawn skeleton of one frame.
    FSkeleton Frame() const;

    std::vector<FBoneFollow> Follow;
    std::vector<FFootRig> Feet;
    FGearPairing Pairing;
    FGearPerformer Performer;
    FSkeleton PerformerSkeleton;
};

// The performer fuzz target's input: a selector byte (the pairing, modulo the five), then five pieces of
// a 32-bit length and bytes (the performer's model and motion packs, the drawn model's, and a gear model
// record that the record readers' fuzzing takes), then the frames' operations, which the target reads as
// a stream of values. The fuzz target and the seed program share it.
struct FGearPerformerFuzzInput
{
    std::uint8_t Pairing = 0;
    FBytes ModelA;
    FBytes MotionA;
    FBytes ModelB;
    FBytes MotionB;
    FBytes ModelRecord;
    FBytes Operations;
};

FGearPerformerFuzzInput SplitGearPerformerFuzzInput(FByteSpan input);
FBytes MakeGearPerformerFuzzInput(const FGearPerformerFuzzInput& input);

} // namespace Varnoth::Test
