/*
 * Checks how gear models reach the object slots of FBattleObjects and how their extra data is let
 * go. Enemy models are built at once from bytes and may share parts, party models go through
 * queued tasks that read files in one tick and make the model in the next, and the special model
 * and sequence extensions come from a host request. The recording host logs these steps under
 * fixed numbers, which the tests use to check order and arguments. Files have to be read before a
 * model is made from them, and a failure is kept as the objects' fault text.
 */
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearPerformer.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Varnoth::Test::FBattleObjectsFixture;
using Varnoth::Test::FGearDiscFiles;
using Varnoth::Test::FRecordedHostCall;
using Varnoth::Test::FRecordingBattleObjectsHost;
using Varnoth::Test::MakeBuildableGearDisc;
using Varnoth::Test::MakeBuildableGearModelPack;
using Varnoth::Test::MakeBuildableGearMotionPack;
using Varnoth::Test::PatternBytes;
using Varnoth::Test::WriteGearTextureList;

constexpr std::uint32_t NotOwner = MakeFlag::NotOwner;

// No fault becomes an empty text, so a case table can hold an empty string for success and compare
// it in the same way.
std::string Fault(const FBattleObjects& objects)
{
    return objects.Fault().value_or("");
}

// Puts the module's name before the text, the form in which these faults are reported. The view is
// copied into a string because the two cannot be joined directly.
std::string ModuleFault(std::string_view text)
{
    return std::string(BattleObjectsModuleName) + ": " + std::string(text);
}

// Here slot is the number of a host function and not an object slot. The calls stay in the order
// they were made, so comparing the lists also checks the order of reads and makes.
std::vector<std::vector<std::int64_t>> ArgsOf(const FRecordingBattleObjectsHost& host, std::int32_t slot)
{
    std::vector<std::vector<std::int64_t>> args;
    for (const FRecordedHostCall& call : host.CallsOf(slot))
        args.push_back(call.Args);
    return args;
}

// The buildable gear disc of seed 1 (with the scene models of the single gear pairings), made once.
const FGearDiscFiles& Disc()
{
    // A function static, built by the first test that asks for it. Fixtures keep a plain pointer
    // to its files, so the disc has to outlive them, and it is handed out as const because the
    // tests share it.
    static const std::unique_ptr<FGearDiscFiles> disc = MakeBuildableGearDisc(1, {LimbEndScene, 70});
    return *disc;
}

// A party member in slot N piloting the gear, its gear variant byte as given.
void PlaceMember(FBattleObjectsFixture& f, std::uint8_t slot, std::uint8_t gear, std::uint8_t variant = 0)
{
    FCombatant& member = f.Rules.Place(slot);
    member.GearNumber() = gear;
    member.UsageStepA() = variant; // the gear variant byte
}

// --- Enemy slots from bytes -------------------------------------------------------------------------------

TEST(GearModelSlotsTests, EnemiesOfOneEntryShareItsModelAndMotionRecord)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint32_t> Flags; // for slots 3, 4, ...
    };
    // The low bits describe a slot's part in a group: 2 makes a model and keeps it for the next
    // slot, 7 shares it and keeps it further, 5 shares it and lets the kept one go, and 0 makes
    // one for itself alone.
    const FCase cases[] = {
        {"three of one entry", {2 | NotOwner, 7 | NotOwner, 5 | NotOwner}},
        {"two of one entry", {2 | NotOwner, 5 | NotOwner}},
        {"a single one", {0 | NotOwner}},
    };
    const FBytes motion = MakeBuildableGearMotionPack(5);
    const FBytes model = MakeBuildableGearModelPack(5);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        // The slots are filled in order, because a sharing slot uses what the one before it left.
        // The numbers passed differ by slot, 640, 256 and 449 for the third, yet the parts are
        // still shared.
        for (std::size_t i = 0; i < c.Flags.size(); ++i)
            f.Objects.ReadGearModelSlot(3 + static_cast<std::int32_t>(i), c.Flags[i], motion, model,
                                        static_cast<std::int16_t>(512 + 64 * i), 256,
                                        static_cast<std::int16_t>(451 - i));
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        // The motion bytes are passed for each slot but read into one record. The cached pointer
        // and the slots' Motion all lead to that record, so it must not move while they are in
        // use.
        ASSERT_EQ(f.Objects.MotionRecords.size(), 1u);
        EXPECT_EQ(f.Objects.CachedMotion, &f.Objects.MotionRecords[0]);
        // The last slot of a group, or a single one, leaves no kept model behind for a later slot
        // to share by accident.
        EXPECT_EQ(f.Objects.LastModel, nullptr);
        for (std::size_t i = 0; i < c.Flags.size(); ++i)
        {
            const FObjectSlot& object = f.Objects.Slots[3 + i];
            ASSERT_TRUE(object.IsInUse());
            EXPECT_EQ(object->Parts, f.Objects.Slots[3]->Parts);
            EXPECT_EQ(object->Motion, &f.Objects.MotionRecords[0]);
            // With NotOwner set, no slot takes responsibility for the shared motion record.
            EXPECT_EQ(object->OwnsMotion, 0);
        }
    }
}

