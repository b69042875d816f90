#pragma once

// One sprite of the sprite engine: its position and speeds (16.16 fixed point, y growing downwards), its
// binding to a sprite file, the state of its animation program, its facing, anchors and colours, and the
// parts of its current frame. Angles are 12-bit (4,096 to a turn), scales 4.12 (4,096 = 1.0).
//
// Sprites point at each other (parent, link, spawner, palette source) and the engine recycles released
// sprites for later spawns, so those links are FSpriteHandle values: a handle names one life of one
// sprite object and reads as null once that sprite has been released, reused or destroyed.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FSpriteFile;
class FSprite;

namespace Detail
{
// The identity of one sprite object, shared by the object and the handles to it. The object counts a new
// life every time the engine frees it; a destroyed object leaves its identity pointing at nothing.
struct FSpriteIdentity
{
    FSprite* Object = nullptr;
    std::uint32_t Generation = 0;
    std::uint32_t References = 0;
};
} // namespace Detail

// A link to one life of a sprite. Engine-side only (game thread), so the count of holders is plain.
class FSpriteHandle
{
  public:
    FSpriteHandle() noexcept = default;
    FSpriteHandle(std::nullptr_t) noexcept {}
    // A link to the sprite's current life (an empty handle for null).
    FSpriteHandle(FSprite* sprite) noexcept;
    FSpriteHandle(const FSpriteHandle& other) noexcept;
    FSpriteHandle(FSpriteHandle&& other) noexcept;
    FSpriteHandle& operator=(const FSpriteHandle& other) noexcept;
    FSpriteHandle& operator=(FSpriteHandle&& other) noexcept;
    ~FSpriteHandle();

    // The sprite, or null when the handle is empty or the life it names has ended.
    FSprite* Get() const noexcept
    {
        return Identity != nullptr && Identity->Generation == Generation ? Identity->Object : nullptr;
    }
    FSprite* operator->() const noexcept { return Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    void Reset() noexcept;

    // Handles compare by the sprite they reach now: two handles of ended lives are equal (both null).
    friend bool operator==(const FSpriteHandle& a, const FSpriteHandle& b) noexcept
    {
        return a.Get() == b.Get();
    }
    friend bool operator==(const FSpriteHandle& a, const FSprite* b) noexcept { return a.Get() == b; }

  private:
    Detail::FSpriteIdentity* Identity = nullptr;
    std::uint32_t Generation = 0;
};

// Where a sprite's file, tables, cells and palettes are: each sprite has one of its own and may use
// another's (a spawned sprite uses its parent's, a battle sprite the host's).
struct FSequenceBinding
{
    const FSpriteFile* File = nullptr;
    std::uint32_t AnimationTable = 0;
    std::uint32_t FrameTable = 0;
    std::uint32_t Palettes = 0;
    std::int16_t CellAreaX = 0; // where plain frames' cells go in video memory
    std::int16_t CellAreaY = 0;
    std::int16_t PaletteX = 0; // where the palettes go
    std::int16_t PaletteY = 0;
};

// The binding a sprite uses. When it is another sprite's own binding, the link holds that sprite's handle
// too, and reads as no binding once that sprite is gone.
struct FBindingLink
{
    FSequenceBinding* Target = nullptr;
    FSpriteHandle Holder; // the sprite whose own binding Target is, when it is another sprite's
    bool HeldBySprite = false;

    FSequenceBinding* Get() const noexcept
    {
        return HeldBySprite && Holder.Get() == nullptr ? nullptr : Target;
    }
};

// One anchor group of a frame: an offset and angles that the group's parts are drawn about.
struct FSpriteAnchor
{
    std::int8_t Dx = 0;
    std::int8_t Dy = 0;
    std::int16_t AngleX = 0;
    std::int16_t AngleY = 0;
    std::int16_t AngleZ = 0;

