/*
 * Sets up the sound driver and keeps what its players share: the playing list, instrument banks,
 * effect sets, reverb, output and CD volumes, and pause. Create builds a driver and resets it
 * before handing it out. Banks and the reverb work area take their room from one allocator over
 * sound RAM, and their data goes through a short upload queue that FlushUploads empties. Volume
 * changes gather in CommonAttributes, where the mask marks what has to be sent. The lists are
 * packed arrays of pointers with a count, so whatever is registered must stay alive until it is
 * removed.
 */
#include "core/sound/SoundDriver.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The zeros that clear the reverb work area, one chunk at a time.
constexpr std::array<std::uint8_t, SoundReverbClearWhole> ReverbClearZeros{};

// Closes the gap and keeps the order, which matters for the bank registry, where the first entry
// is the fallback. at must be below count: with an empty list the count would wrap. The freed last
// place is emptied, so no old pointer stays behind.
template <class T, std::size_t N>
void RemoveAt(std::array<T, N>& items, std::uint32_t& count, std::uint32_t at)
{
    for (std::uint32_t i = at; i + 1 < count; ++i)
        items[i] = items[i + 1];
    items[--count] = T{};
}

} // namespace

FSoundDriver::FSoundDriver(FSoundProcessor& processor, const FSoundDriverTables& tables,
                           FSoundFixSwitches switches)
    : Processor(processor), Tables(tables), Fix(switches), Port(processor, tables.Bytes())
{
}

std::unique_ptr<FSoundDriver>
FSoundDriver::Create(FSoundProcessor& processor, const FSoundDriverTables& tables, FSoundFixSwitches switches)
{
    std::unique_ptr<FSoundDriver> driver(new FSoundDriver(processor, tables, switches));
    driver->Reset();
    return driver;
}

// The order counts: the port is reset first, then the reserved part of sound RAM is claimed before
// the reverb can allocate, and the uploads are flushed last.
void FSoundDriver::Reset()
{
    Port.Reset();
    Port.DisableIrq();
    (void)Allocator.AllocateAt(SoundReservedBytes, SoundReservedAddress);

    Flags = static_cast<std::uint16_t>((Flags & ~SoundDriverOutputModeBits) | SoundDriverTwoSides);
    UpdateOutputVolumes();
    Port.SetReverbDepth(Reverb.DepthLeft, Reverb.DepthRight);

    // The CD switches go out at once, with the volumes still 0; the mask stays set, so that the next odd
    // tick sends the record again with the volumes below.
    CommonAttributes.CdReverb = 0;
    CommonAttributes.CdOn = 1;
    CommonAttributes.Mask |= SoundAttributeCdReverb | SoundAttributeCdOn;
    Port.SetCommonAttributes(CommonAttributes);

    MainVolume = 0x3FFF;
    // The CD volume already stands at its target with no steps left, so StepCdVolumeFade leaves it
    // alone.
    CdVolume = {std::int32_t{0x7FFF} << 16, 0, 0, 0x7FFF, 0x7FFF};
    UpdateOutputVolumes();

    FSoundPlayer& effects = EffectsPlayer();
    effects.Flags = SoundPlayerEffects;
    effects.TrackCount = SoundEffectChannels;
    ResetPlayerTiming(effects);
    for (std::uint32_t i = 0; i < SoundEffectChannels; ++i)
    {
        effects.Tracks[i].Index = static_cast<std::uint8_t>(i);
        // Effect channel i starts on voice i + 8, so voices 0 to 7 are not given to effects here.
        effects.Tracks[i].Voice = static_cast<std::uint8_t>(i + 8);
    }
    AddToPlayingList(effects);

    // Claims preset 4's work area with all settings at 0. The clearing it starts is carried
    // through by FlushUploads below.
    SetReverb(4, 0, 0, 0);
    Port.EnableReverb();
    FlushUploads();
}

