#pragma once

// The game's programs as the game runner sees them: the program codes and their names, the interface of a
// running program, the creators by which the runner makes each program from the console context, and the
// small queries through which the Field, world-map and Battle programs tell the runner whether the player
// walks freely (the fast forward) and whether a battle still runs (the battle speed).
//
// The programs live in the areas above the kernel; each implements IGameProgram and, beside it, its own
// query, and the shell hands the runner their creators as a table by code as the programs land.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/input/PadQueue.h"
#include "core/state/ActorScriptSlots.h"
#include "core/state/GameState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace Varnoth
{

class FConsoleContext;

// The codes of the next-program request (FieldProgramCode and WorldMapProgramCode stand beside the
// game state's location kinds).
inline constexpr std::int32_t DebugMenuProgramCode = 0;
inline constexpr std::int32_t BattleProgramCode = 2;
inline constexpr std::int32_t ArenaProgramCode = 4;
inline constexpr std::int32_t MenuProgramCode = 5;
inline constexpr std::int32_t MovieProgramCode = 6;

// The name of a program code as fault texts and log lines give it; "an unknown program" for a code the
// game has no program for.
std::string_view GetProgramName(std::int32_t code) noexcept;

// Program statuses.
inline constexpr std::uint8_t ProgramRunning = 0;
inline constexpr std::uint8_t ProgramFinished = 1; // switch to the program the request names
inline constexpr std::uint8_t ProgramStop = 2;     // the game ends

// A running game program. The runner owns it and destroys it through this interface.
class IGameProgram
{
  public:
    virtual ~IGameProgram() = default;
    // How many vertical blanks the next frame lasts (the programs answer 1 or 2).
    virtual std::int32_t GetFrameVBlanks() = 0;
    // One frame with that many pad samples of the first port.
    virtual FOptionalError Frame(std::span<const FPadSample> samples) = 0;
    // ProgramRunning, ProgramFinished or ProgramStop; any other value counts as running.
    virtual std::uint8_t Status() = 0;
};

// What the Field program tells of itself for the free-roam test. The spans point into the program and
// stay valid until its next frame.
struct FFieldRoamFacts
{
    bool Ended = false;                   // its end state is not 0
    bool RunsSubProgram = false;          // the Menu runs inside it
    bool PlaysMovie = false;              // a field movie of its own
    bool ShowsNotice = false;             // the translation's credits picture
    std::int32_t ClearSaveCountdown = -1; // negative while idle
    std::uint16_t Map = 0;                // the field's map
    std::uint8_t SessionMode = 0;         // the field session's mode byte
    // What the idle-ending check reads (IsFieldParkedAtEnd): the field state's location word, the map's
    // event-script bytes and the actors' priority slots (none without an actor script).
    std::int32_t Location = 0;
    FByteSpan Script;
    std::span<const FActorScriptSlots> Actors;
};

// The map of the title screen, where the player never walks freely.
inline constexpr std::uint16_t TitleScreenMap = 490;

class IFieldRoamQuery
{
  public:
    virtual ~IFieldRoamQuery() = default;
    virtual FFieldRoamFacts GetFieldRoamFacts() const = 0;
};

// What the world-map program tells of itself for the free-roam test.
struct FWorldMapRoamFacts
{
    bool Ended = false;
    std::uint8_t HostState = 0; // 1 running
    bool InPauseFrame = false;
};

inline constexpr std::uint8_t WorldMapHostRunning = 1;

class IWorldMapRoamQuery
{
  public:
    virtual ~IWorldMapRoamQuery() = default;
    virtual FWorldMapRoamFacts GetWorldMapRoamFacts() const = 0;
};

// Whether the Battle program's rules still run (the battle speed applies only then).
class IBattleSpeedQuery
{
  public:
    virtual ~IBattleSpeedQuery() = default;
    virtual bool AreBattleRulesRunning() const = 0;
};

// Makes one program from the console context; its fault when it cannot.
using FProgramCreator = std::function<TResult<std::unique_ptr<IGameProgram>>(FConsoleContext&)>;

// The creators of the codes the runner runs (1 to 4 and 6), by code; an empty one for a program that is
// not part of this build.
struct FProgramCreators
{
    std::array<FProgramCreator, MovieProgramCode + 1> ByCode;

    FProgramCreators& Set(std::int32_t code, FProgramCreator creator);
};

} // namespace Varnoth
