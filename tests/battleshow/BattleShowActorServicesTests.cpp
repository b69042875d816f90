// The show's services to its sprite actors: the world position of a battle object's bone, the relays to the
// battle objects and the sound set (the bundle's effect sets and banks only within the bundle), the show
// effects in their phases, the screen capture, image sets, VRAM copies and the gear places' restore.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleScene.h"
#include "core/battleshow/BattleShow.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battleshow/RecordingBattleHud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;

// A bare show with empty links and recorders for its sound and HUD. It is not begun and has no
// object tables, so the tests set the parts they need directly, and those that need the tables
// either supply them or expect the missing-file fault.
struct FServicesRig
{
    FServicesRig() : Show(std::make_unique<FBattleShow>(FBattleShowLinks{}, &Sound, &Hud)) {}

    // Slot 5 holds a model of three bones: the root at (100, -50, 200) scaled by 2, bone 1 at (10, 0, 0)
    // turned a quarter about y, bone 2 under bone 1 at (0, 20, 0). The floor under it lies at -77.
    FBattleObject& BuildObject()
    {
        // Make() puts slot 5 in use. The neighbouring slot 6 stays free, which the failing lookups
        // rely on.
        FBattleObject& object = Show->State.Objects.Slots[5].Make();
        // Scales have 12 fraction bits: 4096 is one, so the root's 8192 doubles whatever hangs
        // under it.
        object.ModelScale = 4096;
        // These two entries yield bones 0 to 2, the root included.
        const std::vector<std::uint32_t> entries{0xFFFF0000u, 0x00000001u};
        BuildSkeleton(entries, object.Skeleton);
        FSkeleton& bones = object.Skeleton;
        bones[0].Translation = {100, -50, 200};
        bones[0].Scale = {8192, 8192, 8192};
        // Angles count 4096 to a full turn, so 1024 is the quarter turn.
        bones[1].Angles = {0, 1024, 0};
        bones[1].Translation = {10, 0, 0};
        bones[2].Translation = {0, 20, 0};
        // Composing comes after the bones' values are written, because it works them into the
        // matrices. A translation changed afterwards would need another call to show in a bone's
        // position.
        ComposeSkeletonMatrices(bones, object.ModelScale);
        object.FloorHeight = -77;
        return object;
    }

    Test::FRecordingBattleSound Sound;
    Test::FRecordingBattleHud Hud;
    // Show is declared last so that the recorders it points to are built before it and destroyed
    // after it.
    std::unique_ptr<FBattleShow> Show;
};

TEST(BattleShowActorServicesTest, BonePositionOnABuiltObject)
{
    struct FRow
    {
        const char* Name;
        std::int32_t Bone;
        FShortVector Offset;
        // When set, the floor height replaces the y of the result while x and z stay as the bone
        // gives them.
        bool Ground;
        FLongVector Expected;
    };
    // For the root, (4, 3, 0) is doubled to (8, 6, 0) and moved by (100, -50, 200), which gives
    // (108, -44, 200). For bone 2, the offset (4, 0, 0) turns to (0, 0, -4) and bone 1 adds (10,
    // 20, 0). Doubled, that is (20, 40, -8), and the root moves it to (120, -10, 192).
    const FRow rows[] = {
        {"root", 0, {4, 3, 0}, false, {108, -44, 200}},
        {"root on the ground", 0, {4, 3, 0}, true, {108, -77, 200}},
        // (4, 3, 0) turned by bone 1 is (0, 3, -4); from (10, 0, 0) that is (10, 3, -4), then scaled by 2
        // and moved by the root.
        {"child bone", 1, {4, 3, 0}, false, {120, -44, 192}},
        {"child bone on the ground", 1, {4, 3, 0}, true, {120, -77, 192}},
        // Bone 2 sits 20 below bone 1, turned with it.
        {"grandchild bone", 2, {4, 0, 0}, false, {120, -10, 192}},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        rig.BuildObject();
        // The output starts with values that no row expects, so a call that returned true without
        // writing would be caught.
        FLongVector out{-1, -1, -1};
        EXPECT_TRUE(rig.Show->BonePosition(5, row.Bone, row.Offset, row.Ground, out)) << row.Name;
        EXPECT_EQ(out, row.Expected) << row.Name;
    }
}

