#pragma once

// The game's sound driver: a sequencer that plays "smds" songs and "seds" effect sets with instruments
// from "wds " banks on the sound processor's 24 voices, which it programs through the processor port and
// by direct register writes. This file holds the driver object and what surrounds the sequencer: its
// start-up, the tables from the game's executable, the sound-RAM allocator, loaded banks, the registry of
// effect sets, the upload queue, reverb, output modes, the CD-audio volume and pause; the song and effect
// operations (SoundSongs.cpp, SoundEffects.cpp) and voice ownership (SoundVoices.cpp).
//
// The driver has no lock of its own: the sound session keeps it behind one mutex, and every call is made
// by a holder of that lock. It is not copied or moved: tracks, voice owners and the playing list point
// at its own players and bank slots.

#include "core/sound/SoundDriverTables.h"
#include "core/sound/SoundFiles.h"
#include "core/sound/SoundPlayer.h"
#include "core/sound/SoundProcessor.h"
#include "core/sound/SoundProcessorPort.h"
#include "core/sound/SoundRamAllocator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace Varnoth
{

// Driver flags.
inline constexpr std::uint16_t SoundDriverReverbClearing = 0x20; // the settings follow when it ends
inline constexpr std::uint16_t SoundDriverPaused = 0x40;
inline constexpr std::uint16_t SoundDriverTwoSides = 0x100;    // output modes 1, 2 and 3
inline constexpr std::uint16_t SoundDriverInvertRight = 0x200; // mode 2: right main, left reverb
inline constexpr std::uint16_t SoundDriverInvertLeft = 0x400;  // mode 3: left main, right reverb
inline constexpr std::uint16_t SoundDriverOutputModeBits = 0x700;
inline constexpr std::uint16_t SoundDriverEffectsOn = 0x800;
inline constexpr std::uint16_t SoundDriverSongsSetReverb = 0x1000;
inline constexpr std::uint16_t SoundDriverEffectsTakeReverb = 0x2000;

inline constexpr std::size_t SoundBankSlots = 16;
inline constexpr std::size_t SoundSequenceSlots = 16;
inline constexpr std::size_t SoundSongPlayers = 4;
inline constexpr std::size_t SoundEffectsPlayerIndex = 4;
inline constexpr std::size_t SoundUploadSlots = 8;
inline constexpr std::uint32_t SoundNoWorkArea = 0xFFFFFFFF;
// The 8,192 bytes that the start-up keeps from every bank.
inline constexpr std::uint32_t SoundReservedAddress = 0x10000;
inline constexpr std::uint32_t SoundReservedBytes = 8192;
// The reverb work area is cleared in chunks of this many bytes; a remainder below 2,113 goes in one.
inline constexpr std::uint32_t SoundReverbClearChunk = 2048;
inline constexpr std::uint32_t SoundReverbClearWhole = 2112;

// A stream that sets no duration ends after this many commands in one sequencer tick; the look-ahead at
// the end of a step reads at most as many. Within a driver tick the share below ends such a stream first.
inline constexpr std::uint32_t SoundCommandsPerStep = 65536;
// The commands that one driver tick interprets over all players and tracks together: every note and
// command of a step and every byte that a step's look-ahead reads, in all the sequencer ticks that the
// tempo and rate give the tick. The tick spends them in its own order (the playing list newest first,
// each player's sequencer ticks in turn, its tracks by number): the track that asks for one when none is
// left ends as one that passes SoundCommandsPerStep does, and so does every later track that asks for one
// in the same driver tick. Without the share a song that loops without waiting costs up to 2 × 65,536 a
// track and sequencer tick: tens of milliseconds a driver tick, over half a second at the cap of 32
// sequencer ticks, where one hold of the driver's lock covers 4.17 ms of sound. Ordinary songs ask for a
// few dozen a driver tick, the busiest fixture songs under 200 at the normal rate and about 800 with 24
// tracks of short notes at the cap. 4,096 is twenty times the first and five times the second, and a
// driver tick that spends them takes a few hundredths of a millisecond on commands that do nothing and
// at most about 0.7 ms on the costliest, 0xB8, under a quarter of the lock's 4.17 ms (bench_sequencer).
inline constexpr std::uint32_t SoundCommandsPerDriverTick = 4096;
// The most sequencer ticks one player runs in one driver tick. Tempo 255 at the normal rate needs one; at
// the 16-bit limits of tempo and rate a step would ask for 16,384, each running up to SoundCommandsPerStep
// on every track, which a crafted song file could use to hold the driver's lock for minutes. The ticks
// past this many are dropped, not owed to later driver ticks.
inline constexpr std::uint32_t SoundSequencerTicksPerDriverTick = 32;

// The settings switches that change the driver's behaviour, as the session passes them.
struct FSoundFixSwitches
{
    std::uint8_t PanSlidesEndOnTarget = 0;
    std::uint8_t HighNotesStayHigh = 0;
};

// A loaded bank: where its samples lie in sound RAM and a copy of its rows.
struct FSoundBankSlot
{
    std::uint16_t BankId = 0;
    std::uint32_t Base = 0;
    std::uint8_t InUse = 0;
    std::array<FInstrumentRow, MaxInstrumentRows> Rows{}; // rows past the bank's own are zero
    std::uint8_t VoicesMark = 0;                          // loaded with LoadInstrumentBankMarked
};

struct FSoundUpload
{
    std::uint32_t Address = 0; // a multiple of 8
    FByteSpan Data;
    std::uint8_t ReverbClear = 0;
};

struct FSoundCdVolume
{
    std::int32_t Value = 0; // 16.16
    std::int32_t Step = 0;  // 16.16
    std::uint16_t Count = 0;
    std::uint16_t Target = 0;
    std::uint16_t Current = 0;
};

struct FSoundReverbState
{
    std::uint8_t Preset = 255; // before the start-up
    std::uint8_t Delay = 0;
    std::uint8_t Feedback = 0;
    std::uint16_t Depth = 0;
    std::uint16_t DepthLeft = 0; // signed by the output mode
    std::uint16_t DepthRight = 0;
    std::uint32_t WorkArea = SoundNoWorkArea;
    std::uint32_t ClearAddress = 0;
    std::uint32_t ClearRemaining = 0;
};

class FSoundDriver
{
  public:
    // A driver over the processor (which it does not own), constructed and started up.
    static std::unique_ptr<FSoundDriver> Create(FSoundProcessor& processor, const FSoundDriverTables& tables,
                                                FSoundFixSwitches switches);
    FSoundDriver(const FSoundDriver&) = delete;
    FSoundDriver& operator=(const FSoundDriver&) = delete;

    // The start-up: the processor's start-up sequence, the reserved 8,192 bytes, stereo output, the
    // common attributes, the effects player on the playing list, reverb preset 4 with its work area
    // cleared.
    void Reset();

    // Banks. The address request -1 places the samples anywhere; any other request (callers pass 0)
    // places them at the bank's preferred address, or anywhere when that is 0 and the request 0. None
    // when no slot is free or sound RAM has no room.
    FSoundBankSlot* FindInstrumentBank(std::uint16_t bankId);
    // The slot with the id, else the first loaded slot; none only when no bank is loaded.
    FSoundBankSlot* FindInstrumentBankOrFirst(std::uint16_t bankId);
    FSoundBankSlot* LoadInstrumentBank(const FInstrumentBank& bank, std::int32_t request);
    FSoundBankSlot* LoadInstrumentBankMarked(const FInstrumentBank& bank, std::int32_t request);
    // None when a loaded slot has the bank's id already.
    FSoundBankSlot* LoadInstrumentBankOnce(const FInstrumentBank& bank, std::int32_t request);
    FSoundBankSlot* LoadInstrumentBankAt(const FInstrumentBank& bank, std::int32_t request,
                                         std::uint8_t mark);
    // Tracks that still point to the slot keep reading its rows.
    void UnloadInstrumentBank(FSoundBankSlot* slot);

    // Effect sets; they belong to their callers, who remove them before freeing them.
    bool AddSequence(const FSoundSequence& set);
    // Stops the set's channels, unregisters it and leaves no cursor into its bytes.
    void RemoveSequence(const FSoundSequence& set);
    // The set whose id is the low 16 bits of `id`.
    const FSoundSequence* FindSequence(std::int32_t id) const;
    // Ends every active track that reads from the block and clears every cursor into it.
    void ForgetStreamData(FByteSpan block);

    // Uploads into sound RAM.
    bool QueueUpload(std::uint32_t address, FByteSpan data, bool reverbClear);
    void FlushUploads();
    void StepReverbClear();

    // Reverb: preset -2 changes nothing, -1 keeps the current preset; 0 is no reverb.
    void SetReverb(std::int32_t preset, std::int32_t depth, std::int32_t delay, std::int32_t feedback);
    void UpdateOutputVolumes();

    // Output modes: 0 mono, 1 stereo, 2 wide stereo, 3 wide stereo with the sides exchanged.
    std::int32_t GetOutputMode() const noexcept;
    void SetOutputMode(std::int32_t mode);

    // The CD-audio volume (0-0x7FFF), at once with 0 steps, else faded over that many steps of every
    // second tick.
    void FadeCdVolume(std::int32_t volume, std::int32_t steps);
    // One step of the CD-volume fade (the tick's, every second tick).
    void StepCdVolumeFade();

    // The session's render hook calls this about 240 times a second of output: one tick, then the
    // uploads the tick queued.
    void Advance();

    // Adds the replacement recordings of the songs on the playing list into a block of interleaved stereo
    // output at the music gain (0-32,768) and counts the played frames of the playing songs; nothing while
    // the driver is paused (SoundReplacementMixer.cpp).
    void MixReplacements(std::span<std::int16_t> block, std::int32_t musicGain);

    void Pause();
    void Resume();
    void SetFixSwitches(FSoundFixSwitches switches) noexcept { Fix = switches; }
    // The class of the voice's last owner; effects for a voice above 23.
    ESoundClass VoiceClass(std::uint32_t voice) const noexcept;

    // Songs (SoundSongs.cpp). A song player holds a share of its song while it is bound.
    FSoundPlayer* AddSong(std::shared_ptr<FSoundSong> song);
    void RemoveSong(FSoundPlayer& player);
    void PlaySequence(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks);
    void StopSequence(FSoundPlayer& player);
    void StopAllSequences();
    void FadeSequenceVolume(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks);
    void SetSequenceRate(FSoundPlayer& player, std::int32_t rate, std::int32_t ticks);
    void FadeSongPitch(FSoundPlayer& player, std::int32_t offset, std::int32_t ticks);
    void FadeSongPan(FSoundPlayer& player, std::int32_t offset, std::int32_t ticks);
    void SetTrackMutes(FSoundPlayer& player, std::uint32_t mask);
    void RebindBanks(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks);
    void ResetSongHeader(FSoundPlayer& player);
    void ResetPlayerTiming(FSoundPlayer& player);
    void ResetTracks(FSoundPlayer& player);
    void SetSongVolume(FSoundPlayer& player, std::int32_t volume, std::int32_t ticks);
    void ReleaseSongVoices(FSoundPlayer& player);
    void SetInstrument(FSoundTrack& track, std::uint8_t instrument);

    // Effects (SoundEffects.cpp). An effect id is the set's id × 65,536 + the effect's number in the set;
    // a channel number k names the pair (k AND 0xFE) XOR 8.
    void PlayEffect(std::int32_t channelAndPriority, std::int32_t id, std::int32_t volume, std::int32_t pan);
    void PlayEffectAuto(std::int32_t id);
    void PlayEffectWith(std::int32_t id, std::int32_t volume, std::int32_t pan);
    void PlayEffectFromSequence(std::int32_t id, std::int32_t volume, std::int32_t pan);
    std::int32_t PlayEffectOnChannel(std::int32_t id, std::int32_t channel);
    void PlayEffectOnChannelWith(std::int32_t id, std::int32_t channel, std::int32_t volume,
                                 std::int32_t pan);
    void PlayEffectOnPair12(std::int32_t id);
    void PlaySystemEffect(std::int32_t id);
    std::int32_t PickEffectPair(std::int32_t id);
    void StopEffect(std::int32_t id);
    void StopEffectFromSequence(std::int32_t id);
    void StopEffectsOfSet(const FSoundSequence& set);
    void StopChannelPair(std::int32_t channel);
    void StopEffectChannels();
    void SetEffectVolume(std::int32_t id, std::int32_t volume);
    void FadeEffectVolume(std::int32_t id, std::int32_t volume, std::int32_t ticks);
    void SetChannelPairVolume(std::int32_t channel, std::int32_t volume);
    void SetChannelPairPan(std::int32_t channel, std::int32_t pan);
    void FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks);
    // Bit c: effect channel c is active with the id (-1: with any id).
    std::uint32_t VoicesOfSequence(std::int32_t id) const;
    // Flags 0, the active bit cleared, the voice given up.
    void EndEffectChannel(FSoundTrack& channel);

    // Voice ownership (SoundVoices.cpp). Voices above 23 are no voice.
    void ClaimVoice(FSoundTrack& track, std::uint32_t voice);
    void ReleaseVoice(FSoundTrack& track, std::uint32_t voice);
    void RequestKeyOff(FSoundTrack& track, std::uint32_t voice);
    void RekeyVoice(FSoundTrack& track, std::uint32_t voice);
    void EndTrack(FSoundTrack& track);
    void MarkTracks(FSoundPlayer& player, std::uint16_t requests);

    // The sequencer (SoundSequencer.cpp). One driver tick: the CD-volume fade and the common attributes
    // every second tick, the register writes that the previous tick asked for, every playing player's
    // step, its modulators and voices, then the key-offs.
    void Tick();
    void StepSequence(FSoundPlayer& player);
    void StepTrackTimers(FSoundPlayer& player);
    void RunTracks(FSoundPlayer& player);
    // One command of the driver tick's SoundCommandsPerDriverTick for the track; false, and the track
    // ended, when none is left.
    bool TakeTickCommand(FSoundTrack& track);
    // The step's end: the gate and the look-ahead for the next event. A track whose look-ahead finds
    // the driver tick's commands spent ends (flags 0), and the caller clears its bit.
    void FinishTrackStep(FSoundTrack& track, bool noteRead);

    // Modulators (SoundModulators.cpp).
    void StepModulators(FSoundPlayer& player);
    std::int32_t StepModulator(FSoundModulator& modulator);

    // Voices (SoundVoiceUpdate.cpp): the tracks' requests into register values, ownership and keys, and
    // the register writes.
    void UpdateTrackVoices(FSoundPlayer& player);
    void WriteVoiceRegisters();
    void FinishKeyOffs();

    // The command streams (SoundCommands*.cpp). A note takes the cursor at its first byte, a command the
    // cursor after its opcode; each returns the cursor to go on with.
    FSoundCursor PlayNote(FSoundPlayer& player, FSoundTrack& track, FSoundCursor cursor,
                          std::uint16_t flagsAtStart);
    FSoundCursor RunCommand(std::uint8_t command, FSoundPlayer& player, FSoundTrack& track,
                            FSoundCursor cursor);
    FSoundCursor RunVoiceCommand(std::uint8_t command, FSoundPlayer& player, FSoundTrack& track,
                                 FSoundCursor cursor);
    // Commands 0xD9, 0xE5 and 0xED: modulator n from the operands period, depth (signed) and kind.
    FSoundCursor SetModulatorFromCommand(FSoundTrack& track, FSoundCursor cursor, std::uint32_t n,
                                         bool squaredDepth);

    FSoundPlayer& EffectsPlayer() noexcept { return Players[SoundEffectsPlayerIndex]; }
    const FSoundPlayer& EffectsPlayer() const noexcept { return Players[SoundEffectsPlayerIndex]; }

    // The driver's state, as the sequencer and the sound objects read and change it.
    FSoundProcessor& Processor;
    FSoundDriverTables Tables;
    FSoundFixSwitches Fix;
    FSoundProcessorPort Port;
    FSoundRamAllocator Allocator;
    std::uint16_t Flags = SoundDriverEffectsOn | SoundDriverSongsSetReverb | SoundDriverEffectsTakeReverb;
    std::array<FSoundTrack*, SoundVoiceCount> VoiceOwners{};
    std::array<ESoundClass, SoundVoiceCount> VoiceClasses{};
    std::uint32_t KeyOnMask = 0;
    std::uint32_t KeyOffMask = 0;
    std::uint32_t OwnerChangedMask = 0;
    std::uint32_t TickCounter = 0;
    // What is left of the current driver tick's SoundCommandsPerDriverTick; Tick sets it anew.
    std::uint32_t TickCommandsLeft = SoundCommandsPerDriverTick;
    std::int32_t RandomState = 0x12345678;
    std::array<FSoundBankSlot, SoundBankSlots> BankSlots{};
    std::array<FSoundBankSlot*, SoundBankSlots> BankRegistry{};
    std::uint32_t BankCount = 0;
    std::array<const FSoundSequence*, SoundSequenceSlots> Sequences{};
    std::uint32_t SequenceCount = 0;
    std::array<FSoundPlayer, SoundSongPlayers + 1> Players{};
    std::array<FSoundPlayer*, SoundSongPlayers + 1> PlayingList{}; // newest first
    std::uint32_t PlayingCount = 0;
    FSoundCommonAttributes CommonAttributes;
    std::uint16_t MainVolume = 0;
    FSoundCdVolume CdVolume;
    FSoundReverbState Reverb;
    std::array<FSoundUpload, SoundUploadSlots> Uploads{};
    std::uint32_t UploadCount = 0;

  private:
    FSoundDriver(FSoundProcessor& processor, const FSoundDriverTables& tables, FSoundFixSwitches switches);

    void AddToPlayingList(FSoundPlayer& player);
    void RemoveFromPlayingList(FSoundPlayer& player);
    void StartEffectChannel(FSoundTrack& channel, const FSoundSequence& set, std::uint32_t offset,
                            FSoundBankSlot* bank, std::uint16_t noteVolume, std::int32_t pan);
    // The byte × 256 into the field of the pair's active channels, which then ask for their volumes only.
    void SetChannelPairValue(std::int32_t channel, std::uint16_t FSoundTrack::*field, std::int32_t value);
    template <class TSelect> void EndEffectChannelsWhere(TSelect&& select);
    template <class TSelect>
    void FadeEffectChannelsWhere(TSelect&& select, std::int32_t volume, std::int32_t ticks);
};

// The output gain of a volume setting 0-100: n × n × 32,768 / 10,000, so 100 is unity (32,768).
std::int32_t VolumeGainOf(std::int32_t setting) noexcept;

} // namespace Varnoth