void FSoundDriver::AddToPlayingList(FSoundPlayer& player)
{
    // A player is listed only once, and a full list refuses a new one without a sign to the
    // caller.
    if (std::find(PlayingList.begin(), PlayingList.begin() + PlayingCount, &player) !=
            PlayingList.begin() + PlayingCount ||
        PlayingCount == PlayingList.size())
        return;
    // Moves from the end down, so no entry is overwritten before it has been copied. The newest
    // player ends up first.
    for (std::uint32_t i = PlayingCount; i > 0; --i)
        PlayingList[i] = PlayingList[i - 1];
    PlayingList[0] = &player;
    ++PlayingCount;
}

void FSoundDriver::RemoveFromPlayingList(FSoundPlayer& player)
{
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
        if (PlayingList[i] == &player)
            return RemoveAt(PlayingList, PlayingCount, i);
}

// Banks.

FSoundBankSlot* FSoundDriver::FindInstrumentBank(std::uint16_t bankId)
{
    for (std::uint32_t i = 0; i < BankCount; ++i)
        if (BankRegistry[i]->BankId == bankId)
            return BankRegistry[i];
    return nullptr;
}

// Null only when no bank is loaded at all; otherwise an unknown number gets the bank registered
// first.
FSoundBankSlot* FSoundDriver::FindInstrumentBankOrFirst(std::uint16_t bankId)
{
    if (FSoundBankSlot* slot = FindInstrumentBank(bankId))
        return slot;
    return BankCount > 0 ? BankRegistry[0] : nullptr;
}

FSoundBankSlot* FSoundDriver::LoadInstrumentBank(const FInstrumentBank& bank, std::int32_t request)
{
    return LoadInstrumentBankAt(bank, request, 0);
}

FSoundBankSlot* FSoundDriver::LoadInstrumentBankMarked(const FInstrumentBank& bank, std::int32_t request)
{
    return LoadInstrumentBankAt(bank, request, 1);
}

FSoundBankSlot* FSoundDriver::LoadInstrumentBankOnce(const FInstrumentBank& bank, std::int32_t request)
{
    // Null here means that the bank is already loaded; the same result from the load below means
    // that it failed.
    if (FindInstrumentBank(bank.BankId))
        return nullptr;
    return LoadInstrumentBank(bank, request);
}

// Finds a slot and room in sound RAM before it changes the slot or the registry, so a failed load
// leaves both as they were.
FSoundBankSlot* FSoundDriver::LoadInstrumentBankAt(const FInstrumentBank& bank, std::int32_t request,
                                                   std::uint8_t mark)
{
    const auto free = std::find_if(BankSlots.begin(), BankSlots.end(),
                                   [](const FSoundBankSlot& slot) { return slot.InUse == 0; });
    if (free == BankSlots.end() || BankCount == BankRegistry.size())
        return nullptr;
    // The request only chooses between two ways and is never used as an address: -1 always lets
    // the allocator pick, 0 does so when the bank prefers no address, and any other value means
    // the bank's preferred address.
    const bool anywhere = request == -1 || (request == 0 && bank.PreferredAddress == 0);
    // A negative preferred address reads as one far past sound RAM, where nothing fits.
    const std::uint32_t address =
        anywhere ? Allocator.Allocate(bank.SampleSize)
                 : Allocator.AllocateAt(bank.SampleSize, static_cast<std::uint32_t>(bank.PreferredAddress));
    // The allocator reports failure as address 0, so 0 can never be a bank's base.
    if (address == 0)
        return nullptr;
    (void)QueueUpload(address, bank.SampleData(), false);

    FSoundBankSlot& slot = *free;
    slot.BankId = bank.BankId;
    slot.Base = address;
    slot.InUse = 1;
    // Emptied before the copy: a bank with fewer rows than the slot holds would otherwise leave
    // rows of the slot's former bank behind.
    slot.Rows = {};
    std::copy_n(bank.Rows.begin(), std::min(bank.Rows.size(), slot.Rows.size()), slot.Rows.begin());
    slot.VoicesMark = mark;
    BankRegistry[BankCount++] = &slot;
    // Empties the queue again before returning, as QueueUpload counts on.
    FlushUploads();
    return &slot;
}