TEST(BattleShowActorServicesTest, BonePositionWithoutTheBoneOrTheObject)
{
    struct FRow
    {
        const char* Name;
        std::int32_t Slot;
        std::int32_t Bone;
    };
    // The first two rows fail on the bone of a built object, the rest on the slot. Slots run from
    // 0 to 31, so 32 and -1 must be turned away before they are used as an index.
    const FRow rows[] = {
        {"bone past the count", 5, 3}, {"negative bone", 5, -1}, {"free slot", 6, 0},
        {"slot above 31", 32, 0},      {"negative slot", -1, 0},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        rig.BuildObject();
        FLongVector out{-1, -2, -3};
        EXPECT_FALSE(rig.Show->BonePosition(row.Slot, row.Bone, {1, 1, 1}, false, out)) << row.Name;
        // A failed lookup leaves the caller's vector as it was, so the caller may keep an earlier
        // position in it.
        EXPECT_EQ(out, FLongVector(-1, -2, -3)) << row.Name;
    }

    // The bone count is the root's: bones held past it are not the object's.
    FServicesRig rig;
    FBattleObject& object = rig.BuildObject();
    // Lowering the root's count to 2 leaves bones 0 and 1. Bone 2 is still in the container with
    // its matrix composed, yet it must now be refused.
    object.Skeleton[0].Index = 2;
    FLongVector out;
    EXPECT_TRUE(rig.Show->BonePosition(5, 1, {}, false, out));
    EXPECT_FALSE(rig.Show->BonePosition(5, 2, {}, false, out));
    // Once the slot is freed even the root is refused, although the same lookup worked while the
    // object was in use.
    rig.Show->State.Objects.Slots[5].Free();
    EXPECT_FALSE(rig.Show->BonePosition(5, 0, {}, false, out));
}

TEST(BattleShowActorServicesTest, RelaysToTheBattleObjects)
{
    FServicesRig rig;
    rig.BuildObject();
    FBattleObjects& objects = rig.Show->State.Objects;
    EXPECT_FALSE(rig.Show->RequestWait());
    FLongVector out{-1, -1, -1};
    EXPECT_TRUE(rig.Show->ObjectPosition(5, out));
    EXPECT_EQ(out, FLongVector(100, -50, 200)); // the root's translation
    // Free, past the end and negative: the same three kinds of slot that the bone lookup refuses,
    // again with the output left alone.
    for (const std::int32_t slot : {6, 32, -1})
    {
        FLongVector kept{-1, -2, -3};
        EXPECT_FALSE(rig.Show->ObjectPosition(slot, kept)) << slot;
        EXPECT_EQ(kept, FLongVector(-1, -2, -3)) << slot;
    }
    rig.Show->ObjectSwitch(1);
    EXPECT_EQ(objects.StagePulse.Value, 1);
    // A negative value arrives unchanged, so the relay neither clamps it nor reduces it to on and
    // off.
    rig.Show->ObjectSwitch(-7);
    EXPECT_EQ(objects.StagePulse.Value, -7);

    // The slot is put in use first. Otherwise the check after the call would hold even if nothing
    // had been freed.
    objects.Slots[SpecialModelSlot].Make();
    rig.Show->FreeObjectSlot11();
    EXPECT_FALSE(objects.IsInUse(SpecialModelSlot));
    EXPECT_FALSE(objects.HasFault());

    // The objects' own faults show that each request reached them.
    struct FRow
    {
        const char* Name;
        void (*Call)(FBattleShow&);
        const char* Fault;
    };
    const FRow rows[] = {
        {"reaction", [](FBattleShow& show) { show.ObjectReaction(7, 0x10, 3); }, "an empty slot 7 reacts"},
        {"host record", [](FBattleShow& show) { show.HostRecord(9, 70, {}); },
         "special model 9 is read without the host"},
        {"special model", [](FBattleShow& show) { show.SpecialModel(2, 0x3); },
         "a special model is made without its files read"},
    };
    for (const FRow& row : rows)
    {
        // A new rig for each row keeps one row's fault from being taken for the next one's.
        FServicesRig fresh;
        row.Call(*fresh.Show);
        // An assertion that ends the test, because the next statement dereferences the fault.
        ASSERT_TRUE(fresh.Show->State.Objects.HasFault()) << row.Name;
        EXPECT_EQ(*fresh.Show->State.Objects.Fault(), std::string("the battle's objects: ") + row.Fault)
            << row.Name;
        // The objects keep their fault to themselves at this point; the relay does not copy it
        // into the show's own code.
        EXPECT_EQ(fresh.Show->State.FaultCode, 0) << row.Name;
    }
}

