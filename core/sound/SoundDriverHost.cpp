/*
 * Renders the sound driver's output in real time and keeps the driver, its processor and the gains
 * behind one mutex. Render alternates sequencer ticks with mixing, cutting the block where ticks
 * fall due; other code reaches the driver through the movable lock object that Lock returns. The
 * pump turns elapsed seconds into whole frames and calls Render for them in buffer-sized pieces.
 */
#include "core/sound/SoundDriverHost.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace Varnoth
{

FSoundDriverLock::FSoundDriverLock(std::mutex& mutex, FSoundDriver& driver, FSoundProcessor& processor)
    : Mutex(&mutex), DriverPointer(&driver), ProcessorPointer(&processor)
{
    Mutex->lock();
    Owns = true;
}

FSoundDriverLock::~FSoundDriverLock()
{
    Unlock();
}

// The source gives up ownership, so just one of the two objects unlocks the mutex.
FSoundDriverLock::FSoundDriverLock(FSoundDriverLock&& other) noexcept
    : Mutex(std::exchange(other.Mutex, nullptr)), Owns(std::exchange(other.Owns, false)),
      DriverPointer(other.DriverPointer), ProcessorPointer(other.ProcessorPointer)
{
}

FSoundDriverLock& FSoundDriverLock::operator=(FSoundDriverLock&& other) noexcept
{
    if (this != &other)
    {
        // A mutex already held is released first; overwriting the pointer would leave it locked
        // for good.
        Unlock();
        Mutex = std::exchange(other.Mutex, nullptr);
        Owns = std::exchange(other.Owns, false);
        DriverPointer = other.DriverPointer;
        ProcessorPointer = other.ProcessorPointer;
    }
    return *this;
}

void FSoundDriverLock::Unlock()
{
    if (Owns && Mutex)
        Mutex->unlock();
    Owns = false;
}

std::shared_ptr<FSoundDriverHost> FSoundDriverHost::Create(const FSoundDriverTables& tables,
                                                           FSoundFixSwitches switches)
{
    return std::make_shared<FSoundDriverHost>(tables, switches);
}

FSoundDriverHost::FSoundDriverHost(const FSoundDriverTables& tables, FSoundFixSwitches switches)
    : Driver(FSoundDriver::Create(Processor, tables, switches))
{
}

FSoundDriverHost::~FSoundDriverHost()
{
    // The driver works on Processor without owning it, so it goes first.
    Driver.reset();
}

// The mutex is not recursive: a thread that still holds this lock must not call Render or
// SetVolumes.
FSoundDriverLock FSoundDriverHost::Lock()
{
    return FSoundDriverLock(Mutex, *Driver, Processor);
}

// Callers hold the mutex. It runs after each tick, since a tick can give a voice to another class.
void FSoundDriverHost::ApplyVoiceGains()
{
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
        Processor.SetVoiceGain(
            static_cast<std::int32_t>(voice),
            ClassGains[static_cast<std::size_t>(Driver->VoiceClass(voice)) % SoundClassCount]);
}

void FSoundDriverHost::Render(std::span<std::int16_t> samples)
{
    const std::size_t frames = samples.size() / 2;
    std::size_t p = 0;
    while (p < frames)
    {
        // Taken anew for each chunk, so that other threads can get in between chunks of a long
        // block.
        std::lock_guard guard(Mutex);
        if (TickCountdown < 1)
        {
            Driver->Advance();
            // Added, not assigned, so an overshoot shortens the next wait and the tick rate does
            // not drift.
            TickCountdown += SoundTickUnits;
            ApplyVoiceGains();
        }
        // Rounded up to whole frames: with 5 units a frame, a countdown of 12 gives 3 frames and
        // leaves -3.
        const std::size_t due =
            TickCountdown > 0
                ? static_cast<std::size_t>((TickCountdown + SoundUnitsPerFrame - 1) / SoundUnitsPerFrame)
                : 0;
        const std::size_t k = std::min(due, frames - p);
        const std::span<std::int16_t> chunk = samples.subspan(2 * p, 2 * k);
        Processor.Mix(chunk);
        Driver->MixReplacements(chunk, ClassGains[static_cast<std::size_t>(ESoundClass::Music)]);
        // Master setting 50 gives gain 8,192, which turns a sample of 1,000 into 250.
        if (MasterGain != SoundUnityGain)
            for (std::int16_t& s : chunk)
                s = static_cast<std::int16_t>(ShiftRightArithmetic(Mul32(s, MasterGain), 15));
        TickCountdown -= static_cast<std::int32_t>(k) * SoundUnitsPerFrame;
        p += k;
    }
}

void FSoundDriverHost::SetVolumes(std::int32_t master, std::int32_t music, std::int32_t effects,
                                  std::int32_t voices, std::int32_t movies)
{
    std::lock_guard guard(Mutex);
    MasterGain = VolumeGainOf(master);
    // Indexed by ESoundClass, so the order here must match the enumeration.
    ClassGains = {VolumeGainOf(music), VolumeGainOf(effects), VolumeGainOf(voices)};
    // The CD-audio input carries the movies' sound.
    Processor.SetCdGain(VolumeGainOf(movies));
    ApplyVoiceGains();
}

void FSoundOutputPump::FBufferFree::operator()(std::int16_t* buffer) const noexcept
{
    // The buffer comes from aligned_alloc, which pairs with free, not delete.
    std::free(buffer);
}

FSoundOutputPump::FSoundOutputPump(FSoundDriverHost& host) : Source(host)
{
    constexpr std::size_t bytes = 2 * BufferFrames * sizeof(std::int16_t);
    auto* buffer = static_cast<std::int16_t*>(std::aligned_alloc(32, bytes));
    if (!buffer)
        throw std::bad_alloc();
    std::fill_n(buffer, 2 * BufferFrames, std::int16_t{0});
    Buffer.reset(buffer);
}

FSoundOutputPump::~FSoundOutputPump() = default;

void FSoundOutputPump::Advance(double seconds)
{
    if (!(seconds > 0))
        return; // 0, negative or not a number
    // An infinite or very long time would not fit the frame count; a hitch is rendered as one second.
    seconds = std::min(seconds, MaxSecondsPerCall);
    const double x = seconds * SoundOutputRate + Fraction;
    std::uint64_t frames = static_cast<std::uint64_t>(x);
    // The part of a frame left over carries to the next call: 735.5 renders 735 and keeps 0.5.
    Fraction = x - static_cast<double>(frames);
    while (frames > 0)
    {
        const std::uint64_t k = std::min<std::uint64_t>(frames, BufferFrames);
        Source.Render(std::span<std::int16_t>(Buffer.get(), static_cast<std::size_t>(2 * k)));
        frames -= k;
    }
}

} // namespace Varnoth
