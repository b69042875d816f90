/*
 * Runs the sound driver over a processor that records register accesses and data transfers, then
 * checks both that traffic and the driver's own state. The fixture holds the table builder, the
 * processor and the driver; a test may change the tables first, then calls Start, and wraps an
 * operation in Traffic to see just what that operation sent. The tests go from start-up through
 * instrument banks, reverb, output modes, CD volume and pausing to the registry of effect sets.
 * Several rest on lifetimes: the driver keeps pointers to sets and tracks the test owns, so these
 * are removed or released before they die.
 */
#include "core/sound/SoundDriver.h"
#include "tests/support/sound/RecordingSoundProcessor.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FSoundAccess;
using Access = std::vector<FSoundAccess>;

// Googletest makes a new fixture for each test, so nothing carries over between tests. Within a
// test that calls Start several times, though, the processor and its sound RAM carry on from one
// driver to the next.
class SoundDriverTest : public ::testing::Test
{
  protected:
    SoundDriverTest() : Builder(Support::FullDriverTables()) {}

    // The driver over the tables as the test left them.
    FSoundDriver& Start()
    {
        // A second call destroys the driver of the first, so references and slot pointers taken
        // from that one must not be used afterwards. Changes to Builder take effect only through a
        // new call.
        Driver = FSoundDriver::Create(Processor, Builder.BuildTables(), {});
        return *Driver;
    }

    // Clearing first drops whatever earlier calls recorded, start-up included. The result is a
    // copy, so it stays valid when a later call clears the record again.
    template <class F> Access Traffic(F&& operation)
    {
        Processor.Accesses.clear();
        operation();
        return Processor.Accesses;
    }

    // The uploads of some traffic: (byte address, bytes) of each data transfer.
    static std::vector<std::pair<std::uint32_t, std::size_t>> Uploads(const Access& traffic)
    {
        // The transfer address register counts in units of 8 bytes: a written 514 means byte
        // address 4112. The address is not advanced after a data transfer, so each transfer is
        // reported at the address last written before it.
        std::vector<std::pair<std::uint32_t, std::size_t>> out;
        std::uint32_t address = 0;
        for (const FSoundAccess& a : traffic)
        {
            if (a.Kind == Support::ESoundAccessKind::Write && a.Address == SoundTransferAddress)
                address = std::uint32_t{a.Value} * 8;
            if (a.Kind == Support::ESoundAccessKind::Data)
                out.emplace_back(address, a.Bytes);
        }
        return out;
    }

    FBytes RamAt(std::uint32_t address, std::size_t bytes) const
    {
        const FSoundRam& ram = Processor.State().SoundRam;
        // The range must lie inside sound RAM; an empty range gives an empty result.
        return FBytes(ram.begin() + address, ram.begin() + address + static_cast<std::ptrdiff_t>(bytes));
    }

    Support::FSoundDriverTableBuilder Builder;
    Support::FRecordingSoundProcessor Processor;
    // Declared last so that it is destroyed first, while the processor it was created over still
    // exists.
    std::unique_ptr<FSoundDriver> Driver;
};

TEST_F(SoundDriverTest, StartsUpAsTheConsoleDriverDoes)
{
    FSoundDriver& driver = Start();

    // The same operations on a port of our own, in the start-up's order, give the same traffic.
    Support::FRecordingSoundProcessor reference;
    // The port gets the same table bytes as the driver. The comparison below is exact, so an
    // added, missing or reordered access at start-up fails it.
    FSoundProcessorPort port(reference, Builder.Build());
    port.Reset();
    port.DisableIrq();
    port.SetReverbDepth(0, 0);
    FSoundCommonAttributes attributes;
    attributes.Mask = 0x3C3;
    attributes.CdOn = 1;
    port.SetCommonAttributes(attributes);
    port.SetReverbDepth(0, 0);
    port.SetReverbMode(4);
    port.EnableReverb();
    static const FBytes zeros(2048, 0);
    // 8 * 2048 = 0x4000 bytes, from 0x7C000 up to the end of sound RAM at 0x80000. The work area
    // lies at the very top, which later tests count on when they place banks below it.
    for (std::uint32_t chunk = 0; chunk < 8; ++chunk) // preset 4's 0x4000 bytes
        port.Upload(SoundRamBytes - 0x4000 + 2048 * chunk, zeros);
    port.SetReverbDepth(0, 0);
    EXPECT_EQ(Processor.Accesses, reference.Accesses);

    EXPECT_EQ(driver.Flags, 0x3900);
    EXPECT_EQ(driver.GetOutputMode(), 1);
    EXPECT_EQ(driver.Reverb.Preset, 4);
    EXPECT_EQ(driver.Reverb.WorkArea, SoundRamBytes - 0x4000);
    EXPECT_EQ(driver.Port.ReverbMode(), 4);
    // The record goes out again at the next odd tick, with the volumes of the start-up.
    EXPECT_EQ(driver.CommonAttributes.Mask, 0x3C3u);
    EXPECT_EQ(driver.CommonAttributes.MainVolumeLeft, 0x3FFF);
    EXPECT_EQ(driver.CommonAttributes.MainVolumeRight, 0x3FFF);
    EXPECT_EQ(driver.CommonAttributes.CdVolumeLeft, 0x7FFF);
    EXPECT_EQ(driver.CommonAttributes.CdVolumeRight, 0x7FFF);
    EXPECT_EQ(driver.CdVolume.Current, 0x7FFF);
    EXPECT_EQ(driver.RandomState, 0x12345678);

    const FSoundPlayer& effects = driver.EffectsPlayer();
    EXPECT_EQ(effects.Flags, SoundPlayerEffects);
    EXPECT_EQ(effects.TrackCount, 16);
    EXPECT_EQ(effects.TickStep, 0x6600);
    // Effect channels 0 to 15 use voices 8 to 23. The later tests convert between channel and
    // voice with the same offset of 8.
    for (std::uint32_t c = 0; c < 16; ++c)
    {
        EXPECT_EQ(effects.Tracks[c].Index, c);
        EXPECT_EQ(effects.Tracks[c].Voice, c + 8);
    }
    ASSERT_EQ(driver.PlayingCount, 1u);
    EXPECT_EQ(driver.PlayingList[0], &driver.EffectsPlayer());
    for (const FSoundPlayer& player : driver.Players)
        for (const FSoundTrack& track : player.Tracks)
        {
            EXPECT_EQ(track.Class, ESoundClass::Effects);
            EXPECT_EQ(track.LoopDepth, -1);
        }
}

