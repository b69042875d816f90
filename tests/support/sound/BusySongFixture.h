#pragma once

// An ordinary busy song, as the sequencer's benchmark renders it and the render checks hash it: 24
// tracks, each a loop of notes of its own with vibrato, tremolo and pan slides, on a sine bank, through
// the sound host, with an effect started every quarter second of output as a game would.

#include "core/sound/SoundDriverHost.h"
#include "core/sound/SoundFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Varnoth::Test
{

// The song: bank 5, track 0 empty, tracks 1-24 each at tempo 140 with modulators and a pan slide.
std::shared_ptr<FSoundSong> BusySong();

// A host over the full fixture tables playing the busy song at full volume, with bank 5 (a sine of
// amplitude 6,000) loaded and effect set 1 registered (effect 0: two notes on one channel, a noise note
// on the other).
class FBusySongHost
{
  public:
    static constexpr std::size_t BlockFrames = 1024;

    FBusySongHost();
    ~FBusySongHost(); // the effect set is removed before it goes
    FBusySongHost(const FBusySongHost&) = delete;
    FBusySongHost& operator=(const FBusySongHost&) = delete;

    // The next 1,024 frames into `block` (2,048 samples): effect 0 of set 1 is started first when the
    // block holds the start of a quarter second of output.
    void RenderBlock(std::span<std::int16_t, 2 * BlockFrames> block);

    std::shared_ptr<FSoundDriverHost> Host;

  private:
    FInstrumentBank Bank;
    FSoundSequence Effects;
    std::size_t Frames = 0;
};

} // namespace Varnoth::Test
