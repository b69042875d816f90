#pragma once

// The show's three effect movers, each driven as a sprite-engine task: the screen fade (a colour the whole
// picture blends toward), the screen shake (an offset added to the view) and the stage tint (a weight the
// stage's colours blend by, through the show's stage colour records). Each counts its steps in half-steps
// (twice the duration) and moves its value linearly from where it started to its target.

#include "core/battledraw/StagePalette.h"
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

struct FStageTint
{
    std::uint8_t Active = 0;
    std::int16_t From = 0;
    std::int16_t Target = 0;
    std::int16_t Last = 0;
    std::int16_t Current = 0;
    std::int16_t Mode = -1;                // negative: none
    std::array<std::int16_t, 3> Offsets{}; // red, green, blue, in eighths
    std::int32_t Total = 0;
    std::int32_t Remaining = 0;

    // Starts (or retargets) the tint toward the weight over the duration; true when it was not running.
    // A fresh start clears the records' active bytes.
    bool Start(std::int32_t target, std::int32_t duration, std::int32_t mode, std::int8_t red,
               std::int8_t green, std::int8_t blue, FStageEffectChannels& records);
    // One tick; with no step left a weight of 0 ends the tint.
    void Step();
    // The tint into the first stage colour record, only when its weight changed since the last call.
    void ToColourRecord(FStageEffectChannels& records);
};

class IStageEffectHost;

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

// The tint as an engine task: it tells the stage effect host when a tint starts and when it ends, and then
// leaves the engine.
class FStageTintTask final : public ISpriteTask
{
  public:
    FStageTintTask(FSpriteEngine& engine, FStageEffectChannels& records) : Engine(&engine), Records(&records)
    {
    }
    ~FStageTintTask() override;
    FStageTintTask(const FStageTintTask&) = delete;
    FStageTintTask& operator=(const FStageTintTask&) = delete;

    FStageTint Tint;
    IStageEffectHost* Host = nullptr; // the show, told when a tint starts and ends

    void Start(std::int32_t target, std::int32_t duration, std::int32_t mode, std::int8_t red,
               std::int8_t green, std::int8_t blue);
    void Tick() override;
    void Release() override;

  private:
    FSpriteEngine* Engine;
    FStageEffectChannels* Records;
};

} // namespace Varnoth