TEST_F(SoundDriverTest, BanksGoWhereTheAllocatorPutsThemWithTheirSamplesUploaded)
{
    FSoundDriver& driver = Start();
    const FInstrumentBank first = Support::MakeBank(7, 0x200);
    Access traffic;
    FSoundBankSlot* slot = nullptr;
    traffic = Traffic([&] { slot = driver.LoadInstrumentBank(first, 0); });
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Base, 4112u) << "the first fit after the head block";
    EXPECT_EQ(slot->BankId, 7);
    EXPECT_EQ(slot->InUse, 1);
    EXPECT_EQ(slot->VoicesMark, 0);
    EXPECT_EQ(slot->Rows[3], first.Rows[3]);
    EXPECT_EQ(slot->Rows[4], FInstrumentRow{});
    EXPECT_EQ(Uploads(traffic), (std::vector<std::pair<std::uint32_t, std::size_t>>{{4112, 0x200}}));
    EXPECT_EQ(RamAt(4112, 0x200), FBytes(first.SampleData().begin(), first.SampleData().end()));
    EXPECT_EQ(driver.FindInstrumentBank(7), slot);
    EXPECT_EQ(driver.FindInstrumentBank(8), nullptr);
    // An unknown id falls back to the first registered bank, where the plain lookup answers null.
    EXPECT_EQ(driver.FindInstrumentBankOrFirst(8), slot);

    // Uploads go to a multiple of 8: a bank after one of 20 bytes is based at 4,632 + 20 but its samples
    // land 4 bytes lower.
    FSoundBankSlot* odd = driver.LoadInstrumentBank(Support::ParseBankFixture(
                                                        []
                                                        {
                                                            Support::FWdsWriter w =
                                                                Support::BankWriter(8, 16);
                                                            w.SampleData.resize(20, 0x33);
                                                            return w;
                                                        }()),
                                                    0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->Base, 4112u + 0x200);
    // Request -1 places the bank wherever there is room. The marked variant differs from the plain
    // load in leaving VoicesMark at 1.
    traffic =
        Traffic([&] { EXPECT_NE(driver.LoadInstrumentBankMarked(Support::MakeBank(9, 64), -1), nullptr); });
    // The base is 4112 + 512 + 20 = 4644. The transfer register can only hold multiples of 8, so
    // the samples go to 4640, while the slot still reports 4644.
    EXPECT_EQ(Uploads(traffic),
              (std::vector<std::pair<std::uint32_t, std::size_t>>{{4112 + 0x200 + 16, 64}}));
    EXPECT_EQ(driver.FindInstrumentBank(9)->VoicesMark, 1);
    EXPECT_EQ(driver.FindInstrumentBank(9)->Base, 4112u + 0x200 + 20);
}

TEST_F(SoundDriverTest, TheAllocatorsRecordsRunOutBeforeTheSixteenSlots)
{
    // The head, the reserved 8,192 bytes and the reverb work area take three of the twelve records.
    FSoundDriver& driver = Start();
    std::vector<FInstrumentBank> banks;
    for (std::uint16_t id = 0; id < 17; ++id)
        banks.push_back(Support::MakeBank(id, 0x100));
    for (std::uint16_t id = 0; id < 17; ++id)
    {
        SCOPED_TRACE(testing::Message() << "bank " << id);
        // 12 records less the 3 in use leave 9, so banks 0 to 8 load and 9 to 16 are refused,
        // though seven of the sixteen slots are still free. The refused loads must not change the
        // count.
        EXPECT_EQ(driver.LoadInstrumentBank(banks[id], 0) != nullptr, id < 9);
    }
    EXPECT_EQ(driver.BankCount, 9u);
}

