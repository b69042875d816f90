/*
 * Checks when a riding party member's pilot is drawn with a quarter-size copy of that character's
 * own field sprite, and when a null result leaves the map's pilot sprite in place. A disc image
 * built in memory supplies the character files, and FPilotFixture joins it to a field state, four
 * map sprite files, a playing source sprite and video memory. Unchanged, the fixture gives a copy,
 * so a test alters a condition and calls Draw, which forwards to PilotSpriteFor. Results are
 * judged by the copy's file, animation, scale and step count, by texels in video memory and by the
 * number of disc reads.
 */
#include "core/fielddraw/DetailedPilots.h"

#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/fielddraw/SpriteCopyFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// At gear mode 1, character 2's pilot sprite is map file 3 (the map's pilot files start at file 1).
constexpr std::uint8_t RidingMode = 1;
constexpr std::int32_t Character = 2;
constexpr std::size_t PilotFile = 3;
constexpr std::int32_t PilotActor = 1; // party position 1
constexpr std::uint32_t PartyMemberActor = 0x400;

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // Rows lie one after another, VramWidth texels each; nothing checks the range, so callers must
    // pass a point inside video memory.
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// A game disc opened over a source that counts its reads.
struct FCountedDisc
{
    // The same source that Disc reads through, kept here so that a test can ask for the read count
    // after the disc has been opened.
    std::shared_ptr<Support::FFaultyByteSource> Source;
    FIso9660 Disc{nullptr, FIso9660::UserDataBytes, 0};
    FDiscFileIndex Index;
};

// Opens the built image through the directory tree, the boot executable and the file index, since
// the index can be built only from the executable and that is read from the disc. A failure
// throws, because gtest's ASSERT macros need a function that returns void.
std::unique_ptr<FCountedDisc> OpenCounted(const Support::FGameDiscBuilder& builder)
{
    // Held on the heap so that the addresses of Disc and Index stay the same when the owner is
    // returned; the fixture hands those addresses to its pilots.
    auto counted = std::make_unique<FCountedDisc>();
    counted->Source = std::make_shared<Support::FFaultyByteSource>(builder.BuildUserData());
    TResult<FIso9660> disc = FIso9660(counted->Source, FIso9660::UserDataBytes, 0).ReadDirectoryTree();
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    TResult<FBootExecutable> executable = ReadBootExecutable(*disc);
    if (!executable)
        throw std::runtime_error(std::string(executable.ErrorText()));
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable);
    if (!index)
        throw std::runtime_error(std::string(index.ErrorText()));
    counted->Disc = std::move(*disc);
    counted->Index = std::move(*index);
    // Taking the count also clears it, so the reads made while opening the disc are not charged to
    // the first draw.
    counted->Source->TakeReads();
    return counted;
}

// Character c's own sprite file: directory 4, file c + 5, stored plain.
void AddCharacterFile(Support::FGameDiscBuilder& builder, std::int32_t character, FBytes bytes)
{
    builder.AddIndexedFile(4, character + 5, std::move(bytes));
}

// A file that parses but keeps its cells in video memory (placed cells).
Support::FSpriteFileSpec PlacedCellsSpec()
{
    // Starts from the ordinary stepping file and swaps its cells for one compact part of 4 by 2,
    // so the file still parses but has no cell data of its own to copy.
    Support::FSpriteFileSpec placed = Support::SteppingSpriteSpec(6, 0x0300);
    placed.Compact = true;
    placed.Cells = {};
    placed.CompactParts = {Support::FSpriteCompactPartSpec{.Width = 4, .Height = 2}};
    return placed;
}

