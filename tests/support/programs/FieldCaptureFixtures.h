#pragma once

// Fields that can be saved: the smallest map entered over a console context, as the Field program host
// enters it (the session's game record, pads and clock are the context's), and run until the player has
// control; the Field program's facts of a program that runs plainly; a Field program that is nothing
// but the capture query over such a field, for the runner to find; and the runner over the Field program
// itself, stepped until the game can be saved.

#include "core/base/Result.h"
#include "core/field/FieldSession.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameProgram.h"
#include "core/kernel/GameRunner.h"
#include "core/programs/FieldGameProgram.h"
#include "core/saves/SaveState.h"
#include "core/saves/SaveStateRestart.h"
#include "tests/support/field/SessionFixtures.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Varnoth::Test
{

// The smallest map in its running phase with the player in control, nothing pending. Throws when the
// entry or a frame fails, or the player never gets control.
struct FCapturableField
{
    FCapturableField();
    FCapturableField(const FCapturableField&) = delete;
    FCapturableField& operator=(const FCapturableField&) = delete;

    FFieldSession& Session() { return Fixture.Session(); }
    FFieldState& State() { return Fixture.State(); }
    FConsoleContext& Context() { return *Fixture.Console; }
    // CaptureFieldSaveState over the context, the session and Host.
    TResult<std::optional<FSaveState>> Capture();

    FFieldSessionFixture Fixture;
    FFieldRoamFacts Host; // a Field program that runs plainly
};

// A Field program that steps nothing and answers the field capture over a session and facts it does not
// own.
class FCapturingFieldProgram final : public IGameProgram, public ISaveStateCapture
{
  public:
    FCapturingFieldProgram(FFieldSession& session, const FFieldRoamFacts& host) noexcept
        : Session(&session), Host(&host)
    {
    }

    std::int32_t GetFrameVBlanks() override { return 1; }
    FOptionalError Frame(std::span<const FPadSample>) override { return std::nullopt; }
    std::uint8_t Status() override { return ProgramRunning; }
    TResult<std::optional<FSaveState>> CaptureSaveState(const FConsoleContext& context) override;

  private:
    FFieldSession* Session;
    const FFieldRoamFacts* Host;
};

// The runner's creators with the Field program's alone.
FProgramCreators FieldProgramCreators();
// The runner started on the Field program (the context's request names it); throws the start's error.
std::unique_ptr<FGameRunner> StartFieldRunner(FConsoleContext& context);
// One runner frame with as many samples of the pad holding the buttons (the game's pad word) as it lasts.
FOptionalError StepGameRunner(FGameRunner& runner, std::uint16_t gameButtons = 0);
// The runner's Field program; throws when none runs.
FFieldGameProgram& RunnerFieldProgram(const FGameRunner& runner);
// Frames until the game can be saved; throws after a fault, a failed capture or 200 frames.
void RunUntilSaveable(FGameRunner& runner, const FConsoleContext& context);

} // namespace Varnoth::Test