// Request -1 ignores the preferred address; request 0 takes it literally unless it is 0, which
// means anywhere. With another request, 5 here, even address 0 is taken literally and refused. A
// refused address is not replaced by a free one elsewhere: the load answers null and the bank
// count stays.
TEST_F(SoundDriverTest, WhereARequestPlacesABank)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Preferred;
        std::int32_t Request;
        std::optional<std::uint32_t> Base; // none: refused
    };
    // Beside a bank at 0x20000-0x207FF.
    const FCase cases[] = {
        {"anywhere, by request", 0x20400, -1, 4112},
        {"anywhere, no preferred address", 0, 0, 4112},
        {"at the preferred address", 0x30000, 0, 0x30000},
        {"at a preferred address that overlaps a bank", 0x20400, 0, std::nullopt},
        {"at a preferred address over the reserved range", 0x11000, 0, std::nullopt},
        {"at a preferred address inside the head block", 0x800, 0, std::nullopt},
        {"at a negative preferred address", -0x1000, 0, std::nullopt},
        {"at preferred address 0 by another request", 0, 5, std::nullopt},
        {"past sound RAM", 0x7FF00, 0, std::nullopt},
    };
    // Each case gets its own processor and driver, so a bank placed by one case cannot block the
    // next.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FRecordingSoundProcessor processor;
        std::unique_ptr<FSoundDriver> driver = FSoundDriver::Create(processor, Builder.BuildTables(), {});
        ASSERT_NE(driver->LoadInstrumentBank(Support::MakeBank(1, 0x800, 0x20000), 0), nullptr);
        // The size decides too: at 0x7FF00 these 0x200 bytes would end at 0x80100, beyond the
        // 0x80000 bytes of sound RAM.
        FSoundBankSlot* slot =
            driver->LoadInstrumentBank(Support::MakeBank(2, 0x200, c.Preferred), c.Request);
        EXPECT_EQ(slot ? std::optional<std::uint32_t>(slot->Base) : std::nullopt, c.Base);
        EXPECT_EQ(driver->BankCount, slot ? 2u : 1u);
    }
}

TEST_F(SoundDriverTest, LoadingOnceUnloadingAndFindingTheFirst)
{
    FSoundDriver& driver = Start();
    const FInstrumentBank a = Support::MakeBank(3, 0x100);
    const FInstrumentBank b = Support::MakeBank(4, 0x100);
    FSoundBankSlot* first = driver.LoadInstrumentBankOnce(a, 0);
    ASSERT_NE(first, nullptr);
    // Only the Once variant refuses a loaded id. The plain load takes bank 4 a second time further
    // down, and both copies stay registered.
    EXPECT_EQ(driver.LoadInstrumentBankOnce(a, 0), nullptr) << "its id is loaded";
    FSoundBankSlot* second = driver.LoadInstrumentBank(b, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(driver.FindInstrumentBankOrFirst(99), first);

    driver.UnloadInstrumentBank(first);
    // The slot is part of the driver and outlives the unload, so the pointer may still be read.
    EXPECT_EQ(first->InUse, 0);
    EXPECT_EQ(driver.BankCount, 1u);
    // The registry closes the gap, so the next bank becomes the first one that the fallback lookup
    // answers.
    EXPECT_EQ(driver.BankRegistry[0], second);
    EXPECT_EQ(driver.FindInstrumentBankOrFirst(3), second);
    // Its room is free again: the next bank of that size takes it (in the same slot).
    FSoundBankSlot* again = driver.LoadInstrumentBank(b, 0);
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->Base, 4112u);
    // Null is accepted and leaves the registry as it was.
    driver.UnloadInstrumentBank(nullptr);
    EXPECT_EQ(driver.BankCount, 2u);

    driver.UnloadInstrumentBank(second);
    driver.UnloadInstrumentBank(again);
    EXPECT_EQ(driver.FindInstrumentBankOrFirst(4), nullptr) << "no bank loaded";
}

TEST_F(SoundDriverTest, AFreeSlotUnloadedAgainFreesNothing)
{
    // A bank just below preset 4's work area goes; preset 5's larger area then takes its room. Unloading
    // the bank's slot again must not free the reverb's area.
    FSoundDriver& driver = Start();
    // 0x7B000 + 0x1000 = 0x7C000, so the bank ends exactly where preset 4's work area begins.
    FSoundBankSlot* slot = driver.LoadInstrumentBank(Support::MakeBank(1, 0x1000, 0x7B000), 0);
    ASSERT_NE(slot, nullptr);
    driver.UnloadInstrumentBank(slot);
    driver.SetReverb(5, 0, 0, 0);
    driver.FlushUploads();
    ASSERT_EQ(driver.Reverb.WorkArea, 0x7B000u);
    // The slot still holds its old base, which is now the start of the reverb's area. Only the
    // slot's in-use state tells the driver that there is nothing to free.
    driver.UnloadInstrumentBank(slot);
    EXPECT_EQ(driver.LoadInstrumentBank(Support::MakeBank(2, 0x1000, 0x7B000), 0), nullptr)
        << "the reverb keeps its room";
}

