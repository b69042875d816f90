#pragma once

// What the two model-sequence interpreters (the battle objects' sequences and the gear slots' scripts) do
// alike among their opcodes of the show, the camera and the stage: the video-memory copy of opcode 26,
// which the gear scripts queue for the field's drawing and the battle sequences hand to the battle show.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceStep.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

// Opcode 26's rectangle: the six operand words are the source x and y, the destination x and y, the width
// and the height (the run continues after them). With the operand byte's bit 0 the four positions are
// moved by the model's screen place (x, y), and a place whose x is negative cancels the copy (none). The
// width is rounded up to even, its halving truncating toward zero (so a negative width rounds toward 0).
std::optional<FVramCopyRequest> ReadSequenceRectCopy(FNamedModule& module, FSequenceStep& step,
                                                     const FSequenceReader& operands, std::int16_t placeX,
                                                     std::int16_t placeY);

} // namespace Varnoth
