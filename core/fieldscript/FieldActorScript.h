#pragma once

// One actor's script state: the half of an actor that the script machine owns (its threads, pc, flags,
// floor, movement, animation, window settings and model values). The record is 452 bytes that save
// states, the battle snapshot and the map's return paths copy whole, so it is a byte array behind named
// little-endian accessors at fixed offsets (ActorScriptLayout), never a struct layout. The offsets are
// part of every save state written: they never move.
//
// Indexed accessors (a slot, an axis, a layer) read 0 and write nothing for an index outside their
// array.

#include "core/base/Bytes.h"
#include "core/field/Walkmesh.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FFieldActor;

namespace ActorScriptLayout
{

inline constexpr std::uint32_t RecordBytes = 452;

inline constexpr std::uint32_t ControlFlags = 0;   // 32-bit: the first flag word
inline constexpr std::uint32_t StatusFlags = 4;    // 32-bit: the second flag word
inline constexpr std::uint32_t FloorTriangles = 8; // 4 x 16-bit signed: the triangle per layer, -1 none
inline constexpr std::uint32_t Layer = 16;         // 16-bit signed: the walkmesh layer, 0 to 3
inline constexpr std::uint32_t MiscFlags = 18;     // 16-bit: the axis word (turn axis, face slot, call depth)
inline constexpr std::uint32_t FloorAttribute = 20; // 32-bit: the attribute word of the floor's triangle
inline constexpr std::uint32_t CollisionSize = 24;  // 4 x 16-bit: half extent x, height, half extent z, reach
inline constexpr std::uint32_t Position = 32;       // 3 x 32-bit, 16.16
inline constexpr std::uint32_t SlideSpeed = 44;     // 32-bit, 16.16
inline constexpr std::uint32_t MoveStep = 48;       // 3 x 32-bit: this frame's move, 16.16
inline constexpr std::uint32_t RideValue = 60;      // 32-bit: taken from the platform's actor record
inline constexpr std::uint32_t GlideVelocity = 64;  // 3 x 32-bit: the carried move, 16.16
inline constexpr std::uint32_t DrawFlags = 76;      // 32-bit: bits 5-6 the draw mode
inline constexpr std::uint32_t FloorNormal = 80;    // 3 x 32-bit, 4.12
inline constexpr std::uint32_t WindowFlags = 92;    // 32-bit: the message windows' flags
inline constexpr std::uint32_t ReturnStack = 96;    // 8 x 16-bit: call return offsets
inline constexpr std::uint32_t FloorHeight = 112;   // 16-bit signed
inline constexpr std::uint32_t Height = 114;        // 16-bit: the fixed height
inline constexpr std::uint32_t PlatformActor = 116; // byte: the actor stood on, 255 none
inline constexpr std::uint32_t RiddenActor = 117;   // byte: 255 none
inline constexpr std::uint32_t Speed = 118;         // 16-bit
inline constexpr std::uint32_t TurnSpeed = 120;     // 16-bit signed
inline constexpr std::uint32_t StepsTotal = 122;    // 16-bit
inline constexpr std::uint32_t StepCounter = 124;   // 16-bit signed: also the steps left
inline constexpr std::uint32_t StuckFrames = 126;   // 16-bit signed
inline constexpr std::uint32_t ChoiceResult = 128;  // byte: 255 none
inline constexpr std::uint32_t MessageFace = 129;   // byte: 255 none
inline constexpr std::uint32_t WindowWidth = 130;   // byte
inline constexpr std::uint32_t WindowLines = 131;   // byte
inline constexpr std::uint32_t GearJoint = 132;     // 32-bit: bits 12-15 the gear slot, 0-11 the joint
inline constexpr std::uint32_t InteractOffset = 136; // 2 x 16-bit signed
inline constexpr std::uint32_t Slots = 140;          // 8 slots of 8 bytes
inline constexpr std::uint32_t SlotBytes = 8;
inline constexpr std::uint32_t SlotCount = 8;
inline constexpr std::uint32_t SlotPc = 0;             // 16-bit: the slot's saved pc
inline constexpr std::uint32_t SlotDelayCounter = 2;   // byte
inline constexpr std::uint32_t SlotEntry = 3;          // byte: the entry in the slot, 255 none
inline constexpr std::uint32_t SlotWord = 4;           // 32-bit: wait counter, wait mode, level, marks
inline constexpr std::uint32_t Pc = 204;               // 16-bit: the next instruction of the running slot
inline constexpr std::uint32_t CurrentSlot = 206;      // byte
inline constexpr std::uint32_t StartedSlot = 207;      // byte: the slot of another actor a wait started
inline constexpr std::uint32_t WalkStart = 208;        // 3 x 32-bit: also the step delta
inline constexpr std::uint32_t IdleAnimation = 220;    // byte
inline constexpr std::uint32_t DoorCounter = 221;      // byte
inline constexpr std::uint32_t AttachedTo = 222;       // byte: 255 none
inline constexpr std::uint32_t PartyCharacterOf = 223; // byte
inline constexpr std::uint32_t CharacterId = 224;      // 16-bit: 255 none
inline constexpr std::uint32_t ActorSoundParam = 226;  // byte
inline constexpr std::uint32_t ActorSoundMode = 227;   // byte: 0, 0x80, 0xFF none
inline constexpr std::uint32_t Heading = 228;          // 16-bit: the walking direction, bit 15 stop
inline constexpr std::uint32_t Facing = 230;           // 16-bit
inline constexpr std::uint32_t ShownFacing = 232;      // 16-bit
inline constexpr std::uint32_t SavedFacing = 234;      // 16-bit
inline constexpr std::uint32_t ExtraRotation = 236;    // 16-bit: the turn angle about the axis word's axis
inline constexpr std::uint32_t ActorSound = 238;       // 16-bit
inline constexpr std::uint32_t ExtAnimFile = 240;      // 32-bit signed: -1 none
inline constexpr std::uint32_t Scale = 244;            // 3 x 16-bit signed, 4,096 = 1.0
inline constexpr std::uint32_t DrawValue = 250;        // 16-bit signed
inline constexpr std::uint32_t TintA = 252;            // 3 bytes
inline constexpr std::uint32_t TintB = 255;            // 3 bytes
inline constexpr std::uint32_t Animation = 258;        // 16-bit signed: 255 none
inline constexpr std::uint32_t AnimOverride = 260;     // 16-bit signed: the requested animation, 255 none
inline constexpr std::uint32_t StopAnimation = 262;    // 16-bit signed
inline constexpr std::uint32_t GlideHeight = 264;      // 16-bit signed
inline constexpr std::uint32_t WanderCounter = 266;    // 16-bit
inline constexpr std::uint32_t ModelSource = 268;      // byte: the kept sprite request's source
inline constexpr std::uint32_t ModelFile = 269;        // byte: its file
inline constexpr std::uint32_t BodyValue = 270;        // byte
inline constexpr std::uint32_t BodyFileOrSlot = 271;   // byte
inline constexpr std::uint32_t BodyKind = 272;         // byte: two bits
inline constexpr std::uint32_t BodyFlags = 273;        // byte: five bits
inline constexpr std::uint32_t PushCounter = 274;      // byte
inline constexpr std::uint32_t RideFlags = 275;        // byte: 0x20, 0x40 extra draws, 0x80 riding
inline constexpr std::uint32_t LastPosition = 276; // 3 x 16-bit signed: the previous frame's integer position
inline constexpr std::uint32_t Unused282 = 282;    // 2 bytes that nothing names; saved with the rest
inline constexpr std::uint32_t WindowX = 284;      // 16-bit: 0 none
inline constexpr std::uint32_t WindowY = 286;      // 16-bit: 0 none
inline constexpr std::uint32_t TextureBits = 288;  // 32-bit: the model word: bounds, gear slot, texture set
inline constexpr std::uint32_t TextureBits2 = 292; // 32-bit: colour rows and second page
inline constexpr std::uint32_t Unused296 = 296;    // 4 bytes that nothing names; saved with the rest
inline constexpr std::uint32_t ShowMark = 300;     // 16-bit
inline constexpr std::uint32_t RideValue16 = 302;  // 16-bit: taken from the platform's actor record
inline constexpr std::uint32_t LastPlatformFacing = 304; // 16-bit
inline constexpr std::uint32_t RideDistance = 306;       // 16-bit
inline constexpr std::uint32_t MoveBounds = 308;         // 8 x 16-bit signed: four corners x, z
inline constexpr std::uint32_t ModelPartValues = 324;    // 32 x 32-bit signed: the vertex-morph weights
inline constexpr std::uint32_t ModelPartValueCount = 32;

// The last 128 bytes, which a map entry sets and the battle snapshot does not carry.
inline constexpr std::uint32_t EntryOwnedBytes = 128;

} // namespace ActorScriptLayout

