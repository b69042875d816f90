#pragma once

// Two of the show's effect movers, each driven as a sprite-engine task: the screen fade (a colour the
// whole picture blends toward) and the screen shake (an offset added to the view). Each counts its steps
// in half-steps (twice the duration) and moves its value linearly from where it started to its target.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FScreenFade
{
    std::uint8_t Active = 0;
    std::uint8_t BlendMode = 0;
    std::array<std::uint8_t, 3> Target{}; // red, green, blue
    std::array<std::uint8_t, 3> From{};
    std::array<std::uint8_t, 3> Current{};
    std::int32_t Total = 0;
    std::int32_t Remaining = 0;
    std::uint8_t Lock = 0; // a locked fade ignores starts
    std::uint8_t Flag = 0;

    // Starts (or retargets) the fade toward the colour over the duration in ticks; nothing while locked.
    void Start(std::int32_t duration, std::uint8_t mode, std::uint8_t red, std::uint8_t green,
               std::uint8_t blue, std::uint8_t flag);
    // One tick; at the end the colour holds the target, and a black target ends the fade.
    void Step();
};

struct FScreenShake
{
    std::uint8_t Active = 0;
    FShortVector Current;
    FShortVector From;
    FShortVector Target;
    std::int32_t FrameCounter = 0;
    std::int32_t Remaining = 0;
    std::int32_t Total = 0;
    FShortVector Output; // the current amplitude, its sign changing every two frames

    // Starts (or retargets) the shake toward the amplitude over the duration in ticks.
    void Start(const FShortVector& amplitude, std::int32_t duration);
    // One tick; the shake ends once its amplitude has come to rest at 0.
    void Step();
};

// The fade as an engine task: it joins the engine without counting as a busy task and leaves it when the
// fade ends.
class FScreenFadeTask final : public ISpriteTask
{
  public:
    explicit FScreenFadeTask(FSpriteEngine& engine) : Engine(&engine) {}
    ~FScreenFadeTask() override;
    FScreenFadeTask(const FScreenFadeTask&) = delete;
    FScreenFadeTask& operator=(const FScreenFadeTask&) = delete;

    FScreenFade Fade;

    void Start(std::int32_t duration, std::uint8_t mode, std::uint8_t red, std::uint8_t green,
               std::uint8_t blue, std::uint8_t flag);
    void Tick() override;
    void Release() override;

  private:
    FSpriteEngine* Engine;
};

// The shake as an engine task: it counts as a busy task and leaves the engine when the shake ends.
class FScreenShakeTask final : public ISpriteTask
{
  public:
    explicit FScreenShakeTask(FSpriteEngine& engine) : Engine(&engine) {}
    ~FScreenShakeTask() override;
    FScreenShakeTask(const FScreenShakeTask&) = delete;
    FScreenShakeTask& operator=(const FScreenShakeTask&) = delete;

    FScreenShake Shake;

    void Start(const FShortVector& amplitude, std::int32_t duration);
    void Tick() override;
    void Release() override;

  private:
    FSpriteEngine* Engine;
};

} // namespace Varnoth
