#pragma once

// How the battle objects and the sequences that run on them call their host, the battle show: relays to
// the show's performance machine, sprite actors, number pop-ups, video memory, the battle's sound set, the
// rules and the gear file source, in the order of the host's 33 slots (slot 0 is the destructor). The show
// implements it and hands it to the objects at battle begin.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/BattleModel.h"
#include "core/gear/ModelTrack.h"
#include "core/gear/SceneModels.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

class FSprite;

// A key event's launch of an effect sprite on an object's bone (slot 8). The show reads it as its attach
// request: the first flag picks the actors' second sequence set, the number is the animation, the
// direction and speed are the sprite's facing and scale, the second flag drops the entries of sprites
// that are gone, the object number and bone name where the sprite follows, and the third flag sets it on
// the object's ground.
struct FLaunchRecord
{
    std::uint8_t FirstFlag = 0;
    std::int32_t Number = 0;
    FShortVector Position;
    std::uint16_t Direction = 0; // 4,096 a turn
    std::uint16_t Speed = 0;
    FSequenceReader Cursor; // the event's own
    std::uint8_t Object = 0;
    std::uint8_t Bone = 0;
    std::uint8_t SecondFlag = 0;
    FShortVector Offset;
    std::uint8_t ThirdFlag = 0;

    friend constexpr bool operator==(const FLaunchRecord&, const FLaunchRecord&) = default;
};

// Where an event's sprite file lies: bytes start to end of the span (slot 13).
struct FSpriteSourceRecord
{
    FByteSpan Bytes;
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

class IBattleObjectsHost
{
  public:
    virtual ~IBattleObjectsHost() = default;

    // 1: the sprite actors' current performance number (an event performance sets 1).
    virtual std::int32_t CurrentPerformance() = 0;
    // 2: while a playback runs, the current record's numbers pop up.
    virtual void ShowPerformanceNumbers() = 0;
    // 3: whether the sprite engine still counts active tasks.
    virtual bool HasActiveTasks() = 0;
    // 4: the sprite engine's active-task count and task flag become 0.
    virtual void ClearActiveTasks() = 0;
    // 5: the rules mark the slot.
    virtual void MarkSlot(std::uint8_t slot) = 0;
    // 6: while a playback runs, one more record is pending.
    virtual void CountPendingRecord() = 0;
    // 7: an event performance of slot a on slot b.
    virtual void PerformEvent(std::int32_t a, std::int32_t b) = 0;
    // 8: an effect sprite on an object's bone.
    virtual void LaunchEffect(const FLaunchRecord& record) = 0;
    // 9: the bone sprites of two slots change places.
    virtual void SwapBoneSprites(std::int32_t a, std::int32_t b) = 0;
    // 10, 11: the effect the turn watcher is to start, and whether it has.
    virtual void SetPendingEffect(std::uint16_t effect) = 0;
    virtual bool IsPendingEffectDone() = 0;
    // 12: counts a signal; whether the second counter was 1 before.
    virtual bool CountSignal() = 0;
    // 13: an event's sprite file.
    virtual void LoadEventSprites(const FSpriteSourceRecord& source) = 0;
    // 14-16: the sound set's effect sets.
    virtual bool HasEffectSet(std::uint16_t setId) = 0;
    virtual void LoadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) = 0;
    virtual void UnloadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) = 0;
    // 17, 18: the bases of the sound numbers of the actors' effect set and of the event program's.
    virtual std::int32_t SoundSetBase() = 0;
    virtual std::int32_t EventSoundSetBase() = 0;
    // 19-21: sounds.
    virtual void PlaySound(std::int32_t effectId) = 0;
    virtual void SetEffectVolume(std::int32_t effectId, std::int32_t volume) = 0;
    virtual void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) = 0;
    // 22, 23: an image into the show's video memory at (x, y), uploaded or written.
    virtual void UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y) = 0;
    virtual void WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y) = 0;
    // 24: a rectangle of the show's video memory copied to (x, y).
    virtual void CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y) = 0;
    // 25: the rectangle's texels into the output, row by row; the number written.
    virtual std::int32_t ReadVram(const FVramRect& rect, std::span<std::uint16_t> output) = 0;
    // 26: texels uploaded at the rectangle.
    virtual void UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels) = 0;
    // 27-30: the gear file source's reads.
    virtual TResult<FBattleModel> ReadGearVariant(std::int32_t gear, std::int32_t variant) = 0;
    virtual TResult<FBattleModel> ReadSpecialModel(std::int32_t model) = 0;
    virtual TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t file) = 0;
    virtual TResult<FBattleModel> ReadSceneModels(std::int32_t scene, std::int64_t entry) = 0;
    // 31: nothing.
    virtual void Spare() = 0;
    // 32: the slot's object-following sprite actor.
    virtual FSprite* CreateSlotActor(std::uint8_t slot) = 0;
};

} // namespace Varnoth
