#include "core/battleshow/ScreenFade.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The value between start and target with `remaining` of `total` half-steps left: target minus the
// distance scaled by the whole steps left, the product held to 16 bits and the division truncating.
// `total` is even and nonzero.
std::int64_t Interpolate(std::int32_t start, std::int32_t target, std::int32_t remaining, std::int32_t total)
{
    const std::int64_t product =
        std::clamp<std::int64_t>(std::int64_t{target - start} * (remaining / 2), -32768, 32767);
    return target - product / (total / 2);
}

std::uint8_t ToByte(std::int64_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::int16_t Negate16(std::int16_t value)
{
    return Wrap16(-std::int64_t{value});
}

} // namespace

void FScreenFade::Start(std::int32_t duration, std::uint8_t mode, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue, std::uint8_t flag)
{
    if (Lock)
        return;
    From = Active ? Current : std::array<std::uint8_t, 3>{};
    BlendMode = mode;
    Flag = flag;
    Target = {red, green, blue};
    Active = 1;
    Total = Mul32(2, duration);
    Remaining = Total;
    // A duration whose doubled count wraps to 0 acts as 0.
    if (Total == 0)
    {
        Current = Target;
        if (Target == std::array<std::uint8_t, 3>{})
            Active = 0;
        return;
    }
    Remaining = Sub32(Total, 1);
    for (std::size_t i = 0; i < Current.size(); ++i)
        Current[i] = ToByte(Interpolate(From[i], Target[i], Remaining, Total));
}

void FScreenFade::Step()
{
    if (!Active)
        return;
    if (Remaining > 0)
    {
        --Remaining;
        for (std::size_t i = 0; i < Current.size(); ++i)
            Current[i] = ToByte(Interpolate(From[i], Target[i], Remaining, Total));
        return;
    }
    Current = Target;
    if (Target == std::array<std::uint8_t, 3>{})
        Active = 0;
}

namespace
{

FShortVector InterpolateVector(const FShortVector& start, const FShortVector& target, std::int32_t remaining,
                               std::int32_t total)
{
    return {Wrap16(Interpolate(start.X, target.X, remaining, total)),
            Wrap16(Interpolate(start.Y, target.Y, remaining, total)),
            Wrap16(Interpolate(start.Z, target.Z, remaining, total))};
}

// After the start and each step: the next frame, its output (negated on two frames of every four) and
// the end once the amplitude has come to rest at 0.
void AdvanceFrame(FScreenShake& shake)
{
    shake.FrameCounter = Add32(shake.FrameCounter, 1);
    const FShortVector& amplitude = shake.Current;
    shake.Output = amplitude;
    if (shake.FrameCounter & 2)
        shake.Output = {Negate16(amplitude.X), Negate16(amplitude.Y), Negate16(amplitude.Z)};
    if (amplitude.X == 0 && amplitude.Y == 0 && shake.Remaining == 0 && amplitude.Z == 0)
        shake.Active = 0;
}

} // namespace

void FScreenShake::Start(const FShortVector& amplitude, std::int32_t duration)
{
    if (Active)
        From = Current;
    else
    {
        From = {};
        FrameCounter = 0;
    }
    Target = amplitude;
    Active = 1;
    Total = Mul32(2, duration);
    Remaining = Total;
    if (Total == 0)
        Current = Target;
    else
    {
        Remaining = Sub32(Total, 1);
        Current = InterpolateVector(From, Target, Remaining, Total);
    }
    AdvanceFrame(*this);
}

void FScreenShake::Step()
{
    if (!Active)
        return;
    if (Remaining > 0)
    {
        --Remaining;
        Current = InterpolateVector(From, Target, Remaining, Total);
    }
    else
        Current = Target;
    AdvanceFrame(*this);
}

FScreenFadeTask::~FScreenFadeTask()
{
    if (Engine->HasTask(*this))
        Engine->RemoveTask(*this);
}

void FScreenFadeTask::Start(std::int32_t duration, std::uint8_t mode, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue, std::uint8_t flag)
{
    Fade.Start(duration, mode, red, green, blue, flag);
    const bool joined = Engine->HasTask(*this);
    if (Fade.Active && !joined)
    {
        // In the engine's tick order, but never among the tasks the engine waits for.
        Engine->AddTask(*this, nullptr);
        Engine->DeactivateTask(*this);
    }
    else if (!Fade.Active && joined)
        Engine->RemoveTask(*this);
}

void FScreenFadeTask::Tick()
{
    Fade.Step();
    if (!Fade.Active)
        Engine->RemoveTask(*this);
}

void FScreenFadeTask::Release()
{
    // The engine has already taken the entry out: the fade ends where it stands.
    Fade.Active = 0;
    Engine->RemoveTask(*this);
}

FScreenShakeTask::~FScreenShakeTask()
{
    if (Engine->HasTask(*this))
        Engine->RemoveTask(*this);
}

void FScreenShakeTask::Start(const FShortVector& amplitude, std::int32_t duration)
{
    Shake.Start(amplitude, duration);
    const bool joined = Engine->HasTask(*this);
    if (Shake.Active && !joined)
        Engine->AddTask(*this, nullptr);
    else if (!Shake.Active && joined)
        Engine->RemoveTask(*this);
}

void FScreenShakeTask::Tick()
{
    Shake.Step();
    if (!Shake.Active)
        Engine->RemoveTask(*this);
}

void FScreenShakeTask::Release()
{
    // The engine has already taken the entry out: the shake ends and the view comes to rest.
    Shake.Active = 0;
    Shake.Current = {};
    Shake.Output = {};
    Engine->RemoveTask(*this);
}

bool FStageTint::Start(std::int32_t, std::int32_t, std::int32_t, std::int8_t, std::int8_t, std::int8_t,
                       FStageEffectChannels&)
{
    return false;
}

void FStageTint::Step() {}
void FStageTint::ToColourRecord(FStageEffectChannels&) {}

FStageTintTask::~FStageTintTask() = default;

void FStageTintTask::Start(std::int32_t, std::int32_t, std::int32_t, std::int8_t, std::int8_t, std::int8_t) {}
void FStageTintTask::Tick() {}
void FStageTintTask::Release() {}

} // namespace Varnoth