TEST_F(SoundDriverTest, ANewReverbPresetClearsItsWorkAreaInChunks)
{
    struct FCase
    {
        std::int32_t Size;
        std::vector<std::size_t> Chunks;
    };
    // The cases pin down when the tail gets a chunk of its own: 2112 = 2048 + 64 goes out in one
    // piece, while 2120 leaves 72 bytes and is split. With size 0 there is nothing to clear, and
    // the settings apply without a flush.
    for (const FCase& c :
         {FCase{4200, {2048, 2048, 104}}, FCase{2112, {2112}}, FCase{2120, {2048, 72}}, FCase{0, {}}})
    {
        SCOPED_TRACE(testing::Message() << "a work area of " << c.Size << " bytes");
        (*Builder.WorkAreaSizes)[5] = c.Size;
        FSoundDriver& driver = Start();
        const std::uint32_t area = SoundRamBytes - static_cast<std::uint32_t>(c.Size);
        // Marked after Start, whose own clearing would otherwise wipe the marks. The 64 bytes
        // below the area show whether the clearing begins too early.
        Support::FillSoundRam(Processor, area - 64, SoundRamBytes, 0x5A5A);
        Access traffic = Traffic([&] { driver.SetReverb(5, 0x3000, 10, 20); });
        // The chunks go out with the next flush, which clears the whole area and then applies the depth.
        EXPECT_TRUE(Uploads(traffic).empty());
        // The whole area counts as one queued upload, however many chunks it is later split into.
        EXPECT_EQ(driver.UploadCount, c.Size > 0 ? 1u : 0u);
        EXPECT_EQ(bool(driver.Flags & SoundDriverReverbClearing), c.Size > 0);
        const Access flush = Traffic([&] { driver.FlushUploads(); });
        // Joined so that the order of depth writes and chunks can be checked over both calls.
        traffic.insert(traffic.end(), flush.begin(), flush.end());

        std::vector<std::size_t> chunks;
        // The mask keeps the address within what the transfer register can express: a multiple of
        // 8 below 0x80000.
        std::uint32_t next = area & 0x7FFF8;
        for (const auto& [address, bytes] : Uploads(traffic))
        {
            EXPECT_EQ(address, next);
            next += static_cast<std::uint32_t>(bytes);
            chunks.push_back(bytes);
        }
        EXPECT_EQ(chunks, c.Chunks);
        EXPECT_EQ(RamAt(area, static_cast<std::size_t>(c.Size)), FBytes(static_cast<std::size_t>(c.Size), 0));
        EXPECT_EQ(RamAt(area - 64, 64), FBytes(64, 0x5A)) << "nothing before the area";

        // The depth is 0 from before the first chunk until the clearing has ended, within the same call.
        ASSERT_GE(traffic.size(), 2u);
        EXPECT_EQ(traffic.end()[-2], FSoundAccess::Write(SoundReverbVolumeLeft, 0x3000));
        EXPECT_EQ(traffic.end()[-1], FSoundAccess::Write(SoundReverbVolumeRight, 0x3000));
        std::vector<std::uint16_t> depths;
        for (const FSoundAccess& a : traffic)
        {
            if (a.Kind == Support::ESoundAccessKind::Write && a.Address == SoundReverbVolumeLeft)
                depths.push_back(a.Value);
            // At each chunk, the depth writes seen so far must be the two zeros. A third one here
            // would mean the reverb became audible while old samples were still in its work area.
            if (a.Kind == Support::ESoundAccessKind::Data)
            {
                EXPECT_EQ(depths, (std::vector<std::uint16_t>{0, 0})) << "set to 0, and again by the preset";
            }
        }
        EXPECT_EQ(depths, (std::vector<std::uint16_t>{0, 0, 0x3000}));
        EXPECT_FALSE(driver.Flags & SoundDriverReverbClearing);
        EXPECT_EQ(driver.UploadCount, 0u);
        EXPECT_EQ(driver.Reverb.WorkArea, area);
        EXPECT_EQ(driver.Port.ReverbMode(), 5);
    }
}

