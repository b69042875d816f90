// Key events: the timed events of a battle object's track (palette animations, point lights, trails,
// sounds, shown bones, the targets' reactions, the show's calls and effect launches), run once per
// animation step before the object's sequence.
//
// An event is a 16-bit frame number, a kind byte and the kind's bytes; each kind has a fixed length by
// which the track moves on. A kind the objects do not know has length 0: the track stays on it, so the
// events behind it never run.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/SequenceReads.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

namespace KeyEventKind
{
inline constexpr std::uint8_t Launch = 1;
inline constexpr std::uint8_t PointLight = 2;
inline constexpr std::uint8_t FlatTrail = 3;
inline constexpr std::uint8_t Trail = 4;
inline constexpr std::uint8_t Sounds = 5;
inline constexpr std::uint8_t ShowNumbers = 6;
inline constexpr std::uint8_t ShowBone = 7;
inline constexpr std::uint8_t Reactions = 8;
inline constexpr std::uint8_t ClutAnimation = 9;
} // namespace KeyEventKind

// What a kind did: the bytes the track moves on by, and whether the run goes on.
struct FKeyEventResult
{
    // Added to the track's reader after the event. With 0 the next turn of the loop reads the same
    // event again.
    std::uint32_t Length = 0;
    // False ends the step at once: the reader, the event index and the frame counter stay where
    // they were.
    bool Ok = true;
};

// Returned without a message where the module has already faulted, or where a lookup came back
// empty. Fault is for failures that need their own message.
constexpr FKeyEventResult Failed{0, false};

// The bytes of one event, read bounds-tested from its start (a read past the pack faults the module and
// gives 0).
class FEventBytes
{
  public:
    // Keeps its own copy of the reader, so offsets count from the event's frame number even after
    // the track's reader moves.
    FEventBytes(FBattleObjects& objects, const FSequenceReader& start) noexcept
        : Objects(&objects), Start(start)
    {
    }

    // A failed read looks like a stored 0, so the handlers read a batch of fields and then test
    // HasFault before they act on them.
    std::uint8_t Byte(std::uint32_t at) const
    {
        return static_cast<std::uint8_t>(ReadSequenceU8(*Objects, AdvancedReader(Start, at)));
    }
    std::uint16_t Word(std::uint32_t at) const
    {
        return ReadSequenceU16(*Objects, AdvancedReader(Start, at));
    }
    // The same 16 bits taken as signed: 0xFFFF gives -1.
    std::int16_t SignedWord(std::uint32_t at) const { return static_cast<std::int16_t>(Word(at)); }
    // Three consecutive words, six bytes in all: Point(6) covers bytes 6 to 11.
    FShortVector Point(std::uint32_t at) const
    {
        return {SignedWord(at), SignedWord(at + 2), SignedWord(at + 4)};
    }

    // Still at the event's first byte, not behind the fields read so far.
    const FSequenceReader& Reader() const noexcept { return Start; }

  private:
    FBattleObjects* Objects;
    FSequenceReader Start;
};

// The result of a kind that did its work: its length, ok unless the module faulted meanwhile.
FKeyEventResult Done(const FBattleObjects& objects, std::uint32_t length) noexcept
{
    // The fault test comes after the work, so a fault raised by a called method ends the run
    // although the handler itself reached its end. Early returns can therefore use Done for
    // "nothing to do" and for "faulted" alike.
    return {length, !objects.HasFault()};
}

// Records the message in the module and gives the failed result in one expression, so a handler
// can return it directly.
FKeyEventResult Fault(FBattleObjects& objects, std::string_view message)
{
    objects.Fail(message);
    return Failed;
}

// --- 1: an effect launched at one of the object's bones, or at its first target ----------------------------