class FFieldActorScript
{
  public:
    static constexpr std::uint32_t Size = ActorScriptLayout::RecordBytes;

    // All zero: an actor without a script state reads as no flags at all.
    FFieldActorScript() = default;

    FByteSpan Bytes() const noexcept { return Record; }
    FMutableByteSpan Bytes() noexcept { return Record; }

    friend bool operator==(const FFieldActorScript&, const FFieldActorScript&) = default;

#define VARNOTH_ACTOR_SCRIPT_VALUE(Name, Type)                                                               \
    Type Name() const noexcept                                                                               \
    {                                                                                                        \
        return Load<Type>(ActorScriptLayout::Name);                                                          \
    }                                                                                                        \
    void Set##Name(Type value) noexcept                                                                      \
    {                                                                                                        \
        Store<Type>(ActorScriptLayout::Name, value);                                                         \
    }
#define VARNOTH_ACTOR_SCRIPT_ARRAY(Name, Type, Count)                                                        \
    Type Name(std::int32_t index) const noexcept                                                             \
    {                                                                                                        \
        return InRange(index, Count) ? Load<Type>(ActorScriptLayout::Name + Stride<Type>(index)) : Type{};   \
    }                                                                                                        \
    void Set##Name(std::int32_t index, Type value) noexcept                                                  \
    {                                                                                                        \
        if (InRange(index, Count))                                                                           \
            Store<Type>(ActorScriptLayout::Name + Stride<Type>(index), value);                               \
    }

