#pragma once

// Field states for tests and the doubles of what the field reaches through its narrow interfaces.

#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/EventScripts.h"
#include "core/state/GameState.h"
#include "tests/support/field/FakeActorModelSystem.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// A field state on the heap (the record is large), pointing at scripts parsed from a section around the
// bytecode with the given actor count, and with one script state and one actor record per actor.
struct FFieldStateFixture
{
    explicit FFieldStateFixture(const FBytes& bytecode = {}, std::uint32_t actors = 1);
    // Scripts with entries (actor, entry, offset) and unsigned variables (byte addresses); every thread
    // slot is free and the actors' records take part in the frame pass.
    FFieldStateFixture(std::uint32_t actors, const FBytes& bytecode,
                       const std::vector<FEventScriptEntry>& entries,
                       const std::vector<std::uint16_t>& unsignedVariables = {});
    // The state points at the fixture's own scripts.
    FFieldStateFixture(const FFieldStateFixture&) = delete;
    FFieldStateFixture& operator=(const FFieldStateFixture&) = delete;

    // The state takes the fixture's actor model system, walkmesh, game state, seed or arctangent table.
    FFieldStateFixture& WithModels();
    FFieldStateFixture& WithWalkmesh(FWalkmesh walkmesh);
    FFieldStateFixture& WithGameState();
    FFieldStateFixture& WithSeed(std::uint32_t seed);
    FFieldStateFixture& WithArctangentTable();

    // Every actor's record takes part in the frame pass (a flag of bits 8 to 11).
    void MakeActorsRun();

    FEventScripts Scripts;
    std::unique_ptr<FFieldState> State;
    FFakeActorModelSystem Models;
    FWalkmesh Walkmesh;
    FGameState Game;
    std::uint32_t Seed = 0;
    FArctangentTable Arctangent{};
};

// The gears' models module with a fault text of the test's choosing; counts its destruction.
class FFakeGearModels : public IFieldGearModels
{
  public:
    explicit FFakeGearModels(std::string fault = {}, int* destroyed = nullptr)
        : Fault(std::move(fault)), Destroyed(destroyed)
    {
    }
    ~FFakeGearModels() override
    {
        if (Destroyed != nullptr)
            ++*Destroyed;
    }
    std::string_view FaultText() const noexcept override { return Fault; }
    // Records each animation played; refuses slots past nine, free slots and every play while Refuse is
    // set.
    bool PlayAnimation(std::int32_t slot, std::int32_t animation) override
    {
        Played.push_back({slot, animation});
        return !Refuse && slot >= 0 && slot < 10 && Slots[static_cast<std::size_t>(slot)].has_value();
    }
    // A loaded slot's bone b (below Bones) is BoneMatrix with the translation (slot, bone, 0).
    std::optional<FFixedTransform> GetBoneMatrix(std::int32_t slot, std::int32_t bone) const override
    {
        if (slot < 0 || slot >= 10 || !Slots[static_cast<std::size_t>(slot)] || bone < 0 || bone >= Bones)
            return std::nullopt;
        FFixedTransform transform;
        transform.Matrix = BoneMatrix;
        transform.Translation = {slot, bone, 0};
        return transform;
    }
    std::optional<FFieldGearSlotModel> SlotModel(std::int32_t slot) const override
    {
        if (slot < 0 || slot >= 10)
            return std::nullopt;
        return Slots[static_cast<std::size_t>(slot)];
    }
    std::vector<FModelLightSlot> LightSlots() const override { return Lights; }
    // Counts the call (also in *FreedAllInto when set, which outlives the module) and frees every slot.
    void FreeAllModels() override
    {
        ++FreedAll;
        if (FreedAllInto != nullptr)
            ++*FreedAllInto;
        Slots.fill(std::nullopt);
    }
    std::int32_t ChangeCounter() const noexcept override { return Changes; }

    std::string Fault;
    std::vector<FModelLightSlot> Lights = std::vector<FModelLightSlot>(10); // what the light search reads
    std::array<std::optional<FFieldGearSlotModel>, 10> Slots{}; // the loaded slots
    std::int32_t Bones = 8;                                      // bones of every loaded model
    std::array<std::int16_t, 9> BoneMatrix{};                    // the rotation of every bone
    bool Refuse = false;
    std::int32_t FreedAll = 0;   // calls of FreeAllModels
    int* FreedAllInto = nullptr; // counts them too when set
    std::int32_t Changes = 0;    // what ChangeCounter answers
    struct FPlay
    {
        std::int32_t Slot = 0;
        std::int32_t Animation = 0;
        friend bool operator==(const FPlay&, const FPlay&) = default;
    };
    std::vector<FPlay> Played;

  private:
    int* Destroyed;
};

// A loaded gear model that counts its destruction.
class FFakeGearModel : public IFieldGearModel
{
  public:
    explicit FFakeGearModel(int* destroyed = nullptr) : Destroyed(destroyed) {}
    ~FFakeGearModel() override
    {
        if (Destroyed != nullptr)
            ++*Destroyed;
    }

  private:
    int* Destroyed;
};

} // namespace Varnoth::Test