TEST(BattleShowActorServicesTest, SoundRelaysKeepTheSetInTheUpperBits)
{
    FServicesRig rig;
    FBattleShow& show = *rig.Show;
    // The set is in the upper 16 bits and the effect in the lower, here set 3 and effect 5. The
    // relays must hand on the whole value, since a cut to 16 bits would lose the set.
    show.SoundEffect(0x00030005);
    show.SystemSoundEffect(0x00020001);
    show.StopSoundEffect(-1);
    show.SoundEffectOnChannel(0x00010009, 12);
    show.SequenceFade(0, 120);
    EXPECT_EQ(rig.Sound.Calls, (std::vector<FRecordedCall>{{"PlayEffectAuto", {0x00030005}},
                                                           {"PlaySystemEffect", {0x00020001}},
                                                           {"StopEffect", {-1}},
                                                           {"PlayEffectOnChannel", {0x00010009, 12}},
                                                           {"FadeSequenceVolume", {0, 120}}}));

    // Without a sound set every sound slot does nothing.
    FBattleShow silent(FBattleShowLinks{}, nullptr, nullptr);
    const FBytes bytes(16, 0);
    const FSpriteBundle bundle{bytes, {}, {}, 1};
    silent.SoundEffect(1);
    silent.SystemSoundEffect(1);
    silent.StopSoundEffect(1);
    silent.SoundEffectOnChannel(1, 1);
    silent.SequenceFade(1, 1);
    // Both entries lie within the 16 bytes, so it is the absent sound set and not the bounds check
    // that makes these calls do nothing.
    silent.LoadBundleEffectSet(bundle, {1, 0, 16});
    silent.LoadBundleSoundBank(bundle, {0, 0, 16});
    EXPECT_EQ(silent.State.FaultCode, 0);
}

TEST(BattleShowActorServicesTest, BundleEntriesPastTheBundleAreHandedOverAsNone)
{
    const FBytes bytes(24, 0x5A);
    struct FRow
    {
        const char* Name;
        std::uint32_t Offset;
        std::uint32_t Size;
        // The number of bytes the sound set is expected to receive. An entry that does not fit is
        // handed over as nothing at all and is not shortened to the part that does.
        std::int64_t Handed;
    };
    // The bundle has 24 bytes. 16 + 8 ends exactly at 24 and passes, 17 + 8 = 25 does not. An
    // empty entry may sit at 24, but at 25 its offset is already outside.
    const FRow rows[] = {
        {"inside", 4, 8, 8},
        {"up to the end", 16, 8, 8},
        {"empty at the end", 24, 0, 0},
        {"one byte past", 17, 8, 0},
        {"offset past", 25, 0, 0},
        {"size past", 0, 0xFFFFFFFFu, 0},
        // A 32-bit sum would wrap to 8 and pass.
        {"sum past 32 bits", 0xFFFFFFF8u, 16, 0},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // The bundle's flag chooses between the voice bank and the effect bank. It has no
        // influence on the effect set.
        for (const std::uint8_t flag : {0, 1})
        {
            FServicesRig rig;
            const FSpriteBundle bundle{bytes, {}, {}, flag};
            rig.Show->LoadBundleEffectSet(bundle, {1, row.Offset, row.Size});
            rig.Show->LoadBundleSoundBank(bundle, {0, row.Offset, row.Size});
            // The old bank is unloaded even when the new entry is handed over as none, so a bad
            // entry leaves no earlier bank behind. Loading an effect set unloads nothing.
            EXPECT_EQ(rig.Sound.Calls, (std::vector<FRecordedCall>{
                                           {"LoadEffectSet", {row.Handed}},
                                           {"UnloadEffectBank", {}},
                                           {flag != 0 ? "LoadVoiceBank" : "LoadEffectBank", {row.Handed}}}));
        }
    }

    // The actors' bundle loading reaches the same slots in entry order.
    FServicesRig rig;
    // Entries of kind 0 load a bank and those of kind 1 an effect set. The second entry runs from
    // 12 to 25, one byte past the end, so it arrives with size 0, and the third is still loaded
    // after it.
    const FSpriteBundle bundle{bytes, {{0, 0, 12}, {1, 12, 13}, {1, 12, 12}}, {}, 0};
    rig.Show->State.SpriteActors.LoadSpriteBundle(bundle);
    EXPECT_EQ(rig.Sound.Calls, (std::vector<FRecordedCall>{{"UnloadEffectBank", {}},
                                                           {"LoadEffectBank", {12}},
                                                           {"LoadEffectSet", {0}},
                                                           {"LoadEffectSet", {12}}}));
}