constexpr std::uint8_t GearEffectBit = 0x80; // of the mask byte: the number counts from the gear's effect
// In the mask byte this is the same bit as GearEffectBit, so mask 0x80 both shifts the effect
// number and launches from the target. In the mode byte it moves the launch place and leaves the
// number alone.
constexpr std::uint8_t AtTargetBit = 0x80;   // of the mode byte (or the mask's): launched from the target
// This and the next are compared with the mode's low seven bits, so they combine with AtTargetBit:
// mode 0x81 launches from the target at the object's floor height.
constexpr std::uint8_t OnObjectFloor = 1;
constexpr std::uint8_t OnStageOrigin = 2;
// A quarter turn: a launch's direction counts from the root's y angle plus this.
constexpr std::int32_t FacingTurn = 1024;

// Settles the effect number, then the source and its bone, then the position, and hands a finished
// record to the host. The target mask is tested last, so a missing stage or an unreadable target
// place faults even for a target the mask leaves out.
FKeyEventResult LaunchEffect(FBattleObjects& objects, FBattleObject& object, const FEventBytes& event)
{
    constexpr std::uint32_t Length = 20;
    const std::uint8_t numberByte = event.Byte(3);
    const std::uint8_t mask = event.Byte(4);
    const std::uint8_t bone = event.Byte(5);
    const FShortVector offset = event.Point(6);
    const std::uint8_t mode = event.Byte(12);
    const std::uint8_t keepDirection = event.Byte(13);
    const std::uint16_t direction = event.Word(14);
    const std::uint16_t speed = event.Word(16);
    const std::uint8_t firstFlag = event.Byte(18);
    const std::uint8_t secondFlag = event.Byte(19);
    if (objects.HasFault())
        return Failed;

    std::int32_t number = numberByte;
    // The stored byte counts from the gear's own effect, less one: byte 2 with a gear value of 5
    // gives 2 + 5 - 1 = 6. Byte 0 with value 0 gives -1, which is skipped further down as an
    // effect the gear lacks.
    if ((mask & GearEffectBit) != 0)
    {
        const FKeptByte effect = objects.ReadGearEffectByte(object.Sequence.OwnNumber, numberByte);
        if (!effect.Kept || objects.HasFault())
            return Failed;
        number += effect.Value - 1;
    }

    // Looked up even when the launch is from the object itself, because the mask test before the
    // host call needs it too.
    const std::int32_t target = LowestTargetOf(objects.StagePulse.PerformValue);
    const FBattleObject* source = &object;
    std::optional<FShortVector> place;
    if ((mode & AtTargetBit) != 0 || (mask & AtTargetBit) != 0)
    {
        // A target in use lends its own skeleton. Otherwise just its place is known: the source
        // stays the performing object, whose bones still give the rotation and the facing.
        if (objects.IsInUse(target))
            source = &*objects.Slots[static_cast<std::size_t>(target)];
        else
        {
            place = objects.ReadSlotPlace(target);
            if (!place || objects.HasFault())
                return Failed;
        }
    }
    // The gear has no such effect.
    if (number < 0)
        return Done(objects, Length);

    // A source without bones launches from its origin.
    static const FBone NoBone{};
    const FSkeleton& bones = source->Skeleton;
    const FBone& root = bones.empty() ? NoBone : bones[0];
    FFixedTransform carrier = root.Local;
    // Bone 0 is the root, which is already in the carrier. A number past the skeleton also falls
    // back to the root instead of faulting.
    if (bone != 0 && bone < bones.size())
        carrier = ComposeTransforms(root.Local, bones[bone].World);
    // Replaces the translation after the bone was composed in, so the bone's rotation still turns
    // the offset but its position no longer counts.
    if (place)
        carrier.Translation = {place->X, place->Y, place->Z};
    // The offset is given in the carrier's axes, so it is turned with the bone before the
    // translation is added.
    const FLongVector placed = RotateTranslate(carrier, offset);
    FShortVector position{Wrap16(placed.X), Wrap16(placed.Y), Wrap16(placed.Z)};

    switch (mode & 0x7F)
    {
    case OnObjectFloor:
        // The height comes from the performing object even when the effect is launched from its
        // target.
        position.Y = object.FloorHeight;
        break;
    case OnStageOrigin:
    {
        if (objects.Stage == nullptr)
            return Fault(objects, "key event 1 launches an effect at the stage's origin without the stage");
        // Takes x and z from the stage and leaves y as the bone gave it, until the floor lookup
        // below has had its chance to set it.
        const FShortVector origin = objects.Stage->Record.GetOrigin();
        position.X = origin.X;
        position.Z = origin.Z;
        // Without a floor, or off it, the height stays.
        if (objects.Floor != nullptr)
            objects.Floor->PlaceOnTriangle(position, objects.Floor->FindTriangle(position));
        break;
    }
    default:
        break;
    }

    FLaunchRecord record;
    record.FirstFlag = firstFlag != 0 ? 1 : 0;
    record.Number = number;
    record.Position = position;
    // A non-zero keep byte passes the stored direction on unchanged. Otherwise it is relative to
    // the source's root and wraps in 16 bits: direction 0 at a root angle of 512 gives 1536.
    record.Direction =
        keepDirection != 0 ? direction : static_cast<std::uint16_t>(direction + root.Angles.Y + FacingTurn);
    // The model scale is in 1/256 units: 256 keeps the speed, and 128 turns a speed of 100 into
    // 12800 >> 8 = 50.
    record.Speed =
        static_cast<std::uint16_t>(ShiftRightArithmetic(std::int32_t{object.ModelScale} * speed, 8));
    // The host gets the reader at the event's frame number, not at the event behind it.
    record.Cursor = event.Reader();
    record.Object = static_cast<std::uint8_t>(objects.SlotOfRecord(object));
    record.Bone = bone;
    record.SecondFlag = secondFlag != 0 ? 1 : 0;
    record.Offset = offset;
    // Tests the whole mode byte, so mode 0x80, a launch from the target with no height rule, sets
    // the flag too.
    record.ThirdFlag = mode != 0 ? 1 : 0;
    // A target outside the mask is no error: the event counts as done and the track moves past its
    // 20 bytes.
    if (!objects.TargetMatches(target, mask) || objects.HasFault())
        return Done(objects, Length);
    if (objects.Host == nullptr)
        return Fault(objects, "key event 1 launches an effect without the host");
    objects.Host->LaunchEffect(record);
    return Done(objects, Length);
}

