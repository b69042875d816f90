#pragma once

// The kernel of one run of the game. The runner owns the one game program that runs at a time, steps it
// once a game frame with that frame's pad samples and, when the program finishes, destroys it and creates
// the program that the console context's next-program request names. Before the first program it shows
// the boot notice. While the player walks freely it turns R1 and L1 into a fast-forward level the
// programs never see, and it tells the picture builders and the save states which program runs.
//
// The shell creates it with one of the three start operations, calls Frame once a game frame with as
// many first-port samples as GetFrameVBlanks asks for, hands FreeRoamValueScaled to the console context's
// frame divider and the vertical-blank clock each tick, and reads the mode, the code, the switch count and
// the fault to log program changes and to say that the game has stopped. Game thread only.

#include "core/base/Result.h"
#include "core/input/PadQueue.h"
#include "core/kernel/BootNotice.h"
#include "core/kernel/GameProgram.h"
#include "core/settings/GameSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

class FConsoleContext;
struct FBootExecutable;

// Runner modes.
inline constexpr std::uint8_t RunnerBootNotice = 0;
inline constexpr std::uint8_t RunnerProgramRunning = 1;
inline constexpr std::uint8_t RunnerStopped = 2;
inline constexpr std::uint8_t RunnerFaulted = 3;

inline constexpr std::uint8_t MaxFastForwardLevel = 2;
// The speed multiplier of a fast-forward level (and of a "game.battle_speed" value): 1, 2 or 4; levels
// past 2 count as 2.
std::int32_t FastForwardMultiplier(std::uint8_t level) noexcept;

// Programs in a row that may finish before their first frame; the next one that does stops the runner,
// since a request that names such a program again would otherwise switch without end.
inline constexpr std::int32_t MaxProgramsFinishedAtOnce = 8;

class FGameRunner
{
  public:
    FGameRunner(const FGameRunner&) = delete;
    FGameRunner& operator=(const FGameRunner&) = delete;
    // Frees the fault text, the sample copy, the program and then the boot notice.
    ~FGameRunner();

    // One game frame: "the game's frame lasts N vertical blanks, not M" when the sample count is not the
    // frame length (nothing changes, nothing is latched); else the boot notice's step, the program's frame
    // and status with the switch they call for, or nothing once stopped or faulted.
    FOptionalError Frame(std::span<const FPadSample> samples);

    // The running program's frame length in mode 1, else 1.
    std::int32_t GetFrameVBlanks();

    // The program when the code last switched to is that program's, else null (whatever the mode).
    IGameProgram* GetFieldProgram() const noexcept;
    IGameProgram* GetBattleProgram() const noexcept;
    IGameProgram* GetWorldMapProgram() const noexcept;
    IGameProgram* GetArenaProgram() const noexcept;
    IGameProgram* GetMovieProgram() const noexcept;

    // Whether the player walks freely, with the console context's settings: the fast forward is on, a
    // program runs, and the Field program (or, without one, the world-map program) says so.
    bool IsFreeRoaming(const FGameSettings& settings) const;
    // The speed level: "game.battle_speed" while the battle's rules run, the runner's level while the
    // player walks freely, else 0.
    std::uint8_t FreeRoamValue(const FGameSettings& settings) const;
    // That level's multiplier: 1, 2 or 4.
    std::int32_t FreeRoamValueScaled(const FGameSettings& settings) const;

    // The fault text of a code the runner does not run: the program's name and " is not run yet", with
    // ": the last program named none to follow it" for code 0 and ": mode " N " on its own" (the
    // request's menu mode) for code 5.
    static FError ProgramNotRun(const FConsoleContext& context, std::int32_t code);

    std::uint8_t Mode() const noexcept { return ModeValue; }
    std::uint8_t ProgramCode() const noexcept { return Code; }
    std::uint32_t SwitchCount() const noexcept { return Switches; }
    std::uint8_t FastForwardLevel() const noexcept { return Level; }
    const std::optional<std::string>& FaultText() const noexcept { return Fault; }
    const FBootNotice* BootNotice() const noexcept { return Notice.get(); }

  private:
    friend TResult<std::unique_ptr<FGameRunner>> StartGameAtBoot(FConsoleContext&, const FBootExecutable&,
                                                                 FProgramCreators);
    friend TResult<std::unique_ptr<FGameRunner>> StartGameAtMap(FConsoleContext&, std::uint16_t,
                                                                FProgramCreators);
    friend TResult<std::unique_ptr<FGameRunner>> StartGameFromState(FConsoleContext&, FProgramCreators);

    FGameRunner(FConsoleContext& context, FProgramCreators creators);

    FOptionalError BootNoticeFrame(std::span<const FPadSample> samples);
    FOptionalError ProgramFrame(std::span<const FPadSample> samples);
    // Destroys the program and creates the one the request names, again while new programs finish at
    // once.
    FOptionalError SwitchProgram();
    // Creates the program of the code just taken; none with a latched fault.
    FOptionalError CreateProgram();
    std::span<const FPadSample> FilterFastForward(std::span<const FPadSample> samples);
    FError Latch(FError fault);
    IGameProgram* ProgramOfCode(std::int32_t code) const noexcept;

    FConsoleContext* Context = nullptr;
    FProgramCreators Creators;
    std::uint8_t ModeValue = RunnerBootNotice;
    std::unique_ptr<FBootNotice> Notice;
    std::uint8_t Armed = 0;
    std::uint8_t Code = 0;
    std::unique_ptr<IGameProgram> Program;
    std::uint32_t Switches = 0;
    std::uint8_t Level = 0;
    std::uint16_t LastButtons = 0xFFFF;
    std::vector<FPadSample> FilteredSamples;
    std::optional<std::string> Fault;
};

// The boot notice of the executable with the disc-1 sources (else the context's boot sources), then the
// runner in mode 0 with it; the notice's fault and no runner when it cannot be made.
TResult<std::unique_ptr<FGameRunner>>
StartGameAtBoot(FConsoleContext& context, const FBootExecutable& executable, FProgramCreators creators);
// The map written into the state's location and the Field program asked for, then switched to; the
// switch's fault and no runner when it fails.
TResult<std::unique_ptr<FGameRunner>> StartGameAtMap(FConsoleContext& context, std::uint16_t map,
                                                     FProgramCreators creators);
// The program that the request already names (a save state filled it), switched to at once; the
// switch's fault and no runner when it fails.
TResult<std::unique_ptr<FGameRunner>> StartGameFromState(FConsoleContext& context, FProgramCreators creators);

} // namespace Varnoth
