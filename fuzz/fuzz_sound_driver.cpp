// Builds a sound driver over fixture tables whose reverb work-area sizes come from the input (negative
// ones and ones beyond sound RAM among them), then runs a stream of the driver's operations with banks,
// effect sets and songs made from the input (their fields and streams its bytes, each file passed through
// its parser, which may refuse it): every effect start, stop and fade, song start, stop, fade, rate,
// pitch, pan, mutes and rebinding, bank loads and unloads, set removals (the set is freed at once),
// reverb, output modes, the CD volume, pause and resume, and voice ownership.
//
// After each operation: every cursor of every track points into the bytes of a registered set or a bound
// song, or nowhere; every voice owner is one of the driver's tracks; the upload queue is empty; the
// allocator's chain lies in sound RAM in address order; the playing list holds distinct players.

#include "core/sound/SoundDriver.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace Varnoth;
using namespace Varnoth::Test;

using FReader = FFuzzReader;

// Builds one command stream in one of four shapes. The two hand-assembled ones make sure that some
// streams are well formed, since raw bytes seldom are, and the raw ones cover what the assembler
// would not write.
FBytes MakeStream(FReader& in)
{
    // Remainders 3 and 4 both fall to the default, so raw bytes take two of the five values and
    // each other shape takes one.
    switch (in.Byte() % 5)
    {
    case 0:
        return {};
    case 1:
        // The reductions keep the note's arguments to 0 to 127, 0 to 11 and 1 to 18; the rest
        // takes a whole byte.
        return FCommandStreamAssembler()
            .Note(static_cast<std::uint8_t>(in.Byte() & 0x7F), static_cast<std::uint8_t>(in.Byte() % 12),
                  static_cast<std::uint8_t>(1 + in.Byte() % 18))
            .Rest(static_cast<std::uint8_t>(in.Byte()))
            .End();
    case 2:
        // Taken with Take() and not closed with End() as the stream above is, so this one ends on
        // its 0x9E command.
        return FCommandStreamAssembler().LoopPoint().Note(0x40, 3, 5).Command(0x9E, {0, 0, 1}).Take();
    default:
    {
        // Gives 0 to 23 raw bytes. The low bit of one more byte then decides whether 0x90 is
        // appended, so both streams that close with it and streams that break off are tried.
        FBytes raw(in.Byte() % 24);
        for (std::uint8_t& b : raw)
            b = static_cast<std::uint8_t>(in.Byte());
        if (in.Byte() & 1)
            raw.push_back(0x90);
        return raw;
    }
    }
}

// Returns null when the parser refuses the file. The set lives on the heap because the driver is
// given a reference to it: moving the unique_ptr into FWorld::Sets, or growing that vector, leaves
// the set and its address where they were.
std::unique_ptr<FSoundSequence> MakeSet(FReader& in)
{
    FSedsWriter writer;
    // Ids run from -1 to 3 (byte 0 gives -1, byte 7 gives 1), the same range EffectId draws from,
    // so that many effect requests name a set that may be registered. Two sets can carry the same
    // id.
    writer.SetId = static_cast<std::int16_t>(static_cast<std::int32_t>(in.Byte() % 5) - 1);
    // MakeSong and MakeBank reduce their bank ids to the same 0 to 3, so sets, songs and banks
    // often refer to one another; a wider range would make such matches rare.
    writer.BankId = static_cast<std::uint16_t>(in.Byte() % 4);
    writer.Flags = static_cast<std::uint16_t>(in.Byte() & 1);
    // At most 5 effects, while EffectId asks for indices up to 7: some requests go past the end of
    // any set built here.
    const std::uint32_t effects = in.Byte() % 6;
    for (std::uint32_t k = 0; k < effects; ++k)
    {
        FSedsEffect effect;
        effect.Volume = static_cast<std::uint8_t>(in.Byte());
        effect.First = MakeStream(in);
        effect.Second = MakeStream(in);
        writer.Effects.push_back(std::move(effect));
    }
    TResult<FSoundSequence> set = ParseSedsFile(writer.Build());
    return set.HasValue() ? std::make_unique<FSoundSequence>(std::move(set).Value()) : nullptr;
}