    friend bool operator==(const FSpriteAnchor&, const FSpriteAnchor&) = default;
};

// One built part of a sprite's frame.
struct FSpritePart
{
    std::int16_t X = 0; // offset from the sprite's origin (from the placement)
    std::int16_t Y = 0;
    std::uint8_t U = 0; // texel column and row inside the texture page
    std::uint8_t V = 0;
    std::uint8_t Width = 0; // texels
    std::uint8_t Height = 0;
    std::int8_t AdjustX = 0; // added to the width and height for the corners (placement prefixes)
    std::int8_t AdjustY = 0;
    std::uint16_t Texpage = 0;   // the console's texpage word
    std::uint16_t Clut = 0;      // the console's CLUT word
    std::uint32_t Colour = 0;    // red | green << 8 | blue << 16 | GPU code << 24
    std::uint32_t PartFlags = 0; // bits 0-2 anchor group, 3 8-bit texels, 4 mirrored, 5 flipped vertically
};

// One queued write of texels into video memory for a built frame.
struct FCellUpload
{
    std::int16_t X = 0; // video-memory units and rows
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    const FSpriteFile* File = nullptr; // null for a cleared area
    std::uint32_t Offset = 0;          // where the texels start in the file
    std::uint8_t Ordered = 0;
    std::uint8_t Edges = 0; // write edge flags
};

// Told when a sprite's program ends, holds or restarts, and at command 0xD4.
class ISpriteListener
{
  public:
    virtual ~ISpriteListener() = default;
    virtual void AnimationEvent(FSprite& sprite) = 0;
    // The battle byte-code's form, which hands the listener a value too (the control word, the tag or an
    // operand byte); listeners that need no value hear it as an animation event.
    virtual void SequenceEvent(FSprite& sprite, std::uint32_t) { AnimationEvent(sprite); }
};

// An owner's object that steps a sprite instead of the engine, or releases it instead of the engine.
class ISpriteController
{
  public:
    virtual ~ISpriteController() = default;
    virtual void Step(FSprite& sprite) = 0;
    virtual void Release(FSprite& sprite) = 0;
};

inline constexpr std::int32_t SpritePartCount = 63;
inline constexpr std::int32_t SpriteAnchorCount = 8;
inline constexpr std::int32_t SpriteTextureSlotCount = 8;
inline constexpr std::int32_t SpriteWorkBytes = 16;

// Bits of FSprite::Flags.
namespace SpriteFlags
{
inline constexpr std::uint32_t ClassMask = 0x3;   // part class: 0 no parts, 1 frames of parts, 2 model
inline constexpr std::uint32_t MirrorX = 1u << 3; // drawn mirrored horizontally
inline constexpr std::uint32_t FlipY = 1u << 4;   // drawn flipped vertically
inline constexpr unsigned BlendShift = 5;         // bits 5-7 blend mode
inline constexpr unsigned HiddenGroupsShift = 8;  // bits 8-15 hidden anchor groups
inline constexpr unsigned PaletteSetShift = 16;   // bits 16-19
inline constexpr unsigned UploadSetShift = 20;    // bits 20-23 the palette set uploaded
inline constexpr std::uint32_t ThroughHostTransform = 1u << 24;
inline constexpr std::uint32_t FreeMotion = 1u << 26; // vertical motion free of the floor
inline constexpr std::uint32_t DepthByGroup = 1u << 27;
inline constexpr std::uint32_t TransformChanged = 1u << 28;
inline constexpr std::uint32_t PaletteUpload = 1u << 30;
} // namespace SpriteFlags

// Bits of FSprite::BuildFlags.
namespace SpriteBuildFlags
{
inline constexpr std::uint32_t ScalesFirst = 1u << 0;
inline constexpr std::uint32_t ModelColourPrivate = 1u << 1;
inline constexpr unsigned PartCountShift = 2;   // bits 2-7
inline constexpr unsigned OffsetShiftShift = 8; // bits 8-12
inline constexpr unsigned KindShift = 13;       // bits 13-16
inline constexpr std::uint32_t Queued = 1u << 17;
inline constexpr std::uint32_t KeepAnchorsOnReplace = 1u << 19;
inline constexpr std::uint32_t ResetAnchors = 1u << 20;
} // namespace SpriteBuildFlags

// Bits of FSprite::StepFlags.
namespace SpriteStepFlags
{
inline constexpr std::uint32_t NoHost = 1u << 0;    // texture slots and saved values in use
inline constexpr unsigned BounceShift = 1;          // bits 1-10
inline constexpr unsigned DirectionIndexShift = 11; // bits 11-16
inline constexpr unsigned ListIndexShift = 17;      // bits 17-19
inline constexpr unsigned ModeShift = 20;           // bits 20-21
inline constexpr unsigned StepCountShift = 22;      // bits 22-27
inline constexpr std::uint32_t Stopped = 1u << 28;
inline constexpr std::uint32_t Running = 1u << 29;
inline constexpr std::uint32_t Inherited = 0xC0000000u;
} // namespace SpriteStepFlags

// Bits of FSprite::AnimFlags.
namespace SpriteAnimFlags
{
inline constexpr std::uint32_t FacingMirrored = 1u << 2;
inline constexpr std::uint32_t FrameMirrored = 1u << 3;
inline constexpr std::uint32_t ReleaseGroup = 1u << 5;
inline constexpr std::uint32_t StepTwice = 1u << 6;
inline constexpr unsigned DivisorShift = 7; // bits 7-18, 256 = normal speed
inline constexpr unsigned AnimationShift = 24;
inline constexpr std::uint32_t NormalSpeed = 256u << DivisorShift;
} // namespace SpriteAnimFlags

// Bits of FSprite::ReleaseFlags.
namespace SpriteReleaseFlags
{
inline constexpr std::uint32_t DefaultAnimationMask = 0xFF;
inline constexpr std::uint32_t SpawnInactive = 1u << 8;
inline constexpr std::uint32_t SpawnSizeFactor = 1u << 9;
inline constexpr std::uint32_t AltFileAttached = 1u << 10;
inline constexpr std::uint32_t HasSpawned = 1u << 11;
} // namespace SpriteReleaseFlags

// Bits of FSprite::OwnerGroup.
namespace SpriteOwnerGroup
{
inline constexpr std::uint32_t GroupMask = 0x1FFFFFFF;
inline constexpr std::uint32_t Spawned = 1u << 29;
inline constexpr std::uint32_t KeptFromGroupRelease = 1u << 30;
} // namespace SpriteOwnerGroup

// Every field of a sprite, with the values of a constructed sprite. Resetting a sprite assigns these.
struct FSpriteData
{
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int32_t SpeedX = 0, SpeedY = 0, SpeedZ = 0;
    std::int32_t Speed = 0;   // split into SpeedX and SpeedZ by the move direction
    std::int32_t Gravity = 0; // added to SpeedY after each vertical move
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    std::uint8_t PrimitiveCode = 0; // GPU code of the sprite's quads
    std::int16_t Scale = 0;
    std::int16_t UserValue = 0;
    std::int16_t MoveDirection = 0;
    std::uint16_t Frame = 0; // 0 = none
    std::int16_t HeightTop = 0;
    std::int16_t HeightMid = 0;
    std::uint16_t SizeFactor = 0; // moves times SizeFactor / 1,024 when not 0
    std::uint32_t Flags = 0;
    std::uint32_t BuildFlags = 0;
    const FSpriteFile* File = nullptr;    // the file in use
    const FSpriteFile* OwnFile = nullptr; // the sprite's own file
    const FSpriteFile* AltFile = nullptr; // an alternative file
    FBindingLink Binding;                 // the binding in use, normally OwnBinding
    FSequenceBinding OwnBinding;
    const FSpriteFile* ProgramFile = nullptr; // holds the current animation record and program
    std::uint32_t AnimationPos = 0;
    std::uint32_t DirectionListPos = 0;
    std::uint32_t SecondListPos = 0;
    const FSpriteFile* TableFile = nullptr; // the data table of command 0xBE
    std::uint32_t TablePos = 0;
    std::uint32_t Pc = 0; // 0: no program left
    std::uint8_t HasDataBlock = 0;
    std::int32_t DataBlockPos = 0;
    ISpriteListener* Listener = nullptr;
    FSpriteHandle Leader; // carries the group id: an engine-made sprite itself, none for an owner's
    std::uint8_t TaskDetached = 0;
    FSpriteHandle Parent; // the sprite that spawned this one
    FSpriteHandle Link;   // the sprite this one looks at
    std::int32_t SavedSpeed = 0;
    std::int32_t SavedGravity = 0;
    std::int16_t Tag = 0;
    std::array<std::array<std::int16_t, 2>, SpriteTextureSlotCount> TextureSlots{};
    std::int32_t TextureSlotCount = 0;
    std::int16_t CellAreaX = 0; // the sprite's own cell area for compact files
    std::int16_t CellAreaY = 0;
    FSpriteHandle PaletteSource; // whose cell area a spawned sprite uses
    std::int32_t SoundBank = -1;
    std::int32_t FloorHint = 0;
    std::int16_t Facing = 0;
    std::int16_t MotionUnit = 0;
    std::int16_t Floor = 0; // the floor's y in whole units
    // The program's register file.
    std::int8_t StackPointer = 16;
    std::uint8_t FlagRegister = 0;
    std::array<std::uint8_t, SpriteWorkBytes> Work{};
    std::uint16_t Wait = 0;
    std::array<std::int16_t, 3> Words{};
    std::uint32_t StepFlags = 0;
    std::uint32_t AnimFlags = 0;
    std::uint32_t ReleaseFlags = 0;
    std::uint32_t AnimationStarts = 0;
    std::uint32_t ProgramBindings = 0; // programs bound (BindAnimation), whatever started them
    std::uint8_t HasRotation = 0;
    std::int16_t RotationX = 0, RotationY = 0, RotationZ = 0;
    std::int16_t ScaleX = 0, ScaleY = 0, ScaleZ = 0;
    std::array<std::int16_t, 3> ModelColour{};
    std::uint8_t AnchorsPresent = 0;
    std::array<FSpriteAnchor, SpriteAnchorCount> Anchors{};
    std::int8_t OffsetX = 0, OffsetY = 0;
    const FSpriteFile* Model = nullptr; // a model that replaces the anchors
    std::uint32_t ModelPos = 0;
    std::array<std::int16_t, 3> ModelColourCopy{};
    std::uint8_t ModelCellsSet = 0;
    std::int16_t ModelCellAreaX = 0, ModelCellAreaY = 0;
    std::array<FSpritePart, SpritePartCount> Parts{};
    std::int32_t PartCapacity = 0; // the most parts a frame of this sprite may have