// A null pointer matches no registered slot and does nothing. After the unload, InUse of 0 lets
// the next load take the slot.
void FSoundDriver::UnloadInstrumentBank(FSoundBankSlot* slot)
{
    // Only a registered slot: a second unload must not free the room a later bank took at the same base.
    for (std::uint32_t i = 0; i < BankCount; ++i)
        if (BankRegistry[i] == slot)
        {
            RemoveAt(BankRegistry, BankCount, i);
            (void)Allocator.Free(slot->Base);
            slot->InUse = 0;
            return;
        }
}

// Effect sets.

bool FSoundDriver::AddSequence(const FSoundSequence& set)
{
    for (std::uint32_t i = 0; i < SequenceCount; ++i)
        if (Sequences[i]->SetId == set.SetId)
            return false;
    if (SequenceCount == Sequences.size())
        return false;
    // Keeps only the address, so the set must outlive its registration.
    Sequences[SequenceCount++] = &set;
    return true;
}

void FSoundDriver::RemoveSequence(const FSoundSequence& set)
{
    // Compares addresses, not SetId: another object with the same number removes nothing.
    for (std::uint32_t i = 0; i < SequenceCount; ++i)
        if (Sequences[i] == &set)
        {
            // The effects are stopped while the set is still registered; only then are the
            // remaining cursors into its bytes cleared.
            StopEffectsOfSet(set);
            RemoveAt(Sequences, SequenceCount, i);
            ForgetStreamData(set.Bytes);
            return;
        }
}

const FSoundSequence* FSoundDriver::FindSequence(std::int32_t id) const
{
    // Only the low 16 bits count, read as signed: 65535 finds the set with number -1.
    const std::int16_t setId = Wrap16(id);
    for (std::uint32_t i = 0; i < SequenceCount; ++i)
        if (Sequences[i]->SetId == setId)
            return Sequences[i];
    return nullptr;
}

void FSoundDriver::ForgetStreamData(FByteSpan block)
{
    // Every player, not only those on the playing list: a free player's tracks are never read, but no
    // cursor of any track may outlive the bytes it points into.
    for (FSoundPlayer& player : Players)
        for (std::uint32_t i = 0; i < SoundPlayerTracks; ++i)
        {
            FSoundTrack& track = player.Tracks[i];
            // This test has to come before the cursors are emptied below, because an emptied
            // cursor would no longer show that the track was playing from the block.
            if (track.IsActive() && (track.Cursor.PointsInto(block) || track.LoopPoint.PointsInto(block)))
            {
                EndTrack(track);
                // The mask bit goes with the track, so that ActiveMask does not name a track that
                // has ended.
                player.ActiveMask &= ~(std::uint32_t{1} << i);
            }
            // An ended track keeps its cursor, which nothing reads again; it goes too.
            for (FSoundCursor* cursor : {&track.Cursor, &track.LoopPoint})
                if (cursor->PointsInto(block))
                    *cursor = {};
            for (FSoundLoopFrame& frame : track.Loops)
                for (FSoundCursor* cursor : {&frame.Start, &frame.Exit})
                    if (cursor->PointsInto(block))
                        *cursor = {};
        }
}

// Uploads.

bool FSoundDriver::QueueUpload(std::uint32_t address, FByteSpan data, bool reverbClear)
{
    // Every operation that queues flushes before it returns, so the queue never holds more than two.
    if (UploadCount == Uploads.size())
        return false;
    // The mask rounds down to a multiple of 8 and keeps the address within 512 KB: 0x1234F becomes
    // 0x12348. The queue holds a span, not a copy, so the bytes must last until the flush.
    Uploads[UploadCount++] = {address & 0x7FFF8, data, static_cast<std::uint8_t>(reverbClear ? 1 : 0)};
    return true;
}

