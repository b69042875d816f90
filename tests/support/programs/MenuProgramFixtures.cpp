/*
 * Sets up a console for the Menu program and drives the program a frame at a time. The context
 * comes from one of two runs, with or without sound, and its boot sources are then pointed at the
 * menu disc before any program is made. The sound helpers work only on a console made with sound.
 */
#include "tests/support/programs/MenuProgramFixtures.h"

#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriverHost.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth::Test
{

std::unique_ptr<FMenuProgramConsole> MakeMenuProgramConsole(const FMenuProgramConsoleSpec& spec)
{
    TResult<FOpenedGameDisc> opened = spec.MenuDisc.Open();
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    auto console = std::make_unique<FMenuProgramConsole>();
    // Moved to its final place on the heap before the context takes the addresses of its disc and
    // index.
    console->MenuDisc = std::make_unique<FOpenedGameDisc>(std::move(*opened));
    if (spec.WithSound)
        console->SoundRun = MakeMovieConsole(FMovieConsoleSpec{});
    else
        console->Run = StartConsoleRun();
    // Context() picks whichever run is set, so one of the two must exist by now.
    FConsoleContext& context = console->Context();
    context.Boot = {&console->MenuDisc->Disc, &console->MenuDisc->Index};
    // Port 1's pad is there, as the game screen tells the pad queue each tick.
    context.PadQueue.Port1.Connected = 1;
    console->Factory = std::make_unique<FMenuProgramFactory>(console->MenuDisc->Executable);
    // An empty flow leaves the factory's own Kinds in place.
    if (spec.Flow)
        console->Factory->Kinds = FMenuHarness::KindsOf(spec.Flow);
    context.MenuFactory = console->Factory.get();
    return console;
}

std::unique_ptr<FMenuGameProgram> FMenuProgramConsole::Create(const FMenuProgramRequest& request) const
{
    TResult<std::unique_ptr<IGameProgram>> program = Factory->Create(Context(), request);
    if (!program)
        throw std::runtime_error(std::string(program.ErrorText()));
    // release() gives up the first pointer's ownership, so the program has a single owner; the
    // cast relies on the factory making an FMenuGameProgram.
    return std::unique_ptr<FMenuGameProgram>(static_cast<FMenuGameProgram*>(program->release()));
}

FOptionalError StepMenuProgram(FMenuGameProgram& program, std::uint16_t gameButtons)
{
    FPadSample sample;
    sample.Buttons = SampleButtonsForGameWord(gameButtons, false);
    const FPadSample samples[] = {sample};
    return program.Frame(samples);
}

FSoundDriverHost& MenuSoundHost(const FMenuProgramConsole& console)
{
    if (!console.SoundRun)
        throw std::logic_error("the Menu program's console was made without sound");
    return console.SoundRun->Host();
}

bool RegisterResidentEffectSet(const FMenuProgramConsole& console)
{
    // MenuSoundHost throws on a console without sound, before SoundRun is used below.
    FSoundDriverLock lock = MenuSoundHost(console).Lock();
    return lock.Driver().AddSequence(console.SoundRun->Session->ResidentBanks().EffectSet);
}

} // namespace Varnoth::Test