    VARNOTH_ACTOR_SCRIPT_VALUE(ControlFlags, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StatusFlags, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(FloorTriangles, std::int16_t, 4)
    VARNOTH_ACTOR_SCRIPT_VALUE(Layer, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(MiscFlags, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(FloorAttribute, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(CollisionSize, std::uint16_t, 4)
    VARNOTH_ACTOR_SCRIPT_ARRAY(Position, std::int32_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(SlideSpeed, std::int32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(MoveStep, std::int32_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(RideValue, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(GlideVelocity, std::int32_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(DrawFlags, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(FloorNormal, std::int32_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(WindowFlags, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(ReturnStack, std::uint16_t, 8)
    VARNOTH_ACTOR_SCRIPT_VALUE(FloorHeight, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(Height, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(PlatformActor, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(RiddenActor, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(Speed, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(TurnSpeed, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StepsTotal, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StepCounter, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StuckFrames, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ChoiceResult, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(MessageFace, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(WindowWidth, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(WindowLines, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(GearJoint, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(InteractOffset, std::int16_t, 2)
    VARNOTH_ACTOR_SCRIPT_VALUE(Pc, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(CurrentSlot, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StartedSlot, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(WalkStart, std::int32_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(IdleAnimation, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(DoorCounter, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(AttachedTo, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(PartyCharacterOf, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(CharacterId, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ActorSoundParam, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ActorSoundMode, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(Heading, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(Facing, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ShownFacing, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(SavedFacing, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ExtraRotation, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ActorSound, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ExtAnimFile, std::int32_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(Scale, std::int16_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(DrawValue, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(TintA, std::uint8_t, 3)
    VARNOTH_ACTOR_SCRIPT_ARRAY(TintB, std::uint8_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(Animation, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(AnimOverride, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(StopAnimation, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(GlideHeight, std::int16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(WanderCounter, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ModelSource, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ModelFile, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(BodyValue, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(BodyFileOrSlot, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(BodyKind, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(BodyFlags, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(PushCounter, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(RideFlags, std::uint8_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(LastPosition, std::int16_t, 3)
    VARNOTH_ACTOR_SCRIPT_VALUE(WindowX, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(WindowY, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(TextureBits, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(TextureBits2, std::uint32_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(ShowMark, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(RideValue16, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(LastPlatformFacing, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_VALUE(RideDistance, std::uint16_t)
    VARNOTH_ACTOR_SCRIPT_ARRAY(MoveBounds, std::int16_t, 8)
    VARNOTH_ACTOR_SCRIPT_ARRAY(ModelPartValues, std::int32_t, 32)

#undef VARNOTH_ACTOR_SCRIPT_VALUE
#undef VARNOTH_ACTOR_SCRIPT_ARRAY

    // The eight thread slots.
    std::uint16_t SlotPc(std::int32_t slot) const noexcept
    {
        return SlotLoad<std::uint16_t>(slot, ActorScriptLayout::SlotPc);
    }
    void SetSlotPc(std::int32_t slot, std::uint16_t value) noexcept
    {
        SlotStore(slot, ActorScriptLayout::SlotPc, value);
    }
    std::uint8_t SlotDelayCounter(std::int32_t slot) const noexcept
    {
        return SlotLoad<std::uint8_t>(slot, ActorScriptLayout::SlotDelayCounter);
    }
    void SetSlotDelayCounter(std::int32_t slot, std::uint8_t value) noexcept
    {
        SlotStore(slot, ActorScriptLayout::SlotDelayCounter, value);
    }
    std::uint8_t SlotEntry(std::int32_t slot) const noexcept
    {
        return SlotLoad<std::uint8_t>(slot, ActorScriptLayout::SlotEntry);
    }
    void SetSlotEntry(std::int32_t slot, std::uint8_t value) noexcept
    {
        SlotStore(slot, ActorScriptLayout::SlotEntry, value);
    }
    std::uint32_t SlotWord(std::int32_t slot) const noexcept
    {
        return SlotLoad<std::uint32_t>(slot, ActorScriptLayout::SlotWord);
    }
    void SetSlotWord(std::int32_t slot, std::uint32_t value) noexcept
    {
        SlotStore(slot, ActorScriptLayout::SlotWord, value);
    }

    // The floor under (x, z) on every real layer of the walkmesh: hits[i] and FloorTriangles[i] for each
    // layer i. Fails on a walkmesh of more than four layers, and when Layer is outside 0 to 3 (anyLayer)
    // or outside the walkmesh's layers.
    bool FindFloorTriangles(const FWalkmesh& walkmesh, std::int16_t x, std::int16_t z,
                            std::array<FFloorHit, 4>& hits, bool anyLayer);
    // Puts the actor on the floor of its layer at (x, z), on any layer 0 to 3: a layer the walkmesh lacks
    // gives attribute 0 and the all-zero floor. False, the record and Position unchanged, when there is
    // no floor.
    bool PlaceOnWalkmesh(FFieldActor& record, const FWalkmesh& walkmesh, std::int16_t x, std::int16_t z);
    // Puts the actor on the floor under its record's placement x and z; a record with the keep-height
    // flag keeps its own y.
    bool SnapToFloor(FFieldActor& record, const FWalkmesh& walkmesh);
    // The position before the frame's move (LastPosition: the integer parts as 16-bit values), which the move
    // keeps; the stuck and still counters of the next frame compare the position with it.
    void KeepLastPosition() noexcept;
    bool OnLastPosition() const noexcept;

    // Whether the actor may stand still this frame (core/field/FieldActors.cpp): not on sliding ground,
    // not moved this frame, not before the first tick moved the actors (tickRan 0), not riding or ridden,
    // not falling or under the move settings (first flag bits 0x401800), and its current layer's floor not
    // switched off.
    bool CanRest(std::uint8_t tickRan) const noexcept;
    // Whether the rectangle of the actor's half extents plus the margin around its integer position holds
    // the point, edges included, by the walkmesh's winding rule.
    bool BoxContains(std::int16_t x, std::int16_t z, std::int32_t margin) const noexcept;

    // The start of a walk of the running slot (core/fieldscript/FieldMotion.cpp): when its walk phase is
    // 0, the phase (1 to 3) and WalkStart = the integer parts of Position; otherwise nothing, so a walk
    // that an urgent slot interrupted keeps its start.
    void BeginWalk(std::uint32_t phase) noexcept;
    // The facing at rest after a walk: SavedFacing in move mode 1 (bit 15 of the control flags given),
    // else Facing, with bit 15 set.
    std::uint16_t RestingFacing(std::uint32_t controlFlags) const noexcept;

    // A gear actor's gear slot: bits 13-15 of its model word.
    std::uint8_t GearSlot() const noexcept
    {
        return static_cast<std::uint8_t>((TextureBits() >> 13) & 7);
    }

  private:
    static constexpr bool InRange(std::int32_t index, std::int32_t count) noexcept
    {
        return index >= 0 && index < count;
    }
    template <class T> static constexpr std::uint32_t Stride(std::int32_t index) noexcept
    {
        return static_cast<std::uint32_t>(index) * static_cast<std::uint32_t>(sizeof(T));
    }
    template <class T> T Load(std::uint32_t offset) const noexcept
    {
        const std::uint8_t* p = Record.data() + offset;
        if constexpr (sizeof(T) == 1)
            return static_cast<T>(*p);
        else if constexpr (sizeof(T) == 2)
            return static_cast<T>(LoadU16Le(p));
        else
            return static_cast<T>(LoadU32Le(p));
    }
    template <class T> void Store(std::uint32_t offset, T value) noexcept
    {
        std::uint8_t* p = Record.data() + offset;
        if constexpr (sizeof(T) == 1)
            *p = static_cast<std::uint8_t>(value);
        else if constexpr (sizeof(T) == 2)
            StoreU16Le(p, static_cast<std::uint16_t>(value));
        else
            StoreU32Le(p, static_cast<std::uint32_t>(value));
    }
    template <class T> T SlotLoad(std::int32_t slot, std::uint32_t field) const noexcept
    {
        if (!InRange(slot, ActorScriptLayout::SlotCount))
            return T{};
        return Load<T>(ActorScriptLayout::Slots +
                       static_cast<std::uint32_t>(slot) * ActorScriptLayout::SlotBytes + field);
    }
    template <class T> void SlotStore(std::int32_t slot, std::uint32_t field, T value) noexcept
    {
        if (InRange(slot, ActorScriptLayout::SlotCount))
            Store<T>(ActorScriptLayout::Slots +
                         static_cast<std::uint32_t>(slot) * ActorScriptLayout::SlotBytes + field,
                     value);
    }

    std::array<std::uint8_t, ActorScriptLayout::RecordBytes> Record{};
};

} // namespace Varnoth
