// The field snapshot: its defaults, its file form in a save state pinned member by member at its offsets
// and sizes, lists whose counts do not fit the file, and snapshots read back equal through a whole state.

#include "core/base/Checksums.h"
#include "core/field/FieldSnapshot.h"
#include "core/saves/SaveState.h"
#include "tests/support/field/SnapshotFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::MakeSampleFieldSnapshot;

// The snapshot's bytes alone, with no save state header or request before them, so offsets into
// the result count from the snapshot's first byte.
FBytes WriteSnapshot(const FFieldSnapshot& snapshot)
{
    FStateWriter writer;
    WriteFieldSnapshot(writer, snapshot);
    return writer.Written();
}

// Stores the checksum again after a test has changed bytes. It covers all that follows the header
// and sits little-endian at byte 12 of the header, outside the range it covers. The bytes must
// hold at least a whole header.
void FixCrc(FBytes& bytes)
{
    StoreU32Le(bytes.data() + 12, Crc32(FByteSpan(bytes).subspan(SaveStateHeaderBytes)));
}

TEST(FieldSnapshot, DefaultsAreThoseOfANewCameraAndScreen)
{
    const FFieldSnapshot snapshot;
    // A new screen to compare with, for the members whose defaults the snapshot shares with it.
    const FFieldScreen screen;
    EXPECT_EQ(snapshot.ScriptChecksum, 0u);
    EXPECT_TRUE(snapshot.Actors.empty());
    EXPECT_TRUE(snapshot.WalkmeshAttributes.empty());
    EXPECT_EQ(snapshot.Camera, FFieldCamera{});
    EXPECT_EQ(snapshot.Screen.Word12, 0) << "the one screen value that differs from a new screen";
    EXPECT_EQ(snapshot.Screen.FogColours, (std::array<std::uint8_t, 6>{0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(snapshot.Screen.FogNear, 5600);
    EXPECT_EQ(snapshot.Screen.FogFar, 12300);
    EXPECT_EQ(snapshot.Screen.Backdrop, screen.Backdrop);
    EXPECT_EQ(snapshot.Screen.Light, DefaultFieldLightSetup());
    // Not 0, which would be a valid index; in the file form this -1 is the two bytes 0xFF 0xFF.
    EXPECT_EQ(snapshot.Screen.PointLights[2].ActorIndex, -1);
    EXPECT_EQ(snapshot.Screen.Fades[0].Mode, 2);
    EXPECT_EQ(snapshot.Screen.Fades[1].Mode, 2);
    EXPECT_EQ(snapshot.Encounter, FFieldEncounters{});
    // Defaults that are not zero, like this one, are looked for again in the file form below, in
    // rows that set nothing.
    EXPECT_EQ(snapshot.MoveSettings, (std::array<std::uint16_t, 4>{3, 0, 0, 0}));
    EXPECT_EQ(snapshot.ConstantWord, 0x10000000u);
    EXPECT_EQ(snapshot.ExtraByteWord, 0);
    EXPECT_EQ(snapshot.GearChannelCount, 0);
    EXPECT_EQ(snapshot.PartySpriteCodes, (std::array<std::int32_t, 3>{}));
}

TEST(FieldSnapshot, SizesInAState)
{
    // With both lists empty what remains is the fixed part, which includes the two list counts. It
    // is 3,152 bytes.
    EXPECT_EQ(WriteSnapshot(FFieldSnapshot{}).size(), FieldSnapshotFixedBytes);
    EXPECT_EQ(WriteSnapshot(MakeSampleFieldSnapshot(3, 10)).size(),
              FieldSnapshotFixedBytes + 3 * 500 + 10 * 4);

    FProgramRequest request;
    request.Resume.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(MakeSampleFieldSnapshot(3, 10)));
    FStateWriter writer;
    WriteProgramRequest(writer, request);
    // The request's own 619 bytes, then the snapshot: its fixed 3,152, three actors of 500 and ten
    // words of 4, together 5,311. The numbers are written out so that a changed constant cannot
    // move both sides at once.
    EXPECT_EQ(writer.Written().size(), 619u + 3152 + 1500 + 40);

    FSaveState state;
    state.Request = request;
    // A name of two characters, which shows up as the separate 2 in the sum below.
    state.Record.TextName = "xy";
    // A whole state is 9,743 bytes without name and snapshot, so this one comes to 14,437. A
    // change here means that states already written no longer have the layout the reader expects.
    EXPECT_EQ(WriteSaveState(state).size(), 9743u + 2 + 3152 + 1500 + 40);
}

// One row per member (or the first and last of a run): a value put into a new snapshot with one actor and
// one word must change exactly its bytes, little-endian, at the offset of the file form.
TEST(FieldSnapshot, EveryMemberStandsAtItsOffset)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Offset; // with N = 1 and M = 1
        std::uint32_t Width;
        // Compared byte by byte from the lowest, so negative members are given in two's
        // complement: -65536 in four bytes is 0xFFFF0000 and -16 in two bytes is 0xFFF0.
        std::uint32_t Value;
        // Empty in rows where the base snapshot already holds the value; those rows pin the place
        // of a default or of a list count.
        std::function<void(FFieldSnapshot&)> Set;
    };
    // The offsets after the lists, with one actor and one word.
    constexpr std::uint32_t V = 12 + 500 + 4;               // the variables
    // The variables start at 516: 4 bytes of checksum, 4 of actor count, 500 of actor, 4 of word
    // count and 4 of word. They are 1,024 values of two bytes, which puts the camera at 2,564.
    constexpr std::uint32_t C = V + 2048;                   // the camera
    // Each block starts where the last member of the one before ends. The camera's last row is
    // four bytes at C + 558, hence 562; the screen block and the backdrop follow the same way with
    // 16 and 49.
    constexpr std::uint32_t S = C + 562;                    // the screen block
    constexpr std::uint32_t B = S + 16;                     // the backdrop
    constexpr std::uint32_t L = B + 49;                     // the light block
    // The parts between are the light block of 63 bytes, three point lights of 24, the scenery
    // scroll of 19, two fades of 29 and the wave of 57. The rows reach them from L: 63, 135, 154
    // and 212.
    constexpr std::uint32_t E = L + 63 + 72 + 19 + 58 + 57; // the encounters
    // The last of the 32 encounter ticks takes two bytes at E + 74, so the block is 76 long.
    constexpr std::uint32_t P = E + 76;                     // the play values after the encounters
    // The file form has no padding, so members may stand at odd offsets, such as word 12 at S + 3.
    // Up to the word list the offsets are plain numbers: the actor fills bytes 8 to 507, of which
    // its 452 script bytes take 56 to 507. A member added or resized moves all the rows behind it.
    const std::vector<FCase> cases = {
        {"script checksum", 0, 4, 0xCAFEF00D, [](FFieldSnapshot& s) { s.ScriptChecksum = 0xCAFEF00D; }},
        {"actor count", 4, 4, 1, [](FFieldSnapshot&) {}},
        {"actor rotation x", 8, 2, 0x0102, [](FFieldSnapshot& s) { s.Actors[0].Rotation.X = 0x0102; }},
        {"actor kind flags", 14, 2, 0x0060, [](FFieldSnapshot& s) { s.Actors[0].KindFlags = 0x60; }},
        {"sprite x", 16, 4, 0xFFFF0000, [](FFieldSnapshot& s) { s.Actors[0].Sprite.X = -65536; }},
        {"sprite z", 24, 4, 9, [](FFieldSnapshot& s) { s.Actors[0].Sprite.Z = 9; }},
        {"sprite facing", 28, 2, 1024, [](FFieldSnapshot& s) { s.Actors[0].Sprite.Facing = 1024; }},
        {"sprite step count", 36, 2, 5, [](FFieldSnapshot& s) { s.Actors[0].Sprite.StepCount = 5; }},
        {"sprite saved speed", 38, 4, 0x00018000,
         [](FFieldSnapshot& s) { s.Actors[0].Sprite.SavedSpeed = 0x18000; }},
        {"sprite saved gravity", 42, 4, 3, [](FFieldSnapshot& s) { s.Actors[0].Sprite.SavedGravity = 3; }},
        {"sprite scale x", 46, 2, 4096, [](FFieldSnapshot& s) { s.Actors[0].Sprite.ScaleX = 4096; }},
        {"sprite motion unit", 54, 2, 0x0777,
         [](FFieldSnapshot& s) { s.Actors[0].Sprite.MotionUnit = 0x777; }},
        {"script byte 0", 56, 1, 0x11, [](FFieldSnapshot& s) { s.Actors[0].Script.Bytes()[0] = 0x11; }},
        {"script byte 451", 507, 1, 0x22, [](FFieldSnapshot& s) { s.Actors[0].Script.Bytes()[451] = 0x22; }},
        {"word count", 508, 4, 1, [](FFieldSnapshot&) {}},
        {"word 0", 512, 4, 0x89ABCDEF, [](FFieldSnapshot& s) { s.WalkmeshAttributes[0] = 0x89ABCDEF; }},
        {"variable 0", V, 2, 0x0A0B, [](FFieldSnapshot& s) { s.Variables[0] = 0x0A0B; }},
        {"variable 1023", V + 2046, 2, 0xFFFE, [](FFieldSnapshot& s) { s.Variables[1023] = 0xFFFE; }},
        {"camera eye x", C, 4, 0x00100000, [](FFieldSnapshot& s) { s.Camera.Eye.X = 0x100000; }},
        {"camera point 7 z", C + 92, 4, 6, [](FFieldSnapshot& s) { s.Camera.ExtraPoints[3].Z = 6; }},
        {"camera path flags", C + 96, 2, 3, [](FFieldSnapshot& s) { s.Camera.PathFlags = 3; }},
        {"camera eye path step z", C + 146, 4, 8, [](FFieldSnapshot& s) { s.Camera.EyePath.Step.Z = 8; }},
        {"camera elevation", C + 150, 2, 30, [](FFieldSnapshot&) {}},
        {"camera distance", C + 152, 4, 0x00012345, [](FFieldSnapshot& s) { s.Camera.Distance = 0x12345; }},
        {"camera yaw step", C + 172, 4, 0x400000, [](FFieldSnapshot&) {}},
        {"camera turn by button", C + 178, 1, 1, [](FFieldSnapshot& s) { s.Camera.TurnByButton = 1; }},
        {"camera followed actor", C + 179, 1, 200, [](FFieldSnapshot& s) { s.Camera.FollowedActor = 200; }},
        {"camera scene rotation matrix 0", C + 192, 2, 4096, [](FFieldSnapshot&) {}},
        {"camera flags", C + 222, 4, 0x8000, [](FFieldSnapshot& s) { s.Camera.Flags = 0x8000; }},
        {"camera distance animation step", C + 252, 4, 0x10000,
         [](FFieldSnapshot& s) { s.Camera.DistanceAnimation.Step = 0x10000; }},
        {"camera snap frames", C + 256, 4, 2, [](FFieldSnapshot&) {}},
        {"camera bounds 3", C + 288, 2, 0xFFF0, [](FFieldSnapshot& s) { s.Camera.Bounds[3] = -16; }},
        {"camera shake on", C + 300, 1, 1, [](FFieldSnapshot& s) { s.Camera.ShakeOn = 1; }},
        {"camera shake frames", C + 301, 2, 40, [](FFieldSnapshot& s) { s.Camera.ShakeFrames = 40; }},
        {"camera shake offset z", C + 336, 4, 0xFFFFFFFE,
         [](FFieldSnapshot& s) { s.Camera.ShakeOffset.Z = -2; }},
        {"camera pitch", C + 344, 4, 100, [](FFieldSnapshot& s) { s.Camera.Pitch = 100; }},
        {"camera view rotation 0", C + 348, 2, 4096, [](FFieldSnapshot&) {}},
        {"camera derived view 5 translation z", C + 554, 4, 11,
         [](FFieldSnapshot& s) { s.Camera.DerivedViews[5].Translation.Z = 11; }},
        {"camera derived distance, 32-bit", C + 558, 4, 0x00020200,
         [](FFieldSnapshot& s) { s.Camera.DerivedDistance = 0x20200; }},
        {"clear colour blue", S + 2, 1, 9, [](FFieldSnapshot& s) { s.Screen.ClearColour[2] = 9; }},
        {"word 12", S + 3, 2, 1824, [](FFieldSnapshot& s) { s.Screen.Word12 = 1824; }},
        {"fog on", S + 5, 1, 1, [](FFieldSnapshot& s) { s.Screen.FogOn = 1; }},
        {"fog colour 5", S + 11, 1, 0xFF, [](FFieldSnapshot&) {}},
        {"fog far", S + 14, 2, 12300, [](FFieldSnapshot&) {}},
        {"backdrop on", B, 1, 1, [](FFieldSnapshot& s) { s.Screen.Backdrop.On = 1; }},
        {"backdrop width", B + 6, 2, 320, [](FFieldSnapshot&) {}},
        {"backdrop horizon reach", B + 26, 4, 4096, [](FFieldSnapshot&) {}},
        {"backdrop colour C blue", B + 38, 1, 32, [](FFieldSnapshot&) {}},
        {"backdrop distance start", B + 43, 2, 7,
         [](FFieldSnapshot& s) { s.Screen.Backdrop.DistanceStart = 7; }},
        {"backdrop fills, 32-bit", B + 45, 4, 0x100,
         [](FFieldSnapshot& s) { s.Screen.Backdrop.Fills = 0x100; }},
        {"light matrix 0", L, 2, 504, [](FFieldSnapshot&) {}},
        {"light translation z", L + 26, 4, 5,
         [](FFieldSnapshot& s) { s.Screen.Light.LightMatrix.Translation.Z = 5; }},
        {"colour matrix 0", L + 30, 2, 2048, [](FFieldSnapshot&) {}},
        {"back colour", L + 60, 1, 30, [](FFieldSnapshot&) {}},
        {"point light 0 actor", L + 63, 2, 0xFFFF, [](FFieldSnapshot&) {}},
        {"point light 2 radius", L + 63 + 48 + 14, 4, 900,
         [](FFieldSnapshot& s) { s.Screen.PointLights[2].Radius = 900; }},
        {"scenery scroll mode", L + 135, 1, 0x81,
         [](FFieldSnapshot& s) { s.Screen.SceneryScrollMode = 0x81; }},
        {"scenery scroll total z", L + 150, 4, 3,
         [](FFieldSnapshot& s) { s.Screen.SceneryScrollTotal.Z = 3; }},
        {"fade 0 mode", L + 154 + 24, 2, 2, [](FFieldSnapshot&) {}},
        {"fade 1 active", L + 154 + 29 + 26, 1, 1,
         [](FFieldSnapshot& s) { s.Screen.Fades[1].Active = true; }},
        {"fade 1 frames", L + 154 + 29 + 27, 2, 32, [](FFieldSnapshot& s) { s.Screen.Fades[1].Frames = 32; }},
        {"wave stopping", L + 212 + 1, 1, 1, [](FFieldSnapshot& s) { s.Screen.Wave.Stopping = 1; }},
        {"wave step 5", L + 212 + 48, 4, 0x10000,
         [](FFieldSnapshot& s) { s.Screen.Wave.Steps[5] = 0x10000; }},
        {"wave stepped", L + 212 + 56, 1, 1, [](FFieldSnapshot& s) { s.Screen.Wave.Stepped = 1; }},
        {"encounter period", E, 4, 64, [](FFieldSnapshot& s) { s.Encounter.Period = 64; }},
        {"encounter tick 31", E + 74, 2, 0xFFFF, [](FFieldSnapshot& s) { s.Encounter.Ticks[31] = -1; }},
        {"pad mask", P, 2, 0xFFFF, [](FFieldSnapshot& s) { s.PadMask = 0xFFFF; }},
        {"leader changed", P + 5, 1, 1, [](FFieldSnapshot& s) { s.LeaderChanged = 1; }},
        {"move settings 0", P + 6, 2, 3, [](FFieldSnapshot&) {}},
        {"constant word", P + 14, 4, 0x10000000, [](FFieldSnapshot&) {}},
        {"both bytes after the constant word", P + 18, 2, 0x0301,
         [](FFieldSnapshot& s) { s.ExtraByteWord = 0x0301; }},
        {"keep mask", P + 24, 2, 0x0007, [](FFieldSnapshot& s) { s.ScriptWords[2] = 7; }},
        {"gear count", P + 26, 4, 2, [](FFieldSnapshot& s) { s.GearCount = 2; }},
        {"gear model word 3", P + 36, 2, 38, [](FFieldSnapshot& s) { s.GearModelWords[3] = 38; }},
        {"gear base scale 0", P + 46, 4, 4096, [](FFieldSnapshot& s) { s.GearBaseScales[0] = 4096; }},
        {"gear texture page offset 3", P + 65, 1, 4,
         [](FFieldSnapshot& s) { s.GearTexturePageOffsets[3] = 4; }},
        {"gear channel count", P + 66, 2, 64, [](FFieldSnapshot& s) { s.GearChannelCount = 64; }},
        {"player lock", P + 68, 2, 0xFFFF, [](FFieldSnapshot& s) { s.PlayerLock = -1; }},
        {"hud hidden", P + 71, 1, 1, [](FFieldSnapshot& s) { s.HudHidden = 1; }},
        {"battle kind 2", P + 73, 1, 5, [](FFieldSnapshot& s) { s.BattleKind2 = 5; }},
        {"model turn speed", P + 76, 2, 128, [](FFieldSnapshot& s) { s.ModelTurnSpeed = 128; }},
        {"party gathered", P + 78, 1, 1, [](FFieldSnapshot& s) { s.PartyGathered = 1; }},
        {"message speed", P + 81, 2, 8, [](FFieldSnapshot& s) { s.MessageSpeed = 8; }},
        {"extra vblanks", P + 83, 4, 1, [](FFieldSnapshot& s) { s.ExtraVblanks = 1; }},
        {"gear mode", P + 88, 1, 2, [](FFieldSnapshot& s) { s.GearMode = 2; }},
        {"leader walk", P + 91, 4, 0x00C0FFEE, [](FFieldSnapshot& s) { s.LeaderWalk = 0xC0FFEE; }},
        {"pause disabled", P + 95, 1, 1, [](FFieldSnapshot& s) { s.PauseDisabled = 1; }},
        {"party sprite code 2", P + 104, 4, 255, [](FFieldSnapshot& s) { s.PartySpriteCodes[2] = 255; }},
        {"party character 0", P + 108, 1, 4, [](FFieldSnapshot& s) { s.PartyCharacters[0] = 4; }},
        {"party gear actor 1", P + 115, 1, 12, [](FFieldSnapshot& s) { s.PartyGearActors[1] = 12; }},
        {"ride flag 2", P + 119, 1, 1, [](FFieldSnapshot& s) { s.RideFlags[2] = 1; }},
    };
    // Ties the offsets above to the size constant: P is 3,536, so the end is 3,656, and without
    // the 504 bytes of one actor and one word that leaves 3,152.
    ASSERT_EQ(P + 120, FieldSnapshotFixedBytes + 500 + 4) << "the last row ends the snapshot";

    // One element in each list, as the offsets assume. Both count rows therefore find a 1 without
    // setting anything.
    FFieldSnapshot base;
    base.Actors.resize(1);
    base.WalkmeshAttributes.resize(1);
    const FBytes plain = WriteSnapshot(base);
    ASSERT_EQ(plain.size(), FieldSnapshotFixedBytes + 500 + 4);
    for (const FCase& c : cases)
    {
        FFieldSnapshot snapshot = base;
        c.Set(snapshot);
        const FBytes bytes = WriteSnapshot(snapshot);
        // Has to hold before the bytes are indexed, and shows that no value changes the length of
        // the file form.
        ASSERT_EQ(bytes.size(), plain.size()) << c.Name;
        // Lowest byte first: fog far, 12300 or 0x300C, must stand as 0x0C and then 0x30.
        for (std::uint32_t i = 0; i < c.Width; ++i)
            EXPECT_EQ(bytes[c.Offset + i], static_cast<std::uint8_t>(c.Value >> (8 * i)))
                << c.Name << " byte " << i;
        // Counts differences from the base outside the member's own range. It catches a setter
        // whose value also lands in a neighbour, which the check of the member's bytes would miss.
        std::size_t changed = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            changed += (bytes[i] != plain[i] && (i < c.Offset || i >= c.Offset + c.Width)) ? 1 : 0;
        EXPECT_EQ(changed, 0u) << c.Name << ": bytes outside the member changed";

        // Starts as a new snapshot with empty lists, so the reader has to size them from the
        // counts in the bytes.
        FFieldSnapshot read;
        FStateReader reader(bytes);
        ReadFieldSnapshot(reader, read);
        // The reader must have consumed exactly what was written: bytes left over or a read past
        // the end would mean that the two directions disagree on a width.
        EXPECT_TRUE(reader.AtEnd() && !reader.Failed()) << c.Name;
        EXPECT_EQ(read, snapshot) << c.Name;
    }
}

