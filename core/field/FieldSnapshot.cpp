/*
 * Turns a field snapshot into a stream of values and back, and wraps it in the holder type through
 * which the rest of the program keeps it. One set of Code templates serves both directions:
 * WriteFieldSnapshot runs them with an encoder over a const snapshot, ReadFieldSnapshot with a
 * decoder over a mutable one. The order of the calls is therefore the stored layout, and a field
 * added, dropped or moved changes it for data already saved. The lists and the variables go first,
 * then CodeSnapshotTail takes the rest.
 */
#include "core/field/FieldSnapshot.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

template <typename TCoder, typename TPath> void CodeCameraPath(TCoder& c, TPath& path)
{
    c(path.FramesLeft);
    c(path.Position);
    c(path.Step);
}

template <typename TCoder, typename TAnimation> void CodeCameraAnimation(TCoder& c, TAnimation& animation)
{
    c(animation.Frames);
    c(animation.Value);
    c(animation.Step);
}

template <typename TCoder, typename TCamera> void CodeCamera(TCoder& c, TCamera& camera)
{
    c(camera.Eye);
    c(camera.Target);
    c(camera.WantedEye);
    c(camera.WantedTarget);
    c(camera.ExtraPoints);
    c(camera.PathFlags);
    // Both paths go through the same three calls, so nothing in the stream tells them apart:
    // swapping these two lines would give the eye the target's path when older data is read.
    CodeCameraPath(c, camera.TargetPath);
    CodeCameraPath(c, camera.EyePath);
    c(camera.Elevation);
    c(camera.Distance);
    c(camera.Zoom);
    c(camera.EyeAngleX);
    c(camera.Yaw);
    c(camera.EyeAngleZ);
    c(camera.YawFixed);
    c(camera.TargetYaw);
    c(camera.YawStep);
    c(camera.TurnFrames);
    // Truth carries a flag as set or clear, while the plain call carries a value whole. The choice
    // is part of the layout, so a field must not move from one to the other lightly.
    c.Truth(camera.TurnByButton);
    c(camera.FollowedActor);
    c(camera.Tilt);
    c(camera.SceneRotation);
    c(camera.SceneRotationMatrix);
    c(camera.Flags);
    CodeCameraAnimation(c, camera.ZoomAnimation);
    CodeCameraAnimation(c, camera.ElevationAnimation);
    CodeCameraAnimation(c, camera.DistanceAnimation);
    c(camera.SnapFrames);
    c(camera.LockMask);
    c(camera.PushMask);
    c(camera.Mode);
    c(camera.TargetDivisor);
    c(camera.EyeDivisor);
    c(camera.ScriptYaw);
    c(camera.ScriptPitch);
    c(camera.ScriptDistance);
    c(camera.ScaleWord);
    c(camera.Bounds);
    c(camera.FollowY);
    c.Truth(camera.TargetHeightTaken);
    c(camera.FrameCounter);
    c(camera.CatchUpCounter);
    c.Truth(camera.ShakeOn);
    c(camera.ShakeFrames);
    c.Truth(camera.ShakeStopWhenDone);
    c(camera.ShakeAmplitude);
    c(camera.ShakeAmplitudeStep);
    c(camera.ShakeOffset);
    c(camera.ViewYaw);
    c(camera.WantedViewYaw);
    c(camera.Pitch);
    c(camera.View);
    c(camera.DerivedViews);
    c(camera.DerivedDistance); // a 32-bit copy of the distance
}

template <typename TCoder, typename TBackdrop> void CodeBackdrop(TCoder& c, TBackdrop& backdrop)
{
    c.Truth(backdrop.On);
    c.Truth(backdrop.Faded);
    c(backdrop.TextureX);
    c(backdrop.TextureY);
    c(backdrop.Width);
    c(backdrop.Height);
    c(backdrop.PaletteX);
    c(backdrop.PaletteY);
    c(backdrop.ColourDepth);
    c(backdrop.TurnFactor);
    c(backdrop.Horizon);
    c(backdrop.ColourA);
    c(backdrop.ColourB);
    c(backdrop.ColourC);
    c(backdrop.GroundScale);
    c(backdrop.DistanceScale);
    c(backdrop.DistanceStart);
    // Whole: the drawing tests only its first byte, so a truth value would change what is drawn.
    c(backdrop.Fills);
}

