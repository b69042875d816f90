/*
 * Takes a state from the running game and puts one back into a console context. Capturing asks the
 * runner's field program, then its world-map program, and passes on the answer of the first that
 * offers the capture interface. CheckStateDisc restores before it starts the runner, which
 * therefore sees the restored request.
 */
#include "core/saves/SaveStateRestart.h"

#include <string>
#include <utility>

namespace Varnoth
{

TResult<std::optional<FSaveState>> CaptureSaveState(const FGameRunner& runner, const FConsoleContext& context)
{
    if (runner.Mode() != RunnerProgramRunning)
        return std::optional<FSaveState>();
    for (IGameProgram* program : {runner.GetFieldProgram(), runner.GetWorldMapProgram()})
        if (auto* capture = dynamic_cast<ISaveStateCapture*>(program))
            return capture->CaptureSaveState(context);
    return std::optional<FSaveState>();
}

FOptionalError RestoreSaveState(FConsoleContext& context, const FSaveState& state)
{
    // The range test runs first, so HasDisc is asked only about 0 or 1. An index of 4294967295 is
    // reported as disc 4294967296 and does not wrap to 0.
    const std::uint32_t disc = state.Request.DiscIndex;
    // The index is the file's: only 0 and 1 name discs, and its number plus 1 is taken in 64 bits.
    if (disc > 1 || !context.HasDisc(static_cast<std::int32_t>(disc)))
        return FError("the state was saved on disc " + std::to_string(std::uint64_t{disc} + 1) +
                      ", which the game was not given");
    context.Record = state.Record;
    context.Request = state.Request;
    context.Request.FromSaveState = 1;
    context.RandomState = state.RandomState;
    context.PlayTime = state.PlayTime;
    context.ChapterCard = FChapterCard{};
    // Asked of the context only now, after the record is replaced, so the card matches the loaded
    // game.
    context.ChapterCard.ShownChapter = context.GetCurrentChapter();
    context.ChapterCard.ShownWayBack = context.GetWayBackValue();
    return std::nullopt;
}

TResult<std::unique_ptr<FGameRunner>> CheckStateDisc(FConsoleContext& context, const FSaveState& state,
                                                     FProgramCreators creators)
{
    if (FOptionalError error = RestoreSaveState(context, state))
        return std::move(*error);
    return StartGameFromState(context, std::move(creators));
}

} // namespace Varnoth
