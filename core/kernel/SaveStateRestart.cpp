#include "core/kernel/SaveStateRestart.h"

#include <string>

namespace Varnoth
{

FOptionalError RestoreSaveState(FConsoleContext& context, const FSaveState& state)
{
    const std::uint32_t disc = state.Request.DiscIndex;
    // The index is the file's: only 0 and 1 name discs, and its number plus 1 is taken in 64 bits.
    if (disc > 1 || !context.HasDisc(static_cast<std::int32_t>(disc)))
        return FError("the state was saved on disc " + std::to_string(std::uint64_t{disc} + 1) +
                      ", which the game was not given");
    context.Record = state.Record;
    context.Request = state.Request;
    context.RandomState = state.RandomState;
    context.PlayTime = state.PlayTime;
    context.ChapterCard = FChapterCard{};
    context.ChapterCard.ShownChapter = context.GetCurrentChapter();
    context.ChapterCard.ShownWayBack = context.GetWayBackValue();
    return std::nullopt;
}

} // namespace Varnoth
