#pragma once

// Snapshots that the smallest map (SessionFixtures.h) comes back to from a battle, for tests and fuzz
// seeds.

#include "core/field/FieldSnapshot.h"
#include "core/kernel/ProgramRequest.h"

namespace Varnoth::Test
{

// MakeSampleFieldSnapshot(1, 1) made to fit the smallest map: the map's script checksum, and the one
// actor's script state and kind flags, the party and the leader as a fresh entry of the map leaves them,
// the ride flags 0. The sample's other values stand. Throws when the map does not enter.
FFieldSnapshot MakeSmallestMapSample();

// The smallest map's own snapshot: entered, its leader walked right for `frames` frames, then saved as
// for a battle (FFieldSession::SaveSnapshot). Throws with the fault's text when a step fails.
FFieldSnapshot MakeSmallestMapDeparture(int frames = 20);

// A return state that holds a copy of the snapshot, its other values the defaults.
FFieldResume ResumeHolding(const FFieldSnapshot& snapshot);

} // namespace Varnoth::Test
