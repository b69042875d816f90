/*
 * Brings a field to the point where it can be saved, by two routes. One enters the smallest map
 * through a session fixture and steps it until the player has control; its capture then reads the
 * same session and context that those steps changed. The other starts a runner on the Field
 * program and steps whole runner frames until a capture yields a state. Both loops are bounded, so
 * a field that never gets there ends in an exception and not in a hang.
 */
#include "tests/support/programs/FieldCaptureFixtures.h"

#include "core/programs/FieldCapture.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The entry fade lasts 32 frames; the player's control runs in the first running frame.
constexpr int FramesToControl = 64;
constexpr int FramesToSaveable = 200;

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("the capturable field: " + what);
}

} // namespace

FCapturableField::FCapturableField() : Fixture(MakeSmallestMapArchive())
{
    // Comes before Enter, so that the map is entered over the console context that Context() later
    // hands out.
    Fixture.WithConsole();
    if (const FOptionalError error = Fixture.Enter())
        Fail(std::string(error.ErrorText()));
    for (int frame = 0; frame < FramesToControl; ++frame)
    {
        if (Session().Phase == EFieldPhase::Running && State().ControlActive)
            return;
        if (const FOptionalError error = Fixture.Step())
            Fail(std::string(error.ErrorText()));
    }
    Fail("the player never had control");
}

TResult<std::optional<FSaveState>> FCapturableField::Capture()
{
    return CaptureFieldSaveState(Context(), Session(), Host);
}

TResult<std::optional<FSaveState>> FCapturingFieldProgram::CaptureSaveState(const FConsoleContext& context)
{
    return CaptureFieldSaveState(context, *Session, *Host);
}

FProgramCreators FieldProgramCreators()
{
    FProgramCreators creators;
    creators.Set(FieldProgramCode, MakeFieldProgramCreator());
    return creators;
}

std::unique_ptr<FGameRunner> StartFieldRunner(FConsoleContext& context)
{
    context.Request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
    TResult<std::unique_ptr<FGameRunner>> runner = StartGameFromState(context, FieldProgramCreators());
    if (!runner)
        throw std::runtime_error("the Field program's runner: " + std::string(runner.ErrorText()));
    return std::move(*runner);
}

FOptionalError StepGameRunner(FGameRunner& runner, std::uint16_t gameButtons)
{
    // A frame count of zero or less still gives one sample, so the runner never gets an empty
    // list; a count of 2 gives two equal samples.
    const std::vector<FPadSample> samples(static_cast<std::size_t>(std::max(runner.GetFrameVBlanks(), 1)),
                                          PadSampleHolding(gameButtons));
    return runner.Frame(samples);
}

FFieldGameProgram& RunnerFieldProgram(const FGameRunner& runner)
{
    auto* program = dynamic_cast<FFieldGameProgram*>(runner.GetFieldProgram());
    if (program == nullptr)
        throw std::runtime_error("the runner runs no Field program");
    return *program;
}

void RunUntilSaveable(FGameRunner& runner, const FConsoleContext& context)
{
    for (int frame = 0; frame < FramesToSaveable; ++frame)
    {
        // Success with an empty optional means "not yet" and leads to another step, while an error
        // ends the run. The captured state itself is dropped.
        const TResult<std::optional<FSaveState>> captured = CaptureSaveState(runner, context);
        if (!captured)
            throw std::runtime_error("the capture failed: " + std::string(captured.ErrorText()));
        if (captured->has_value())
            return;
        if (const FOptionalError error = StepGameRunner(runner))
            throw std::runtime_error("the game's frame failed: " + std::string(error.ErrorText()));
    }
    throw std::runtime_error("the game never became saveable");
}

} // namespace Varnoth::Test
