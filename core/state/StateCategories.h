#pragma once

// The New Game+: chosen parts of a finished game (a clear save) carried into a new game, and the adding
// of items to the state's item lists that it is made of.

#include "core/base/Bytes.h"
#include "core/state/GameRecord.h"

#include <cstdint>

namespace Varnoth
{

// Adds `count` of `item` to item list `list` (0 to 4; any other number changes nothing): to the entry
// that holds it with a count above 0 (the sum capped at 99), else to the first free entry (count 0 or
// item 0, the count capped at 99); a list with neither stays as it is.
void AddToStateList(FGameState& state, std::int32_t list, std::uint8_t item, std::uint8_t count) noexcept;

// The categories the New Game+ screen offers, each a choice byte (non-zero chosen).
struct FCarriedCategories
{
    std::uint8_t Money = 0;
    std::uint8_t Equipment = 0;
    std::uint8_t Items = 0;
    std::uint8_t Deathblows = 0;
    std::uint8_t Levels = 0;
    std::uint8_t Limiter = 0;
    std::uint8_t Return = 0;
};

// The menu data's item table: 16-byte records by item number, bit 0x10 of byte 6 marking a story key
// item.
inline constexpr std::size_t ItemRecordBytes = 16;
inline constexpr std::size_t ItemRecordFlags = 6;
inline constexpr std::uint8_t StoryKeyItem = 0x10;

// Copies the chosen categories of `source` into `destination` and sets the destination's extension kind
// (4 when the return category is chosen, else 3):
//   money       the money;
//   equipment   lists 1 to 4 added over, then what characters 0 to 10 wear (weapon and three accessories)
//               and what each gear they pilot carries (weapon and three accessories, each gear once),
//               one of each; characters 2 and 6 are left out while bits 0x2000 and 0x1000 of the source's
//               flag word at 8,891 are set;
//   items       list 0 added over, without story key items (an item past the table's end is carried);
//   deathblows  per character: party record bytes 0 and 1, bits 0x1FF0 of its word at +4 (not for
//               character 8), and the 14 bytes at +144 of the character record;
//   levels      per character: character record bytes +60 to +83, +88 to +95 and +98 to +99 with HP and
//               EP refilled to their maxima, party record bytes +2, +3, +6 and +7, bits 0x000E of its
//               word at +4 (0x1FFE for character 8), its byte at +23 capped at 6, or 7 with the limiter;
//   limiter     bit 0x4000 of the flag word, added.
// Entries and worn items are carried only for item numbers 1 to 254.
void CopyStateCategories(const FGameRecord& source, FGameRecord& destination,
                         const FCarriedCategories& choices, FByteSpan itemTable) noexcept;

} // namespace Varnoth