    // What the engine keeps of the sprites it makes.
    FSpriteHandle Spawner;
    std::uint32_t MadeGroupId = 0; // 29 bits used
    std::uint32_t OwnerGroup = 0;  // the spawner's group id, bit 29 spawned, bit 30 kept from group release
    std::uint8_t GroupMark = 0;
    std::uint8_t ClearMarkOnGroupRelease = 0;
    ISpriteController* Stepper = nullptr;     // steps the sprite instead of the engine
    ISpriteController* ReleaseHook = nullptr; // releases it instead of the engine
    std::uint8_t Counted = 0;
    // The gear flag byte: bit 0 the world map draws the sprite's gear untinted, bit 1 the sprite is never
    // drawn as a gear.
    std::uint8_t GearFlags = 0;

    // What the battle's sprite actors keep besides: the size and half size (the camera's framing takes the
    // size as the combatant's height), the depth the draw pass sorts by and the offset added to it, the frame
    // word (1 for an overriding camera sprite and for line styles), the draw style (0 none, 1 a streak along
    // its speed, 2 a line to its parent, 3 drawn as its actor's model), the part animation's colour mode,
    // semi-transparency bit, two counters and serial number, the last pose, and the two model vectors of a
    // kind-2 sprite.
    std::int16_t Size = 0;
    std::int16_t HalfSize = 0;
    std::uint16_t Depth = 0;
    std::int16_t DepthOffset = 0; // added to the projected depth
    std::uint16_t FrameWord = 0;
    std::uint8_t DrawStyle = 0;
    std::uint8_t PartColourMode = 0;
    std::uint8_t PartSemiTransparent = 0;
    std::array<std::int32_t, 2> PartCounters{};
    std::int32_t PartSerial = 0;
    std::uint32_t LastPose = 0;
    FShortVector VectorA;
    FShortVector VectorB;
};

class FSprite : public FSpriteData
{
  public:
    FSprite();
    ~FSprite();
    FSprite(const FSprite&) = delete;
    FSprite& operator=(const FSprite&) = delete;

