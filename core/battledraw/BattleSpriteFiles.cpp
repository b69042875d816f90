#include "core/battledraw/BattleSpriteFiles.h"

namespace Varnoth
{

namespace
{

FError NotBuilt()
{
    return FError("not built");
}

} // namespace

TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCharacterBattleSpriteFile(std::int32_t) const
{
    return NotBuilt();
}
TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCharacterAttacksFile(std::int32_t) const
{
    return NotBuilt();
}
TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCommonEffectsSpriteFile() const
{
    return NotBuilt();
}
TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadBattleEffectFile(std::int32_t) const
{
    return NotBuilt();
}
TResult<FBytes> FBattleSpriteFiles::ReadBattleEffectFileBytes(std::int32_t) const
{
    return NotBuilt();
}
bool FBattleSpriteFiles::IsBattleEffectDummy(std::int32_t) const
{
    return false;
}
TResult<FBytes> FBattleSpriteFiles::ReadCommonEffectImagesFile() const
{
    return NotBuilt();
}
TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory44File3() const
{
    return NotBuilt();
}
TResult<FBytes> FBattleSpriteFiles::ReadBattleSoundBankFile() const
{
    return NotBuilt();
}
TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory44File7() const
{
    return NotBuilt();
}
TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory12File2() const
{
    return NotBuilt();
}

TResult<FBattleSpriteFiles> LoadBattleEffects(const FIso9660&, const FDiscFileIndex&)
{
    return NotBuilt();
}

void RecolourBattleSpriteCluts(FBattleSpriteFile&) {}

} // namespace Varnoth