// Returns null when the parser refuses the file. The harness keeps no shared_ptr of its own once
// the song has been passed to AddSong, so it does not prolong the life of the song's bytes.
std::shared_ptr<FSoundSong> MakeSong(FReader& in)
{
    FSmdsWriter writer;
    writer.SongId = static_cast<std::uint16_t>(in.Word());
    writer.BankId = static_cast<std::uint16_t>(in.Byte() % 4);
    writer.ReverbType = static_cast<std::uint8_t>(in.Byte() % 11);
    writer.ReverbDepth = static_cast<std::uint8_t>(in.Byte());
    writer.ReverbDelay = static_cast<std::uint8_t>(in.Byte());
    writer.ReverbFeedback = static_cast<std::uint8_t>(in.Byte());
    // Always at least one track: byte 31 gives 32 tracks and byte 32 wraps round to 1.
    const std::uint32_t tracks = 1 + in.Byte() % 32;
    for (std::uint32_t i = 0; i < tracks; ++i)
        writer.Tracks.push_back(MakeStream(in));
    if (in.Byte() & 1)
        writer.Percussion.push_back({static_cast<std::uint8_t>(in.Byte() % 97), 1, 2, 0, 3});
    TResult<FSoundSong> song = ParseSmdsFile(writer.Build());
    return song.HasValue() ? std::make_shared<FSoundSong>(std::move(song).Value()) : nullptr;
}

std::optional<FInstrumentBank> MakeBank(FReader& in)
{
    FWdsWriter writer;
    writer.BankId = static_cast<std::uint16_t>(in.Byte() % 4);
    // Three kinds of preferred address: zero, a multiple of 8 from 0x12000 up (a word of 2 gives
    // 0x12010), and any signed value, negative and unaligned ones included.
    switch (in.Byte() % 3)
    {
    case 0:
        writer.PreferredAddress = 0;
        break;
    case 1:
        writer.PreferredAddress = static_cast<std::int32_t>(0x12000 + 8 * in.Word());
        break;
    default:
        writer.PreferredAddress = in.Signed();
    }
    const std::uint32_t rows = in.Byte() % 6;
    for (std::uint32_t r = 0; r < rows; ++r)
        writer.Rows.push_back({in.Long(), static_cast<std::uint16_t>(in.Word()),
                               static_cast<std::int16_t>(in.Word()), in.Long(),
                               static_cast<std::uint16_t>(in.Word()), 0});
    // The length is a multiple of 16, from 0 to 32,752 bytes, and one input byte fills it all, so
    // a large upload costs the input very little.
    writer.SampleData.assign(16 * (in.Word() % 0x800), static_cast<std::uint8_t>(in.Byte()));
    // About one bank in eight gets a RawSampleSize with no relation to the length of SampleData,
    // to test how the parser handles the disagreement.
    if (in.Byte() % 8 == 0)
        writer.RawSampleSize = in.Long();
    TResult<FInstrumentBank> bank = ParseWdsFile(writer.Build());
    if (!bank.HasValue())
        return std::nullopt;
    return std::move(bank).Value();
}

// Holds the driver with what the harness must know to judge it. Sets owns its sequences, while
// Songs and Slots only borrow pointers that the driver handed out, so an entry has to be dropped
// when its song or bank is removed.
struct FWorld
{
    FSoundProcessor Processor;
    std::unique_ptr<FSoundDriver> Driver;
    std::vector<std::unique_ptr<FSoundSequence>> Sets; // registered
    std::vector<FSoundPlayer*> Songs;                  // bound
    std::vector<FSoundBankSlot*> Slots;                // loaded

    // A cursor passes if it is unset or lies in any live file; it need not be the file its own
    // track plays. A set that was just removed is no longer in Sets, so a cursor left in its freed
    // bytes counts as outside.
    bool InsideLiveBytes(const FSoundCursor& cursor) const
    {
        if (!cursor.IsSet())
            return true;
        for (const auto& set : Sets)
            if (cursor.PointsInto(set->Bytes))
                return true;
        // Songs are found through the players, not through the Songs list: only the song of a
        // player in use counts, so a cursor that outlives its player's use of the song fails.
        for (const FSoundPlayer& player : Driver->Players)
            if (player.InUse && player.Song && cursor.PointsInto(player.Song->Bytes))
                return true;
        return false;
    }

    // Compares addresses and never reads through the pointer, so even a dangling owner can be
    // tested.
    bool IsDriverTrack(const FSoundTrack* track) const
    {
        for (const FSoundPlayer& player : Driver->Players)
            for (const FSoundTrack& own : player.Tracks)
                if (&own == track)
                    return true;
        return false;
    }

