/*
 * Carries out the requests the battle objects make of the show as their host, passing them on to
 * the parts held in State, to the sound player or to the gear files. Sound, Links.GearFiles and
 * RulesState may each be null: sound calls and slot marks then do nothing, and model reads return
 * an error. Image requests leave their image in State.Upload, which the rectangle copy also hands
 * to the video memory. Failed event, sprite and effect-set requests are recorded as show faults,
 * so the caller gets no exception and the frame goes on.
 */
#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleSlots.h"
#include "core/battle/BattleSound.h"
#include "core/battleshow/BattleShow.h"
#include "core/gear/GearFileSource.h"

#include <memory>
#include <string_view>
#include <utility>

namespace Varnoth
{

namespace
{

inline constexpr std::string_view EventSlotPastBattle =
    "a battle event's performance names a slot past the battle's";
inline constexpr std::string_view NoGearFiles = "the battle has no gear files";

// Where an event's sprite file binds into the actors' bundle: its cell area and its palettes' place.
inline constexpr std::int16_t BundleCellAreaX = 896;
inline constexpr std::int16_t BundleCellAreaY = 256;
inline constexpr std::int16_t BundlePaletteX = 0;
inline constexpr std::int16_t BundlePaletteY = 464;

// Works on a copy, so the caller's image keeps its own place. A negative coordinate wraps on the
// way to the unsigned field: -1 is stored as 65535.
FVramImage PlacedImage(const FVramImage& image, std::int16_t x, std::int16_t y)
{
    FVramImage placed = image;
    placed.X = static_cast<std::uint16_t>(x);
    placed.Y = static_cast<std::uint16_t>(y);
    return placed;
}

} // namespace

std::int32_t FBattleShow::CurrentPerformance()
{
    return State.SpriteActors.CurrentPerformance;
}

void FBattleShow::ShowPerformanceNumbers()
{
    if (State.Performance.PlaybackActive != 0)
        State.SpriteActors.ShowPerformanceNumbers();
}

bool FBattleShow::HasActiveTasks()
{
    // The pop-ups' panel task is not counted.
    return State.Popups.ActiveTasks() > 0;
}

// Only these two fields of the sprite engine change; no task is taken off it here. PerformEvent
// turns NewEntriesActive on again.
void FBattleShow::ClearActiveTasks()
{
    State.SpriteEngine.ActiveEntries = 0;
    State.SpriteEngine.NewEntriesActive = 0;
}

void FBattleShow::MarkSlot(std::uint8_t slot)
{
    // EndBattle sets RulesState to null, so a mark that arrives after it is dropped.
    if (RulesState != nullptr)
        FBattleRules::MarkSlot(*RulesState, slot);
}

void FBattleShow::CountPendingRecord()
{
    FBattlePerformance& performance = State.Performance;
    if (performance.PlaybackActive != 0)
        performance.PendingRecords = Add32(performance.PendingRecords, 1);
}

// Both engine fields are written before the slots are checked, so a refused event still leaves
// them changed, while CurrentPerformance keeps its value.
void FBattleShow::PerformEvent(std::int32_t a, std::int32_t b)
{
    State.SpriteEngine.NewEntriesActive = 1;
    State.SpriteEngine.ActiveEntries = 0;
    if (!IsCombatantSlot(a) || !IsCombatantSlot(b))
    {
        FailWithText(ShowFault::Text, EventSlotPastBattle);
        return;
    }
    // The actors of slots a and b become the current actor and its target once the actors join the show.
    State.SpriteActors.CurrentPerformance = 1;
}

void FBattleShow::LaunchEffect(const FLaunchRecord& record)
{
    // A refused attachment is filed under the sprite engine's code, for which the presentation
    // also asks the engine for a description.
    if (!State.SpriteActors.AttachSpriteToBone(record))
        Fail(ShowFault::SpriteEngine);
}

void FBattleShow::SwapBoneSprites(std::int32_t a, std::int32_t b)
{
    State.SpriteActors.SwapBoneSpriteSlots(a, b);
}

void FBattleShow::SetPendingEffect(std::uint16_t effect)
{
    // The performance machine's turn watcher starts it.
    State.Performance.PendingEffect = effect;
    // Cleared with each new effect, or IsPendingEffectDone could still answer for the one before.
    State.Performance.PendingEffectDone = false;
}

bool FBattleShow::IsPendingEffectDone()
{
    return State.Performance.PendingEffectDone;
}

// The second counter is tested before it is raised, so the answer is true only for the call that
// finds it at 1. Counting from 0, the first call returns false, the second true and the third
// false.
bool FBattleShow::CountSignal()
{
    FBattleSpriteActors& actors = State.SpriteActors;
    const bool secondWasOne = actors.SecondCounter == 1;
    actors.SignalCounter = Add32(actors.SignalCounter, 1);
    actors.SecondCounter = Add32(actors.SecondCounter, 1);
    return secondWasOne;
}

void FBattleShow::LoadEventSprites(const FSpriteSourceRecord& source)
{
    // Bytes start to end of the span; a range that leaves the span holds no file.
    if (source.Start > source.End || source.End > source.Bytes.size())
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    // The check above keeps the subtraction from wrapping and the range inside the span. Start 16
    // and End 48 give 32 bytes; equal ends pass the check and give the parser an empty span.
    TResult<FSpriteFile> parsed =
        ParseSpriteFile(source.Bytes.subspan(source.Start, source.End - source.Start));
    if (!parsed)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    // The file lives on the heap so that its address stays the same when the EventSprites list
    // grows. The sprite sources and the bundle are given that plain address.
    auto file = std::make_unique<FSpriteFile>(std::move(*parsed));
    FSpriteFile* kept = file.get();
    // EventSprites owns the file, and BeginBattle empties that list, so the plain pointers handed
    // out below must not be used after that.
    State.EventSprites.push_back({std::move(file), source});
    FBattleSpriteActors& actors = State.SpriteActors;
    actors.SpriteSources.push_back(kept);
    State.SpriteEngine.BindSequence(actors.Bundle, kept, BundleCellAreaX, BundleCellAreaY, BundlePaletteX,
                                    BundlePaletteY);
}

bool FBattleShow::HasEffectSet(std::uint16_t setId)
{
    return Sound != nullptr && Sound->HasEffectSet(setId);
}

void FBattleShow::LoadEffectSet(FByteSpan file, std::int32_t, std::int32_t)
{
    if (Sound != nullptr)
        Sound->LoadEffectSet(file);
}

void FBattleShow::UnloadEffectSet(FByteSpan file, std::int32_t, std::int32_t)
{
    if (Sound != nullptr)
        Sound->UnloadEffectSet(file);
}

// The set id fills the upper 16 bits and the lower 16 stay zero: set 3 gives 196608. The shift is
// done unsigned so that a large id does not overflow a signed value.
std::int32_t FBattleShow::SoundSetBase()
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(State.SpriteActors.EffectSetId) << 16);
}

