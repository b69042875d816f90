/*
 * Sets up a game screen with a console context and a runner, ready for a test to use. Each start
 * function first sees to a console, then starts a runner on it and hands the result to Keep, which
 * stores it in the screen or throws. The screen owns both context and runner; the rig holds on to
 * what is left of the console's fixture.
 */
#include "tests/support/Private/Screens/ScreenFixtures.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// The reference returned is good only while the screen keeps this runner: a later start replaces
// it. On failure the error's text goes into the exception and the screen's runner is left as it
// was.
FGameRunner& Keep(FGameLoopScreen& screen, TResult<std::unique_ptr<FGameRunner>> started)
{
    if (!started)
        throw std::runtime_error(std::string(started.ErrorText()));
    screen.Runner = std::move(*started);
    return *screen.Runner;
}

} // namespace

std::unique_ptr<FBootNotice> MakeScreenNotice(std::int32_t steps)
{
    auto notice = std::make_unique<FBootNotice>();
    FNoticeTextureBlock first;
    first.Page = FTexturePage{NoticePixelsX, NoticePixelsY, ColourDepthIndex4, 0};
    first.Palette = FClutPosition{NoticePaletteX, NoticePaletteY};
    FNoticeTextureBlock second = first;
    // 64 units to the right is 256 texels at 4 bits, the width of one quad; both blocks share the
    // first one's palette.
    second.Page.X = NoticePixelsX + 64;
    notice->Blocks = {first, second};
    // The last number of a quad is its block; 7 lies beyond the two there are.
    notice->Quads = {{32, 80, 256, 24, 0}, {32, 104, 256, 24, 1}, {32, 128, 64, 24, 0}, {0, 0, 16, 16, 7}};
    notice->FadeStart = 1000;
    for (std::int32_t step = 0; step < steps; ++step)
        notice->Step(0);
    return notice;
}

FScreenRig::FScreenRig() : Queue(StartRecordingQueue(false))
{
    // The queue is checked before the screen is made, since the screen takes a reference to it.
    if (!Queue.Queue)
        throw std::runtime_error(Queue.SkipReason);
    Screen = std::make_unique<FGameLoopScreen>(*Queue.Queue, "0.1.0");
}

FScreenRig::FScreenRig(Gpu::FRenderCommandQueue& queue)
    : Screen(std::make_unique<FGameLoopScreen>(queue, "0.1.0"))
{
}

FConsoleContext& FScreenRig::GiveConsole()
{
    Screen->Console = std::make_unique<FConsoleContext>(MakeOverlayFont());
    return *Screen->Console;
}

FConsoleContext& FScreenRig::GiveDiscConsole(const FConsoleDiscSpec& spec)
{
    // The context moves into the screen, so from here on it is reached through Screen->Console;
    // DiscConsole keeps the rest, such as the opened executable that StartAtBoot needs.
    DiscConsole = StartConsoleRun(spec);
    Screen->Console = std::move(DiscConsole->Context);
    return *Screen->Console;
}

FGameRunner& FScreenRig::StartFakeProgram(std::int32_t code, FFakeProgramScript script)
{
    if (!Screen->Console)
        throw std::runtime_error("the screen has no console context");
    // The script is filed before Make is called, so that it is there when the creators are made.
    // The code has to fit a byte: 256 would file a script under 256 but request program 0.
    Factory.Scripts[code] = std::move(script);
    Screen->Console->Request.ProgramCode = static_cast<std::uint8_t>(code);
    return Keep(*Screen, StartGameFromState(*Screen->Console, Factory.Make()));
}

FGameRunner& FScreenRig::StartAtBoot(FBytes picture)
{
    FConsoleDiscSpec spec;
    spec.BootNotice = std::move(picture);
    FConsoleContext& context = GiveDiscConsole(spec);
    return Keep(*Screen, StartGameAtBoot(context, DiscConsole->Opened.Executable, Factory.Make()));
}

FFieldGameProgram& FScreenRig::StartField()
{
    FieldConsole = MakeFieldProgramConsole();
    Screen->Console = std::move(FieldConsole->Console->Context);
    FProgramCreators creators;
    creators.Set(FieldProgramCode, MakeFieldProgramCreator());
    FGameRunner& runner = Keep(*Screen, StartGameAtMap(*Screen->Console, static_cast<std::uint16_t>(SmallestMapNumber), std::move(creators)));
    // The cast gives null both for a missing program and for one of another type, so one test
    // covers both.
    auto* field = dynamic_cast<FFieldGameProgram*>(runner.GetFieldProgram());
    if (!field)
        throw std::runtime_error("the runner runs no Field program");
    return *field;
}

} // namespace Varnoth::Test