// --- 2: a point light on or off ----------------------------------------------------------------------------

FKeyEventResult SetPointLight(FBattleObjects& objects, const FBattleObject& object, const FEventBytes& event)
{
    const std::uint8_t light = event.Byte(3);
    const std::uint8_t on = event.Byte(4);
    if (objects.HasFault())
        return Failed;
    // The two forms differ in length, 6 bytes for off and 18 for on, so the on byte has to be
    // known before the length is.
    if (on == 0)
    {
        if (light >= objects.PointLights.size())
            return Fault(objects, JoinText("key event 2 puts out point light ", light, ", past the two"));
        // Zero strength is what turns the light off; its colour, offset and bone keep their last
        // values.
        objects.PointLights[light].Strength = 0;
        return Done(objects, 6);
    }
    constexpr std::uint32_t Length = 18;
    // Unlike the off form, a light number past the table is skipped here without a fault, by the
    // full length of the event.
    if (light >= objects.PointLights.size())
        return Done(objects, Length);
    const std::uint8_t fixed = event.Byte(5);
    const std::uint8_t bone = event.Byte(6);
    const std::uint8_t red = event.Byte(7);
    const std::uint8_t green = event.Byte(8);
    const std::uint8_t blue = event.Byte(9);
    const FShortVector offset = event.Point(10);
    const std::int16_t strength = event.SignedWord(16);
    if (objects.HasFault())
        return Failed;
    FPointLight& target = objects.PointLights[light];
    target.Strength = strength;
    target.Offset = offset;
    // -1 ties the light to no object; otherwise it carries the number of the object whose track
    // this is.
    target.Object = fixed != 0 ? std::int16_t{-1} : std::int16_t{object.Sequence.OwnNumber};
    target.Bone = bone;
    // Times 16, kept in a byte as the console stores it.
    const auto scaled = [](std::uint8_t value) { return static_cast<std::uint8_t>(value << 4); };
    // The top four bits are lost in the shift: 15 becomes 240, while 16 becomes 0 and 17 becomes
    // 16.
    target.Colour = {scaled(red), scaled(green), scaled(blue)};
    return Done(objects, Length);
}

