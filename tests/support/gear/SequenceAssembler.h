#pragma once

// An assembler of model-sequence byte-code (battle sequences and gear scripts) for tests and fuzz seeds:
// instructions are an opcode word (the opcode in the low byte, the operand byte in the high byte) and
// operand words; a jump operand names a label and becomes the signed offset from the opcode word of the
// instruction it belongs to, resolved when the code is finished. Nothing checks that an opcode gets the
// operands it reads: broken code is written as given.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// The opcodes by their battle names (the gear scripts use the same numbers; 113 and up are battle-only).
namespace SequenceOpcode
{
enum : std::uint8_t
{
    Halt = 0,
    WaitFrames = 1,
    SignalOrNotify = 2,
    Signal = 3,
    LoadExtensionGroup = 4,
    WaitExtensionImages = 5,
    ReleaseModel = 6,
    HostNoOp = 7,
    StopTracks = 8,
    StopTracksOfKey = 9,
    StopBoneTracks = 10,
    ResetBones = 11,
    StopMotion = 12,
    StopBoneRotation = 13,
    StopBoneTranslation = 14,
    ResumeCameraFraming = 15,
    PoseFromRecord = 16,
    PlayRecord = 17,
    PlayRecordNoKeys = 18,
    PlayKeyPose = 19,
    StartOn = 20,
    Clone = 21,
    MergeClone = 22,
    FreeSelf = 23,
    ArmKeyEvents = 24,
    StopKeyEvents = 25,
    QueueRectCopy = 26,
    StartPaletteAnimation = 27,
    StopPaletteAnimation = 28,
    StartTrack = 29,
    SetScaledBones = 30,
    SwitchObject = 31,
    WaitTracksDone = 32,
    WaitKeyDone = 33,
    WaitLoops = 34,
    SetBoneShown = 35,
    SetVisible = 36,
    AttachToBone = 37,
    DetachRiders = 38,
    ComposeBones = 39,
    WaitArrivalBelow = 40,
    WaitArrivalAtLeast = 41,
    WaitNear = 42,
    WaitFar = 43,
    WaitNearPoint = 44,
    WaitFarPoint = 45,
    ArmDistanceWait = 46,
    WaitShowIdle = 47,
    LoopStart = 48,
    LoopEnd = 49,
    Jump = 50,
    BranchIfSetUpByte = 51,
    BranchIfNotSkip = 52,
    BranchRandom = 53,
    ArmTimerWait = 54,
    ArmLandingWait = 55,
    AimTrackYawPitch = 56,
    AimTrackYaw = 57,
    WaitActionShown = 58,
    BranchIfOccupied = 59,
    PlaySoundEffect = 60,
    ReleaseIfHeld = 61,
    BranchIfTargetsAre = 62,
    HostCall2 = 63,
    TurnTo = 64,
    TurnBy = 65,
    TurnToTarget = 66,
    YawToTarget = 67,
    SetRotationVelocity = 68,
    AddRotationVelocity = 69,
    SetRotationAcceleration = 70,
    AddRotationAcceleration = 71,
    SetFloorFree = 72,
    PlaceRoot = 73,
    ApproachTarget = 74,
    SetMoveVelocity = 75,
    AddMoveVelocity = 76,
    SetMoveAcceleration = 77,
    AddMoveAcceleration = 78,
    SpeedToTarget = 79,
    SetTarget = 80,
    TargetObject = 81,
    FollowObject = 82,
    TargetToFloor = 83,
    SetDistance = 84,
    AddDistance = 85,
    AddDistanceRaw = 86,
    AddObjectExtent = 87,
    FollowRoot = 88,
    TargetCameraPresetB = 89,
    TargetCameraPresetA = 90,
    HoldStarts = 91,
    BranchIfAtTarget = 92,
    SetBoneDrawKind = 93,
    SetModelScale = 94,
    SetHeaderFlags = 95,
    TargetGearPlace = 96,
    BranchIfGearPlaced = 97,
    SetBoneValues = 98,
    InlineKeyEvents = 99,
    SetValueB = 100,
    CameraPointTarget = 101,
    CameraPointEye = 102,
    CameraChannel = 103,
    CameraReset = 104,
    WaitCameraTrack = 105,
    SnapCamera = 106,
    SetBoneRotationOrder = 107,
    NoOp = 108,
    SetActing = 109,
    WaitActing = 110,
    StoreTargets = 111,
    YieldToIfSameTargets = 112,
    SetObjectsValue = 113,
    YieldAskShow = 114,
    YieldTellShow = 115,
    AskShowFree = 116,
    BranchIfFacingTarget = 117,
};
} // namespace SequenceOpcode

// An operand word of two bytes.
constexpr std::uint16_t OperandBytes(std::uint8_t low, std::uint8_t high) noexcept
{
    return static_cast<std::uint16_t>(low | (high << 8));
}

class FSequenceAssembler
{
  public:
    // An instruction: its opcode word, then its operand words (their low 16 bits).
    FSequenceAssembler& Op(std::uint8_t opcode, std::uint8_t operandByte = 0,
                           std::initializer_list<std::int32_t> words = {});
    // Operand words of the last instruction.
    FSequenceAssembler& Word(std::int32_t value);
    FSequenceAssembler& Bytes(std::uint8_t low, std::uint8_t high) { return Word(OperandBytes(low, high)); }
    // A jump operand of the last instruction: the label's offset from that instruction's opcode word.
    FSequenceAssembler& To(std::string_view label);
    // The label of the position where the next word goes (a label is defined once).
    FSequenceAssembler& Label(std::string_view label);
    // Another assembler's code after this one's, with its labels and jumps.
    FSequenceAssembler& Append(const FSequenceAssembler& other);

    // The bytes so far, and the position of the last instruction's opcode word.
    std::uint32_t Position() const noexcept { return static_cast<std::uint32_t>(Code.size()); }
    std::uint32_t LastInstruction() const noexcept { return Instruction; }

    // The code with every jump resolved; an error names a label used but not defined, or defined twice.
    TResult<FBytes> Finish() const;

  private:
    struct FJump
    {
        std::uint32_t At = 0;          // the operand word's position
        std::uint32_t Instruction = 0; // its instruction's opcode word
        std::string Label;
    };

    FBytes Code;
    std::uint32_t Instruction = 0;
    std::map<std::string, std::uint32_t, std::less<>> Labels;
    std::vector<FJump> Jumps;
    std::vector<std::string> Redefined;
};

} // namespace Varnoth::Test
