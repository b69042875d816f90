/*
 * Starts a driver over a processor that records its register traffic, then feeds it songs and
 * effect sets built from a test's own streams, all naming the bank 5 that the constructor loads.
 */
#include "tests/support/sound/SequencerFixture.h"

#include <stdexcept>

namespace Varnoth::Test
{

FSequencerFixture::FSequencerFixture(FSoundFixSwitches switches, const FSoundDriverTableBuilder& tables)
    : Driver(FSoundDriver::Create(Processor, tables.BuildTables(), switches)), Bank(MakeBank(5, 0x800))
{
    Slot = Driver->LoadInstrumentBank(Bank, 0);
}

FSoundPlayer& FSequencerFixture::Play(std::vector<FBytes> tracks)
{
    FSoundPlayer* player = Driver->AddSong(SongOfStreams(std::move(tracks), 5));
    if (!player)
        throw std::logic_error("no free song player");
    Driver->PlaySequence(*player, 127, 0);
    return *player;
}

const FSoundSequence& FSequencerFixture::AddEffects(std::int16_t setId,
                                                    std::vector<std::pair<FBytes, FBytes>> effects)
{
    // Each set has its own allocation, so the references held by the driver and the test stay
    // valid when Sets grows.
    Sets.push_back(std::make_unique<FSoundSequence>(EffectSetOfStreams(setId, std::move(effects), 5)));
    if (!Driver->AddSequence(*Sets.back()))
        throw std::logic_error("the effect set was not registered");
    return *Sets.back();
}

} // namespace Varnoth::Test
