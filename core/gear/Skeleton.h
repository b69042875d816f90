#pragma once

// Skeletons: a flat vector of bones built from a gear model pack's skeleton table, whose 4.12 matrices
// are composed down the parent chain before drawing. Bone 0 is the model's root and placement (its local
// transform carries the model scale); bone i >= 1 stands for table entry i - 1, and its parent is the
// entry's parent + 1, so no bone hangs from bone 0: an entry without a parent is a top-level bone. A bone
// b >= 1 is drawn with ComposeTransforms(bone 0's local, bone b's world).
//
// Tracks and scripts write a bone's angles, translation and scale and raise its flags; composition
// rebuilds only what the flags name (bone 0 every time) and clears them.

#include "core/graphics/FixedTransform.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FBone
{
    std::int16_t Parent = -1;         // -1 none
    std::uint8_t WorldChanged = 0;    // the world matrix must be recomposed
    std::uint8_t RotationChanged = 0; // the local rotation must be rebuilt from the angles
    std::uint8_t RotationOrder = 0;   // 0 X.Y.Z, else Y.X.Z
    std::uint8_t Shown = 0;           // the bone's part is drawn
    std::uint16_t Part = 0xFFFF;      // 0xFFFF none
    std::uint16_t Index = 0;          // own index; bone 0 holds the bone count
    FFixedTransform Local;
    FFixedTransform World;
    FShortVector Scale{4096, 4096, 4096}; // 4.12
    std::int16_t DrawKind = 0;
    FShortVector Angles;     // 4,096 to a turn
    FLongVector Translation; // model units
    std::int16_t RotationTrack = -1;
    std::int16_t TranslationTrack = -1;
    std::int16_t ScaleTrack = -1;

    friend bool operator==(const FBone&, const FBone&) = default;
};

using FSkeleton = std::vector<FBone>;

// The leading part that a battle object's record and a gear slot's record share, which the model
// arithmetic, the tracks and the shared sequence handlers see.
struct FSequencedModel
{
    FSkeleton Skeleton;
    std::int16_t ModelScale = 4096; // 4.12; scales the skeleton, movement and measured distances
    std::uint16_t CurrentKey = 0; // the owner key whose track events count as the model's own (0xFFFF: none)
    FShortVector TargetPoint;
};

// Replaces the skeleton with entries + 1 bones from a table of entries as the model pack keeps them
// (part in the low 16 bits, parent in the high). The pack's reader keeps a parent before its entry and at
// most 32,766 entries; of a table that breaks either rule a later parent is taken as none and the entries
// past 32,766 are not built, so that every walk over the bones ends.
void BuildSkeleton(std::span<const std::uint32_t> entries, FSkeleton& skeleton);

// The bone and every bone under it, in the order the console's recursion visits them: a bone, then each
// of its children in index order with everything under it. Only a child placed after its parent counts
// (the only parents a built skeleton has), so the walk ends on any skeleton; it runs on an explicit stack,
// which keeps a chain of 32,766 bones off the call stack. Empty for a bone past the skeleton.
std::vector<std::uint32_t> BoneSubtree(const FSkeleton& skeleton, std::size_t bone);

// The bones composition and the track steps walk: bone 0's count, never past the bones held; 0 for an
// empty skeleton.
std::size_t ComposedBoneCount(const FSkeleton& skeleton) noexcept;

// The rotation of three angles: X.Y.Z for order 0, else Y.X.Z.
FFixedTransform MakeBoneRotation(const FShortVector& angles, std::uint8_t order) noexcept;
// Bone 0 whatever its flags: world = (rotation, translation); local = rotation . diag(scale x model
// scale) with the translation. Its flags stay.
void ComposeSkeletonRoot(FBone& root, std::int16_t modelScale) noexcept;
// Bone 0, then every bone whose flags are raised (and the descendants of a bone whose world changed, as
// parents come before children); the flags of bones 1 and up are cleared.
void ComposeSkeletonMatrices(FSkeleton& skeleton, std::int16_t modelScale) noexcept;
// The same with each bone's own scale, undone on its children by the console's reciprocal (the low 16
// bits of 0x1000000 / parent scale). False, at once and with no flag cleared, at a parent scale with a
// zero component.
[[nodiscard]] bool ComposeScaledSkeletonMatrices(FSkeleton& skeleton, std::int16_t modelScale) noexcept;

// A rider's root carried by bone `bone` (inside `host`) of its host: with `takeRotation` both of the root's
// matrices are turned by the host's root rotation (and the bone's, for a bone other than 0); the root's
// translation (local and its own) becomes the offset carried by the host's root composed with the bone.
void CarryOnHostBone(FBone& root, const FSkeleton& host, std::size_t bone, bool takeRotation,
                     const FShortVector& offset) noexcept;

} // namespace Varnoth
