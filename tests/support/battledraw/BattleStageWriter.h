#pragma once

// Writers of battle stage files for tests and fuzz seeds: the record's fixed part and its fields, the
// record file (length word, fixed part, floor corners and triangles, archive with its obstacles-and-scrolls
// block and sequences, every offset and count settable), the model file (a gear model pack with a fifth
// section of bone places) and their places on a fixture disc. Every byte comes from a seed or the test.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleStageGraphics.h"

#include <cstdint>

namespace Varnoth::Test
{

// A fixed part of `length` bytes (at least 1,304): the test layout of `seed` in its first 836 bytes, zeros
// after them.
FBytes MakeStageRecordBytes(std::uint32_t seed, std::size_t length = FBattleStageRecord::MinimumBytes);
// A record of those bytes with no lists.
FBattleStageRecord MakeStageRecord(FBytes bytes);

void WriteStageI16(FBytes& record, std::size_t offset, std::int16_t value);
void WriteStageU32(FBytes& record, std::size_t offset, std::uint32_t value);
void WriteStageColour(FBytes& record, std::size_t offset, const FStageColour& colour);
// Layer N's 40 bytes at 864 + 40N.
void WriteStageLayer(FBytes& record, std::size_t n, const FStageLayer& layer);

} // namespace Varnoth::Test
