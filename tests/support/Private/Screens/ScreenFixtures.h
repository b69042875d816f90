#pragma once

// The game screen's picture side for the tests: a screen on an inline recording queue, given a console
// context (a bare one with the overlay font, or one over the fixture disc) and a runner over fake
// programs, over the boot notice, or over the Field program on the smallest map; and a small notice of
// its own for the notice pictures.

#include "Private/Screens/GameLoopScreen.h"
#include "core/kernel/BootNotice.h"
#include "core/programs/FieldGameProgram.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"
#include "tests/support/programs/FieldProgramFixtures.h"

#include <cstdint>
#include <memory>

namespace Varnoth::Test
{

// A notice of two texture blocks with four quads: two over the first block, one over the second and one
// naming a block it lacks; stepped `steps` times (it draws nothing before its first step).
std::unique_ptr<FBootNotice> MakeScreenNotice(std::int32_t steps = 20);

// Everything a screen test needs, torn down screen first (its runner's programs, then the consoles they
// ran on, then the queue).
struct FScreenRig
{
    // The queue and the screen, without a console or a runner. Throws when the queue cannot be made.
    FScreenRig();
    // The screen over a queue of the caller's (a GPU one), which must outlive the rig; Queue stays empty.
    explicit FScreenRig(Gpu::FRenderCommandQueue& queue);

    FTestQueue Queue;
    FFakeProgramFactory Factory;
    std::unique_ptr<FConsoleRun> DiscConsole;
    std::unique_ptr<FFieldProgramConsole> FieldConsole;
    std::unique_ptr<FGameLoopScreen> Screen;

    // A bare console context with the overlay font, given to the screen.
    FConsoleContext& GiveConsole();
    // The fixture disc's console context (three chapters; a boot notice when the spec has one), given to
    // the screen.
    FConsoleContext& GiveDiscConsole(const FConsoleDiscSpec& spec = {});

    // A runner switched at once to the fake program of `code`; needs a console. Throws when it fails.
    FGameRunner& StartFakeProgram(std::int32_t code, FFakeProgramScript script = {});
    // A runner showing the disc console's boot notice: the disc console is made with one, of the packed
    // picture given. Throws when it fails.
    FGameRunner& StartAtBoot(FBytes picture = MakeBootNoticePicture());
    // The Field program over the smallest map in a console context of its own, under a runner. Throws
    // when it fails.
    FFieldGameProgram& StartField();
};

} // namespace Varnoth::Test
