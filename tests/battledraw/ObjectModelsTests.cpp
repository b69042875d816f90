// Making the battle's objects: slots in use and past the slots, the sound effect archive's id rule, the
// texture uploads at their places, the record's scale, lists, animated flag and motion ownership, model
// files with a performer, an extension and sub-objects, clones of a bone subtree, the stage object and its
// sequence archive, the disc file reader and the texture catalogue's visit of each kind of model.

#include "core/battledraw/BattleObjects.h"

#include "core/battle/BattleRulesState.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearPairFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::FBattleObjectsFixture;
using Support::FRecordedHostCall;

// The four values all differ, so a test that compares upload arguments notices when the image
// corner and the palette corner, or a column and a row, are swapped.
constexpr FModelPlacement Place{320, 64, 16, 449};
constexpr char Prefix[] = "the battle's objects: ";

// Tests compare the whole fault text, so Prefix has to match the words the battle's objects put
// before each fault.
std::string Fault(const std::string& message)
{
    return Prefix + message;
}

// The test packs' cloth meshes ask for more quads than their strands make: the count their strands make.
void MendClothQuads(std::vector<FGearClothMesh>& meshes)
{
    // Neighbouring strands are joined by as many quads as the shorter of the two has length.
    // Strands of 4, 3 and 5 give min(4, 3) + min(3, 5) = 6 quads.
    for (FGearClothMesh& mesh : meshes)
    {
        std::uint32_t quads = 0;
        // Testing j + 1 against the size, not j against size - 1, keeps the unsigned arithmetic
        // from wrapping on an empty list. A mesh with no strands or just one ends with 0 quads.
        for (std::size_t j = 0; j + 1 < mesh.StrandLengths.size(); ++j)
            quads += std::min(mesh.StrandLengths[j], mesh.StrandLengths[j + 1]);
        mesh.QuadCount = static_cast<std::uint16_t>(quads);
    }
}

// The spec is written to bytes and read back by the real parser, so the tests work on what a file
// would yield. A failed parse is reported as a test failure and an empty pack is returned, which
// lets the caller run on instead of dereferencing an error.
FGearModelPack ReadPack(const Support::FGearModelPackSpec& layout)
{
    TResult<FGearModelPack> pack = ParseGearModelPack(Support::WriteGearModelPack(layout));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return pack ? std::move(pack).Value() : FGearModelPack{};
}

// The same arguments have to give the same pack again: several tests move a pack into the objects
// and then call this a second time to know what was expected. The scale is in 4096ths, so the
// default 4096 is 1.0. Flags and scale go into the spec before it is written, so they pass through
// the parser too.
FGearModelPack TestPack(std::uint32_t seed = 5, std::int16_t flags = GearModelFlags::NoShadow,
                        std::int16_t scale = 4096)
{
    Support::FGearModelPackSpec layout = Support::MakeTestGearModelPackSpec(seed);
    layout.Header.Flags = flags;
    layout.Header.ModelScale = scale;
    MendClothQuads(layout.Meshes);
    return ReadPack(layout);
}

// The default argument is evaluated at each call, so two calls without arguments yield two
// separate packs with equal contents. Tests that count owners or compare the pointer must keep the
// returned pointer.
std::shared_ptr<const FGearModelPack> SharedPack(FGearModelPack pack = TestPack())
{
    return std::make_shared<const FGearModelPack>(std::move(pack));
}

// A sequence that parks on its first word (an opcode past the table), so that a made object waits at once.
const FBytes ParkedSequence = {0x76, 0x00};

// Both scripts of the spec are replaced by the parked one, because making a scaled object starts
// its sequence 0 and the generated script bytes would otherwise be run. The seed still varies the
// rest of the pack.
FGearMotionPack TestMotion(std::uint32_t seed = 7)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(seed, 4);
    spec.Scripts = {ParkedSequence, ParkedSequence};
    TResult<FGearMotionPack> motion = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    EXPECT_TRUE(motion) << motion.ErrorText();
    return motion ? std::move(motion).Value() : FGearMotionPack{};
}

// A motion record whose effect archive starts `left` bytes before the end of its 64 bytes.
FGearMotionPack ArchiveMotion(std::uint32_t left)
{
    // The record is filled by hand instead of parsed, so the archive can start anywhere. With 22
    // bytes left it starts at 42 and the id at 42 + 20 fills bytes 62 and 63, the last two. With
    // 21 left the id would need byte 64, one past the end.
    FGearMotionPack motion;
    motion.Bytes = Support::PatternBytes(64, 3);
    motion.HasSoundEffects = true;
    motion.SoundStart = 64 - left;
    motion.SoundEnd = 80; // clipped to the bytes
    // Sequence 0 at byte 0 parks.
    motion.Bytes[0] = ParkedSequence[0];
    // The two script bytes overwrite the pattern at the front. The archives the tests ask for
    // start at byte 42 or 43, so they are not touched by this.
    motion.Bytes[1] = ParkedSequence[1];
    motion.ScriptTablePosition = 10;
    // Sequences are listed from the second entry on, so the 0 here is the position of sequence 0
    // and the 10 before it belongs to no sequence.
    motion.ScriptTable = {10, 0};
    return motion;
}

// Keeps just the arguments, in call order, so a list of recorded calls can be compared with an
// expected list in one step. The bytes that went with a call are checked separately where they
// matter.
std::vector<std::vector<std::int64_t>> ArgsOf(const std::vector<FRecordedHostCall>& calls)
{
    std::vector<std::vector<std::int64_t>> args;
    for (const FRecordedHostCall& call : calls)
        args.push_back(call.Args);
    return args;
}