TEST(BattleShowActorServicesTest, MarkInstancesFailingIsFault11)
{
    FServicesRig rig;
    FSprite sprite;
    EXPECT_TRUE(rig.Show->MarkInstances(sprite)); // no model: nothing to mark
    EXPECT_EQ(rig.Show->State.FaultCode, 0);

    // A placed model whose bytes do not read.
    FSpriteFile model;
    // An empty sprite file is enough to count as a model, and its missing contents are what makes
    // the marking fail.
    sprite.Model = &model;
    // The placement names the sprite by address and identity together. Without a placement for
    // this sprite the unreadable model would not be reached.
    rig.Show->State.Scene.Placements.push_back({&sprite, SpriteIdentity(sprite), 0, 0});
    EXPECT_FALSE(rig.Show->MarkInstances(sprite));
    EXPECT_EQ(rig.Show->State.FaultCode, ShowFault::SpriteModel);
}

TEST(BattleShowActorServicesTest, ShowEffectsOnlyInTheirPhase)
{
    struct FRow
    {
        std::int32_t Kind;
        std::int32_t Phase;
        std::uint8_t Fault;
    };
    // The two rows for kind 84 show the order of the checks: in phase 6 it gets as far as the
    // missing tables, while in phase 0 the phase is refused first. Kind 29 raises the phase fault
    // even in its own phase, because here the shatter cannot start.
    const FRow rows[] = {
        // In their phases: drifts and follows that do not start are no fault; a shatter that does not is.
        {25, 2, 0},
        {29, 3, ShowFault::EffectPhase},
        {36, 4, 0},
        {37, 5, 0},
        {40, 6, 0},
        {84, 6, ShowFault::MissingFile}, // the capture without the objects' tables
        // Outside them.
        {25, 3, ShowFault::EffectPhase},
        {29, 2, ShowFault::EffectPhase},
        {36, 6, ShowFault::EffectPhase},
        {37, 4, ShowFault::EffectPhase},
        {84, 0, ShowFault::EffectPhase},
        {-1, 5, ShowFault::EffectPhase},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        rig.Show->State.EffectPhase = row.Phase;
        // The write count is taken before the effect, so that even a write which left the same
        // texels behind would be noticed.
        const std::uint32_t writes = rig.Show->State.Vram.WriteCount;
        FSprite sprite;
        rig.Show->ShowEffect(row.Kind, sprite, {}, FShowEffectRecord{1, 2, 3, 4, 5, 6});
        EXPECT_EQ(rig.Show->State.FaultCode, row.Fault) << row.Kind << " in phase " << row.Phase;
        EXPECT_EQ(rig.Show->State.CaptureFlag, 0) << row.Kind << " in phase " << row.Phase;
        EXPECT_EQ(rig.Show->State.Vram.WriteCount, writes) << row.Kind << " in phase " << row.Phase;
    }
}

// A texel of the video memory as the capture tests fill it (15 bits, so that bit 15 shows).
std::uint16_t Pattern(std::int32_t x, std::int32_t y)
{
    // Neighbouring texels differ by 7 across and 13 down, so a copy that is off by one column or
    // row does not match.
    return static_cast<std::uint16_t>((x * 7 + y * 13) & 0x7FFF);
}

