/*
 * Exercises a field session outside its frame loop: reading files through the disc index, coming
 * back to a saved state, taking over a host view, capturing state, and passing flags and the disc
 * number on. Where a test is a table of cases, a new reader, session or fixture is built for each
 * row, so no row sees what an earlier one left. Sessions come in two kinds: made directly from an
 * environment, which gives them no map or actor models, and entered through the fixture on the
 * smallest map. The disc tests use a small three-file image that their readers point into.
 */
#include "core/field/FieldSession.h"

#include "core/disc/DiscFileIndex.h"
#include "core/field/FieldSnapshot.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/ProgramRequest.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/SnapshotFixtures.h"
#include "tests/support/kernel/FakeConsoleServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A disc of three files of directory 7: file 3 of 3,000 bytes, file 4 of 10 bytes and file 5 a record whose
// sectors lie past the image's end.
struct FReaderDisc
{
    // Filled once the builder has produced the image. Readers and environments take pointers to
    // the disc, the index and its records inside it, so this object has to outlive them.
    std::optional<Support::FOpenedGameDisc> Opened;
    // 3,000 bytes end inside a second sector and the 10 bytes of file 4 inside a first, so both
    // reads show the zero fill of a partly used sector.
    FBytes Three = FBytes(3000, 0x33);
    FBytes Four = FBytes(10, 0x44);

    FReaderDisc()
    {
        Support::FGameDiscBuilder builder;
        builder.AddIndexedFile(7, 3, Three);
        builder.AddIndexedFile(7, 4, Four);
        // The record goes into the index with no content behind it: a lookup of file 5 succeeds
        // and it is the read itself that has to fail.
        builder.SetIndexRecord(7, 5, FDiscFileRecord{1000000, 2048});
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
        // An exception ends the test here, because gtest's fatal assertions return from the
        // function and cannot be used in a constructor.
        if (!disc)
            throw std::runtime_error(std::string(disc.ErrorText()));
        Opened.emplace(std::move(disc).Value());
    }
};

// The whole sectors of a file: its bytes, then zeros to the sector's end.
FBytes Sectors(const FBytes& content)
{
    FBytes bytes = content;
    // Rounds up to whole 2,048-byte sectors: 3,000 bytes give 5047 / 2048 = 2 sectors, so 4,096
    // bytes, and 10 bytes give one sector. A size already on a sector boundary gains nothing, and
    // empty content stays empty.
    bytes.resize((content.size() + 2047) / 2048 * 2048, 0);
    return bytes;
}

TEST(FieldSessionTest, TheFileReaderReadsIndexedFilesAndNoticesTheWatchedOne)
{
    const FReaderDisc disc;
    const FIso9660& iso = disc.Opened->Disc;
    const FDiscFileIndex& index = disc.Opened->Index;
    const FDiscFileRecord* watched = index.Find(7, 3);
    ASSERT_NE(watched, nullptr);

    struct FCase
    {
        const char* Name;
        std::int32_t Directory;
        std::int32_t File;
        bool Read;
        // Empty for a failed read, where the buffer is expected to keep the two bytes it began
        // with.
        std::optional<FBytes> Bytes; // when read
        bool Noticed;
    };
    const FCase cases[] = {
        {"the watched file", 7, 3, true, Sectors(disc.Three), true},
        {"another file", 7, 4, true, Sectors(disc.Four), false},
        {"a file the index lacks", 7, 9, false, std::nullopt, false},
        {"a directory the index lacks", 12, 3, false, std::nullopt, false},
        {"a record past the image's end", 7, 5, false, std::nullopt, false},
    };
    for (const FCase& c : cases)
    {
        std::uint8_t notice = 0;
        FFieldDiscFileReader reader(&iso, &index, watched, &notice);
        // The two 9s tell the outcomes apart: a successful read has to replace them, not append to
        // them, and a failed one has to leave them alone.
        std::vector<std::uint8_t> bytes{9, 9};
        EXPECT_EQ(reader.ReadFile(c.Directory, c.File, bytes), c.Read) << c.Name;
        EXPECT_EQ(bytes, c.Bytes.value_or(std::vector<std::uint8_t>{9, 9})) << c.Name;
        // File 4 is read just as successfully as file 3 but is not the watched one, so its notice
        // stays 0.
        EXPECT_EQ(notice, c.Noticed ? 1 : 0) << c.Name;
    }

    // Without a disc or an index nothing is read.
    std::uint8_t notice = 0;
    std::vector<std::uint8_t> bytes;
    // The watched file is the one asked for, so a notice still at 0 shows that a failed read does
    // not set it.
    EXPECT_FALSE(FFieldDiscFileReader(nullptr, &index, watched, &notice).ReadFile(7, 3, bytes));
    EXPECT_FALSE(FFieldDiscFileReader(&iso, nullptr, watched, &notice).ReadFile(7, 3, bytes));
    EXPECT_EQ(notice, 0);
}