// Slot 22's arguments for each texture with texels, at its packed place.
std::vector<std::vector<std::int64_t>> UploadsOf(const std::vector<FModelTexture>& textures,
                                                 const std::optional<FModelPlacement>& placement)
{
    // The order of the textures is kept, so a comparison with the recorded calls also checks the
    // order of the uploads.
    std::vector<std::vector<std::int64_t>> args;
    for (const FModelTexture& texture : textures)
    {
        // A packed place holds the column in its low 16 bits and the row in its high 16 bits.
        // Column 322 and row 67 pack to 67 x 65536 + 322 = 4391234 and come apart again as 322 and
        // 67. Without a placement the texture's own place is packed.
        const std::uint32_t place = texture.PackedPlace(placement);
        args.push_back({static_cast<std::int16_t>(place & 0xFFFF), static_cast<std::int16_t>(place >> 16),
                        texture.Width, texture.Height});
    }
    return args;
}

// The slot is dereferenced without a check, so it must be within the slots and in use. Tests first
// make sure that no fault was raised or that IsInUse holds.
FBattleObject& SlotOf(FBattleObjectsFixture& f, std::int32_t slot)
{
    return *f.Objects.Slots[static_cast<std::size_t>(slot)];
}

TEST(ObjectModels, MakeObjectIntoAUsedSlotOrPastTheSlotsMakesNothing)
{
    struct FCase
    {
        std::int32_t Slot;
        std::optional<std::string> Fault;
    };
    // Slot 3 is taken by the first object and slot 32 is one past the last, 31; both requests are
    // dropped silently. A negative slot is the one of the three that raises a fault.
    const std::vector<FCase> cases = {
        {3, std::nullopt}, {32, std::nullopt}, {-1, "an object is made in slot -1"}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FBattleObjectsFixture f;
        const auto first = SharedPack(TestPack(5));
        f.Objects.MakeObject(3, MakeFlag::Unscaled, nullptr, first, Place);
        ASSERT_FALSE(f.Objects.HasFault());
        // Taken after the first object is made, so an equal count at the end proves that the
        // refused request reached the host with nothing, not even a texture upload.
        const std::size_t calls = f.Host.Calls.size();
        const std::int16_t value = SlotOf(f, 3).HeaderValue;

        auto second = SharedPack(TestPack(9));
        // A weak pointer watches the second pack without owning it. As the pack is moved into the
        // call, it expires only if the refused call kept no reference.
        const std::weak_ptr<const FGearModelPack> watch = second;
        f.Objects.MakeObject(c.Slot, 0, nullptr, std::move(second), Place);

        EXPECT_TRUE(watch.expired()); // the parts passed in are released
        // The two owners are the local pointer and the record in slot 3. A third would mean that
        // the refused call had left a copy somewhere.
        EXPECT_EQ(first.use_count(), 2);
        EXPECT_EQ(SlotOf(f, 3).Parts, first);
        EXPECT_EQ(SlotOf(f, 3).HeaderValue, value);
        EXPECT_EQ(f.Host.Calls.size(), calls);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional<std::string>(Fault(*c.Fault)) : std::nullopt);
    }
}

TEST(ObjectModels, SoundEffectsNeedTheIdTwentyTwoBytesIntoTheArchive)
{
    struct FCase
    {
        std::uint32_t Left;
        std::uint32_t Flags;
        bool Held;
        bool Faults;
        bool Loads;
    };
    // One byte decides between the first two cases: 21 bytes cannot hold the id at offset 20, 22
    // can. The third case has the host hold the set already, so nothing is loaded. The last shows
    // that NoSoundEffects skips the length check as well, since 21 bytes raise no fault there.
    const std::vector<FCase> cases = {
        {21, 0, false, true, false},
        {22, 0, false, false, true},
        {22, 0, true, false, false},
        {21, MakeFlag::NoSoundEffects, false, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Left << " " << c.Flags << " " << c.Held);
        FBattleObjectsFixture f;
        FGearMotionPack& motion = *f.Objects.AddMotionRecord(ArchiveMotion(c.Left));
        const std::uint32_t start = motion.SoundStart;
        // The id is the little-endian word 20 bytes into the archive. Entering that same word as
        // held makes the object find its set present.
        if (c.Held)
            f.Host.HeldEffectSets.insert(LoadU16Le(motion.Bytes.data() + start + 20));
        f.Objects.MakeObject(3, c.Flags, &motion, SharedPack(), Place);

        const std::optional<std::string> fault =
            c.Faults ? std::optional<std::string>(Fault("object 3's sound effects lie past its archive"))
                     : std::nullopt;
        EXPECT_EQ(f.Objects.Fault(), fault);
        // A fault over the archive leaves the slot free; the object is not kept in a half-made
        // state.
        EXPECT_EQ(f.Objects.IsInUse(3), !c.Faults);
        // Host slot 14 is called once whether the set is held or still has to be loaded, and slot
        // 15 follows only in the second case. With the flag set or the archive too short neither
        // is called.
        EXPECT_EQ(f.Host.CallsOf(14).size(), (c.Faults || c.Flags != 0) ? 0u : 1u);
        const std::vector<FRecordedHostCall> loads = f.Host.CallsOf(15);
        ASSERT_EQ(loads.size(), c.Loads ? 1u : 0u);
        if (c.Loads)
        {
            // The load passes everything from the archive's start to the end of the record's
            // bytes. SoundEnd says 80, but the record has 64 bytes, so 22 bytes go over, from 42
            // to 63.
            EXPECT_EQ(loads[0].Bytes, FBytes(motion.Bytes.begin() + start, motion.Bytes.end()));
            EXPECT_EQ(SlotOf(f, 3).EffectsLoaded, 1);
        }
        else if (!c.Faults)
        {
            EXPECT_EQ(SlotOf(f, 3).EffectsLoaded, 0);
        }
    }
}

