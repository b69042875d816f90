// Battle sequence opcodes that call the show, drive the model camera, animate palettes and read the stage:
// the show's spare slot (7) and its calls for sounds (60) and numbers (63); the battle camera's framing and
// the model camera's tracks, waits and snap (15, 101-106); video-memory copies and palette animations
// (26-28); and targets taken from the stage floor, the stage's camera presets and its gear places (83, 89,
// 90, 96).
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/BattleSequenceOps.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedOps.h"
#include "core/gear/SequenceSharedStage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace BattleSequence;

// The model camera's tracks and channels.
constexpr std::int32_t TargetPointTrack = 7;
constexpr std::int32_t EyePointTrack = 8;
constexpr std::uint8_t LastCameraChannel = 6;
constexpr std::uint8_t LastAngleChannel = 2; // eye yaw, target yaw and eye pitch are 12-bit angles
constexpr std::size_t EyeYaw = 0;
constexpr std::size_t TargetYaw = 1;
constexpr std::uint8_t NoWatchedTag = 255;
constexpr std::uint8_t CameraTrackRunning = 0x01;
constexpr std::int32_t AngleMask = 0xFFF;

// The refs of 101 and 102 that name points rather than objects: the object's own target point, and the
// first and second points of a stage camera preset.
constexpr std::uint8_t OwnTargetRef = 246;
constexpr std::uint8_t PresetFirstRef = 245;
constexpr std::uint8_t PresetSecondRef = 244;
constexpr std::uint8_t SelfRef = 249;

// Opcode 27's descriptor.
constexpr std::uint16_t PaletteRelative = 0x8000; // of w1: the positions count from the palette place
constexpr std::uint32_t AllColourSets = 0x700;    // first, second and output colours
constexpr std::uint8_t FirstMatrixKind = 4;
constexpr std::uint8_t NoColourRow = 255;

// Stage camera preset n; without the stage, or past its record, none with the fault that `fault` words
// from the text's tail.
template <class TFault>
std::optional<FStageCameraPreset> ReadPreset(FBattleObjects& objects, std::int32_t preset, TFault fault)
{
    if (objects.Stage == nullptr)
    {
        objects.Fail(fault(" without the stage"));
        return std::nullopt;
    }
    std::optional<FStageCameraPreset> read = ReadStageCameraPreset(objects.Stage->Record, preset);
    if (!read)
        objects.Fail(fault(", past the stage's record"));
    return read;
}

// 7: the show's spare slot, whose body is empty.
void HostNoOp(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    if (objects.Host == nullptr)
    {
        objects.Fail("a sequence calls the show's spare slot without the host");
        return;
    }
    objects.Host->Spare();
}

// 15: the battle camera frames the combatants again, and the model camera lets go of its tracks and stops.
void ResumeCameraFraming(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    if (objects.Camera == nullptr)
        objects.Fail("a sequence resumes the camera's framing without the camera");
    else
        objects.Camera->ResumeFraming();
    objects.ResetCameraTracks();
    objects.ModelCamera.Mode = 0;
}

// 26: the show copies a rectangle of its video memory (w1, w2; w5 rounded up to even by w6) to (w3, w4);
// with b bit 0 the four positions count from the object's screen place, and an object without one copies
// nothing.
void QueueRectCopy(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    const FBattleObject& self = ObjectOf(model);
    const std::optional<FVramCopyRequest> copy =
        ReadSequenceRectCopy(module, step, operands, self.Placement.ImageX, self.Placement.ImageY);
    if (!copy)
        return;
    if (objects.Host == nullptr)
    {
        objects.Fail("a sequence copies video memory without the host");
        return;
    }
    objects.Host->CopyVramRect({copy->SourceX, copy->SourceY, copy->Width, copy->Height}, copy->DestinationX,
                               copy->DestinationY);
}