TEST(FieldSessionTest, TheSessionsReaderIsTheFieldsAndSetsTheSessionsNotice)
{
    const FReaderDisc disc;
    FFieldEnvironment environment;
    environment.DiscSource = &disc.Opened->Disc;
    environment.FileIndex = &disc.Opened->Index;
    // File 4 is watched here, not file 3 as in the test above. Reading file 3 first shows the
    // notice at 0 before the watched read turns it to 1.
    environment.WatchedFile = disc.Opened->Index.Find(7, 4);
    // The environment is complete before this line, and the reader then works without any map
    // being entered.
    auto session = std::make_unique<FFieldSession>(environment);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(session->FileReader.ReadFile(7, 3, bytes));
    EXPECT_EQ(session->FileReadNotice, 0);
    ASSERT_TRUE(session->FileReader.ReadFile(7, 4, bytes));
    EXPECT_EQ(session->FileReadNotice, 1);
}

TEST(FieldSessionTest, ASessionThatNeverEnteredAMapHoldsNothingOfOneAndLeavesQuietly)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    // Unlike the 1 an entered fixture session shows, so the check of the session's own environment
    // below cannot pass on a default.
    field.Environment.DiscNumber = 2;
    {
        // The inner scope destroys the session before the drawing's log is looked at, so the log
        // covers the teardown as well.
        auto session = std::make_unique<FFieldSession>(field.Environment);
        EXPECT_EQ(session->Map, nullptr);
        EXPECT_EQ(session->EventScripts, nullptr);
        EXPECT_EQ(session->ActorModels, nullptr);
        EXPECT_EQ(session->GearSource, nullptr);
        EXPECT_TRUE(session->SpriteFiles.empty());
        EXPECT_FALSE(session->HasSnapshot);
        EXPECT_EQ(session->EntryCount, 0u);
        EXPECT_EQ(session->Request, FFieldRequest{});
        EXPECT_EQ(session->MenuRequest, FFieldRequest{});
        // Pins the default value itself, which comparing with another new request cannot do.
        EXPECT_EQ(session->Request.MovieParams[24], 255);
        EXPECT_EQ(session->DoorPauseLeft, 0);
        EXPECT_EQ(session->Phase, EFieldPhase::EntryFade);
        EXPECT_EQ(session->Environment.DiscNumber, 2);
        EXPECT_EQ(session->State.ActorModels, nullptr);
    }
    // Nothing was made, so the drawing was asked for nothing and nothing of it was freed.
    EXPECT_TRUE(field.Drawing.Log.empty());
    EXPECT_TRUE(field.Drawing.MadeModels.empty());
}

TEST(FieldSessionTest, ComingBackWithoutASnapshotFailsAndLeavesTheSessionAsItWas)
{
    struct FCase
    {
        const char* Name;
        // The low twelve bits are the map number the fault names: 0xC005 gives 5 and 0x1FFF gives
        // 0xFFF, 4095.
        std::uint32_t MapWord;
        bool OtherKind; // the holder holds a snapshot that is not the field's
        const char* Fault;
    };
    const FCase cases[] = {
        {"map word 5, nothing held", 5, false, "field map 5: the field comes back to a state it never saved"},
        {"map word 5, another kind held", 5, true,
         "field map 5: the field comes back to a state it never saved"},
        {"the entry flags are not the map's number", 0xC005, false,
         "field map 5: the field comes back to a state it never saved"},
        {"the map number's twelve bits", 0x1FFF, false,
         "field map 4095: the field comes back to a state it never saved"},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        ASSERT_FALSE(field.Enter()) << c.Name;
        FFieldSession& session = field.Session();
        // A marker in the state, which a reset or a partly done return would wipe.
        session.State.Variables[600] = 77;
        const std::uint32_t entries = session.EntryCount;
        // Kept as an address, so the check asks for the same map object and not merely an equal
        // one.
        const FFieldMap* map = session.Map.get();
        const EFieldPhase phase = session.Phase;
        // Drops the calls the entry made, so that the empty log at the end speaks for the failed
        // return alone.
        field.ForgetCalls();

        FFieldResume kept;
        // With another kind held the holder is not empty, so the return has to check what kind of
        // snapshot it is and not just that there is one.
        if (c.OtherKind)
            kept.Snapshot.Reset(std::make_unique<Support::FFakeFieldSnapshot>(3));
        const FOptionalError fault = session.ReturnToSavedState(c.MapWord, kept, {0, 0, 1});
        EXPECT_EQ(fault.ErrorText(), c.Fault) << c.Name;
        EXPECT_EQ(session.EntryCount, entries) << c.Name;
        EXPECT_EQ(session.Map.get(), map) << c.Name;
        EXPECT_EQ(session.Phase, phase) << c.Name;
        EXPECT_EQ(session.State.Variables[600], 77) << c.Name;
        EXPECT_FALSE(session.HasSnapshot) << c.Name;
        EXPECT_TRUE(field.Drawing.Log.empty()) << c.Name;
    }
}