// Characters 0 and 2 have files of six animations (cells 0x0A00 and 0x0200), character 3's keeps its cells
// in video memory (placed cells), character 4's does not parse, character 5 has none, character 6's has
// cells 0x0600.
Support::FGameDiscBuilder CharacterDisc()
{
    Support::FGameDiscBuilder builder;
    // The cell values differ from file to file, so a texel tells which file was copied: 0x0200 is
    // character 2's and 0x0600 character 6's, while the map's pilot file 3 is built from 0x1300.
    AddCharacterFile(builder, 0, Support::WriteSpriteFile(Support::SteppingSpriteSpec(6, 0x0A00)).Bytes);
    AddCharacterFile(builder, 2, Support::WriteSpriteFile(Support::SteppingSpriteSpec(6, 0x0200)).Bytes);
    AddCharacterFile(builder, 3, Support::WriteSpriteFile(PlacedCellsSpec()).Bytes);
    // Its animation table lies past the file (and past the sector that the disc reads it in).
    FBytes broken = Support::WriteSpriteFile(Support::SteppingSpriteSpec(6, 0x0400)).Bytes;
    StoreU32Le(broken.data() + 4, 0x10000);
    AddCharacterFile(builder, 4, broken);
    AddCharacterFile(builder, 6, Support::WriteSpriteFile(Support::SteppingSpriteSpec(6, 0x0600)).Bytes);
    return builder;
}

// A riding party of three whose actor 1 shows character 2's pilot sprite of the map, playing animation 1.
struct FPilotFixture
{
    // Disc must be declared before Pilots: members are built in declaration order, and Pilots
    // takes addresses inside the opened disc. The reverse order of destruction then removes Pilots
    // first.
    FPilotFixture() : Disc(OpenCounted(CharacterDisc())), Pilots(&Disc->Disc, &Disc->Index)
    {
        for (std::uint16_t k = 0; k < 4; ++k)
            MapFiles.push_back(
                Support::SteppingSpriteFile(6, static_cast<std::uint16_t>(0x1000 + 0x100 * k)));
        Field->GearMode = RidingMode;
        Field->PartyActors = {0, 1, 2};
        Field->ActorScripts.resize(3);
        for (FFieldActorScript& script : Field->ActorScripts)
        {
            // The three actors are all set up as character 2, so a case that names another actor
            // fails for its index and not for its character.
            script.SetControlFlags(PartyMemberActor);
            script.SetPartyCharacterOf(Character);
        }
        // Comes after the loop that fills MapFiles, as the sprite is given a pointer into the
        // vector and a later push_back could move the files.
        SourceEngine.InitSprite(Source, &MapFiles[PilotFile], 0, 0, 0, 0, 0);
        Play(1);
    }

    // Starts an animation on the source and marks its frame as having one part, because a frame
    // without parts is not copied.
    void Play(std::int32_t animation)
    {
        SourceEngine.PlayAnimation(Source, animation);
        Source.SetBuiltParts(1);
    }

    FFieldActorScript& Script() { return Field->ActorScripts[PilotActor]; }

    // With the defaults, the character and its file come from the actor's script and the disc;
    // character, file and image stand for the looks' overrides.
    FSprite* Draw(std::uint32_t step, std::optional<std::int32_t> character = std::nullopt,
                  const FSpriteFile* file = nullptr, const FVramImage* image = nullptr,
                  std::int32_t actor = PilotActor)
    {
        return Pilots.PilotSpriteFor(*Field, MapFiles, actor, Source, step, *Vram, character, file, image);
    }

    std::unique_ptr<FCountedDisc> Disc;
    std::unique_ptr<FFieldState> Field = std::make_unique<FFieldState>();
    std::vector<FSpriteFile> MapFiles;
    FSpriteEngine SourceEngine;
    FSprite Source;
    std::unique_ptr<FVram> Vram = std::make_unique<FVram>();
    FDetailedPilots Pilots;
};

TEST(DetailedPilots, DrawsTheRidingMemberWithItsOwnFieldSpriteAtAQuarterInItsSlot)
{
    // Character 2's file holds 0x0200 cells and the map's pilot 0x1300, so the texel below proves
    // that the character's own file was uploaded.
    FPilotFixture fixture;
    FSprite* copy = fixture.Draw(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnFile, fixture.Pilots.CharacterFile(Character));
    EXPECT_EQ(copy->AnimationNumber(), 1);
    EXPECT_EQ(copy->Scale, fixture.Source.Scale / 4);
    EXPECT_EQ(fixture.Pilots.ShownCharacter(1), Character);
    // Slot 1's cells at (32, 512), its palette at (256, 513).
    EXPECT_EQ(TexelAt(*fixture.Vram, 32, 512), 0x0200);
    EXPECT_EQ(TexelAt(*fixture.Vram, 256, 513), 0x8200);
}

