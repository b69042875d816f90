// Music and sound effects: songs, their track commands, effects on channel pairs and the instrument banks.
//
// The music opcodes reach the song through the field's music link (the state's SoundPlayer, the script
// machine's Music) and are fault 11 without one; the effect opcodes reach the driver's effect channels
// (SoundDriver, Sounds) and do nothing without them; the bank opcode reads and uploads the swappable
// instrument bank (SoundDriverPart, SoundBanks). A script's channel c is the driver's channel pair 2c:
// the driver takes the pair's low byte and ignores pairs past its channels, so a channel with bit 7 set
// goes through as twice the channel. The positional sounds' words are the field runtime's to read.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldServices.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/FieldSoundLink.h"

#include <string_view>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// PlaySound's and PlaySoundPanVolume's channel pair: channel 3.
constexpr std::int32_t DefaultSoundChannel = 3;
constexpr std::int32_t DefaultSoundPair = 2 * DefaultSoundChannel;
constexpr std::int32_t FullSoundVolume = 127;
constexpr std::int32_t CentreSoundPan = 64;

// The mixing opcodes' channels that the field takes and ignores (bit 7 aside).
constexpr std::int32_t IgnoredChannelA = 12;
constexpr std::int32_t IgnoredChannelB = 30;

// LoadSoundBank: the upload form's selector, the gear battles' bank slot, and where its bank files lie
// (an operand with bit 7 set names a file of directory 45 from 31 on, any other one of directory 28
// from 2 on).
constexpr std::uint8_t UploadBankForm = 1;
constexpr std::int32_t GearBattleBankSlot = 3;
constexpr std::int32_t HighBankDirectory = 45;
constexpr std::int32_t HighBankFirstFile = 31;
constexpr std::int32_t LowBankDirectory = FieldSongDirectory;
constexpr std::int32_t LowBankFirstFile = 2;
constexpr std::string_view OtherBankSlotNote = "a sound bank outside the gear battles' slot";

// A track command of the song, `advance` bytes past the opcode's second byte; `command` reads its
// operands and calls the music. Without music, fault 11 and the pc stays. Otherwise it yields, and the
// command goes to a song that takes commands; while a song is set that cannot take them yet, after the
// map's init, the command waits; with no song, or in the init, it is dropped.
template <class TCommand> void TrackCommand(FFieldState& state, std::uint32_t advance, TCommand&& command)
{
    IFieldMusic* music = state.SoundPlayer;
    if (music == nullptr)
    {
        state.Fault.Record(EFieldFault::NoFieldMusic, 0);
        return;
    }
    YieldRun(state);
    if (music->IsSongLoaded())
    {
        command(*music);
        Advance(state, advance);
    }
    else if (music->CurrentSong() != FieldSongNone && state.InitScriptsDone)
        StepBackToPrefix(state);
    else
        Advance(state, advance);
}

// The four track commands of a value and a length in ticks: MusicVolume and MusicTempo take two v operands
// (FE0E, FE10: v v), MusicPitch and MusicPan two flagged ones (FE0F, FE11: o80 o40 f).
template <void (IFieldMusic::*Command)(std::int32_t, std::int32_t), bool Flagged>
void TwoOperandTrackCommand(FFieldState& state)
{
    TrackCommand(state, Flagged ? 6 : 5,
                 [&state](IFieldMusic& music)
                 {
                     const std::int32_t value =
                         Flagged ? OperandFlagged(state, 1, 5, 0x80) : OperandValue(state, 1);
                     const std::int32_t ticks =
                         Flagged ? OperandFlagged(state, 3, 5, 0x40) : OperandValue(state, 3);
                     (music.*Command)(value, ticks);
                 });
}

// MusicMuteTracks mask (FE12 v): the tracks of the mask's bits fall silent.
void MusicMuteTracks(FFieldState& state)
{
    TrackCommand(state, 3,
                 [&state](IFieldMusic& music)
                 { music.SetSongMutes(static_cast<std::uint32_t>(OperandValue(state, 1))); });
}

// WaitMusicLoaded (FEA2): yields, and runs again while a song is still loading; fault 11 without music.
void WaitMusicLoaded(FFieldState& state)
{
    IFieldMusic* music = state.SoundPlayer;
    if (music == nullptr)
    {
        state.Fault.Record(EFieldFault::NoFieldMusic, 0);
        return;
    }
    YieldRun(state);
    if (music->IsSongPending())
        StepBackToPrefix(state);
    else
        Advance(state, 1);
}

