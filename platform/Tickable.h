#pragma once

// An object that the engine ticks once a frame on the game thread, as the engine's tickable objects:
// its Tick is called with the frame's seconds whenever it answers that it is tickable.

namespace Varnoth::Platform
{

enum class ETickableTickType
{
    // Ticked while IsTickable answers true.
    Conditional,
    Always,
    Never,
};

class FTickableGameObject
{
  public:
    virtual ~FTickableGameObject() = default;

    virtual void Tick(float deltaSeconds) = 0;
    virtual bool IsTickable() const { return true; }
    virtual ETickableTickType GetTickableTickType() const { return ETickableTickType::Conditional; }
};

// Whether the ticker ticks the object this frame.
inline bool ShouldTick(const FTickableGameObject& object)
{
    switch (object.GetTickableTickType())
    {
    case ETickableTickType::Always:
        return true;
    case ETickableTickType::Conditional:
        return object.IsTickable();
    case ETickableTickType::Never:
        return false;
    }
    return false;
}

} // namespace Varnoth::Platform
