/*
 * Runs the game one frame at a time: first the boot notice, then one program after another, each
 * named by the request its predecessor left in the console context. Frame dispatches on the mode;
 * a finished program leads to SwitchProgram, which destroys it and has CreateProgram make the
 * next, and a fault is latched so that later frames do nothing. Pad samples pass through the
 * fast-forward filter on their way to the program, and the level it keeps feeds the speed queries.
 * The StartGame functions at the end build a runner for each way into the game.
 */
#include "core/kernel/GameRunner.h"

#include "core/state/ClearSaveState.h"
#include "core/kernel/ConsoleContext.h"

#include <algorithm>
#include <array>

namespace Varnoth
{
namespace
{

// Indexed by level, so levels 0, 1 and 2 give 1, 2 and 4. A higher MaxFastForwardLevel without
// further entries here would leave multipliers of 0.
constexpr std::array<std::int32_t, MaxFastForwardLevel + 1> SpeedMultipliers = {1, 2, 4};

// The shoulder buttons in a sample's own bit order; the programs never see them while they step the level.
constexpr std::uint16_t FastForwardButtons = SampleButtons::R1 | SampleButtons::L1;

// Guards the index into the creator table. The debug menu and the Menu program are left out, so a
// creator set for either is not used.
bool IsRunCode(std::int32_t code) noexcept
{
    return code == FieldProgramCode || code == BattleProgramCode || code == WorldMapProgramCode ||
           code == ArenaProgramCode || code == MovieProgramCode;
}

// On a fault the runner is destroyed here and the caller receives the error alone.
TResult<std::unique_ptr<FGameRunner>> Started(std::unique_ptr<FGameRunner> runner, FOptionalError fault)
{
    if (fault)
        return std::move(*fault);
    return runner;
}

} // namespace

std::int32_t FastForwardMultiplier(std::uint8_t level) noexcept
{
    return SpeedMultipliers[std::min<std::size_t>(level, MaxFastForwardLevel)];
}

FGameRunner::FGameRunner(FConsoleContext& context, FProgramCreators creators)
    : Context(&context), Creators(std::move(creators))
{
}

// The members go in the order the console program freed them: the fault text, the sample copy, the
// program and last the boot notice (their reverse order of declaration).
FGameRunner::~FGameRunner() = default;

// The sample count must match the frame length exactly: a program frame of 2 vertical blanks needs
// 2 samples. The notice's length is 1, which is why BootNoticeFrame may read samples[0]. A stopped
// or faulted runner accepts one sample and does nothing.
FOptionalError FGameRunner::Frame(std::span<const FPadSample> samples)
{
    const std::int32_t length = GetFrameVBlanks();
    if (static_cast<std::int64_t>(samples.size()) != static_cast<std::int64_t>(length))
        return MakeError("the game's frame lasts ", length, " vertical blanks, not ", samples.size());
    switch (ModeValue)
    {
    case RunnerBootNotice:
        return BootNoticeFrame(samples);
    case RunnerProgramRunning:
        return ProgramFrame(samples);
    default:
        return std::nullopt;
    }
}

FOptionalError FGameRunner::BootNoticeFrame(std::span<const FPadSample> samples)
{
    // Remembered during the notice too, so that a shoulder button held into the first program does
    // not count as a new press there.
    LastButtons = samples[0].Buttons;
    Context->StepPadFrame(samples[0]);
    const std::uint16_t buttons = Context->PadQueue.Port1.PreviousHeld;
    if (Armed == 0)
    {
        // The reset chord held while the game starts keeps the notice waiting until it is let go.
        Armed = buttons != GameButtons::ResetChord ? 1 : 0;
        return std::nullopt;
    }
    if (Notice)
    {
        Notice->Step(buttons);
        // The notice lasts until its count reaches the fade's start plus the fixed tail; the sum
        // is taken in 64 bits so that it cannot wrap.
        if (static_cast<std::int64_t>(Notice->Count) <
            static_cast<std::int64_t>(Notice->FadeStart) + NoticeEndAfterFadeStart)
            return std::nullopt;
    }
    Notice.reset();
    // SwitchProgram takes the next program from the request, so the code has to be written there
    // first.
    Context->Request.ProgramCode = static_cast<std::uint8_t>(MovieProgramCode);
    return SwitchProgram();
}

// The program's error is looked at before its status. When it has finished, its successor is
// created within this same call but gets its first frame with the next one.
FOptionalError FGameRunner::ProgramFrame(std::span<const FPadSample> samples)
{
    const std::span<const FPadSample> filtered = FilterFastForward(samples);
    if (FOptionalError fault = Program->Frame(filtered))
        return Latch(std::move(*fault));
    switch (Program->Status())
    {
    case ProgramFinished:
        return SwitchProgram();
    case ProgramStop:
        ModeValue = RunnerStopped;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

FOptionalError FGameRunner::SwitchProgram()
{
    // A program may finish as it is created (a movie with nothing to play); the runner then switches on at
    // once. A request that names such a program again would switch for ever (a movie request with nothing
    // to play whose following program is the Movie program, which save states restore), so the switch
    // loops here rather than recursing and gives up after a bounded run of them.
    for (std::int32_t finishedAtOnce = 0;; ++finishedAtOnce)
    {
        // The old program is gone before the request is read and before the next is created, so
        // two programs never exist side by side.
        Program.reset();
        Code = Context->Request.ProgramCode;
        ++Switches;
        ModeValue = RunnerProgramRunning;
        Context->PadQueue.Clear();
        // Cleared before the creation, so that a program may name its successor while it is being
        // made. One that names none leaves 0, which CreateProgram reports as a fault.
        Context->Request.ProgramCode = 0;

        if (FOptionalError fault = CreateProgram())
            return fault;
        if (Program->Status() != ProgramFinished)
            return std::nullopt;
        // The count starts at 0, so with a limit of 3 the fourth program in a row to finish at
        // once raises the fault.
        if (finishedAtOnce >= MaxProgramsFinishedAtOnce)
            return Latch(MakeError(GetProgramName(Code), " finished before its first frame after ",
                                   MaxProgramsFinishedAtOnce,
                                   " programs in a row that did the same: the original would switch "
                                   "programs without end, the port stops"));
    }
}

// Each way to fail goes through Latch, so after SwitchProgram the running mode implies that
// Program is set; GetFrameVBlanks relies on this.
FOptionalError FGameRunner::CreateProgram()
{
    const FProgramCreator* creator =
        IsRunCode(Code) ? &Creators.ByCode[static_cast<std::size_t>(Code)] : nullptr;
    if (creator == nullptr || !*creator)
        return Latch(ProgramNotRun(*Context, Code));
    TResult<std::unique_ptr<IGameProgram>> created = (*creator)(*Context);
    if (!created)
        return Latch(created.Error());
    if (!*created)
        return Latch(MakeError(GetProgramName(Code), " was not made: its creator gave no program"));
    Program = std::move(*created);
    return std::nullopt;
}

// Keeps the text and hands the error on. The caller sees the error once; later frames return none,
// so the stored text is what remains of it.
FError FGameRunner::Latch(FError fault)
{
    ModeValue = RunnerFaulted;
    Fault = fault.What();
    return fault;
}

std::span<const FPadSample> FGameRunner::FilterFastForward(std::span<const FPadSample> samples)
{
    const FGameSettings& settings = Context->Settings;
    // Turning the setting off drops the level at once, so turning it on again starts from normal
    // speed.
    if (settings.ExplorationFastForward == 0)
        Level = 0;
    const bool shoulders =
        std::any_of(samples.begin(), samples.end(),
                    [](const FPadSample& sample) { return (sample.Buttons & FastForwardButtons) != 0; });
    if (!shoulders || !IsFreeRoaming(settings))
    {
        // The buttons are tracked even when nothing is filtered; otherwise a shoulder held since
        // before free roaming began would look newly pressed.
        if (!samples.empty())
            LastButtons = samples.back().Buttons;
        return samples;
    }
    // The caller's samples are read-only, so the buttons are removed from a copy. The returned
    // span points into this member and holds until the next filtered frame overwrites it.
    FilteredSamples.assign(samples.begin(), samples.end());
    for (FPadSample& sample : FilteredSamples)
    {
        // Only the change from up to down counts: R1 held through two samples raises the level
        // from 0 to 1, not to 2.
        const auto pressed = static_cast<std::uint16_t>(sample.Buttons & ~LastButtons);
        // Stored before the shoulder bits are removed and before the chord test leaves the loop,
        // so the next sample is compared with what was really held.
        LastButtons = sample.Buttons;
        // The reset chord passes untouched, so the programs that watch for it still see it whole.
        if (ExchangeBytes(sample.Buttons) == GameButtons::ResetChord)
            continue;
        std::int32_t level = Level;
        if ((pressed & SampleButtons::R1) != 0)
            ++level;
        if ((pressed & SampleButtons::L1) != 0)
            --level;
        // L1 and R1 pressed in the same sample cancel out, and a press beyond either end leaves
        // the level there.
        Level = static_cast<std::uint8_t>(std::clamp<std::int32_t>(level, 0, MaxFastForwardLevel));
        sample.Buttons = static_cast<std::uint16_t>(sample.Buttons & ~FastForwardButtons);
        sample.CameraButtons = static_cast<std::uint16_t>(sample.CameraButtons & ~FastForwardButtons);
    }
    return FilteredSamples;
}

std::int32_t FGameRunner::GetFrameVBlanks()
{
    return ModeValue == RunnerProgramRunning ? Program->GetFrameVBlanks() : 1;
}

// Code keeps its value after a failed creation, but Program is empty then, so the answer is still
// null.
IGameProgram* FGameRunner::ProgramOfCode(std::int32_t code) const noexcept
{
    return Code == code ? Program.get() : nullptr;
}

IGameProgram* FGameRunner::GetFieldProgram() const noexcept
{
    return ProgramOfCode(FieldProgramCode);
}

IGameProgram* FGameRunner::GetBattleProgram() const noexcept
{
    return ProgramOfCode(BattleProgramCode);
}

IGameProgram* FGameRunner::GetWorldMapProgram() const noexcept
{
    return ProgramOfCode(WorldMapProgramCode);
}

IGameProgram* FGameRunner::GetArenaProgram() const noexcept
{
    return ProgramOfCode(ArenaProgramCode);
}

IGameProgram* FGameRunner::GetMovieProgram() const noexcept
{
    return ProgramOfCode(MovieProgramCode);
}

bool FGameRunner::IsFreeRoaming(const FGameSettings& settings) const
{
    if (settings.ExplorationFastForward == 0 || ModeValue != RunnerProgramRunning)
        return false;
    // Each program answers for itself through its query beside the program interface; a program
    // without one never lets the player walk freely.
    if (IGameProgram* field = GetFieldProgram())
    {
        // A cast across to a sibling interface of the same object; it gives null when the program
        // does not implement the query.
        const auto* query = dynamic_cast<const IFieldRoamQuery*>(field);
        if (query == nullptr)
            return false;
        const FFieldRoamFacts facts = query->GetFieldRoamFacts();
        const bool sessionBusy = facts.SessionMode == 2 || facts.SessionMode == 4 || facts.SessionMode == 6;
        return !facts.Ended && !facts.RunsSubProgram && !facts.PlaysMovie && !facts.ShowsNotice &&
               facts.ClearSaveCountdown < 0 && facts.Map != TitleScreenMap && !sessionBusy &&
               !IsFieldParkedAtEnd(facts.Location, facts.Script, facts.Actors);
    }
    if (IGameProgram* worldMap = GetWorldMapProgram())
    {
        const auto* query = dynamic_cast<const IWorldMapRoamQuery*>(worldMap);
        if (query == nullptr)
            return false;
        const FWorldMapRoamFacts facts = query->GetWorldMapRoamFacts();
        return !facts.Ended && facts.HostState == WorldMapHostRunning && !facts.InPauseFrame;
    }
    return false;
}

// A battle whose rules run takes its speed from the settings, cut to the highest level. Otherwise
// a battle falls through to IsFreeRoaming, which is false for it, so the value is 0 and the
// multiplier 1.
std::uint8_t FGameRunner::FreeRoamValue(const FGameSettings& settings) const
{
    if (ModeValue == RunnerProgramRunning)
        if (IGameProgram* battle = GetBattleProgram())
        {
            const auto* query = dynamic_cast<const IBattleSpeedQuery*>(battle);
            if (query != nullptr && query->AreBattleRulesRunning())
                return std::min<std::uint8_t>(settings.BattleSpeed, MaxFastForwardLevel);
        }
    return IsFreeRoaming(settings) ? Level : std::uint8_t{0};
}

std::int32_t FGameRunner::FreeRoamValueScaled(const FGameSettings& settings) const
{
    return FastForwardMultiplier(FreeRoamValue(settings));
}

FError FGameRunner::ProgramNotRun(const FConsoleContext& context, std::int32_t code)
{
    std::string text = JoinText(GetProgramName(code), " is not run yet");
    if (code == DebugMenuProgramCode)
        text += ": the last program named none to follow it";
    else if (code == MenuProgramCode)
        text += JoinText(": mode ", context.Request.MenuMode, " on its own");
    return FError(std::move(text));
}

TResult<std::unique_ptr<FGameRunner>>
StartGameAtBoot(FConsoleContext& context, const FBootExecutable& executable, FProgramCreators creators)
{
    // Disc 1 is preferred and the boot disc stands in for it; the test below must come before the
    // sources are dereferenced.
    const FDiscSources sources = context.Discs[0].Given() ? context.Discs[0] : context.Boot;
    if (!sources.Given())
        return FError(
            "the boot notice has no disc to be read from: neither disc 1 nor the boot disc is given");
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateBootNotice(executable, *sources.Disc, *sources.Index);
    if (!notice)
        return notice.Error();
    auto runner = std::unique_ptr<FGameRunner>(new FGameRunner(context, std::move(creators)));
    runner->Notice = std::move(*notice);
    return runner;
}

TResult<std::unique_ptr<FGameRunner>> StartGameAtMap(FConsoleContext& context, std::uint16_t map,
                                                     FProgramCreators creators)
{
    auto runner = std::unique_ptr<FGameRunner>(new FGameRunner(context, std::move(creators)));
    // The map and the code go into the context before the switch, because the creator is given
    // nothing but that context.
    SetLocationMap(context.Record.State, map);
    context.Request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
    // A statement of its own: inside the call below, the switch might run only after the runner
    // had been moved away.
    FOptionalError fault = runner->SwitchProgram();
    return Started(std::move(runner), std::move(fault));
}

// The request in the context must already name the program; with code 0 the start fails.
TResult<std::unique_ptr<FGameRunner>> StartGameFromState(FConsoleContext& context, FProgramCreators creators)
{
    auto runner = std::unique_ptr<FGameRunner>(new FGameRunner(context, std::move(creators)));
    FOptionalError fault = runner->SwitchProgram();
    return Started(std::move(runner), std::move(fault));
}

} // namespace Varnoth
