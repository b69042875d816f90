// The effects player's channels: starting an effect on a pair of channels, the choice of a pair, and
// stopping and changing what plays.

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundDriver.h"

namespace Varnoth
{
namespace
{

// Both the priority given to automatic effects and the highest one they may take over, so a change
// here moves both.
constexpr std::int32_t AutoPriority = 0x20;
constexpr std::int32_t WorldMapPair = 12;
constexpr std::int32_t WorldMapPriority = 0x60;
constexpr std::int32_t SystemPair = 14;
constexpr std::int32_t SystemPriority = 0x80;
constexpr std::int32_t DefaultVolume = 0x6000;
constexpr std::int32_t CentrePan = 0x4000;
// An effect takes its first channel and the next, so 14 keeps the second one at 15.
constexpr std::int32_t HighestFirstChannel = 14;

// The pair that a channel number names.
constexpr std::int32_t PairOf(std::int32_t channel) noexcept
{
    // Bit 0 is dropped and bit 3 flipped: channels 4 and 5 both name pair 12, and 8 names pair 0.
    // Numbers 16 to 255 give pairs of 16 and up (16 gives 24), which the users of the pair must
    // turn away.
    return (channel & 0xFE) ^ 8;
}

constexpr std::int32_t PairAndPriority(std::int32_t pair, std::int32_t priority) noexcept
{
    // PlayEffect takes this apart again: pair 12 with priority 0x60 travels as 0x600C.
    return pair | priority << 8;
}

// A volume or pan byte of a caller, as a signed byte × 256.
constexpr std::int32_t SignedByteTimes256(std::int32_t value) noexcept
{
    // 96 gives 0x6000 and 64 gives 0x4000, the defaults above; 200 wraps to -56 and gives -14336.
    return std::int32_t{Wrap8(value)} * 256;
}

} // namespace

// The voice released is the one the track holds now, not index + 8, since a channel can have been
// moved off its starting voice.
void FSoundDriver::EndEffectChannel(FSoundTrack& channel)
{
    channel.Flags = 0;
    EffectsPlayer().ActiveMask &= ~(std::uint32_t{1} << (channel.Index & 31));
    ReleaseVoice(channel, channel.Voice);
}

template <class TSelect> void FSoundDriver::EndEffectChannelsWhere(TSelect&& select)
{
    FSoundPlayer& effects = EffectsPlayer();
    for (std::uint32_t c = 0; c < SoundEffectChannels; ++c)
        if (effects.Tracks[c].IsActive() && select(c, effects.Tracks[c]))
            EndEffectChannel(effects.Tracks[c]);
}

template <class TSelect>
void FSoundDriver::FadeEffectChannelsWhere(TSelect&& select, std::int32_t volume, std::int32_t ticks)
{
    const std::int32_t target = Mul32(volume, 256);
    FSoundPlayer& effects = EffectsPlayer();
    for (std::uint32_t c = 0; c < SoundEffectChannels; ++c)
    {
        FSoundTrack& channel = effects.Tracks[c];
        if (!channel.IsActive() || !select(c, channel) ||
            channel.NoteVolume == static_cast<std::uint16_t>(target))
            continue;
        channel.SlideFlags |= SoundSlideFade;
        channel.FadeTarget = static_cast<std::uint16_t>(target);
        // 0 ticks counts as 1, so that the division below has a divisor and its one step covers
        // the whole distance.
        channel.FadeCount = static_cast<std::uint16_t>(ticks == 0 ? 1 : ticks);
        // From 0x6000 to volume 0 in 48 ticks the step is -24576 / 48 = -512. FadeCount has to be
        // stored first, being the divisor.
        channel.FadeStep = ConsoleDivide(Sub32(target, channel.NoteVolume), channel.FadeCount);
    }
}

// The id holds the set number in its high 16 bits and the effect's index in the low 16. With
// effects switched off, a negative id, an unknown set, an index past the set's count or a first
// channel above 14, it returns before touching a channel. Priorities are stored but not compared
// here, so whatever plays on the pair is replaced.
void FSoundDriver::PlayEffect(std::int32_t channelAndPriority, std::int32_t id, std::int32_t volume,
                              std::int32_t pan)
{
    if (!(Flags & SoundDriverEffectsOn) || id < 0)
        return;
    const std::int32_t first = channelAndPriority & 0xFF;
    const std::int32_t priority = (channelAndPriority >> 8) & 0xFF;
    const FSoundSequence* set = nullptr;
    for (std::uint32_t i = 0; i < SequenceCount && !set; ++i)
        if (Sequences[i]->SetId == (id >> 16))
            set = Sequences[i];
    const std::uint32_t effect = static_cast<std::uint32_t>(id) & 0xFFFF;
    if (!set || effect >= set->EffectCount() || first > HighestFirstChannel)
        return;

    FSoundBankSlot* bank = FindInstrumentBankOrFirst(set->BankId);
    // The effect's own volume byte scales the caller's volume; a product with bit 22 set gives the
    // loudest note volume.
    const std::int32_t product = Mul32(volume, set->Volumes[effect]);
    // Volume 0x6000 with a volume byte of 100 gives 2457600, and >> 7 makes 19200 (0x4B00). With a
    // byte of 200 the product 4915200 has bit 22 set, so the result is 0x7FFF.
    const auto noteVolume =
        static_cast<std::uint16_t>((product & 0x400000) ? 0x7FFF : ShiftRightArithmetic(product, 7));

    FSoundPlayer& effects = EffectsPlayer();
    for (std::int32_t c = first; c <= first + 1; ++c)
    {
        FSoundTrack& channel = effects.Tracks[static_cast<std::size_t>(c)];
        // Written even for a channel without a sequence, because PickEffectPair judges a busy pair
        // by its first channel's stamp and priority alone, and only the second may be playing.
        channel.Id = id;
        channel.StartStamp = TickCounter;
        channel.Priority = static_cast<std::uint8_t>(priority);
        channel.Class = ESoundClass::Effects;
        // Each effect has two offsets: effect 3 uses entries 6 and 7. An offset of 0 gives that
        // channel nothing to play and ends what was on it.
        const std::uint16_t offset = set->ChannelOffsets[2 * effect + static_cast<std::uint32_t>(c - first)];
        if (offset == 0)
            EndEffectChannel(channel);
        else
            StartEffectChannel(channel, *set, offset, bank, noteVolume, pan);
    }
    effects.Flags |= SoundPlayerPlaying;
}

void FSoundDriver::StartEffectChannel(FSoundTrack& channel, const FSoundSequence& set, std::uint32_t offset,
                                      FSoundBankSlot* bank, std::uint16_t noteVolume, std::int32_t pan)
{
    const std::uint32_t c = channel.Index;
    EffectsPlayer().ActiveMask |= std::uint32_t{1} << c;
    // The two values differ only in bit 1, which is set when the set is flagged for no reverb.
    channel.Flags = (set.Flags & SoundSequenceNoReverb) ? 0x40B : 0x409;
    channel.Requests = 0x170;
    channel.OctaveBase = 60;
    channel.GateRatio = 15;
    channel.PortamentoTime = 0;
    channel.LoopDepth = -1;
    channel.LoopPoint = {};
    channel.LoopCount = 0;
    channel.RemainingTicks = 0;
    channel.GateAdjust = 0;
    channel.Detune = 0;
    channel.PreviousNote = 0;
    channel.Pan = static_cast<std::uint16_t>(pan);
    channel.NoteVolume = noteVolume;
    channel.TrackVolume = 127 << 24;
    channel.PitchModulation = channel.VolumeModulation = channel.PanModulation = 0;
    channel.ModulatorsOn = 0;
    for (FSoundModulator& modulator : channel.Modulators)
        modulator.Flags = 0;
    channel.Cursor = FSoundCursor::At(set.Bytes, offset);
    channel.Bank = bank;
    channel.BankId = static_cast<std::uint8_t>(set.BankId);
    // A null bank does not stop the start: the channel goes on without an instrument being set.
    if (bank)
        SetInstrument(channel, 0);
    channel.VoiceSwitches = 0;
    channel.VoicePriority = 0x200;
    // Channel c always plays on voice c + 8, whatever voice its last effect moved it to.
    channel.Voice = static_cast<std::uint8_t>(c + 8);
    ClaimVoice(channel, c + 8);
}

// Chooses among pairs 12, 10 and 8 only. It is not a plain query: copies of the same effect are
// ended first, on whatever channel they play, so a repeat restarts the effect and may find its old
// pair free.
std::int32_t FSoundDriver::PickEffectPair(std::int32_t id)
{
    EndEffectChannelsWhere([id](std::uint32_t, const FSoundTrack& channel) { return channel.Id == id; });
    const FSoundPlayer& effects = EffectsPlayer();
    const auto& tracks = effects.Tracks;
    constexpr std::int32_t Order[] = {12, 10, 8};
    for (std::int32_t pair : Order)
        if (!tracks[pair].IsActive() && !tracks[pair + 1].IsActive())
            return pair;
    // All three busy: the oldest of those that automatic effects may take over, else the oldest of all;
    // on equal start stamps the earlier pair of the order wins.
    std::int32_t oldest = -1;
    // If pair 12 holds priority 0x60, it is passed over here even when it is the oldest, as long
    // as 10 or 8 holds one of 0x20 or less.
    for (std::int32_t pair : Order)
        if (tracks[pair].Priority <= AutoPriority &&
            (oldest < 0 || tracks[pair].StartStamp < tracks[oldest].StartStamp))
            oldest = pair;
    if (oldest >= 0)
        return oldest;
    // Reached only when all three pairs are above AutoPriority; priority then no longer counts and
    // the earliest start gives way.
    oldest = Order[0];
    for (std::int32_t pair : Order)
        if (tracks[pair].StartStamp < tracks[oldest].StartStamp)
            oldest = pair;
    return oldest;
}

void FSoundDriver::PlayEffectAuto(std::int32_t id)
{
    // PlayEffect tests this flag too, but PickEffectPair would already have ended the running
    // copies by then.
    if (!(Flags & SoundDriverEffectsOn))
        return;
    PlayEffect(PairAndPriority(PickEffectPair(id), AutoPriority), id, DefaultVolume, CentrePan);
}

void FSoundDriver::PlayEffectWith(std::int32_t id, std::int32_t volume, std::int32_t pan)
{
    if (!(Flags & SoundDriverEffectsOn))
        return;
    PlayEffect(PairAndPriority(PickEffectPair(id), AutoPriority), id, SignedByteTimes256(volume),
               SignedByteTimes256(pan));
}

void FSoundDriver::PlayEffectFromSequence(std::int32_t id, std::int32_t volume, std::int32_t pan)
{
    PlayEffectWith(id, volume, pan);
}

// Returns the channel number unchanged when effects are off and 0 otherwise, even if PlayEffect
// found nothing to start. The pair is taken as named, so copies of the effect on other pairs play
// on.
std::int32_t FSoundDriver::PlayEffectOnChannel(std::int32_t id, std::int32_t channel)
{
    if (!(Flags & SoundDriverEffectsOn))
        return channel;
    PlayEffect(PairAndPriority(PairOf(channel), AutoPriority), id, DefaultVolume, CentrePan);
    return 0;
}

void FSoundDriver::PlayEffectOnChannelWith(std::int32_t id, std::int32_t channel, std::int32_t volume,
                                           std::int32_t pan)
{
    PlayEffect(PairAndPriority(PairOf(channel), AutoPriority), id, SignedByteTimes256(volume),
               SignedByteTimes256(pan));
}

// Pair 12 is also the automatic effects' first choice, so the higher priority is what makes them
// prefer another busy pair.
void FSoundDriver::PlayEffectOnPair12(std::int32_t id)
{
    PlayEffect(PairAndPriority(WorldMapPair, WorldMapPriority), id, DefaultVolume, CentrePan);
}

// Pair 14 is not in PickEffectPair's order, so automatic effects do not land on it.
void FSoundDriver::PlaySystemEffect(std::int32_t id)
{
    PlayEffect(PairAndPriority(SystemPair, SystemPriority), id, DefaultVolume, CentrePan);
}

void FSoundDriver::StopEffect(std::int32_t id)
{
    EndEffectChannelsWhere([id](std::uint32_t, const FSoundTrack& channel) { return channel.Id == id; });
}

void FSoundDriver::StopEffectFromSequence(std::int32_t id)
{
    StopEffect(id);
}

void FSoundDriver::StopEffectsOfSet(const FSoundSequence& set)
{
    EndEffectChannelsWhere([&set](std::uint32_t, const FSoundTrack& channel)
                           { return Wrap16(channel.Id >> 16) == set.SetId; });
}

void FSoundDriver::StopChannelPair(std::int32_t channel)
{
    const std::int32_t pair = PairOf(channel);
    if (pair > 15)
        return;
    EndEffectChannelsWhere(
        [pair](std::uint32_t c, const FSoundTrack&)
        { return c == static_cast<std::uint32_t>(pair) || c == static_cast<std::uint32_t>(pair + 1); });
}

void FSoundDriver::StopEffectChannels()
{
    EndEffectChannelsWhere([](std::uint32_t, const FSoundTrack&) { return true; });
    // Each ended channel has cleared its own bit; this also drops bits of channels that were not
    // active.
    EffectsPlayer().ActiveMask = 0;
}

void FSoundDriver::SetEffectVolume(std::int32_t id, std::int32_t volume)
{
    for (std::uint32_t c = 0; c < SoundEffectChannels; ++c)
    {
        FSoundTrack& channel = EffectsPlayer().Tracks[c];
        if (channel.IsActive() && channel.Id == id)
        {
            // The level is set outright: the effect's own volume byte, which PlayEffect multiplies
            // in, is not applied here.
            channel.NoteVolume = static_cast<std::uint16_t>(Mul32(volume, 256));
            channel.Requests = SoundRequestVolume;
        }
    }
}

void FSoundDriver::FadeEffectVolume(std::int32_t id, std::int32_t volume, std::int32_t ticks)
{
    FadeEffectChannelsWhere([id](std::uint32_t, const FSoundTrack& channel) { return channel.Id == id; },
                            volume, ticks);
}

void FSoundDriver::SetChannelPairVolume(std::int32_t channel, std::int32_t volume)
{
    SetChannelPairValue(channel, &FSoundTrack::NoteVolume, volume);
}

void FSoundDriver::SetChannelPairPan(std::int32_t channel, std::int32_t pan)
{
    SetChannelPairValue(channel, &FSoundTrack::Pan, pan);
}

// The field pointer lets volume and pan share one path, and both raise the volume request. A value
// of 64 is stored as 0x4000.
void FSoundDriver::SetChannelPairValue(std::int32_t channel, std::uint16_t FSoundTrack::*field,
                                       std::int32_t value)
{
    const std::int32_t pair = PairOf(channel);
    if (pair > HighestFirstChannel)
        return;
    for (std::int32_t c = pair; c <= pair + 1; ++c)
    {
        FSoundTrack& track = EffectsPlayer().Tracks[static_cast<std::size_t>(c)];
        if (track.IsActive())
        {
            track.*field = static_cast<std::uint16_t>(Mul32(value, 256));
            track.Requests = SoundRequestVolume; // replacing the requests pending
        }
    }
}

void FSoundDriver::FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks)
{
    const std::int32_t pair = PairOf(channel);
    if (pair > HighestFirstChannel)
        return;
    FadeEffectChannelsWhere(
        [pair](std::uint32_t c, const FSoundTrack&)
        { return c == static_cast<std::uint32_t>(pair) || c == static_cast<std::uint32_t>(pair + 1); },
        volume, ticks);
}

// Bit c stands for effects channel c, not for the voice it sounds on (channel 0 starts on voice
// 8). An id of -1 selects all active channels; it cannot clash with a playing effect, as
// PlayEffect refuses negative ids.
std::uint32_t FSoundDriver::VoicesOfSequence(std::int32_t id) const
{
    std::uint32_t mask = 0;
    for (std::uint32_t c = 0; c < SoundEffectChannels; ++c)
    {
        const FSoundTrack& channel = EffectsPlayer().Tracks[c];
        if (channel.IsActive() && (id == -1 || channel.Id == id))
            mask |= std::uint32_t{1} << c;
    }
    return mask;
}

} // namespace Varnoth
