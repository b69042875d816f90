#pragma once

// A sprite-engine host for tests: it answers with what the test set (a floor, bindings, a reference
// sprite, host points, a transform, writable data blocks), runs programs with the engine's own stepper
// when given the engine, and writes every call into a log, one line a call.

#include "core/graphics/SpriteEngine.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

class FRecordingSpriteHost : public ISpriteEngineHost
{
  public:
    // The engine whose own stepper runs programs (none: programs do not run).
    FSpriteEngine* Engine = nullptr;
    // Replaces the stepping when set.
    std::function<void(FSprite&)> Program;
    std::int16_t Floor = 0;
    std::int32_t FloorHint = 0;
    FSequenceBinding* KindFiveBinding = nullptr;
    FSequenceBinding* OtherBinding = nullptr;
    FSprite* Reference = nullptr;
    std::map<std::int32_t, FShortVector> Points;
    std::optional<FFixedTransform> Transform;
    std::map<const FSpriteFile*, FBytes> Writable;
    // Whether steps and floor queries are logged (they are many).
    bool LogSteps = false;

    std::vector<std::string> Log;

    void RunSpriteProgram(FSprite& sprite) override;
    void UpdateFloor(FSprite& sprite) override;
    FSequenceBinding* BindingForKind(std::uint32_t kind) override;
    void SetUpSpecialSprite(FSprite& sprite, std::uint32_t kind) override;
    FSprite* ReferenceSprite() override;
    std::optional<FShortVector> HostPoint(std::int32_t index, FSprite& sprite) override;
    const FFixedTransform* ReferenceTransform() override;
    void PlaySound(FSprite& sprite, std::uint8_t sound, bool ownBank) override;
    FBytes* WritableBlock(const FSpriteFile* file) override;
    void ModelColourChanged(FSprite& sprite) override;
};

// A listener that counts the events of each sprite.
class FCountingSpriteListener : public ISpriteListener
{
  public:
    std::map<const FSprite*, int> Events;
    std::function<void(FSprite&)> OnEvent;
    void AnimationEvent(FSprite& sprite) override;
};

// A task that counts its ticks and releases, and may run something at its tick.
class FCountingSpriteTask : public ISpriteTask
{
  public:
    int Ticks = 0;
    int Releases = 0;
    std::function<void()> OnTick;
    void Tick() override;
    void Release() override;
};

} // namespace Varnoth::Test
