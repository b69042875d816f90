// The Menu program over a console context: the factory's creation, the host's request, the frames and
// the status, the services record and the settings-and-shell interface.

#include "core/programs/MenuGameProgram.h"

#include "tests/support/programs/MenuProgramFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace Test;

FMenuTask FinishAtOnce(FTestMenu& menu)
{
    menu.Log.push_back("started");
    co_return;
}

TEST(MenuGameProgramTest, AMenuThatFinishesGivesStatusOne)
{
    FMenuProgramConsoleSpec spec;
    spec.Flow = FinishAtOnce;
    auto console = MakeMenuProgramConsole(spec);
    auto program = console->Create({.Mode = 0});
    EXPECT_EQ(console->Factory->GetCurrentHost(), &program->Host());
    EXPECT_EQ(program->Status(), ProgramRunning);
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(program->Status(), ProgramFinished);
    program.reset();
    EXPECT_EQ(console->Factory->GetCurrentHost(), nullptr);
}

} // namespace
} // namespace Varnoth