// 27: palette animation b of the object starts (nothing past its list). w1: low byte the animation whose
// colours it feeds (255 none), high byte the kind (bit 7 the positions count from the palette place); w2:
// low byte the flags (the first source in bits 0-3, the second in bits 4-7), high byte the curve's source
// code; w3-w5 the first source, w6-w8 the second, w9 and w10 the rectangle's place, w11 its width, w12 its
// rows, w13 the speed, w14 the divisor, w15 the base level. Counting from the palette place moves the
// rectangle, and each source of kind 1 (a rectangle) with it; an object without a place starts nothing.
void StartPaletteAnimation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                           FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    std::array<std::int16_t, 13> w{};
    for (std::uint32_t n = 0; n < w.size(); ++n)
        w[n] = SignedSequenceOperand(module, operands, n + 3);
    ContinueAfter(step, 15);

    std::vector<FClutAnimation>& animations = self.ClutAnimations;
    if (step.OperandByte >= animations.size())
        return;
    FClutAnimationDesc desc;
    desc.FirstSource = {w[0], w[1], w[2]};
    desc.SecondSource = {w[3], w[4], w[5]};
    desc.X = w[6];
    desc.Y = w[7];
    const std::uint8_t flags = LowByte(w2);
    if ((w1 & PaletteRelative) != 0)
    {
        const FModelPlacement& place = self.Placement;
        if (place.ImageX < 0)
            return;
        desc.X = Add16(desc.X, place.ClutX);
        desc.Y = Add16(desc.Y, place.ClutY);
        if ((flags & ClutFlag::FirstSourceMask) == ClutSourceRectangle)
        {
            desc.FirstSource[0] = Add16(desc.FirstSource[0], place.ClutX);
            desc.FirstSource[1] = Add16(desc.FirstSource[1], place.ClutY);
        }
        if (((flags & ClutFlag::SecondSourceMask) >> ClutFlag::SecondSourceShift) == ClutSourceRectangle)
        {
            desc.SecondSource[0] = Add16(desc.SecondSource[0], place.ClutX);
            desc.SecondSource[1] = Add16(desc.SecondSource[1], place.ClutY);
        }
    }
    desc.Kind = HighByte(w1) & 0x7F;
    desc.Flags = flags | AllColourSets;
    const std::uint8_t row = LowByte(w1);
    desc.Link = row != NoColourRow && row < animations.size() ? std::int16_t{row} : ClutLinkNone;
    desc.MatrixFeed = desc.Kind >= FirstMatrixKind ? 1 : 0;
    desc.Width = w[8];
    desc.Rows = w[9];
    desc.Speed = w[10];
    desc.Divisor = w[11];
    desc.BaseLevel = w[12];
    desc.Curve = PaletteSourceValue(HighByte(w2));
    objects.StartClutAnimation(animations[step.OperandByte], desc);
}

// 28: palette animation b of the object stops (nothing past its list).
void StopPaletteAnimation(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    std::vector<FClutAnimation>& animations = ObjectOf(model).ClutAnimations;
    if (step.OperandByte < animations.size())
        ObjectsOf(module).StopClutAnimation(animations[step.OperandByte]);
}

// 60: sound effect w1 low byte of the object's sound set b fades to silence over w1 high byte ticks.
void PlaySoundEffect(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const std::optional<std::int32_t> base = objects.SoundSetBase(self, step.OperandByte);
    if (!base)
        return;
    if (objects.Host == nullptr)
    {
        objects.Fail(JoinText("object ", self.Sequence.OwnNumber, " plays a sound effect without the host"));
        return;
    }
    objects.Host->FadeEffectVolume(Add32(LowByte(w1), *base), 0, HighByte(w1));
}

// 63: the show pops up the current record's numbers; the rules' camera-busy byte clears.
void HostCall2(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    if (objects.Host == nullptr)
        objects.Fail("a sequence shows the performance's numbers without the host");
    else
        objects.Host->ShowPerformanceNumbers();
    if (objects.Rules == nullptr)
        objects.Fail("a sequence frees the camera without the rules");
    else
        objects.Rules->CameraBusy = 0;
}

// 83: the target point drops onto the stage floor under it (height 0 off the floor).
void TargetToFloor(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FShortVector& target = ObjectOf(model).TargetPoint;
    if (objects.Floor == nullptr)
    {
        objects.Fail("a sequence puts its target on the floor without the floor");
        return;
    }
    FShortVector point = target;
    const std::int32_t triangle = objects.Floor->FindTriangle(point);
    if (triangle < 0)
        point.Y = 0;
    else
        objects.Floor->PlaceOnTriangle(point, triangle);
    target.Y = point.Y;
}

// 89, 90: the target point becomes the second (89) or first (90) point of stage camera preset b, and the
// object follows nothing.
template <bool First>
void TargetCameraPreset(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    self.Sequence.FollowedObject = 0;
    const std::uint8_t preset = step.OperandByte;
    const std::optional<FStageCameraPreset> read = ReadPreset(
        objects, preset,
        [&](const char* tail) { return JoinText("a sequence reads camera preset ", preset, tail); });
    if (read)
        self.TargetPoint = First ? read->First : read->Second;
}

