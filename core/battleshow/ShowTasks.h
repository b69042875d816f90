#pragma once

// The show's own sprite-engine tasks that the show effects start: follow tasks (a sprite drawn as a strip
// of copies where it stands, under its group leader), drift tasks (a sprite drawn as waved rows) and
// shatter tasks (a sprite's model flying apart into its polygons). Each kind lives in a pool of the task
// lists: a free task is reused before a new one is made, and a task is destroyed only with the show. The
// draw pass finds a task of the engine's list in the pools and draws it.

#include "core/battledraw/BattleModelObject.h"
#include "core/battledraw/BattleScene.h"
#include "core/battledraw/SpriteObjectPackets.h"
#include "core/battleshow/BattleActorServices.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

class FShowTaskLists;

// The engine's fault value of a follow task whose group leader left the engine.
inline constexpr std::uint32_t FollowLeaderFault = 3598;

// Whether the sprite still stands in the engine's list with the identity it had (SpriteIdentity); false
// for null.
bool SpriteStillListed(const FSpriteEngine& engine, const FSprite* sprite, std::uint32_t identity) noexcept;

// A pooled task: free until started, free again when it ends or the engine releases it.
class FShowTask : public ISpriteTask
{
  public:
    explicit FShowTask(FShowTaskLists& lists) noexcept : Lists(&lists) {}
    void Release() override { Free = true; }

    FShowTaskLists* Lists;
    bool Free = true;
};

class FShowFollowTask final : public FShowTask
{
  public:
    using FShowTask::FShowTask;
    void Tick() override;
    // The strip the draw pass builds for the sprite this tick.
    FSpriteStripCommand StripCommand() const noexcept;

    FSpriteHandle Sprite;
    FSpriteHandle Leader;
    std::uint32_t LeaderIdentity = 0; // 0 without a leader
    std::int32_t Kind = 0;            // 4, 5 or 6
    std::array<std::int32_t, 3> Offset{};
    std::array<std::int32_t, 3> Start{}; // the sprite's starting position, kind 5 only
};

class FShowDriftTask final : public FShowTask
{
  public:
    using FShowTask::FShowTask;
    void Tick() override;
    // The waved rows the draw pass builds for the sprite this tick.
    FSpriteWaveCommand WaveCommand() const noexcept;

    FSpriteHandle Sprite;
    FSpriteHandle Leader;
    std::uint32_t LeaderIdentity = 0;
    std::int32_t Angle = 0;
    std::int32_t Speed = 0;
    std::array<std::int32_t, 4> Parameters{};
};

// One polygon of a shattered model.
struct FShatterPiece
{
    std::array<std::int16_t, 3> Spin{};
    std::array<std::int16_t, 3> SpinSpeed{};
    std::array<std::int32_t, 3> Position{}; // 16.16
    std::array<std::int32_t, 3> Velocity{};
    std::int32_t Gravity = 0;
    std::array<FShortVector, 4> Offsets{}; // from the centre; a triangle repeats its third
};

class FShowShatterTask final : public FShowTask
{
  public:
    using FShowTask::FShowTask;
    void Tick() override;
    // The pieces as one scene model under the caster's transform; its key is the task's serial number (its
    // low 27 bits), so that its draw group's code is 0x78000000 | serial.
    FBattleSceneModel SceneModel() const noexcept;

    FByteSpan ModelBytes; // the sprite's model file, borrowed from its sprite file
    std::uint64_t ModelAt = 0;
    FFixedTransform Caster;
    std::int32_t Lifetime = 0;
    std::uint32_t Serial = 0;
    std::vector<FShatterPiece> Pieces;
    std::vector<FModelPartRecord> Parts; // piece i's drawn part, kept in step with the piece
};

class FShowTaskLists
{
  public:
    FSpriteEngine* Engine = nullptr;
    std::uint32_t* Seed = nullptr; // the rules' random seed
    const FArctangentTable* ArctangentTable = nullptr;
    FBattleModelObject ModelReader; // the shatter's model read last
    std::uint32_t ShatterCounter = 0;
    std::vector<std::unique_ptr<FShowFollowTask>> Follows;
    std::vector<std::unique_ptr<FShowShatterTask>> Shatters;
    std::vector<std::unique_ptr<FShowDriftTask>> Drifts;

    bool StartFollow(FSprite& sprite, std::int32_t kind);
    // The record's first five words: gravity, base speed, speed range, spin range, lifetime.
    bool StartShatter(FSprite& sprite, const FFixedTransform& caster, const FShowEffectRecord& record,
                      FBattleScene& scene);
    bool StartDrift(FSprite& sprite, const FShowEffectRecord& record);
    bool CountLive() const noexcept;
    void ClearFlags() noexcept;
    // The live task of the pool that is this engine task, or null.
    FShowFollowTask* FindFollow(const ISpriteTask* task) noexcept;
    FShowShatterTask* FindShatter(const ISpriteTask* task) noexcept;
    FShowDriftTask* FindDrift(const ISpriteTask* task) noexcept;
    // The task's sprite while its leader is still in the engine's list as it was; else null and the
    // engine's fault (1, 3598).
    FSprite* CheckedSpriteOf(FShowFollowTask& task);
};

} // namespace Varnoth