    // A handle to this life of the sprite.
    FSpriteHandle Handle() noexcept { return FSpriteHandle(this); }
    // Back to the constructed values, in the same life.
    void ResetFields();
    // Ends this life: every handle to it reads null from now on.
    void EndLife() noexcept { ++Identity->Generation; }

    // The group id: the leader's, 29 bits. A sprite without a leader (one its owner keeps) has group 0;
    // its groups are told apart by the sprite itself, which every group test also compares.
    std::uint32_t GroupId() const noexcept;

    // Field views.
    std::uint32_t PartClass() const noexcept { return Flags & SpriteFlags::ClassMask; }
    std::uint32_t Kind() const noexcept { return (BuildFlags >> SpriteBuildFlags::KindShift) & 15; }
    std::int32_t BuiltParts() const noexcept
    {
        return static_cast<std::int32_t>((BuildFlags >> SpriteBuildFlags::PartCountShift) & 63);
    }
    std::uint32_t BlendMode() const noexcept { return (Flags >> SpriteFlags::BlendShift) & 7; }
    std::uint32_t OffsetShift() const noexcept
    {
        return (BuildFlags >> SpriteBuildFlags::OffsetShiftShift) & 31;
    }
    std::int32_t Divisor() const noexcept
    {
        return static_cast<std::int32_t>((AnimFlags >> SpriteAnimFlags::DivisorShift) & 0xFFF);
    }
    std::int32_t AnimationNumber() const noexcept
    {
        return static_cast<std::int8_t>(AnimFlags >> SpriteAnimFlags::AnimationShift);
    }
    std::int32_t DefaultAnimation() const noexcept { return static_cast<std::int8_t>(ReleaseFlags & 0xFF); }
    std::uint32_t DirectionIndex() const noexcept
    {
        return (StepFlags >> SpriteStepFlags::DirectionIndexShift) & 63;
    }
    std::uint32_t ListIndex() const noexcept { return (StepFlags >> SpriteStepFlags::ListIndexShift) & 7; }
    std::uint32_t DirectionMode() const noexcept { return (StepFlags >> SpriteStepFlags::ModeShift) & 3; }
    std::uint32_t StepCount() const noexcept { return (StepFlags >> SpriteStepFlags::StepCountShift) & 63; }
    std::uint32_t Bounce() const noexcept { return (StepFlags >> SpriteStepFlags::BounceShift) & 0x3FF; }
    std::uint32_t Colour() const noexcept
    {
        return std::uint32_t{Red} | (std::uint32_t{Green} << 8) | (std::uint32_t{Blue} << 16) |
               (std::uint32_t{PrimitiveCode} << 24);
    }
    bool FacingMirrored() const noexcept { return (AnimFlags & SpriteAnimFlags::FacingMirrored) != 0; }
    // The program's run state (StepFlags bits 28-29) is 1: it has stopped and is not running. The field
    // reads this as the sprite's state 1 (its action has ended).
    bool ProgramStopped() const noexcept
    {
        return (StepFlags & (SpriteStepFlags::Stopped | SpriteStepFlags::Running)) ==
               SpriteStepFlags::Stopped;
    }
    // The offset (OffsetX, OffsetY) shifted by the offset shift, x negated for a mirrored facing, times
    // Scale / 4,096 (SpriteQuads.cpp).
    std::array<std::int32_t, 2> ScaledOffset() const noexcept;

