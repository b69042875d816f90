/*
 * Logs every host call in Calls, then answers it from settable fields or held state, so a test can
 * check which calls were made and in what order. Each override goes through Record before any
 * other work, so a call that returns early or answers an error is still in the log. UploadImage,
 * WriteImage and UploadTexels also change Vram, which ReadVram reads back. LoadEffectSet and
 * UnloadEffectSet keep HeldEffectSets, which HasEffectSet answers from. The four gear reads are
 * passed on to Files.
 */
#include "tests/support/battledraw/RecordingBattleObjectsHost.h"

#include <algorithm>

namespace Varnoth::Test
{
namespace
{

// Two bytes per texel, low byte first, whatever the machine's own byte order: 0x1234 is logged as
// 34 12.
FBytes TexelBytes(std::span<const std::uint16_t> texels)
{
    FBytes bytes;
    for (const std::uint16_t texel : texels)
        AppendU16Le(bytes, texel);
    return bytes;
}

// The effect set's id at 20 of the bytes, when they reach 22.
std::optional<std::uint16_t> EffectSetId(FByteSpan file)
{
    // The id takes bytes 20 and 21, so 22 is the shortest size that holds it. A file of 21 bytes
    // gives no id.
    if (file.size() < 22)
        return std::nullopt;
    return LoadU16Le(file.data() + 20);
}

} // namespace

// The result is a copy, so it stays usable after Calls is emptied.
std::vector<FRecordedHostCall> FRecordingBattleObjectsHost::CallsOf(std::int32_t slot) const
{
    std::vector<FRecordedHostCall> calls;
    std::copy_if(Calls.begin(), Calls.end(), std::back_inserter(calls),
                 [slot](const FRecordedHostCall& call) { return call.Slot == slot; });
    return calls;
}

// The number passed here is what CallsOf filters on, and each override has its own, 1 to 32.
// Arguments are widened to 64 bits, so signed and unsigned ones keep their values side by side in
// one list.
void FRecordingBattleObjectsHost::Record(std::int32_t slot, std::vector<std::int64_t> args, FBytes bytes)
{
    Calls.push_back({slot, std::move(args), std::move(bytes)});
}

std::int32_t FRecordingBattleObjectsHost::CurrentPerformance()
{
    Record(1, {});
    return Performance;
}

void FRecordingBattleObjectsHost::ShowPerformanceNumbers()
{
    Record(2, {});
}

bool FRecordingBattleObjectsHost::HasActiveTasks()
{
    Record(3, {});
    return ActiveTasks;
}

// Only logged: ActiveTasks stays as the test set it, so HasActiveTasks gives the same answer after
// this call.
void FRecordingBattleObjectsHost::ClearActiveTasks()
{
    Record(4, {});
}
void FRecordingBattleObjectsHost::MarkSlot(std::uint8_t slot)
{
    Record(5, {slot});
}
void FRecordingBattleObjectsHost::CountPendingRecord()
{
    Record(6, {});
}
void FRecordingBattleObjectsHost::PerformEvent(std::int32_t a, std::int32_t b)
{
    Record(7, {a, b});
}

void FRecordingBattleObjectsHost::LaunchEffect(const FLaunchRecord& record)
{
    Record(8, {record.FirstFlag, record.Number, record.Object, record.Bone});
}

void FRecordingBattleObjectsHost::SwapBoneSprites(std::int32_t a, std::int32_t b)
{
    Record(9, {a, b});
}
void FRecordingBattleObjectsHost::SetPendingEffect(std::uint16_t effect)
{
    Record(10, {effect});
}

// The answer does not depend on SetPendingEffect. It is true until a test sets PendingEffectDone
// to false, so by default a wait on it ends at the first question.
bool FRecordingBattleObjectsHost::IsPendingEffectDone()
{
    Record(11, {});
    return PendingEffectDone;
}

bool FRecordingBattleObjectsHost::CountSignal()
{
    Record(12, {});
    return SignalAnswer;
}

void FRecordingBattleObjectsHost::LoadEventSprites(const FSpriteSourceRecord& source)
{
    // The sprite bytes are copied into the log, so the entry does not depend on the source's
    // memory.
    Record(13, {source.Start, source.End}, FBytes(source.Bytes.begin(), source.Bytes.end()));
}

bool FRecordingBattleObjectsHost::HasEffectSet(std::uint16_t setId)
{
    Record(14, {setId});
    return HeldEffectSets.contains(setId);
}

void FRecordingBattleObjectsHost::LoadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b)
{
    Record(15, {a, b}, FBytes(file.begin(), file.end()));
    // A file too short for an id is logged but leaves the set as it was. The set counts no loads:
    // after two loads of one id, a single unload drops it.
    if (const std::optional<std::uint16_t> id = EffectSetId(file))
        HeldEffectSets.insert(*id);
}

void FRecordingBattleObjectsHost::UnloadEffectSet(FByteSpan file, std::int32_t a, std::int32_t b)
{
    Record(16, {a, b}, FBytes(file.begin(), file.end()));
    // Erasing an id that is not held changes nothing, so an unload without a load is only logged.
    if (const std::optional<std::uint16_t> id = EffectSetId(file))
        HeldEffectSets.erase(*id);
}

