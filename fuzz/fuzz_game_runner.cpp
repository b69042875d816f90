// Runs the game runner over programs whose frame lengths, statuses, faults and requests are the fuzzer's
// bytes, with random sample counts and fast-forward settings, for many frames. The runner must never
// recurse or switch without bound, never call a program it destroyed (or one that has ended), keep its
// first fault and do nothing after it, and keep its speed values in range.

#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameRunner.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace
{

using namespace Varnoth;

// One FWatch is shared by the harness and the programs made for an input. Both draw from the same
// Input, so the order of calls decides which byte each one gets. Programs keep a plain pointer to
// it and their destructors still use Alive, so it must outlive the runner and its creators.
struct FWatch
{
    FFuzzReader Input;
    std::set<const void*> Alive;
    std::int32_t Creations = 0;
    std::int32_t Calls = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class FFuzzProgram final : public IGameProgram,
                           public IFieldRoamQuery,
                           public IWorldMapRoamQuery,
                           public IBattleSpeedQuery
{
  public:
    FFuzzProgram(FWatch& watch, FConsoleContext& context) : Watch(&watch), Context(&context)
    {
        // The address is registered before anything else can call the program, and the destructor
        // takes it out again. A second destruction finds nothing to erase and aborts.
        Watch->Alive.insert(this);
        ++Watch->Creations;
        // WriteRequest reads StatusValue, so it has to come after NextStatus; Frame keeps the same
        // order.
        Length = NextLength();
        StatusValue = NextStatus();
        WriteRequest();
    }
    ~FFuzzProgram() override { Check(Watch->Alive.erase(this) == 1); }

    std::int32_t GetFrameVBlanks() override
    {
        Called();
        return Length;
    }
    FOptionalError Frame(std::span<const FPadSample> samples) override
    {
        Called();
        // The runner never steps a finished program (it replaces it at once, even at its creation), and
        // hands a program exactly its frame length. One created already stopped is stepped once and
        // refuses, as the hosts do.
        Check(StatusValue != ProgramFinished);
        // Compared as signed 64-bit numbers, so a length of -1 can never match a span's size. A
        // length of 0 is legal and comes with an empty span.
        Check(static_cast<std::int64_t>(samples.size()) == Length);
        if (StatusValue == ProgramStop)
            return FError("the fuzzed program has ended");
        for (const FPadSample& sample : samples)
            Context->StepPadFrame(sample);
        // A failing frame returns before new answers are drawn, so the program keeps its old
        // length and status and writes no request.
        if (Watch->Input.Byte() == 0xFF)
            return FError("the fuzzed program failed");
        Length = NextLength();
        StatusValue = NextStatus();
        WriteRequest();
        return std::nullopt;
    }
    std::uint8_t Status() override
    {
        Called();
        return StatusValue;
    }

    FFieldRoamFacts GetFieldRoamFacts() const override
    {
        Check(Watch->Alive.count(this) == 1);
        FFieldRoamFacts facts;
        // Every query draws a fresh byte, so two queries in one frame may disagree. Byte 0x4D
        // gives Ended true, RunsSubProgram false, countdown 3, location 41 and session mode 2
        // (0x4D >> 5).
        const std::uint32_t bits = Watch->Input.Byte();
        facts.Ended = (bits & 1) != 0;
        facts.RunsSubProgram = (bits & 2) != 0;
        facts.ClearSaveCountdown = (bits & 4) != 0 ? 3 : -1;
        facts.SessionMode = static_cast<std::uint8_t>(bits >> 5);
        facts.Location = (bits & 8) != 0 ? 41 : 40;
        facts.Script = Script;
        facts.Actors = Actors;
        return facts;
    }
    FWorldMapRoamFacts GetWorldMapRoamFacts() const override
    {
        Check(Watch->Alive.count(this) == 1);
        const std::uint32_t bits = Watch->Input.Byte();
        // Byte 0x0D gives true, 2 and true: bit 0, then bits 1 and 2, then bit 3.
        return {(bits & 1) != 0, static_cast<std::uint8_t>((bits >> 1) & 3), (bits & 8) != 0};
    }
    bool AreBattleRulesRunning() const override
    {
        Check(Watch->Alive.count(this) == 1);
        return (Watch->Input.Byte() & 1) != 0;
    }

  private:
    // The const queries check Alive themselves but do not count here. An unchanged Calls therefore
    // means that GetFrameVBlanks, Frame and Status were not entered.
    void Called()
    {
        Check(Watch->Alive.count(this) == 1);
        ++Watch->Calls;
    }
    std::int32_t NextLength()
    {
        // Mostly 1 or 2, as the programs answer; now and then 0 or a negative length.
        const std::uint32_t b = Watch->Input.Byte();
        // Bytes from 0xF0 up give -2 to 1: 0xF0 is -2, 0xF2 is 0 and 0xF3 is 1.
        return b < 0xF0 ? static_cast<std::int32_t>(1 + b % 2) : static_cast<std::int32_t>(b & 3) - 2;
    }
    std::uint8_t NextStatus()
    {
        const std::uint32_t b = Watch->Input.Byte();
        // Three quarters of the bytes keep the program running; from 0xC0 up the low two bits are
        // the status, so 0xC5 gives 1.
        return static_cast<std::uint8_t>(b < 0xC0 ? ProgramRunning : b & 3);
    }
    void WriteRequest()
    {
        // A program that has not finished leaves the shared request alone and consumes no byte.
        if (StatusValue != ProgramFinished)
            return;
        const std::uint32_t b = Watch->Input.Byte();
        // Byte 0x5B asks for program 3 (91 % 8) in menu mode 11 (91 >> 3). The code may be one
        // that has no creator.
        Context->Request.ProgramCode = static_cast<std::uint8_t>(b % 8);
        Context->Request.MenuMode = static_cast<std::uint8_t>(b >> 3);
    }

    FWatch* Watch;
    FConsoleContext* Context;
    std::int32_t Length = 1;
    std::uint8_t StatusValue = ProgramRunning;
    std::vector<std::uint8_t> Script{0x26, 0x00, 0x80, 0x01, 0x00, 0x00};
    std::vector<FActorScriptSlots> Actors{FActorScriptSlots{}};
};

// Bit number "code" of present decides whether that program gets a creator. The closures hold
// watch by reference and read the input only when run, so building the creators consumes no bytes.
FProgramCreators MakeCreators(FWatch& watch, std::uint32_t present)
{
    FProgramCreators creators;
    for (const std::int32_t code :
         {FieldProgramCode, BattleProgramCode, WorldMapProgramCode, ArenaProgramCode, MovieProgramCode})
        if ((present & (1u << code)) != 0)
            creators.Set(code,
                         [&watch](FConsoleContext& context) -> TResult<std::unique_ptr<IGameProgram>>
                         {
                             // This refusal comes before the program is built, so Creations counts
                             // only programs that really existed.
                             if (watch.Input.Byte() == 0xFE)
                                 return FError("the fuzzed program cannot be made");
                             return std::unique_ptr<IGameProgram>(
                                 std::make_unique<FFuzzProgram>(watch, context));
                         });
    return creators;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FWatch watch{{data, size}, {}, 0, 0};
    // Built on the first input and reused by later ones; being const, it carries nothing from one
    // input to the next.
    static const FMesFont font = Test::MakeOverlayFont();
    FConsoleContext context{font};
    // Bit 6 is forced on, so the mask is never zero.
    const std::uint32_t present = watch.Input.Byte() | 0x40;
    context.Request.ProgramCode = static_cast<std::uint8_t>(watch.Input.Byte() % 8);
    context.Settings.ExplorationFastForward = static_cast<std::uint8_t>(watch.Input.Byte() & 1);
    context.Settings.BattleSpeed = static_cast<std::uint8_t>(watch.Input.Byte() % 4);

    // Declared after watch and context so that it is destroyed before them: the programs it owns
    // reach into watch as they die.
    TResult<std::unique_ptr<FGameRunner>> started =
        (watch.Input.Byte() & 1) != 0
            ? StartGameFromState(context, MakeCreators(watch, present))
            : StartGameAtMap(context, static_cast<std::uint16_t>(watch.Input.Word()),
                             MakeCreators(watch, present));
    // Bounded: one start makes the first program and at most eight more that finish at once.
    Check(watch.Creations <= MaxProgramsFinishedAtOnce + 1);
    if (!started)
    {
        // A failed start must have destroyed every program it made on the way.
        Check(watch.Alive.empty());
        return 0;
    }
    FGameRunner& runner = **started;
    // A start can succeed with a fault already kept, so the text is taken here and not assumed
    // empty.
    std::optional<std::string> firstFault = runner.FaultText();

    for (int frame = 0; frame < 512 && !watch.Input.Empty(); ++frame)
    {
        // Bits 4 and 5 both set flip the fast-forward setting; bits 6 and 7 both set replace the
        // sample count with the low two bits. 0xC3 leaves the setting alone and hands over 3
        // samples.
        const std::uint32_t choice = watch.Input.Byte();
        if ((choice & 0x30) == 0x30)
            context.Settings.ExplorationFastForward ^= 1;
        // Asked before callsBefore is noted, since asking may itself call the program.
        const std::int32_t length = runner.GetFrameVBlanks();
        // Mostly the right count; sometimes a wrong one.
        const std::int64_t count =
            (choice & 0xC0) == 0xC0 ? static_cast<std::int64_t>(choice & 3) : std::int64_t{length};
        // A negative count gives an empty vector. For a length of -1 the size 0 still differs from
        // it, so the frame is judged below as one of the wrong length.
        std::vector<FPadSample> samples(count > 0 ? static_cast<std::size_t>(count) : 0);
        for (FPadSample& sample : samples)
        {
            sample.Buttons = static_cast<std::uint16_t>(watch.Input.Word());
            sample.CameraButtons = static_cast<std::uint16_t>(sample.Buttons & 0x0C00);
        }

        const std::uint8_t modeBefore = runner.Mode();
        const std::int32_t creationsBefore = watch.Creations;
        const std::int32_t callsBefore = watch.Calls;
        const FOptionalError fault = runner.Frame(samples);
        Check(watch.Creations - creationsBefore <= MaxProgramsFinishedAtOnce + 1);
        // Tested before the mode, so a stopped or faulted runner must refuse a wrong count too.
        // That refusal is not the runner's kept fault, so firstFault stays as it is.
        if (static_cast<std::int64_t>(samples.size()) != length)
        {
            // A frame of the wrong length changes nothing.
            Check(fault.has_value() && runner.Mode() == modeBefore && watch.Creations == creationsBefore);
            continue;
        }
        // Judged by the mode before the frame, because the frame that causes the fault has to
        // reach the branch below.
        if (modeBefore == RunnerStopped || modeBefore == RunnerFaulted)
        {
            Check(!fault && runner.Mode() == modeBefore && watch.Calls == callsBefore);
            Check(runner.FaultText() == firstFault);
            continue;
        }
        if (fault)
        {
            Check(runner.Mode() == RunnerFaulted && runner.FaultText() == fault->What());
            // A second fault of the runner's own would find firstFault set and abort.
            Check(!firstFault);
            firstFault = runner.FaultText();
        }
        Check(runner.FastForwardLevel() <= MaxFastForwardLevel);
        Check(runner.FreeRoamValue(context.Settings) <= MaxFastForwardLevel);
        const std::int32_t scaled = runner.FreeRoamValueScaled(context.Settings);
        // Only powers of two pass; 3 would abort.
        Check(scaled == 1 || scaled == 2 || scaled == 4);
    }
    return 0;
}
