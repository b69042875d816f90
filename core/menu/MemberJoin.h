#pragma once

// The member who joins once a New Game+ game (its category chosen) has passed the story point 297: the
// field applies it at the end of every frame.

#include "core/state/GameRecord.h"

namespace Varnoth
{

// The record's extension kind is ExtensionNewGamePlusCategoryChosen and state word 0 is above 297.
bool IsExtendedStateAfterPoint(const FGameRecord& record) noexcept;

// After that point, with member 0 in member mask A: member 1 joins masks A and B, and character 1's gear
// byte becomes 10.
void JoinMemberAfterPoint(FGameRecord& record) noexcept;

} // namespace Varnoth
