#pragma once

// A started driver over the full fixture tables and a recording processor, with bank 5 (four
// instruments) loaded, that plays songs and effects made of the test's own command streams.

#include "core/sound/SoundDriver.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/RecordingSoundProcessor.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <memory>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

class FSequencerFixture
{
  public:
    explicit FSequencerFixture(FSoundFixSwitches switches = {1, 1},
                               const FSoundDriverTableBuilder& tables = FullDriverTables());

    // Binds a song of the streams and starts it at full volume; none when four songs are bound.
    FSoundPlayer& Play(std::vector<FBytes> tracks);
    // Registers an effect set of the streams (the set lives as long as the fixture).
    const FSoundSequence& AddEffects(std::int16_t setId, std::vector<std::pair<FBytes, FBytes>> effects);

    // Makes the player's next driver tick run exactly one sequencer tick at its current step.
    static void DueNow(FSoundPlayer& player) { player.TempoAccumulator = player.TickStep - 1; }

    FRecordingSoundProcessor Processor;
    std::unique_ptr<FSoundDriver> Driver;
    FInstrumentBank Bank;
    FSoundBankSlot* Slot = nullptr;
    std::vector<std::unique_ptr<FSoundSequence>> Sets;
};

} // namespace Varnoth::Test
