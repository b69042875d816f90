#pragma once

// The battle's performance machine as far as the show's other parts read it so far: whether a playback
// runs and the records it still has pending, the battle effect the turn watcher is to start and whether it
// has, and the event program's effect set while a battle event holds it. Its routine stacks and routines
// join this record; until then both stacks stay empty, so the routines have nothing to run.

#include <cstdint>

namespace Varnoth
{

struct FBattleEventProgram;

class FBattlePerformance
{
  public:
    std::uint8_t PlaybackActive = 0;
    std::int32_t PendingRecords = 0;
    std::uint16_t PendingEffect = 0;
    bool PendingEffectDone = false;
    // The event program of the battle event under way, and whether its effect set is loaded.
    const FBattleEventProgram* EventProgram = nullptr;
    bool EventSetLoaded = false;

    // A new battle: nothing plays, nothing is pending and no event holds the machine.
    void ResetForBattle() noexcept;
    // Runs the command stack; true once it is empty.
    bool RunRoutines() noexcept;
    // Watches the turn and runs the turn stack; true once it is empty.
    bool RunTurnRoutines() noexcept;
    // The event program's effect set id (bytes 20-21 of its effect set, 0 when shorter) once it is loaded;
    // -1 before.
    std::int32_t EventSetId() const noexcept;
    // Whether the command stack holds a routine.
    bool IsPerforming() const noexcept { return false; }
};

} // namespace Varnoth
