/*
 * Runs scripted programs in place of real ones: the factory turns scripts and faults into
 * creators, and each program follows its script frame by frame. Everything a program does goes
 * into a shared log, which has to outlive the programs because their destructors write to it. A
 * program's end can change the context's request, which selects what follows. The file also starts
 * a whole console from a fixture disc and draws a boot notice picture.
 */
#include "tests/support/kernel/FakeGamePrograms.h"

#include "tests/support/formats/TimWriter.h"

#include <algorithm>
#include <stdexcept>

namespace Varnoth::Test
{
namespace
{

// The last value holds for all later frames: {2, 1} gives 2 at frame 0 and 1 from frame 1 on. The
// empty case must be handled first, as size() - 1 would wrap around.
template <class T> T AtFrame(const std::vector<T>& values, std::size_t frame, T otherwise)
{
    if (values.empty())
        return otherwise;
    return values[std::min(frame, values.size() - 1)];
}

} // namespace

std::int32_t FProgramLog::Count(const std::string& event) const
{
    return static_cast<std::int32_t>(std::count(Events.begin(), Events.end(), event));
}

FFakeGameProgram::FFakeGameProgram(std::int32_t code, FFakeProgramScript script, FConsoleContext& context,
                                   FProgramLog& log)
    : Script(std::move(script)), Code(code), Context(&context), Log(&log)
{
    Log->Events.push_back(JoinText("create ", Code));
    Log->RequestCodesAtCreation.push_back(Context->Request.ProgramCode);
    Log->PadEventsAtCreation.push_back(Context->PadQueue.Count());
    ++Log->Alive;
    // Comes last because a script that ends at creation may change the request code, and the log
    // must hold the code as the program found it.
    SetStatus(Script.StatusAtCreation);
}

FFakeGameProgram::~FFakeGameProgram()
{
    Log->Events.push_back(JoinText("destroy ", Code));
    --Log->Alive;
}

std::int32_t FFakeGameProgram::GetFrameVBlanks()
{
    // Frames is raised inside Frame, so a call before Frame gives the length of the frame about to
    // run.
    return AtFrame(Script.FrameLengths, Frames, 1);
}

FOptionalError FFakeGameProgram::Frame(std::span<const FPadSample> samples)
{
    Log->Events.push_back(JoinText("frame ", Code));
    Log->FrameSamples.emplace_back(samples.begin(), samples.end());
    // Calls after the end are still logged above, then counted and refused. A program whose
    // creation status is not running refuses its very first frame.
    if (StatusValue != ProgramRunning)
    {
        ++Log->CallsAfterEnd;
        return MakeError(GetProgramName(Code), " has ended");
    }
    // The index is used up even when the frame faults. The fault leaves the status running, so a
    // further call goes on with the next frame.
    const std::size_t frame = Frames++;
    if (Script.FaultAtFrame && *Script.FaultAtFrame == frame)
        return FError(Script.FaultText);
    SetStatus(AtFrame(Script.Statuses, frame, ProgramRunning));
    return std::nullopt;
}

FFieldRoamFacts FFakeGameProgram::GetFieldRoamFacts() const
{
    // Script and Actors are overwritten below, so values a test puts into Field for these two have
    // no effect.
    FFieldRoamFacts facts = Script.Field;
    facts.Script = Script.FieldScript;
    facts.Actors = Script.FieldActors;
    return facts;
}

void FFakeGameProgram::SetStatus(std::uint8_t status)
{
    StatusValue = status;
    if (status == ProgramRunning)
        return;
    // Only a finished status passes on the next code, while OnFinish runs for every status other
    // than running. The hook comes second, so it sees the new code and can replace it.
    if (status == ProgramFinished && Script.NextCode)
        Context->Request.ProgramCode = *Script.NextCode;
    if (Script.OnFinish)
        Script.OnFinish(*Context);
}

FProgramCreators FFakeProgramFactory::Make()
{
    FProgramCreators creators;
    // Codes come from both maps, so one that has only a fault still gets a creator. A code in both
    // is simply set twice with the same behaviour.
    std::vector<std::int32_t> codes;
    for (const auto& [code, script] : Scripts)
        codes.push_back(code);
    for (const auto& [code, fault] : CreateFaults)
        codes.push_back(code);
    for (const std::int32_t code : codes)
        creators.Set(code,
                     [this, code](FConsoleContext& context) -> TResult<std::unique_ptr<IGameProgram>>
                     {
                         // Faults and scripts are looked up at creation, so a test may change them
                         // after Make for codes already known. A fault wins over a script, and no
                         // "create" event is logged.
                         if (const auto fault = CreateFaults.find(code); fault != CreateFaults.end())
                             return FError(fault->second);
                         const auto script = Scripts.find(code);
                         FFakeProgramScript chosen =
                             script != Scripts.end() ? script->second : FFakeProgramScript{};
                         auto program =
                             std::make_unique<FFakeGameProgram>(code, std::move(chosen), context, Log);
                         // Does not own the program: the pointer is valid until the caller
                         // destroys it, and a later creation of the same code replaces it.
                         Latest[code] = program.get();
                         return std::unique_ptr<IGameProgram>(std::move(program));
                     });
    return creators;
}

std::unique_ptr<FConsoleRun> StartConsoleRun(const FConsoleDiscSpec& spec)
{
    TResult<FOpenedGameDisc> opened = OpenGameDisc(MakeConsoleDisc(spec));
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    // The opened disc reaches its final place on the heap before the context is created from its
    // parts, so they keep their addresses when the run is returned.
    auto run = std::unique_ptr<FConsoleRun>(new FConsoleRun{std::move(*opened), nullptr});
    TResult<std::unique_ptr<FConsoleContext>> context =
        CreateConsole(run->Opened.Disc, run->Opened.Index, run->Opened.Executable,
                      MakeRelease(EDiscIdentity::UsaDisc1), nullptr);
    if (!context)
        throw std::runtime_error(std::string(context.ErrorText()));
    run->Context = std::move(*context);
    return run;
}

FBytes MakeBootNoticePicture()
{
    FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = 256;
    picture.Height = 48;
    // Each row has 16 bands of 16 pixels, shifted by one index per row: pixel (16, 0) is 1, and
    // (240, 1) wraps from 16 to 0. Every row thus uses all 16 palette entries.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(static_cast<std::uint8_t>((x / 16 + y) % 16));
    // Gives 16 distinct colours, from 0x0400 to 0x05EF.
    for (std::uint16_t c = 0; c < 16; ++c)
        picture.Palette.push_back(static_cast<std::uint16_t>(0x0400 + 33 * c));
    return PackForDisc(WriteTimPicture(picture));
}

} // namespace Varnoth::Test