// --- 3 and 4: a trail started or stopped -------------------------------------------------------------------

constexpr std::int16_t TrailColourUnit = 64; // colours are kept in 10.6 fixed point
// Upper limit for the ring index a trail may start with; wider values are lowered to it.
constexpr std::uint8_t WidestTrail = 7;

// Serves both trail kinds, which share one layout and differ in the ThreeD field. Apart from the
// bone, the trail's fields are written after the last read has been tested, so a read fault leaves
// no half-filled trail.
FKeyEventResult SetTrail(FBattleObjects& objects, FBattleObject& object, std::uint8_t kind,
                         const FEventBytes& event)
{
    const std::uint8_t index = event.Byte(3);
    const std::uint8_t on = event.Byte(4);
    if (objects.HasFault())
        return Failed;
    // Chosen before the index test, so that an event for a trail the object lacks is still stepped
    // over by its right length.
    const std::uint32_t length = on != 0 ? 28 : 6;
    if (index >= object.Trails.size())
        return Done(objects, length);
    FObjectTrail& trail = object.Trails[index];
    // -1 marks the trail as stopped. It is set before the start form is read, so a start that
    // fails leaves the trail off.
    trail.Bone = -1;
    if (on == 0)
        return Done(objects, length);

    const std::uint8_t life = event.Byte(7);
    if (objects.HasFault())
        return Failed;
    if (life == 0)
        return Fault(objects, "a trail starts with no life, which its fade divides by");
    const std::uint8_t bone = event.Byte(5);
    const std::uint8_t width = event.Byte(6);
    const FShortVector pointA = event.Point(14);
    const FShortVector pointB = event.Point(20);
    const std::uint8_t segments = event.Byte(26);
    std::array<std::int16_t, 3> colour{};
    std::array<std::int16_t, 3> fade{};
    for (std::uint32_t c = 0; c < 3; ++c)
    {
        // Bytes 8 to 10 hold the start colour and 11 to 13 the end colour. The largest start, 255
        // x 64 = 16320, still fits the signed 16 bits.
        const std::int32_t start = event.Byte(8 + c) * TrailColourUnit;
        const std::int32_t end = event.Byte(11 + c) * TrailColourUnit;
        colour[c] = Wrap16(start);
        // The amount to take off per unit of life, rounded towards zero: from 128 to 0 over a life
        // of 8 it is 8192 / 8 = 1024. A colour that rises gives a negative fade.
        fade[c] = Wrap16((start - end) / life);
    }
    if (objects.HasFault())
        return Failed;
    // Kind 3 gives 0 and kind 4 gives 1, so the two kind numbers must stay adjacent and in this
    // order.
    trail.ThreeD = static_cast<std::uint8_t>(kind - KeyEventKind::FlatTrail);
    trail.SegmentFrames = segments;
    trail.FrameCounter = -1;
    trail.Bone = bone;
    trail.PointA = pointA;
    trail.PointB = pointB;
    trail.Segment = -1;
    trail.RingIndex = std::min(width, WidestTrail);
    trail.SegmentLifetime = life;
    trail.Colour = colour;
    trail.Fade = fade;
    return Done(objects, length);
}

// --- 5: sounds ---------------------------------------------------------------------------------------------

