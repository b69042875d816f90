/*
 * Builds a gear's bones from its part table and composes their 4.12 matrices down the parent
 * chain. BuildSkeleton lays the bones out with each parent before its children and raises their
 * flags; a single rising walk can then rebuild what is flagged, because a parent's world is
 * finished before a child reads it. The flags are cleared in a second pass, since children look at
 * their parent's flags during the first. Bone 0 is composed apart from the others and carries the
 * model scale. CarryOnHostBone works on a root and a host that are already composed.
 */
#include "core/gear/Skeleton.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/BoneMatrices.h"
#include "core/gear/GearModelPack.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The three values go on the diagonal in 4.12, so 4096 keeps an axis and 2048 halves it.
FFixedTransform Diagonal(std::int16_t x, std::int16_t y, std::int16_t z) noexcept
{
    FFixedTransform m;
    m.At(0, 0) = x;
    m.At(1, 1) = y;
    m.At(2, 2) = z;
    return m;
}

// A bone's parent when it is one of the bones before it (the only parents a built skeleton has).
const FBone* ParentOf(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    const std::int16_t parent = skeleton[bone].Parent;
    return parent >= 0 && static_cast<std::size_t>(parent) < bone
               ? &skeleton[static_cast<std::size_t>(parent)]
               : nullptr;
}

// Rebuilds World when the bone or its parent is flagged. RotationChanged alone does not get here:
// a writer that changes the angles must raise WorldChanged too, or World keeps the old rotation.
void ComposeWorld(FBone& bone, const FBone* parent) noexcept
{
    // The parent's flag is still raised at this point, so a change at the top of a chain passes
    // from bone to bone in one walk.
    if (parent != nullptr && parent->WorldChanged == 1)
        bone.WorldChanged = 1;
    if (bone.WorldChanged == 0)
        return;
    bone.Local.Translation = bone.Translation;
    if (parent == nullptr)
        bone.World = bone.Local;
    else
        ComposeBoneTransformsInto(parent->World, bone.Local, bone.World);
}

// Whether the bone hangs from a bone before it.
bool IsChildOf(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    return ParentOf(skeleton, bone) != nullptr;
}

} // namespace

std::vector<std::uint32_t> BoneSubtree(const FSkeleton& skeleton, std::size_t bone)
{
    const std::size_t count = skeleton.size();
    if (bone >= count)
        return {};
    // Children in index order, as offsets into one array.
    std::vector<std::uint32_t> firstChild(count + 1, 0);
    // Counts each bone's children one slot late, so that the running sum turns the counts into
    // start offsets. With bones 2 and 3 under bone 1 of four, firstChild goes from 0,0,2,0,0 to
    // 0,0,2,2,2: bone 1 owns children 0 and 1.
    for (std::size_t i = 0; i < count; ++i)
        if (IsChildOf(skeleton, i))
            ++firstChild[static_cast<std::size_t>(skeleton[i].Parent) + 1];
    for (std::size_t i = 0; i < count; ++i)
        firstChild[i + 1] += firstChild[i];
    std::vector<std::uint32_t> children(firstChild[count]);
    // Write positions move in a copy, because the walk below still needs the untouched offsets.
    std::vector<std::uint32_t> fill(firstChild.begin(), firstChild.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        if (IsChildOf(skeleton, i))
            children[fill[static_cast<std::size_t>(skeleton[i].Parent)]++] = static_cast<std::uint32_t>(i);

    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(bone)};
    while (!stack.empty())
    {
        const std::uint32_t next = stack.back();
        stack.pop_back();
        order.push_back(next);
        // Pushed from last to first, so that the lowest child is popped next and its whole subtree
        // comes out before its siblings.
        for (std::uint32_t c = firstChild[next + 1]; c > firstChild[next]; --c)
            stack.push_back(children[c - 1]);
    }
    return order;
}

void BuildSkeleton(std::span<const std::uint32_t> entries, FSkeleton& skeleton)
{
    // With at most 32,766 entries the bone count is at most 32,767, so every parent number fits
    // the signed 16-bit field.
    const std::size_t count = std::min<std::size_t>(entries.size(), MaxGearSkeletonEntries);
    skeleton.assign(count + 1, FBone{});
    FBone& root = skeleton[0];
    root.WorldChanged = 1;
    root.RotationChanged = 1;
    root.RotationOrder = 1;
    root.Shown = 0;
    root.Index = static_cast<std::uint16_t>(count + 1);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t parent = GearSkeletonParent(entries[i]);
        FBone& bone = skeleton[i + 1];
        // Entry numbers shift by one because bone 0 is the root: entry 3 with parent 1 becomes
        // bone 4 with parent 2. An entry naming itself or a later one gets -1.
        bone.Parent =
            parent == GearNoParent || parent >= i ? std::int16_t{-1} : static_cast<std::int16_t>(parent + 1);
        bone.Index = static_cast<std::uint16_t>(i + 1);
        bone.WorldChanged = 1;
        bone.RotationChanged = 1;
        bone.Shown = 1;
        bone.RotationOrder = 0;
        bone.Part = GearSkeletonPart(entries[i]);
    }
}

std::size_t ComposedBoneCount(const FSkeleton& skeleton) noexcept
{
    return skeleton.empty() ? 0 : std::min<std::size_t>(skeleton[0].Index, skeleton.size());
}

