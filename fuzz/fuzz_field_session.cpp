// Enters a field map whose archive and texture stream come from the input (see ReadFieldMapFuzzInput) on
// a disc of the test support, with the field drawing's fakes, and runs it for 60 frames with random pads.
// A hash of the input chooses the entry's effect bytes, whether the pad is connected, the settings
// (always run, the analog stick, walking into doors, the door pause), and seeds the pads: each frame
// holds buttons drawn from it (the stick bytes too), so the runs walk, run, talk, pause and reset. Every
// fault of the entry and of a frame is a text; a frame that succeeds leaves no script fault behind and
// the sprite engine without one; nothing reads outside its records and no frame runs without end (the
// fuzzer's timeout would catch it). The run stops at the first fault, as the host stops the game.

#include "core/field/FieldSession.h"
#include "core/graphics/SpriteEngine.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/SessionFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The input's FNV-1a hash.
std::uint32_t InputHash(FByteSpan bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

constexpr int Frames = 60;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan input(data, size);
    const auto [archive, stream] = Test::ReadFieldMapFuzzInput(input);
    const std::uint32_t hash = InputHash(input);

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
        Check(!entered.ErrorText().empty());
        return 0;
    }

    std::uint32_t pads = hash;
    for (int frame = 0; frame < Frames; ++frame)
    {
        pads = pads * 1103515245u + 12345u;
        // Mostly the d-pad, Circle and Cross; now and then any button (Start pauses, the chord resets).
        const std::uint16_t buttons =
            static_cast<std::uint16_t>((pads >> 16) & ((pads & 0x7) == 0 ? 0xFFFF : 0xF060));
        const std::int32_t blanks = session.FrameLengthInVblanks();
        Check(blanks >= 1);
        std::vector<FPadSample> samples(static_cast<std::size_t>(blanks > 8 ? 8 : blanks),
                                        Test::PadSampleHolding(buttons));
        for (FPadSample& sample : samples)
        {
            sample.StickX = static_cast<std::uint8_t>(pads >> 8);
            sample.StickY = static_cast<std::uint8_t>(pads >> 24);
            sample.Analog = (pads >> 3) & 1;
        }
        // A sample too many or too few now and then: the step refuses the frame with a text.
        if ((pads & 0xFF) == 0x5A)
            samples.emplace_back();
        const FOptionalError error = fixture.StepSamples(samples);
        fixture.ForgetCalls();
        if (error)
        {
            Check(!error.ErrorText().empty());
            return 0;
        }
        Check(!session.State.Fault.IsSet());
        Check(session.ActorModels != nullptr);
        Check(session.ActorModels->Engine().FaultCode == 0);
        Check(session.FrameContext == nullptr);
    }
    return 0;
}
