#pragma once

// The battle's index of its 2-D sprite files: which files of directory 45 hold each character's battle
// sprite and attacks (from the tables of the battle's setup program, directory 12 file 4), how many battle
// effects directory 14 holds (from its file index record of file 1), and the readers of those files and of
// the fixed battle files beside them (directories 12 and 44). Readers keep no state.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleSpriteFile.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

struct FCharacterSpriteFiles
{
    std::uint32_t BattleSprite = 0; // file number in directory 45
    std::uint32_t Attacks = 0;

    friend bool operator==(const FCharacterSpriteFiles&, const FCharacterSpriteFiles&) = default;
};

inline constexpr std::size_t SpriteCharacterCount = 12;

class FBattleSpriteFiles
{
  public:
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    std::array<FCharacterSpriteFiles, SpriteCharacterCount> Characters{};
    std::uint32_t TableValue = 0;      // the setup program's word at 22,068
    std::uint16_t CharacterColumn = 0; // character cells go to VRAM x = this + 256
    // The VRAM columns each character's battle sprite cells take, by which the next party member's cells
    // move right. Where the setup program keeps them is not known: the load leaves them 0.
    std::array<std::uint8_t, SpriteCharacterCount> CharacterWidths{};
    std::int32_t EffectCount = 0;

    // Characters 0 to 11; another number is refused ("character N has no battle sprite").
    TResult<FBattleSpriteFile> ReadCharacterBattleSpriteFile(std::int32_t character) const;
    TResult<FBattleSpriteFile> ReadCharacterAttacksFile(std::int32_t character) const;
    TResult<FBattleSpriteFile> ReadCommonEffectsSpriteFile() const;
    TResult<FBattleSpriteFile> ReadBattleEffectFile(std::int32_t effect) const;
    // The effect's textures as a VRAM stream; empty when its file holds 16 bytes or fewer.
    TResult<FBytes> ReadBattleEffectFileBytes(std::int32_t effect) const;
    bool IsBattleEffectDummy(std::int32_t effect) const;
    TResult<FBytes> ReadCommonEffectImagesFile() const;
    TResult<FBytes> ReadBattleDirectory44File3() const;
    TResult<FBytes> ReadBattleSoundBankFile() const;
    TResult<FBytes> ReadBattleDirectory44File7() const;
    TResult<FBytes> ReadBattleDirectory12File2() const;
};

TResult<FBattleSpriteFiles> LoadBattleEffects(const FIso9660& disc, const FDiscFileIndex& index);

// The red-range hue shift of the palettes of the sprite and of each nested sprite.
void RecolourBattleSpriteCluts(FBattleSpriteFile& file);

} // namespace Varnoth
