#pragma once

// What the field session's fuzz targets share: the input's hash that chooses their settings and seeds
// their pads, and the run of frames with random pads that stops at the first fault, as the host stops the
// game. A failed check aborts, which libFuzzer reports.

#include "core/base/Bytes.h"
#include "core/field/FieldSession.h"
#include "core/graphics/SpriteEngine.h"
#include "tests/support/field/SessionFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Varnoth
{

inline void FieldFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The input's FNV-1a hash.
inline std::uint32_t FieldFuzzHash(FByteSpan bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}

// Runs the entered session for `frames` frames, each holding buttons drawn from the hash (mostly the d-pad,
// Circle and Cross; now and then any button, so that Start pauses and the chord resets) with the stick
// bytes, and now and then a sample too many, which the step refuses with a text. Every fault is a text; a
// frame that succeeds leaves no script fault behind, the sprite engine without one and no frame context.
inline void RunFuzzedFieldFrames(Test::FFieldSessionFixture& fixture, std::uint32_t hash, int frames)
{
    FFieldSession& session = fixture.Session();
    std::uint32_t pads = hash;
    for (int frame = 0; frame < frames; ++frame)
    {
        pads = pads * 1103515245u + 12345u;
        const std::uint16_t buttons =
            static_cast<std::uint16_t>((pads >> 16) & ((pads & 0x7) == 0 ? 0xFFFF : 0xF060));
        const std::int32_t blanks = session.FrameLengthInVblanks();
        FieldFuzzCheck(blanks >= 1);
        std::vector<FPadSample> samples(static_cast<std::size_t>(blanks > 8 ? 8 : blanks),
                                        Test::PadSampleHolding(buttons));
        for (FPadSample& sample : samples)
        {
            sample.StickX = static_cast<std::uint8_t>(pads >> 8);
            sample.StickY = static_cast<std::uint8_t>(pads >> 24);
            sample.Analog = (pads >> 3) & 1;
        }
        if ((pads & 0xFF) == 0x5A)
            samples.emplace_back();
        const FOptionalError error = fixture.StepSamples(samples);
        fixture.ForgetCalls();
        if (error)
        {
            FieldFuzzCheck(!error.ErrorText().empty());
            return;
        }
        FieldFuzzCheck(!session.State.Fault.IsSet());
        FieldFuzzCheck(session.ActorModels != nullptr);
        FieldFuzzCheck(session.ActorModels->Engine().FaultCode == 0);
        FieldFuzzCheck(session.FrameContext == nullptr);
    }
}

} // namespace Varnoth
