#pragma once

// The base of every module that animates models: the gears' models of the field, world map and gear shop,
// the battle's objects and the short-lived pose-track reader. A module has a name, keeps the first fault
// any of its operations meets (its name, ": " and the message), lends its models a pool of animation
// tracks handed out by 16-bit handle, and holds two tables its owner lends it: the console's random seed
// and the game's arctangent table. The console stopped on the faults recorded here; the system records
// the first, gives a neutral value (0, none, false) and lets the owner end the program with the message.

#include "core/gear/ModelTrack.h"
#include "core/graphics/FixedAngle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FGearMotionPack;
struct FModelRecord;
struct FSequencedModel;

inline constexpr char GearModelsModuleName[] = "the gears' models";
inline constexpr char BattleObjectsModuleName[] = "the battle's objects";
inline constexpr char PoseTrackModuleName[] = "a gear's pose track";

// A handle of the pool, held by its users in signed 16 bits; -1 is none.
inline constexpr std::int16_t NoTrack = -1;

// The pool of animation tracks. Freed entries are handed out again lowest first: the hint names the
// lowest entry that may be free and every entry below it is in use. A growable pool appends an entry when
// it is full, up to 65,535 entries (so that no entry's handle is the -1 of none); a pool never reset has
// no entries and hands out nothing, growable or not. Which bone gets a track once the pool runs out hangs
// on this order.
class FSlotPool
{
  public:
    static constexpr std::uint32_t MaxEntries = 0xFFFF;

    // That many zeroed (free) entries, the hint 0. The count is 16 bits on the console; a larger count is
    // taken as the pool's limit, so that the count always equals the entries held.
    void Reset(std::uint32_t count, bool growable);
    // The lowest free entry (not marked: the caller marks it in use and fills it at once), or -1.
    std::int32_t Acquire();
    // Frees entry `handle` (0 <= handle < entries; others are ignored) and lowers the hint to it. Only the
    // in-use byte changes.
    void Release(std::int32_t handle);
    // Drops every entry and its storage; the hint becomes 0, the count and the growable flag stay.
    void Clear();

    // The entry a user's handle names, read as its unsigned 16 bits (handles past 32,767 are negative in
    // signed 16 bits); none for -1 and past the entries. Entries move when the pool grows: keep handles.
    FModelTrack* At(std::int16_t handle) noexcept;
    const FModelTrack* At(std::int16_t handle) const noexcept;

    std::uint16_t Hint() const noexcept { return FreeHint; }
    std::uint16_t Count() const noexcept { return EntryCount; }
    bool Growable() const noexcept { return CanGrow; }
    std::size_t Size() const noexcept { return Entries.size(); }

  private:
    std::vector<FModelTrack> Entries;
    std::uint16_t FreeHint = 0;
    std::uint16_t EntryCount = 0;
    bool CanGrow = false;
};

class FNamedModule
{
  public:
    explicit FNamedModule(const char* name) noexcept : Name(name) {}
    virtual ~FNamedModule() = default;
    FNamedModule(const FNamedModule&) = delete;
    FNamedModule& operator=(const FNamedModule&) = delete;

    // Whether a motion pack about to be read still belongs to this module (a slot's pack, an object's
    // model, the one pack a pose track reads).
    virtual bool IsOwnModel(const FGearMotionPack* pack) const = 0;

    // Records the first fault as the name, ": " and the message; later faults leave it as it is.
    void Fail(std::string_view message);
    bool HasFault() const noexcept { return FaultText.has_value(); }
    const std::optional<std::string>& Fault() const noexcept { return FaultText; }
    // Forgets the fault, for an owner that drops what failed (the gear performers drop a slot that could not
    // be made and keep using the set).
    void ClearFault() noexcept { FaultText.reset(); }

    // A track from the pool, -1 when none is free.
    std::int16_t AcquireTrack();
    // Gives a handle other than -1 back to the pool and sets it to -1.
    void ReleaseTrack(std::int16_t& handle);

