#pragma once

// The next-program request: the record from which the game runner creates the next game program, and the
// values that the field, the battle, the world map, the menu and the movies hand to one another across a
// program switch. A switch clears only the program code; every other value stays until a program
// rewrites it, and save states carry the whole request but its world-map data. The kernel carries the
// values unchanged: what the bytes and flags mean belongs to the programs that set and read them, so
// truth values are kept as the bytes they were written as.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Varnoth
{

class FStateReader;
class FStateWriter;

// The field's whole state for a battle or a save state (the field runtime's snapshot), held by the
// resume record. The kernel never looks into it: it copies it with the request, compares it, and has it
// write itself into a save state and read itself back, in the form the field gives it.
class IFieldSnapshot
{
  public:
    virtual ~IFieldSnapshot() = default;
    virtual std::unique_ptr<IFieldSnapshot> Clone() const = 0;
    virtual bool Equals(const IFieldSnapshot& other) const = 0;
    // Appends the snapshot's file form.
    virtual void Write(FStateWriter& writer) const = 0;
    // Reads the file form over the values the snapshot holds; a form that does not fit fails the reader.
    virtual void Read(FStateReader& reader) = 0;
};

// A snapshot with the field's defaults, which a save state's snapshot is read over; the field runtime
// supplies it (MakeFieldSnapshot), so that the kernel can read states without knowing the field.
using FFieldSnapshotMaker = std::unique_ptr<IFieldSnapshot> (*)();

// An owned snapshot that copies as a value: a copy of the request holds a copy of the snapshot.
class FFieldSnapshotHolder
{
  public:
    FFieldSnapshotHolder() = default;
    explicit FFieldSnapshotHolder(std::unique_ptr<IFieldSnapshot> snapshot) noexcept
        : Snapshot(std::move(snapshot))
    {
    }
    FFieldSnapshotHolder(const FFieldSnapshotHolder& other)
        : Snapshot(other.Snapshot ? other.Snapshot->Clone() : nullptr)
    {
    }
    FFieldSnapshotHolder(FFieldSnapshotHolder&&) noexcept = default;
    FFieldSnapshotHolder& operator=(const FFieldSnapshotHolder& other)
    {
        if (this != &other)
            Snapshot = other.Snapshot ? other.Snapshot->Clone() : nullptr;
        return *this;
    }
    FFieldSnapshotHolder& operator=(FFieldSnapshotHolder&&) noexcept = default;

    explicit operator bool() const noexcept { return Snapshot != nullptr; }
    IFieldSnapshot* Get() const noexcept { return Snapshot.get(); }
    // Both empty, or both holding equal snapshots.
    friend bool operator==(const FFieldSnapshotHolder& a, const FFieldSnapshotHolder& b)
    {
        if (!a.Snapshot || !b.Snapshot)
            return !a.Snapshot && !b.Snapshot;
        return a.Snapshot->Equals(*b.Snapshot);
    }
    void Reset(std::unique_ptr<IFieldSnapshot> snapshot = nullptr) noexcept
    {
        Snapshot = std::move(snapshot);
    }

  private:
    std::unique_ptr<IFieldSnapshot> Snapshot;
};

// The world map's start record, which the world map puts into the request when it asks for a battle and
// takes back when it is created again.
class IWorldMapData
{
  public:
    virtual ~IWorldMapData() = default;
};

inline constexpr std::uint8_t MovieRequestNone = 255;
inline constexpr std::uint8_t MovieRequestPlay = 1;
inline constexpr std::uint8_t MovieRequestSkip = 2;
inline constexpr std::uint8_t MovieRequestEndFrameGiven = 0x80;

// The Movie program's request.
struct FMovieRequest
{
    std::uint8_t Request = 0; // 255 none; low 7 bits 1 play, 2 none; bit 7 set when the end frame is given
    std::uint8_t Movie = 0;
    std::uint8_t FollowingProgram = 0; // the program code after the movie
    std::uint8_t NotSkippable = 0;
    std::uint16_t EndFrame = 0;

    friend bool operator==(const FMovieRequest&, const FMovieRequest&) = default;
};

inline constexpr std::size_t EncounterRecordBytes = 32;
inline constexpr std::size_t EncounterRecordCount = 16;
using FEncounterRecord = std::array<std::uint8_t, EncounterRecordBytes>;
using FEncounterTable = std::array<FEncounterRecord, EncounterRecordCount>;

inline constexpr std::uint8_t FieldResumeByteNone = 255;

// What the field needs to come back where it left off.
struct FFieldResume
{
    std::array<std::uint8_t, 16> FieldBytes{};
    std::uint8_t BattleSet = 0;    // the set entry of a battle when none is pending
    std::uint8_t WorldMapFlag = 0; // a truth value the world-map capture writes
    std::uint8_t Byte18 = 0;
    std::uint32_t Value19 = 0;
    std::uint8_t Byte23 = FieldResumeByteNone; // 255 when the field supplies none
    std::uint8_t MenuParameter = 0;            // the operand of the field's last menu-screen or menu request
    std::uint32_t MenuScreenRequests = 0;
    std::array<std::uint32_t, 2> FollowedValues{}; // taken from the field's followed object
    FFieldSnapshotHolder Snapshot;

    friend bool operator==(const FFieldResume&, const FFieldResume&) = default;
};

struct FProgramRequest
{
    std::uint8_t ProgramCode = 0;
    FMovieRequest Movie;
    std::uint32_t DiscIndex = 0; // 0 disc 1, 1 disc 2
    FFixedTransform Camera;

    // The battle's values.
    std::uint8_t BattleByte = 0;       // written together with the pending battle set
    std::uint8_t SceneSelect = 0;      // the debug menu's scene select; the Battle program refuses it
    std::uint8_t PendingBattleSet = 0; // 0 none, else the set number plus 1
    std::uint8_t OneShotBattle = 0;    // set when a battle ends, cleared when a pending set starts
    std::uint8_t BattleOrigin = 0;     // 1 when the world map asked for the battle
    FEncounterTable Encounters{};

    FFieldResume Resume;

    std::uint8_t FieldEntered = 0;
    std::uint32_t FirstFieldReturn = 0;
    std::uint32_t SecondFieldReturn = 0;
    // Set when a save state is restored into the request, cleared by the field's entry: the field that
    // comes back to the state's snapshot takes its camera back whole. Never stored in a state.
    std::uint8_t FromSaveState = 0;
    std::uint8_t EntryByte = 0;
    std::uint8_t MenuMode = 0;
    std::uint8_t MenuByte = 0;
    std::uint32_t ArenaRequest = 0;
    std::uint16_t ArenaValue = 0;
    std::uint8_t ArenaByte = 0;                // cleared with the arena request
    std::array<std::uint8_t, 4> BattleStart{}; // handed to the Battle program when it starts

    std::shared_ptr<IWorldMapData> WorldMapData; // never written to a save state

    // Every value equal, the world-map data the same object (or none on both sides).
    friend bool operator==(const FProgramRequest&, const FProgramRequest&) = default;
};

} // namespace Varnoth
