/*
 * Composes the root first, then the other bones in index order, each on its parent's finished
 * world matrix. WorldChanged carries a change from parent to child during that pass and is cleared
 * only when the pass is over.
 */
#include "tests/support/gear/SkeletonPlain.h"

#include "core/graphics/FixedTransform.h"

namespace Varnoth::Test
{
namespace
{

const FBone* ParentOf(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    // A parent at or after its bone counts as none, since this pass has not composed it yet.
    const std::int16_t parent = skeleton[bone].Parent;
    return parent >= 0 && static_cast<std::size_t>(parent) < bone
               ? &skeleton[static_cast<std::size_t>(parent)]
               : nullptr;
}

void ComposeWorld(FBone& bone, const FBone* parent) noexcept
{
    if (parent != nullptr && parent->WorldChanged == 1)
        bone.WorldChanged = 1;
    if (bone.WorldChanged == 0)
        return;
    bone.Local.Translation = bone.Translation;
    bone.World = parent == nullptr ? bone.Local : ComposeTransforms(parent->World, bone.Local);
}

} // namespace

void ComposeSkeletonMatricesPlain(FSkeleton& skeleton, std::int16_t modelScale) noexcept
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
            // The new rotation replaces the whole matrix. The old translation must be put back
            // because ComposeWorld leaves it alone when WorldChanged is 0.
            const FLongVector translation = bone.Local.Translation;
            bone.Local = MakeBoneRotation(bone.Angles, bone.RotationOrder);
            bone.Local.Translation = translation;
            bone.RotationChanged = 0;
        }
        ComposeWorld(bone, ParentOf(skeleton, i));
    }
    // Clearing a flag inside the loop above would hide the change from later children.
    for (std::size_t i = 1; i < count; ++i)
        skeleton[i].WorldChanged = 0;
}

} // namespace Varnoth::Test