TEST_F(SoundDriverTest, ReverbSettingsWithoutANewWorkArea)
{
    FSoundDriver& driver = Start();
    // The current preset keeps its area and only changes its settings; the others change nothing.
    Access traffic = Traffic([&] { driver.SetReverb(4, 0x2000, 3, 4); });
    EXPECT_TRUE(Uploads(traffic).empty());
    EXPECT_EQ(traffic, (Access{FSoundAccess::Write(SoundReverbVolumeLeft, 0x2000),
                               FSoundAccess::Write(SoundReverbVolumeRight, 0x2000)}))
        << "mode 4 takes no delay or feedback";
    EXPECT_EQ(driver.Reverb.Depth, 0x2000);
    // The delay is kept in the driver's state even though mode 4 sends nothing for it.
    EXPECT_EQ(driver.Reverb.Delay, 3);
    traffic = Traffic([&] { driver.SetReverb(-1, 0x1000, 0, 0); });
    EXPECT_EQ(traffic.size(), 2u) << "-1 is the current preset";
    EXPECT_EQ(driver.Reverb.Depth, 0x1000);
    // 10 is the first number past the last preset. Of the negative numbers only -1 has a meaning,
    // and a refused call leaves the previous depth in place.
    for (std::int32_t preset : {-2, 10, -3, 0x7FFFFFFF})
    {
        traffic = Traffic([&] { driver.SetReverb(preset, 0x7000, 1, 1); });
        EXPECT_TRUE(traffic.empty()) << "preset " << preset;
        EXPECT_EQ(driver.Reverb.Depth, 0x1000);
    }
    // Preset 0 always takes a new area, with depth, delay and feedback 0.
    traffic = Traffic(
        [&]
        {
            driver.SetReverb(0, 0x7000, 1, 1);
            driver.FlushUploads();
        });
    EXPECT_EQ(Uploads(traffic),
              (std::vector<std::pair<std::uint32_t, std::size_t>>{{SoundRamBytes - 16, 16}}));
    EXPECT_EQ(driver.Reverb.Preset, 0);
    EXPECT_EQ(driver.Reverb.Depth, 0);
    // Free answers 0 when no block starts at the address, so the old area was given back when the
    // preset changed.
    EXPECT_EQ(driver.Allocator.Free(SoundRamBytes - 0x4000), 0u) << "preset 4's area went";
}

TEST_F(SoundDriverTest, DelayAndFeedbackFollowTheClearingInModesSevenAndEight)
{
    FSoundDriver& driver = Start();
    Access traffic = Traffic(
        [&]
        {
            driver.SetReverb(7, 0x4000, 127, 127);
            driver.FlushUploads();
        });
    ASSERT_FALSE(traffic.empty());
    // After the last chunk: depth, the six delay registers, the feedback.
    const std::uint16_t p0 = Builder.Presets[7].Registers[0];
    // 2 depth writes + 6 delay registers + 1 feedback = 9 accesses. Counting from the end skips
    // the preset's registers and the chunks.
    const Access tail(traffic.end() - 9, traffic.end());
    EXPECT_EQ(tail[0], FSoundAccess::Write(SoundReverbVolumeLeft, 0x4000));
    EXPECT_EQ(tail[2],
              FSoundAccess::Write(SoundReverbRegisters + 2 * 10, static_cast<std::uint16_t>(8192 - p0)));
    EXPECT_EQ(tail[8].Address, SoundReverbRegisters + 2 * 7);
    // Feedback is scaled over 127, so the highest setting gives the full 0x8100.
    EXPECT_EQ(tail[8].Value, 127 * 0x8100 / 127);
}

TEST_F(SoundDriverTest, AWorkAreaThatCannotBeAllocatedClearsNothing)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Size;
    };
    const FCase cases[] = {
        {"a negative size", -0x100},
        {"a size beyond sound RAM", 0x80008},
        {"the whole of sound RAM", 0x80000},
        {"the most negative size", std::numeric_limits<std::int32_t>::min()},
        {"room taken by a bank", 0x9000},
    };
    // Preset 6 would need its area at the top of sound RAM. A size of 0x9000 puts the start at
    // 0x77000, so the area would run over the bank at 0x78000 to 0x78FFF. The other sizes fail
    // whatever banks are loaded.
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        (*Builder.WorkAreaSizes)[6] = c.Size;
        FSoundDriver& driver = Start();
        ASSERT_NE(driver.LoadInstrumentBank(Support::MakeBank(1, 0x1000, 0x78000), 0), nullptr);
        // Every byte of sound RAM marked, to see that none is cleared.
        Support::FillSoundRam(Processor, 0, SoundRamBytes, 0x1234);
        const Access traffic = Traffic([&] { driver.SetReverb(6, 0x3000, 5, 5); });
        EXPECT_TRUE(Uploads(traffic).empty());
        for (std::uint32_t at : {0u, 0x1000u, 0x10000u, 0x78000u, SoundRamBytes - 2})
            EXPECT_EQ(LoadU16Le(Processor.State().SoundRam.data() + at), 0x1234) << "at " << at;
        // The driver falls back to preset 0 with no area at all, not to the preset it had, and
        // drops the requested depth.
        EXPECT_EQ(driver.Reverb.Preset, 0);
        EXPECT_EQ(driver.Reverb.Depth, 0);
        EXPECT_EQ(driver.Reverb.WorkArea, SoundNoWorkArea);
        EXPECT_EQ(driver.Port.ReverbMode(), 0);
        EXPECT_FALSE(driver.Flags & SoundDriverReverbClearing) << "the settings are applied at once";
        EXPECT_EQ(traffic.back(), FSoundAccess::Write(SoundReverbVolumeRight, 0));
        // The old area is released even though the new one could not be had, so a failed change
        // still costs the reverb its room.
        EXPECT_EQ(driver.Allocator.Free(SoundRamBytes - 0x4000), 0u) << "preset 4's area went";
    }
}