// 96: the target point becomes the middle of the object's gear place on the stage (x and z; y 0). The
// place's four words are read unsigned and each sum halved by a logical shift.
void TargetGearPlace(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::optional<std::uint8_t> index = objects.GearPlaceIndex(self.Sequence.OwnNumber);
    if (!index)
        return;
    if (objects.Stage == nullptr)
    {
        objects.Fail(JoinText("a sequence reads gear place ", *index, " without the stage"));
        return;
    }
    const std::optional<std::array<std::int16_t, 4>> place = objects.Stage->Record.GetPlaceValues(*index);
    if (!place)
    {
        objects.Fail(JoinText("a sequence reads gear place ", *index, ", past the stage's record"));
        return;
    }
    const auto middle = [](std::int16_t a, std::int16_t b)
    {
        const std::uint32_t sum =
            std::uint32_t{static_cast<std::uint16_t>(a)} + static_cast<std::uint16_t>(b);
        return Wrap16(ShiftRightLogical(sum, 1));
    };
    self.TargetPoint.X = middle((*place)[0], (*place)[2]);
    self.TargetPoint.Z = middle((*place)[1], (*place)[3]);
    self.TargetPoint.Y = 0;
}

// 101 (the target point's track 7) and 102 (the eye point's track 8), told apart by the opcode: the track
// moves from the camera's point to what w1's high byte names: an object (followed at a height of its size
// times w3 / 4096, or w3 / 64 for a free slot; the object itself also frames its stance object), the
// object's own target point (246) or a stage camera preset's first (245) or second (244) point (w2 low
// byte), each raised by w3. b is the mode (plus 2 for the fixed points), w1 low byte the tag, w2 high
// byte the duration.
void CameraPoint(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint8_t opcode = LowByte(ReadSequenceU16(module, step.Instruction));
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    const std::int16_t w3 = SignedSequenceOperand(module, operands, 3);
    ContinueAfter(step, 3);
    const std::int32_t track = opcode == 102 ? EyePointTrack : TargetPointTrack;
    if (objects.Camera == nullptr)
    {
        objects.Fail(JoinText("the model camera starts track ", track, " without the camera"));
        return;
    }
    const FShortVector& from = track == EyePointTrack ? objects.Camera->Eye : objects.Camera->Target;
    std::array<std::int16_t, 6> values{from.X, from.Y, from.Z, 0, 0, 0};
    const std::uint8_t ref = HighByte(w1);
    std::uint8_t mode = step.OperandByte;
    if (ref == OwnTargetRef || ref == PresetFirstRef || ref == PresetSecondRef)
    {
        FShortVector point = self.TargetPoint;
        if (ref != OwnTargetRef)
        {
            const std::uint8_t preset = LowByte(w2);
            const std::optional<FStageCameraPreset> read = ReadPreset(
                objects, preset,
                [&](const char* tail) { return JoinText("the model camera reads preset ", preset, tail); });
            if (!read)
                return;
            point = ref == PresetFirstRef ? read->First : read->Second;
        }
        values[3] = point.X;
        values[4] = Add16(point.Y, w3);
        values[5] = point.Z;
        mode = static_cast<std::uint8_t>(mode + 2);
    }
    else
    {
        const std::int32_t number = ResolveRef(objects, self, ref);
        values[3] = Wrap16(number);
        values[5] = -1;
        if (objects.IsInUse(number))
        {
            values[4] = Wrap16(Mul32(objects.ObjectSize(number), w3) / 4096);
            if (ref == SelfRef)
                values[5] = objects.StanceValue(self.Sequence.OwnNumber);
        }
        else
            values[4] = Wrap16(w3 / 64);
    }
    objects.StartCameraTrack(track, mode, LowByte(w1), values, HighByte(w2));
}