TEST(FieldSessionTest, AHostViewThatDiffersAnywhereClearsTheViewAndTheGearsLighting)
{
    FFieldHostView held;
    held.Points = {FShortVector{1, 2, 3}, FShortVector{4, 5, 6}, FShortVector{7, 8, 9}};
    held.Value64 = 0x1122334455667788ull;
    held.Value32 = 0x99AABBCC;
    struct FCase
    {
        const char* Name;
        // Edits a copy of the held view. The row that edits nothing stands for the host giving the
        // same view again.
        void (*Change)(FFieldHostView&);
        bool Valid;
    };
    // Each changing row touches one member, so a comparison that skips it shows up by name.
    // Flipping bit 63 turns the leading 0x11 into 0x91 and would escape a comparison of the low 32
    // bits.
    const FCase cases[] = {
        {"the same record", [](FFieldHostView&) {}, true},
        {"the last point's z", [](FFieldHostView& v) { v.Points[2].Z = 10; }, false},
        {"the 64-bit value's high half", [](FFieldHostView& v) { v.Value64 ^= 1ull << 63; }, false},
        {"the last 32-bit value alone", [](FFieldHostView& v) { v.Value32 += 1; }, false},
    };
    for (const FCase& c : cases)
    {
        auto session = std::make_unique<FFieldSession>(FFieldEnvironment{});
        // Stored directly instead of through SetHostView, so that the call below is the single one
        // under test.
        session->LightView = held;
        session->LightColours.Matrix[0] = 4096;
        session->ViewValid = true;
        session->LightsValid = true;
        FFieldHostView next = held;
        c.Change(next);

        session->SetHostView(next);
        EXPECT_EQ(session->ViewValid, c.Valid) << c.Name;
        // A changed view drops the view's flag alone; the lights' flag stays set in all the rows,
        // and the new record is stored either way.
        EXPECT_TRUE(session->LightsValid) << c.Name;
        EXPECT_EQ(session->LightView, next) << c.Name;
        // The gears' return lighting is built again: lit while the view holds, zero once it does not.
        const FGearSlotLightingBlock& lighting = session->State.GearReturnLighting;
        EXPECT_EQ(lighting.Relight, c.Valid ? 1u : 0u) << c.Name;
        // The 4096 is the one put into LightColours above, carried over while the view holds.
        EXPECT_EQ(lighting.Geometry.ColourMatrix.Matrix[0], c.Valid ? 4096 : 0) << c.Name;
    }
}