// Modes 2 and 3 are mirror images: each negates one main volume and the reverb depth of the
// opposite side. GetOutputMode answers 2 for both, so only the flag bits tell them apart. An
// unknown mode, 7 here, acts as mode 0.
TEST_F(SoundDriverTest, OutputModes)
{
    struct FCase
    {
        std::int32_t Mode;
        std::int32_t Answer;
        std::uint16_t ModeBits;
        std::uint16_t MainLeft, MainRight, DepthLeft, DepthRight;
    };
    constexpr std::uint16_t M = 0x3FFF, D = 0x2000;
    // Negating promotes to int, so the cast brings the result back to the register's 16 bits:
    // 0x3FFF becomes 0xC001.
    const auto neg = [](std::uint16_t v) { return static_cast<std::uint16_t>(-v); };
    const FCase cases[] = {
        {0, 0, 0, M, M, D, D},
        {1, 1, 0x100, M, M, D, D},
        {2, 2, 0x300, M, neg(M), neg(D), D},
        {3, 2, 0x500, neg(M), M, D, neg(D)},
        {7, 0, 0, M, M, D, D},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode);
        FSoundDriver& driver = Start();
        driver.SetReverb(-1, D, 0, 0);
        const FSoundSequence set = Support::MakeEffectSet(1, 1);
        ASSERT_TRUE(driver.AddSequence(set));
        driver.PlayEffectAuto(0x10000);
        // Cleared, like the mask below, so that what is found afterwards can only come from
        // SetOutputMode. The effect plays on channel 12.
        driver.EffectsPlayer().Tracks[12].Requests = 0;
        driver.CommonAttributes.Mask = 0;
        const Access traffic = Traffic([&] { driver.SetOutputMode(c.Mode); });
        EXPECT_EQ(driver.GetOutputMode(), c.Answer);
        EXPECT_EQ(driver.Flags & SoundDriverOutputModeBits, c.ModeBits);
        EXPECT_EQ(driver.CommonAttributes.MainVolumeLeft, c.MainLeft);
        EXPECT_EQ(driver.CommonAttributes.MainVolumeRight, c.MainRight);
        EXPECT_EQ(driver.CommonAttributes.Mask, 0xC3u) << "sent with the next odd tick";
        // Only the reverb depth is written at once; the main volumes wait in the common attributes
        // and the track's volume in its requests.
        EXPECT_EQ(traffic, (Access{FSoundAccess::Write(SoundReverbVolumeLeft, c.DepthLeft),
                                   FSoundAccess::Write(SoundReverbVolumeRight, c.DepthRight)}));
        EXPECT_EQ(driver.EffectsPlayer().Tracks[12].Requests, SoundRequestVolume);
        // The driver keeps a pointer to the set, which goes out of scope at the end of this pass.
        driver.RemoveSequence(set);
    }
}

TEST_F(SoundDriverTest, TheCdVolumeAtOnceOrFaded)
{
    FSoundDriver& driver = Start();
    driver.CommonAttributes.Mask = 0;
    driver.FadeCdVolume(0x4000, 0);
    EXPECT_EQ(driver.CdVolume.Current, 0x4000);
    EXPECT_EQ(driver.CommonAttributes.CdVolumeLeft, 0x4000);
    EXPECT_EQ(driver.CommonAttributes.CdVolumeRight, 0x4000);
    EXPECT_EQ(driver.CommonAttributes.Mask, 0xC0u);

    // Four steps down to 0x1000, the last one exactly on the target.
    driver.FadeCdVolume(0x1000, 4);
    EXPECT_EQ(driver.CdVolume.Count, 4);
    // (0x1000 - 0x4000) / 4 = -0xC00 for each step, held with 16 fraction bits.
    EXPECT_EQ(driver.CdVolume.Step, -0xC00 << 16);
    std::vector<std::uint16_t> steps;
    for (int i = 0; i < 5; ++i)
    {
        driver.StepCdVolumeFade();
        steps.push_back(driver.CdVolume.Current);
    }
    EXPECT_EQ(steps, (std::vector<std::uint16_t>{0x3400, 0x2800, 0x1C00, 0x1000, 0x1000}));

    // Steps that do not divide the distance: the steps round toward zero and the last lands on the target.
    driver.FadeCdVolume(0x1007, 3);
    for (int i = 0; i < 3; ++i)
        driver.StepCdVolumeFade();
    EXPECT_EQ(driver.CdVolume.Current, 0x1007);
    EXPECT_EQ(driver.CdVolume.Value, 0x1007 << 16);

    // The current volume with steps: nothing changes, and a fade under way goes on.
    driver.FadeCdVolume(0x2007, 2);
    driver.StepCdVolumeFade();
    const FSoundCdVolume during = driver.CdVolume;
    // After one step of 0x800 the volume is 0x1807, and the fade has one step left. Asking for
    // that same value replaces only the target, so the last step lands on 0x1807 instead of
    // 0x2007.
    driver.FadeCdVolume(during.Value >> 16, 5);
    EXPECT_EQ(driver.CdVolume.Count, during.Count);
    EXPECT_EQ(driver.CdVolume.Step, during.Step);
    driver.StepCdVolumeFade();
    EXPECT_EQ(driver.CdVolume.Current, 0x1807) << "the call still sets the target the fade ends on";
}