    void SetDirectionIndex(std::uint32_t index) noexcept
    {
        SetStepBits(SpriteStepFlags::DirectionIndexShift, 63, index);
    }
    void SetListIndex(std::uint32_t index) noexcept
    {
        SetStepBits(SpriteStepFlags::ListIndexShift, 7, index);
    }
    void SetStepCount(std::uint32_t count) noexcept
    {
        SetStepBits(SpriteStepFlags::StepCountShift, 63, count);
    }
    void SetBounce(std::uint32_t bounce) noexcept
    {
        SetStepBits(SpriteStepFlags::BounceShift, 0x3FF, bounce);
    }
    void SetKind(std::uint32_t kind) noexcept
    {
        BuildFlags = (BuildFlags & ~(15u << SpriteBuildFlags::KindShift)) |
                     ((kind & 15) << SpriteBuildFlags::KindShift);
    }
    void SetBuiltParts(std::int32_t count) noexcept
    {
        BuildFlags = (BuildFlags & ~(63u << SpriteBuildFlags::PartCountShift)) |
                     ((static_cast<std::uint32_t>(count) & 63) << SpriteBuildFlags::PartCountShift);
    }
    void SetAnimationNumber(std::int32_t number) noexcept
    {
        AnimFlags = (AnimFlags & 0x00FFFFFFu) | ((static_cast<std::uint32_t>(number) & 0xFF) << 24);
    }

