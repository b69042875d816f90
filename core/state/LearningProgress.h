#pragma once

// How far a party member has come in learning the entries of the learning table, which the battle rules
// and the menu read from the disc (each keeps its own copy). Record m (272 bytes) belongs to member m:
//
//   0 + 14e    entry e: seven 16-bit requirements, one per counter 0 to 6; 0 not required, 0xFFFF
//              required but never met
//   256        the member's learnable entries, 13 bytes ended by 0xFF (13 entries without one)
//   269        3 bytes not read
//
// The member's counters are the seven 16-bit words at 144 of its character record in the game state.
// Entries 7 and above count only while bit 0x4000 of the flag word at 8,891 is set.

#include "core/base/Bytes.h"

#include <cstdint>

namespace Varnoth
{

class FGameState;

inline constexpr std::uint32_t LearningRecordBytes = 272;
inline constexpr std::uint32_t LearningEntryBytes = 14;
inline constexpr std::uint32_t LearningRequirementCount = 7;
inline constexpr std::uint32_t LearnableListOffset = 256;
inline constexpr std::uint32_t LearnableListBytes = 13;
inline constexpr std::int32_t FirstGatedLearningEntry = 7;
inline constexpr std::uint16_t LearningGateFlag = 0x4000; // of GetFlags8891

// 0 to 100: the mean of the shares (counter x 100 / requirement, at most 100) of the entry's required
// counters; a requirement of 0xFFFF or a counter of 0 counts with a share of 0. Requirements that do not
// lie inside the table are left out, counters outside the state read 0; 0 when nothing is required or a
// gated entry is closed.
std::uint32_t GetRequirementPercent(const FGameState& state, std::int32_t member, std::int32_t entry,
                                    FByteSpan table) noexcept;

// The 16-bit mask whose top K bits are set, K the number of member m's learnable entries; 0 when the
// table is shorter than m x 272 + 269 bytes.
std::uint16_t GetLearnableMask(std::int32_t member, FByteSpan table) noexcept;

} // namespace Varnoth