constexpr std::uint8_t SoundWithStageCue = 1; // plays the stage's cue of its set 1 first
// With any other mode, a stage of this sound byte plays from the first bank at the lowered level.
constexpr std::uint8_t SoundOfLoudStage = 2;  // on a stage of sound byte 3: the set's second bank, full level
constexpr std::uint8_t LoudStage = 3;
constexpr std::int32_t StageCueBase = 10;
constexpr std::int32_t SecondBank = 8;
constexpr std::int32_t QuietLevelNumerator = 60;
constexpr std::int32_t QuietLevelDenominator = 107;

// Plays one or two sounds of a set, after the stage's cue where the mode asks for it, then sets
// their volume from the object's depth shade. The target mask is tested before the stage and the
// host are needed, so an event for other targets passes without them.
FKeyEventResult PlaySounds(FBattleObjects& objects, FBattleObject& object, const FEventBytes& event)
{
    constexpr std::uint32_t Length = 8;
    const std::uint8_t sound = event.Byte(3);
    const std::uint8_t mask = event.Byte(4);
    const std::uint8_t set = event.Byte(5);
    const std::uint8_t secondSound = event.Byte(6);
    const std::uint8_t mode = event.Byte(7);
    if (objects.HasFault())
        return Failed;
    if (!objects.TargetMatches(LowestTargetOf(objects.StagePulse.PerformValue), mask) || objects.HasFault())
        return Done(objects, Length);
    if (objects.Stage == nullptr)
        return Fault(objects, "key event 5 plays sounds without the stage");
    if (objects.Host == nullptr)
        return Fault(objects, "key event 5 plays sounds without the host");

    // Used three ways below: 0 means the stage has no cue, a non-zero value picks the cue, and
    // LoudStage also changes the bank or the level.
    const std::uint8_t stageSound = objects.Stage->Record.GetByte863();
    if (mode == SoundWithStageCue && stageSound != 0)
    {
        const std::optional<std::int32_t> cueBase = objects.SoundSetBase(object, 1);
        if (!cueBase || objects.HasFault())
            return Failed;
        // The number is joined to the base by an or, not a sum; the two agree as long as the base
        // has none of those bits set. Stage byte 3 gives 13 in the low bits.
        objects.Host->PlaySound((stageSound + StageCueBase) | *cueBase);
    }
    const std::optional<std::int32_t> base = objects.SoundSetBase(object, set);
    if (!base || objects.HasFault())
        return Failed;
    // Needs both the stage and the mode: sound 2 then becomes 10 within its set, and on other
    // stages mode 2 plays sound 2.
    const std::int32_t bank = stageSound == LoudStage && mode == SoundOfLoudStage ? SecondBank : 0;
    const std::int32_t first = Add32(*base, sound + bank);
    const std::int32_t second = Add32(*base, secondSound + bank);
    objects.Host->PlaySound(first);
    // The stored byte is tested, not the sum, because base and bank would make an absent second
    // sound look like a real one.
    if (secondSound != 0)
        objects.Host->PlaySound(second);
    std::int32_t level = object.DepthShade;
    // Multiplied before the division to keep precision: a level of 64 gives 3840 / 107 = 35.
    if (stageSound == LoudStage && mode != SoundOfLoudStage)
        level = level * QuietLevelNumerator / QuietLevelDenominator;
    // The volume is addressed by sound number, so it must use the same base and bank as the
    // PlaySound call.
    objects.Host->SetEffectVolume(first, level);
    if (secondSound != 0)
        objects.Host->SetEffectVolume(second, level);
    return Done(objects, Length);
}

// --- 7: a bone shown or hidden -----------------------------------------------------------------------------

FKeyEventResult ShowBone(FBattleObjects& objects, FBattleObject& object, const FEventBytes& event)
{
    const std::uint8_t bone = event.Byte(4);
    const std::uint8_t shown = event.Byte(5);
    if (objects.HasFault())
        return Failed;
    if (bone >= object.Skeleton.size())
        return Fault(objects, JoinText("key event 7 shows bone ", bone, ", which its object does not have"));
    // Just bit 0 counts: 1 and 3 show the bone, 0 and 2 hide it.
    object.Skeleton[bone].Shown = shown & 1;
    return Done(objects, 6);
}

