#pragma once

// The field screen's video-memory requests, which the drawing executes in queue order at fixed points of
// its frame (copies, clears, uploads from the pixel buffer, saves and restores, the row fade's palette save
// and scale), and the screen copies: the program does not draw the screen into its video memory, so it
// keeps a list of the rectangles that hold parts of captured screen pictures instead. Copy requests carry
// the records along with the texels they move; every write into video memory removes the parts of the
// records it overwrites.

#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/Vram.h"

#include <span>
#include <vector>

namespace Varnoth
{

class FFieldDrawing;

// Executes one request by its kind (0 copy, 1 clear, 2 upload from the pixel buffer, 3 save, 4 restore,
// 5 palette save, 6 palette scale); any other kind does nothing.
void ExecuteVramRequest(FFieldDrawing& drawing, FFieldScreen& screen, const FVramRequest& request);
void ExecuteVramRequests(FFieldDrawing& drawing, FFieldScreen& screen, std::span<const FVramRequest> requests);

// Takes the video memory's list of rectangles written since the last call (emptying it) and removes what
// each overwrote from the drawing's screen copies.
void ForgetOverwrittenScreenCopies(FFieldDrawing& drawing);
// Removes the written rectangle (which may wrap) from every record, keeping each record's remainders.
void SubtractWrittenRect(std::vector<FScreenCopy>& copies, const FVramRect& written);
// The records that a copy request moves with its texels, at the request's target; with the kept area
// shown (BlendHidden), the kept screen picture too. A copy's source and target wrap as its texels do, so
// the records it finds at both ends of the source go along, and those that land across the wrap are cut
// there: every record made lies inside the console area. `copies` must not be `out`.
void CopyScreenCopies(std::span<const FScreenCopy> copies, const FVramRequest& request, const FFieldScreen& screen,
                      std::vector<FScreenCopy>& out);
void CopyScreenCopy(const FScreenCopy& copy, const FVramRequest& request, std::vector<FScreenCopy>& out);

} // namespace Varnoth