TEST(DetailedPilots, AWalkingPartyIsNeverCopied)
{
    FPilotFixture fixture;
    fixture.Field->GearMode = 0;
    for (const std::int32_t animation : {0, 1, 2})
        for (std::uint32_t step = 1; step <= 3; ++step)
        {
            // Animations 0 to 2 are ones that a riding party does have copied, so gear mode 0
            // alone accounts for the null, with or without an override file.
            fixture.Play(animation);
            EXPECT_EQ(fixture.Draw(step), nullptr);
            EXPECT_EQ(fixture.Draw(step, 0, &fixture.MapFiles[0]), nullptr);
        }
}

// Animations 0 to 3 are copied as they are; a later one only as animation 0, when it is animation 0's
// record under another number.
TEST(DetailedPilots, CopiesTheFirstFourAnimationsAndLaterOnesOnlyAsAnimationZero)
{
    struct FCase
    {
        std::int32_t Animation;
        bool SharesAnimationZero;
        std::optional<std::int32_t> Copied;
    };
    const FCase cases[] = {
        {0, false, 0},  {2, false, 2},  {3, false, 3},   {5, true, 0},
        {5, false, {}}, {4, false, {}}, {-1, false, {}}, {6, false, {}}, // past the file's six animations
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Animation);
        FPilotFixture fixture;
        if (c.SharesAnimationZero)
        {
            // Shared before Play, and in the map's file only: animation 5 then uses animation 0's
            // record there, while the character's file on the disc is unchanged.
            Support::ShareAnimationRecord(fixture.MapFiles[PilotFile], 0, 5);
        }
        fixture.Play(c.Animation);
        // The source keeps even a number outside the file, such as -1 or 6, so the refusal that
        // follows comes from the draw itself.
        ASSERT_EQ(fixture.Source.AnimationNumber(), c.Animation);
        FSprite* copy = fixture.Draw(1);
        ASSERT_EQ(copy != nullptr, c.Copied.has_value());
        if (copy != nullptr)
        {
            EXPECT_EQ(copy->AnimationNumber(), *c.Copied);
        }
    }
}

TEST(DetailedPilots, AnyMissingPieceLeavesTheMapsPilotSprite)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FPilotFixture&)> Change;
        std::int32_t Actor = PilotActor;
        std::optional<std::int32_t> Character = std::nullopt;
    };
    const FCase cases[] = {
        {"the frame has no parts", [](FPilotFixture& f) { f.Source.SetBuiltParts(0); }},
        {"a negative actor", [](FPilotFixture&) {}, -1},
        {"an actor past the scripts", [](FPilotFixture&) {}, 3},
        {"not a party member's actor", [](FPilotFixture& f) { f.Script().SetControlFlags(0x200); }},
        {"not in the party",
         [](FPilotFixture& f) {
             // Actor 1 is replaced by 255 in the party list while its script still carries the
             // party member flag, so the two conditions are tested apart.
             f.Field->PartyActors = {0, 255, 2};
         }},
        // These two keep character 2's file through the looks' character.
        {"character 11 has no pilot file", [](FPilotFixture& f) { f.Script().SetPartyCharacterOf(11); },
         PilotActor, Character},
        {"the sprite is another character's pilot",
         [](FPilotFixture& f) { f.Script().SetPartyCharacterOf(1); }, PilotActor, Character},
        {"the pilot file is past the map's files", [](FPilotFixture& f) { f.Field->GearMode = 200; }},
        {"character 11 without an override file", [](FPilotFixture&) {}, PilotActor, 11},
        {"a negative character", [](FPilotFixture&) {}, PilotActor, -1},
        {"a character without a file", [](FPilotFixture&) {}, PilotActor, 5},
    };
    // The unchanged fixture must give a copy; otherwise every null below could have some other
    // cause.
    FPilotFixture control;
    ASSERT_NE(control.Draw(1), nullptr);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPilotFixture fixture;
        c.Change(fixture);
        EXPECT_EQ(fixture.Draw(1, c.Character, nullptr, nullptr, c.Actor), nullptr);
    }
}

