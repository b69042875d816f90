#include "core/battleshow/RandomDrift.h"

#include "core/state/GameRandom.h"

namespace Varnoth
{

bool StepRandomFlicker(FRandomDrift&, std::uint32_t&) noexcept
{
    return false;
}

} // namespace Varnoth
