// Gear performers' build: the five pairing records and their searches, the checks in their order with
// their texts, the follow, height and foot records, parts with and without a placement, the kept pieces
// and the limb ends of the red Varnoth's model.

#include "core/gear/GearPerformer.h"
#include "tests/support/gear/GearPairFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Returns a reference into the table, not a copy, because the tests compare record addresses with
// what the searches and the build return.
const FGearPairing& Pairing(std::size_t i)
{
    return GearPairings()[i];
}

// Positions of the records in GearPairings(). The names put the drawn gear first: P11Over3 has
// GearA 3, the performer, and GearB 11, the model drawn over it.
constexpr std::size_t P11Over3 = 0, P10Over2 = 1, P0Over0 = 2, P1Over1 = 3, P15Over15 = 4;
constexpr FModelPlacement Placement{640, 0, 0, 480};

// The performer built keeps a pointer to the pairing passed in, so that record must outlive the
// result. The two packs can still be compared with the result afterwards, as the pair is left
// intact.
TResult<FGearPerformer> Build(const FGearPairing& pairing, Support::FGearPair& pair,
                              std::optional<FModelPlacement> placement = Placement)
{
    return BuildGearPerformer(pairing, pair.PackA, pair.MotionA, pair.PackB, pair.MotionB, placement);
}

Support::FGearPair PairFor(const FGearPairing& pairing, const Support::FGearPairOptions& options = {})
{
    TResult<Support::FGearPair> pair = Support::MakeGearPair(pairing, options);
    // A fatal assertion cannot be used in a function that returns a value, so a failed fixture is
    // reported here and the function goes on to take the value.
    EXPECT_TRUE(pair) << pair.ErrorText();
    return std::move(pair).Value();
}

// Bones count from 1 and skeleton entries from 0, so bone 51 is entry 50 and bone 0 must not be
// passed. Only the low half, the part number, is replaced; the high half stays. Part 0xFFFF means
// that the bone has no piece.
void SetPart(FGearModelPack& pack, std::size_t bone, std::uint16_t part)
{
    std::uint32_t& entry = pack.Skeleton[bone - 1];
    entry = (entry & 0xFFFF0000u) | part;
}

// A copy of a pairing whose tables the test may change.
struct FEditedPairing
{
    // Record starts as a copy of the source, its tables included. Refresh then sets those tables
    // from this object's own vectors, so that edits leave the shared record alone.
    explicit FEditedPairing(const FGearPairing& from)
        : Follow(from.FollowTable.begin(), from.FollowTable.end()),
          Feet(from.FeetTable.begin(), from.FeetTable.end()),
          Kept(from.KeptBones.begin(), from.KeptBones.end()), Record(from)
    {
        Refresh();
    }
    // Declaring the copy constructor also leaves the type without a move, so Record stays at one
    // address and a performer's pointer to it holds while this object lives.
    FEditedPairing(const FEditedPairing&) = delete;
    // Must run after any change to the vectors and before Record is used. Replacing a vector's
    // contents, as with Kept = {48}, may change both its size and its storage.
    void Refresh()
    {
        Record.FollowTable = Follow;
        Record.FeetTable = Feet;
        Record.KeptBones = Kept;
    }

    std::vector<FBoneFollow> Follow;
    std::vector<FFootRig> Feet;
    std::vector<std::uint8_t> Kept;
    FGearPairing Record;
};