    // Aborts at the first broken rule, which the fuzzer reports as a crash. The upload queue must
    // have been flushed before the call, or the UploadCount test fails on work that is merely
    // pending.
    void Check() const
    {
        const FSoundDriver& d = *Driver;
        for (const FSoundPlayer& player : d.Players)
            for (const FSoundTrack& track : player.Tracks)
            {
                // Tracks are not filtered by activity: idle ones must not keep stale cursors
                // either, nor may their loop points and loop frames.
                if (!InsideLiveBytes(track.Cursor) || !InsideLiveBytes(track.LoopPoint))
                    std::abort();
                for (const FSoundLoopFrame& frame : track.Loops)
                    if (!InsideLiveBytes(frame.Start) || !InsideLiveBytes(frame.Exit))
                        std::abort();
            }
        // A null owner is accepted as a voice nobody holds.
        for (const FSoundTrack* owner : d.VoiceOwners)
            if (owner && !IsDriverTrack(owner))
                std::abort();
        // PlayingCount is bounded here, before the pairwise loop below uses it to index
        // PlayingList.
        if (d.UploadCount != 0 || d.PlayingCount > d.PlayingList.size())
            std::abort();
        for (std::uint32_t i = 0; i < d.PlayingCount; ++i)
            for (std::uint32_t j = i + 1; j < d.PlayingCount; ++j)
                if (d.PlayingList[i] == d.PlayingList[j])
                    std::abort();
        // The chain starts at record 0, and a Next of 0 ends it, so record 0 itself must be in use
        // and is checked first.
        const auto& blocks = d.Allocator.Blocks();
        std::uint32_t record = 0;
        std::uint64_t end = 0;
        // The step limit stops a chain that loops without returning to record 0. With 4 blocks a
        // sound chain ends by its fourth step (steps is 3); one still going when steps reaches 4
        // has visited a record twice and aborts.
        for (std::size_t steps = 0; steps <= blocks.size(); ++steps)
        {
            // Blocks may touch or leave gaps but not overlap: after one at 0x1000 of size 0x20,
            // the next may start at 0x1020 but not at 0x1018. The sum is made in 64 bits so that a
            // huge size cannot wrap round and pass.
            const FSoundRamBlock& block = blocks[record];
            if (!block.InUse || block.Address < end ||
                std::uint64_t{block.Address} + block.Size > SoundRamBytes)
                std::abort();
            end = std::uint64_t{block.Address} + block.Size;
            record = block.Next;
            if (record == 0)
                break;
            // Next is tested before the following pass uses it as an index.
            if (steps == blocks.size() || record >= blocks.size())
                std::abort();
        }
    }
};

// Packs a set id into the upper 16 bits and an effect index into the lower ones: set 2 with index
// 5 gives 0x20005, set -1 with index 5 gives 0xFFFF0005. About one id in eight is any signed value
// instead.
std::int32_t EffectId(FReader& in)
{
    if (in.Byte() % 8 == 0)
        return in.Signed();
    const std::int32_t set = static_cast<std::int32_t>(in.Byte() % 5) - 1;
    // The shift is made on the unsigned value because set may be -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(set) << 16) |
           static_cast<std::int32_t>(in.Byte() % 8);
}

