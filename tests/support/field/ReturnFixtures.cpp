/*
 * Makes field snapshots of the smallest map for tests that return to it, and wraps a snapshot as
 * something to resume. One snapshot is sample data fitted to the entered map, the other is saved
 * by a running session.
 */
#include "tests/support/field/ReturnFixtures.h"

#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/SnapshotFixtures.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

FFieldSnapshot MakeSmallestMapSample()
{
    FFieldSessionFixture entered(MakeSmallestMapArchive());
    if (const FOptionalError error = entered.Enter())
        throw std::logic_error("the smallest map does not enter: " + std::string(error.ErrorText()));
    const FFieldState& state = entered.State();
    // The sample supplies the values; the lines below replace those that must agree with the map
    // just entered, such as its checksum, actor 0's script and flags, and the party.
    FFieldSnapshot snapshot = MakeSampleFieldSnapshot(1, 1);
    snapshot.ScriptChecksum = state.MapChecksum;
    snapshot.Actors[0].Script = state.ActorScripts[0];
    snapshot.Actors[0].KindFlags = state.Actors[0].Flags;
    snapshot.PartyActors = state.PartyActors;
    snapshot.PartyCharacters = state.PartyCharacters;
    snapshot.PartyGearActors = state.GearActorOf;
    snapshot.RideFlags = {0, 0, 0};
    snapshot.LeaderActor = state.LeaderActor;
    return snapshot;
}

// Steps the session `frames` times with the same input before saving; with 0 it saves the state
// right after entry. A failure at any stage throws.
FFieldSnapshot MakeSmallestMapDeparture(int frames)
{
    FFieldSessionFixture field(MakeSmallestMapArchive());
    if (const FOptionalError error = field.Enter())
        throw std::logic_error("the smallest map does not enter: " + std::string(error.ErrorText()));
    for (int frame = 0; frame < frames; ++frame)
        if (const FOptionalError error = field.Step(0x2000))
            throw std::logic_error("the smallest map does not run: " + std::string(error.ErrorText()));
    FFieldSnapshot snapshot;
    if (const FOptionalError error = field.Session().SaveSnapshot(snapshot))
        throw std::logic_error("the smallest map does not save itself: " + std::string(error.ErrorText()));
    return snapshot;
}

FFieldResume ResumeHolding(const FFieldSnapshot& snapshot)
{
    FFieldResume kept;
    // The resume owns the new holder.
    kept.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(snapshot));
    return kept;
}

} // namespace Varnoth::Test
