#pragma once

// Field states for tests and the doubles of what the field reaches through its narrow interfaces.

#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/EventScripts.h"
#include "core/state/GameState.h"
#include "tests/support/field/FakeActorModelSystem.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
    void ClearPendingUploads() override
    {
        ++UploadClears;
        Calls.push_back("clear uploads");
    }
    void SetInUse(bool inUse) override
    {
        InUse = inUse;
        Calls.push_back(inUse ? "in use" : "not in use");
    }
    std::int32_t UploadClears = 0;
    bool InUse = false;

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

    // The gear opcodes' operations. Each call is logged in Calls ("free 2", "light", "place 2", "fail");
    // the placing operations write Records only for a loaded slot, as the module ignores free ones.
    void FreeModel(std::int32_t slot) override
    {
        Calls.push_back("free " + std::to_string(slot));
        if (slot >= 0 && slot < 10)
            Slots[static_cast<std::size_t>(slot)].reset();
    }
    // Records the placing; with PlaceFailure set answers it, else loads the slot (a placed model keeps the
    // record the test gave its slot).
    FOptionalError PlaceModel(std::int32_t slot, IFieldGearModel& files, std::uint64_t texturePlace) override
    {
        Calls.push_back("place " + std::to_string(slot));
        Placed.push_back({slot, &files, texturePlace});
        if (PlaceFailure)
            return FError(*PlaceFailure);
        if (slot >= 0 && slot < 10 && !Slots[static_cast<std::size_t>(slot)])
            Slots[static_cast<std::size_t>(slot)] = FFieldGearSlotModel{};
        return std::nullopt;
    }
    // Every text is kept in Failures; the first of a module without a fault becomes its fault text.
    void Fail(std::string_view text) override
    {
        Calls.push_back("fail");
        Failures.emplace_back(text);
        if (Fault.empty())
            Fault = "the gears' models: " + std::string(text);
    }
    void SetSceneLighting(const FGearSlotLightingBlock& lighting) override
    {
        Calls.push_back("light");
        Lighting = lighting;
    }
    void ClearShownOnActor(std::int32_t slot) override
    {
        if (FSlotRecord* record = LoadedRecord(slot))
            record->ShownOnActor = 0;
    }
    std::int16_t ReplacePlacingValue(std::int32_t slot, std::int16_t value) override
    {
        FSlotRecord* record = LoadedRecord(slot);
        if (record == nullptr)
            return 0;
        const std::int16_t held = record->PlacingValue;
        record->PlacingValue = value;
        return held;
    }
    void SetBaseHeight(std::int32_t slot, std::int16_t height) override
    {
        if (FSlotRecord* record = LoadedRecord(slot))
            record->BaseHeight = height;
    }
    void SetInstancePosition(std::int32_t slot, std::int32_t x, std::int32_t z) override
    {
        if (FSlotRecord* record = LoadedRecord(slot))
        {
            record->InstanceX = x;
            record->InstanceZ = z;
        }
    }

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

    // What the placing writes of a slot's model; ShownOnActor starts set so that its clearing shows.
    struct FSlotRecord
    {
        std::uint8_t ShownOnActor = 1;
        std::int16_t PlacingValue = 0;
        std::int16_t BaseHeight = 0;
        std::int32_t InstanceX = 0;
        std::int32_t InstanceZ = 0;
        friend bool operator==(const FSlotRecord&, const FSlotRecord&) = default;
    };
    std::array<FSlotRecord, 10> Records{};
    struct FPlace
    {
        std::int32_t Slot = 0;
        const IFieldGearModel* Files = nullptr;
        std::uint64_t TexturePlace = 0;
        friend bool operator==(const FPlace&, const FPlace&) = default;
    };
    std::vector<FPlace> Placed;
    std::optional<std::string> PlaceFailure; // the error text every placing answers when set
    std::vector<std::string> Failures;       // the texts given to Fail, in order
    FGearSlotLightingBlock Lighting;         // the last lighting record copied in
    std::vector<std::string> Calls;

  private:
    FSlotRecord* LoadedRecord(std::int32_t slot)
    {
        if (slot < 0 || slot >= 10 || !Slots[static_cast<std::size_t>(slot)])
            return nullptr;
        return &Records[static_cast<std::size_t>(slot)];
    }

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

    std::int32_t Number = -1; // the gear model the fake loader read it as

  private:
    int* Destroyed;
};

// The gear loader: each read records the number asked for and gives a new FFakeGearModel of that number,
// or the error text Failure when it is set.
class FFakeGearSource : public IFieldGearSource
{
  public:
    TResult<std::unique_ptr<IFieldGearModel>> LoadModel(std::int32_t model) override
    {
        Requests.push_back(model);
        if (Failure)
            return FError(*Failure);
        auto files = std::make_unique<FFakeGearModel>(Destroyed);
        files->Number = model;
        Made.push_back(files.get());
        return std::unique_ptr<IFieldGearModel>(std::move(files));
    }

    std::optional<std::string> Failure;
    std::vector<std::int32_t> Requests;
    std::vector<const FFakeGearModel*> Made; // the models it gave, in order
    int* Destroyed = nullptr;                // counts the destruction of the models it gives when set
};

// The disc's files as the field reads them: the files set here, each read recorded; a file not set is a
// failed read.
class FFakeFieldFileReader : public IFieldFileReader
{
  public:
    bool ReadFile(std::int32_t directory, std::int32_t file, std::vector<std::uint8_t>& bytes) override
    {
        Reads.push_back({directory, file});
        const auto found = Files.find({directory, file});
        if (found == Files.end())
            return false;
        bytes = found->second;
        return true;
    }

    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> Files; // (directory, file)
    std::vector<std::pair<std::int32_t, std::int32_t>> Reads;
};

} // namespace Varnoth::Test