TEST(FieldSessionTest, CapturedStateHoldsTheKeptMembersTheSpriteWordsAndTheSnapshot)
{
    const FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(2, 3);
    struct FCase
    {
        const char* Name;
        bool Entered; // with an actor model system, whose engine keeps the words 0x11 and 0x22
        bool Snapshot;
        // The words expected from the capture: zeros when there is no sprite engine to take them
        // from.
        std::array<std::uint32_t, 2> Words;
    };
    const FCase cases[] = {
        {"no actor model system, a snapshot", false, true, {0, 0}},
        {"no actor model system, no snapshot", false, false, {0, 0}},
        {"an actor model system, a snapshot", true, true, {0x11, 0x22}},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        // Owns the session that never enters a map; an entered one belongs to the fixture. The
        // plain pointer below serves both, and both owners live to the end of the row.
        std::unique_ptr<FFieldSession> own;
        FFieldSession* session = nullptr;
        if (c.Entered)
        {
            ASSERT_FALSE(field.Enter()) << c.Name;
            session = &field.Session();
            ASSERT_NE(session->ActorModels, nullptr) << c.Name;
            session->ActorModels->Engine().KeptWords = {0x11, 0x22};
        }
        else
        {
            own = std::make_unique<FFieldSession>(field.Environment);
            session = own.get();
        }
        FFieldState& state = session->State;
        // The first and last weights are set, so a copy that stops short is noticed.
        state.EncounterWeights[0] = 1;
        state.EncounterWeights[15] = 16;
        state.BattleNumber = 7;
        state.OnFoot = 1;
        state.BattleResult = 2;
        // Captured as an unsigned 32-bit value: -5 becomes 0xFFFFFFFB in two's complement.
        state.Timer.Time = -5;
        state.Timer.State = 3;
        // Wider than a byte on purpose of the check below: the capture keeps the low byte, 0x34.
        state.MenuKind = 0x1234;
        state.MenuCount = 9;
        // Set in all the rows, so HasSnapshot alone decides whether it is captured.
        session->Snapshot = snapshot;
        session->HasSnapshot = c.Snapshot;

        // What the record held before is cleared.
        FFieldResume out;
        // Leftovers of an earlier use. The battle set has to be overwritten, and the held snapshot
        // has to go even when there is none to replace it.
        out.BattleSet = 99;
        out.Snapshot.Reset(std::make_unique<Support::FFakeFieldSnapshot>(1));
        session->CaptureState(out);
        EXPECT_EQ(out.FieldBytes, state.EncounterWeights) << c.Name;
        EXPECT_EQ(out.BattleSet, 7) << c.Name;
        EXPECT_EQ(out.WorldMapFlag, 1) << c.Name;
        EXPECT_EQ(out.Byte18, 2) << c.Name;
        EXPECT_EQ(out.Value19, 0xFFFFFFFBu) << c.Name;
        EXPECT_EQ(out.Byte23, 3) << c.Name;
        EXPECT_EQ(out.MenuParameter, 0x34) << c.Name;
        EXPECT_EQ(out.MenuScreenRequests, 9u) << c.Name;
        EXPECT_EQ(out.FollowedValues, c.Words) << c.Name;
        const FFieldSnapshot* captured = GetFieldSnapshot(out.Snapshot);
        if (c.Snapshot)
        {
            ASSERT_NE(captured, nullptr) << c.Name;
            EXPECT_EQ(*captured, snapshot) << c.Name;
        }
        else
        {
            // The holder itself must be empty; a null from GetFieldSnapshot would also fit a
            // leftover snapshot of another kind.
            EXPECT_FALSE(out.Snapshot) << c.Name;
        }
    }
}

TEST(FieldSessionTest, FixFlagsReachTheEnvironmentTheStateAndTheSpriteEngine)
{
    std::array<std::uint8_t, FieldFixFlagCount> flags{};
    flags.fill(1);
    // Zeros among ones, so neither an untouched array nor a uniform fill compares equal.
    flags[3] = 0;
    flags[FieldFixSpriteFrames] = 0;

    // Before an entry there is no sprite engine to tell.
    auto alone = std::make_unique<FFieldSession>(FFieldEnvironment{});
    alone->SetFixFlags(flags);
    EXPECT_EQ(alone->Environment.FixFlags, flags);
    EXPECT_EQ(alone->State.FixFlags, flags);

    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    ASSERT_FALSE(field.Enter());
    FFieldSession& session = field.Session();
    // The entry has set the engine's flag to 1, so the 0 further down can come from SetFixFlags
    // alone.
    ASSERT_EQ(session.ActorModels->Engine().SpriteFramesFix, 1);
    session.SetFixFlags(flags);
    EXPECT_EQ(session.Environment.FixFlags, flags);
    EXPECT_EQ(session.State.FixFlags, flags);
    EXPECT_EQ(session.ActorModels->Engine().SpriteFramesFix, 0);

    // The next entry takes them from the environment.
    ASSERT_FALSE(session.Enter(Support::SmallestMapNumber, nullptr, {0, 0, 1}));
    EXPECT_EQ(session.State.FixFlags, flags);
    EXPECT_EQ(session.ActorModels->Engine().SpriteFramesFix, 0);
}

TEST(FieldSessionTest, TheDiscNumberReachesTheEnvironmentAndTheStateAndOutlivesAnEntry)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    ASSERT_FALSE(field.Enter());
    FFieldSession& session = field.Session();
    // The starting value is pinned first, so that the 2 below is a real change.
    ASSERT_EQ(session.State.DiscNumber, 1);
    session.SetDiscNumber(2);
    EXPECT_EQ(session.Environment.DiscNumber, 2);
    EXPECT_EQ(session.State.DiscNumber, 2);
    ASSERT_FALSE(session.Enter(Support::SmallestMapNumber, nullptr, {0, 0, 1}));
    // Entering the map again must not bring the 1 back.
    EXPECT_EQ(session.State.DiscNumber, 2);
}

} // namespace
} // namespace Varnoth