// --- 8: the targets react ----------------------------------------------------------------------------------

constexpr std::int16_t AlternativeReaction = 0x2; // of a target's header flags: its own second sequence
// The loop tests bits 0 to 12 of the started mask, one for each slot that can react.
constexpr std::int32_t ReactingTargets = 13;

// For each target marked in the started mask, the recorded outcome picks one of the event's five
// sequences, and a reaction is started with it. Failures leave the loop by break rather than
// return, so that the pulse is put back on every way out of it.
FKeyEventResult StartTargetReactions(FBattleObjects& objects, std::int32_t self, FBattleObject& object,
                                     const FEventBytes& event)
{
    constexpr std::uint32_t Length = 10;
    const std::uint8_t mask = event.Byte(3);
    const std::uint8_t fromOwnTables = event.Byte(4);
    std::array<std::uint8_t, 5> sequences{};
    for (std::uint32_t k = 0; k < sequences.size(); ++k)
        sequences[k] = event.Byte(5 + k);
    if (objects.HasFault())
        return Failed;

    FStagePulse& pulse = objects.StagePulse;
    // Saved together with the perform value, because both are shared by the whole module and have
    // to read the same after the reactions as before them.
    const std::uint16_t performingObject = pulse.PerformingObject;
    const std::uint16_t performValue = pulse.PerformValue;
    // The console's shift takes the low five bits of the count; the value is kept in 16 bits.
    const auto value = static_cast<std::uint16_t>(1u << (performingObject & 31u));
    FKeyEventResult result{Length, true};
    for (std::int32_t i = 0; i < ReactingTargets; ++i)
    {
        if (objects.HasFault())
        {
            result = Failed;
            break;
        }
        if ((object.Sequence.StartedMask & (1u << i)) == 0)
            continue;
        if (!objects.IsInUse(self))
        {
            result = Fault(objects, "an object is freed while its key event starts its targets' reactions");
            break;
        }
        const std::optional<std::uint8_t> outcome = objects.ReadRecordResult(i);
        if (!outcome || objects.HasFault())
        {
            result = Failed;
            break;
        }
        const bool exists = objects.IsInUse(i);
        const bool alternative =
            exists && (objects.Slots[static_cast<std::size_t>(i)]->HeaderFlags & AlternativeReaction) != 0;
        // 0 stands for no reaction: an outcome above 5, a target outside the mask and a zero byte
        // in the event all end up here.
        std::uint8_t sequence = 0;
        switch (*outcome)
        {
        case 0:
        case 1:
            // Outcomes 0 and 1 are the ones with a choice: a target with the header flag takes
            // byte 6 of the event, the others byte 5.
            sequence = alternative ? sequences[1] : sequences[0];
            break;
        case 2:
        case 3:
            sequence = sequences[4];
            break;
        case 4:
            sequence = sequences[3];
            break;
        case 5:
            sequence = sequences[2];
            break;
        default:
            break;
        }
        if (!objects.TargetMatches(i, mask))
            sequence = 0;
        if (objects.HasFault())
        {
            result = Failed;
            break;
        }
        // An empty slot is passed over after its outcome and mask have been read, so a fault in
        // those reads still ends the event.
        if (!exists || sequence == 0)
            continue;
        // The performing object's number goes along in the first form; a target with the
        // alternative flag takes the second form whatever the event says. The value passed is one
        // bit for the performing object: 3 gives 8, while 16 gives 0 once cut to 16 bits.
        if (fromOwnTables != 0 && !alternative)
            objects.StartReactionFor(self, i, value, sequence);
        else
            objects.StartReaction(i, value, sequence);
    }
    pulse.PerformingObject = performingObject;
    pulse.PerformValue = performValue;
    // A failed result is passed on as it is; a good one goes through Done to catch a fault from
    // the last reaction started.
    return result.Ok ? Done(objects, result.Length) : result;
}