TEST_F(SoundDriverTest, PauseSilencesEveryVoiceAndResumeAsksTheOwnersAgain)
{
    FSoundDriver& driver = Start();
    // The qualified call goes straight to the base class and past the recorder. Every voice gets a
    // different envelope, so a value read from the wrong voice would show.
    for (std::uint32_t v = 0; v < 24; ++v)
        Processor.FSoundProcessor::WriteRegister(SoundVoiceRegister(v, SoundVoiceEnvelope1),
                                                 static_cast<std::uint16_t>(0x1200 + v));
    const Access traffic = Traffic([&] { driver.Pause(); });
    Access expected;
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        // Pause reads the first envelope word back and replaces only its high byte: voice 3 goes
        // from 0x1203 to 0x7F03. The volumes and the pitch are simply set to 0.
        const std::uint16_t envelope = static_cast<std::uint16_t>(0x1200 + v);
        for (const FSoundAccess& a :
             {FSoundAccess::Write(v * 16 + 0, 0), FSoundAccess::Write(v * 16 + 2, 0),
              FSoundAccess::Write(v * 16 + 4, 0), FSoundAccess::Write(v * 16 + 0xA, 0x1FDF),
              FSoundAccess::Read(v * 16 + 8, envelope),
              FSoundAccess::Write(v * 16 + 8, static_cast<std::uint16_t>((envelope & 0xFF) | 0x7F00))})
            expected.push_back(a);
    }
    EXPECT_EQ(traffic, expected);
    EXPECT_TRUE(driver.Flags & SoundDriverPaused);

    FSoundTrack owner;
    driver.ClaimVoice(owner, 3);
    owner.RegisterRequests = 0x8;
    // Resume writes no registers itself. It raises request bits on the track that owns a voice,
    // and the registers are filled again from those.
    EXPECT_TRUE(Traffic([&] { driver.Resume(); }).empty());
    EXPECT_EQ(owner.RegisterRequests, 0x1FD)
        << "volumes, pitch and the envelope; the addresses stay as asked";
    EXPECT_FALSE(driver.Flags & SoundDriverPaused);
    // The driver holds a pointer to this local track, so the voice is released before the track
    // goes out of scope.
    driver.ReleaseVoice(owner, 3);
}

TEST(SoundDriverFunctions, VolumeGain)
{
    struct FCase
    {
        std::int32_t Setting, Gain;
    };
    // The gain is 32768 * setting² / 10000, rounded down, with the setting held to 0 to 100: 50
    // gives 8192, and 99 gives 32115 from 32115.9.
    for (const FCase& c : {FCase{-5, 0}, FCase{0, 0}, FCase{1, 3}, FCase{50, 8192}, FCase{99, 32115},
                           FCase{100, 32768}, FCase{250, 32768}})
        EXPECT_EQ(VolumeGainOf(c.Setting), c.Gain) << "setting " << c.Setting;
}

TEST_F(SoundDriverTest, VoiceClasses)
{
    FSoundDriver& driver = Start();
    driver.VoiceClasses[23] = ESoundClass::BattleVoices;
    EXPECT_EQ(driver.VoiceClass(23), ESoundClass::BattleVoices);
    // 23 is the last voice; a number beyond it answers Effects instead of reading past the array.
    EXPECT_EQ(driver.VoiceClass(24), ESoundClass::Effects);
    EXPECT_EQ(driver.VoiceClass(0xFFFFFFFF), ESoundClass::Effects);
}

TEST_F(SoundDriverTest, TheRegistryOfEffectSets)
{
    FSoundDriver& driver = Start();
    // The registry stores the addresses of these elements, so the vector is filled before the
    // first set is registered; growing it later would move them.
    std::vector<FSoundSequence> sets;
    for (std::int16_t id = 0; id < 17; ++id)
        sets.push_back(Support::MakeEffectSet(static_cast<std::int16_t>(id - 1), 1));
    const FSoundSequence sameId = Support::MakeEffectSet(-1, 2);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_TRUE(driver.AddSequence(sets[i])) << "set " << i;
    EXPECT_FALSE(driver.AddSequence(sets[16])) << "16 are registered";
    driver.RemoveSequence(sets[3]);
    // Fifteen sets are registered at this point, so there is room, and the refusal can only come
    // from the id.
    EXPECT_FALSE(driver.AddSequence(sameId)) << "a set of that id is registered";
    EXPECT_FALSE(driver.AddSequence(sets[0])) << "so is the set itself";
    EXPECT_TRUE(driver.AddSequence(sets[16]));
    EXPECT_EQ(driver.Sequences[3], &sets[4]) << "later entries move up";
    EXPECT_EQ(driver.Sequences[15], &sets[16]);

    EXPECT_EQ(driver.FindSequence(5), &sets[6]);
    EXPECT_EQ(driver.FindSequence(0x70005), &sets[6]) << "the low 16 bits";
    EXPECT_EQ(driver.FindSequence(0xFFFF), &sets[0]) << "set id -1";
    EXPECT_EQ(driver.FindSequence(2), nullptr) << "removed";
    driver.RemoveSequence(sets[3]); // not registered: nothing
    EXPECT_EQ(driver.SequenceCount, 16u);
}

