// The show's sounds and disc reads for the battle: the battle start sounds with the effect set, the sound
// banks, the common effect images, the attack files and the effect sets of an event's sprite file.

#include "core/battle/BattleSound.h"
#include "core/battledraw/SceneImages.h"
#include "core/battleshow/BattleShow.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace Varnoth
{

namespace
{

// The effect set of directory 12 file 2 must reach its id at bytes 20-21.
inline constexpr std::size_t EffectSetMinimum = 22;
inline constexpr std::size_t EffectSetIdAt = 20;
// The common bank's id at bytes 32-33 of directory 44 file 5.
inline constexpr std::size_t SoundBankIdAt = 32;
// Begin kinds 0-5 each name three start sounds; kind 4 plays none of them.
inline constexpr std::uint8_t BeginKindCount = 6;
inline constexpr std::uint8_t SilentBeginKind = 4;
inline constexpr std::size_t StartSoundsPerKind = 3;
inline constexpr std::uint8_t NoStartSound = 255;
inline constexpr std::int32_t LastAttackSlot = 10;
inline constexpr std::string_view AttackSlotPastParty =
    "a party slot without a character reads an attack file";

using FSpriteFilesRead = TResult<FBytes> (FBattleSpriteFiles::*)() const;

// One of the fixed battle files through the show's sprite files; missing files (or no sprite files at
// all) are the show's fault 2.
std::optional<FBytes> ReadShowFile(FBattleShow& show, FSpriteFilesRead read)
{
    const FBattleSpriteFiles* files = show.Links.SpriteFiles;
    if (files == nullptr || files->Disc == nullptr || files->FileIndex == nullptr)
    {
        show.Fail(ShowFault::MissingFile);
        return std::nullopt;
    }
    TResult<FBytes> bytes = (files->*read)();
    if (!bytes)
    {
        show.Fail(ShowFault::MissingFile);
        return std::nullopt;
    }
    return std::move(*bytes);
}

} // namespace

void FBattleShow::BeginBattleSounds(std::uint8_t kind)
{
    BeginKind = kind;
    std::optional<FBytes> set = ReadShowFile(*this, &FBattleSpriteFiles::ReadBattleDirectory12File2);
    if (!set)
        return;
    if (set->size() < EffectSetMinimum)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    // The sound set knows a set by where its bytes lie: the set these bytes replace leaves it first, so
    // that no entry keeps the address of freed bytes.
    if (Sound != nullptr && !EffectSetBytes.empty())
        Sound->UnloadEffectSet(EffectSetBytes);
    EffectSetBytes = std::move(*set);
    if (Sound != nullptr)
        Sound->LoadEffectSet(EffectSetBytes);

    if (kind >= BeginKindCount)
    {
        Fail(ShowFault::BeginKind);
        return;
    }
    if (kind == SilentBeginKind || Links.StartSounds == nullptr)
        return;
    const std::uint32_t setId = LoadU16Le(EffectSetBytes.data() + EffectSetIdAt);
    for (std::size_t k = 0; k < StartSoundsPerKind; ++k)
    {
        const std::uint8_t effect = (*Links.StartSounds)[StartSoundsPerKind * kind + k];
        if (effect != NoStartSound && Sound != nullptr)
            Sound->PlaySystemEffect(static_cast<std::int32_t>((setId << 16) | effect));
    }
}

void FBattleShow::LoadCommonSoundBank()
{
    FBattleSpriteActors& actors = State.SpriteActors;
    if (actors.CommonBankLoaded != 0)
        return;
    const std::optional<FBytes> bank = ReadShowFile(*this, &FBattleSpriteFiles::ReadBattleSoundBankFile);
    if (!bank)
        return;
    const std::uint16_t bankId =
        bank->size() < SoundBankIdAt + 2 ? 0 : LoadU16Le(bank->data() + SoundBankIdAt);
    if (Sound != nullptr)
    {
        if (Sound->HasSoundBank(bankId))
            return;
        Sound->UnloadEffectBank();
        static_cast<void>(Sound->LoadEffectBank(*bank));
    }
    // The common bank and the cries share the sound set's first bank place.
    actors.CommonBankLoaded = 1;
    actors.CryBankLoaded = 0;
}

void FBattleShow::ReloadEffectsBank()
{
    if (Sound != nullptr)
        Sound->UnloadEffectBank();
    const std::optional<FBytes> bank = ReadShowFile(*this, &FBattleSpriteFiles::ReadBattleSoundBankFile);
    if (bank && Sound != nullptr)
        static_cast<void>(Sound->LoadSwapBank(*bank));
}

void FBattleShow::UnloadFirstBank()
{
    if (Sound != nullptr)
        Sound->UnloadEffectBank();
}

void FBattleShow::LoadBankSeven()
{
    const std::optional<FBytes> bank = ReadShowFile(*this, &FBattleSpriteFiles::ReadBattleDirectory44File7);
    if (!bank || Sound == nullptr)
        return;
    Sound->UnloadEffectBank();
    static_cast<void>(Sound->LoadVoiceBank(*bank));
}

bool FBattleShow::UploadCommonEffectImages()
{
    const std::optional<FBytes> images = ReadShowFile(*this, &FBattleSpriteFiles::ReadCommonEffectImagesFile);
    if (!images)
        return false;
    if (!UploadImageSetToVram(*images, 0, State.Vram))
    {
        Fail(ShowFault::MissingFile);
        return false;
    }
    return true;
}

TResult<FBattleSpriteFile> FBattleShow::ReadAttackFile(std::int32_t slot)
{
    if (slot < 0 || slot > LastAttackSlot)
        return FError(std::string(AttackSlotPastParty));
    const FBattleSpriteFiles* files = Links.SpriteFiles;
    if (files == nullptr || files->Disc == nullptr || files->FileIndex == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return FError("the battle has no sprite files");
    }
    TResult<FBattleSpriteFile> attacks = files->ReadCharacterAttacksFile(slot);
    if (!attacks)
        Fail(ShowFault::MissingFile);
    return attacks;
}

void FBattleShow::UnloadEventSpriteEffectSets(FByteSpan file)
{
    if (Sound == nullptr)
        return;
    // The sound set knows its sets by where their bytes lie, so the spans are cut from the file itself.
    const TResult<FBattleSpriteFile> sprite = ReadBattleSpriteFile(file);
    if (!sprite)
        return;
    for (const FBattleSpriteSection& section : sprite->Sections)
    {
        if (section.Kind != BattleSpriteSectionKind::EffectSet)
            continue;
        const FByteSpan bytes =
            section.Offset < file.size()
                ? file.subspan(section.Offset,
                               std::min<std::size_t>(section.Size, file.size() - section.Offset))
                : FByteSpan();
        Sound->UnloadEffectSet(bytes);
    }
}

} // namespace Varnoth