// --- 9: a palette animation started or stopped -------------------------------------------------------------

constexpr std::uint8_t PaletteRelative = 0x80; // of the kind byte: the coordinates count from the palette
// These bits lie above the mode byte, so the two can be joined in one flags word without overlap.
constexpr std::uint32_t AllColourSets = 0x700; // first, second and output colours
constexpr std::uint8_t FirstMatrixKind = 4;
constexpr std::uint8_t LastCurve = 3;
constexpr std::uint8_t FirstRelativeSecondSource =
    16; // modes 16-31 read their second source from the palette
constexpr std::uint8_t LastRelativeSecondSource = 31;

// Stops an animation with the 6-byte form or starts one with the 28-byte form. Coordinates stored
// relative to the palette are made absolute here, before the description is handed to
// StartClutAnimation.
FKeyEventResult SetClutAnimation(FBattleObjects& objects, FBattleObject& object, const FEventBytes& event)
{
    const std::uint8_t entry = event.Byte(3);
    const std::uint8_t start = event.Byte(4);
    if (objects.HasFault())
        return Failed;
    std::vector<FClutAnimation>& animations = object.ClutAnimations;
    if (start == 0)
    {
        // A stop past the object's animations faults, while a start past them is stepped over.
        if (entry >= animations.size())
            return Fault(objects,
                         JoinText("key event 9 stops CLUT animation ", entry, ", past its object's"));
        objects.StopClutAnimation(animations[entry]);
        return Done(objects, 6);
    }
    constexpr std::uint32_t Length = 28;
    if (entry >= animations.size())
        return Done(objects, Length);

    const std::uint8_t link = event.Byte(5);
    const std::uint8_t kind = event.Byte(6);
    const std::uint8_t curve = event.Byte(7);
    std::int16_t firstX = event.SignedWord(8);
    std::int16_t firstY = event.SignedWord(10);
    std::int16_t secondX = event.SignedWord(12);
    std::int16_t secondY = event.SignedWord(14);
    const std::int16_t secondZ = event.SignedWord(16);
    const std::uint8_t mode = event.Byte(18);
    const std::uint8_t width = event.Byte(19);
    const std::uint8_t rows = event.Byte(20);
    const std::int16_t speed = event.SignedWord(22);
    const std::int16_t divisor = event.SignedWord(24);
    const std::int16_t baseLevel = event.SignedWord(26);
    if (objects.HasFault())
        return Failed;
    if ((kind & PaletteRelative) != 0)
    {
        // An object without a palette place: the track waits on the event.
        if (object.Placement.ImageX < 0)
            return Done(objects, 0);
        firstX = Add16(firstX, object.Placement.ClutX);
        firstY = Add16(firstY, object.Placement.ClutY);
        // The first source is moved for every mode, the second just for modes 16 to 31. Its third
        // value is never moved.
        if (mode >= FirstRelativeSecondSource && mode <= LastRelativeSecondSource)
        {
            secondX = Add16(secondX, object.Placement.ClutX);
            secondY = Add16(secondY, object.Placement.ClutY);
        }
    }

    FClutAnimationDesc desc;
    desc.Kind = kind & 0x7F;
    desc.Flags = mode | AllColourSets;
    // 255 means no link, and a number past the object's animations is treated the same way, so a
    // link that is kept is a valid index.
    desc.Link = link == 255 || link >= animations.size() ? ClutLinkNone : std::int16_t{link};
    desc.MatrixFeed = desc.Kind >= FirstMatrixKind ? 1 : 0;
    desc.FirstSource = {firstX, firstY, 0};
    desc.SecondSource = {secondX, secondY, secondZ};
    // The animation's own position is the first source's, after the palette has been added.
    desc.X = firstX;
    desc.Y = firstY;
    desc.Width = width;
    desc.Rows = rows;
    desc.Speed = speed;
    desc.Divisor = divisor;
    desc.BaseLevel = baseLevel;
    // Curve numbers outside 1 to 3 become 0 instead of faulting.
    desc.Curve = curve >= 1 && curve <= LastCurve ? curve : std::uint8_t{0};
    objects.StartClutAnimation(animations[entry], desc);
    return Done(objects, Length);
}