template <typename TCoder, typename TScreen> void CodeScreen(TCoder& c, TScreen& screen)
{
    c(screen.ClearColour);
    c(screen.Word12);
    c.Truth(screen.FogOn);
    c(screen.FogColours);
    c(screen.FogNear);
    c(screen.FogFar);
    CodeBackdrop(c, screen.Backdrop);
    // The light's parts are named one by one here, although TakeSnapshotScreen copies the light as
    // a whole. A new part would live on in a snapshot in memory, yet be missing from a written one
    // until it is added here.
    c(screen.Light.LightMatrix);
    c(screen.Light.ColourMatrix);
    c(screen.Light.BackColour);
    // No count is written for the point lights, nor for the fades below, so the writing and
    // reading sides must loop over the same number of entries.
    for (auto& light : screen.PointLights)
    {
        c(light.ActorIndex);
        c(light.ColourA);
        c(light.ColourB);
        c(light.Radius);
        c(light.Position);
    }
    c(screen.SceneryScrollMode);
    c(screen.SceneryScroll);
    c(screen.SceneryScrollTotal);
    for (auto& fade : screen.Fades)
    {
        c(fade.Red);
        c(fade.Green);
        c(fade.Blue);
        c(fade.StepRed);
        c(fade.StepGreen);
        c(fade.StepBlue);
        c(fade.Mode);
        c.Truth(fade.Active);
        c(fade.Frames);
    }
    c.Truth(screen.Wave.Active);
    c.Truth(screen.Wave.Stopping);
    c(screen.Wave.GlideFrames);
    c(screen.Wave.Parameters);
    c(screen.Wave.Steps);
    c(screen.Wave.PhaseX);
    c(screen.Wave.PhaseY);
    c.Truth(screen.Wave.Stepped);
}

// One actor's record: its rotation and flags, the listed sprite values, then the script state as
// raw bytes. A sprite member that is not named here does not come back from a stream.
template <typename TCoder, typename TActor> void CodeActor(TCoder& c, TActor& actor)
{
    c(actor.Rotation);
    c(actor.KindFlags);
    c(actor.Sprite.X);
    c(actor.Sprite.Y);
    c(actor.Sprite.Z);
    c(actor.Sprite.Facing);
    c(actor.Sprite.DirectionIndex);
    c(actor.Sprite.Animation);
    c(actor.Sprite.DefaultAnimation);
    c(actor.Sprite.StepCount);
    c(actor.Sprite.SavedSpeed);
    c(actor.Sprite.SavedGravity);
    c(actor.Sprite.ScaleX);
    c(actor.Sprite.ScaleY);
    c(actor.Sprite.ScaleZ);
    c(actor.Sprite.Scale);
    c(actor.Sprite.MotionUnit);
    c.Bytes(actor.Script.Bytes()); // its 452 bytes hold every field little-endian at its file offset
}

// Everything after the variables.
template <typename TCoder, typename TSnapshot> void CodeSnapshotTail(TCoder& c, TSnapshot& snapshot)
{
    CodeCamera(c, snapshot.Camera);
    CodeScreen(c, snapshot.Screen);
    // Ticks is coded whole, without regard to Count, so a bad Count can't shift the fields behind
    // it. That is why ReadFieldSnapshot can correct it after the tail is read: 40 becomes 32, and
    // -1 becomes 0.
    c(snapshot.Encounter.Period);
    c(snapshot.Encounter.Count);
    c(snapshot.Encounter.Countdown);
    c(snapshot.Encounter.Ticks);
    c(snapshot.PadMask);
    c.Truth(snapshot.ReverseControls);
    c.Truth(snapshot.FollowMode);
    c.Truth(snapshot.FollowTight);
    c.Truth(snapshot.LeaderChanged);
    c(snapshot.MoveSettings);
    c(snapshot.ConstantWord);
    c(snapshot.ExtraByteWord); // both bytes: the return from a battle puts the second one back
    c(snapshot.ScriptWords);
    c(snapshot.GearCount);
    c(snapshot.GearModelWords);
    c(snapshot.GearLastAnimations);
    c(snapshot.GearBaseScales);
    c(snapshot.GearTexturePageOffsets);
    c(snapshot.GearChannelCount);
    c(snapshot.PlayerLock);
    c.Truth(snapshot.MenuDisabled);
    c.Truth(snapshot.HudHidden);
    c(snapshot.BattleKind);
    c(snapshot.BattleKind2);
    c(snapshot.GearModeOverride);
    c(snapshot.ModelTurnSpeed);
    c.Truth(snapshot.PartyGathered);
    c(snapshot.OpenWindowMask);
    c(snapshot.MessageSpeed);
    c(snapshot.ExtraVblanks);
    c(snapshot.LeaderActor);
    c(snapshot.GearMode);
    c(snapshot.PartyGatherCount);
    c(snapshot.LeaderWalk);
    c(snapshot.PauseDisabled);
    c(snapshot.PartySpriteCodes);
    c(snapshot.PartyCharacters);
    c(snapshot.PartyActors);
    c(snapshot.PartyGearActors);
    c(snapshot.RideFlags);
}

} // namespace

