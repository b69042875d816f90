/*
 * Answers the sprite engine from fields the test fills in and notes calls as text in Log, in the
 * order they arrive. Queries for the reference sprite, its transform and writable blocks leave no
 * entry. The counting listener and task keep their own tallies, apart from the log.
 */
#include "tests/support/graphics/RecordingSpriteHost.h"

#include "core/base/Result.h"

namespace Varnoth::Test
{

void FRecordingSpriteHost::RunSpriteProgram(FSprite& sprite)
{
    if (LogSteps)
        Log.push_back("RunSpriteProgram");
    // Program takes precedence over Engine; with neither set, the sprite is left as it is.
    if (Program)
        Program(sprite);
    else if (Engine != nullptr)
        Engine->StepOwnSequence(sprite);
}

void FRecordingSpriteHost::UpdateFloor(FSprite& sprite)
{
    if (LogSteps)
        Log.push_back("UpdateFloor");
    sprite.Floor = Floor;
    sprite.FloorHint = FloorHint;
}

FSequenceBinding* FRecordingSpriteHost::BindingForKind(std::uint32_t kind)
{
    Log.push_back(JoinText("BindingForKind ", kind));
    return kind == 5 ? KindFiveBinding : OtherBinding;
}

void FRecordingSpriteHost::SetUpSpecialSprite(FSprite& sprite, std::uint32_t kind)
{
    (void)sprite;
    Log.push_back(JoinText("SetUpSpecialSprite ", kind));
}

FSprite* FRecordingSpriteHost::ReferenceSprite()
{
    return Reference;
}

std::optional<FShortVector> FRecordingSpriteHost::HostPoint(std::int32_t index, FSprite& sprite)
{
    (void)sprite;
    Log.push_back(JoinText("HostPoint ", index));
    // A lookup with find leaves Points unchanged, so asking for an unset index adds no entry.
    const auto found = Points.find(index);
    if (found == Points.end())
        return std::nullopt;
    return found->second;
}

const FFixedTransform* FRecordingSpriteHost::ReferenceTransform()
{
    // The pointer refers to the host's own optional and is valid only while that holds its value.
    return Transform ? &*Transform : nullptr;
}

void FRecordingSpriteHost::PlaySound(FSprite& sprite, std::uint8_t sound, bool ownBank)
{
    if (ownBank)
        Log.push_back(JoinText("PlaySound ", std::uint32_t{sound}, " host bank"));
    else
        Log.push_back(JoinText("PlaySound ", std::uint32_t{sound}, " bank ", sprite.SoundBank));
}

FBytes* FRecordingSpriteHost::WritableBlock(const FSpriteFile* file)
{
    const auto found = Writable.find(file);
    // The caller gets the stored bytes themselves, so its writes stay visible to the test in
    // Writable.
    return found != Writable.end() ? &found->second : nullptr;
}

void FRecordingSpriteHost::ModelColourChanged(FSprite& sprite)
{
    Log.push_back(JoinText("ModelColourChanged ", sprite.ModelColour[0], " ", sprite.ModelColour[1], " ",
                           sprite.ModelColour[2]));
}

void FCountingSpriteListener::AnimationEvent(FSprite& sprite)
{
    // A sprite's first event creates its entry at 0. Counting comes before the callback, so
    // OnEvent sees the new total.
    ++Events[&sprite];
    if (OnEvent)
        OnEvent(sprite);
}

void FCountingSpriteTask::Tick()
{
    ++Ticks;
    if (OnTick)
        OnTick();
}

void FCountingSpriteTask::Release()
{
    ++Releases;
}

} // namespace Varnoth::Test