// Pins the table's values, then checks rules that hold between its fields, and last the searches
// and the limb end rigs. The counts matter because the build refuses skeletons of any other size.
TEST(GearPairingTest, RecordsHoldTheirBoneCountsAndAreSearchedInOrder)
{
    struct FRow
    {
        std::uint8_t A, B;
        std::int16_t Scene;
        std::uint64_t PerformerBones;
        std::size_t Follows, Feet, Kept;
        std::uint8_t OffsetMode, ScaleFeet;
    };
    // The two records that join different gears have scene -1, and those with a gear over itself
    // have a scene number. Bone counts include bone 0: 45 means bones 1 to 44, and a follow table
    // of 56 entries serves a drawn skeleton of 55.
    const FRow rows[] = {{3, 11, -1, 45, 56, 2, 0, 0, 0},
                         {2, 10, -1, 70, 60, 2, 16, 0, 0},
                         {0, 0, 74, 52, 62, 2, 0, 0, 1},
                         {1, 1, 74, 83, 62, 2, 0, 0, 0},
                         {15, 15, 70, 71, 37, 0, 0, 1, 0}};
    // Fatal, because the loop below indexes the table without a check.
    ASSERT_EQ(GearPairings().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
    {
        const FGearPairing& p = Pairing(i);
        const FRow& row = rows[i];
        EXPECT_EQ(p.GearA, row.A) << i;
        EXPECT_EQ(p.GearB, row.B) << i;
        EXPECT_EQ(p.Scene, row.Scene) << i;
        EXPECT_EQ(p.SceneEntry, 0) << i;
        EXPECT_EQ(p.PerformerBones, row.PerformerBones) << i;
        EXPECT_EQ(p.FollowTable.size(), row.Follows) << i;
        EXPECT_EQ(p.FeetTable.size(), row.Feet) << i;
        EXPECT_EQ(p.KeptBones.size(), row.Kept) << i;
        EXPECT_EQ(p.OffsetMode, row.OffsetMode) << i;
        EXPECT_EQ(p.ScaleFeet, row.ScaleFeet) << i;
        // Every bone the tables name is one of the two skeletons'.
        for (std::size_t j = 1; j < p.FollowTable.size(); ++j)
        {
            // Entry 0, the root's, is left out because the build does not read it. From entry 1
            // on, bone 0 is no valid target.
            EXPECT_GE(p.FollowTable[j].Bone, 1) << i << " " << j;
            EXPECT_LT(p.FollowTable[j].Bone, p.PerformerBones) << i << " " << j;
            // Only the upper end is checked here, since an AltBone of 0 means that the entry has
            // no alternative.
            EXPECT_LT(p.FollowTable[j].AltBone, p.PerformerBones) << i << " " << j;
        }
        for (const FFootRig& foot : p.FeetTable)
        {
            // These four are bones of the drawn model, so they are held against the follow table's
            // size and not against PerformerBones.
            for (const std::uint8_t bone : {foot.Hip, foot.Knee, foot.Ankle, foot.Sole})
                EXPECT_LT(bone, p.FollowTable.size()) << i;
            EXPECT_LT(foot.Hip, foot.Knee);
            EXPECT_LT(foot.Knee, foot.Ankle);
            // The first bone in each list is the joint the segment hangs from: the hip for the
            // thigh, the knee for the shin and the performer's ankle for its soles.
            EXPECT_EQ(foot.ThighBones[0], foot.Hip);
            EXPECT_EQ(foot.ShinBones[0], foot.Knee);
            EXPECT_EQ(foot.PerformerSoles[0], foot.PerformerAnkle);
        }
    }
    // The entries with an alternative, and the one that is always hidden.
    const auto alternatives = [](const FGearPairing& p)
    {
        // Each string reads entry:bone/alternative, with a star when the entry is hidden.
        // "46:23/24*" is entry 46, which follows bone 23 or 24 and is never shown.
        std::vector<std::string> found;
        for (std::size_t j = 0; j < p.FollowTable.size(); ++j)
            if (p.FollowTable[j].AltBone != 0 || p.FollowTable[j].Hidden != 0)
                found.push_back(std::to_string(j) + ":" + std::to_string(p.FollowTable[j].Bone) + "/" +
                                std::to_string(p.FollowTable[j].AltBone) +
                                (p.FollowTable[j].Hidden != 0 ? "*" : ""));
        return found;
    };
    EXPECT_EQ(alternatives(Pairing(P11Over3)),
              (std::vector<std::string>{"12:23/24", "13:23/24", "46:23/24*"}));
    EXPECT_TRUE(alternatives(Pairing(P10Over2)).empty());
    EXPECT_EQ(alternatives(Pairing(P0Over0)), (std::vector<std::string>{"11:30/29", "19:23/24"}));
    EXPECT_EQ(alternatives(Pairing(P1Over1)), (std::vector<std::string>{"11:12/11", "19:20/21"}));
    EXPECT_TRUE(alternatives(Pairing(P15Over15)).empty());
    EXPECT_EQ(
        std::vector<std::uint8_t>(Pairing(P10Over2).KeptBones.begin(), Pairing(P10Over2).KeptBones.end()),
        (std::vector<std::uint8_t>{48, 49, 50, 51, 52, 53, 54, 55, 57, 59, 63, 64, 65, 66, 67, 68}));

    struct FFind
    {
        std::int32_t A, B;
        const FGearPairing* Pair;
        const FGearPairing* Single;
    };
    // Only the low byte of a number counts: 0x7003 gives 3, -245 is -256 + 11 and gives 11, and
    // 0x10F gives 15. The order of the two gears matters too, as 11 and 3 find nothing where 3 and
    // 11 find the first record.
    const FFind finds[] = {
        {3, 11, &Pairing(P11Over3), nullptr},
        {0x7003, -245, &Pairing(P11Over3), nullptr}, // low bytes 3 and 11
        {2, 10, &Pairing(P10Over2), nullptr},
        {11, 3, nullptr, nullptr},
        {0, 0, nullptr, &Pairing(P0Over0)}, // the single records are not paired
        {1, 1, nullptr, &Pairing(P1Over1)},
        {0x10F, 15, nullptr, &Pairing(P15Over15)},
        {10, 10, nullptr, nullptr},
    };
    for (const FFind& find : finds)
    {
        // Compares addresses, so a search has to return the table's own record and not an equal
        // one.
        EXPECT_EQ(FindGearPairing(find.A, find.B), find.Pair) << find.A << " " << find.B;
        EXPECT_EQ(FindSingleGearPairing(find.A), find.Single) << find.A;
    }

    ASSERT_EQ(LimbEndRigs().size(), 8u);
    for (const FLimbEndRig& rig : LimbEndRigs())
    {
        // 62 is the follow table's size in both pairings of scene 74, the ones that get limb ends,
        // so both bones must lie within that drawn skeleton.
        EXPECT_LT(rig.BoneA, 62);
        EXPECT_LT(rig.BoneB, 62);
        // The fixture's pieces have this many vertices. A rig naming a later one would make the
        // builds of scene 74 fail below.
        for (const std::uint8_t v : rig.VerticesA)
            EXPECT_LT(v, Support::GearPairPieceVertices);
        for (const std::uint8_t v : rig.VerticesB)
            EXPECT_LT(v, Support::GearPairPieceVertices);
    }
}

// Builds each record with a matching pair and a placement, and checks what differs between
// records: limb ends by scene, height by offset mode, and kept pieces by the kept bones.
TEST(GearPerformerTest, EveryPairingBuildsFromModelsOfItsCounts)
{
    for (std::size_t i = 0; i < 5; ++i)
    {
        const FGearPairing& pairing = Pairing(i);
        Support::FGearPair pair = PairFor(pairing);
        TResult<FGearPerformer> built = Build(pairing, pair);
        ASSERT_TRUE(built) << i << ": " << built.ErrorText();
        const FGearPerformer& p = *built;
        EXPECT_EQ(p.Pairing, &pairing);
        EXPECT_EQ(p.PerformerSkeleton, pair.PackA.Skeleton);
        ASSERT_NE(p.Pack, nullptr);
        // The performer holds the drawn pack through a shared pointer. Equality by value after the
        // build shows that the caller's pack B was not emptied.
        EXPECT_EQ(*p.Pack, pair.PackB);
        EXPECT_EQ(&p.DrawnPack(), p.Pack.get());
        EXPECT_EQ(p.Follows.size(), pairing.FollowTable.size());
        EXPECT_EQ(p.Feet.size(), pairing.FeetTable.size());
        EXPECT_EQ(p.LimbEnds.size(), pairing.Scene == 74 ? 8u : 0u) << i;
        // A piece on every drawn bone.
        ASSERT_EQ(p.PartInstances.size(), pair.PackB.Skeleton.size());
        EXPECT_EQ(p.PartInstances[0].Bone, 1);
        EXPECT_EQ(&p.DrawnParts(), &p.PartInstances);
        EXPECT_NE(p.SharedTextureRecords(), nullptr);
        // The rest offsets: every drawn bone's translation in its record.
        EXPECT_EQ(p.Follows[1].LocalOffset, (FVector3{0.0, -150.0, 0.0}));
        // The fixture's roots stand at -150 for the drawn model and -100 for the performer. The
        // other records turn this into a ratio, 150 / 100 = 1.5; this one has OffsetMode 1 and
        // takes the difference with a ratio of 1.
        if (i == P15Over15)
        {
            EXPECT_EQ(p.HeightRatio, 1.0);
            EXPECT_EQ(p.HeightOffset, -50.0); // -150 - -100
        }
        else
        {
            EXPECT_EQ(p.HeightRatio, 1.5);
            EXPECT_EQ(p.HeightOffset, 0.0);
        }
        const bool kept = i == P10Over2;
        EXPECT_EQ(p.KeptTextures.empty(), !kept);
        std::vector<std::uint16_t> keptBones;
        for (const FModelLitPart& instance : p.KeptInstances)
            keptBones.push_back(instance.Bone);
        // The order is checked as well as the set: instances come in the order of KeptBones. For
        // records without kept bones both lists are empty.
        EXPECT_EQ(keptBones, std::vector<std::uint16_t>(pairing.KeptBones.begin(), pairing.KeptBones.end()));
        if (kept)
        {
            EXPECT_EQ(p.KeptTextures, pair.PackA.Textures);
            // The kept textures go 512 further along the second axis than the given placement: 0
            // becomes 512 and 480 becomes 992, while the first and third values stay.
            EXPECT_EQ(p.KeptPlacement, (FModelPlacement{640, 512, 0, 992}));
        }
        // Copies share the pack and the records.
        const FGearPerformer copy = p;
        // Equal pointers mean that a copy of a performer shares its pack and texture records and
        // does not duplicate them.
        EXPECT_EQ(copy.Pack, p.Pack);
        EXPECT_EQ(copy.TextureRecords, p.TextureRecords);
    }
}

// The count check has to come first, because the later checks index the skeletons by bone numbers
// that are only valid for the expected sizes. One entry more is refused just as one fewer is.
TEST(GearPerformerTest, SkeletonCountsOffByOneAreRefusedWhateverElseIsWrong)
{
    const std::function<void(FGearModelPack&)> longer = [](FGearModelPack& pack)
    { pack.Skeleton.push_back(Support::GearSkeletonEntry(0, GearNoParent)); };
    const std::function<void(FGearModelPack&)> shorter = [](FGearModelPack& pack)
    { pack.Skeleton.pop_back(); };
    for (std::size_t i = 0; i < 5; ++i)
        for (int side = 0; side < 2; ++side)
            for (const auto* change : {&longer, &shorter})
            {
                const FGearPairing& pairing = Pairing(i);
                Support::FGearPair pair = PairFor(pairing);
                (*change)(side == 0 ? pair.PackA : pair.PackB);
                // A foot without a piece and a motion pack without a rest record are found later.
                SetPart(pair.PackA, 1, 0xFFFF);
                // Together with the performer's missing piece and the cleared bank, this plants
                // faults that other checks would report. The expected text appears only if the
                // counts are checked before them.
                SetPart(pair.PackB, 1, 0xFFFF);
                pair.MotionA.Bank.clear();
                EXPECT_EQ(Build(pairing, pair).ErrorText(),
                          "gear " + std::to_string(pairing.GearB) + " over gear " +
                              std::to_string(pairing.GearA) +
                              ": the skeletons are not the ones the pairing was drawn up for")
                    << i << " " << side;
            }
}

// Breaks one thing at a time to pin each text, then two or three at once to pin the order: follow
// entries, kept bones, the texture flag, feet, and then the rest pose. The skeleton counts,
// checked before all of these, have their own test.
TEST(GearPerformerTest, ChecksRunInTheirOrderWithTheirTexts)
{
    struct FCase
    {
        const char* Name;
        std::size_t Pairing;
        // Gets both the editable pairing and the model pair, as a fault may lie in the tables or
        // in the files.
        std::function<void(FEditedPairing&, Support::FGearPair&)> Break;
        std::string Error; // empty: it builds
    };
    // Texts of the pairing's own checks start with "gear B over gear A", while a rest pose that
    // cannot be read passes on the pose track's text without that label. Cases with an empty text
    // mark what the build tolerates, such as the texture flag when no bone is kept.
    const FCase cases[] = {
        {"a follow entry past the performer", P11Over3,
         [](FEditedPairing& e, Support::FGearPair&) { e.Follow[5].Bone = 45; },
         "gear 11 over gear 3: bone 5 follows a bone the performer lacks"},
        {"a follow entry of no bone", P11Over3,
         [](FEditedPairing& e, Support::FGearPair&) { e.Follow[7].Bone = 0; },
         "gear 11 over gear 3: bone 7 follows a bone the performer lacks"},
        {"an alternative past the performer", P0Over0,
         [](FEditedPairing& e, Support::FGearPair&) { e.Follow[19].AltBone = 52; },
         "gear 0 over gear 0: bone 19 follows a bone the performer lacks"},
        {"the first bad entry is named", P11Over3,
         [](FEditedPairing& e, Support::FGearPair&)
         {
             // The later entry is broken first and with a different fault, yet entry 9 is the one
             // named: the table is walked upwards and the walk stops at the first bad entry.
             e.Follow[30].Bone = 0;
             e.Follow[9].AltBone = 200;
         },
         "gear 11 over gear 3: bone 9 follows a bone the performer lacks"},
        {"root entry is not read", P11Over3,
         [](FEditedPairing& e, Support::FGearPair&) {
             e.Follow[0] = {200, 200, 1};
         },
         ""},
        {"a kept bone without a piece", P10Over2,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackA, 51, 0xFFFF); },
         "gear 10 over gear 2: the performer's bone 51 has no piece to keep"},
        {"a kept bone 0", P10Over2, [](FEditedPairing& e, Support::FGearPair&) { e.Kept[3] = 0; },
         "gear 10 over gear 2: the performer's bone 0 has no piece to keep"},
        {"a kept bone past the performer", P10Over2,
         [](FEditedPairing& e, Support::FGearPair&) { e.Kept[0] = 70; },
         "gear 10 over gear 2: the performer's bone 70 has no piece to keep"},
        {"textures at the file's places with kept bones", P10Over2,
         [](FEditedPairing&, Support::FGearPair& pair)
         { pair.PackA.Header.Flags |= GearModelFlags::OwnTexturePlaces; },
         "gear 10 over gear 2: the performer's textures go where its file says, not into the port's rows"},
        {"textures at the file's places without kept bones", P11Over3,
         [](FEditedPairing&, Support::FGearPair& pair)
         { pair.PackA.Header.Flags |= GearModelFlags::OwnTexturePlaces; },
         ""},
        {"other flags with kept bones", P10Over2,
         [](FEditedPairing&, Support::FGearPair& pair)
         { pair.PackA.Header.Flags = ~GearModelFlags::OwnTexturePlaces; },
         ""},
        {"a drawn sole without a piece", P11Over3,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackB, 55, 0xFFFF); },
         "gear 11 over gear 3: a foot has no piece to stand on"},
        {"a performer sole without a piece", P1Over1,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackA, 58, 0xFFFF); },
         "gear 1 over gear 1: a foot has no piece to stand on"},
        {"a follow entry before a kept bone and a foot", P10Over2,
         [](FEditedPairing& e, Support::FGearPair& pair)
         {
             // Three faults at once. 70 equals the performer's bone count and so is one past its
             // last bone, and this is reported before the kept bone and the foot.
             e.Follow[3].Bone = 70;
             e.Kept[0] = 0;
             SetPart(pair.PackB, 34, 0xFFFF);
         },
         "gear 10 over gear 2: bone 3 follows a bone the performer lacks"},
        {"a kept bone before the flag", P10Over2,
         [](FEditedPairing& e, Support::FGearPair& pair)
         {
             // Kept bones are checked before the texture flag, so the flag set next to it goes
             // unreported.
             e.Kept[1] = 0;
             pair.PackA.Header.Flags = GearModelFlags::OwnTexturePlaces;
         },
         "gear 10 over gear 2: the performer's bone 0 has no piece to keep"},
        {"the flag before a foot", P10Over2,
         [](FEditedPairing&, Support::FGearPair& pair)
         {
             pair.PackA.Header.Flags = GearModelFlags::OwnTexturePlaces;
             SetPart(pair.PackB, 40, 0xFFFF);
         },
         "gear 10 over gear 2: the performer's textures go where its file says, not into the port's rows"},
        {"a foot before the rest pose", P0Over0,
         [](FEditedPairing&, Support::FGearPair& pair)
         {
             // The missing foot piece is reported although the performer's bank is empty too, so
             // feet are checked before the rest pose is read.
             SetPart(pair.PackB, 43, 0xFFFF);
             pair.MotionA.Bank.clear();
         },
         "gear 0 over gear 0: a foot has no piece to stand on"},
        {"the performer's rest pose", P11Over3,
         [](FEditedPairing&, Support::FGearPair& pair) { pair.MotionA.Bank.clear(); },
         "a gear's pose track: record 0 is past the pack's bank"},
        {"the drawn model's rest pose", P15Over15,
         [](FEditedPairing&, Support::FGearPair& pair) { pair.MotionB.Bank.clear(); },
         "a gear's pose track: record 0 is past the pack's bank"},
        {"a drawn part the model lacks", P11Over3,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackB, 3, 999); },
         "gear 11 over gear 3's parts: bone 3's part 999: the model has no such part"},
        {"a performer part the model lacks", P10Over2,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackA, 4, 999); },
         "gear 10 over gear 2's own pieces: bone 4's part 999: the model has no such part"},
        {"a performer part the model lacks without kept bones", P11Over3,
         [](FEditedPairing&, Support::FGearPair& pair) { SetPart(pair.PackA, 4, 999); }, ""},
    };
    for (const FCase& c : cases)
    {
        FEditedPairing edited(Pairing(c.Pairing));
        // The pair is made from the unedited pairing, so the models fit the real tables and only
        // the case's own change can make them disagree.
        Support::FGearPair pair = PairFor(Pairing(c.Pairing));
        c.Break(edited, pair);
        // Without this the record would not be sure to reflect the edits made to the vectors.
        edited.Refresh();
        TResult<FGearPerformer> built = Build(edited.Record, pair);
        if (c.Error.empty())
            EXPECT_TRUE(built) << c.Name << ": " << built.ErrorText();
        else
            EXPECT_EQ(built.ErrorText(), c.Error) << c.Name;
    }
}