// The set is freed halfway through, so this covers every way a track can hold on to its bytes: the
// read position, the loop point, and the start and exit of loop frames. RemoveSequence has to
// clear them all, in the effects player and in songs alike.
TEST_F(SoundDriverTest, RemovingAnEffectSetWhileItPlaysLeavesNoCursorIntoItsBytes)
{
    FSoundDriver& driver = Start();
    // On the heap, so that its bytes can really be freed while the driver lives on.
    auto set = std::make_unique<FSoundSequence>(Support::MakeEffectSet(2, 3));
    const FSoundSequence other = Support::MakeEffectSet(3, 1);
    ASSERT_TRUE(driver.AddSequence(*set));
    ASSERT_TRUE(driver.AddSequence(other));
    driver.PlayEffectAuto(0x20000);
    driver.PlayEffectOnChannel(0x20002, 9);
    driver.PlayEffectAuto(0x30000);
    // The bits are effect channels: set 2 plays on 12 and 13 and on 0 and 1, set 3 on 10 and 11.
    // The argument -1 covers all sets.
    ASSERT_EQ(driver.VoicesOfSequence(-1), 0x3C03u);

    // A song whose track had jumped into the set's bytes, with a loop point and loop frames there.
    std::shared_ptr<FSoundSong> song = Support::MakeSong(1, 3);
    FSoundPlayer* player = driver.AddSong(song);
    ASSERT_NE(player, nullptr);
    FSoundTrack& jumped = player->Tracks[2];
    const FSoundCursor into = FSoundCursor::At(set->Bytes, 40);
    jumped.Cursor = into;
    jumped.LoopPoint = into;
    jumped.Loops[1].Start = into;
    jumped.Loops[3].Exit = into;
    // This track holds only a loop point into the set, and the next one only loop frames. The
    // first must end, as it would return to the freed bytes; the second can go on once the frames
    // are cleared.
    FSoundTrack& looping = player->Tracks[1];
    looping.LoopPoint = into;
    FSoundTrack& nested = player->Tracks[0];
    nested.Loops[0].Exit = into;
    nested.Loops[2].Start = into;

    // Taken as integers before the set is freed, so that the checks below compare addresses
    // without touching the old memory.
    const auto begin = reinterpret_cast<std::uintptr_t>(set->Bytes.data());
    const auto end = begin + set->Bytes.size();
    driver.RemoveSequence(*set);
    set.reset(); // the caller frees the set: nothing may read its bytes again

    EXPECT_EQ(driver.VoicesOfSequence(-1), 0x0C00u) << "only the other set's effect plays on";
    for (std::uint32_t c : {0u, 1u, 12u, 13u})
    {
        EXPECT_EQ(driver.EffectsPlayer().Tracks[c].Flags, 0) << "channel " << c;
        EXPECT_EQ(driver.VoiceOwners[c + 8], nullptr) << "voice " << c + 8;
    }
    EXPECT_EQ(driver.VoiceOwners[18], &driver.EffectsPlayer().Tracks[10]);
    EXPECT_EQ(jumped.Flags, 0) << "the track that read the set ends";
    EXPECT_EQ(looping.Flags, 0) << "so does one that would loop back into it";
    EXPECT_EQ(player->ActiveMask, 0x1u);
    EXPECT_EQ(driver.VoiceOwners[0], nullptr);
    EXPECT_EQ(driver.VoiceOwners[1], nullptr);
    EXPECT_TRUE(nested.IsActive()) << "loop frames into the set are forgotten, the track goes on";

    const auto pointsIntoFreedBytes = [&](const FSoundCursor& cursor)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(cursor.Data);
        // A null cursor points nowhere and passes. The range excludes its end.
        return cursor.Data && at >= begin && at < end;
    };
    for (const FSoundPlayer& p : driver.Players)
        for (const FSoundTrack& track : p.Tracks)
        {
            EXPECT_FALSE(pointsIntoFreedBytes(track.Cursor));
            EXPECT_FALSE(pointsIntoFreedBytes(track.LoopPoint));
            for (const FSoundLoopFrame& frame : track.Loops)
            {
                EXPECT_FALSE(pointsIntoFreedBytes(frame.Start));
                EXPECT_FALSE(pointsIntoFreedBytes(frame.Exit));
            }
        }
    // What walks the channels and tracks afterwards meets nothing of the freed set.
    driver.PlayEffectAuto(0x20000);
    driver.StopEffectChannels();
    driver.PlaySequence(*player, 127, 0);
    driver.RemoveSong(*player);
}

} // namespace
} // namespace Varnoth
