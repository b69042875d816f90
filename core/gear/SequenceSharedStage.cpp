/*
 * Decodes the copy rectangle of one instruction and leaves queueing or drawing it to the caller.
 */
#include "core/gear/SequenceSharedStage.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/SequenceSharedOps.h"

namespace Varnoth
{

std::optional<FVramCopyRequest> ReadSequenceRectCopy(FNamedModule& module, FSequenceStep& step,
                                                     const FSequenceReader& operands, std::int16_t placeX,
                                                     std::int16_t placeY)
{
    std::int16_t w[6];
    for (std::uint32_t n = 0; n < 6; ++n)
        w[n] = SignedSequenceOperand(module, operands, n + 1);
    // Comes before the early return, so that a cancelled copy still skips its six words.
    ContinueAfter(step, 6);
    FVramCopyRequest copy{w[0], w[1], 0, w[5], w[2], w[3]};
    if ((step.OperandByte & 1) != 0)
    {
        if (placeX < 0)
            return std::nullopt;
        copy.SourceX = Add16(copy.SourceX, placeX);
        copy.SourceY = Add16(copy.SourceY, placeY);
        copy.DestinationX = Add16(copy.DestinationX, placeX);
        copy.DestinationY = Add16(copy.DestinationY, placeY);
    }
    // Width 5 becomes 6, 4 stays 4 and -3 becomes -2. The sum is taken in 32 bits, so 32767
    // reaches 32768 and wraps to -32768 only when stored.
    copy.Width = Wrap16((std::int32_t{w[4]} + 1) / 2 * 2);
    return copy;
}

} // namespace Varnoth