TEST(ObjectModels, TexturesGoThroughSlot22AtTheirPlaces)
{
    struct FCase
    {
        std::uint32_t Flags;
        std::int16_t HeaderFlags;
        bool Uploads;
        bool Placed;
    };
    // Textures are moved to the given placement unless the pack's header claims its own places or
    // the object is made unscaled. TexturesInPlace stops the uploads altogether, so nothing is
    // expected for the host then.
    const std::vector<FCase> cases = {
        {0, 0, true, true},
        {0, GearModelFlags::OwnTexturePlaces, true, false},
        {MakeFlag::Unscaled, 0, true, false},
        {MakeFlag::TexturesInPlace, 0, false, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Flags << " " << c.HeaderFlags);
        FBattleObjectsFixture f;
        // The pack stays here as a local copy, because SharedPack takes its argument by value and
        // the expected uploads are worked out from the same textures afterwards.
        const FGearModelPack pack = TestPack(5, c.HeaderFlags);
        f.Objects.MakeObject(4, c.Flags, f.Objects.AddMotionRecord(TestMotion()), SharedPack(pack), Place);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();

        const auto expected =
            c.Uploads
                ? UploadsOf(pack.Textures, c.Placed ? std::optional<FModelPlacement>(Place) : std::nullopt)
                : std::vector<std::vector<std::int64_t>>{};
        EXPECT_EQ(ArgsOf(f.Host.CallsOf(22)), expected);
        if (c.Uploads)
        {
            // A texel is 16 bits wide, so the byte count handed to the host is twice the number of
            // texels.
            EXPECT_EQ(f.Host.CallsOf(22)[0].Bytes.size(), 2 * pack.Textures[0].Texels.size());
        }
        // The record keeps the placement even when the textures went to their own places. Only
        // without uploads is it marked as absent, by an ImageX of -1.
        EXPECT_EQ(SlotOf(f, 4).Placement, (c.Uploads ? Place : FModelPlacement{-1, 0, 0, 0}));
        // The texture list is held in every case, also when nothing was uploaded.
        ASSERT_NE(SlotOf(f, 4).Textures, nullptr);
        EXPECT_FALSE(SlotOf(f, 4).Textures->empty());
    }
}

TEST(ObjectModels, TheRecordTakesScaleListsAnimatedFlagAndMotion)
{
    struct FCase
    {
        std::int32_t Slot;
        std::uint32_t Flags;
        std::uint8_t Byte7;
        bool WithMotion;
        std::int16_t Scale;
        std::uint8_t Animated;
        std::uint8_t Owns;
    };
    // The stage's scale is 1.5 and the header's 0.5.
    const std::vector<FCase> cases = {
        {0, 0, 0, true, 3072, 1, 1},
        {2, MakeFlag::NoSoundEffects, 1, true, 3072, 0, 0},
        {10, MakeFlag::NotOwner, 2, true, 3072, 0, 0},
        {12, 0, 1, true, 3072, 1, 1},
        {31, MakeFlag::Unscaled, 0, true, 2048, 1, 1},
        {5, 0, 0, false, 3072, 1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Slot << " " << c.Flags);
        FBattleObjectsFixture f;
        // The stage's scale is written straight into its record's bytes, and the objects read it
        // through Stage, so that pointer is set before the object is made.
        Support::WriteStageI16(f.Stage.Record.Bytes, 836, 6144);
        f.Objects.Stage = &f.Stage;
        // Byte7 is written just for slots below 11. The 1 listed for slot 12 is therefore never
        // stored, and that object stays animated.
        if (c.Slot < 11)
            f.Rules.Rules().Slots[static_cast<std::size_t>(c.Slot)].Byte7 = c.Byte7;
        FGearMotionPack* motion = f.Objects.AddMotionRecord(TestMotion());
        const FGearModelPack pack = TestPack(5, 0, 2048);
        f.Objects.MakeObject(c.Slot, c.Flags, c.WithMotion ? motion : nullptr, SharedPack(pack), Place);
        // Without a motion pack the object's sequence 0 lies past its tables.
        const std::string slot = std::to_string(c.Slot);
        const std::optional<std::string> fault =
            c.WithMotion
                ? std::nullopt
                : std::optional<std::string>(Fault("object " + slot + " starts sequence 0 of object " + slot +
                                                   "'s, past its tables (0 sequences)"));
        // The case without motion faults when its sequence starts, which is after the record has
        // been filled, so the checks below hold for it as well.
        ASSERT_EQ(f.Objects.Fault(), fault);

        const FBattleObject& object = SlotOf(f, c.Slot);
        EXPECT_EQ(object.ModelScale, c.Scale);
        EXPECT_EQ(object.Animated, c.Animated);
        EXPECT_EQ(object.OwnsMotion, c.Owns);
        EXPECT_EQ(object.Sequence.OwnNumber, c.Slot);
        EXPECT_EQ(object.HeaderValue, pack.Header.Value);
        EXPECT_EQ(object.ExtentX, pack.Header.HalfWidth);
        EXPECT_EQ(object.ExtentZ, pack.Header.HalfDepth);
        EXPECT_EQ(object.DefaultRecord, pack.Header.DefaultRecord);
        // The object puts a root bone in front of the pack's bones, so bone b of the pack is bone
        // b + 1 of the object.
        EXPECT_EQ(object.Skeleton.size(), pack.Skeleton.size() + 1);
        EXPECT_EQ(object.Cloths.size(), pack.Header.ClothCount);
        EXPECT_EQ(object.Trails, std::vector<FObjectTrail>(pack.Header.TrailCount));
        EXPECT_EQ(object.ClutAnimations, std::vector<FClutAnimation>(pack.Header.TextureAnimationCount));
        // The test pack has to bring at least one texture animation, as at(0) throws on an empty
        // list. A fresh animation is linked to nothing and has no last level.
        EXPECT_EQ(object.ClutAnimations.at(0).Link, ClutLinkNone);
        EXPECT_EQ(object.ClutAnimations.at(0).LastLevel, -1);
        const bool unscaled = (c.Flags & MakeFlag::Unscaled) != 0;
        // An unscaled object is made but not started. Its Motion pointer stays null, although
        // OwnsMotion is already 1 in the case of slot 31.
        EXPECT_EQ(object.Started, unscaled ? 0 : 1);
        EXPECT_EQ(object.Motion, unscaled || !c.WithMotion ? nullptr : motion);
    }
}

