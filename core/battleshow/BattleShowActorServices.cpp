// The show's services to its sprite actors: relays to the battle objects and to the battle's sound set,
// copies and uploads in the show's video memory, the show effects and the screen capture that the screen
// wave starts from, and the world position of a battle object's bone.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleSound.h"
#include "core/battledraw/GearPlaceCopies.h"
#include "core/battledraw/SceneImages.h"
#include "core/battleshow/BattleShow.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/SpriteQuads.h"

#include <array>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr std::int32_t DriftEffect = 25;
constexpr std::int32_t ShatterEffect = 29;
constexpr std::int32_t CaptureEffect = 84;

// The show's effect phase each show effect kind belongs to.
std::int32_t ShowEffectPhase(std::int32_t kind) noexcept
{
    switch (kind)
    {
    case DriftEffect:
        return 2;
    case ShatterEffect:
        return 3;
    case 36:
        return 4;
    case 37:
        return 5;
    default:
        return 6;
    }
}

// The bytes of a bundle entry: from its offset, as many as its size; none when they pass the bundle's end
// (an offset past it included), so that the sound set never reads past the bundle.
FByteSpan EntryBytes(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) noexcept
{
    if (std::uint64_t{entry.Offset} + entry.Size > bundle.Bytes.size())
        return {};
    return bundle.Bytes.subspan(entry.Offset, entry.Size);
}

// The capture: the displayed picture, kept with bit 15 set at the place the screen wave draws it from;
// then the picture area and the rows below it cleared.
constexpr FVramRect DisplayedPicture{0, 0, 320, 224};
constexpr std::uint16_t CapturedPictureX = 704;
constexpr std::uint16_t CapturedPictureY = 256;
constexpr std::uint16_t CapturedTexelBit = 0x8000;
constexpr std::int16_t ClearedWidth = 320;
constexpr std::int16_t ClearedHeight = 448;
constexpr std::int16_t GearImageWidth = 64;
constexpr std::int16_t GearImageHeight = 256;
constexpr std::uint8_t CaptureWaveMode = 4;
constexpr std::int32_t CaptureExtraTicks = 4;

} // namespace

bool FBattleShow::RequestWait()
{
    return false;
}

bool FBattleShow::ObjectPosition(std::int32_t slot, FLongVector& out)
{
    return State.Objects.GetSlotPosition(slot, out);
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

void FBattleShow::ObjectReaction(std::int32_t slot, std::uint16_t mask, std::int32_t value)
{
    State.Objects.StartReaction(slot, mask, value);
}

void FBattleShow::ObjectSwitch(std::int32_t value)
{
    State.Objects.StagePulse.Value = value;
}

void FBattleShow::HostRecord(std::int32_t index, std::int32_t number, const FActorOperands&)
{
    State.Objects.RequestHostRecordAt(index, number);
}

void FBattleShow::SpecialModel(std::int32_t kind, std::uint16_t mask)
{
    State.Objects.MakeSpecialModel(kind, mask);
}

void FBattleShow::FreeObjectSlot11()
{
    State.Objects.FreeSlot11();
}

bool FBattleShow::MarkInstances(FSprite& sprite)
{
    const bool marked = State.Scene.MarkObjectInstances(sprite);
    if (!marked)
        Fail(ShowFault::SpriteModel);
    return marked;
}

void FBattleShow::ShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands& operands,
                             const FShowEffectRecord& record)
{
    RequestShowEffect(kind, sprite, operands, record);
}

void FBattleShow::CopyVramArea(const FVramRect& rect, std::int32_t x, std::int32_t y)
{
    CopyVramRect(rect, Wrap16(x), Wrap16(y));
}

bool FBattleShow::UploadImageSet(FByteSpan bytes, std::uint32_t position)
{
    const bool uploaded = UploadImageSetToVram(bytes, position, State.Vram);
    if (!uploaded)
        Fail(ShowFault::ImageUpload);
    return uploaded;
}

