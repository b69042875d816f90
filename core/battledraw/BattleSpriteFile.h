#pragma once

// The battle sprite file: the one container of every 2-D battle sprite (a character's battle sprite and
// attacks, each battle effect, the common effects, a scene's sprite entries). Its first three sections are
// an ordinary sprite file; each further section holds sound data of the sprite (a sound bank "wds " or an
// effect set "seds") or a nested sprite file of its own.
//   0        section count C
//   4 + 4i   start of section i (i = 0 to C; the word for i = C ends the last section)

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/graphics/SpriteFile.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{

namespace BattleSpriteSectionKind
{
inline constexpr std::uint8_t SoundBank = 0; // "wds "
inline constexpr std::uint8_t EffectSet = 1; // "seds"
inline constexpr std::uint8_t Nested = 2;    // a sprite file of three sections
} // namespace BattleSpriteSectionKind

// One extra section (file section 3 onward): its kind, start and size in the file.
struct FBattleSpriteSection
{
    std::uint8_t Kind = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;

    friend bool operator==(const FBattleSpriteSection&, const FBattleSpriteSection&) = default;
};

struct FBattleSpriteFile
{
    FSpriteFile Sprite;   // the whole file; the sections' offsets are offsets into its bytes
    bool Attacks = false; // a character's attacks file
    std::vector<FBattleSpriteSection> Sections;
    std::vector<std::optional<FSpriteFile>> NestedSprites; // parallel to Sections; set for kind 2
};

TResult<FBattleSpriteFile> ReadBattleSpriteFile(FByteSpan bytes);

// Whether a sprite source holds a part animation's 28-byte record at the position for a colour mode: the
// record lies wholly inside the file and the colour mode is one of the seven that draw from a record.
bool FindSpriteFileRecord(const FSpriteFile& block, std::uint32_t position,
                          std::uint32_t colourMode) noexcept;
// A disc read's result read as a battle sprite file: a failed read as it is, a reader's fault behind the
// name and ": ".
TResult<FBattleSpriteFile> ReadNamedBattleSpriteFile(const TResult<FBytes>& read, std::string_view name);

} // namespace Varnoth