// Model files of the test packs, with the extension's sub-object entries.
FBattleModel TestFiles(std::size_t subObjects)
{
    // Without sub-objects the files carry neither an extension nor a partner; tests that need one
    // add it to the returned files.
    FBattleModel files{TestPack(5), TestMotion(), std::nullopt, std::nullopt};
    if (subObjects == 0)
        return files;
    FGearVariantParts extension;
    // Each entry is four words: the bone to ride on, then the offset's x, y and z. For i = 1 that
    // is bone 2 and offset (10, -5, 8), with -5 stored as 65531 and expected back as a signed
    // value.
    for (std::size_t i = 0; i < subObjects; ++i)
        extension.Parts.push_back({{static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(10 * i),
                                    static_cast<std::uint16_t>(-5), static_cast<std::uint16_t>(7 + i)}});
    // Other seeds than the main model's give the sub-objects a pack and a motion of their own, so
    // a mix-up with those of the carrying object can be noticed.
    extension.ModelPack = TestPack(11);
    extension.MotionPack = TestMotion(13);
    files.Variant = std::move(extension);
    return files;
}

TEST(ObjectModels, LoadObjectModelMakesTheObjectAnsweringAndLoaded)
{
    FBattleObjectsFixture f;
    f.Objects.LoadObjectModel(0, TestFiles(0), Place);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
    const FBattleObject& object = SlotOf(f, 0);
    EXPECT_EQ(object.AnswerBit, 1);
    EXPECT_EQ(object.Loaded, 1);
    ASSERT_EQ(f.Objects.MotionRecords.size(), 1u);
    // The object points at the entry inside MotionRecords and holds no copy, so the entry must
    // stay at its address for as long as the object uses it.
    EXPECT_EQ(object.Motion, &f.Objects.MotionRecords.back());
    EXPECT_EQ(object.OwnsMotion, 1);
    EXPECT_EQ(object.Performer, nullptr);
    EXPECT_EQ(ArgsOf(f.Host.CallsOf(22)), UploadsOf(TestPack(5).Textures, Place));
}

TEST(ObjectModels, LoadObjectModelBuildsThePerformerOrDropsIt)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t GearA;
        std::uint8_t GearB;
        std::uint8_t Single;
        bool PairPacks;
        bool Performer;
    };
    // A performer needs both a pairing for the two gears and packs that fit it. Where either is
    // lacking it is dropped without a fault, and the object is drawn as if no partner had been
    // given.
    const std::vector<FCase> cases = {
        {"single pairing", 0, 0, 1, true, true},
        {"no pairing", 5, 6, 0, true, false},
        {"packs that do not fit", 0, 0, 1, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        // The pair's scripts are pattern bytes, not sequences: the made object's start parks at once.
        const FBattleSequenceTable parking;
        f.Objects.SequenceTable = &parking;
        FBattleModel files = TestFiles(0);
        FPerformerPartner partner{c.GearA, c.GearB, TestPack(9), TestMotion(9), c.Single};
        if (c.PairPacks)
        {
            TResult<Support::FGearPair> pair = Support::MakeGearPair(*FindSingleGearPairing(0));
            ASSERT_TRUE(pair) << pair.ErrorText();
            files.ModelPack = pair->PackA;
            files.MotionPack = pair->MotionA;
            files.MotionPack.HasSoundEffects = false; // its archive is too short for an effect set id
            partner.ModelPack = pair->PackB;
            partner.MotionPack = pair->MotionB;
        }
        // Copied before the files are moved away. Without a performer the object must upload
        // exactly these textures.
        const std::vector<FModelTexture> ownTextures = files.ModelPack.Textures;
        files.Partner = std::move(partner);
        f.Objects.LoadObjectModel(1, std::move(files), Place);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();

        const FBattleObject& object = SlotOf(f, 1);
        ASSERT_EQ(object.Performer != nullptr, c.Performer);
        // With the performer dropped, the object's own textures go to the placement as in a plain
        // load.
        if (!c.Performer)
        {
            EXPECT_EQ(ArgsOf(f.Host.CallsOf(22)), UploadsOf(ownTextures, Place));
            continue;
        }
        // The drawn model's textures replace the object's own; the performer's own kept textures go to the
        // extra rows.
        EXPECT_EQ(object.Textures, object.Performer->SharedTextureRecords());
        EXPECT_TRUE(object.Parts->Textures.empty());
        // The performer's pack takes over the object's placement through host slot 22. The
        // textures it keeps beside that go through slot 23 to a placement of their own, so the two
        // sets do not appear in one list.
        EXPECT_EQ(ArgsOf(f.Host.CallsOf(22)), UploadsOf(object.Performer->Pack->Textures, Place));
        EXPECT_EQ(ArgsOf(f.Host.CallsOf(23)),
                  UploadsOf(object.Performer->KeptTextures, object.Performer->KeptPlacement));
    }
}

