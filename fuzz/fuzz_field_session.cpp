// Enters a field map whose archive and texture stream come from the input (see ReadFieldMapFuzzInput) on
// a disc of the test support, with the field drawing's fakes, and runs it for 60 frames with random pads.
// A hash of the input chooses the entry's effect bytes, whether the pad is connected, the settings
// (always run, the analog stick, walking into doors, the door pause), and seeds the pads: each frame
// holds buttons drawn from it (the stick bytes too), so the runs walk, run, talk, pause and reset. Every
// fault of the entry and of a frame is a text; a frame that succeeds leaves no script fault behind and
// the sprite engine without one; nothing reads outside its records and no frame runs without end (the
// fuzzer's timeout would catch it). The run stops at the first fault, as the host stops the game.

#include "fuzz/FieldSessionFuzzing.h"
#include "core/field/FieldSession.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/SessionFixtures.h"

using namespace Varnoth;

namespace
{

constexpr int Frames = 60;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan input(data, size);
    const auto [archive, stream] = Test::ReadFieldMapFuzzInput(input);
    const std::uint32_t hash = FieldFuzzHash(input);

    Test::FFieldSessionFixture fixture(FBytes(archive.begin(), archive.end()), Test::SmallestMapNumber,
                                       FBytes(stream.begin(), stream.end()));
    fixture.Pads.Port1.Connected = (hash & 0x1) != 0 || (hash & 0x2) != 0 ? 1 : 0;
    const FFieldEntryEffect effect{static_cast<std::uint8_t>((hash >> 2) & 1),
                                   static_cast<std::uint8_t>((hash >> 3) & 1),
                                   static_cast<std::uint8_t>((hash >> 4) & 1)};
    // The settings as the host applies them before the entry, which copies them into the field state.
    FFieldSession& session = fixture.MakeSession();
    session.AlwaysRun = static_cast<std::uint8_t>((hash >> 5) & 1);
    session.AnalogMove = static_cast<std::uint8_t>((hash >> 6) & 1);
    session.WalkIntoDoors = static_cast<std::uint8_t>((hash >> 7) & 1);
    session.DoorPauseFrames = static_cast<std::int32_t>((hash >> 8) & 3) * 6;
    if (const FOptionalError entered = fixture.Enter(effect))
    {
        FieldFuzzCheck(!entered.ErrorText().empty());
        return 0;
    }

    RunFuzzedFieldFrames(fixture, hash, Frames);
    return 0;
}