TEST(DetailedPilots, TheLooksOverridesGiveTheCharacterFileAndPlace)
{
    FPilotFixture fixture;
    // The pilot persona's sprite for character 0, with its image's place.
    const FSpriteFile persona = Support::SteppingSpriteFile(6, 0x0B00);
    // The image covers x 200 to 201 and y 800 to 803, eight texels of 0x0B0B. The cells go over
    // its first corner, and its last texel at (201, 803) keeps the image's value, which shows both
    // the upload and its order.
    FVramImage image;
    image.X = 200;
    image.Y = 800;
    image.Width = 2;
    image.Height = 4;
    image.Units.assign(8, 0x0B0B);
    FSprite* copy = fixture.Draw(1, 0, &persona, &image);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnFile, &persona);
    ASSERT_NE(copy->ActiveBinding(), nullptr);
    EXPECT_EQ(copy->ActiveBinding()->CellAreaX, 200);
    EXPECT_EQ(copy->ActiveBinding()->CellAreaY, 800);
    EXPECT_EQ(TexelAt(*fixture.Vram, 200, 800), 0x0B00); // the cells over the image
    EXPECT_EQ(TexelAt(*fixture.Vram, 201, 803), 0x0B0B);
    EXPECT_EQ(fixture.Pilots.ShownCharacter(1), 0);

    // A character alone: that character's own file.
    copy = fixture.Draw(2, 6);
    // Without an image the cells return to slot 1's usual place at (32, 512), and the slot now
    // shows character 6 in place of 0.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OwnFile, fixture.Pilots.CharacterFile(6));
    EXPECT_EQ(TexelAt(*fixture.Vram, 32, 512), 0x0600);
    EXPECT_EQ(fixture.Pilots.ShownCharacter(1), 6);
}

TEST(DetailedPilots, ACharacterFileIsReadOnceWhetherOrNotItServes)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Character;
        bool Usable;
    };
    const FCase cases[] = {
        {"usable", 2, true},
        {"placed cells", 3, false},
        {"does not parse", 4, false},
    };
    // Confirms that character 3's file parses and is compact, so its refusal below is due to the
    // placed cells and not to a parse error.
    const TResult<FSpriteFile> placed = Support::ParseWrittenSpriteFile(PlacedCellsSpec());
    ASSERT_TRUE(placed && placed->IsCompact()) << placed.ErrorText();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPilotFixture fixture;
        for (std::uint32_t step = 1; step <= 3; ++step)
        {
            SCOPED_TRACE(step);
            EXPECT_EQ(fixture.Draw(step, c.Character) != nullptr, c.Usable);
            const std::uint64_t reads = fixture.Disc->Source->TakeReads();
            // Reads are expected at step 1 alone, also for a file that cannot serve: the failed
            // attempt is remembered and not repeated at each draw.
            EXPECT_EQ(reads > 0, step == 1) << reads;
        }
        // Releasing the slots keeps the files.
        fixture.Pilots.ReleaseAll();
        EXPECT_EQ(fixture.Draw(4, c.Character) != nullptr, c.Usable);
        EXPECT_EQ(fixture.Disc->Source->TakeReads(), 0u);
    }
}

TEST(DetailedPilots, AHeldAnimationIsNotStepped)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Control;
        std::uint32_t Status;
        std::uint32_t StepCount;
    };
    const FCase cases[] = {
        {"running", 0, 0, 6},
        {"held", ActorControl::Held, 0, 2},
        {"on a ladder", 0, ActorStatus::OnLadder, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPilotFixture fixture;
        // SetControlFlags replaces the whole word, so the party member bit is joined in again;
        // without it there would be no copy to count steps on.
        fixture.Script().SetControlFlags(PartyMemberActor | c.Control);
        fixture.Script().SetStatusFlags(c.Status);
        FSprite* copy = nullptr;
        for (std::uint32_t step = 1; step <= 3; ++step)
            copy = fixture.Draw(step);
        ASSERT_NE(copy, nullptr);
        // After three draws the running copy has counted 6 steps, while a held actor or one on a
        // ladder stays at 2 although its copy is still drawn.
        EXPECT_EQ(copy->StepCount(), c.StepCount);
    }
}

} // namespace
} // namespace Varnoth