// Sharing needs a model kept by the slot before. Having made one is not enough: slot 3 is made
// without the keeping bit, so slot 4 fails just as it does when nothing was made.
TEST(GearModelSlotsTests, SharingWithoutAKeptModelFaults)
{
    const FBytes motion = MakeBuildableGearMotionPack(2);
    const FBytes model = MakeBuildableGearModelPack(2);
    for (const bool madeBefore : {false, true})
    {
        SCOPED_TRACE(madeBefore);
        FBattleObjectsFixture f;
        if (madeBefore)
            f.Objects.ReadGearModelSlot(3, NotOwner, motion, model, 512, 256, 451);
        f.Objects.ReadGearModelSlot(4, 5 | NotOwner, motion, model, 512, 256, 452);
        EXPECT_EQ(Fault(f.Objects), ModuleFault("slot 4 shares a model the last object made let go"));
        EXPECT_FALSE(f.Objects.Slots[4].IsInUse());
    }
}

TEST(GearModelSlotsTests, UnreadableBytesFaultWithTheirPrefix)
{
    const FBytes motion = MakeBuildableGearMotionPack(3);
    const FBytes model = MakeBuildableGearModelPack(3);
    const FBytes broken{1, 2, 3};
    struct FCase
    {
        FByteSpan Motion;
        FByteSpan Model;
        std::string Prefix;
    };
    // One of the two inputs is broken at a time, so the prefix has to name the part that failed.
    const FCase cases[] = {
        {motion, broken, ModuleFault("slot 6's model: ")},
        {broken, model, ModuleFault("slot 6's sequences: ")},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Prefix);
        FBattleObjectsFixture f;
        f.Objects.ReadGearModelSlot(6, NotOwner, c.Motion, c.Model, 512, 256, 451);
        const std::string fault = Fault(f.Objects);
        EXPECT_EQ(fault.substr(0, c.Prefix.size()), c.Prefix);
        // The text goes on after the prefix, which shows that the reader's own reason is passed
        // along.
        EXPECT_GT(fault.size(), c.Prefix.size());
        // This holds for both cases: a broken model leaves no motion record behind even though its
        // motion bytes are readable.
        EXPECT_TRUE(f.Objects.MotionRecords.empty());
        EXPECT_FALSE(f.Objects.Slots[6].IsInUse());
    }
}

// --- Queued party gear loads
// --------------------------------------------------------------------------------

