#pragma once

// Walking actors for the movement's tests and benchmarks: a flat walkmesh to walk on, and an actor of a
// field-state fixture made a walker standing on it with a sprite.

#include "core/field/Walkmesh.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/FieldFixtures.h"

#include <cstdint>

namespace Varnoth::Test
{

// One flat layer at height 0 from (-1000, -1000) to (1000, 1000): its first triangle (x + z <= 0) takes
// attribute word `first`, its second triangle `second`.
FWalkmesh MakeFlatWalkmesh(std::uint32_t first = 0, std::uint32_t second = 0);

// Makes actor a of the fixture (which has its models and walkmesh) a walking actor drawn through the
// actor model system (kind flags 0x240): its script state at its defaults, placed on the floor of layer 0
// at (x, z) and landed (first flag 0x400000 clear), with a sprite there at the normal animation rate and
// without a file. The field has moved its actors before (TickRan 1). Null when the walkmesh has no floor
// there or the fixture's models have no sprite for the actor.
FSprite* MakeWalkingActor(FFieldStateFixture& field, std::int32_t actor, std::int16_t x, std::int16_t z);

} // namespace Varnoth::Test