// Copies the part of the live screen that a snapshot keeps. A screen field that must survive needs
// a line here as well as one in CodeScreen.
FFieldSnapshotScreen TakeSnapshotScreen(const FFieldScreen& screen)
{
    FFieldSnapshotScreen block;
    block.ClearColour = screen.ClearColour;
    block.Word12 = screen.Word12;
    block.FogOn = screen.FogOn;
    block.FogColours = screen.FogColours;
    block.FogNear = screen.FogNear;
    block.FogFar = screen.FogFar;
    block.Backdrop = screen.Backdrop;
    block.Light = screen.Light;
    block.PointLights = screen.PointLights;
    block.SceneryScrollMode = screen.SceneryScrollMode;
    block.SceneryScroll = screen.SceneryScroll;
    block.SceneryScrollTotal = screen.SceneryScrollTotal;
    block.Fades = screen.Fades;
    block.Wave = screen.Wave;
    return block;
}

FFieldSnapshot::FFieldSnapshot() : Screen(TakeSnapshotScreen(FFieldScreen{}))
{
    // A blank snapshot takes the defaults of a fresh screen except for this word, which starts at
    // 0 whatever the screen's own default is.
    Screen.Word12 = 0;
}

void WriteFieldSnapshot(FStateWriter& writer, const FFieldSnapshot& snapshot)
{
    FStateEncoder c{writer};
    c(snapshot.ScriptChecksum);
    // The count goes ahead of the entries because the reader has to size its list first: three
    // actors give the count 3 and then three records, an empty list just the count 0.
    writer.Count(snapshot.Actors.size());
    for (const FFieldActorSave& actor : snapshot.Actors)
        CodeActor(c, actor);
    writer.Count(snapshot.WalkmeshAttributes.size());
    for (const std::uint32_t word : snapshot.WalkmeshAttributes)
        c(word);
    c(snapshot.Variables);
    CodeSnapshotTail(c, snapshot);
}

void ReadFieldSnapshot(FStateReader& reader, FFieldSnapshot& snapshot)
{
    FStateDecoder c{reader};
    c(snapshot.ScriptChecksum);
    // The assignment replaces whatever actors the snapshot held with default entries, which the
    // loop then fills in place, so a snapshot can be read into more than once.
    snapshot.Actors.assign(reader.Count(FieldActorSaveBytes), FFieldActorSave{});
    for (FFieldActorSave& actor : snapshot.Actors)
        CodeActor(c, actor);
    // Each attribute is one 32-bit word, hence the entry size of 4.
    snapshot.WalkmeshAttributes.assign(reader.Count(4), 0);
    for (std::uint32_t& word : snapshot.WalkmeshAttributes)
        c(word);
    c(snapshot.Variables);
    CodeSnapshotTail(c, snapshot);
    // The schedule holds 32 ticks: a file's count outside 0 to 32 is held inside.
    snapshot.Encounter.Count = std::clamp(snapshot.Encounter.Count, 0, FFieldEncounters::MaxCount);
}

std::unique_ptr<IFieldSnapshot> FHeldFieldSnapshot::Clone() const
{
    return std::make_unique<FHeldFieldSnapshot>(Snapshot);
}

// A snapshot of another type makes the cast give null and counts as unequal; otherwise the
// contents are compared, not the addresses.
bool FHeldFieldSnapshot::Equals(const IFieldSnapshot& other) const
{
    const auto* held = dynamic_cast<const FHeldFieldSnapshot*>(&other);
    return held != nullptr && held->Snapshot == Snapshot;
}

// No mark of the type is written, so whoever reads the data must already have the right kind of
// holder, such as the one MakeFieldSnapshot returns.
void FHeldFieldSnapshot::Write(FStateWriter& writer) const
{
    WriteFieldSnapshot(writer, Snapshot);
}

void FHeldFieldSnapshot::Read(FStateReader& reader)
{
    ReadFieldSnapshot(reader, Snapshot);
}

std::unique_ptr<IFieldSnapshot> MakeFieldSnapshot()
{
    return std::make_unique<FHeldFieldSnapshot>();
}

// Gives null both for an empty holder and for one with another type of snapshot, which is how
// ReturnToSavedState detects that there is no state to return to. The pointer leads into the
// holder's own object and must not outlive it.
const FFieldSnapshot* GetFieldSnapshot(const FFieldSnapshotHolder& holder) noexcept
{
    const auto* held = dynamic_cast<const FHeldFieldSnapshot*>(holder.Get());
    return held != nullptr ? &held->Snapshot : nullptr;
}

FFieldSnapshot* GetFieldSnapshot(FFieldSnapshotHolder& holder) noexcept
{
    auto* held = dynamic_cast<FHeldFieldSnapshot*>(holder.Get());
    return held != nullptr ? &held->Snapshot : nullptr;
}

} // namespace Varnoth