TEST(GearModelSlotsTests, ThreeQueuedMembersReadOnePerTickAndMakeOnTheNext)
{
    FBattleObjectsFixture f;
    f.Host.Files = &*Disc().Files;
    for (std::uint8_t n = 0; n < 3; ++n)
        PlaceMember(f, n, static_cast<std::uint8_t>(4 + n));
    // Loads are queued as inactive tasks whatever this setting says. It is set to 1 here and
    // checked again afterwards, since leaving it changed would make tasks queued by others start
    // inactive too.
    f.Tasks.NewEntriesActive = 1;
    for (std::int32_t n = 0; n < 3; ++n)
        f.Objects.QueueGearModelLoad(n);
    EXPECT_EQ(f.Tasks.NewEntriesActive, 1);
    ASSERT_EQ(f.Tasks.EntryCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.Tasks.EntryAt(i).Active, 0);
    EXPECT_EQ(f.Objects.GearLoadsQueued, 3);

    // The newest task runs first; a make and the next member's read share a tick.
    struct FTick
    {
        std::vector<std::vector<std::int64_t>> Reads; // slot 27: gear, variant
        std::vector<std::vector<std::int64_t>> Made;  // slot 32
        std::uint8_t Ready;
    };
    // The lists hold the calls since the start, so they grow from tick to tick. Tick 1 reads gear
    // 6 for member 2, tick 2 makes member 2 and reads gear 5 for member 1, and tick 4 makes member
    // 0 and sets the ready flag. Ticks 5 and 6 show that nothing runs again.
    const FTick ticks[] = {
        {{{6, 0}}, {}, 0},
        {{{6, 0}, {5, 0}}, {{2}}, 0},
        {{{6, 0}, {5, 0}, {4, 0}}, {{2}, {1}}, 0},
        {{{6, 0}, {5, 0}, {4, 0}}, {{2}, {1}, {0}}, 1},
        {{{6, 0}, {5, 0}, {4, 0}}, {{2}, {1}, {0}}, 1},
        {{{6, 0}, {5, 0}, {4, 0}}, {{2}, {1}, {0}}, 1},
    };
    for (std::size_t t = 0; t < std::size(ticks); ++t)
    {
        SCOPED_TRACE(t + 1);
        f.Tasks.Tick();
        EXPECT_EQ(ArgsOf(f.Host, 27), ticks[t].Reads);
        EXPECT_EQ(ArgsOf(f.Host, 32), ticks[t].Made);
        EXPECT_EQ(f.Objects.GearModelsReady, ticks[t].Ready);
    }
    ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
    EXPECT_EQ(f.Tasks.EntryCount(), 0u);
    // The tasks are gone but their load records remain, so the size of this list does not tell how
    // many loads are still open; GearLoadsQueued does.
    EXPECT_EQ(f.Objects.QueuedLoads.size(), 3u);
    EXPECT_EQ(f.Objects.GearLoadsQueued, 0);
    EXPECT_EQ(f.Objects.GearFilesWaiting, 0);
    // One bit for each of the three VRAM places, 1 + 2 + 4, so no place is left.
    EXPECT_EQ(f.Objects.GearPlaceBits, 7);
    // Places are handed out in the order in which models are made, not by slot. Member 2 was made
    // first and has place 0.
    EXPECT_EQ(f.Objects.PartyGearPlaces, (std::array<std::int8_t, PartySlotCount>{2, 1, 0}));
    // Place p stands at x 320 + 64 x p with a last value of 450 - p. Member 0 has place 2, which
    // gives 448 and 448.
    const FModelPlacement placements[] = {{448, 0, 0, 448}, {384, 0, 0, 449}, {320, 0, 0, 450}};
    for (std::size_t n = 0; n < 3; ++n)
    {
        ASSERT_TRUE(f.Objects.Slots[n].IsInUse());
        EXPECT_EQ(f.Objects.Slots[n]->Placement, placements[n]);
        // The files are dropped as soon as the model has been made from them.
        EXPECT_FALSE(f.Objects.PartyGearFiles[n].has_value());
    }
    EXPECT_EQ(f.Objects.TakePendingSignal(), 1);
    // Taking the signal also clears it, so a waiting script is released once.
    EXPECT_EQ(f.Objects.TakePendingSignal(), 0);
}

// The check comes before anything is recorded. A load counted without a task to finish it would
// keep GearLoadsQueued above 0 for good.
TEST(GearModelSlotsTests, QueueingWithoutTheTaskRunnerFaults)
{
    FBattleObjectsFixture f;
    f.Objects.Tasks = nullptr;
    f.Objects.QueueGearModelLoad(0);
    EXPECT_EQ(Fault(f.Objects),
              ModuleFault("a gear's model is queued without the kernel's tasks to load it"));
    EXPECT_TRUE(f.Objects.QueuedLoads.empty());
    EXPECT_EQ(f.Objects.GearLoadsQueued, 0);
}

TEST(GearModelSlotsTests, AFourthGearModelFaultsUnlessAFreedSlotGaveItsPlaceBack)
{
    for (const bool freed : {false, true})
    {
        SCOPED_TRACE(freed);
        FBattleObjectsFixture f;
        f.Host.Files = &*Disc().Files;
        for (std::uint8_t n = 0; n < 3; ++n)
        {
            PlaceMember(f, n, static_cast<std::uint8_t>(4 + n));
            f.Objects.QueueGearModelLoad(n);
        }
        // Three loads need four ticks: the first only reads, the last only makes.
        for (int tick = 0; tick < 4; ++tick)
            f.Tasks.Tick();
        // Takes the signal of the first three loads, so that the one checked at the end can come
        // only from the new load.
        EXPECT_EQ(f.Objects.TakePendingSignal(), 1);
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        PlaceMember(f, 1, 8);
        // Freeing the slot clears the bit of its place. Queueing a new gear for an occupied slot
        // does not do so, and the making then finds all three places taken.
        if (freed)
            f.Objects.FreeSlot(1);
        f.Objects.QueueGearModelLoad(1);
        // The first tick reads the files and the second makes the model, which is where a place is
        // needed and the fault arises.
        f.Tasks.Tick();
        f.Tasks.Tick();
        if (!freed)
        {
            EXPECT_EQ(Fault(f.Objects), ModuleFault("a fourth gear model takes a VRAM place past the three"));
            continue;
        }
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        EXPECT_EQ(f.Objects.PartyGearPlaces[1], 1);
        ASSERT_TRUE(f.Objects.Slots[1].IsInUse());
        // Member 1 had place 1 and gets it back as the only free one: 320 + 64 = 384 and 450 - 1 =
        // 449.
        EXPECT_EQ(f.Objects.Slots[1]->Placement, (FModelPlacement{384, 0, 0, 449}));
        EXPECT_EQ(f.Objects.TakePendingSignal(), 1);
    }
}