void FillWithPattern(FVram& vram)
{
    // The texels are written directly and not through Upload, so the pattern leaves no piece in
    // the source map. The capture test relies on this when it looks for tracked pieces.
    for (std::int32_t y = 0; y < VramConsoleRows; ++y)
        for (std::int32_t x = 0; x < VramWidth; ++x)
            vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)] =
                Pattern(x, y);
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // Coordinates outside the memory wrap round, so column -24 reads column 1,000.
    return vram.Texels[static_cast<std::size_t>(WrapConsoleRow(y)) * VramWidth +
                       static_cast<std::size_t>(WrapVramColumn(x))];
}

bool Meets(const FVramRect& a, const FVramRect& b)
{
    // The edges are half open: a rectangle that ends at column 320 does not meet one that begins
    // there.
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

TEST(BattleShowActorServicesTest, CaptureKeepsThePictureAndTheSecondAndThirdGearImages)
{
    FServicesRig rig;
    FBattleShowState& state = rig.Show->State;
    // Gear place 0 lies under the kept picture and is not put back; places 1 and 2 are.
    FBattleObjectTables tables;
    // The picture will cover columns 704 to 1023 from row 256. All three places lie under it, each
    // 64 columns wide.
    tables.GearPlacements[0] = {704, 256, 0, 0};
    tables.GearPlacements[1] = {768, 256, 0, 0};
    tables.GearPlacements[2] = {960, 256, 0, 0};
    state.Objects.ObjectTables = &tables;
    FillWithPattern(state.Vram);
    // A tracked upload inside the area the capture clears, with the texels already there.
    FVramImage tracked;
    tracked.X = 10;
    tracked.Y = 300;
    tracked.Width = 4;
    tracked.Height = 4;
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            tracked.Units.push_back(Pattern(10 + x, 300 + y));
    // The upload repeats the pattern's own values, so it changes no texel. What it adds is a
    // source piece at (10, 300), which the clearing must take away again.
    state.Vram.Upload(tracked);
    // This and the next three settings put the state away from what the capture should leave,
    // except for the phase, which must be 6 for kind 84 to be let through.
    state.SpriteActors.FrameParity = 1;
    state.DrawOrder.push_back({});
    state.ScreenEffect.Frame = 9;
    state.EffectPhase = 6;

    FSprite sprite;
    rig.Show->ShowEffect(84, sprite, {}, {});
    EXPECT_EQ(state.FaultCode, 0);

    // Where a gear place overlaps the picture, the gear image wins. Place 1 hides the picture's
    // columns 64 to 127 and place 2 its columns 256 to 319.
    const auto isGearPlace = [](std::int32_t x, std::int32_t y)
    { return y >= 256 && ((x >= 768 && x < 832) || x >= 960); };
    std::int32_t wrong = 0;
    for (std::int32_t r = 0; r < 224; ++r)
        for (std::int32_t c = 0; c < 320; ++c)
        {
            const std::int32_t x = 704 + c;
            const std::int32_t y = 256 + r;
            // The kept picture is the top left 320 x 224 area with bit 15 set on its texels. The
            // pattern stays below 0x8000, so that bit can only come from the capture.
            const std::uint16_t expected =
                isGearPlace(x, y) ? Pattern(x, y) : static_cast<std::uint16_t>(Pattern(c, r) | 0x8000);
            // The comparison binds tighter than the assignment, so this counts mismatches. One
            // check of the sum then replaces 71,680 separate expectations.
            wrong += TexelAt(state.Vram, x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
    // Pattern(0, 0) is 0, so the expected texel is exactly 0x8000, and bit 15 alone tells a kept
    // black texel from a cleared one.
    EXPECT_EQ(TexelAt(state.Vram, 704, 256), Pattern(0, 0) | 0x8000);
    EXPECT_EQ(TexelAt(state.Vram, 768, 256), Pattern(768, 256));
    EXPECT_EQ(TexelAt(state.Vram, 1000, 511), Pattern(1000, 511)); // below the picture, in place 2

    std::int32_t uncleared = 0;
    for (std::int32_t y = 0; y < 448; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
            uncleared += TexelAt(state.Vram, x, y) != 0;
    EXPECT_EQ(uncleared, 0);
    // Column 320 and row 448 are the first ones outside the cleared area, so clearing one column
    // or row too many would show here.
    EXPECT_EQ(TexelAt(state.Vram, 320, 0), Pattern(320, 0));
    EXPECT_EQ(TexelAt(state.Vram, 0, 448), Pattern(0, 448));
    EXPECT_EQ(TexelAt(state.Vram, 500, 100), Pattern(500, 100));

    // The cleared area comes from nowhere; the kept picture is a tracked upload.
    const FVramRect clearedArea{0, 0, 320, 448};
    bool pictureTracked = false;
    for (const FVramSourcePiece& piece : state.Vram.SourceMap.Pieces)
    {
        // The tracked upload at (10, 300) would meet this area. Had its piece remained, the map
        // would still name a source for texels that are now zero.
        EXPECT_FALSE(Meets(piece.Rect, clearedArea));
        pictureTracked = pictureTracked || Meets(piece.Rect, FVramRect{704, 256, 1, 1});
    }
    EXPECT_TRUE(pictureTracked);

    EXPECT_EQ(state.SpriteActors.FrameParity, 0);
    EXPECT_TRUE(state.DrawOrder.empty());
    EXPECT_EQ(state.CaptureFlag, 1);
    EXPECT_EQ(state.ScreenEffect.Mode, 4);
    EXPECT_EQ(state.ScreenEffect.Frame, 0);
    // Zero means that the effect has started. When the capture fails, the counter stays at
    // ScreenEffectIdle.
    EXPECT_EQ(state.ScreenEffectCounter, 0);
    EXPECT_EQ(state.NextExtraTicks, 4);
}

TEST(BattleShowActorServicesTest, CaptureAndRestoreWithoutTheObjectTablesAreFault2)
{
    FServicesRig rig;
    FBattleShowState& state = rig.Show->State;
    state.NextExtraTicks = 1;
    // Called directly, so the phase plays no part. The unchanged ticks and the idle counter show
    // that the missing tables are noticed before any state is changed.
    rig.Show->CaptureScreenForEffect();
    EXPECT_EQ(state.FaultCode, ShowFault::MissingFile);
    EXPECT_EQ(state.NextExtraTicks, 1);
    EXPECT_EQ(state.ScreenEffectCounter, ScreenEffectIdle);

    // A second rig is needed because the first already carries the same fault code, which would
    // hide whether the restore raised it.
    FServicesRig other;
    const std::uint32_t writes = other.Show->State.Vram.WriteCount;
    other.Show->RestoreGearPlaces();
    EXPECT_EQ(other.Show->State.FaultCode, ShowFault::MissingFile);
    EXPECT_EQ(other.Show->State.Vram.WriteCount, writes);
}

TEST(BattleShowActorServicesTest, RestoreGearPlacesCopiesEachKeepingPlaceBack)
{
    FServicesRig rig;
    FBattleShowState& state = rig.Show->State;
    FBattleObjectTables tables;
    // The targets all lie left of column 512, where the keeping places begin. No copy can
    // overwrite the source of a later one, so the original pattern remains the right thing to
    // compare with.
    tables.GearPlacements[0] = {100, 0, 0, 0};
    tables.GearPlacements[1] = {200, 0, 0, 0};
    tables.GearPlacements[2] = {300, 100, 0, 0};
    state.Objects.ObjectTables = &tables;
    FillWithPattern(state.Vram);
    rig.Show->RestoreGearPlaces();
    EXPECT_EQ(state.FaultCode, 0);
    // The keeping places run from right to left: place 0 is kept at column 640, place 1 at 576 and
    // place 2 at 512, each 64 columns wide and starting at row 256.
    const std::int32_t keepingX[] = {640, 576, 512};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const FModelPlacement& place = tables.GearPlacements[i];
        std::int32_t wrong = 0;
        for (std::int32_t r = 0; r < 256; ++r)
            for (std::int32_t c = 0; c < 64; ++c)
                wrong += TexelAt(state.Vram, place.ImageX + c, place.ImageY + r) !=
                         Pattern(keepingX[i] + c, 256 + r);
        EXPECT_EQ(wrong, 0) << "place " << i;
    }
    // The last copy stays in the show's upload record.
    EXPECT_EQ(state.Upload.X, 300);
    EXPECT_EQ(state.Upload.Y, 100);
    EXPECT_EQ(state.Upload.Width, 64);
    EXPECT_EQ(state.Upload.Height, 256);
}

TEST(BattleShowActorServicesTest, CopyVramAreaWrapsItsPlaceTo16Bits)
{
    FServicesRig rig;
    FBattleShowState& state = rig.Show->State;
    FillWithPattern(state.Vram);
    // x -24 is column 1,000; y 70,000 is 4,464 as 16 bits, row 368.
    rig.Show->CopyVramArea(FVramRect{0, 0, 4, 2}, -24, 70000);
    for (std::int32_t r = 0; r < 2; ++r)
        for (std::int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(TexelAt(state.Vram, 1000 + c, 368 + r), Pattern(c, r)) << c << ", " << r;
    // The upload record holds the place as 16 bits, 65,512 for -24, and not the column it wraps to
    // in the memory. The same goes for y, where 4,464 is kept although the texels land in row 368.
    EXPECT_EQ(state.Upload.X, static_cast<std::uint16_t>(-24));
    EXPECT_EQ(state.Upload.Y, 4464);
    EXPECT_EQ(state.Upload.Width, 4);
}

// An image set at `lead` bytes into the span: a count, as many offsets, then the blocks (kind, x0, y0, x1,
// y1, width and height, then width x height texels counting up from 0x1000).
FBytes MakeImageSet(const std::vector<std::array<std::uint32_t, 7>>& blocks, std::size_t lead)
{
    FBytes set(lead, 0xEE);
    AppendU32Le(set, static_cast<std::uint32_t>(blocks.size()));
    // The offsets are filled with a value that points nowhere in the set. An upload that succeeds
    // all the same has walked the blocks one after another and not followed them.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        AppendU32Le(set, 0xDEADBEEF);
    // The counter runs on from block to block, so a texel's value also tells which block it came
    // from.
    std::uint16_t texel = 0x1000;
    for (const std::array<std::uint32_t, 7>& block : blocks)
    {
        // The kind takes 4 bytes and the six remaining fields 2 each, which makes a block header
        // of 16 bytes. 0xFFFC is therefore read as the signed offset -4.
        AppendU32Le(set, block[0]);
        for (std::size_t k = 1; k < block.size(); ++k)
            AppendU16Le(set, static_cast<std::uint16_t>(block[k]));
        for (std::uint32_t t = 0; t < block[5] * block[6]; ++t)
            AppendU16Le(set, texel++);
    }
    return set;
}

TEST(BattleShowActorServicesTest, ImageSetsUploadUntilAnotherKindAndFailAsFault5)
{
    // Block 0 at (100 - 4, 10 + 2), 2 x 1; block 1 of another kind ends the set; block 2 is never read.
    const FBytes set = MakeImageSet(
        {{0x1100, 100, 10, 0xFFFC, 2, 2, 1}, {0x1200, 0, 0, 50, 0, 1, 1}, {0x1101, 0, 0, 60, 0, 1, 1}}, 6);
    {
        FServicesRig rig;
        // A block of another kind is a normal end, so the result is true. The start at byte 6 also
        // puts the 32-bit fields off their natural alignment.
        EXPECT_TRUE(rig.Show->UploadImageSet(set, 6));
        const FVram& vram = rig.Show->State.Vram;
        EXPECT_EQ(TexelAt(vram, 96, 12), 0x1000);
        EXPECT_EQ(TexelAt(vram, 97, 12), 0x1001);
        EXPECT_EQ(TexelAt(vram, 50, 0), 0);
        EXPECT_EQ(TexelAt(vram, 60, 0), 0);
        EXPECT_EQ(rig.Show->State.FaultCode, 0);
    }
    struct FRow
    {
        const char* Name;
        std::size_t Size;
        std::uint32_t Position;
    };
    // The set's count and offsets take 6 + 16 bytes; block 0's header the next 16 and its texels 4.
    const FRow rows[] = {
        {"a header cut short", 6 + 16 + 15, 6},
        {"texels cut short", 6 + 16 + 16 + 3, 6},
        {"fewer than 4 bytes at the position", set.size(), static_cast<std::uint32_t>(set.size() - 3)},
        {"a position past the span", set.size(), 0xFFFFFFFFu},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        EXPECT_FALSE(rig.Show->UploadImageSet(FByteSpan(set).first(row.Size), row.Position)) << row.Name;
        EXPECT_EQ(rig.Show->State.FaultCode, ShowFault::ImageUpload) << row.Name;
    }
}

} // namespace
} // namespace Varnoth