void FSoundDriver::FlushUploads()
{
    while (UploadCount > 0)
    {
        const FSoundUpload upload = Uploads[0];
        // Taken out before the upload, so that StepReverbClear has a free place for its next
        // chunk. The loop then picks that chunk up, and one flush can run a whole clearing to its
        // end.
        RemoveAt(Uploads, UploadCount, 0);
        Port.Upload(upload.Address, upload.Data);
        if (upload.ReverbClear)
            StepReverbClear();
    }
}

// Each call queues one chunk of zeros, or, when none remain, writes the waiting settings and ends
// the clearing.
void FSoundDriver::StepReverbClear()
{
    if (Reverb.ClearRemaining > 0)
    {
        // A remainder of up to SoundReverbClearWhole goes in one piece. SoundReverbClearChunk must
        // not exceed that size, because the array of zeros is no longer; this also keeps the
        // subtraction below from passing 0.
        const std::uint32_t chunk =
            Reverb.ClearRemaining <= SoundReverbClearWhole ? Reverb.ClearRemaining : SoundReverbClearChunk;
        (void)QueueUpload(Reverb.ClearAddress, FByteSpan(ReverbClearZeros).first(chunk), true);
        Reverb.ClearAddress += chunk;
        Reverb.ClearRemaining -= chunk;
        return;
    }
    Port.SetReverbDepth(Reverb.DepthLeft, Reverb.DepthRight);
    Port.SetReverbDelay(Reverb.Delay);
    Port.SetReverbFeedback(Reverb.Feedback);
    Flags = static_cast<std::uint16_t>(Flags & ~SoundDriverReverbClearing);
}

// Reverb and output.

void FSoundDriver::SetReverb(std::int32_t preset, std::int32_t depth, std::int32_t delay,
                             std::int32_t feedback)
{
    if (preset == -2)
        return;
    // -1 stands for the preset in use, so a caller can change the settings alone.
    if (preset == -1)
        preset = Reverb.Preset;
    // Compared as unsigned, so negative numbers below -2 turn into huge ones and are refused by
    // the same test.
    if (static_cast<std::uint32_t>(preset) >= static_cast<std::uint32_t>(SoundReverbPresetCount))
        return;
    if (preset == 0)
        depth = delay = feedback = 0;

    // Preset 0 always goes through the change of mode, even when it is already set; a repeat of
    // any other preset only writes the settings.
    const bool moves = preset == 0 || preset != Port.ReverbMode();
    std::uint32_t clearBytes = 0;
    if (moves)
    {
        // The old area is freed first: every work area ends at the end of sound RAM, so the new
        // one would overlap it and could not be allocated.
        if (Reverb.WorkArea != SoundNoWorkArea)
            (void)Allocator.Free(Reverb.WorkArea);
        Reverb.WorkArea = SoundNoWorkArea;
        // The size is a signed value of the executable's: the area's start is worked out in 64 bits, and a
        // negative size or one beyond sound RAM cannot be allocated.
        const std::int64_t size = Tables.WorkAreaSize(static_cast<std::uint32_t>(preset));
        std::uint32_t area = 0;
        if (size >= 0 && size <= SoundRamBytes)
            area = Allocator.AllocateAt(static_cast<std::uint64_t>(size),
                                        static_cast<std::uint64_t>(SoundRamBytes - size));
        if (area == 0)
        {
            // With no room the reverb is turned off, and preset 0 is recorded in place of the one
            // asked for.
            preset = 0;
            depth = delay = feedback = 0;
        }
        else
        {
            Reverb.WorkArea = area;
            clearBytes = static_cast<std::uint32_t>(size);
        }
    }

    // Stored before anything is cleared, because StepReverbClear reads the settings from here when
    // the clearing ends, which may be long after this call.
    Reverb.Preset = static_cast<std::uint8_t>(preset);
    Reverb.Delay = static_cast<std::uint8_t>(delay);
    Reverb.Feedback = static_cast<std::uint8_t>(feedback);
    Reverb.Depth = static_cast<std::uint16_t>(depth);
    // Works out DepthLeft and DepthRight from the new depth, so it must come before they are
    // written to the port.
    UpdateOutputVolumes();

    if (moves)
    {
        // The reverb stays silent until its new work area reads as zeros. Without a work area there is
        // nothing to clear (the console cleared from an address it never got, over sound RAM's own
        // blocks), and the settings apply at once.
        Port.SetReverbDepth(0, 0);
        Port.SetReverbMode(preset);
        Flags |= SoundDriverReverbClearing;
        Reverb.ClearAddress = Reverb.WorkArea == SoundNoWorkArea ? 0 : Reverb.WorkArea;
        Reverb.ClearRemaining = clearBytes;
        // Queues only the first chunk; FlushUploads brings on the others. With nothing to clear,
        // this one call already applies the settings and drops the flag.
        StepReverbClear();
        return;
    }
    Port.SetReverbDepth(Reverb.DepthLeft, Reverb.DepthRight);
    Port.SetReverbDelay(delay);
    Port.SetReverbFeedback(feedback);
}