std::int32_t FBattleShow::EventSoundSetBase()
{
    const std::int32_t setId = State.Performance.EventSetId();
    // A negative id means there is no set. The 0 returned then equals the base of set 0, so only
    // the recorded fault tells the two apart.
    if (setId < 0)
    {
        Fail(ShowFault::NoEventEffectSet);
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(setId) << 16);
}

void FBattleShow::PlaySound(std::int32_t effectId)
{
    if (Sound != nullptr)
        Sound->PlayEffectAuto(effectId);
}

void FBattleShow::SetEffectVolume(std::int32_t effectId, std::int32_t volume)
{
    if (Sound != nullptr)
        Sound->SetEffectVolume(effectId, volume);
}

void FBattleShow::FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks)
{
    if (Sound != nullptr)
        Sound->FadeEffectVolume(effectId, volume, ticks);
}

void FBattleShow::UploadImage(const FVramImage& image, std::int16_t x, std::int16_t y)
{
    const FVramImage placed = PlacedImage(image, x, y);
    State.Upload = placed;
    State.Vram.Upload(placed);
}

// Differs from UploadImage only in the last call, WriteRect in place of Upload; both keep the
// placed image in State.Upload.
void FBattleShow::WriteImage(const FVramImage& image, std::int16_t x, std::int16_t y)
{
    const FVramImage placed = PlacedImage(image, x, y);
    State.Upload = placed;
    State.Vram.WriteRect(placed);
}