// The pair stops, then the sound plays there with the volume and pan, sound 0 too.
void PlayOnPair(FFieldState& state, std::int32_t sound, std::int32_t pair, std::int32_t volume,
                std::int32_t pan)
{
    IFieldSoundEffects* sounds = state.SoundDriver;
    if (sounds == nullptr)
        return;
    sounds->StopChannelPair(pair);
    sounds->PlayEffectOnChannelWith(sound, pair, volume, pan);
}

// PlaySound sound (74 v): on channel 3.
void PlaySound(FFieldState& state)
{
    state.PlayFieldSound(OperandValue(state, 1), DefaultSoundChannel);
    Advance(state, 3);
}

// PlaySoundOnChannel sound channel (FE65 v v).
void PlaySoundOnChannel(FFieldState& state)
{
    const std::int32_t sound = OperandValue(state, 1);
    const std::int32_t channel = OperandValue(state, 3);
    state.PlayFieldSound(sound, channel);
    Advance(state, 5);
}

// PlaySoundEx sound pan volume channel (FE66 v v v v).
void PlaySoundEx(FFieldState& state)
{
    const std::int32_t sound = OperandValue(state, 1);
    const std::int32_t pan = OperandValue(state, 3);
    const std::int32_t volume = OperandValue(state, 5);
    const std::int32_t channel = OperandValue(state, 7);
    PlayOnPair(state, sound, 2 * (channel & 7), volume, pan);
    Advance(state, 9);
}

// PlaySoundPanVolume sound pan volume (FE5D v v v): on channel 3.
void PlaySoundPanVolume(FFieldState& state)
{
    const std::int32_t sound = OperandValue(state, 1);
    const std::int32_t pan = OperandValue(state, 3);
    const std::int32_t volume = OperandValue(state, 5);
    PlayOnPair(state, sound, DefaultSoundPair, volume, pan);
    Advance(state, 7);
}

// A mixing opcode's channel operand: with bits 3 to 6 clear, `mix` gets the pair 2 x channel; channels
// 12 and 30 (bit 7 aside) do nothing; any other is fault 9 with the channel, and the pc stays. Without
// effect channels nothing happens. True when the instruction goes on.
template <class TMix> bool MixChannel(FFieldState& state, std::int32_t channel, TMix&& mix)
{
    IFieldSoundEffects* sounds = state.SoundDriver;
    if (sounds == nullptr)
        return true;
    if ((channel & 0x78) == 0)
    {
        mix(*sounds, 2 * channel);
        return true;
    }
    const std::int32_t named = channel & 0x7F;
    if (named == IgnoredChannelA || named == IgnoredChannelB)
        return true;
    state.Fault.Record(EFieldFault::IndexPastTable, channel);
    return false;
}

// SetSoundChannelVolume volume channel (FE62 v v).
void SetSoundChannelVolume(FFieldState& state)
{
    const std::int32_t volume = OperandValue(state, 1);
    const std::int32_t channel = OperandValue(state, 3);
    if (MixChannel(state, channel,
                   [volume](IFieldSoundEffects& sounds, std::int32_t pair)
                   { sounds.SetChannelPairVolume(pair, volume); }))
        Advance(state, 5);
}

// SetSoundChannelPan pan channel (FE63 v v).
void SetSoundChannelPan(FFieldState& state)
{
    const std::int32_t pan = OperandValue(state, 1);
    const std::int32_t channel = OperandValue(state, 3);
    if (MixChannel(state, channel,
                   [pan](IFieldSoundEffects& sounds, std::int32_t pair)
                   { sounds.SetChannelPairPan(pair, pan); }))
        Advance(state, 5);
}

// FadeSoundChannel volume channel ticks (FE8C v v v).
void FadeSoundChannel(FFieldState& state)
{
    const std::int32_t volume = OperandValue(state, 1);
    const std::int32_t channel = OperandValue(state, 3);
    const std::int32_t ticks = OperandValue(state, 5);
    if (MixChannel(state, channel,
                   [volume, ticks](IFieldSoundEffects& sounds, std::int32_t pair)
                   { sounds.FadeChannelPairVolume(pair, volume, ticks); }))
        Advance(state, 7);
}

// WaitSoundChannels mask (FE64 v): yields, and runs again while a channel of the mask sounds (the
// channels' bits from bit 8 of the sounding mask; none without effect channels).
void WaitSoundChannels(FFieldState& state)
{
    const std::uint32_t wanted = static_cast<std::uint32_t>(OperandValue(state, 1)) << 8;
    const std::uint32_t sounding = state.SoundDriver != nullptr ? state.SoundDriver->SoundingVoices() : 0;
    YieldRun(state);
    if ((sounding & wanted) != 0)
        StepBackToPrefix(state);
    else
        Advance(state, 3);
}