    // True when `bytes` bytes lie inside the reader's pack from its position (checked in 64 bits, so a
    // position near 2^32 does not wrap past the test) and the pack is still this module's. Otherwise
    // records "a model reads a motion pack no longer loaded" or "a model reads past its motion pack, at "
    // and the position.
    bool CanReadSequence(const FSequenceReader& reader, std::uint32_t bytes);

    const char* ModuleName() const noexcept { return Name; }

    // Starting, setting and releasing a model's tracks (ModelTracks.cpp). Every loop over the bones stops
    // once the module has faulted; a start that finds no free track does nothing for that bone and
    // component.

    // Plays a record's streams (mode bit 0 repeats); a single-pose record releases the unpinned tracks and
    // sets its pose.
    void StartRecordTracks(FSequencedModel& model, const FModelRecord& record, std::uint8_t mode,
                           std::uint8_t key);
    // Moves the bones to the record's pose over `frames` steps (0 counts as 1): chasing with chase bit 0,
    // else linearly; angles the shorter way round.
    void StartKeyPoseTracks(FSequencedModel& model, const FModelRecord& record, std::int32_t frames,
                            std::uint8_t chase, std::uint8_t repeat, std::uint8_t key);
    // Sets the record's pose at once (bones whose track is pinned keep theirs).
    void ApplyRecordPose(FSequencedModel& model, const FModelRecord& record);
    // Turns the root to the angles: at once for frames of 1 or less, else linearly.
    void TurnRoot(FSequencedModel& model, std::int32_t frames, std::int16_t x, std::int16_t y,
                  std::int16_t z);
    // Flags bits 0-2 the component (0 rotation, 1 translation, else scale), 0x20 starts relative, 0x40 ends
    // relative, 0x80 the bones below too. Values 0-2 the starts, 3-5 the ends; the kind is mode + 3.
    void StartBoneTrack(FSequencedModel& model, std::int32_t bone, std::uint8_t flags, std::uint8_t mode,
                        std::uint8_t key, std::uint8_t repeat, const std::int16_t (&values)[6],
                        std::int16_t duration);
    // Turns the root toward the model's target point (yaw only, or yaw and pitch) until released.
    void StartAimTrack(FSequencedModel& model, bool yawOnly, std::int16_t baseSpeed, std::int16_t factor,
                       std::int16_t increment);
    // Replaces (or with flag 0x20 adds to) a component; 0x80 the bones below too.
    void SetBonePose(FSequencedModel& model, std::int32_t bone, std::uint8_t flags, std::int16_t x,
                     std::int16_t y, std::int16_t z);
    // The bone's shown flag from flags bit 0; 0x80 the bones below too.
    void ShowBone(FSequencedModel& model, std::int32_t bone, std::uint8_t flags);
    // Mask bit 0 the rotation, 1 the translation, 2 the scale track, pinned or not.
    void ReleaseBoneTracks(FSequencedModel& model, std::int32_t bone, std::uint8_t mask);
    void ReleaseTracksOfKey(FSequencedModel& model, std::uint8_t key);
    // Every track not keyed 255.
    void ReleaseUnpinnedTracks(FSequencedModel& model);

    FSlotPool Tracks;
    std::uint32_t* RandomSeed = nullptr;               // the owner's; the gear scripts advance it
    const FArctangentTable* ArctangentTable = nullptr; // the owner's

  private:
    const char* Name;
    std::optional<std::string> FaultText;
};

// The module of one pose-track read: it owns nothing but answers for the one motion pack it reads.
class FPoseTrackModule final : public FNamedModule
{
  public:
    explicit FPoseTrackModule(FGearMotionPack* pack) noexcept : FNamedModule(PoseTrackModuleName), Pack(pack)
    {
    }

    bool IsOwnModel(const FGearMotionPack* pack) const override { return pack != nullptr && pack == Pack; }

    FGearMotionPack* Pack;
};

} // namespace Varnoth
