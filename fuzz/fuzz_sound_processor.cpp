// Drives two sound processors alike from arbitrary bytes: sound RAM filled from a seed (it holds banks from
// discs and mods), then a stream of register writes and reads, port operations (uploads, reverb modes,
// delays, noise clocks, common attributes, start-up), CD pushes and mixes of a few thousand frames in all.
// One processor mixes in the fastest order, the other frame by frame: their output, sound RAM and voices
// must agree, and nothing may read or write outside the processor's memory.

#include "core/sound/SoundProcessorPort.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Varnoth;

using FReader = FFuzzReader;

// A quick generator for the bulk of sound RAM and the tables.
struct FFill
{
    std::uint64_t State;
    std::uint8_t Next()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint8_t>(State >> 56);
    }
    std::uint64_t Wide()
    {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        return State ^ (State >> 29);
    }
};

void Compare(const FSoundProcessor& a, const FSoundProcessor& b)
{
    const FSoundProcessorState& x = a.State();
    const FSoundProcessorState& y = b.State();
    if (std::memcmp(x.SoundRam.data(), y.SoundRam.data(), SoundRamBytes) != 0 ||
        x.VoiceEnded != y.VoiceEnded || x.NoiseGenerator.Level != y.NoiseGenerator.Level ||
        a.CdInputCount() != b.CdInputCount())
        std::abort();
    for (std::uint32_t v = 0; v < SoundVoiceCount; ++v)
    {
        const FSoundVoice& p = x.Voices[v];
        const FSoundVoice& q = y.Voices[v];
        if (p.EnvelopeLevel != q.EnvelopeLevel || p.CurrentAddress != q.CurrentAddress ||
            p.PitchCounter != q.PitchCounter || p.RepeatAddress != q.RepeatAddress ||
            p.Samples != q.Samples || p.VolumeLeft.Level != q.VolumeLeft.Level ||
            p.VolumeRight.Level != q.VolumeRight.Level)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FReader in{data, size};
    FFill fill{in.Long() | (std::uint64_t{in.Long()} << 32)};

    auto fast = std::make_unique<FSoundProcessor>();
    auto plain = std::make_unique<FSoundProcessor>();
    FSoundDriverTableBytes tables;
    for (std::uint8_t& b : tables)
        b = fill.Next();
    for (std::uint32_t i = 0; i < SoundRamBytes; i += 8)
        StoreU64Le(fast->State().SoundRam.data() + i, fill.Wide());
    plain->State().SoundRam = fast->State().SoundRam;
    FSoundProcessorPort fastPort(*fast, tables);
    FSoundProcessorPort plainPort(*plain, tables);

    std::size_t framesLeft = 3000;
    std::size_t generatedLeft = 1u << 20; // bytes of uploads and CD pushes made up beyond the input
    std::vector<std::int16_t> a, b;
    while (!in.Empty())
    {
        const std::uint32_t op = in.Byte();
        switch (op % 10)
        {
        case 0:
        case 1:
        case 2:
        {
            // Any register address; the processor masks it.
            const std::uint32_t address = in.Word() | ((op & 0x80) ? 0x1F800000u : 0u);
            const auto value = static_cast<std::uint16_t>(in.Word());
            fast->WriteRegister(address, value);
            plain->WriteRegister(address, value);
            break;
        }
        case 3:
        {
            const std::uint32_t address = in.Word();
            if (fast->ReadRegister(address) != plain->ReadRegister(address))
                std::abort();
            break;
        }
        case 4:
        {
            // An upload of up to 600,000 bytes anywhere: generated beyond what the input holds.
            const std::uint32_t address = in.Long();
            const std::size_t length = std::min((std::size_t{in.Word()} << (op & 0x80 ? 4 : 0)) % 600001,
                                                in.Size - in.At + generatedLeft);
            std::vector<std::uint8_t> bytes(length);
            std::size_t i = 0;
            for (; i < length && !in.Empty(); ++i)
                bytes[i] = static_cast<std::uint8_t>(in.Byte());
            generatedLeft -= length - i;
            for (; i + 8 <= length; i += 8)
                StoreU64Le(bytes.data() + i, fill.Wide());
            for (; i < length; ++i)
                bytes[i] = fill.Next();
            fastPort.Upload(address, bytes);
            plainPort.Upload(address, bytes);
            break;
        }
        case 5:
        {
            // Up to 100,000 frames and more: a push is cut to the room left in the ring.
            const std::size_t count =
                std::min<std::size_t>(in.Word() * (op & 0x80 ? 4 : 1), generatedLeft / 2);
            generatedLeft -= count * 2;
            std::vector<std::int16_t> samples(count);
            for (std::int16_t& s : samples)
                s = static_cast<std::int16_t>(fill.Wide());
            if (fast->PushCdInput(samples) != plain->PushCdInput(samples))
                std::abort();
            if (op & 0x40)
            {
                fast->ClearCdInput();
                plain->ClearCdInput();
            }
            break;
        }
        case 6:
        {
            // An odd count now and then: the last value stays untouched.
            const std::size_t count = std::min<std::size_t>(in.Word() % 1200, framesLeft * 2 + 1);
            framesLeft -= std::min(framesLeft, count / 2);
            a.assign(count, 0x5A5A);
            b.assign(count, 0x5A5A);
            fast->Mix(a);
            plain->Mix(b, ESoundMixOrder::FrameByFrame);
            if (a != b)
                std::abort();
            break;
        }
        case 7:
        {
            const auto argument = static_cast<std::int32_t>(in.Long());
            for (FSoundProcessorPort* port : {&fastPort, &plainPort})
                switch (in.At % 6)
                {
                case 0:
                    port->SetReverbMode(argument % 12);
                    break;
                case 1:
                    port->SetReverbDelay(argument);
                    break;
                case 2:
                    port->SetReverbFeedback(argument);
                    break;
                case 3:
                    port->SetNoiseClock(argument);
                    break;
                case 4:
                    port->DisableIrq();
                    port->EnableReverb();
                    break;
                default:
                    port->SetReverbDepth(static_cast<std::uint16_t>(argument),
                                         static_cast<std::uint16_t>(argument >> 16));
                    break;
                }
            break;
        }
        case 8:
        {
            FSoundCommonAttributes attributes;
            attributes.Mask = in.Word();
            attributes.MainVolumeLeft = static_cast<std::uint16_t>(in.Word());
            attributes.MainVolumeRight = static_cast<std::uint16_t>(in.Word());
            attributes.CdVolumeLeft = static_cast<std::uint16_t>(in.Word());
            attributes.CdVolumeRight = static_cast<std::uint16_t>(in.Word());
            attributes.CdReverb = static_cast<std::uint8_t>(in.Byte());
            attributes.CdOn = static_cast<std::uint8_t>(in.Byte());
            fastPort.SetCommonAttributes(attributes);
            plainPort.SetCommonAttributes(attributes);
            if (fastPort.GetVoiceEnvelopeLevel(op >> 3) != plainPort.GetVoiceEnvelopeLevel(op >> 3))
                std::abort();
            break;
        }
        default:
        {
            const auto voice = static_cast<std::int32_t>(in.Byte()) - 4;
            const auto gain = static_cast<std::int32_t>(in.Long());
            fast->SetVoiceGain(voice, gain);
            plain->SetVoiceGain(voice, gain);
            fast->SetCdGain(gain >> 8);
            plain->SetCdGain(gain >> 8);
            if (op & 0x80)
            {
                fastPort.Reset();
                plainPort.Reset();
            }
            break;
        }
        }
    }
    Compare(*fast, *plain);
    return 0;
}
