// Sprites that follow a bone of a battle object: attached by the battle objects' launch, placed each step
// where the show finds the bone, and swapped with their objects' places.

#include "core/base/ConsoleMath.h"
#include "core/battledraw/BattleScene.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/battleshow/ShowTasks.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// Fault 1's value for a bone sprite the actors keep no entry for, or whose bone was never found.
constexpr std::uint32_t BoneSpriteFault = 49403;

} // namespace

bool FBattleSpriteActors::AttachSpriteToBone(const FLaunchRecord& request)
{
    FSequenceBinding* sequences = request.FirstFlag != 0 ? &Bundle : &EnemyRecord;
    FSprite* sprite = Engine->SpawnAnimationSprite(
        sequences, request.Number, FLongVector{request.Position.X, request.Position.Y, request.Position.Z});
    if (sprite == nullptr)
        return false;
    Engine->SetMoveDirection(*sprite, request.Direction);
    Engine->SetFacing(*sprite, request.Direction);
    Engine->SetScale(*sprite, request.Speed);

    if (request.SecondFlag != 0)
        std::erase_if(BoneSprites, [this](const FBoneSpriteEntry& entry)
                      { return !SpriteStillListed(*Engine, entry.Sprite.Get(), entry.Identity); });

    FBoneSpriteEntry entry;
    entry.Sprite = sprite;
    entry.Identity = SpriteIdentity(*sprite);
    entry.Slot = request.Object;
    entry.Bone = request.Bone;
    entry.Offset = request.Offset;
    entry.Ground = request.ThirdFlag;
    // The show-managed stepper steps the bone sprite itself: it is never the entry's own stepper.
    entry.Stepper = sprite->Stepper != &StepperOf(EActorStepperKind::ShowManaged) ? sprite->Stepper : nullptr;
    BoneSprites.push_back(entry);
    SetStepper(*sprite, EActorStepperKind::ShowManaged);
    return true;
}

void FBattleSpriteActors::StepBoneSprite(FSprite& sprite)
{
    const std::uint32_t identity = SpriteIdentity(sprite);
    const auto found = std::find_if(BoneSprites.begin(), BoneSprites.end(),
                                    [&](const FBoneSpriteEntry& entry)
                                    { return entry.Sprite.Get() == &sprite && entry.Identity == identity; });
    if (found == BoneSprites.end())
    {
        ReportFault(BoneSpriteFault);
        return;
    }
    FBoneSpriteEntry& entry = *found;
    FLongVector at;
    if (Services != nullptr &&
        Services->BonePosition(entry.Slot, entry.Bone, entry.Offset, entry.Ground != 0, at))
    {
        entry.LastPosition = {at.X, at.Y, at.Z};
        entry.Valid = 1;
    }
    else if (entry.Valid == 0)
    {
        ReportFault(BoneSpriteFault);
        return;
    }
    sprite.X = ShiftLeft32(entry.LastPosition[0], 16);
    sprite.Y = ShiftLeft32(entry.LastPosition[1], 16);
    sprite.Z = ShiftLeft32(entry.LastPosition[2], 16);

    // The step may attach more bone sprites, which moves the entries: the stepper is taken first.
    ISpriteController* stepper = entry.Stepper;
    if (stepper != nullptr)
        stepper->Step(sprite);
    else
        Engine->StepSprite(sprite);
}

void FBattleSpriteActors::SwapBoneSpriteSlots(std::int32_t a, std::int32_t b)
{
    for (FBoneSpriteEntry& entry : BoneSprites)
    {
        if (entry.Slot == a)
            entry.Slot = static_cast<std::uint8_t>(b);
        else if (entry.Slot == b)
            entry.Slot = static_cast<std::uint8_t>(a);
    }
}

} // namespace Varnoth
