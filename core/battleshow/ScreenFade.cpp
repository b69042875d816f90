#include "core/battleshow/ScreenFade.h"

#include "core/base/ConsoleMath.h"
#include "core/battleshow/StageEffectHost.h"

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

namespace
{

// The tint's weight with `steps` half-steps to go: target + ((32 - 32 x steps) / total) x (target - start) /
// 32, the divisions truncating and the arithmetic wrapping at 32 bits. The share runs from near -32 (the
// start) to 0 (the target) as the steps count down to 1.
std::int16_t TintWeight(const FStageTint& tint, std::int32_t steps)
{
    const std::int32_t share = ConsoleDivide(Sub32(32, Mul32(32, steps)), tint.Total);
    return Wrap16(Add32(tint.Target, ConsoleDivide(Mul32(share, Sub32(tint.Target, tint.From)), 32)));
}

} // namespace

bool FStageTint::Start(std::int32_t target, std::int32_t duration, std::int32_t mode, std::int8_t red,
                       std::int8_t green, std::int8_t blue, FStageEffectChannels& records)
{
    const bool fresh = Active == 0;
    if (fresh)
    {
        for (FStageEffectChannel& record : records.Channels)
            record.Active = 0;
        Last = 0;
        Current = 0;
        From = 0;
    }
    else
        From = Current;
    Target = Wrap16(target);
    Mode = Wrap16(mode);
    Offsets = {red, green, blue};
    Active = 1;
    Total = Mul32(2, duration);
    Remaining = Total;
    // A duration whose doubled count wraps to 0 acts as 0.
    if (Total != 0)
    {
        Remaining = Sub32(Total, 1);
        Current = TintWeight(*this, Total);
    }
    else if (From == 0)
        Active = 0;
    return fresh;
}

void FStageTint::Step()
{
    if (!Active)
        return;
    if (Remaining > 0)
    {
        Current = TintWeight(*this, Remaining);
        --Remaining;
        return;
    }
    if (Current == 0)
        Active = 0;
}

void FStageTint::ToColourRecord(FStageEffectChannels& records)
{
    if (Current == Last)
        return;
    Last = Current;
    FStageEffectChannel& record = records.Channels[0];
    if (Mode < 0)
    {
        record.Active = 0;
        return;
    }
    records.Changed = 1;
    record.Mode = static_cast<std::uint8_t>(Mode & 0xFF);
    record.Active = 1;
    record.Factor = static_cast<std::uint8_t>(Sub32(32, Current) & 0xFF);
    record.RedOffset = Wrap8(Offsets[0]);
    record.GreenOffset = Wrap8(Offsets[1]);
    record.BlueOffset = Wrap8(Offsets[2]);
}

FStageTintTask::~FStageTintTask()
{
    if (Engine->HasTask(*this))
        Engine->RemoveTask(*this);
}

void FStageTintTask::Start(std::int32_t target, std::int32_t duration, std::int32_t mode, std::int8_t red,
                           std::int8_t green, std::int8_t blue)
{
    if (Tint.Start(target, duration, mode, red, green, blue, *Records) && Host != nullptr)
        Host->StartStageEffects();
    const bool joined = Engine->HasTask(*this);
    if (Tint.Active)
    {
        if (!joined)
            Engine->AddTask(*this, nullptr);
        return;
    }
    if (Host != nullptr)
        Host->StopStageEffects();
    if (joined)
        Engine->RemoveTask(*this);
}

void FStageTintTask::Tick()
{
    Tint.Step();
    if (Tint.Active)
        return;
    if (Host != nullptr)
        Host->StopStageEffects();
    Engine->RemoveTask(*this);
}

void FStageTintTask::Release()
{
    // The engine has already taken the entry out: the tint ends where it stands, and the stage's palette
    // effects that it started stop with it.
    const bool wasActive = Tint.Active != 0;
    Tint.Active = 0;
    if (wasActive && Host != nullptr)
        Host->StopStageEffects();
    Engine->RemoveTask(*this);
}

} // namespace Varnoth