TEST(GearPerformerTest, WithoutAPlacementThereAreNoPartsTexturesOrKeptPieces)
{
    // The one record with kept bones, so that an empty kept list below comes from the missing
    // placement and not from the pairing.
    const FGearPairing& pairing = Pairing(P10Over2);
    Support::FGearPair pair = PairFor(pairing);
    // Neither the parts nor the performer's own pieces are looked at.
    SetPart(pair.PackB, 3, 999);
    // With a placement, either of these part numbers fails the build, as the cases above show.
    // That it succeeds here proves the pieces were not resolved.
    SetPart(pair.PackA, 4, 999);
    TResult<FGearPerformer> built = Build(pairing, pair, std::nullopt);
    ASSERT_TRUE(built) << built.ErrorText();
    EXPECT_EQ(built->Follows.size(), 60u);
    EXPECT_EQ(built->Feet.size(), 2u);
    EXPECT_TRUE(built->PartInstances.empty());
    EXPECT_EQ(built->TextureRecords, nullptr);
    EXPECT_TRUE(built->KeptInstances.empty());
    EXPECT_TRUE(built->KeptTextures.empty());
    EXPECT_EQ(built->KeptPlacement, FModelPlacement{});
    // The drawn pack is still there, so the frame geometry can be built without anything to draw.
    ASSERT_NE(built->Pack, nullptr);
}