TEST(ObjectModels, AnExtensionWithoutSubObjectsUploadsItsImagesAtThePlacement)
{
    FBattleObjectsFixture f;
    FBattleModel files = TestFiles(0);
    FGearVariantParts extension;
    FModelTexture page;
    page.OffsetX = 2;
    page.OffsetY = 3;
    page.Width = 1;
    page.Height = 1;
    page.Texels = {0x1234};
    // The palette differs from the page in its selector and offsets alone. Selector 0 counts
    // offsets from the placement's image corner and selector 1 from its palette corner, which
    // gives (322, 67) for the page and (20, 450) for the palette.
    FModelTexture palette = page;
    palette.PlaceSelector = 1;
    palette.OffsetX = 4;
    palette.OffsetY = 1;
    extension.Textures = {page, palette};
    files.Variant = extension;
    f.Objects.LoadObjectModel(0, std::move(files), Place);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();

    // The model's own textures are uploaded first and the extension's last, so the last two calls
    // are the ones to look at. An extension uploaded earlier could be overwritten by the model.
    const std::vector<std::vector<std::int64_t>> uploads = ArgsOf(f.Host.CallsOf(22));
    ASSERT_GE(uploads.size(), 2u);
    EXPECT_EQ(uploads[uploads.size() - 2],
              (std::vector<std::int64_t>{Place.ImageX + 2, Place.ImageY + 3, 1, 1}));
    EXPECT_EQ(uploads.back(), (std::vector<std::int64_t>{Place.ClutX + 4, Place.ClutY + 1, 1, 1}));
    // The video memory is stored in rows of 1024 texels, so row 67, column 322 is texel 67 x 1024
    // + 322 = 68930.
    EXPECT_EQ(f.Host.Vram.Texels[static_cast<std::size_t>(Place.ImageY + 3) * 1024 + Place.ImageX + 2],
              0x1234);
    ASSERT_NE(SlotOf(f, 0).Textures, nullptr);
    EXPECT_FALSE(SlotOf(f, 0).Textures->empty());
}

TEST(ObjectModels, SubObjectsRideOnTheirPartySlot)
{
    struct FCase
    {
        std::int32_t Slot;
        std::size_t Entries;
        std::vector<std::int32_t> SubSlots;
        std::vector<std::uint8_t> Owns; // make flags 0 and 2 own the motion, 5 and 7 do not
        std::optional<std::string> Fault;
    };
    // The sub-objects of slot 1 fill the slots from 15 on in the order of their entries, and just
    // the first of them owns the shared motion. For slot 10 the place would lie past slot 31, so a
    // fault is raised and no sub-object is made, while the carrying object itself stays in use.
    const std::vector<FCase> cases = {
        {1, 1, {15}, {1}, std::nullopt},
        {1, 2, {15, 16}, {1, 0}, std::nullopt},
        {1, 3, {15, 16, 17}, {1, 0, 0}, std::nullopt},
        {10, 1, {}, {}, "a sub-object of slot 10 lies past the objects' slots"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Slot << " " << c.Entries);
        FBattleObjectsFixture f;
        f.Objects.LoadObjectModel(c.Slot, TestFiles(c.Entries), Place);
        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional<std::string>(Fault(*c.Fault)) : std::nullopt);
        EXPECT_TRUE(f.Objects.IsInUse(c.Slot));
        std::size_t used = 0;
        // Counting the slots from 13 to 31 also catches a sub-object that was made in a place the
        // case does not list.
        for (std::int32_t s = 13; s < 32; ++s)
            used += f.Objects.IsInUse(s) ? 1 : 0;
        EXPECT_EQ(used, c.SubSlots.size());
        for (std::size_t i = 0; i < c.SubSlots.size(); ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_TRUE(f.Objects.IsInUse(c.SubSlots[i]));
            const FBattleObject& rider = SlotOf(f, c.SubSlots[i]);
            // The extension's motion is added after the main model's, so it is the last record,
            // and all riders point to it. They share one model pack in the same way.
            EXPECT_EQ(rider.Motion, &f.Objects.MotionRecords.back());
            EXPECT_EQ(rider.Parts, SlotOf(f, c.SubSlots[0]).Parts);
            EXPECT_EQ(rider.OwnsMotion, c.Owns[i]);
            // Flags 5 and 7 carry bit 1: no placement kept.
            EXPECT_EQ(rider.Placement.ImageX, i == 0 ? Place.ImageX : -1);
            EXPECT_EQ(rider.Sequence.AttachBone, static_cast<std::int16_t>(i + 1));
            EXPECT_EQ(rider.Sequence.AttachParent, c.Slot);
            EXPECT_EQ(rider.Sequence.AttachKind, 2);
            EXPECT_EQ(rider.Sequence.FloorFree, 1);
            EXPECT_EQ(rider.Sequence.AttachOffset, (FShortVector{static_cast<std::int16_t>(10 * i), -5,
                                                                 static_cast<std::int16_t>(7 + i)}));
        }
    }
}

