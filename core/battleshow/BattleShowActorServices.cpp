// The show's services to its sprite actors. The bone position is built here; the relays to the objects,
// the sound set, the show's video memory and its effects join with the show's services.

#include "core/battleshow/BattleShow.h"

#include "core/gear/Skeleton.h"

namespace Varnoth
{

bool FBattleShow::RequestWait()
{
    return false;
}

bool FBattleShow::ObjectPosition(std::int32_t, FLongVector&)
{
    return false;
}

bool FBattleShow::BonePosition(std::int32_t slot, std::int32_t bone, const FShortVector& offset, bool ground,
                               FLongVector& out)
{
    if (!State.Objects.IsInUse(slot))
        return false;
    const FBattleObject& object = *State.Objects.Slots[static_cast<std::size_t>(slot)];
    const FSkeleton& skeleton = object.Skeleton;
    if (bone < 0 || static_cast<std::size_t>(bone) >= ComposedBoneCount(skeleton))
        return false;
    // Bone 0 carries the object's placement; another bone's world transform is composed under it.
    const FFixedTransform carrier =
        bone == 0 ? skeleton[0].Local
                  : ComposeTransforms(skeleton[0].Local, skeleton[static_cast<std::size_t>(bone)].World);
    const FLongVector point = RotateTranslate(carrier, offset);
    out = {point.X, ground ? std::int32_t{object.FloorHeight} : point.Y, point.Z};
    return true;
}

void FBattleShow::ObjectReaction(std::int32_t, std::uint16_t, std::int32_t) {}
void FBattleShow::ObjectSwitch(std::int32_t) {}
void FBattleShow::HostRecord(std::int32_t, std::int32_t, const FActorOperands&) {}
void FBattleShow::SpecialModel(std::int32_t, std::uint16_t) {}
void FBattleShow::FreeObjectSlot11() {}

bool FBattleShow::MarkInstances(FSprite&)
{
    return true;
}

void FBattleShow::ShowEffect(std::int32_t, FSprite&, const FActorOperands&, const FShowEffectRecord&) {}
void FBattleShow::CopyVramArea(const FVramRect&, std::int32_t, std::int32_t) {}

bool FBattleShow::UploadImageSet(FByteSpan, std::uint32_t)
{
    return true;
}

void FBattleShow::RestoreGearPlaces() {}
void FBattleShow::SoundEffect(std::int32_t) {}
void FBattleShow::SystemSoundEffect(std::int32_t) {}
void FBattleShow::StopSoundEffect(std::int32_t) {}
void FBattleShow::SoundEffectOnChannel(std::int32_t, std::int32_t) {}
void FBattleShow::SequenceFade(std::int32_t, std::int32_t) {}
void FBattleShow::LoadBundleEffectSet(const FSpriteBundle&, const FSpriteBundleEntry&) {}
void FBattleShow::LoadBundleSoundBank(const FSpriteBundle&, const FSpriteBundleEntry&) {}

void FBattleShow::RequestShowEffect(std::int32_t, FSprite&, const FActorOperands&, const FShowEffectRecord&)
{
}
void FBattleShow::CaptureScreenForEffect() {}

} // namespace Varnoth
