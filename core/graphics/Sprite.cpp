/*
 * Keeps sprite links valid across the lives of a sprite, and lends one sprite's file binding to
 * another. A sprite and the handles to it share one heap identity, whose reference count includes
 * a share for the sprite itself, so the identity outlives the sprite until the last handle lets
 * go. A handle stores the generation it was made in and reaches the sprite only while the identity
 * still has that number.
 */
#include "core/graphics/Sprite.h"

#include <utility>

namespace Varnoth
{
namespace
{

void Retain(Detail::FSpriteIdentity* identity) noexcept
{
    if (identity != nullptr)
        ++identity->References;
}

void Drop(Detail::FSpriteIdentity* identity) noexcept
{
    if (identity != nullptr && --identity->References == 0)
        delete identity;
}

} // namespace

FSpriteHandle::FSpriteHandle(FSprite* sprite) noexcept
{
    if (sprite == nullptr)
        return;
    Identity = sprite->Identity;
    Generation = Identity->Generation;
    Retain(Identity);
}

FSpriteHandle::FSpriteHandle(const FSpriteHandle& other) noexcept
    : Identity(other.Identity), Generation(other.Generation)
{
    Retain(Identity);
}

FSpriteHandle::FSpriteHandle(FSpriteHandle&& other) noexcept
    : Identity(std::exchange(other.Identity, nullptr)), Generation(other.Generation)
{
}

FSpriteHandle& FSpriteHandle::operator=(const FSpriteHandle& other) noexcept
{
    if (this != &other)
    {
        Retain(other.Identity);
        Drop(Identity);
        Identity = other.Identity;
        Generation = other.Generation;
    }
    return *this;
}

FSpriteHandle& FSpriteHandle::operator=(FSpriteHandle&& other) noexcept
{
    if (this != &other)
    {
        Drop(Identity);
        Identity = std::exchange(other.Identity, nullptr);
        Generation = other.Generation;
    }
    return *this;
}

FSpriteHandle::~FSpriteHandle()
{
    Drop(Identity);
}

void FSpriteHandle::Reset() noexcept
{
    Drop(Identity);
    Identity = nullptr;
    Generation = 0;
}

FSprite::FSprite() : Identity(new Detail::FSpriteIdentity{this, 0, 1}) {}

FSprite::~FSprite()
{
    // Handles held elsewhere (and the sprite's own links, destroyed after this body) read null from now.
    Identity->Object = nullptr;
    ++Identity->Generation;
    // Gives up the sprite's own share; with no handle left this deletes the identity, so nothing
    // may read it afterwards.
    Drop(Identity);
}

void FSprite::ResetFields()
{
    static const FSpriteData constructed;
    // Assigns the base part only, so the identity stays and existing handles still reach the
    // sprite. Binding becomes empty too: ActiveBinding returns null until a binding is set again.
    static_cast<FSpriteData&>(*this) = constructed;
}

std::uint32_t FSprite::GroupId() const noexcept
{
    const FSprite* leader = Leader.Get();
    return leader != nullptr ? leader->MadeGroupId & SpriteOwnerGroup::GroupMask : 0;
}

FBindingLink FSprite::ShareBinding() noexcept
{
    // A link to this sprite's own binding gets a handle, so the borrower reads null once this life
    // ends. A borrowed binding is passed on as it is, still tied to its first holder.
    if (Binding.Target == &OwnBinding && !Binding.HeldBySprite)
        return FBindingLink{&OwnBinding, Handle(), true};
    return Binding;
}

void FSprite::UseOwnBinding() noexcept
{
    Binding = FBindingLink{&OwnBinding, FSpriteHandle(), false};
}

FSpriteSnapshot::FSpriteSnapshot(const FSprite& sprite)
    : X(sprite.X), Y(sprite.Y), Z(sprite.Z), Facing(sprite.Facing),
      DirectionIndex(static_cast<std::uint16_t>(sprite.DirectionIndex())),
      Animation(static_cast<std::int16_t>(sprite.AnimationNumber())),
      DefaultAnimation(static_cast<std::int16_t>(sprite.DefaultAnimation())),
      StepCount(static_cast<std::uint16_t>(sprite.StepCount())), SavedSpeed(sprite.SavedSpeed),
      SavedGravity(sprite.SavedGravity), ScaleX(sprite.ScaleX), ScaleY(sprite.ScaleY), ScaleZ(sprite.ScaleZ),
      Scale(sprite.Scale), MotionUnit(sprite.MotionUnit)
{
}

} // namespace Varnoth
