#pragma once

// The Menu program over a console context: a context over the console fixture disc (or, with sound, the
// movie console's, whose sound session runs), whose boot sources are then the menu data's fixture disc so
// that the factory loads the menu data from it, and a Menu program factory over that disc's executable
// whose menus are the test's (FTestMenu of a flow, FMenuHarness::KindsOf). Port 1's pad is connected.

#include "core/kernel/ConsoleContext.h"
#include "core/programs/MenuGameProgram.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/kernel/MovieFixtures.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <memory>

namespace Varnoth::Test
{

struct FMenuProgramConsoleSpec
{
    FMenuDataFixture MenuDisc{EMenuFixtureSize::Small}; // the boot disc's menu files
    bool WithSound = false;     // the movie console's context, with its running sound session
    FTestMenu::FFlow Flow = {}; // every kind's menu runs it; empty: the game's own menus
};

struct FMenuProgramConsole
{
    std::unique_ptr<FOpenedGameDisc> MenuDisc;    // the context's boot sources point into it
    std::unique_ptr<FConsoleRun> Run;             // without sound
    std::unique_ptr<FMovieConsole> SoundRun;      // with sound
    std::unique_ptr<FMenuProgramFactory> Factory; // the context's menu factory

    FConsoleContext& Context() const { return Run ? *Run->Context : *SoundRun->Context; }
    // The factory's Create with the request, as the program itself; throws its error.
    std::unique_ptr<FMenuGameProgram> Create(const FMenuProgramRequest& request = {}) const;
};

// Throws when a disc or the context cannot be made.
std::unique_ptr<FMenuProgramConsole> MakeMenuProgramConsole(const FMenuProgramConsoleSpec& spec = {});

// One frame of the program with its one pad sample holding the buttons (the game's pad word).
FOptionalError StepMenuProgram(FMenuGameProgram& program, std::uint16_t gameButtons = 0);

// The sound session's driver host; the console must have been made with sound.
FSoundDriverHost& MenuSoundHost(const FMenuProgramConsole& console);
// Registers the session's resident effect set with the driver under its lock, as the Field program's host
// does before it runs a Menu (the session's end removes it again); whether the driver took it.
bool RegisterResidentEffectSet(const FMenuProgramConsole& console);

} // namespace Varnoth::Test
