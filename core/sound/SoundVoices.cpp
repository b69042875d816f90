// Voice ownership: which track sounds on which of the processor's 24 voices. A track takes a voice when
// it is free or held by a track of no higher voice priority (effect channels, 0x200, over song tracks,
// 0x100); a track that loses its voice runs on silently. The masks collect the voices whose owner changed
// and those to key on and off, for the tick's register writes.

#include "core/sound/SoundDriver.h"

namespace Varnoth
{
namespace
{

constexpr std::uint32_t VoiceBit(std::uint32_t voice) noexcept
{
    return std::uint32_t{1} << voice;
}

} // namespace

void FSoundDriver::ClaimVoice(FSoundTrack& track, std::uint32_t voice)
{
    if (voice >= SoundVoiceCount)
        return;
    FSoundTrack*& owner = VoiceOwners[voice];
    if (owner == &track)
    {
        // Keyed off at the end of the tick, and on again at the next when a key-on is asked for.
        OwnerChangedMask |= VoiceBit(voice);
        return;
    }
    if (owner && track.VoicePriority < owner->VoicePriority)
        return;
    owner = &track;
    track.RegisterRequests = SoundRegistersAll;
    OwnerChangedMask |= VoiceBit(voice);
    KeyOnMask &= ~VoiceBit(voice);
}

void FSoundDriver::ReleaseVoice(FSoundTrack& track, std::uint32_t voice)
{
    if (voice >= SoundVoiceCount || VoiceOwners[voice] != &track)
        return;
    VoiceOwners[voice] = nullptr;
    OwnerChangedMask |= VoiceBit(voice);
    KeyOnMask &= ~VoiceBit(voice);
}

void FSoundDriver::RequestKeyOff(FSoundTrack& track, std::uint32_t voice)
{
    if (voice < SoundVoiceCount && VoiceOwners[voice] == &track)
        KeyOffMask |= VoiceBit(voice);
}

void FSoundDriver::RekeyVoice(FSoundTrack& track, std::uint32_t voice)
{
    if (voice >= SoundVoiceCount)
        return;
    FSoundTrack*& owner = VoiceOwners[voice];
    if (owner && owner != &track && owner->VoicePriority > track.VoicePriority)
        return;
    if (owner != &track)
    {
        owner = &track;
        track.RegisterRequests = SoundRegistersAll;
        OwnerChangedMask |= VoiceBit(voice);
    }
    KeyOnMask |= VoiceBit(voice);
    VoiceClasses[voice] = track.Class;
}

void FSoundDriver::EndTrack(FSoundTrack& track)
{
    track.Requests = static_cast<std::uint16_t>(track.Requests & ~(SoundRequestKeyOn | SoundRequestKeyOff));
    ReleaseVoice(track, track.Voice);
    track.Flags = 0;
}

void FSoundDriver::MarkTracks(FSoundPlayer& player, std::uint16_t requests)
{
    for (FSoundTrack& track : player.Tracks)
        if (track.IsActive())
            track.Requests |= requests;
}

} // namespace Varnoth