// 103: camera channel c (w1 high byte: 0 eye yaw, 1 target yaw, 2 eye pitch, 3 eye distance, 4 target
// distance, 5 target height, 6 eye height) moves over w2's high byte frames, tagged w1's low byte. The
// start and the end come from w3 and w4 (the lengths 3-6 scaled by the stage's camera scale): w2 0x20
// counts the start from the channel's present value (else the angles 0 and 1 from the root's yaw, which b
// 0x20 leaves out), w2 0x40 counts the end from the start (else the angles take the shorter way round).
void CameraChannel(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    const std::int16_t w3 = SignedSequenceOperand(module, operands, 3);
    const std::int16_t w4 = SignedSequenceOperand(module, operands, 4);
    ContinueAfter(step, 4);
    const std::uint8_t channel = HighByte(w1);
    if (channel > LastCameraChannel)
    {
        objects.Fail(JoinText("the model camera moves channel ", channel,
                              ", whose value the original reads from an unset register"));
        return;
    }
    const bool angle = channel <= LastAngleChannel;
    const FBone* root = RootOf(self);
    std::int32_t g = (step.OperandByte & 0x20) != 0 || root == nullptr ? 0 : root->Angles.Y;
    std::int32_t u = w3;
    std::int32_t v = w4;
    std::int32_t k = objects.ModelCamera.Channels[channel];
    if (angle)
        k &= AngleMask;
    else
    {
        if (objects.Stage == nullptr)
        {
            objects.Fail(JoinText("the model camera moves channel ", channel, " without the stage"));
            return;
        }
        const std::int32_t scale = objects.Stage->Record.GetWord836();
        u = ShiftRightArithmetic(Mul32(w3, scale), 12);
        v = ShiftRightArithmetic(Mul32(w4, scale), 12);
    }
    g = Add32(g, u);

    const bool fromValue = (w2 & 0x20) != 0;
    std::int32_t first = u;
    if (fromValue)
        first = Add32(k, u);
    else if (channel == 2)
        first = u & AngleMask;
    else if (angle)
        first = g & AngleMask;
    std::int32_t last = v;
    if ((w2 & 0x40) != 0)
        last = Add32(v, fromValue ? k : first);
    else if (angle)
        last = Add32(SignExtend(static_cast<std::uint32_t>(Sub32(v, u)), 12),
                     (channel == 2 ? u : g) & AngleMask);
    const std::array<std::int16_t, 6> values{Wrap16(first), 0, 0, Wrap16(last), 0, 0};
    objects.StartCameraTrack(channel, static_cast<std::uint8_t>((step.OperandByte & 0x1F) + 2), LowByte(w1),
                             values, HighByte(w2));
}

// 104: when the rules hold the camera busy, only that flag clears. Else the model camera lets go of its
// tracks and takes the battle camera over where it stands: frozen, mode 1, watching no tag, both yaws
// along the line from the eye to the target, the other channels 0 and no snap.
void CameraReset(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    if (objects.Rules == nullptr)
        objects.Fail("a sequence resets the model camera without the rules");
    else if (objects.Rules->CameraBusy != 0)
    {
        objects.Rules->CameraBusy = 0;
        return;
    }
    objects.ResetCameraTracks();
    FObjectCameraState& camera = objects.ModelCamera;
    std::int16_t yaw = 0;
    if (objects.Camera == nullptr)
        objects.Fail("a sequence resets the model camera without the camera");
    else
    {
        objects.Camera->Freeze();
        const FShortVector& eye = objects.Camera->Eye;
        const FShortVector& target = objects.Camera->Target;
        yaw = Wrap16(ModelAtan2(module, std::int32_t{target.X} - eye.X, std::int32_t{target.Z} - eye.Z) &
                     AngleMask);
    }
    camera.Mode = 1;
    camera.WatchedTag = NoWatchedTag;
    camera.Channels.fill(0);
    camera.Channels[EyeYaw] = yaw;
    camera.Channels[TargetYaw] = yaw;
    camera.Snap = 0;
}

// 105: waits for the model camera's tracks of tag b: the first run watches the tag, later runs go on once
// no watched track runs (and watch no tag again).
void WaitCameraTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel&, FSequenceReader)
{
    FObjectCameraState& camera = ObjectsOf(module).ModelCamera;
    if (camera.WatchedTag == NoWatchedTag)
    {
        camera.WatchedTag = step.OperandByte;
        YieldHere(step);
        return;
    }
    if ((camera.EventBits & CameraTrackRunning) == 0)
    {
        camera.WatchedTag = NoWatchedTag;
        return;
    }
    YieldHere(step);
}

// 106: the camera's next step jumps to where its tracks lead.
void SnapCamera(FNamedModule& module, FSequenceStep&, FSequencedModel&, FSequenceReader)
{
    ObjectsOf(module).ModelCamera.Snap = 1;
}

} // namespace

void AddBattleStageOps(FBattleSequenceTable& table)
{
    table.Set(7, &HostNoOp);
    table.Set(15, &ResumeCameraFraming);
    table.Set(26, &QueueRectCopy);
    table.Set(27, &StartPaletteAnimation);
    table.Set(28, &StopPaletteAnimation);
    table.Set(60, &PlaySoundEffect);
    table.Set(63, &HostCall2);
    table.Set(83, &TargetToFloor);
    table.Set(89, &TargetCameraPreset<false>);
    table.Set(90, &TargetCameraPreset<true>);
    table.Set(96, &TargetGearPlace);
    table.Set(101, &CameraPoint);
    table.Set(102, &CameraPoint);
    table.Set(103, &CameraChannel);
    table.Set(104, &CameraReset);
    table.Set(105, &WaitCameraTrack);
    table.Set(106, &SnapCamera);
}

} // namespace Varnoth