TEST(FieldSnapshot, AStateWithASnapshotReadsBackEqual)
{
    // Empty lists and filled ones: with none the variables follow the two counts directly, with 3
    // and 10 there are 1,540 bytes of elements in between.
    for (const auto& [actors, words] :
         {std::pair{std::size_t{0}, std::size_t{0}}, std::pair{std::size_t{3}, std::size_t{10}}})
    {
        FSaveState state;
        state.Request.ProgramCode = 1;
        state.Request.Resume.Snapshot.Reset(
            std::make_unique<FHeldFieldSnapshot>(MakeSampleFieldSnapshot(actors, words)));
        // MakeFieldSnapshot goes in as a function because the save state code holds snapshots
        // through a general holder and needs to be given the field's kind to read into.
        const FSaveStateRead read = ReadSaveState(WriteSaveState(state), &MakeFieldSnapshot);
        // Stops before the state is dereferenced, as a failed read leaves it empty.
        ASSERT_TRUE(read.State) << actors;
        EXPECT_EQ(*read.State, state) << actors;
        const FFieldSnapshot* snapshot = GetFieldSnapshot(read.State->Request.Resume.Snapshot);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->Actors.size(), actors);
        EXPECT_EQ(snapshot->WalkmeshAttributes.size(), words);
        // The sample's value has a different byte in each half, so a lost or swapped byte would
        // show.
        EXPECT_EQ(snapshot->ExtraByteWord, 0x0201);
    }
}