// Mostly short durations of 0 to 8, zero being worth trying as an immediate change; about a
// quarter are any signed value, negative ones included.
std::int32_t Ticks(FReader& in)
{
    return in.Byte() % 4 == 0 ? in.Signed() : static_cast<std::int32_t>(in.Byte() % 9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FReader in{data, size};
    FSoundDriverTableBuilder tables = FullDriverTables();
    // Half of the sizes stay as the fixture has them, a quarter become any signed value and a
    // quarter a multiple of 8. This has to come before BuildTables, which makes the tables the
    // driver is created with.
    for (std::int32_t& bytes : *tables.WorkAreaSizes)
        if (in.Byte() & 1)
            bytes = in.Byte() & 1 ? in.Signed() : static_cast<std::int32_t>(8 * in.Word());

    FWorld world;
    world.Driver = FSoundDriver::Create(world.Processor, tables.BuildTables(), {});
    FSoundDriver& driver = *world.Driver;
    // The rules must already hold for a driver that has done nothing.
    world.Check();

    // The cap bounds the time a long input can take; a short one ends the loop when its bytes run
    // out.
    for (int operations = 0; operations < 200 && !in.Empty(); ++operations)
    {
        // The empty test also guards the remainder against a zero size. With no song bound no byte
        // is read, so the meaning of the bytes that follow depends on what earlier operations did.
        const auto anyPlayer = [&]() -> FSoundPlayer*
        { return world.Songs.empty() ? nullptr : world.Songs[in.Byte() % world.Songs.size()]; };
        switch (in.Byte() % 30)
        {
        case 0:
            driver.PlayEffect(static_cast<std::int32_t>(in.Word()), EffectId(in), in.Signed(), in.Signed());
            break;
        case 1:
            driver.PlayEffectAuto(EffectId(in));
            break;
        case 2:
            driver.PlayEffectWith(EffectId(in), static_cast<std::int32_t>(in.Byte()),
                                  static_cast<std::int32_t>(in.Byte()));
            break;
        case 3:
            (void)driver.PlayEffectOnChannel(EffectId(in), static_cast<std::int32_t>(in.Byte()));
            break;
        case 4:
            driver.PlayEffectOnChannelWith(EffectId(in), static_cast<std::int32_t>(in.Byte()),
                                           static_cast<std::int32_t>(in.Byte()),
                                           static_cast<std::int32_t>(in.Byte()));
            break;
        case 5:
            if (in.Byte() & 1)
                driver.PlayEffectOnPair12(EffectId(in));
            else
                driver.PlaySystemEffect(EffectId(in));
            break;
        case 6:
            driver.StopEffect(EffectId(in));
            break;
        case 7:
            if (in.Byte() & 1)
                driver.StopChannelPair(in.Signed());
            else
                driver.StopEffectChannels();
            break;
        case 8:
            if (in.Byte() & 1)
                driver.SetEffectVolume(EffectId(in), static_cast<std::int32_t>(in.Byte()));
            else
                driver.FadeEffectVolume(EffectId(in), static_cast<std::int32_t>(in.Byte()), Ticks(in));
            break;
        case 9:
        {
            // Not reduced to the driver's channels, so these calls also get numbers far out of
            // range.
            const std::int32_t channel = static_cast<std::int32_t>(in.Byte());
            switch (in.Byte() % 3)
            {
            case 0:
                driver.SetChannelPairVolume(channel, static_cast<std::int32_t>(in.Byte()));
                break;
            case 1:
                driver.SetChannelPairPan(channel, static_cast<std::int32_t>(in.Byte()));
                break;
            default:
                driver.FadeChannelPairVolume(channel, static_cast<std::int32_t>(in.Byte()), Ticks(in));
            }
            break;
        }
        case 10:
            // The set joins Sets only if the driver accepts it; a refused one is destroyed at the
            // end of this statement.
            if (std::unique_ptr<FSoundSequence> set = MakeSet(in); set && driver.AddSequence(*set))
                world.Sets.push_back(std::move(set));
            break;
        case 11:
            if (!world.Sets.empty())
            {
                const std::size_t k = in.Byte() % world.Sets.size();
                // The driver must let go first, as erasing the entry destroys the set. The Check
                // after this operation then finds any cursor still pointing into it.
                driver.RemoveSequence(*world.Sets[k]);
                world.Sets.erase(world.Sets.begin() + static_cast<std::ptrdiff_t>(k)); // freed at once
            }
            break;
        case 12:
            if (!world.Sets.empty())
                driver.StopEffectsOfSet(*world.Sets[in.Byte() % world.Sets.size()]);
            break;
        case 13:
            // MakeSong may return null, so AddSong is tried with no song as well. Only a player it
            // returns is remembered.
            if (FSoundPlayer* player = driver.AddSong(MakeSong(in)))
                world.Songs.push_back(player);
            break;
        case 14:
            if (!world.Songs.empty())
            {
                const std::size_t k = in.Byte() % world.Songs.size();
                driver.RemoveSong(*world.Songs[k]);
                // Dropping the pointer keeps later operations from using the player through a song
                // that has been removed.
                world.Songs.erase(world.Songs.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        case 15:
            if (FSoundPlayer* player = anyPlayer())
                driver.PlaySequence(*player, static_cast<std::int32_t>(in.Byte()), Ticks(in));
            break;
        case 16:
            // With no song bound, or on an even byte, every sequence is stopped instead.
            if (FSoundPlayer* player = anyPlayer(); player && (in.Byte() & 1))
                driver.StopSequence(*player);
            else
                driver.StopAllSequences();
            break;
        case 17:
            if (FSoundPlayer* player = anyPlayer())
            {
                // Yields 0 to 255 or -128 to 127, so each of the four changes below is given
                // negative values and ones above 127.
                const std::int32_t value = static_cast<std::int32_t>(in.Byte()) - (in.Byte() & 1 ? 128 : 0);
                switch (in.Byte() % 4)
                {
                case 0:
                    driver.FadeSequenceVolume(*player, value, Ticks(in));
                    break;
                case 1:
                    driver.SetSequenceRate(*player, value, Ticks(in));
                    break;
                case 2:
                    driver.FadeSongPitch(*player, value, Ticks(in));
                    break;
                default:
                    driver.FadeSongPan(*player, value, Ticks(in));
                }
            }
            break;
        case 18:
            if (FSoundPlayer* player = anyPlayer())
                driver.SetTrackMutes(*player, in.Long());
            break;
        case 19:
            if (FSoundPlayer* player = anyPlayer())
                driver.RebindBanks(*player, static_cast<std::int32_t>(in.Byte()), Ticks(in));
            break;
        case 20:
            if (std::optional<FInstrumentBank> bank = MakeBank(in))
            {
                // The third request is read from the input even when another is chosen, so the
                // choice does not change how many bytes are used.
                const std::int32_t requests[] = {0, -1, static_cast<std::int32_t>(in.Byte())};
                const std::int32_t request = requests[in.Byte() % 3];
                FSoundBankSlot* slot = nullptr;
                switch (in.Byte() % 3)
                {
                case 0:
                    slot = driver.LoadInstrumentBank(*bank, request);
                    break;
                case 1:
                    slot = driver.LoadInstrumentBankMarked(*bank, request);
                    break;
                default:
                    slot = driver.LoadInstrumentBankOnce(*bank, request);
                }
                if (slot)
                    world.Slots.push_back(slot);
            } // the bank's own object goes: the driver keeps only its rows and what it uploaded
            break;
        case 21:
            if (!world.Slots.empty())
            {
                const std::size_t k = in.Byte() % world.Slots.size();
                driver.UnloadInstrumentBank(world.Slots[k]);
                // The entry goes with the unload, so the same entry cannot be unloaded a second
                // time.
                world.Slots.erase(world.Slots.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        case 22:
        {
            // Presets run from -3 to 10, which includes negative numbers.
            const std::int32_t preset = static_cast<std::int32_t>(in.Byte() % 14) - 3;
            driver.SetReverb(preset, static_cast<std::int32_t>(in.Word()),
                             static_cast<std::int8_t>(in.Byte()), static_cast<std::int8_t>(in.Byte()));
            // Flushing here makes the flush after the switch a second one in a row, which must do
            // no harm on an empty queue.
            if (in.Byte() & 1)
                driver.FlushUploads();
            break;
        }
        case 23:
            driver.SetOutputMode(static_cast<std::int32_t>(in.Byte() % 6) - 1);
            break;
        case 24:
        {
            driver.FadeCdVolume(static_cast<std::int32_t>(in.Word() & 0x7FFF), Ticks(in));
            // The 0 to 11 steps are not tied to the fade's length, so a fade may be cut short by
            // the next one or stepped on after its last tick.
            for (std::uint32_t steps = in.Byte() % 12; steps > 0; --steps)
                driver.StepCdVolumeFade();
            break;
        }
        case 25:
            if (in.Byte() & 1)
                driver.Pause();
            else
                driver.Resume();
            break;
        case 26:
        {
            // Picks from all players and tracks, not just those in use, so voices are also
            // claimed, released and rekeyed for idle tracks.
            FSoundPlayer& player = driver.Players[in.Byte() % driver.Players.size()];
            FSoundTrack& track = player.Tracks[in.Byte() % SoundPlayerTracks];
            // Voices 0 to 27 are drawn without regard to SoundVoiceCount.
            const std::uint32_t voice = in.Byte() % 28;
            switch (in.Byte() % 6)
            {
            case 0:
                driver.ClaimVoice(track, voice);
                break;
            case 1:
                driver.ReleaseVoice(track, voice);
                break;
            case 2:
                driver.RekeyVoice(track, voice);
                break;
            case 3:
                driver.RequestKeyOff(track, voice);
                break;
            case 4:
                driver.EndTrack(track);
                break;
            default:
                driver.MarkTracks(player, static_cast<std::uint16_t>(in.Word()));
            }
            break;
        }
        case 27:
            // Nothing in this loop calls Advance, so the counter is moved by hand.
            driver.TickCounter += in.Byte();
            break;
        case 28:
            (void)driver.PickEffectPair(EffectId(in));
            break;
        default:
            // Each flag has its own byte and is toggled rather than set, so either can change
            // alone, both together or neither.
            driver.Flags ^= static_cast<std::uint16_t>((in.Byte() & 1 ? SoundDriverEffectsOn : 0) |
                                                       (in.Byte() & 1 ? SoundDriverSongsSetReverb : 0));
        }
        // A reverb change leaves its chunks for the next flush, which every other operation that uploads
        // makes; the checks want the queue empty.
        driver.FlushUploads();
        // Checking after every operation ties a broken rule to the operation that broke it.
        world.Check();
        (void)driver.VoicesOfSequence(-1);
    }
    // Members are destroyed in reverse order, which would free Sets before Driver. Resetting the
    // driver first lets it shut down while the sets it refers to still exist.
    world.Driver.reset();
    return 0;
}