TEST(GearModelSlotsTests, TheMainAndPerformerFilesFollowTheGearAndTheOptions)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Gear;
        std::uint8_t Variant;
        FTextCodeOptions Options;
        std::optional<std::uint8_t> FixByte3; // none: no fix switches
        std::vector<std::vector<std::int64_t>> Reads;
        std::optional<std::array<std::uint8_t, 3>> Partner; // variant byte, gear byte, single pairing
    };
    // Gear 10 with variant 2 reads {2, 0} before {10, 0} unless fix byte 3 is clear, and a null
    // switch table counts as set. Gear 11 with variant 1 reads {3, 1} before {11, 0} only with
    // option A. Otherwise a single read takes the gear and variant as they stand.
    const FCase cases[] = {
        {"a plain gear with its variant", 4, 2, {}, 1, {{4, 2}}, std::nullopt},
        {"gear 10, fix byte 3 set", 10, 2, {}, 1, {{2, 0}, {10, 0}}, std::array<std::uint8_t, 3>{2, 10, 0}},
        {"gear 10 without fix switches",
         10,
         2,
         {},
         std::nullopt,
         {{2, 0}, {10, 0}},
         std::array<std::uint8_t, 3>{2, 10, 0}},
        {"gear 10, fix byte 3 clear", 10, 2, {}, 0, {{10, 2}}, std::nullopt},
        {"gear 11 with option A",
         11,
         1,
         {1, 0, 0, 0},
         1,
         {{3, 1}, {11, 0}},
         std::array<std::uint8_t, 3>{3, 11, 0}},
        {"gear 11 without option A", 11, 1, {}, 1, {{11, 1}}, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        f.Host.Files = &*Disc().Files;
        // The rules keep only a pointer, so the options have to outlive the fixture; the case
        // table does.
        f.Rules->CharacterOptionBytes = &c.Options;
        if (c.FixByte3)
            f.FixSwitches[3] = *c.FixByte3;
        else
            f.Objects.FixSwitches = nullptr;
        PlaceMember(f, 1, c.Gear, c.Variant);
        f.Objects.ReadPartyGearModelFiles(1);
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        EXPECT_EQ(ArgsOf(f.Host, 27), c.Reads);
        EXPECT_TRUE(f.Host.CallsOf(30).empty());
        EXPECT_EQ(f.Objects.GearFilesWaiting, 1);
        ASSERT_TRUE(f.Objects.PartyGearFiles[1].has_value());
        const std::optional<FPerformerPartner>& partner = f.Objects.PartyGearFiles[1]->Partner;
        // Compared before use, so that the expected partner is read only when both sides have one.
        ASSERT_EQ(partner.has_value(), c.Partner.has_value());
        if (partner)
        {
            EXPECT_EQ((std::array<std::uint8_t, 3>{partner->GearA, partner->GearB, partner->SelfPairing}),
                      *c.Partner);
            EXPECT_FALSE(partner->ModelPack.Skeleton.empty());
        }
    }
}

