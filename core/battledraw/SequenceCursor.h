#pragma once

// A position in a battle object model's byte-code: the model whose motion pack holds the code (none = the
// cursor is not armed) and an offset into that pack.

#include "core/gear/BattleModel.h"

#include <cstdint>

namespace Varnoth
{

struct FSequenceCursor
{
    const FBattleModel* Model = nullptr; // not owned
    std::int32_t Offset = 0;

    bool IsArmed() const noexcept { return Model != nullptr; }

    friend constexpr bool operator==(const FSequenceCursor&, const FSequenceCursor&) = default;
};

} // namespace Varnoth
