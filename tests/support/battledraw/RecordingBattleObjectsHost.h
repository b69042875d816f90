#pragma once

// A battle objects' host for tests: every call is recorded with its slot and arguments; the video memory
// slots (25, 26) read and write an FVram; the gear file slots (27-30) read through an FGearFileSource when
// one is given (else they answer an error); the effect-set question (14) answers from a set of held ids
// that the loads (15) and unloads (16) keep up to date from the bytes' id (at 20, when present).

#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/GearFileSource.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FRecordedHostCall
{
    std::int32_t Slot = 0;
    std::vector<std::int64_t> Args;
    FBytes Bytes; // the bytes of slots 15 and 16, the texels of 22, 23 and 26

    friend bool operator==(const FRecordedHostCall&, const FRecordedHostCall&) = default;
};

class FRecordingBattleObjectsHost final : public IBattleObjectsHost
{
  public:
    std::vector<FRecordedHostCall> Calls;
    FVram Vram;
    const FGearFileSource* Files = nullptr;
    std::set<std::uint16_t> HeldEffectSets;
    std::int32_t Performance = 0;
    bool ActiveTasks = false;
    bool PendingEffectDone = true;
    bool SignalAnswer = false;
    std::int32_t SoundBase = 0;
    std::int32_t EventSoundBase = 0;

    // The calls of one slot, in order.
    std::vector<FRecordedHostCall> CallsOf(std::int32_t slot) const;

    std::int32_t CurrentPerformance() override;
    void ShowPerformanceNumbers() override;
    bool HasActiveTasks() override;
    void ClearActiveTasks() override;
    void MarkSlot(std::uint8_t slot) override;
    void CountPendingRecord() override;
    void PerformEvent(std::int32_t a, std::int32_t b) override;
    void LaunchEffect(const FLaunchRecord& record) override;
    void SwapBoneSprites(std::int32_t a, std::int32_t b) override;
    void SetPendingEffect(std::uint16_t effect) override;
    bool IsPendingEffectDone() override;
    bool CountSignal() override;
    void LoadEventSprites(const FSpriteSourceRecord& source) override;
    bool HasEffectSet(std::uint16_t setId) override;
    void LoadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override;
    void UnloadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b) override;
    std::int32_t SoundSetBase() override;
    std::int32_t EventSoundSetBase() override;
    void PlaySound(std::int32_t effectId) override;
    void SetEffectVolume(std::int32_t effectId, std::int32_t volume) override;
    void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) override;
    void UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y) override;
    void WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y) override;
    void CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y) override;
    std::int32_t ReadVram(const FVramRect& rect, std::span<std::uint16_t> output) override;
    void UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels) override;
    TResult<FBattleModel> ReadGearVariant(std::int32_t gear, std::int32_t variant) override;
    TResult<FBattleModel> ReadSpecialModel(std::int32_t model) override;
    TResult<FSequenceExtension> ReadSequenceExtension(std::int32_t file) override;
    TResult<FBattleModel> ReadSceneModels(std::int32_t scene, std::int64_t entry) override;
    void Spare() override;
    FSprite* CreateSlotActor(std::uint8_t slot) override;

  private:
    void Record(std::int32_t slot, std::vector<std::int64_t> args, FBytes bytes = {});
};

} // namespace Varnoth::Test
