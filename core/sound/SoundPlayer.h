#pragma once

// The records of the sound driver's players: four song players, each playing one song's tracks, and the
// effects player, whose 16 channels play the two-channel effects of the registered effect sets. A track
// (a song's track or an effect channel) reads its command stream through a cursor into the bytes of the
// file that holds it.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Varnoth
{

struct FSoundSong;
struct FSoundBankSlot;

// A place in a command stream: the bytes of the file that holds it and the position in them.
struct FSoundCursor
{
    const std::uint8_t* Data = nullptr;
    std::uint32_t Size = 0;
    std::uint32_t Position = 0;

    static FSoundCursor At(FByteSpan bytes, std::uint32_t position) noexcept
    {
        return {bytes.data(), static_cast<std::uint32_t>(bytes.size()), position};
    }
    bool IsSet() const noexcept { return Data != nullptr; }
    // Whether the cursor reads from inside `block`.
    bool PointsInto(FByteSpan block) const noexcept
    {
        return Data != nullptr && !block.empty() && std::less_equal<>()(block.data(), Data) &&
               std::less<>()(Data, block.data() + block.size());
    }
};

// One open loop of a track's loop stack (commands 0x98, 0x99, 0x9A).
struct FSoundLoopFrame
{
    std::uint8_t Remaining = 0;
    std::uint8_t StartOctave = 0;
    std::uint8_t EndOctave = 0;
    FSoundCursor Start;
    FSoundCursor Exit;
};

// A low-frequency modulator of a track's pitch, volume or pan.
struct FSoundModulator
{
    std::uint8_t Kind = 0;  // 0-7 waveforms, 8 and above off
    std::int32_t Value = 0; // 16.16
    std::int32_t Step = 0;  // triangles
    std::int32_t Depth = 0;
    std::uint16_t PeriodCounter = 0;
    std::uint16_t Period = 0;
    std::uint16_t DelayCounter = 0;
    std::uint16_t Delay = 0;
    std::uint16_t Fade = 0; // 1,024 is full strength
    std::uint16_t FadeStep = 0;
    std::uint8_t Target = 0; // 0 pitch, 1 volume, 2 pan
    std::uint8_t NominalKind = 0;
    std::uint16_t Flags = 0;
};

// What drives a value towards a target over a number of steps: a player's rate, volume, pitch and pan
// offsets and its tempo.
struct FSoundFade
{
    std::int32_t Value = 0;
    std::int32_t Step = 0;
    std::uint16_t Count = 0;
    std::uint16_t Target = 0;
};

// Track flags.
inline constexpr std::uint16_t SoundTrackActive = 0x1;
inline constexpr std::uint16_t SoundTrackNoReverb = 0x2;
inline constexpr std::uint16_t SoundTrackKeepVolume = 0x8;
inline constexpr std::uint16_t SoundTrackPercussion = 0x10;
inline constexpr std::uint16_t SoundTrackMuted = 0x20;
inline constexpr std::uint16_t SoundTrackNoteStarted = 0x80;
inline constexpr std::uint16_t SoundTrackSounding = 0x100;
inline constexpr std::uint16_t SoundTrackTied = 0x200;
inline constexpr std::uint16_t SoundTrackReleased = 0x400;
inline constexpr std::uint16_t SoundTrackLegato = 0x800;
inline constexpr std::uint16_t SoundTrackNextIsNote = 0x1000;
inline constexpr std::uint16_t SoundTrackInstrumentChanged = 0x8000;

// Track requests.
inline constexpr std::uint16_t SoundRequestKeyOn = 0x1;
inline constexpr std::uint16_t SoundRequestKeyOff = 0x2;
inline constexpr std::uint16_t SoundRequestVolume = 0x100;
inline constexpr std::uint16_t SoundRequestPitch = 0x200;

// Slide flags.
inline constexpr std::uint16_t SoundSlidePitch = 0x1;
inline constexpr std::uint16_t SoundSlidePitchEndless = 0x2;
inline constexpr std::uint16_t SoundSlidePortamento = 0x4;
inline constexpr std::uint16_t SoundSlideVolume = 0x8;
inline constexpr std::uint16_t SoundSlidePan = 0x10;
inline constexpr std::uint16_t SoundSlideFade = 0x20;
inline constexpr std::uint16_t SoundSlideNoteEnvelope = 0x100;

// Register requests: what the next tick writes to the track's voice.
inline constexpr std::uint16_t SoundRegistersVolume = 0x1;
inline constexpr std::uint16_t SoundRegistersPitch = 0x4;
inline constexpr std::uint16_t SoundRegistersAddresses = 0x8;
inline constexpr std::uint16_t SoundRegistersAttack = 0x10;
inline constexpr std::uint16_t SoundRegistersDecay = 0x20;
inline constexpr std::uint16_t SoundRegistersSustain = 0x40;
inline constexpr std::uint16_t SoundRegistersRelease = 0x80;
inline constexpr std::uint16_t SoundRegistersSustainLevel = 0x100;
inline constexpr std::uint16_t SoundRegistersAll = 0xFFFF;

// Voice switches.
inline constexpr std::uint16_t SoundSwitchPitchModulation = 0x10;
inline constexpr std::uint16_t SoundSwitchNoise = 0x20;
inline constexpr std::uint16_t SoundSwitchReverb = 0x40;

inline constexpr std::uint8_t SoundNoVoice = 255;

// The class of a voice's owner, by which the session scales its output.
enum class ESoundClass : std::uint8_t
{
    Music = 0,        // song tracks
    Effects = 1,      // effect channels
    BattleVoices = 2, // effect channels whose bank was loaded marked for voices
};

struct FSoundTrack
{
    std::uint16_t Flags = 0;
    std::uint16_t Requests = 0;
    std::uint16_t SlideFlags = 0;
    std::uint8_t Index = 0;    // the track's bit in the player's masks
    std::uint8_t Priority = 0; // effect channels
    std::int32_t Id = 0;       // the song id, or an effect's set id << 16 | effect number
    std::uint32_t StartStamp = 0;

    FSoundCursor Cursor;
    FSoundCursor LoopPoint;
    std::uint16_t LoopCount = 0;
    std::uint64_t LoopPointSamples = 0;
    std::uint64_t LoopBackSamples = 0;
    std::uint8_t LoopOctave = 0;

    std::uint8_t BankId = 0;
    std::uint8_t Instrument = 0;
    std::uint8_t Voice = SoundNoVoice;
    std::uint8_t InstrumentReleaseRate = 0;
    const FSoundBankSlot* Bank = nullptr;
    ESoundClass Class = ESoundClass::Effects;

    std::uint16_t VoiceSwitches = 0;
    std::uint16_t VoicePriority = 0; // 0x100 song tracks, 0x200 effect channels
    std::uint16_t RegisterRequests = 0;
    std::uint16_t VolumeLeft = 0;
    std::uint16_t VolumeRight = 0;
    std::uint16_t PitchRegister = 0;
    std::uint32_t StartAddress = 0; // bytes in sound RAM
    std::uint32_t LoopAddress = 0;

    std::uint8_t AttackMode = 0;
    std::uint8_t SustainMode = 0;
    std::uint8_t ReleaseMode = 0;
    std::uint8_t AttackRate = 0;
    std::uint8_t DecayRate = 0;
    std::uint8_t SustainRate = 0;
    std::uint8_t ReleaseRate = 0;
    std::uint8_t SustainLevel = 0;

    std::uint16_t RemainingTicks = 0;
    std::uint16_t KeyOffCountdown = 0;
    std::int8_t GateAdjust = 0;
    std::uint16_t GateRatio = 0;

    std::uint8_t PreviousNote = 0;
    std::uint8_t CurrentNote = 0;
    std::uint16_t OctaveBase = 0; // octave × 12

    std::int32_t Pitch = 0; // note × 2^24 + (tuning + detune) × 2^16
    std::int16_t Tuning = 0;
    std::int16_t Detune = 0;
    std::uint16_t PortamentoTime = 0;

    std::int16_t LoopDepth = -1;

    std::uint16_t Pan = 0; // 0x4000 is the centre
    std::uint16_t NoteVolume = 0;
    std::int32_t TrackVolume = 0;

    std::int32_t NoteEnvelopeStep = 0;
    std::uint16_t NoteEnvelopeLength = 0;
    std::uint16_t NoteEnvelopeStart = 0;
    std::int32_t PitchSlideStep = 0;
    std::int32_t VolumeSlideStep = 0;
    std::int32_t FadeStep = 0;
    std::uint16_t FadeTarget = 0;
    std::int32_t PanSlideStep = 0;
    std::uint16_t PanSlideTarget = 0;
    std::uint16_t PitchSlideCount = 0;
    std::uint16_t VolumeSlideCount = 0;
    std::uint16_t PanSlideCount = 0;
    std::uint16_t FadeCount = 0;

    std::uint16_t SelectedModulator = 0;
    std::uint16_t ModulatorsOn = 0;
    std::int16_t PitchModulation = 0; // the modulators' offsets of this tick
    std::int16_t VolumeModulation = 0;
    std::int16_t PanModulation = 0;

    std::array<FSoundLoopFrame, 4> Loops{};
    std::array<FSoundModulator, 4> Modulators{};

    bool IsActive() const noexcept { return (Flags & SoundTrackActive) != 0; }

    // Sets modulator n (0-3) up and starts it: full fade, its delay, the kind limited to 8 (off), period
    // counter 1 and value 0, its bit in the modulators-on mask. Nothing for n above 3.
    void SetModulator(std::uint32_t n, std::uint8_t kind, std::uint8_t target, std::uint16_t flags,
                      std::uint16_t delay, std::int32_t depth, std::uint16_t period) noexcept;
};

// Modulator flags.
inline constexpr std::uint16_t SoundModulatorOn = 0x1;
inline constexpr std::uint16_t SoundModulatorRestartWithNote = 0x2;
inline constexpr std::uint16_t SoundModulatorPastFirstHalf = 0x4; // kind 3
inline constexpr std::uint16_t SoundModulatorNegativeHalf = 0x8;
inline constexpr std::uint8_t SoundModulatorOff = 8; // kinds from 8 on

// The depth a modulator adds per call for a wave of `period` calls that should swing by `depth`:
// triangles (kinds 2 and 3) divide by the period, the sawtooth of kind 4 by one less; others keep it.
std::int32_t ModulatorDepthPerTick(std::int32_t depth, std::uint16_t period,
                                   std::uint8_t nominalKind) noexcept;

// Player flags.
inline constexpr std::uint16_t SoundPlayerSongBound = 0x1;
inline constexpr std::uint16_t SoundPlayerEffects = 0x2;
inline constexpr std::uint16_t SoundPlayerSilenced = 0x100;
inline constexpr std::uint16_t SoundPlayerPlaying = 0x8000;

inline constexpr std::size_t SoundPlayerTracks = 32;
inline constexpr std::size_t SoundEffectChannels = 16;

struct FSoundPlayer
{
    std::shared_ptr<FSoundSong> Song; // the song bound to a song player; none for the effects player
    std::uint8_t InUse = 0;
    std::uint16_t Flags = 0;
    std::uint8_t TrackCount = 0;
    std::uint16_t BankId = 0;
    std::uint8_t Marker = 0;
    std::uint8_t Selector = 0;
    std::uint8_t NoiseClock = 0;
    std::uint16_t RateResetMeasure = 0;

    std::uint16_t Measure = 0;
    std::uint16_t Beat = 0;
    std::uint16_t TickCountdown = 0;
    std::uint16_t BeatsPerMeasure = 0;
    std::uint16_t TicksPerBeat = 0;
    std::uint16_t NoteValue = 0;

    std::uint8_t ReverbPreset = 0;
    std::uint8_t ReverbDelay = 0;
    std::uint8_t ReverbFeedback = 0;
    std::uint16_t ReverbDepth = 0;

    std::uint32_t ActiveMask = 0; // bit i: track i still runs
    std::uint32_t MuteMask = 0;   // bit i: track i is muted

    double ReplacementPosition = 0;
    std::uint64_t PlayedSamples = 0;
    std::uint8_t ReplacementContinues = 0;

    std::int32_t TempoAccumulator = 0;
    std::int32_t TickStep = 0;
    FSoundFade Tempo;       // 16.16
    FSoundFade Rate;        // 16.16; 256 is normal speed
    FSoundFade Volume;      // volume byte × 2^24; the target is a volume byte × 256
    FSoundFade PitchOffset; // 16.16 in 1/256 semitones
    FSoundFade PanOffset;   // 16.16

    std::array<FSoundTrack, SoundPlayerTracks> Tracks{};

    bool IsPlaying() const noexcept { return (Flags & SoundPlayerPlaying) != 0; }
};

} // namespace Varnoth