    // The binding in use (null without one), and the form in which another sprite may share it.
    FSequenceBinding* ActiveBinding() const noexcept { return Binding.Get(); }
    FBindingLink ShareBinding() noexcept;
    void UseOwnBinding() noexcept;

  private:
    friend class FSpriteHandle;
    friend class FSpriteEngine;

    void SetStepBits(unsigned shift, std::uint32_t mask, std::uint32_t value) noexcept
    {
        StepFlags = (StepFlags & ~(mask << shift)) | ((value & mask) << shift);
    }

    Detail::FSpriteIdentity* Identity;
    // How many times the sprite stands in its engine's rebuild queue.
    std::uint32_t QueuedTimes = 0;
};

// What a save state keeps of a sprite, and brings back by replaying its program (FSpriteEngine::
// RestoreSprite).
struct FSpriteSnapshot
{
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int16_t Facing = 0;
    std::uint16_t DirectionIndex = 0;
    std::int16_t Animation = 0;
    std::int16_t DefaultAnimation = 0;
    std::uint16_t StepCount = 0;
    std::int32_t SavedSpeed = 0;
    std::int32_t SavedGravity = 0;
    std::int16_t ScaleX = 0, ScaleY = 0, ScaleZ = 0;
    std::int16_t Scale = 0;
    std::int16_t MotionUnit = 0;

    FSpriteSnapshot() = default;
    explicit FSpriteSnapshot(const FSprite& sprite);

    friend bool operator==(const FSpriteSnapshot&, const FSpriteSnapshot&) = default;
};

// The part class of a sprite kind: 0 for kinds 1, 4, 8 and 9 (no parts), 2 for 2, 7 and 15 (models),
// 1 for the others (frames of parts).
constexpr std::uint32_t SpriteKindClass(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
    case 4:
    case 8:
    case 9:
        return 0;
    case 2:
    case 7:
    case 15:
        return 2;
    default:
        return 1;
    }
}

} // namespace Varnoth