std::int32_t FRecordingBattleObjectsHost::SoundSetBase()
{
    Record(17, {});
    return SoundBase;
}

std::int32_t FRecordingBattleObjectsHost::EventSoundSetBase()
{
    Record(18, {});
    return EventSoundBase;
}

void FRecordingBattleObjectsHost::PlaySound(std::int32_t effectId)
{
    Record(19, {effectId});
}

void FRecordingBattleObjectsHost::SetEffectVolume(std::int32_t effectId, std::int32_t volume)
{
    Record(20, {effectId, volume});
}

void FRecordingBattleObjectsHost::FadeEffectVolume(std::int32_t effectId, std::int32_t volume,
                                                   std::int32_t ticks)
{
    Record(21, {effectId, volume, ticks});
}

void FRecordingBattleObjectsHost::UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y)
{
    Record(22, {x, y, image.Width, image.Height}, TexelBytes(image.Units));
    // The image is const and carries a position of its own, so a copy takes the call's x and y.
    // The log keeps them signed, while the copy's fields are unsigned: an x of -1 is logged as -1
    // and placed as 65535.
    FVramImage placed = image;
    placed.X = static_cast<std::uint16_t>(x);
    placed.Y = static_cast<std::uint16_t>(y);
    Vram.Upload(placed);
}

void FRecordingBattleObjectsHost::WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y)
{
    Record(23, {x, y, image.Width, image.Height}, TexelBytes(image.Units));
    FVramImage placed = image;
    placed.X = static_cast<std::uint16_t>(x);
    placed.Y = static_cast<std::uint16_t>(y);
    Vram.WriteRect(placed);
}

// Only logged: Vram is not changed, so a later ReadVram does not show the copy.
void FRecordingBattleObjectsHost::CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y)
{
    Record(24, {rect.X, rect.Y, rect.Width, rect.Height, x, y});
}

std::int32_t FRecordingBattleObjectsHost::ReadVram(const FVramRect& rect, std::span<std::uint16_t> output)
{
    // The log holds the room in the output, not the texels read.
    Record(25, {rect.X, rect.Y, rect.Width, rect.Height, static_cast<std::int64_t>(output.size())});
    FVramImage image;
    Vram.ReadRectInto(rect, image);
    // The smaller size wins. If the read gives 8 units, an output of 6 gets the first 6 and the
    // answer is 6; an output of 10 gets 8, and its last two keep their old values.
    const std::size_t count = std::min(image.Units.size(), output.size());
    std::copy_n(image.Units.begin(), count, output.begin());
    return static_cast<std::int32_t>(count);
}

void FRecordingBattleObjectsHost::UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels)
{
    Record(26, {rect.X, rect.Y, rect.Width, rect.Height}, TexelBytes(texels));
    // Must come before the size is computed: a negative width cast to std::size_t would ask for an
    // enormous buffer. The call is already logged by now.
    if (rect.Width < 1 || rect.Height < 1)
        return;
    FVramImage image;
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    // Zeros fill whatever the texels do not cover. A 4 by 2 rect given 5 texels uploads those and
    // 3 zeros; given 10, it drops the last 2, though the log still holds all 10.
    image.Units.assign(static_cast<std::size_t>(rect.Width) * static_cast<std::size_t>(rect.Height), 0);
    std::copy_n(texels.begin(), std::min(texels.size(), image.Units.size()), image.Units.begin());
    Vram.Upload(image);
}

TResult<FBattleModel> FRecordingBattleObjectsHost::ReadGearVariant(std::int32_t gear, std::int32_t variant)
{
    Record(27, {gear, variant});
    // Files is a borrowed pointer that the test sets and must keep alive while reads are made.
    // Without it each gear read answers an error value and does not throw.
    if (Files == nullptr)
        return FError("the test host has no gear files");
    return Files->ReadGearVariant(gear, variant);
}

TResult<FBattleModel> FRecordingBattleObjectsHost::ReadSpecialModel(std::int32_t model)
{
    Record(28, {model});
    if (Files == nullptr)
        return FError("the test host has no gear files");
    return Files->ReadSpecialModel(model);
}

TResult<FSequenceExtension> FRecordingBattleObjectsHost::ReadSequenceExtension(std::int32_t file)
{
    Record(29, {file});
    if (Files == nullptr)
        return FError("the test host has no gear files");
    return Files->ReadSequenceExtension(file);
}

TResult<FBattleModel> FRecordingBattleObjectsHost::ReadSceneModels(std::int32_t scene, std::int64_t entry)
{
    Record(30, {scene, entry});
    if (Files == nullptr)
        return FError("the test host has no gear files");
    return Files->ReadSceneModels(scene, entry);
}

void FRecordingBattleObjectsHost::Spare()
{
    Record(31, {});
}

// No actor is made, whatever the slot: the caller is always handed null.
FSprite* FRecordingBattleObjectsHost::CreateSlotActor(std::uint8_t slot)
{
    Record(32, {slot});
    return nullptr;
}

} // namespace Varnoth::Test