// Prepares values only: the volumes wait in CommonAttributes, and a caller that needs the reverb
// depths in the port has to write them itself.
void FSoundDriver::UpdateOutputVolumes()
{
    const std::int32_t main = MainVolume;
    const std::int32_t depth = Reverb.Depth;
    std::int32_t mainLeft = main, mainRight = main, depthLeft = depth, depthRight = depth;
    // Inverting the right side negates the right main volume but the left reverb depth: 0x3FFF on
    // the right becomes -16383, stored as 0xC001. If both flags are set, the right one wins.
    if (Flags & SoundDriverInvertRight)
        mainRight = -main, depthLeft = -depth;
    else if (Flags & SoundDriverInvertLeft)
        mainLeft = -main, depthRight = -depth;
    CommonAttributes.MainVolumeLeft = static_cast<std::uint16_t>(mainLeft);
    CommonAttributes.MainVolumeRight = static_cast<std::uint16_t>(mainRight);
    CommonAttributes.CdVolumeLeft = CdVolume.Current;
    CommonAttributes.CdVolumeRight = CdVolume.Current;
    CommonAttributes.Mask |= SoundAttributeMainVolumeLeft | SoundAttributeMainVolumeRight |
                             SoundAttributeCdVolumeLeft | SoundAttributeCdVolumeRight;
    Reverb.DepthLeft = static_cast<std::uint16_t>(depthLeft);
    Reverb.DepthRight = static_cast<std::uint16_t>(depthRight);
}

// Not the exact inverse of SetOutputMode: modes 2 and 3 are both reported as 2.
std::int32_t FSoundDriver::GetOutputMode() const noexcept
{
    if ((Flags & SoundDriverOutputModeBits) == 0)
        return 0;
    return (Flags & (SoundDriverInvertRight | SoundDriverInvertLeft)) ? 2 : 1;
}

void FSoundDriver::SetOutputMode(std::int32_t mode)
{
    // Clears the old mode first; a number other than 1, 2 or 3 therefore leaves all the mode bits
    // off.
    Flags = static_cast<std::uint16_t>(Flags & ~SoundDriverOutputModeBits);
    if (mode == 1)
        Flags |= SoundDriverTwoSides;
    else if (mode == 2)
        Flags |= SoundDriverTwoSides | SoundDriverInvertRight;
    else if (mode == 3)
        Flags |= SoundDriverTwoSides | SoundDriverInvertLeft;
    UpdateOutputVolumes();
    Port.SetReverbDepth(Reverb.DepthLeft, Reverb.DepthRight);
    // Tracks already playing have to work out their volumes again for the new mode.
    for (std::uint32_t i = 0; i < PlayingCount; ++i)
        MarkTracks(*PlayingList[i], SoundRequestVolume);
}

// The CD volume.

