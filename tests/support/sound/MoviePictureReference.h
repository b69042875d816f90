#pragma once

// The one-pass decoder of a frame's bitstream straight to its picture as it was before its loop was
// reworked for speed: each block's codes read through FMovieFrameCodeReader, stored through a plain frame
// store (a look-up of the place, then one of the value) and transformed before the next block is read.
// Held against DecodeMoviePicture, which must give the same picture or the same error for every input.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/sound/MdecPicture.h"

#include <cstdint>

namespace Varnoth::Test
{

TResult<FMovieFrame> DecodeMoviePictureReference(FByteSpan bitstream, std::int32_t width, std::int32_t height,
                                                 const FMdecTables& tables);

} // namespace Varnoth::Test