TEST(GearModelSlotsTests, APerformerOverItsOwnSkeletonReadsTheSingleGearPairingsSceneModel)
{
    struct FCase
    {
        std::uint8_t Gear;
        std::uint8_t OptionD;
        bool Pairs;
    };
    // Both conditions have to hold: option D is on and the gear has a pairing of its own. Gear 0
    // fails with the option off, gear 4 with it on.
    const FCase cases[] = {{0, 1, true}, {1, 1, true}, {15, 1, true}, {0, 0, false}, {4, 1, false}};
    for (const FCase& c : cases)
    {
        // Gear and option in one number for the trace: 151 is gear 15 with the option on.
        SCOPED_TRACE(static_cast<int>(c.Gear) * 10 + c.OptionD);
        FBattleObjectsFixture f;
        f.Host.Files = &*Disc().Files;
        const FTextCodeOptions options{0, 0, 0, c.OptionD};
        f.Rules->CharacterOptionBytes = &options;
        PlaceMember(f, 2, c.Gear);
        f.Objects.ReadPartyGearModelFiles(2);
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        EXPECT_EQ(ArgsOf(f.Host, 27), (std::vector<std::vector<std::int64_t>>{{c.Gear, 0}}));
        ASSERT_TRUE(f.Objects.PartyGearFiles[2].has_value());
        const std::optional<FPerformerPartner>& partner = f.Objects.PartyGearFiles[2]->Partner;
        if (!c.Pairs)
        {
            EXPECT_TRUE(f.Host.CallsOf(30).empty());
            EXPECT_FALSE(partner.has_value());
            continue;
        }
        const FGearPairing* pairing = FindSingleGearPairing(c.Gear);
        ASSERT_NE(pairing, nullptr);
        // The expected scene and entry come from the pairing table itself, so the test follows
        // that table if it changes. The gear's own files are still read just once.
        EXPECT_EQ(ArgsOf(f.Host, 30),
                  (std::vector<std::vector<std::int64_t>>{{pairing->Scene, pairing->SceneEntry}}));
        ASSERT_TRUE(partner.has_value());
        // Both gear bytes name the same gear, and the last byte marks the partner as a pairing
        // with itself.
        EXPECT_EQ((std::array<std::uint8_t, 3>{partner->GearA, partner->GearB, partner->SelfPairing}),
                  (std::array<std::uint8_t, 3>{c.Gear, c.Gear, 1}));
    }

    // A scene model the disc lacks: the host's error as it is.
    const std::unique_ptr<FGearDiscFiles> plain = MakeBuildableGearDisc(1, {});
    FBattleObjectsFixture f;
    f.Host.Files = &*plain->Files;
    const FTextCodeOptions options{0, 0, 0, 1};
    f.Rules->CharacterOptionBytes = &options;
    PlaceMember(f, 0, 1);
    f.Objects.ReadPartyGearModelFiles(0);
    // The disc is asked for the same scene model directly, so the host's own error text is
    // compared and not a copy of it.
    EXPECT_EQ(Fault(f.Objects), ModuleFault(plain->Files->ReadSceneModels(LimbEndScene, 0).ErrorText()));
    EXPECT_FALSE(f.Objects.PartyGearFiles[0].has_value());
    // A failed read leaves no files and no waiting count, so nothing goes on to make a model from
    // half of what it needs.
    EXPECT_EQ(f.Objects.GearFilesWaiting, 0);
}

TEST(GearModelSlotsTests, PartyFilesFaultOutsideTheParty)
{
    struct FCase
    {
        bool Make;
        std::int32_t Slot;
        std::string Fault;
    };
    // The values -1 and 3 lie just outside the party's slots 0 to 2. Slot 0 is valid but has no
    // files, so making it fails with the same text as the slots outside.
    const FCase cases[] = {
        {false, -1, "a gear model is read for slot -1, past the party's"},
        {false, 3, "a gear model is read for slot 3, past the party's"},
        {true, -1, "a gear model is made for slot -1 without its files read"},
        {true, 3, "a gear model is made for slot 3 without its files read"},
        {true, 0, "a gear model is made for slot 0 without its files read"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Fault);
        FBattleObjectsFixture f;
        f.Host.Files = &*Disc().Files;
        if (c.Make)
            f.Objects.MakePartyGearModel(c.Slot);
        else
            f.Objects.ReadPartyGearModelFiles(c.Slot);
        EXPECT_EQ(Fault(f.Objects), ModuleFault(c.Fault));
        // The slot is checked before the host is asked for anything, and making takes no VRAM
        // place before it has found its files.
        EXPECT_TRUE(f.Host.Calls.empty());
        EXPECT_EQ(f.Objects.GearPlaceBits, 0);
    }
}

// --- The special model
// ----------------------------------------------------------------------------------------