void FSoundDriver::FadeCdVolume(std::int32_t volume, std::int32_t steps)
{
    CdVolume.Target = static_cast<std::uint16_t>(volume);
    // With no steps the volume jumps at once, and a count of 0 ends any fade under way.
    if (steps <= 0)
    {
        CdVolume.Value = ShiftLeft32(volume, 16);
        CdVolume.Current = static_cast<std::uint16_t>(volume);
        CdVolume.Count = 0;
        CommonAttributes.CdVolumeLeft = CommonAttributes.CdVolumeRight = CdVolume.Current;
        CommonAttributes.Mask |= SoundAttributeCdVolumeLeft | SoundAttributeCdVolumeRight;
        return;
    }
    const std::int32_t current = ShiftRightArithmetic(CdVolume.Value, 8); // 8.8
    const std::int32_t target = Mul32(volume, 256);
    if (target == current)
        return; // a fade under way goes on
    CdVolume.Count = static_cast<std::uint16_t>(steps);
    // The difference is divided with 8 fraction bits and brought back to the 16 of Value: from
    // 0x4000 to 0 in 64 steps, -4194304 / 64 = -65536, times 256 is a fall of 256 a step.
    CdVolume.Step = Mul32(ConsoleDivide(Sub32(target, current), steps), 256);
}

void FSoundDriver::StepCdVolumeFade()
{
    if (CdVolume.Count == 0)
        return;
    --CdVolume.Count;
    // The last step takes the target itself, so what the division rounded off cannot leave the
    // volume beside it.
    CdVolume.Value =
        CdVolume.Count == 0 ? ShiftLeft32(CdVolume.Target, 16) : Add32(CdVolume.Value, CdVolume.Step);
    CdVolume.Current = static_cast<std::uint16_t>(ShiftRightArithmetic(CdVolume.Value, 16));
    CommonAttributes.CdVolumeLeft = CommonAttributes.CdVolumeRight = CdVolume.Current;
    CommonAttributes.Mask |= SoundAttributeCdVolumeLeft | SoundAttributeCdVolumeRight;
}

// Pause.

void FSoundDriver::Pause()
{
    Flags |= SoundDriverPaused;
    // Silences every voice, owned or not, directly in the registers. The tracks' own values are
    // not changed, which is what lets Resume restore them by requests alone.
    for (std::uint32_t voice = 0; voice < SoundVoiceCount; ++voice)
    {
        Processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeLeft), 0);
        Processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeRight), 0);
        Processor.WriteRegister(SoundVoiceRegister(voice, SoundVoicePitch), 0);
        Processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope2), 0x1FDF);
        const std::uint16_t envelope = Processor.ReadRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope1));
        // Read first because the low byte has to survive; only the upper byte is replaced, so
        // 0x80FF becomes 0x7FFF.
        Processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope1),
                                static_cast<std::uint16_t>((envelope & 0xFF) | 0x7F00));
    }
}

void FSoundDriver::Resume()
{
    // Volumes, pitch and every envelope part; not the addresses.
    for (FSoundTrack* owner : VoiceOwners)
        if (owner)
            owner->RegisterRequests |= 0x1F5;
    // Nothing is written to the voices here; the requests set above wait in the tracks.
    Flags = static_cast<std::uint16_t>(Flags & ~SoundDriverPaused);
}

ESoundClass FSoundDriver::VoiceClass(std::uint32_t voice) const noexcept
{
    // A number past the last voice, such as the 24 a track holds when it has none, counts as an
    // effects voice and never indexes the array.
    return voice < SoundVoiceCount ? VoiceClasses[voice] : ESoundClass::Effects;
}

std::int32_t VolumeGainOf(std::int32_t setting) noexcept
{
    // The gain follows the square of the setting: 100 gives 32768, 50 gives 2500 * 32768 / 10000 =
    // 8192, a quarter. The clamp also keeps the product within 32 bits.
    const std::int32_t n = Clamp(setting, 0, 100);
    return n * n * 32768 / 10000;
}

} // namespace Varnoth