void FBattleShow::CopyVramRect(const FVramRect& rect, std::int16_t x, std::int16_t y)
{
    State.Vram.CopyRectWithin(rect, x, y, State.Upload);
}

// Fills the output row by row without gaps and stops when it is full, returning the number of
// texels written. A rectangle 4 wide and 3 high read into 10 places gives two whole rows and two
// texels of the third, and returns 10. A width or height of 0 returns 0.
std::int32_t FBattleShow::ReadVram(const FVramRect& rect, std::span<std::uint16_t> output)
{
    // The console's store-image command hands the rectangle out whole, whatever the output takes of it.
    State.Vram.NoteRead(rect);
    std::size_t written = 0;
    for (std::int32_t r = 0; r < rect.Height && written < output.size(); ++r)
    {
        // Row and column are wrapped separately, so a column past the edge stays on its own row
        // instead of running into the next.
        const std::size_t row = static_cast<std::size_t>(WrapConsoleRow(rect.Y + r)) * VramWidth;
        for (std::int32_t c = 0; c < rect.Width && written < output.size(); ++c)
            output[written++] = State.Vram.Texels[row + static_cast<std::size_t>(WrapVramColumn(rect.X + c))];
    }
    return static_cast<std::int32_t>(written);
}

void FBattleShow::UploadTexels(const FVramRect& rect, std::span<const std::uint16_t> texels)
{
    FVramImage& image = State.Upload;
    // The image is built in State.Upload itself and emptied first, so nothing of the previous
    // image remains in it. The texels must therefore not point into State.Upload, whose units are
    // gone before the copy below.
    image = {};
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    image.Units.assign(texels.begin(), texels.end());
    State.Vram.Upload(image);
}

TResult<FBattleModel> FBattleShow::ReadGearVariant(std::int32_t gear, std::int32_t variant)
{
    // The missing files are reported in the result alone, with no show fault recorded, so the
    // caller has to check it. The three reads below do the same.
    if (Links.GearFiles == nullptr)
        return FError(std::string(NoGearFiles));
    return Links.GearFiles->ReadGearVariant(gear, variant);
}

TResult<FBattleModel> FBattleShow::ReadSpecialModel(std::int32_t model)
{
    if (Links.GearFiles == nullptr)
        return FError(std::string(NoGearFiles));
    return Links.GearFiles->ReadSpecialModel(model);
}

TResult<FSequenceExtension> FBattleShow::ReadSequenceExtension(std::int32_t file)
{
    if (Links.GearFiles == nullptr)
        return FError(std::string(NoGearFiles));
    return Links.GearFiles->ReadSequenceExtension(file);
}

TResult<FBattleModel> FBattleShow::ReadSceneModels(std::int32_t scene, std::int64_t entry)
{
    if (Links.GearFiles == nullptr)
        return FError(std::string(NoGearFiles));
    return Links.GearFiles->ReadSceneModels(scene, entry);
}

void FBattleShow::Spare() {}

FSprite* FBattleShow::CreateSlotActor(std::uint8_t)
{
    // Will make the slot's object-following sprite actor.
    return nullptr;
}

void FBattleShow::StartStageEffects()
{
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function.
    Varnoth::StartStageEffects(State.StagePalette, State.StageColours, State.Objects, State.Backdrops,
                               State.SpriteActors.FogColour);
}

void FBattleShow::StopStageEffects()
{
    Varnoth::StopStageEffects(State.StagePalette, State.Objects, State.Backdrops,
                              State.SpriteActors.FogColour);
}

} // namespace Varnoth