TEST(GearModelSlotsTests, TheSpecialModelIsMadeInSlot11FromItsFilesForSequence2Only)
{
    struct FCase
    {
        const char* Name;
        bool Read;
        std::int32_t Sequence;
        std::string Fault;
        bool Made;
    };
    // Sequence 2 makes the model; sequence 5 expects it to be there already and finds slot 11
    // empty. Having the files read is therefore not enough for it.
    const FCase cases[] = {
        {"2 without files", false, 2, ModuleFault("a special model is made without its files read"), false},
        {"2 with files", true, 2, "", true},
        {"5 only performs", true, 5, ModuleFault("a sequence is performed by the empty slot 11"), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        f.Host.Files = &*Disc().Files;
        if (c.Read)
            f.Objects.RequestHostRecordAt(1, 77);
        f.Objects.MakeSpecialModel(c.Sequence, 0x0F);
        EXPECT_EQ(Fault(f.Objects), c.Fault);
        EXPECT_EQ(f.Objects.Slots[SpecialModelSlot].IsInUse(), c.Made);
        // Making the model uses the files up. When sequence 5 fails they stay, ready for a later
        // sequence 2.
        EXPECT_EQ(f.Objects.SpecialModelFiles.has_value(), c.Read && !c.Made);
        if (c.Made)
        {
            EXPECT_EQ(f.Objects.Slots[SpecialModelSlot]->Placement, (FModelPlacement{768, 256, 0, 475}));
        }
        // The request logs only its first number, 1; the 77 does not reach the recorded call.
        EXPECT_EQ(ArgsOf(f.Host, 28), c.Read ? std::vector<std::vector<std::int64_t>>{{1}}
                                             : std::vector<std::vector<std::int64_t>>{});
    }
}

TEST(GearModelSlotsTests, HostReadErrorsBecomeTheFault)
{
    // The fixture's host starts without files, so its reads fail. Both kinds of request turn that
    // error into the fault under the module's name and store nothing.
    FBattleObjectsFixture f;
    f.Objects.RequestHostRecordAt(0, 0);
    EXPECT_EQ(Fault(f.Objects), ModuleFault("the test host has no gear files"));
    EXPECT_FALSE(f.Objects.SpecialModelFiles.has_value());

    FBattleObjectsFixture g;
    FBattleObject object;
    g.Objects.RequestHostRecord(object, 2, 0);
    EXPECT_EQ(Fault(g.Objects), ModuleFault("the test host has no gear files"));
    EXPECT_EQ(object.Extension, nullptr);
    EXPECT_TRUE(g.Objects.ExtensionRecords.empty());
}

// --- Sequence extensions
// ---------------------------------------------------------------------------------------

TEST(GearModelSlotsTests, AnExtensionReadFromTheHostBecomesTheObjectsOwn)
{
    FBattleObjectsFixture f;
    f.Host.Files = &*Disc().Files;
    FBattleObject object;
    f.Objects.RequestHostRecord(object, 2, 9);
    ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
    ASSERT_EQ(f.Objects.ExtensionRecords.size(), 1u);
    // The object points into the list kept by the battle's objects, so the record belongs to that
    // list and has to stay in place while the pointer is used.
    EXPECT_EQ(object.Extension, &f.Objects.ExtensionRecords[0]);
    EXPECT_FALSE(object.Extension->Extension.MotionPack.Bytes.empty());
    EXPECT_EQ(ArgsOf(f.Host, 29), (std::vector<std::vector<std::int64_t>>{{2}}));

    // A second read replaces the pointer; the first is not let go.
    FExtensionRecord* const first = object.Extension;
    f.Objects.RequestHostRecord(object, 5, 0);
    EXPECT_NE(object.Extension, first);
    // Replacing the extension is not a release. The earlier record stays in the list, and only
    // ReleaseSlotModel or ReleaseAllSlotModels puts one on LetGo.
    EXPECT_TRUE(f.Objects.LetGo.empty());
}

// An extension of the given length: a texture list at 8 (a page image and a palette), sound bytes at 64 with
// the id 0x1234 at 84 (when the length reaches 86), and the ranges as given.
FExtensionRecord MakeExtension(std::size_t length, std::uint32_t soundEnd, std::uint32_t spriteEnd,
                               bool images = true)
{
    FExtensionRecord record;
    FBytes& bytes = record.Extension.MotionPack.Bytes;
    bytes = PatternBytes(length, 3);
    const FBytes list = WriteGearTextureList({
        {.Tag = GearTextureTag::Image, .OffsetX = 4, .OffsetY = 2, .Width = 2, .Height = 1},
        {.Tag = GearTextureTag::Palette, .OffsetX = 0, .OffsetY = 1, .Width = 3, .Height = 1},
    });
    // The length has to reach past 8 plus the list, since the copy is not bounded. The list also
    // has to end before 64, where the sound bytes begin.
    std::copy(list.begin(), list.end(), bytes.begin() + 8);
    // The id takes two bytes, 84 and 85, so a length of 85 cuts it in half. One of the cases below
    // uses exactly that.
    if (length >= 86)
        StoreU16Le(bytes.data() + 84, 0x1234);
    const std::uint32_t imageEnd = images ? 8 + static_cast<std::uint32_t>(list.size()) : 8;
    // Three pairs of start and end: the sprite from 100, the sounds from 64 and the images from 8.
    // An end equal to its start makes a range empty, as 100, 64 or 8 does here.
    record.Extension.SoundOffsets = {100, spriteEnd, 64, soundEnd, 8, imageEnd};
    return record;
}

TEST(GearModelSlotsTests, ExtensionImagesGoBesideTheSpriteCellsAndPalettes)
{
    FBattleObjectsFixture f;
    FBattleObject object;
    object.Extension = &f.Objects.ExtensionRecords.emplace_back(MakeExtension(120, 64, 100));
    f.Objects.ReadExtensionImages(object);
    ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
    // Offsets in the list are added to fixed corners: the image goes to 896 + 4 and 256 + 2, the
    // palette to 0 and 464 + 1.
    EXPECT_EQ(ArgsOf(f.Host, 22), (std::vector<std::vector<std::int64_t>>{{900, 258, 2, 1}, {0, 465, 3, 1}}));
    EXPECT_EQ(object.ExtensionRead, 1);
    EXPECT_TRUE(f.Host.CallsOf(13).empty());

    // A texture list that does not read.
    FBattleObjectsFixture g;
    FExtensionRecord broken = MakeExtension(120, 64, 100);
    // Leaves two bytes for the list, too few to be read as one.
    broken.Extension.SoundOffsets[4] = 118;
    broken.Extension.SoundOffsets[5] = 120;
    object.Extension = &g.Objects.ExtensionRecords.emplace_back(std::move(broken));
    // Cleared because the first half of the test set it. It has to stay 0 after the failure, or
    // the images would count as read.
    object.ExtensionRead = 0;
    g.Objects.ReadExtensionImages(object);
    const std::string prefix = ModuleFault("an extension's images: ");
    EXPECT_EQ(Fault(g.Objects).substr(0, prefix.size()), prefix);
    EXPECT_EQ(object.ExtensionRead, 0);
}

TEST(GearModelSlotsTests, ExtensionSoundEffectsAndSprite)
{
    struct FCase
    {
        const char* Name;
        std::size_t Length;
        std::uint32_t SoundEnd;
        std::uint32_t SpriteEnd;
        bool Held;
        std::string Fault;
        std::uint8_t Present;
        bool Loads;
    };
    // Present tells that the effect set's id is known, Loaded that this object loaded it. A set
    // already held and an empty sound range both give an id without a load. With 85 bytes the id
    // cannot be read, and the fault comes before the sprite.
    const FCase cases[] = {
        {"loaded", 120, 90, 100, false, "", 1, true},
        {"already held", 120, 90, 100, true, "", 1, false},
        {"an empty sound range", 120, 64, 100, false, "", 1, false},
        {"the id past the bytes", 85, 90, 100, false, ModuleFault("an extension's sound effects lie past it"),
         0, false},
        {"the sound end clipped, a sprite", 110, 200, 110, false, "", 1, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        if (c.Held)
            f.Host.HeldEffectSets.insert(0x1234);
        FBattleObject object;
        // Starts at 1 so that the cases without a load show the read clearing it. A stale 1 would
        // later unload a set that another object still uses.
        object.ExtensionEffectsLoaded = 1;
        object.Extension =
            &f.Objects.ExtensionRecords.emplace_back(MakeExtension(c.Length, c.SoundEnd, c.SpriteEnd));
        const FBytes bytes = object.Extension->Extension.MotionPack.Bytes;
        f.Objects.ReadExtensionImages(object);
        EXPECT_EQ(Fault(f.Objects), c.Fault);
        EXPECT_EQ(object.ExtensionEffectSetPresent, c.Present);
        if (c.Present != 0)
        {
            EXPECT_EQ(object.ExtensionEffectSet, 0x1234);
        }
        EXPECT_EQ(object.ExtensionEffectsLoaded, c.Loads ? 1 : 0);
        const std::vector<FRecordedHostCall> loads = f.Host.CallsOf(15);
        ASSERT_EQ(loads.size(), c.Loads ? 1u : 0u);
        if (c.Loads)
        {
            // The sound end is cut to the length: 200 with 110 bytes loads the bytes from 64 up to
            // 110.
            const std::size_t end = std::min<std::size_t>(c.SoundEnd, c.Length);
            EXPECT_EQ(loads[0].Bytes,
                      FBytes(bytes.begin() + 64, bytes.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        EXPECT_EQ(object.ExtensionRead, c.Fault.empty() ? 1 : 0);
        const std::vector<FRecordedHostCall> sprites = f.Host.CallsOf(13);
        // A sprite end of 100 equals its start, so there is nothing to send, and after a fault the
        // sprite is not reached.
        const bool sprite = c.Fault.empty() && c.SpriteEnd != 100;
        ASSERT_EQ(sprites.size(), sprite ? 1u : 0u);
        if (sprite)
        {
            EXPECT_EQ(sprites[0].Args, (std::vector<std::int64_t>{100, c.SpriteEnd}));
            // The host receives the whole pack together with the two offsets, not a slice cut out
            // for the sprite.
            EXPECT_EQ(sprites[0].Bytes, bytes);
        }
    }
}

TEST(GearModelSlotsTests, ReleasingAnExtensionUnloadsOnlyTheEffectSetTheObjectLoaded)
{
    struct FCase
    {
        const char* Name;
        bool Extension;
        bool Held; // held before the read: the object does not load it
    };
    const FCase cases[] = {
        {"no extension", false, false}, {"loaded itself", true, false}, {"held", true, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        if (c.Held)
            f.Host.HeldEffectSets.insert(0x1234);
        FBattleObject object;
        if (c.Extension)
        {
            // Made without images, so the read does nothing but handle the sound effects.
            object.Extension = &f.Objects.ExtensionRecords.emplace_back(MakeExtension(120, 90, 100, false));
            f.Objects.ReadExtensionImages(object);
        }
        // Kept because the release clears the object's pointer. The record itself stays in the
        // list, so its address and bytes can still be compared afterwards.
        const FExtensionRecord* const extension = object.Extension;
        // Drops the calls made by the read, so what is found below was caused by the release.
        f.Host.Calls.clear();
        f.Objects.ReleaseSlotModel(object);
        ASSERT_FALSE(f.Objects.HasFault()) << Fault(f.Objects);
        EXPECT_EQ(object.Extension, nullptr);
        EXPECT_EQ(object.ExtensionRead, 0);
        EXPECT_EQ(object.ExtensionEffectsLoaded, 0);
        if (!c.Extension)
        {
            EXPECT_TRUE(f.Host.Calls.empty());
            EXPECT_TRUE(f.Objects.LetGo.empty());
            continue;
        }
        EXPECT_EQ(f.Objects.LetGo, (std::vector<const FGearMotionPack*>{&extension->Extension.MotionPack}));
        const std::vector<FRecordedHostCall> unloads = f.Host.CallsOf(16);
        // A set held before the read was not loaded by this object, so unloading it here would
        // take it from whoever did load it.
        ASSERT_EQ(unloads.size(), c.Held ? 0u : 1u);
        if (!c.Held)
        {
            const FBytes& bytes = extension->Extension.MotionPack.Bytes;
            // The unload passes the same bytes as the load, 64 up to 90, so the pack has to be
            // intact until the release is done.
            EXPECT_EQ(unloads[0].Bytes, FBytes(bytes.begin() + 64, bytes.begin() + 90));
            EXPECT_FALSE(f.Host.HeldEffectSets.contains(0x1234));
        }
    }
}

TEST(GearModelSlotsTests, ReleasingAllLetsGoTheCombatantSlotsExtensionsOnly)
{
    FBattleObjectsFixture f;
    FExtensionRecord* const extension =
        &f.Objects.ExtensionRecords.emplace_back(MakeExtension(120, 64, 100, false));
    // Slots 0 to 10 are let go and 11 and 20 are not, so 10 and 11 test both sides of the border.
    for (const std::size_t slot :
         {std::size_t{0}, std::size_t{7}, std::size_t{10}, std::size_t{11}, std::size_t{20}})
    {
        f.Objects.Slots[slot].Make();
        f.Objects.Slots[slot]->Extension = extension;
        f.Objects.Slots[slot]->ExtensionRead = 1;
    }
    // A slot in use without an extension must add nothing to LetGo.
    f.Objects.Slots[4].Make();
    f.Objects.ReleaseAllSlotModels();
    for (const std::size_t slot : {std::size_t{0}, std::size_t{7}, std::size_t{10}})
    {
        EXPECT_EQ(f.Objects.Slots[slot]->Extension, nullptr) << slot;
        EXPECT_EQ(f.Objects.Slots[slot]->ExtensionRead, 0) << slot;
    }
    for (const std::size_t slot : {std::size_t{11}, std::size_t{20}})
        EXPECT_EQ(f.Objects.Slots[slot]->Extension, extension) << slot;
    // One entry for each of the slots 0, 7 and 10, although they share one record. The list is not
    // cleared of duplicates, so whoever works through it can meet the same pack more than once.
    EXPECT_EQ(f.Objects.LetGo.size(), 3u);
}

} // namespace
} // namespace Varnoth