TEST(GearPerformerTest, TheHiddenEntryWithAnAlternativeBuildsBothFollowRotations)
{
    // Performer bones 23 and 24 at rest turned an eighth of a turn about z and about y.
    const FGearPairing& pairing = Pairing(P11Over3);
    // A full turn is 4096 units, so 512 is an eighth, 45 degrees. The two bones turn about
    // different axes so that the two follow rotations cannot be mistaken for each other.
    Support::FGearPair pair = PairFor(pairing, {.TurnedA = {{23, {0, 0, 512}}, {24, {0, 512, 0}}}});
    TResult<FGearPerformer> built = Build(pairing, pair, std::nullopt);
    ASSERT_TRUE(built) << built.ErrorText();
    // Sine and cosine of 45 degrees are the same number, so one value fills both matrices.
    const double h = std::sqrt(0.5);
    // The drawn bone rests unturned: seen from each performer bone it is that bone's rest turned back (to
    // the 4.12 precision the rest record was read at).
    const FMatrix3 fromZ{h, h, 0, -h, h, 0, 0, 0, 1};
    const FMatrix3 fromY{h, 0, -h, 0, 1, 0, h, 0, h};
    for (const std::size_t drawn : {12u, 13u, 46u})
        for (std::size_t k = 0; k < 9; ++k)
        {
            // The tolerance allows for rounding to 1/4096: half a step is about 1.2e-4, which lies
            // within 2e-4.
            EXPECT_NEAR(built->Follows[drawn].FollowRotation[k], fromZ[k], 2e-4) << drawn << " " << k;
            EXPECT_NEAR(built->Follows[drawn].AltFollowRotation[k], fromY[k], 2e-4) << drawn << " " << k;
        }
    // Elsewhere the copy of the one rotation.
    EXPECT_EQ(built->Follows[11].AltFollowRotation, built->Follows[11].FollowRotation);

    // Bone 46 stays hidden whichever of the two is shown; 12 is shown while either is.
    for (int shown = 0; shown < 4; ++shown)
    {
        FSkeleton performer;
        BuildSkeleton(pair.PackA.Skeleton, performer);
        // The two low bits of the counter show or hide bones 23 and 24 on their own, so the four
        // passes cover all combinations.
        performer[23].Shown = shown & 1;
        performer[24].Shown = (shown >> 1) & 1;
        // The performer's matrices are composed before the drawn skeleton is built from it, and
        // after the flags are set.
        ComposeSkeletonMatrices(performer, 4096);
        FSkeleton drawn;
        built->BuildFrameGeometry(performer, drawn);
        // 56 is the pairing's follow table size with slot 0 counted, so bone numbers index the
        // skeleton directly. The check is fatal because entry 46 is read next.
        ASSERT_EQ(drawn.size(), 56u);
        EXPECT_EQ(drawn[46].Shown, 0) << shown;
        // Only pass 0, with both bones hidden, hides entry 12.
        EXPECT_EQ(drawn[12].Shown, shown != 0 ? 1 : 0) << shown;
        EXPECT_EQ(drawn[11].Shown, 1) << shown;
    }
}

