// Reads a field snapshot from the input as a save state holds one (ReadFieldSnapshot), comes back to it on
// the smallest map (FFieldSession::ReturnToSavedState) with the field drawing's fakes, and runs the field
// for 60 frames with pads drawn from a hash of the input. An input the reader cannot take is refused, as
// a save state refuses it. Every refusal of the return and every fault of a frame is a text; a frame that
// succeeds leaves no script fault behind and the sprite engine without one; nothing reads outside its
// records and no frame runs without end (the fuzzer's timeout would catch it). The run stops at the first
// fault, as the host stops the game.

#include "fuzz/FieldSessionFuzzing.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldSnapshot.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/StateCoding.h"
#include "core/state/GameState.h"
#include "tests/support/field/ReturnFixtures.h"
#include "tests/support/field/SessionFixtures.h"

using namespace Varnoth;

namespace
{

constexpr int Frames = 60;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan input(data, size);
    FStateReader reader(input);
    FFieldSnapshot snapshot;
    ReadFieldSnapshot(reader, snapshot);
    if (reader.Failed())
        return 0;
    const std::uint32_t hash = FieldFuzzHash(input);

    Test::FFieldSessionFixture fixture(Test::MakeSmallestMapArchive());
    // The ride flags of the game state now, which the battle may have changed.
    for (std::int32_t slot = 0; slot < 3; ++slot)
        SetStateFlagByte(fixture.Record.State, slot, static_cast<std::uint8_t>((hash >> slot) & 1));
    const FFieldEntryEffect effect{static_cast<std::uint8_t>((hash >> 3) & 1),
                                   static_cast<std::uint8_t>((hash >> 4) & 1), 1};
    FFieldSession& session = fixture.MakeSession();
    if (const FOptionalError returned = session.ReturnToSavedState(static_cast<std::uint32_t>(fixture.Map),
                                                                   Test::ResumeHolding(snapshot), effect))
    {
        FieldFuzzCheck(!returned.ErrorText().empty());
        return 0;
    }
    FieldFuzzCheck(!session.State.Fault.IsSet());

    RunFuzzedFieldFrames(fixture, hash, Frames);
    return 0;
}