// SetSoundListener mode (FE8A v): who hears the positional sounds (0 the leader, 1 the camera, ...).
void SetSoundListener(FFieldState& state)
{
    state.ScriptWords.Listener = Wrap16(OperandValue(state, 1));
    Advance(state, 3);
}

// SetAmbientSoundRange range (FE98 v): the distance over which the positional sounds fade out.
void SetAmbientSoundRange(FFieldState& state)
{
    state.ScriptWords.Range = Wrap16(OperandValue(state, 1));
    Advance(state, 3);
}

// SetAmbientKeepMask mask (FE8D v): the positional sounds' channels that their next stop keeps playing.
void SetAmbientKeepMask(FFieldState& state)
{
    state.ScriptWords.KeepMask = Wrap16(OperandValue(state, 1));
    Advance(state, 3);
}

// LoadSoundBank form (FEB0 b), with slot and file (FEB0 b v v) for any form but the upload. Reading a
// bank for the gear battles' slot 3 takes file e of directory 28 (as e + 2) or, with bit 7 of e, of
// directory 45 (as (e AND 0x7F) + 31); an unreadable file is fault 31 with directory and file, the pc
// staying. Any other slot is only noted once in the field's notes, or fault 30 with the slot where no
// note can be kept. The upload loads the bank read into sound RAM (fault 32 when it fails) and yields.
void LoadSoundBank(FFieldState& state)
{
    IFieldInstrumentBanks* banks = state.SoundDriverPart;
    if (OperandByte(state, 1) == UploadBankForm)
    {
        if (banks != nullptr && !banks->UploadBank())
        {
            state.Fault.Record(EFieldFault::SoundBankUpload, 0);
            return;
        }
        YieldRun(state);
        Advance(state, 2);
        return;
    }
    const std::int32_t slot = OperandValue(state, 2);
    if (slot == GearBattleBankSlot)
    {
        const std::int32_t file = OperandValue(state, 4);
        const bool high = (file & 0x80) != 0;
        const std::int32_t directory = high ? HighBankDirectory : LowBankDirectory;
        const std::int32_t number = high ? (file & 0x7F) + HighBankFirstFile : Add32(file, LowBankFirstFile);
        if (banks != nullptr && !banks->ReadBank(directory, number))
        {
            // The file's low 16 bits, so that a negative number leaves the directory readable.
            state.Fault.Record(EFieldFault::SoundBankUnreadable, (directory << 16) | (number & 0xFFFF));
            return;
        }
    }
    else if (state.Notices == nullptr || !state.Notices->AddUniqueString(OtherBankSlotNote))
    {
        state.Fault.Record(EFieldFault::SoundBankSlotWrong, slot);
        return;
    }
    Advance(state, 6);
}

} // namespace

void FFieldState::PlayFieldSound(std::int32_t sound, std::int32_t channel)
{
    IFieldSoundEffects* sounds = SoundDriver;
    if (sounds == nullptr)
        return;
    const std::int32_t pair = 2 * (channel & 7);
    sounds->StopChannelPair(pair);
    if (sound != 0)
        sounds->PlayEffectOnChannelWith(sound, pair, FullSoundVolume, CentreSoundPan);
}

void RegisterSoundOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE0E, &TwoOperandTrackCommand<&IFieldMusic::FadeSongVolume, false>);
    registry.Set(0xFE0F, &TwoOperandTrackCommand<&IFieldMusic::FadeSongPitch, true>);
    registry.Set(0xFE10, &TwoOperandTrackCommand<&IFieldMusic::SetSongRate, false>);
    registry.Set(0xFE11, &TwoOperandTrackCommand<&IFieldMusic::FadeSongPan, true>);
    registry.Set(0xFE12, &MusicMuteTracks);
    registry.Set(0xFEA2, &WaitMusicLoaded);
    registry.Set(0x74, &PlaySound);
    registry.Set(0xFE65, &PlaySoundOnChannel);
    registry.Set(0xFE66, &PlaySoundEx);
    registry.Set(0xFE5D, &PlaySoundPanVolume);
    registry.Set(0xFE62, &SetSoundChannelVolume);
    registry.Set(0xFE63, &SetSoundChannelPan);
    registry.Set(0xFE8C, &FadeSoundChannel);
    registry.Set(0xFE64, &WaitSoundChannels);
    registry.Set(0xFE8A, &SetSoundListener);
    registry.Set(0xFE98, &SetAmbientSoundRange);
    registry.Set(0xFE8D, &SetAmbientKeepMask);
    registry.Set(0xFEB0, &LoadSoundBank);
}

} // namespace Varnoth