TEST(ObjectModels, CloneObjectMovesABoneSubtreeIntoTheFirstFreeCloneSlot)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Source;
        std::int32_t Bone;
        bool AllTaken;
        bool ScaleTrack;
        std::optional<std::string> Fault;
        bool CloneInUse;
        std::vector<std::uint8_t> SourceShown; // bones 0-4 after
        std::vector<std::uint8_t> CloneShown;
    };
    // The first case meets two obstacles, full slots and a scale track, and reports the slots.
    // Cloning bone 2 of five moves bones 2 to 4: they are hidden in the source and shown in the
    // clone. A bone past the skeleton faults but leaves a clone with no bone shown, and a free
    // source slot does nothing, without a fault.
    const std::vector<FCase> cases = {
        {"every clone slot taken",
         0,
         2,
         true,
         true,
         "a sequence clones an object with every clone slot taken, where the original writes through a stale "
         "pointer",
         false,
         {0, 1, 1, 1, 1},
         {}},
        {"scale track",
         0,
         2,
         false,
         true,
         "a sequence clones an object whose bones have scale tracks, which the clone would share with it",
         false,
         {0, 1, 1, 1, 1},
         {}},
        {"bone 0", 0, 0, false, false, std::nullopt, true, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        {"bone 2", 0, 2, false, false, std::nullopt, true, {0, 1, 0, 0, 0}, {0, 0, 1, 1, 1}},
        {"bone past the skeleton",
         0,
         5,
         false,
         false,
         "a sequence clones bone 5, which its object does not have",
         true,
         {0, 1, 1, 1, 1},
         {0, 0, 0, 0, 0}},
        {"free source", 6, 2, false, false, std::nullopt, false, {0, 1, 1, 1, 1}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        // The pool is set up before the object is made, as AcquireTrack below draws from it.
        f.Objects.Tracks.Reset(8, false);
        f.Objects.MakeObject(0, 0, f.Objects.AddMotionRecord(TestMotion()), SharedPack(), Place);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
        FBattleObject& source = SlotOf(f, 0);
        ASSERT_EQ(source.Skeleton.size(), 5u);
        source.Sequence.OwnNumber = 0;
        // A rotation track on bone 3, in use.
        source.Skeleton[3].RotationTrack = f.Objects.AcquireTrack();
        // The flag is set here by the test, so a 0 at the end shows that the clone gave the track
        // back. Bone 3 lies in the subtree of bone 0 and of bone 2, so both successful cases cover
        // it.
        f.Objects.Tracks.At(source.Skeleton[3].RotationTrack)->InUse = 1;
        if (c.ScaleTrack)
            source.Skeleton[4].ScaleTrack = 5;
        // Filling the slots directly, without MakeObject, leaves them in use but empty, which is
        // enough for the search for a free one to fail.
        if (c.AllTaken)
            for (std::int32_t s = FirstCloneSlot; s <= LastCloneSlot; ++s)
                f.Objects.Slots[static_cast<std::size_t>(s)].Make();

        f.Objects.CloneObject(c.Source, c.Bone, 255);

        EXPECT_EQ(f.Objects.Fault(), c.Fault ? std::optional<std::string>(Fault(*c.Fault)) : std::nullopt);
        std::vector<std::uint8_t> sourceShown;
        for (const FBone& b : source.Skeleton)
            sourceShown.push_back(b.Shown);
        EXPECT_EQ(sourceShown, c.SourceShown);
        // Here the test itself filled the first clone slot, so asking whether it is in use would
        // say nothing about the clone.
        if (c.AllTaken)
            continue;
        ASSERT_EQ(f.Objects.IsInUse(FirstCloneSlot), c.CloneInUse);
        if (!c.CloneInUse)
            continue;
        const FBattleObject& clone = SlotOf(f, FirstCloneSlot);
        std::vector<std::uint8_t> cloneShown;
        for (const FBone& b : clone.Skeleton)
        {
            cloneShown.push_back(b.Shown);
            // The clone starts with no rotation or translation track on any bone. A copied track
            // number would let two objects release the same track.
            EXPECT_EQ(b.RotationTrack, NoTrack);
            EXPECT_EQ(b.TranslationTrack, NoTrack);
        }
        EXPECT_EQ(cloneShown, c.CloneShown);
        EXPECT_EQ(clone.Sequence.OwnNumber, FirstCloneSlot);
        EXPECT_EQ(clone.Sequence.OwnerNumber, 0);
        EXPECT_EQ(clone.Placement.ImageX, -1);
        EXPECT_EQ(clone.PlacementWord, -1);
        // The clone shares the source's model pack but takes over no cloths and no palette
        // animations. Its trails are as many as the source's, each in its initial state.
        EXPECT_EQ(clone.Parts, source.Parts);
        EXPECT_TRUE(clone.Cloths.empty());
        EXPECT_TRUE(clone.ClutAnimations.empty());
        EXPECT_EQ(clone.Trails, std::vector<FObjectTrail>(source.Trails.size()));
        // The moved bones give their tracks back to the pool.
        const bool moved = !c.Fault;
        // When the bone is past the skeleton nothing is moved, so bone 3 keeps its track and the
        // pool still counts it as used.
        EXPECT_EQ(source.Skeleton[3].RotationTrack == NoTrack, moved);
        EXPECT_EQ(f.Objects.Tracks.At(0)->InUse, moved ? 0 : 1);
    }
}

TEST(ObjectModels, LoadStageSequencesMakesTheUnscaledStageObjectWithItsArchive)
{
    FBattleObjectsFixture f;
    // The stage's scale is set to 2.0 on purpose: the stage object has to keep its header's scale,
    // so applying the stage's would show.
    Support::WriteStageI16(f.Stage.Record.Bytes, 836, 8192);
    MendClothQuads(f.Stage.Model.Pack.ClothMeshes);
    f.Objects.Stage = &f.Stage;
    // The scene's palette animation is given values other than the initial ones, so the check
    // below can tell that loading the stage resets it.
    f.Objects.SceneClutAnimation.Active = 1;
    f.Objects.SceneClutAnimation.Link = 3;
    f.Objects.LoadStageSequences(f.Stage);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();

    EXPECT_EQ(f.Objects.SceneClutAnimation, FClutAnimation{});
    const FBattleObject& stage = SlotOf(f, StageObjectSlot);
    EXPECT_EQ(stage.ModelScale, f.Stage.Model.Pack.Header.ModelScale);
    EXPECT_EQ(stage.OwnsMotion, 0);
    EXPECT_EQ(stage.Started, 0);
    // Unscaled: the textures go to their own places.
    EXPECT_EQ(ArgsOf(f.Host.CallsOf(22)), UploadsOf(f.Stage.Model.Pack.Textures, std::nullopt));
    const std::vector<FStageBonePlace>& places = f.Stage.Model.BonePlaces;
    // Here too a root bone comes first, so the place at b - 1 belongs to bone b and the loop
    // starts at 1.
    ASSERT_EQ(stage.Skeleton.size(), places.size() + 1);
    for (std::size_t b = 1; b < stage.Skeleton.size(); ++b)
    {
        EXPECT_EQ(stage.Skeleton[b].Translation,
                  (FLongVector{places[b - 1].X, places[b - 1].Y, places[b - 1].Z}));
        EXPECT_EQ(stage.Skeleton[b].DrawKind, places[b - 1].DrawKind);
    }

    // The script table as the motion pack reader lays one out: entry 0 (the obstacles and scrolls, where a
    // pack's animation bank lies), then the sequences.
    const Support::FStageRecordPlaces written =
        Support::StageRecordPlaces(Support::MakeTestStageRecordSpec(1));
    ASSERT_EQ(f.Objects.MotionRecords.size(), 1u);
    const FGearMotionPack& archive = f.Objects.MotionRecords.back();
    EXPECT_EQ(stage.Motion, &archive);
    // The motion record takes the whole stage record, not only the archive part, so the positions
    // in the script table count from the record's first byte.
    EXPECT_EQ(archive.Bytes, f.Stage.Record.Bytes);
    EXPECT_EQ(archive.ScriptTablePosition, written.Archive);
    std::vector<std::uint32_t> table{written.Block};
    table.insert(table.end(), written.Sequences.begin(), written.Sequences.end());
    EXPECT_EQ(archive.ScriptTable, table);
    // Entry 0 of the table is no sequence, so sequence 1 is the table's third entry.
    EXPECT_EQ(archive.ScriptOffset(1), f.Stage.Record.Sequences.at(1));
    // Entry 0 lies where a motion pack has its animation bank, but in a stage record it is not
    // read as one, so the bank stays empty.
    EXPECT_TRUE(archive.Bank.empty());
    EXPECT_FALSE(archive.HasSoundEffects);
}

TEST(ObjectModels, TheStageArchiveNeedsFourBytesAtItsPosition)
{
    // With 4 bytes left the word at the archive's position ends exactly with the record; with 3 it
    // would run one byte past it.
    for (const std::uint32_t left : {3u, 4u})
    {
        SCOPED_TRACE(left);
        FBattleObjectsFixture f;
        // The position is changed in a copy, so the fixture's own stage keeps a readable archive.
        FBattleStageGraphics stage = f.Stage;
        MendClothQuads(stage.Model.Pack.ClothMeshes);
        Support::WriteStageU32(stage.Record.Bytes, FBattleStageRecord::ArchiveField,
                               static_cast<std::uint32_t>(stage.Record.Bytes.size() - left));
        f.Objects.LoadStageSequences(stage);
        EXPECT_EQ(f.Objects.Fault(),
                  left < 4 ? std::optional<std::string>(
                                 Fault("the stage record's sequence archive lies past the record"))
                           : std::nullopt);
        // The stage object is made even if its archive cannot be read. The fault then costs only
        // the motion record, which is not added.
        EXPECT_TRUE(f.Objects.IsInUse(StageObjectSlot));
        EXPECT_EQ(f.Objects.MotionRecords.size(), left < 4 ? 0u : 1u);
    }
}

TEST(ObjectModels, ReadOptionalTrailerWordNeedsTwentyTwoBytes)
{
    struct FCase
    {
        std::uint32_t Start;
        std::optional<std::uint16_t> Id;
    };
    FGearMotionPack motion;
    motion.Bytes = Support::PatternBytes(40, 8);
    // The id ends 22 bytes after the start: 18 + 22 = 40 just fits the 40 bytes and 19 + 22 = 41
    // does not. The last start would wrap to 6 if 22 were added in 32 bits, so it shows that the
    // range check does not wrap.
    const std::vector<FCase> cases = {
        {18, LoadU16Le(motion.Bytes.data() + 38)},
        {19, std::nullopt},
        {0xFFFFFFF0u, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        motion.SoundStart = c.Start;
        EXPECT_EQ(ReadOptionalTrailerWord(motion), c.Id) << c.Start;
    }
}

// The gear disc, a stage 0, a scene 3 of two model entries and a scene 4 whose image set does not read,
// and a file that the index lists with a size of 0.
struct FCatalogueDisc
{
    FCatalogueDisc()
    {
        // Tables is initialised before this body runs, and the disc is laid out from it. Readers
        // of this disc must be given the same tables.
        Support::FGameDiscBuilder builder = Support::MakeGearDisc(Tables, 1);
        Support::PlaceBattleStageGraphics(builder, 0,
                                          Support::BuildStageModelFile(Support::MakeTestStageModelSpec(2)),
                                          Support::BuildStageRecordFile(Support::MakeTestStageRecordSpec(2)));
        Support::SetBattleStageCountRecord(builder, -2);
        Support::FSceneGraphicsSpec scene;
        // The column byte fixes where the scene's textures go: the first entry starts at column (1
        // + 5) x 64 = 384 and the second at 448.
        scene.FirstColumnByte = 1;
        for (std::uint32_t i = 0; i < 2; ++i)
            scene.Entries.push_back(
                {.Data = Support::WriteGearMotionPack(Support::MakeTestGearMotionPackSpec(30 + i)),
                 .Images = Support::WriteGearModelPack(Support::MakeTestGearModelPackSpec(30 + i)),
                 .ModelFlag = 1});
        Support::PlaceBattleSceneGraphics(builder, 3, Support::BuildSceneGraphics(scene));
        Support::FSceneGraphicsSpec broken;
        FBytes set;
        AppendU32Le(set, 1000); // more images than a set holds
        broken.Entries.push_back({.Data = Support::PatternBytes(8, 1), .Images = set});
        Support::PlaceBattleSceneGraphics(builder, 4, Support::BuildSceneGraphics(broken));
        builder.AddIndexedFile(13, 101, Support::PatternBytes(3000, 4));
        builder.AddIndexedFile(13, 103, Support::PatternBytes(16, 4),
                               {.StartSector = std::nullopt, .RecordedSize = 0});
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
        EXPECT_TRUE(opened) << opened.ErrorText();
        Disc = std::make_unique<Support::FOpenedGameDisc>(std::move(opened).Value());
    }

    FBattleObjectTables Tables = Support::MakeTestBattleObjectTables(1);
    std::unique_ptr<Support::FOpenedGameDisc> Disc;
};

TEST(ObjectModels, ReadDiscFileReadsExactlyOrWholeSectorsAndRefusesEmptyFiles)
{
    struct FCase
    {
        std::int64_t File;
        bool Whole;
        std::optional<std::size_t> Size;
    };
    // A file of 3000 bytes covers two sectors of 2048, so reading whole sectors yields 4096 bytes.
    // File 103 is listed with a size of 0 and is refused in both ways, with the text used for a
    // file the disc lacks.
    const std::vector<FCase> cases = {
        {101, false, 3000}, {101, true, 4096}, {103, false, std::nullopt}, {103, true, std::nullopt}};
    const FCatalogueDisc disc;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.File << " " << c.Whole);
        TResult<FBytes> bytes = ReadDiscFile(disc.Disc->Disc, disc.Disc->Index, 13, c.File, c.Whole);
        if (c.Size)
        {
            ASSERT_TRUE(bytes) << bytes.ErrorText();
            EXPECT_EQ(bytes->size(), *c.Size);
        }
        else
        {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.ErrorText(), "the disc lacks file 103 of directory 13");
        }
    }
}