TEST(GearPerformerTest, HeightsAndFeetFollowTheOffsetAndScaleModes)
{
    struct FCase
    {
        std::size_t Pairing;
        std::int16_t HeightA;
        double Ratio, Offset, FootScale;
    };
    // HeightA 0 would divide by zero in 150 / 0, so the ratio falls back to 1, and so does the
    // foot scale. The offset mode needs no such case: -150 - 0 gives -150.
    const FCase cases[] = {
        {P0Over0, 100, 1.5, 0.0, 1.5},     // the feet scaled by the heights
        {P1Over1, 100, 1.5, 0.0, 1.0},     // not scaled
        {P15Over15, 100, 1.0, -50.0, 1.0}, // lifted by the roots' difference, no feet
        {P11Over3, 0, 1.0, 0.0, 1.0},      // a performer whose bone 1 stands at height 0
        {P0Over0, 0, 1.0, 0.0, 1.0},       {P15Over15, 0, 1.0, -150.0, 1.0},
    };
    for (const FCase& c : cases)
    {
        const FGearPairing& pairing = Pairing(c.Pairing);
        // Only the performer's root height changes. The drawn root stays 150 high, which is where
        // 150 / 100 = 1.5 comes from.
        Support::FGearPair pair = PairFor(pairing, {.HeightA = c.HeightA});
        TResult<FGearPerformer> built = Build(pairing, pair, std::nullopt);
        ASSERT_TRUE(built) << built.ErrorText();
        EXPECT_EQ(built->HeightRatio, c.Ratio) << c.Pairing << " " << c.HeightA;
        EXPECT_EQ(built->HeightOffset, c.Offset) << c.Pairing << " " << c.HeightA;
        EXPECT_EQ(built->FootScale, c.FootScale) << c.Pairing << " " << c.HeightA;
        ASSERT_EQ(built->Feet.size(), pairing.FeetTable.size());
        // Does not run for P15Over15, whose feet table is empty.
        for (std::size_t f = 0; f < built->Feet.size(); ++f)
        {
            const FFootRecord& foot = built->Feet[f];
            // The first foot stands 20 to one side and the second 20 to the other. With a scale of
            // 1.5 the first rest offset is 20 - 30 = -10 and the second -20 + 30 = 10; with a
            // scale of 1 both are 0.
            const double side = f == 0 ? 20.0 : -20.0;
            const double s = c.FootScale;
            // Both ankles rest on the ground at their side; the drawn leg is 150 long.
            EXPECT_EQ(foot.RestOffset, (FVector3{side - s * side, 0.0, 0.0}));
            EXPECT_EQ(foot.PerformerAnkleRest, IdentityMatrix3);
            EXPECT_EQ(foot.LegReach, 150.0);
            // Every piece reaches 46 below its bone.
            EXPECT_EQ(foot.SoleLift, 46.0 - s * 46.0);
            EXPECT_EQ(foot.SolePoints.size(), Support::GearPairPieceVertices);
            EXPECT_EQ(foot.PerformerSolePoints[1].size(), Support::GearPairPieceVertices);
        }
    }
}

