/*
 * Plays a motion pack's record on a temporary skeleton and captures the result as float poses.
 * Both readers build an FPoseRead, apply one or two records to its model and convert the skeleton
 * with PoseFromSkeleton. Faults collect in the track module and are turned into the returned error
 * at the end, so the steps between need not report them.
 */
#include "core/gear/PoseTrackRead.h"

#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"

namespace Varnoth
{
namespace
{

struct FPoseRead
{
    explicit FPoseRead(std::span<const std::uint32_t> entries, FGearMotionPack& pack) : Module(&pack)
    {
        // The cap keeps the product within 32 bits: at most 3 * 65,536 + 3 = 196,611. Twenty
        // entries give 63.
        Module.Tracks.Reset(
            3 * static_cast<std::uint32_t>(std::min<std::size_t>(entries.size(), 0x10000)) + 3, true);
        BuildSkeleton(entries, Model.Skeleton);
    }

    // Opens a record and sets its pose; the record, absent once the module has faulted.
    FModelRecord Apply(std::int32_t record)
    {
        if (Module.HasFault())
            return {};
        FModelRecord opened = FindPackRecord(Module, *Module.Pack, record);
        if (opened.Present)
            Module.ApplyRecordPose(Model, opened);
        return opened;
    }

    FPoseTrackModule Module;
    FSequencedModel Model;
};

} // namespace

TResult<FGearPoseTrack> ReadGearPoseTrack(std::span<const std::uint32_t> entries, FGearMotionPack& pack,
                                          std::int32_t record, std::int32_t baseRecord)
{
    FPoseRead read(entries, pack);
    // The base goes first because both records act on the same model. If it faults, the next Apply
    // does nothing and the error is returned below.
    if (baseRecord >= 0)
        read.Apply(baseRecord);
    const FModelRecord opened = read.Apply(record);
    FGearPoseTrack result;
    if (opened.Present && opened.SinglePose)
        result.Track.push_back(PoseFromSkeleton(read.Model.Skeleton));
    else if (opened.Present && !read.Module.HasFault())
    {
        result.Value = opened.Length < 0 ? -std::int32_t{opened.Length} : opened.Length;
        const std::int32_t frames = std::max<std::int32_t>(opened.Duration, 0);
        const std::uint64_t poses = static_cast<std::uint64_t>(frames) * read.Model.Skeleton.size();
        // This is checked before the reserve and the playback. A skeleton of 64 bones may play
        // 32,767 frames (2,097,088 poses), one of 65 may not.
        if (poses > MaxPoseTrackBonePoses)
            read.Module.Fail(JoinText("record ", record, " plays ", frames, " frames of ",
                                      read.Model.Skeleton.size(), " bones, past the ", MaxPoseTrackBonePoses,
                                      " poses a track may hold"));
        else
        {
            read.Module.StartRecordTracks(read.Model, opened, 1, 0);
            read.Module.ReleaseBoneTracks(read.Model, 0, 7);
            result.Track.reserve(static_cast<std::size_t>(frames));
            // The step comes before the capture, so the first pose is the one after one step. A
            // duration of 0 or less gives an empty track.
            for (std::int32_t frame = 0; frame < frames && !read.Module.HasFault(); ++frame)
            {
                StepModelTracks(read.Module, read.Model);
                result.Track.push_back(PoseFromSkeleton(read.Model.Skeleton));
            }
        }
    }
    if (read.Module.HasFault())
        return FError(*read.Module.Fault());
    return result;
}

TResult<FPose> ReadGearPose(std::span<const std::uint32_t> entries, FGearMotionPack& pack,
                            std::int32_t record)
{
    FPoseRead read(entries, pack);
    // A record that is not present and raises no fault leaves the skeleton as built, and that pose
    // is returned.
    read.Apply(record);
    if (read.Module.HasFault())
        return FError(*read.Module.Fault());
    return PoseFromSkeleton(read.Model.Skeleton);
}

} // namespace Varnoth