std::uint16_t TexelAt(const FVram& vram, std::uint32_t place)
{
    // The reverse of packing: the row is in the high half and the column in the low half. Row 448
    // and column 576 lead to texel 448 x 1024 + 576 = 459328.
    return vram.Texels[(place >> 16) * 1024 + (place & 0xFFFF)];
}

TEST(ObjectModels, ReadSceneImageSetsPlacesEachKindOfModel)
{
    const FCatalogueDisc disc;
    const std::array<std::array<std::int16_t, 4>, 3> gearPlaces{
        {{576, 0, 0, 0}, {640, 0, 0, 0}, {704, 0, 0, 0}}};
    const FIso9660& iso = disc.Disc->Disc;
    const FDiscFileIndex& index = disc.Disc->Index;
    // Reads the model directly with its own loader, so the expected texels do not come from the
    // function under test. Kind 2 takes two numbers, the special models one.
    const auto model = [&](std::int32_t kind, std::int32_t a, std::int32_t b) -> FBattleModel
    {
        TResult<FBattleModel> read =
            kind == 2 ? ReadGearVariant(iso, index, disc.Tables, a, b) : ReadSpecialModel(iso, index, a);
        EXPECT_TRUE(read) << read.ErrorText();
        return read ? std::move(read).Value() : FBattleModel{};
    };
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        std::int32_t A;
        // A function rather than a ready list, so the reading happens inside the loop and a
        // failure there is reported under the case's name.
        std::int32_t B;
        // The textures expected in the VRAM image and where.
        std::function<std::vector<std::pair<FModelTexture, std::optional<FModelPlacement>>>()> Expected;
    };
    const auto ofPack = [](const FGearModelPack& pack, const std::optional<FModelPlacement>& placement)
    {
        std::vector<std::pair<FModelTexture, std::optional<FModelPlacement>>> out;
        for (const FModelTexture& texture : pack.Textures)
            out.emplace_back(texture, placement);
        return out;
    };
    const std::vector<FCase> cases = {
        {"stage", 0, 0, 0,
         [&]
         {
             TResult<FBattleStageGraphics> stage = LoadBattleStageGraphics(iso, index, 0);
             return ofPack(stage->Model.Pack, std::nullopt);
         }},
        {"gear base model", 2, 0, 0,
         [&] {
             return ofPack(model(2, 0, 0).ModelPack, FModelPlacement{576, 0, 0, 448});
         }},
        {"gear texture swap", 2, 1, 2,
         [&]
         {
             FGearModelPack swap;
             // This variant brings textures but no pack of its own, so they are put into an empty
             // pack to go through the same helper.
             swap.Textures = model(2, 1, 2).Variant->Textures;
             return ofPack(swap, FModelPlacement{576, 0, 0, 448});
         }},
        {"gear variant with its own pack", 2, 1, 1,
         [&] {
             return ofPack(*model(2, 1, 1).Variant->ModelPack, FModelPlacement{576, 0, 0, 448});
         }},
        {"special model", 3, 1, 0,
         [&] {
             return ofPack(model(3, 1, 0).ModelPack, FModelPlacement{768, 256, 0, 475});
         }},
        {"scene entries", 1, 3, 0,
         [&]
         {
             TResult<FBattleSceneGraphics> scene = ReadBattleSceneGraphics(iso, index, 3);
             // Entry 1 is the second model of the scene; checking it rather than the first proves
             // that the column moves on from entry to entry.
             TResult<FBattleModel> second = ReadSceneModelEntry(*scene, 1);
             // Columns from (1 + 5) x 64, one model entry apart.
             return ofPack(second->ModelPack, FModelPlacement{448, 256, 0, 452});
         }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A fresh image for each case, so texels left by an earlier model cannot satisfy the
        // checks of a later one.
        FVram vram;
        TResult<std::vector<FTextureUse>> list =
            ReadSceneImageSets(iso, index, disc.Tables, gearPlaces, c.Kind, c.A, c.B, vram);
        ASSERT_TRUE(list) << list.ErrorText();
        // One texel per texture is compared, the first, at the texture's top left corner. That
        // shows that the texture was placed; at(0) throws if it has no texels.
        for (const auto& [texture, placement] : c.Expected())
            EXPECT_EQ(TexelAt(vram, texture.PackedPlace(placement)), texture.Texels.at(0));
    }

    FVram vram;
    // An unknown kind is no error: the call succeeds with an empty list.
    TResult<std::vector<FTextureUse>> none =
        ReadSceneImageSets(iso, index, disc.Tables, gearPlaces, 4, 0, 0, vram);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Scene 4 claims 1000 images in a set of four bytes, so it is refused with a message that
    // names the scene.
    TResult<std::vector<FTextureUse>> broken =
        ReadSceneImageSets(iso, index, disc.Tables, gearPlaces, 1, 4, 0, vram);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.ErrorText(), "scene 4's image sets run past its file");
    TResult<std::vector<FTextureUse>> missing =
        ReadSceneImageSets(iso, index, disc.Tables, gearPlaces, 3, 7, 0, vram);
    EXPECT_FALSE(missing);
}

} // namespace
} // namespace Varnoth