TEST(GearPerformerTest, PieceVerticesOfABoneAndOfNone)
{
    Support::FGearPair pair = PairFor(Pairing(P15Over15));
    const std::vector<FVector3> points = PieceVertices(pair.PackA, 3);
    ASSERT_EQ(points.size(), Support::GearPairPieceVertices);
    // Vertex v of a fixture piece lies at (v, 2v, -v), so vertex 5 is at (5, 10, -5). The limb end
    // test relies on the same pattern.
    EXPECT_EQ(points[5], (FVector3{5.0, 10.0, -5.0}));
    SetPart(pair.PackA, 3, 0xFFFF);
    EXPECT_TRUE(PieceVertices(pair.PackA, 3).empty());
    // No bone gives an empty list and not a failure, at both ends: bone 0 has no skeleton entry,
    // and 71 is one past the 70 entries of this performer.
    EXPECT_TRUE(PieceVertices(pair.PackA, 0).empty());
    EXPECT_TRUE(PieceVertices(pair.PackA, 71).empty());
}

TEST(GearPerformerTest, KeptPiecesAreThoseOfTheKeptBonesOnly)
{
    // A performer whose bone 304 (= 48 + 256) has a piece: no instance is kept for it.
    FEditedPairing edited(Pairing(P10Over2));
    // Kept bones are bytes, so a comparison that cut a skeleton's bone number to a byte would take
    // 304 for 48.
    edited.Kept = {48};
    edited.Refresh();
    Support::FGearPair pair = PairFor(Pairing(P10Over2));
    // Fills the skeleton up to 304 entries with bones that have no piece and no parent, so that
    // bone 304 is the only added bone with a piece.
    while (pair.PackA.Skeleton.size() < 304)
        pair.PackA.Skeleton.push_back(Support::GearSkeletonEntry(-1, GearNoParent));
    pair.PackA.Skeleton[303] = Support::GearSkeletonEntry(2, GearNoParent);
    FGearPerformer performer;
    std::vector<FTextureUse> records(1);
    // Called directly, because the whole build would refuse a skeleton of this length before it
    // came to the kept pieces.
    const FOptionalError error =
        BuildKeptPieces(performer, edited.Record, pair.PackA, {10, 20, 30, 40}, records);
    ASSERT_FALSE(error) << error->What();
    ASSERT_EQ(performer.KeptInstances.size(), 1u);
    EXPECT_EQ(performer.KeptInstances[0].Bone, 48);
    // 20 + 512 = 532 and 40 + 512 = 552, so the shift is added to the placement given and is not a
    // fixed row.
    EXPECT_EQ(performer.KeptPlacement, (FModelPlacement{10, 532, 30, 552}));
    EXPECT_GE(records.size(), 1u); // appended after what was there
}