TEST(FieldSnapshot, ListCountsMustFitTheFileAtTheirElementSize)
{
    FSaveState state;
    state.Request.Resume.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(MakeSampleFieldSnapshot(1, 2)));
    // One actor and two words. Each row below works on a copy of these bytes with a single count
    // overwritten.
    const FBytes valid = WriteSaveState(state);
    // The snapshot starts after the request's resume record; the actor count is its second word.
    const std::size_t snapshotAt = 9115 + 596;
    // Checks the offset before anything is overwritten. If the layout in front of the snapshot
    // moves, the test stops here and does not go on to damage some other member.
    ASSERT_EQ(LoadU32Le(valid.data() + snapshotAt + 4), 1u);
    // The bytes behind the actor count, up to the end of the file. With an empty text name that is
    // 3,684.
    const std::size_t left = valid.size() - (snapshotAt + 8);

    struct FCase
    {
        const char* Name;
        std::size_t At;
        std::uint32_t Count;
    };
    // With 3,684 bytes left, 921 actors is a count smaller than the bytes but needs 460,500 of
    // them. Seven actors would fit by size, so eight, at 4,000 bytes, is the first count that
    // cannot. 0xFFFFFFFF times 500 does not fit in 32 bits. The word count stands behind the
    // single actor, at 508 from the snapshot's start.
    const std::vector<FCase> cases = {
        // Within the bytes left, but not at 500 bytes an actor.
        {"actors within the bytes left", snapshotAt + 4, static_cast<std::uint32_t>(left / 4)},
        {"one actor more than fits", snapshotAt + 4, static_cast<std::uint32_t>(left / 500 + 1)},
        {"all actors", snapshotAt + 4, 0xFFFFFFFF},
        {"words within the bytes left", snapshotAt + 8 + 500, static_cast<std::uint32_t>(left - 500)},
    };
    for (const FCase& c : cases)
    {
        FBytes bytes = valid;
        StoreU32Le(bytes.data() + c.At, c.Count);
        // Without a matching checksum the state would be refused for that, and the counts would go
        // untested.
        FixCrc(bytes);
        const FSaveStateRead read = ReadSaveState(bytes, &MakeFieldSnapshot);
        EXPECT_FALSE(read.State) << c.Name;
        // The checksum is right again, so the fault has to come from the count itself.
        EXPECT_EQ(read.Fault, ESaveStateFault::Damaged) << c.Name;
    }
}

TEST(FieldSnapshot, TheHolderGivesTheFieldsSnapshotBack)
{
    FFieldSnapshotHolder holder;
    // An empty holder gives null, so callers have to check before they dereference.
    EXPECT_EQ(GetFieldSnapshot(holder), nullptr);
    holder.Reset(MakeFieldSnapshot());
    ASSERT_NE(GetFieldSnapshot(holder), nullptr);
    EXPECT_EQ(*GetFieldSnapshot(holder), FFieldSnapshot{});
    // The pointer leads to the held snapshot itself, so a write through it changes what the holder
    // has.
    GetFieldSnapshot(holder)->LeaderActor = 4;
    // The copy is made after the leader was set to 4 and has to carry that value with it.
    const FFieldSnapshotHolder copy = holder;
    EXPECT_EQ(GetFieldSnapshot(copy)->LeaderActor, 4);
    // Holders compare by what their snapshots contain.
    EXPECT_EQ(copy, holder);
    // Changes the original after the copy was made. If the two shared one snapshot, both would now
    // read 5 and still compare equal.
    GetFieldSnapshot(holder)->LeaderActor = 5;
    EXPECT_FALSE(copy == holder);
}

} // namespace
} // namespace Varnoth
