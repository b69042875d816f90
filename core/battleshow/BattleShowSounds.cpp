// The show's sounds and disc reads for the battle: the battle start sounds with the effect set, the sound
// banks, the common effect images, the attack files and the effect sets of an event's sprite file.

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::BeginBattleSounds(std::uint8_t kind)
{
    BeginKind = kind;
    if (kind >= 6)
        Fail(ShowFault::BeginKind);
}

void FBattleShow::LoadCommonSoundBank()
{
}

void FBattleShow::ReloadEffectsBank()
{
}

void FBattleShow::LoadBankSeven()
{
}

bool FBattleShow::UploadCommonEffectImages()
{
    return false;
}

TResult<FBattleSpriteFile> FBattleShow::ReadAttackFile(std::int32_t)
{
    return FError("a party slot without a character reads an attack file");
}

void FBattleShow::UnloadEventSpriteEffectSets(FByteSpan)
{
}

} // namespace Varnoth