TEST(GearPerformerTest, LimbEndsOfTheRedVarnoth)
{
    // A scene 74 pairing, since the others get no limb ends.
    const FGearPairing& pairing = Pairing(P0Over0);
    Support::FGearPair pair = PairFor(pairing);
    // Bones 9 and 10 below bone 8, and 11 below 10: all of them move with fix-up 1.
    for (const auto& [bone, parent] : {std::pair{9, 8}, std::pair{10, 9}, std::pair{11, 10}})
        pair.PackB.Skeleton[bone - 1] = Support::GearSkeletonEntry(static_cast<std::int16_t>(bone - 1),
                                                                   static_cast<std::uint16_t>(parent - 1));
    TResult<FGearPerformer> built = Build(pairing, pair, std::nullopt);
    ASSERT_TRUE(built) << built.ErrorText();
    // Fatal, because entries up to 7 are read below.
    ASSERT_EQ(built->LimbEnds.size(), 8u);
    const FLimbEndFixup& first = built->LimbEnds[0];
    EXPECT_EQ(first.BoneA, 12);
    EXPECT_EQ(first.BoneB, 45);
    // Vertices 13-16 of (v, 2v, -v) centre on 14.5 and lie 1.5 x sqrt(6) from it; 5-9 on 7, 2 x sqrt(6).
    EXPECT_EQ(first.CentreA, (FVector3{14.5, 29.0, -14.5}));
    EXPECT_EQ(first.CentreB, (FVector3{7.0, 14.0, -7.0}));
    // Vertices 13 and 16 are 1.5 steps from the centre at 14.5, and a step of (1, 2, -1) is
    // sqrt(6) long. The expected radius is that of the first piece here, not the 2 * sqrt(6) of
    // the second.
    EXPECT_DOUBLE_EQ(first.Radius, 1.5 * std::sqrt(6.0));
    // Positive y points down, which fits the negative heights of the roots.
    EXPECT_EQ(first.DownA, (FVector3{0.0, 1.0, 0.0}));
    EXPECT_EQ(first.DownB, (FVector3{0.0, 1.0, 0.0}));
    EXPECT_EQ(first.Reverse, 0);
    // A moved bone brings everything below it, not just its direct children: 9 hangs from 8, 10
    // from 9 and 11 from 10. The next fix-up starts one bone lower, at 9, and so leaves out bone
    // 8.
    EXPECT_EQ(first.MovedBones, (std::vector<std::uint8_t>{8, 9, 10, 11}));
    EXPECT_EQ(built->LimbEnds[1].MovedBones, (std::vector<std::uint8_t>{9, 10, 11}));
    EXPECT_EQ(built->LimbEnds[6].BoneA, 56);
    EXPECT_EQ(built->LimbEnds[6].Reverse, 1);
    EXPECT_EQ(built->LimbEnds[6].MovedBones, (std::vector<std::uint8_t>{56}));
    EXPECT_EQ(built->LimbEnds[7].BoneB, 41);

    // A missing piece or vertex fails the build once all eight were tried, without the pairing's label.
    const std::function<void(Support::FGearPair&)> breaks[] = {
        [](Support::FGearPair& p) { SetPart(p.PackB, 12, 0xFFFF); },
        [](Support::FGearPair& p) { p.PackB.Parts[44].Vertices.resize(9); },  // bone 45 needs vertex 9
        [](Support::FGearPair& p) { p.PackB.Parts[40].Vertices.resize(21); }, // bone 41 needs 21
    };
    // Each break hits a different need: bone 12 has no piece at all, bone 45 keeps vertices 0 to 8
    // and lacks 9, and bone 41 keeps 0 to 20 and lacks 21. All three give the same text.
    for (const auto& breakIt : breaks)
    {
        // A fresh pair for each pass, so that the breaks do not add up.
        Support::FGearPair broken = PairFor(pairing);
        breakIt(broken);
        EXPECT_EQ(Build(pairing, broken, std::nullopt).ErrorText(),
                  "the red Varnoth's model lacks a limb end");
    }
    // The same pieces do not matter to a pairing drawn from another model.
    Support::FGearPair other = PairFor(Pairing(P15Over15));
    // Part 11 is bone 12's piece, cut to two vertices. This pairing has scene 70 and builds no
    // limb ends, so nothing asks for the missing ones.
    other.PackB.Parts[11].Vertices.resize(2);
    EXPECT_TRUE(Build(Pairing(P15Over15), other, std::nullopt));
}