// Picks the handler by the kind byte; the handler's result tells the caller how far to move and
// whether to go on.
FKeyEventResult RunKeyEvent(FBattleObjects& objects, std::int32_t self, FBattleObject& object,
                            std::uint8_t kind, const FEventBytes& event)
{
    switch (kind)
    {
    case KeyEventKind::Launch:
        return LaunchEffect(objects, object, event);
    case KeyEventKind::PointLight:
        return SetPointLight(objects, object, event);
    case KeyEventKind::FlatTrail:
    case KeyEventKind::Trail:
        return SetTrail(objects, object, kind, event);
    case KeyEventKind::Sounds:
        return PlaySounds(objects, object, event);
    case KeyEventKind::ShowNumbers:
        if (objects.Host == nullptr)
            return Fault(objects, "key event 6 shows the performance's numbers without the host");
        objects.Host->ShowPerformanceNumbers();
        // Frame, kind and one byte that is not read.
        return Done(objects, 4);
    case KeyEventKind::ShowBone:
        return ShowBone(objects, object, event);
    case KeyEventKind::Reactions:
        return StartTargetReactions(objects, self, object, event);
    case KeyEventKind::ClutAnimation:
        return SetClutAnimation(objects, object, event);
    default:
        // Ok stays true, so the caller still counts the event. With 5 events and the index at 2,
        // the same bytes are met three times in this step, and then the loop ends.
        return {0, true};
    }
}

} // namespace

// Runs the events whose frame number equals the track's counter, then moves the counter on by one
// and rewinds the track at its limit. A fault or a failed event returns early and leaves the
// counter where it is.
void FBattleObjects::RunKeyEvents(std::int32_t object)
{
    if (!IsInUse(object) || HasFault())
        return;
    FBattleObject& record = *Slots[static_cast<std::size_t>(object)];
    FObjectSequenceState& track = record.Sequence;
    // A negative counter means the track is not running.
    if (track.KeyEventFrame < 0)
        return;

    while (track.KeyEventIndex < track.KeyEventCount && !HasFault())
    {
        const FEventBytes event(*this, track.KeyEventReader);
        const std::uint16_t frame = event.Word(0);
        // Tests for equality, so events must be stored in rising order of frame number: one whose
        // frame has already passed would hold up those behind it until the counter meets its
        // number again.
        if (HasFault() || frame != static_cast<std::uint16_t>(track.KeyEventFrame))
            break;
        const std::uint8_t kind = event.Byte(2);
        if (HasFault())
            return;
        const FKeyEventResult result = RunKeyEvent(*this, object, record, kind, event);
        if (!result.Ok || HasFault())
            return;
        // The record and track references point into the object's slot, so the slot must still be
        // in use before the track is written.
        if (!IsInUse(object))
        {
            Fail("an object is freed while its key events run");
            return;
        }
        track.KeyEventReader = AdvancedReader(track.KeyEventReader, result.Length);
        track.KeyEventIndex = Add16(track.KeyEventIndex, 1);
    }
    if (HasFault())
        return;

    track.KeyEventFrame = Add16(track.KeyEventFrame, 1);
    // The limit is the number of frames in a round: with 30, frames 0 to 29 run and the counter
    // returns to 0 instead of reaching 30. A negative limit means no loop.
    if (track.KeyEventLimit >= 0 && track.KeyEventLimit <= track.KeyEventFrame)
    {
        track.KeyEventFrame = 0;
        track.KeyEventIndex = 0;
        // Counter, index and reader have to be rewound together, since the index alone says how
        // many events are left behind the reader.
        track.KeyEventReader = track.LoopReader;
    }
}

} // namespace Varnoth