void FBattleShow::RestoreGearPlaces()
{
    const FBattleObjectTables* tables = State.Objects.ObjectTables;
    if (tables == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    CopyGearPlaces(State.Vram, *tables, GearPlaceRestore, State.Upload);
}

void FBattleShow::SoundEffect(std::int32_t number)
{
    if (Sound != nullptr)
        Sound->PlayEffectAuto(number);
}

void FBattleShow::SystemSoundEffect(std::int32_t number)
{
    if (Sound != nullptr)
        Sound->PlaySystemEffect(number);
}

void FBattleShow::StopSoundEffect(std::int32_t number)
{
    if (Sound != nullptr)
        Sound->StopEffect(number);
}

void FBattleShow::SoundEffectOnChannel(std::int32_t number, std::int32_t channel)
{
    if (Sound != nullptr)
        Sound->PlayEffectOnChannel(number, channel);
}

void FBattleShow::SequenceFade(std::int32_t volume, std::int32_t ticks)
{
    if (Sound != nullptr)
        Sound->FadeSequenceVolume(volume, ticks);
}

void FBattleShow::LoadBundleEffectSet(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry)
{
    if (Sound != nullptr)
        Sound->LoadEffectSet(EntryBytes(bundle, entry));
}

void FBattleShow::LoadBundleSoundBank(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry)
{
    if (Sound == nullptr)
        return;
    // The bundle's bank takes the battle bank's place; the bank flag loads it as the battle voices' bank.
    Sound->UnloadEffectBank();
    const FByteSpan bank = EntryBytes(bundle, entry);
    if (bundle.BankFlag != 0)
        static_cast<void>(Sound->LoadVoiceBank(bank));
    else
        static_cast<void>(Sound->LoadEffectBank(bank));
}

void FBattleShow::RequestShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands&,
                                    const FShowEffectRecord& record)
{
    const std::int32_t phase = ShowEffectPhase(kind);
    if (State.EffectPhase != phase)
    {
        Fail(ShowFault::EffectPhase);
        return;
    }
    switch (kind)
    {
    case DriftEffect:
        static_cast<void>(State.ShowTasks.StartDrift(sprite, record));
        return;
    case ShatterEffect:
        if (!State.ShowTasks.StartShatter(sprite, ComputeSpriteTransform(sprite), record, State.Scene))
            Fail(ShowFault::EffectPhase);
        return;
    case CaptureEffect:
        CaptureScreenForEffect();
        return;
    default:
        static_cast<void>(State.ShowTasks.StartFollow(sprite, phase));
        return;
    }
}

void FBattleShow::CaptureScreenForEffect()
{
    const FBattleObjectTables* tables = State.Objects.ObjectTables;
    if (tables == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    FVram& vram = State.Vram;

    // 1. The second and third gear places' images, which the kept picture may cover.
    std::array<FVramImage, 2> gearImages;
    for (std::size_t i = 0; i < gearImages.size(); ++i)
    {
        const FModelPlacement& place = tables->GearPlacements[i + 1];
        vram.ReadRectInto(FVramRect{place.ImageX, place.ImageY, GearImageWidth, GearImageHeight},
                          gearImages[i]);
    }

    // 2. The displayed picture, every texel drawn as opaque, kept at (704, 256).
    FVramImage picture;
    vram.ReadRectInto(DisplayedPicture, picture);
    for (std::uint16_t& texel : picture.Units)
        texel |= CapturedTexelBit;
    picture.X = CapturedPictureX;
    picture.Y = CapturedPictureY;
    vram.Upload(picture);

    // 3. The gear images back at their own places.
    for (const FVramImage& image : gearImages)
        vram.Upload(image);

    // 4. The picture area and the second buffer below it cleared, known to come from nowhere.
    FVramImage cleared;
    cleared.Width = ClearedWidth;
    cleared.Height = ClearedHeight;
    cleared.Units.assign(static_cast<std::size_t>(ClearedWidth) * static_cast<std::size_t>(ClearedHeight), 0);
    vram.UploadUntracked(cleared);

    // 5. The screen wave starts over the kept picture.
    State.SpriteActors.FrameParity = 0;
    State.DrawOrder.clear();
    State.CaptureFlag = 1;
    State.ScreenEffect.Begin(CaptureWaveMode);
    State.ScreenEffectCounter = 0;
    State.NextExtraTicks = CaptureExtraTicks;
}

} // namespace Varnoth