TEST(GearPerformerTest, FixedTransformsRoundHalfAwayAndClamp)
{
    // Matrix elements are scaled by 4096 and then rounded: 0.5 / 4096 becomes 0.5 and rounds to 1,
    // and -1.25 / 4096 rounds to -1. 8.0 becomes 32768, one too many for 16 bits, and is clamped
    // to 32767, while -8.0 fits exactly as -32768. Not a number becomes 0.
    const FMatrix3 rotation{0.5 / 4096, -0.5 / 4096, 1.0, 8.0, -8.0, 9.5, std::nan(""), -1.25 / 4096, 0.0};
    // The translation is rounded without scaling, so 2.5 gives 3 and -2.5 gives -3, and 1e300 is
    // clamped to the largest 32-bit value.
    const FFixedTransform t = ToFixedTransform(rotation, {2.5, -2.5, 1e300});
    EXPECT_EQ(t.Matrix, (std::array<std::int16_t, 9>{1, -1, 4096, 32767, -32768, 32767, 0, -1, 0}));
    EXPECT_EQ(t.Translation, (FLongVector{3, -3, 2147483647}));
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    EXPECT_EQ(ToFixedTransform(IdentityMatrix3, {std::nan(""), -1e300, 0.49}).Translation,
              (FLongVector{0, -2147483647 - 1, 0}));

    const FMatrix3 a{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // This matrix moves columns, which makes the order of the factors visible: a times b turns the
    // row 1, 2, 3 into 3, 1, 2, whereas b times a would reorder the rows of a.
    const FMatrix3 b{0, 1, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(MultiplyMatrix3(a, b), (FMatrix3{3, 1, 2, 6, 4, 5, 9, 7, 8}));
    EXPECT_EQ(TransposeMatrix3(a), (FMatrix3{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

} // namespace
} // namespace Varnoth
