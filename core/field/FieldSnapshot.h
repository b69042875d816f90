#pragma once

// The field saved whole for a battle, an arena bout or a save state: what the return from a battle puts
// back to rebuild the map as it was (every script actor's rotation, sprite and script state, the
// walkmesh's attribute words, the variables, the camera, the screen's colours, fog, backdrop, lights,
// fades and wave, the encounter schedule and the play values after it). One plain value, copied and
// moved whole; the session keeps one and the next-program request holds one (FHeldFieldSnapshot) that
// save states carry.
//
// In a save state every member is written at its own width in the order below, packed, little-endian,
// one-byte truth values written 0 or 1. The fixed part takes FieldSnapshotFixedBytes, each actor
// FieldActorSaveBytes and each attribute word 4; the actor script states are written as their 452 bytes.

#include "core/field/FieldCamera.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"
#include "core/kernel/ProgramRequest.h"
#include "core/kernel/StateCoding.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{

// One script actor as the snapshot keeps it.
struct FFieldActorSave
{
    FShortVector Rotation;       // the actor record's
    std::uint16_t KindFlags = 0; // the actor record's
    FSpriteSnapshot Sprite;
    FFieldActorScript Script;

    friend bool operator==(const FFieldActorSave&, const FFieldActorSave&) = default;
};

// The members of the field screen that the snapshot copies.
struct FFieldSnapshotScreen
{
    std::array<std::uint8_t, 3> ClearColour{};
    std::uint16_t Word12 = 0;
    std::uint8_t FogOn = 0;
    std::array<std::uint8_t, 6> FogColours{};
    std::int16_t FogNear = 0;
    std::int16_t FogFar = 0;
    FBackdropSettings Backdrop;
    FModelLightSetup Light;
    std::array<FFieldPointLight, 3> PointLights{};
    std::uint8_t SceneryScrollMode = 0;
    FShortVector SceneryScroll;
    FLongVector SceneryScrollTotal;
    std::array<FFieldFade, 2> Fades{};
    FScreenWave Wave;

    friend bool operator==(const FFieldSnapshotScreen&, const FFieldSnapshotScreen&) = default;
};

// The snapshot's copy of a screen's members.
FFieldSnapshotScreen TakeSnapshotScreen(const FFieldScreen& screen);

struct FFieldSnapshot
{
    // The defaults: a new camera, the screen block of a new screen but Word12 0, MoveSettings 3, 0, 0, 0,
    // ConstantWord 0x10000000, everything else zero or empty.
    FFieldSnapshot();

    std::uint32_t ScriptChecksum = 0;              // the map's event-script CRC-32
    std::vector<FFieldActorSave> Actors;           // one per script actor, in actor order
    std::vector<std::uint32_t> WalkmeshAttributes; // empty without a walkmesh
    std::array<std::uint16_t, FieldVariableWords> Variables{};
    FFieldCamera Camera;
    FFieldSnapshotScreen Screen;
    FFieldEncounters Encounter;
    std::uint16_t PadMask = 0;
    std::uint8_t ReverseControls = 0;
    std::uint8_t FollowMode = 0;
    std::uint8_t FollowTight = 0;
    std::uint8_t LeaderChanged = 0;
    std::array<std::uint16_t, 4> MoveSettings{3, 0, 0, 0};
    std::uint32_t ConstantWord = 0x10000000;
    std::uint16_t ExtraByteWord = 0;           // TickRan in the low byte, the byte after it in the high byte
    std::array<std::int16_t, 3> ScriptWords{}; // the positional sounds' listener, range and keep mask
    std::int32_t GearCount = 0;
    std::array<std::uint16_t, FieldGearSlots> GearModelWords{};
    std::array<std::int16_t, FieldGearSlots> GearLastAnimations{};
    std::array<std::int32_t, FieldGearSlots> GearBaseScales{};
    std::array<std::uint8_t, FieldGearSlots> GearTexturePageOffsets{};
    std::int16_t GearChannelCount = 0;
    std::int16_t PlayerLock = 0;
    std::uint8_t MenuDisabled = 0;
    std::uint8_t HudHidden = 0;
    std::uint8_t BattleKind = 0;
    std::uint8_t BattleKind2 = 0;
    std::uint16_t GearModeOverride = 0;
    std::uint16_t ModelTurnSpeed = 0;
    std::uint8_t PartyGathered = 0;
    std::uint16_t OpenWindowMask = 0;
    std::int16_t MessageSpeed = 0;
    std::int32_t ExtraVblanks = 0;
    std::uint8_t LeaderActor = 0;
    std::uint8_t GearMode = 0;
    std::int16_t PartyGatherCount = 0;
    std::uint32_t LeaderWalk = 0;
    std::uint8_t PauseDisabled = 0;
    std::array<std::int32_t, 3> PartySpriteCodes{}; // 255 each when the field has no party sprites
    std::array<std::uint8_t, 3> PartyCharacters{};
    std::array<std::uint8_t, 3> PartyActors{};
    std::array<std::uint8_t, 3> PartyGearActors{};
    std::array<std::uint8_t, 3> RideFlags{}; // the game state's flag bytes 0 to 2

    friend bool operator==(const FFieldSnapshot&, const FFieldSnapshot&) = default;
};

class IActorModelSystem;

// The field saved into the snapshot for a battle, an arena bout or a save state; on failure the snapshot
// holds what was copied before the failing actor.
FOptionalError SaveFieldForBattle(const FFieldState& state, IActorModelSystem* models, FFieldSnapshot& snapshot);
// The first step of the return from a battle, right after the map is loaded: the snapshot checked
// against the fresh field and its values put back (the game state may be none).
FOptionalError RestoreFieldAfterBattle(const FFieldSnapshot& snapshot, const FGameState* game, FFieldState& state);
// "field map " N " comes back from a battle: " and the text.
FError DescribeBattleReturnFault(const FFieldState& state, std::string_view text);

// File sizes of the snapshot's parts in a save state.
inline constexpr std::uint32_t FieldActorSaveBytes = 500;
inline constexpr std::uint32_t FieldCameraFileBytes = 562;
inline constexpr std::uint32_t FieldSnapshotFixedBytes = 3152;

void WriteFieldSnapshot(FStateWriter& writer, const FFieldSnapshot& snapshot);
// Reads over the values the snapshot holds; the lists take the file's counts, each checked against the
// bytes left at its element's file size. An encounter count outside 0 to 32 reads as the nearer end, the
// schedule holding 32 ticks.
void ReadFieldSnapshot(FStateReader& reader, FFieldSnapshot& snapshot);

// The snapshot as the next-program request holds it.
class FHeldFieldSnapshot final : public IFieldSnapshot
{
  public:
    FHeldFieldSnapshot() = default;
    explicit FHeldFieldSnapshot(FFieldSnapshot snapshot) : Snapshot(std::move(snapshot)) {}

    std::unique_ptr<IFieldSnapshot> Clone() const override;
    bool Equals(const IFieldSnapshot& other) const override;
    void Write(FStateWriter& writer) const override;
    void Read(FStateReader& reader) override;

    FFieldSnapshot Snapshot;
};

// A held snapshot with the defaults, for reading save states (an FFieldSnapshotMaker).
std::unique_ptr<IFieldSnapshot> MakeFieldSnapshot();
// The field's snapshot inside a request's holder; none when it holds none or another kind.
const FFieldSnapshot* GetFieldSnapshot(const FFieldSnapshotHolder& holder) noexcept;
FFieldSnapshot* GetFieldSnapshot(FFieldSnapshotHolder& holder) noexcept;

} // namespace Varnoth
