// Sprites made by programs and by owners: spawns from animation records, animation sprites at a point,
// and the set-up of the special kinds.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth
{

using namespace SpriteDetail;

namespace
{

// The kind of a sprite spawned from a record: bits 0-2 of the record's flags, plus 8 for bit 6.
std::uint32_t RecordKind(const FSpriteFile& file, std::uint64_t record)
{
    // The flags are the record's second byte. 0x40 gives kind 8 and 0x45 gives 5 + 8 = 13, so the
    // result lies within 0-15.
    const std::uint8_t flags = file.U8(record + 1);
    return (flags & 7u) + ((flags & 0x40) ? 8u : 0u);
}

// Keeps the engine's NewEntriesActive and puts it back when a spawn returns.
class FEntriesActiveScope
{
  public:
    // The value is kept before the spawn changes it, and the destructor restores it on every way
    // out, the early returns included. It holds a reference, so the flag must outlive the scope.
    explicit FEntriesActiveScope(std::uint8_t& flag) : Flag(flag), Kept(flag) {}
    ~FEntriesActiveScope() { Flag = Kept; }

  private:
    std::uint8_t& Flag;
    std::uint8_t Kept;
};

} // namespace

// Uses Host without a test for kinds 5 and 6, so callers must first refuse kinds from 5 up when
// there is no host, as both spawns below do.
FBindingLink FSpriteEngine::SpawnBinding(std::uint32_t kind, const FBindingLink& binding)
{
    // Frames of kinds 5 and 6 come through the host's binding.
    if (SpriteKindClass(kind) == 1 && (kind == 5 || kind == 6))
        return FBindingLink{Host->BindingForKind(kind), FSpriteHandle(), false};
    return binding;
}

// Sets the starting values shared by both kinds of spawn; callers run it first and then overwrite
// some of them, such as AnimFlags. The binding must be stored before ActiveBinding is asked, since
// the part limit comes from that binding's file.
void FSpriteEngine::StartSpawn(FSprite& child, std::uint32_t kind, const FBindingLink& binding)
{
    const std::uint32_t partClass = SpriteKindClass(kind);
    child.OwnerGroup |= SpriteOwnerGroup::Spawned;
    child.PrimitiveCode = 0x2D;
    child.AnimFlags = SpriteAnimFlags::NormalSpeed;
    child.Binding = binding;
    child.HasRotation = partClass != 0;
    const FSequenceBinding* use = child.ActiveBinding();
    child.PartCapacity = partClass == 1 ? FileOrEmpty(use != nullptr ? use->File : nullptr).PartLimit() : 0;
}

FSprite* FSpriteEngine::SpawnFromCommand(FSprite& parent, const FSpriteFile* file, std::uint32_t record,
                                         const FBindingLink& binding)
{
    const FEntriesActiveScope active(NewEntriesActive);
    if (parent.ReleaseFlags & SpriteReleaseFlags::SpawnInactive)
        NewEntriesActive = 0;
    // Set before the checks below, so the parent keeps this mark even when no child is made.
    parent.ReleaseFlags |= SpriteReleaseFlags::HasSpawned;

    std::uint32_t kind = RecordKind(FileOrEmpty(file), record);
    // Kind 3 means the parent's own kind. It is resolved before the host test because the parent's
    // kind may itself be one that needs the host.
    if (kind == 3)
        kind = parent.Kind();
    if (kind >= 5 && Host == nullptr)
    {
        SetFault(SpriteFault::Unsupported, SpriteFaultValue::Spawn);
        return nullptr;
    }
    const std::uint32_t partClass = SpriteKindClass(kind);
    const FBindingLink use = SpawnBinding(kind, binding);
    // A detached parent is not passed on here, yet it is still stored as the child's Parent below
    // and its settings are still copied.
    FSprite* child = CreateChild(parent.TaskDetached ? nullptr : &parent);
    if (child == nullptr)
        return nullptr;
    StartSpawn(*child, kind, use);

    child->BuildFlags = (parent.BuildFlags & 0x41F00u) | (kind << SpriteBuildFlags::KindShift);
    // The mask leaves out the parent's low three bits, so the child's class comes from its own
    // kind.
    child->Flags = partClass | (parent.Flags & 0xFF18u) | SpriteFlags::FreeMotion;
    child->Speed = parent.Speed;
    child->MoveDirection = parent.MoveDirection;
    child->Scale = parent.Scale;
    child->Frame = parent.Frame;
    // Both bits pass down, so the child's own spawns follow the same rules. HasSpawned is left
    // out, as the child has spawned nothing yet.
    child->ReleaseFlags =
        parent.ReleaseFlags & (SpriteReleaseFlags::SpawnInactive | SpriteReleaseFlags::SpawnSizeFactor);
    if (parent.ReleaseFlags & SpriteReleaseFlags::SpawnSizeFactor)
    {
        child->SizeFactor = parent.SizeFactor;
        SetOffsetShift(*child, 3);
    }
    child->StepFlags = parent.StepFlags & SpriteStepFlags::Inherited;
    // Replaces the value from StartSpawn; bits 3-5 of the parent's flags are not taken over.
    child->AnimFlags = parent.AnimFlags & 0x7FFC7u;
    // Points at the parent's source if it has one, otherwise at the parent, so a line of spawns
    // shares one source instead of forming a chain.
    if ((parent.StepFlags & SpriteStepFlags::NoHost) == 0)
        child->PaletteSource = parent.PaletteSource ? parent.PaletteSource : FSpriteHandle(&parent);
    child->Parent = &parent;
    child->File = parent.File;
    child->OwnFile = parent.OwnFile;
    child->Link = parent.Link;
    child->MotionUnit = parent.MotionUnit;
    child->SoundBank = parent.SoundBank;
    child->FloorHint = parent.FloorHint;
    // Only the low byte of the animation number fits: 300 is kept as 44.
    child->FlagRegister = static_cast<std::uint8_t>(parent.AnimationNumber());
    child->X = parent.X;
    child->Y = parent.Y;
    child->Z = parent.Z;
    child->SpeedX = parent.SpeedX;
    child->SpeedY = parent.SpeedY;
    child->SpeedZ = parent.SpeedZ;
    if (partClass != 0)
    {
        child->RotationX = parent.RotationX;
        child->RotationY = parent.RotationY;
        child->RotationZ = parent.RotationZ;
        child->ScaleX = parent.ScaleX;
        child->ScaleY = parent.ScaleY;
        child->ScaleZ = parent.ScaleZ;
    }
    // The result is read back through a handle taken before the animation is bound, not from the
    // raw pointer.
    const FSpriteHandle made = child;
    BindAnimation(*child, file, record);
    EnterSpecialKind(*child);
    return made.Get();
}

FSprite* FSpriteEngine::SpawnAnimationSprite(FSequenceBinding* binding, std::int32_t animation,
                                             const FLongVector& point)
{
    const FSpriteFile* file = binding != nullptr ? binding->File : nullptr;
    const FSpriteFile& bytes = FileOrEmpty(file);
    const std::int64_t table = binding != nullptr ? binding->AnimationTable : 0;
    // The entries follow a two-byte head: with the table at 100, animation 3 has its entry at 108.
    // The sum is 64-bit so that a large number fails the size test instead of wrapping.
    const std::int64_t entry = table + 2 + 2 * std::int64_t{animation};
    if (animation < 0 || static_cast<std::int64_t>(bytes.Size()) < entry + 2)
    {
        SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(entry));
        return nullptr;
    }
    // The entry counts from the table's start, not the file's: table 100 and entry value 40 put
    // the record at 140.
    const std::uint64_t record =
        static_cast<std::uint64_t>(table) + bytes.U16(static_cast<std::uint64_t>(entry));
    if (bytes.Size() < record + 4)
    {
        SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(record));
        return nullptr;
    }
    const std::uint32_t kind = RecordKind(bytes, record);
    // Kind 3 takes its kind from a parent, and there is none here.
    if (kind == 3 || (kind >= 5 && Host == nullptr))
    {
        SetFault(SpriteFault::Unsupported, SpriteFaultValue::Spawn);
        return nullptr;
    }
    const FBindingLink use = SpawnBinding(kind, FBindingLink{binding, FSpriteHandle(), false});
    FSprite* child = CreateChild(nullptr);
    if (child == nullptr)
        return nullptr;
    StartSpawn(*child, kind, use);
    // Flags and BuildFlags start from the kind alone; the reference sprite's bits are added to
    // them below, so these lines must come first.
    child->Flags = SpriteKindClass(kind);
    child->BuildFlags = kind << SpriteBuildFlags::KindShift;
    const FSpriteHandle made = child;
    if (Host != nullptr)
    {
        // Animation sprites take their settings from the host's reference sprite.
        if (FSprite* reference = Host->ReferenceSprite(); reference != nullptr && made)
        {
            child->Link = reference->Link;
            child->Speed = reference->Speed;
            child->MoveDirection = reference->MoveDirection;
            child->Scale = reference->Scale;
            child->BuildFlags |= reference->BuildFlags & 0x1F00u;
            child->Flags |= (reference->Flags & 0xFF18u) | SpriteFlags::FreeMotion;
            child->AnimFlags = reference->AnimFlags & 0x7FF87u;
            child->StepFlags = reference->StepFlags & SpriteStepFlags::Inherited;
            child->PaletteSource =
                reference->PaletteSource ? reference->PaletteSource : FSpriteHandle(reference);
            child->SoundBank = reference->SoundBank;
            child->FlagRegister = static_cast<std::uint8_t>(reference->AnimationNumber());
        }
    }
    // Asked again outside the block, so that nothing more is written through the raw pointer once
    // the handle is empty.
    if (!made)
        return nullptr;
    child->MotionUnit = DefaultScale;
    // Positions hold whole units in the upper 16 bits: a point at 5 is stored as 327680.
    child->X = ShiftLeft32(point.X, 16);
    child->Y = ShiftLeft32(point.Y, 16);
    child->Z = ShiftLeft32(point.Z, 16);
    BindAnimation(*child, file, static_cast<std::uint32_t>(record));
    // Runs after the binding so that the frame and primitive code of the special kinds have the
    // last word over the values set before.
    EnterSpecialKind(*child);
    return made.Get();
}

void FSpriteEngine::EnterSpecialKind(FSprite& sprite)
{
    switch (sprite.Kind())
    {
    case 7: // a model counted every tick
        sprite.Counted = 1;
        break;
    case 8: // a dot
        sprite.Frame = 1;
        sprite.PrimitiveCode = 0x68;
        break;
    case 9: // a rectangle
        sprite.Frame = 1;
        sprite.PrimitiveCode = 0x60;
        sprite.HeightTop = 3;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        if (Host != nullptr)
            Host->SetUpSpecialSprite(sprite, sprite.Kind());
        break;
    default:
        break;
    }
}

} // namespace Varnoth
