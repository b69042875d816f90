#pragma once

// The sound host: the sound driver and the emulated sound processor behind one mutex, with the render
// hook that turns them into output samples. The engine's audio thread renders through the hook (or the
// output pump on the game thread, when there is no audio device); every game-side sound call takes the
// mutex through Lock and makes its calls through the guard. Nothing locks the mutex twice: code called
// back while a guard is held is given the driver.

#include "core/sound/SoundDriver.h"
#include "core/sound/SoundProcessor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace Varnoth
{

// The driver ticks once per this many 1/96 output frames: 17,641 / 96 ≈ 183.76 frames, about 239.99
// ticks a second of output.
inline constexpr std::int32_t SoundTickUnits = 17641;
inline constexpr std::int32_t SoundUnitsPerFrame = 96;
inline constexpr std::uint32_t SoundClassCount = 3;

class FSoundDriverHost;

// The guard of the host's mutex, as the standard unique lock with the driver and the processor beside it.
class FSoundDriverLock
{
  public:
    FSoundDriverLock(std::mutex& mutex, FSoundDriver& driver, FSoundProcessor& processor);
    ~FSoundDriverLock();
    FSoundDriverLock(FSoundDriverLock&& other) noexcept;
    FSoundDriverLock& operator=(FSoundDriverLock&& other) noexcept;
    FSoundDriverLock(const FSoundDriverLock&) = delete;
    FSoundDriverLock& operator=(const FSoundDriverLock&) = delete;

    bool OwnsLock() const noexcept { return Owns; }
    void Unlock();

    FSoundDriver& Driver() const noexcept { return *DriverPointer; }
    FSoundProcessor& Processor() const noexcept { return *ProcessorPointer; }

  private:
    std::mutex* Mutex = nullptr;
    bool Owns = false;
    FSoundDriver* DriverPointer = nullptr;
    FSoundProcessor* ProcessorPointer = nullptr;
};

class FSoundDriverHost
{
  public:
    // A host made shared, the driver created over its own processor with the tables and switches.
    static std::shared_ptr<FSoundDriverHost> Create(const FSoundDriverTables& tables,
                                                    FSoundFixSwitches switches);

    // Not for direct use: Create makes hosts (one allocation with their shared counts).
    FSoundDriverHost(const FSoundDriverTables& tables, FSoundFixSwitches switches);
    // The driver goes first, then the processor it programs.
    virtual ~FSoundDriverHost();
    FSoundDriverHost(const FSoundDriverHost&) = delete;
    FSoundDriverHost& operator=(const FSoundDriverHost&) = delete;

    // Fills the span (interleaved stereo, left first) with the next output; an odd last sample is left as
    // it is. The mutex is held for one driver tick's output at a time, at most 184 frames.
    virtual void Render(std::span<std::int16_t> samples);

    // Waits for the mutex and returns its guard.
    FSoundDriverLock Lock();

    // The five volume settings (0-100, clamped): master, music, effects, battle voices, movies.
    void SetVolumes(std::int32_t master, std::int32_t music, std::int32_t effects, std::int32_t voices,
                    std::int32_t movies);

    // In output frames at 44,100 Hz; -1 until the engine side has opened the audio output. The engine
    // side writes it once before rendering starts; the movie player reads it on the game thread.
    std::int64_t OutputLatency = -1;

  private:
    // Each voice's gain from the class of its last owner. Under the mutex.
    void ApplyVoiceGains();

    std::mutex Mutex;
    FSoundProcessor Processor;
    std::unique_ptr<FSoundDriver> Driver;
    std::int32_t TickCountdown = SoundTickUnits;
    std::int32_t MasterGain = SoundUnityGain;
    std::array<std::int32_t, SoundClassCount> ClassGains{SoundUnityGain, SoundUnityGain, SoundUnityGain};
};

// Renders the host's output into a buffer of its own and throws it away, so that music, effects and
// fades advance in real time on a machine without an audio device.
class FSoundOutputPump
{
  public:
    // The host must outlive the pump.
    explicit FSoundOutputPump(FSoundDriverHost& host);
    ~FSoundOutputPump();
    FSoundOutputPump(const FSoundOutputPump&) = delete;
    FSoundOutputPump& operator=(const FSoundOutputPump&) = delete;

    // Renders the frames of `seconds` (the fraction of a frame carried into the next call). Nothing for
    // 0, less, or not a number; a call renders at most one second, so that a long hitch of the game
    // thread does not stall it longer still.
    void Advance(double seconds);

    static constexpr std::uint32_t BufferFrames = 1024;
    static constexpr double MaxSecondsPerCall = 1.0;

  private:
    struct FBufferFree
    {
        void operator()(std::int16_t* buffer) const noexcept;
    };

    FSoundDriverHost& Source;
    std::unique_ptr<std::int16_t[], FBufferFree> Buffer; // 2,048 samples, 32-byte aligned
    double Fraction = 0;
};

} // namespace Varnoth