FFixedTransform MakeBoneRotation(const FShortVector& angles, std::uint8_t order) noexcept
{
    return order == 0 ? MakeRotationMatrixXyz(angles) : MakeRotationMatrixYxz(angles);
}

// World stays free of scale, while Local holds the scaled rotation that bones are drawn with. Each
// translation is written after its matrix, since assigning the matrix replaces it.
void ComposeSkeletonRoot(FBone& root, std::int16_t modelScale) noexcept
{
    const FFixedTransform rotation = MakeBoneRotation(root.Angles, root.RotationOrder);
    root.World = rotation;
    root.World.Translation = root.Translation;
    // The scaled diagonal is stored in 16 bits, as the console's matrix keeps it.
    const auto scaled = [modelScale](std::int16_t s)
    { return Wrap16(ShiftRightArithmetic(std::int32_t{s} * modelScale, 12)); };
    // At a model scale of 2048, a root scale of 4096 gives 4096 * 2048 >> 12 = 2048.
    root.Local =
        MultiplyMatrix(rotation, Diagonal(scaled(root.Scale.X), scaled(root.Scale.Y), scaled(root.Scale.Z)));
    root.Local.Translation = root.Translation;
}

void ComposeSkeletonMatrices(FSkeleton& skeleton, std::int16_t modelScale) noexcept
{
    if (skeleton.empty())
        return;
    ComposeSkeletonRoot(skeleton[0], modelScale);
    const std::size_t count = ComposedBoneCount(skeleton);
    for (std::size_t i = 1; i < count; ++i)
    {
        FBone& bone = skeleton[i];
        if (bone.RotationChanged != 0)
        {
            SetBoneRotation(bone.Angles, bone.RotationOrder, bone.Local);
            bone.RotationChanged = 0;
        }
        ComposeWorld(bone, ParentOf(skeleton, i));
    }
    // Clearing inside the walk above would hide a parent's change from its children.
    for (std::size_t i = 1; i < count; ++i)
        skeleton[i].WorldChanged = 0;
}

bool ComposeScaledSkeletonMatrices(FSkeleton& skeleton, std::int16_t modelScale) noexcept
{
    if (skeleton.empty())
        return true;
    ComposeSkeletonRoot(skeleton[0], modelScale);
    const std::size_t count = ComposedBoneCount(skeleton);
    for (std::size_t i = 1; i < count; ++i)
    {
        FBone& bone = skeleton[i];
        const FBone* parent = ParentOf(skeleton, i);
        // A child's Local contains the reciprocal of its parent's scale, so a rebuilt parent
        // forces a rebuild of the child as well.
        if (parent != nullptr && parent->RotationChanged == 1)
            bone.RotationChanged = 1;
        if (bone.RotationChanged != 0)
        {
            // The product replaces the whole transform, and ComposeWorld refreshes the translation
            // only for a bone whose world changed, so the old one is put back.
            const FLongVector translation = bone.Local.Translation;
            bone.Local = MultiplyMatrix(MakeBoneRotation(bone.Angles, bone.RotationOrder),
                                        Diagonal(bone.Scale.X, bone.Scale.Y, bone.Scale.Z));
            if (parent != nullptr)
            {
                const FShortVector& s = parent->Scale;
                if (s.X == 0 || s.Y == 0 || s.Z == 0)
                    return false;
                // The console keeps the reciprocal's low 16 bits: a parent scale of 1 (1/4096) gives 0.
                const auto reciprocal = [](std::int16_t v) { return Wrap16(0x1000000 / std::int32_t{v}); };
                // The reciprocal stands left of the child's rotation, next to the parent's scale
                // that it cancels: a parent scale of 8192 gives 2048.
                bone.Local =
                    MultiplyMatrix(Diagonal(reciprocal(s.X), reciprocal(s.Y), reciprocal(s.Z)), bone.Local);
            }
            bone.Local.Translation = translation;
        }
        ComposeWorld(bone, parent);
    }
    for (std::size_t i = 1; i < count; ++i)
    {
        skeleton[i].WorldChanged = 0;
        skeleton[i].RotationChanged = 0;
    }
    return true;
}

// The host must hold `bone` and be composed already. The rider's root must be freshly composed
// too: the turn multiplies what is there, so a second call would turn it twice.
void CarryOnHostBone(FBone& root, const FSkeleton& host, std::size_t bone, bool takeRotation,
                     const FShortVector& offset) noexcept
{
    const FBone& hostRoot = host[0];
    const FBone& hostBone = host[bone];
    if (takeRotation)
    {
        const FFixedTransform h = bone == 0 ? hostRoot.World : MultiplyMatrix(hostRoot.World, hostBone.World);
        const FFixedTransform turned = MultiplyMatrix(h, root.Local);
        root.Local = turned;
        root.World = turned;
    }
    // The offset goes through the host root's Local and so grows with the host's model scale; the
    // turn above used World, which leaves that scale out.
    const FFixedTransform carrier =
        bone == 0 ? hostRoot.Local : ComposeTransforms(hostRoot.Local, hostBone.World);
    const FLongVector place = RotateTranslate(carrier, offset);
    root.Local.Translation = place;
    root.Translation = place;
}

} // namespace Varnoth
