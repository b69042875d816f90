// The field's gear actors over a fixture disc of gear models and the Battle program's paired gears: the
// gear counts a save state can bring, the set loaded at an entry and after a movie (texture places, base
// scales, lighting, failures that leave the set half filled), the paired performers of maps 293 and 296,
// the point lights in their 16- and 32-bit wraps, the six steps of a gear actor's drawing, the tick's
// step, the replay after a battle and the field's interface over the set.

#include "core/fielddraw/FieldGearModels.h"

#include "core/field/FieldLocation.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/gear/FieldGearDisc.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The disc's loader that notes each paired load before making it.
class FRecordingGearSource final : public FFieldGearSource
{
  public:
    using FFieldGearSource::FFieldGearSource;

    // Two calls are equal only when the kind, both gears and the whole placement match, so an
    // expected call has to carry the place its slot was given.
    struct FCall
    {
        std::string Kind;
        std::int32_t A = 0;
        std::int32_t B = 0;
        FModelPlacement Place;
        friend bool operator==(const FCall&, const FCall&) = default;
    };

    // The call is noted before the disc's loader runs, so it stays in the list even when the
    // loader returns no performer. A self-paired load notes its one gear as both A and B.
    std::shared_ptr<const FGearPerformer> LoadSelfPairedModel(std::int32_t gear,
                                                              const FModelPlacement& place) override
    {
        Calls.push_back({"self", gear, gear, place});
        return FFieldGearSource::LoadSelfPairedModel(gear, place);
    }
    std::shared_ptr<const FGearPerformer> LoadPairedModel(std::int32_t gearA, std::int32_t gearB,
                                                          const FModelPlacement& place) override
    {
        Calls.push_back({"paired", gearA, gearB, place});
        return FFieldGearSource::LoadPairedModel(gearA, gearB, place);
    }

    // The list grows over successive loads in one test, so a test that loads more than once has to
    // clear it between loads.
    std::vector<FCall> Calls;
};

// The discs are built once for the suite and shared, while the field state, the source and the
// options are new for each test. A test may therefore change its state freely, but must leave the
// discs as they are.
class FieldGearActorsTest : public ::testing::Test
{
  protected:
    // FieldGearDrawingTest inherits this function and its teardown, so GoogleTest builds and drops
    // the two discs again for that suite. Both discs must be opened here, before any fixture is
    // constructed, because the constructor dereferences Disc.
    static void SetUpTestSuite()
    {
        TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(Support::MakeFieldGearDisc(true));
        ASSERT_TRUE(disc) << disc.ErrorText();
        Disc = std::make_unique<Support::FOpenedGameDisc>(std::move(*disc));
        TResult<Support::FOpenedGameDisc> plain = Support::OpenGameDisc(Support::MakeFieldGearDisc(false));
        ASSERT_TRUE(plain) << plain.ErrorText();
        PlainDisc = std::make_unique<Support::FOpenedGameDisc>(std::move(*plain));
    }
    static void TearDownTestSuite()
    {
        Disc.reset();
        PlainDisc.reset();
    }

    // The 4 gives the field four actors, 0 to 3, and the fault tests below rely on actor 4 being
    // the first one without a script state. The state keeps plain pointers to Source and
    // TextCodes, which are members of this fixture, so a test can alter either after construction
    // and the next load sees the change.
    FieldGearActorsTest() : Field(FBytes{}, 4), Source(Disc->Disc, Disc->Index)
    {
        Field.WithGameState().WithSeed(7).WithArctangentTable();
        State().GearSource = &Source;
        State().TextCodeOptions = &TextCodes;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::size_t actor) { return State().ActorScripts[actor]; }
    // The map's gears, in slot order.
    void SetGears(std::initializer_list<std::int32_t> models)
    {
        // The count and the words are set together, since a load goes by the count. Words past the
        // new count keep their earlier values.
        State().GearCount = static_cast<std::int32_t>(models.size());
        std::size_t i = 0;
        // A model word holds twice the model's number, so model 42 is stored as 84. At most four
        // models may be passed, one for each gear slot of the field.
        for (const std::int32_t model : models)
            State().GearModelWords[i++] = static_cast<std::uint16_t>(model * 2);
    }
    // The state's set; a test whose set is missing fails on the empty one in its place.
    FGearModels& Models()
    {
        // EXPECT is used here because GoogleTest's ASSERT macros return without a value and do not
        // compile in a function that returns a reference. The set must be fetched again after each
        // load, because a load replaces it and a reference to the old one would dangle.
        FGearModels* models = FieldGearModelSet(State());
        EXPECT_NE(models, nullptr);
        return models != nullptr ? *models : Missing;
    }
    // The map's gears loaded at an entry; a failure fails the test (and stops a SetUp's test).
    void LoadAtEntry(std::initializer_list<std::int32_t> models)
    {
        SetGears(models);
        // An FOptionalError tests true when it holds an error, so ASSERT_FALSE means success here.
        // A TResult works the other way round and is true when it holds a value.
        const FOptionalError loaded = LoadGearsAtEntry(State());
        // When this assertion fails it leaves only this helper. A test body that called it runs
        // on, and then meets the missing or half-filled set itself.
        ASSERT_FALSE(loaded) << loaded.ErrorText();
    }

    static inline std::unique_ptr<Support::FOpenedGameDisc> Disc;
    static inline std::unique_ptr<Support::FOpenedGameDisc> PlainDisc;
    Support::FFieldStateFixture Field;
    FRecordingGearSource Source;
    FTextCodeOptions TextCodes;
    FGearModels Missing;
};

// --- Gear counts ----------------------------------------------------------------------------------------

TEST_F(FieldGearActorsTest, NoGearsMeansNothingToDoEvenWithoutModelsOrADisc)
{
    State().GearSource = nullptr;
    State().Screen.PointLights[0].ActorIndex = -2; // would fault if the step looked at the lights
    EXPECT_FALSE(LoadGearsAtEntry(State()));
    EXPECT_FALSE(ReloadGears(State()));
    EXPECT_FALSE(StepGearModels(State()));
    EXPECT_FALSE(ReplayGearAnimations(State()));
    // With no gears the load does not make even an empty set, and the texture generation stays
    // where it was.
    EXPECT_EQ(State().GearModels, nullptr);
    EXPECT_EQ(State().GearTextureGeneration, 0);
}

TEST_F(FieldGearActorsTest, CountsOutsideTheFourSlotsAreRefusedBeforeAnythingIsMade)
{
    // 5 is the first count past the four slots and -1 the first below zero. No model words are
    // set, because the count has to be refused before any word is read.
    for (const std::int32_t count : {5, -1, std::numeric_limits<std::int32_t>::min()})
    {
        SCOPED_TRACE(count);
        State().GearCount = count;
        const std::string text =
            "the field's gears: the map counts " + std::to_string(count) +
            " gears, outside the 0 to 4 the field's gear arrays hold, which the original "
            "indexes as far as the count goes";
        EXPECT_EQ(LoadGearsAtEntry(State()).ErrorText(), text);
        EXPECT_EQ(State().GearModels, nullptr);
        EXPECT_EQ(State().GearTextureGeneration, 0);
        // The replay checks the count before it looks for a set. No set exists here, and with a
        // valid count the same call would report that no gears are loaded.
        EXPECT_EQ(ReplayGearAnimations(State()).ErrorText(), text);
        EXPECT_TRUE(Source.Calls.empty());
    }
}

// --- Loading --------------------------------------------------------------------------------------------

TEST_F(FieldGearActorsTest, FourGearsArePlacedAtTheirSlotsTexturePlacesWithTheirScales)
{
    // The fake set raises this counter when it is destroyed, which shows that the load drops the
    // set it replaces, and does so once.
    int destroyed = 0;
    State().GearModels = std::make_unique<Support::FFakeGearModels>("", &destroyed);
    // The large offsets drive x below zero. Slot 2 gives (9 - 200 - 2) x 64 = -12352 and slot 3
    // gives (9 - 255 - 3) x 64 = -15936, while slot 1 stays positive with (9 - 3 - 1) x 64 = 320.
    State().GearTexturePageOffsets = {0, 3, 200, 255};
    // The generation starts at the largest value, so raising it by one has to wrap to the
    // smallest. An implementation needs unsigned arithmetic for this, since signed overflow is
    // undefined in C++.
    State().GearTextureGeneration = std::numeric_limits<std::int32_t>::max();
    State().GearChannelCount = 40;
    State().FixFlags[3] = 0; // "fix.gear_channel_pool_grows" off
    LoadAtEntry({5, 6, 42, 1});

    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(State().GearTextureGeneration, std::numeric_limits<std::int32_t>::min());
    FGearModels& models = Models();
    EXPECT_EQ(models.RandomSeed, State().RandomSeed);
    EXPECT_EQ(models.ArctangentTable, State().ArctanTable);
    EXPECT_EQ(models.Tracks.Count(), 40);
    EXPECT_EQ(models.Growable, 0);
    // x (9 - offset - i) x 64 in 16 bits, y 256, the palettes at x 0 of row 252 + i.
    const std::array<FModelPlacement, 4> places{
        {{576, 256, 0, 252}, {320, 256, 0, 253}, {-12352, 256, 0, 254}, {-15936, 256, 0, 255}}};
    const std::array<std::int32_t, 4> numbers{5, 6, 42, 1};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const FGearModelSlot* slot = models.Slot(i);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->Placement, places[static_cast<std::size_t>(i)]);
        EXPECT_EQ(State().GearBaseScales[static_cast<std::size_t>(i)],
                  Support::FieldGearDiscScale(numbers[static_cast<std::size_t>(i)]));
        EXPECT_EQ(slot->Performer, nullptr);
    }
    // Slot 4 is a real slot of the module, which has ten, but the field fills no more than four.
    // It is null because nothing was placed there.
    EXPECT_EQ(models.Slot(4), nullptr);
    EXPECT_FALSE(models.Uploads.empty());
}

TEST_F(FieldGearActorsTest, TheEntryLightsByTheBackColourAndAMovieByTheReturnLighting)
{
    // The entry: nothing but the screen light's back colour, each byte x 16; the relight flag is
    // cleared once the gears are placed.
    State().Screen.Light.BackColour = {10, 20, 255};
    LoadAtEntry({5});
    // This reference points into the set made by the entry load. The checks after the reload below
    // ask for the set again instead of reading through it.
    const FGeometryState& entry = Models().Light.Block;
    EXPECT_EQ(entry.BackColour, (std::array<std::int32_t, 3>{160, 320, 4080}));
    EXPECT_EQ(entry.LightMatrix, FFixedTransform{});
    EXPECT_EQ(entry.ColourMatrix, FFixedTransform{});
    EXPECT_EQ(entry.Transform, FFixedTransform{});
    EXPECT_FALSE(Models().Light.Given);

    // After a movie: the session's return lighting as it is.
    State().GearReturnLighting.Geometry.LightMatrix.At(0, 1) = 1234;
    // Each matrix gets one value off its diagonal, in different cells, so a copy that is dropped,
    // transposed or taken from the other matrix fails the comparisons below.
    State().GearReturnLighting.Geometry.ColourMatrix.At(2, 0) = -99;
    State().GearReturnLighting.Geometry.BackColour = {1, 2, 3};
    State().GearReturnLighting.Relight = 1;
    ASSERT_FALSE(ReloadGears(State()));
    // The entry load raised the generation from 0 to 1 and the reload raised it once more.
    EXPECT_EQ(State().GearTextureGeneration, 2);
    const FGeometryState& reload = Models().Light.Block;
    EXPECT_EQ(reload.BackColour, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(reload.LightMatrix, State().GearReturnLighting.Geometry.LightMatrix);
    EXPECT_EQ(reload.ColourMatrix, State().GearReturnLighting.Geometry.ColourMatrix);
    // Relight was set to 1 in the return lighting, yet the flag reads false afterwards, because
    // placing the gears uses it up here just as at an entry.
    EXPECT_FALSE(Models().Light.Given);
    EXPECT_NE(Models().Slot(0), nullptr);
}

TEST_F(FieldGearActorsTest, FailuresComeUpAsTheirModulesWordThemAndLeaveTheNewSetHalfFilled)
{
    Support::FFakeGearSource fake;
    // The rows follow the order in which a load can fail: no source, then no channel pool, then
    // files that cannot be read, then files that cannot be placed. The missing source is found
    // before the set is made, and the other failures come after it.
    struct FRow
    {
        const char* Name;
        std::vector<std::int32_t> Models;
        std::int16_t Channels;
        IFieldGearSource* Source;
        std::string Text;
        bool NewSet;      // the set was made (and the texture generation raised)
        bool FirstPlaced; // slot 0 holds its model
    } rows[] = {
        {"no disc",
         {5},
         64,
         nullptr,
         "the field's gears: the map has gears, and no disc to read their files from",
         false,
         false},
        {"a pool of no channels",
         {5},
         0,
         &Source,
         "the gears' models: a pool of 0 channels leaves the module no pool",
         true,
         false},
        {"a model past the directory's", {80}, 64, &Source, "there is no gear model 80", true, false},
        {"a model the disc lacks",
         {5, 7},
         64,
         &Source,
         "gear model 7's files are not on the disc",
         true,
         true},
        {"files from another loader",
         {5},
         64,
         &fake,
         "the field's gears: gear model 5's files are not ones the disc's gear loader reads",
         true,
         false},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // The set and the generation outlive a row. Without this reset, a set left by one row
        // could pass for one made by the next, and the generation would not count from 0.
        State().GearModels.reset();
        State().GearTextureGeneration = 0;
        State().GearSource = row.Source;
        State().GearChannelCount = row.Channels;
        State().GearCount = static_cast<std::int32_t>(row.Models.size());
        for (std::size_t i = 0; i < row.Models.size(); ++i)
            State().GearModelWords[i] = static_cast<std::uint16_t>(row.Models[i] * 2);
        // Gears are loaded and placed one slot at a time. With models 5 and 7, slot 0 already
        // holds model 5 when the files of model 7 turn out to be missing, and the load returns
        // without taking slot 0 back.
        EXPECT_EQ(LoadGearsAtEntry(State()).ErrorText(), row.Text);
        EXPECT_EQ(State().GearTextureGeneration, row.NewSet ? 1 : 0);
        const FGearModels* models = FieldGearModelSet(State());
        EXPECT_EQ(models != nullptr, row.NewSet);
        if (models != nullptr)
        {
            EXPECT_EQ(models->Slot(0) != nullptr, row.FirstPlaced);
        }
    }
}

// --- Paired performers ------------------------------------------------------------------------------------

TEST_F(FieldGearActorsTest, Maps293And296DrawTheirGearsAsPairedModelsOnlyUnderTheirConditions)
{
    // On map 293 the model number selects a gear that is paired with itself: 0 gives gear 0, 42
    // gives 1 and 57 gives 15. On map 296 model 1 becomes the pair of gears 2 and 10. The refused
    // rows for these two maps each change one value of an accepted row, so each shows that one
    // condition is needed.
    struct FRow
    {
        const char* Name;
        std::int32_t Map;
        std::uint16_t Word1;
        std::uint8_t OptionD;
        bool Game;
        std::uint8_t Pilot; // character 1's gear byte
        std::int32_t Model;
        std::vector<FRecordingGearSource::FCall> Calls; // their place is the slot's, filled below
        // A noted call does not imply a performer. The rows of map 293 reach the loader and still
        // end with none, and the load succeeds all the same, with the slot keeping its ordinary
        // model.
        bool Performer;
    } rows[] = {
        {"293, model 0", 293, 0, 1, true, 0, 0, {{"self", 0, 0, {}}}, false},
        {"293, model 42", 293, 0, 1, true, 0, 42, {{"self", 1, 1, {}}}, false},
        {"293, model 57", 293, 0, 1, true, 0, 57, {{"self", 15, 15, {}}}, false},
        {"293, a model of no row", 293, 0, 1, true, 0, 5, {}, false},
        {"293, word 1 not 0", 293, 1, 1, true, 0, 0, {}, false},
        {"293, the fourth option clear", 293, 0, 0, true, 0, 0, {}, false},
        {"293, no game state", 293, 0, 1, false, 0, 0, {}, false},
        {"296, gear 10's pilot", 296, 4, 0, true, 10, 1, {{"paired", 2, 10, {}}}, true},
        {"296, word 1 not 4", 296, 0, 0, true, 10, 1, {}, false},
        {"296, another pilot", 296, 4, 0, true, 9, 1, {}, false},
        {"296, model 0", 296, 4, 0, true, 10, 0, {}, false},
        {"296, no game state", 296, 4, 0, false, 10, 1, {}, false},
        {"295 as 296", 295, 4, 1, true, 10, 1, {}, false},
    };
    for (FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // Source lives for the whole test, so the calls of the row before have to go or the
        // comparison of the lists would fail.
        Source.Calls.clear();
        State().MapNumber = row.Map;
        State().Variables[1] = row.Word1;
        TextCodes.D = row.OptionD;
        State().GameState = row.Game ? &Field.Game : nullptr;
        // The byte is written straight to the fixture's game record and not through the state, so
        // it works in the rows whose state has no game. In those rows the pilot is right and only
        // the pointer is missing.
        ASSERT_TRUE(SetCharacterByte(Field.Game, 1, row.Pilot));
        State().GearTexturePageOffsets = {0, 2, 0, 0};
        // The row's model goes to slot 1. Slot 0 gets model 5, which has no paired row, and so
        // shows that a performer is decided slot by slot and not for the whole map.
        LoadAtEntry({5, row.Model});
        const FGearModelSlot* slot = Models().Slot(1);
        ASSERT_NE(slot, nullptr);
        for (FRecordingGearSource::FCall& call : row.Calls)
            call.Place = slot->Placement;
        // Slot 1 with an offset of 2 stands at x (9 - 2 - 1) x 64 = 384, with its palettes on row
        // 252 + 1 = 253.
        EXPECT_EQ(slot->Placement, (FModelPlacement{384, 256, 0, 253}));
        EXPECT_EQ(Source.Calls, row.Calls);
        EXPECT_EQ(slot->Performer != nullptr, row.Performer);
        EXPECT_EQ(Models().Slot(0)->Performer, nullptr);
        if (slot->Performer != nullptr)
        {
            // This compares pointers, so the performer must hold the very entry that the lookup
            // returns and not a copy of it.
            EXPECT_EQ(slot->Performer->Pairing, FindGearPairing(2, 10));
            // The kept pieces go 512 rows below the slot's place.
            EXPECT_EQ(slot->Performer->KeptPlacement, (FModelPlacement{384, 768, 0, 765}));
            // A slot with a performer takes its texture identities from the performer's shared
            // records.
            EXPECT_EQ(slot->TextureIdentities, slot->Performer->SharedTextureRecords());
        }
    }
}

TEST_F(FieldGearActorsTest, APairedPerformerIsNoneForAnyPairingOrFileItCannotUse)
{
    const FModelPlacement place{640, 256, 0, 252};
    // The lookup's arguments run opposite to the row names: FindGearPairing(2, 10) is the row
    // called 10 over 2. The second and third rows share a pairing and differ only in the disc they
    // read, so the Battle program alone decides between them.
    struct FRow
    {
        const char* Name;
        const FGearPairing* Pairing;
        bool BattleProgram;
        bool Built;
    } rows[] = {
        {"no pairing", nullptr, true, false},
        {"10 over 2", FindGearPairing(2, 10), true, true},
        {"10 over 2 without the Battle program", FindGearPairing(2, 10), false, false},
        {"11 over 3 with other skeletons", FindGearPairing(3, 11), true, false},
        {"0 over 0 without its scene", FindSingleGearPairing(0), true, false},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        const Support::FOpenedGameDisc& disc = row.BattleProgram ? *Disc : *PlainDisc;
        // Each failure comes back as a null performer with no error text, which is what lets a map
        // load go on with the plain model.
        const std::shared_ptr<const FGearPerformer> built =
            BuildPairedGearPerformer(disc.Disc, disc.Index, row.Pairing, place);
        EXPECT_EQ(built != nullptr, row.Built);
        if (built != nullptr)
        {
            EXPECT_EQ(built->Pairing, row.Pairing);
        }
    }
}

// --- Point lights ---------------------------------------------------------------------------------------

constexpr std::int16_t Untouched = 0x1111;

class FieldPointLightsTest : public ::testing::Test
{
  protected:
    // The whole colour matrix starts out as a marker value, so a cell that still holds it
    // afterwards was not written by the update. The lighting tests need no gear disc, which is why
    // this fixture stands apart from the one above.
    FieldPointLightsTest() : Field(FBytes{}, 4) { State().Screen.Light.ColourMatrix.Matrix.fill(Untouched); }

    FFieldState& State() { return *Field.State; }
    // Whole units go into the upper half of a 16.16 position. The shift is made unsigned, so that
    // a negative value simply moves its bits: -30000 becomes 0x8AD00000. Only the low 16 bits of
    // an argument survive.
    void PlaceActor(std::size_t actor, std::int32_t x, std::int32_t y, std::int32_t z)
    {
        FFieldActorScript& script = State().ActorScripts[actor];
        script.SetPosition(0, static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16));
        script.SetPosition(1, static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16));
        script.SetPosition(2, static_cast<std::int32_t>(static_cast<std::uint32_t>(z) << 16));
    }
    // Each point light owns one column of the matrix, and the rows are its red, green and blue.
    std::array<std::int16_t, 3> Column(int light) const
    {
        const FFixedTransform& m = Field.State->Screen.Light.ColourMatrix;
        return {m.At(0, light), m.At(1, light), m.At(2, light)};
    }

    Support::FFieldStateFixture Field;
};

// ColourA is the light's colour at full strength and ColourB is taken away from it before the
// distance is applied. Colours and position are 16-bit, while the radius is a full 32-bit number.
FFieldPointLight Light(std::int16_t actor, std::array<std::int16_t, 3> a, std::array<std::int16_t, 3> b,
                       std::int32_t radius, FShortVector at)
{
    return {.ActorIndex = actor, .ColourA = a, .ColourB = b, .Radius = radius, .Position = at};
}

TEST_F(FieldPointLightsTest, EachLightGivesItsColumnFromItsActorsDistanceInTheConsolesWraps)
{
    // The expected values fit ((A - B) x 65536) / radius x (radius - distance) in wrapping 32-bit
    // arithmetic, followed by a shift right of 16. For colours 100 and 40, radius 256 and distance
    // 128 this is 15360 x 128 = 1966080, which shifts down to 30. Past the radius the second
    // factor is negative and so is the result.
    struct FRow
    {
        const char* Name;
        int Index;
        FFieldPointLight Light;
        // In the row of wrapping offsets, -30000 - 30000 = -60000 becomes 5536 in 16 bits. With
        // radius 8192 the result is 16 x 65536 / 8192 = 128, times 8192 - 5536 = 2656, which
        // shifts down to 5.
        std::array<std::int32_t, 3> Actor;
        std::array<std::int16_t, 3> Column; // when no fault
        // Two kinds of fault appear. A division traps on a radius of 0, or on -1 when the scaled
        // difference is -2^31, as with 32768 x 65536. The square root fails once the squared
        // offsets leave the signed range: two offsets of 32768 already add up to 2^31, while one
        // gives 2^30.
        std::string Fault;
    } rows[] = {
        {"at the light: the difference in full",
         0,
         Light(1, {16, -32, 100}, {0, 0, 0}, 256, {10, 20, 30}),
         {10, 20, 30},
         {16, -32, 100},
         ""},
        {"at the radius: nothing",
         1,
         Light(1, {16, -32, 100}, {0, 0, 0}, 256, {10, 20, 30}),
         {266, 20, 30},
         {0, 0, 0},
         ""},
        {"past the radius: negative, unclamped",
         2,
         Light(1, {16, -32, 100}, {0, 0, 0}, 256, {10, 20, 30}),
         {10, 20, 542},
         {-16, 32, -100},
         ""},
        {"the second colour taken away",
         0,
         Light(1, {100, 0, 0}, {40, 0, 0}, 256, {0, 0, 0}),
         {0, -128, 0},
         {30, 0, 0},
         ""},
        {"offsets wrap in 16 bits",
         0,
         Light(1, {16, 0, 0}, {0, 0, 0}, 8192, {30000, 0, 0}),
         {-30000, 0, 0},
         {5, 0, 0},
         ""},
        {"a product past 32 bits wraps",
         0,
         Light(1, {0x4000, 0, 0}, {0, 0, 0}, 1, {0, 0, 0}),
         {4, 0, 0},
         {16384, 0, 0},
         ""},
        {"radius -1 with an ordinary difference",
         0,
         Light(1, {1, 0, 0}, {0, 0, 0}, -1, {0, 0, 0}),
         {0, 0, 0},
         {1, 0, 0},
         ""},
        {"radius 0 with equal colours",
         0,
         Light(1, {5, 5, 5}, {5, 5, 5}, 0, {0, 0, 0}),
         {0, 0, 0},
         {},
         "the field's gears: point light 0's radius of 0 makes the original's division trap"},
        {"radius -1 over a difference that wraps to -2^31",
         2,
         Light(1, {0x4000, 0, 0}, {-0x4000, 0, 0}, -1, {0, 0, 0}),
         {0, 0, 0},
         {},
         "the field's gears: point light 2's radius of -1 makes the original's division trap"},
        {"radius -1 over -32768 and 0",
         1,
         Light(1, {-32768, 0, 0}, {0, 0, 0}, -1, {0, 0, 0}),
         {0, 0, 0},
         {},
         "the field's gears: point light 1's radius of -1 makes the original's division trap"},
        {"three offsets of 32768",
         0,
         Light(1, {1, 1, 1}, {0, 0, 0}, 256, {0, 0, 0}),
         {-32768, -32768, -32768},
         {},
         "the field's gears: point light 0's actor lies so far that libgte's square root reads outside its "
         "table"},
        {"two offsets of 32768",
         1,
         Light(1, {1, 1, 1}, {0, 0, 0}, 256, {0, 0, 0}),
         {-32768, 0, -32768},
         {},
         "the field's gears: point light 1's actor lies so far that libgte's square root reads outside its "
         "table"},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        State().Screen.Light.ColourMatrix.Matrix.fill(Untouched);
        // Lights left at their defaults count as off, so the row's light is the only one that can
        // write a column.
        State().Screen.PointLights = {};
        State().Screen.PointLights[static_cast<std::size_t>(row.Index)] = row.Light;
        PlaceActor(1, row.Actor[0], row.Actor[1], row.Actor[2]);
        EXPECT_EQ(UpdatePointLights(State()).ErrorText(), row.Fault);
        for (int i = 0; i < 3; ++i)
        {
            if (i != row.Index)
            {
                EXPECT_EQ(Column(i), (std::array<std::int16_t, 3>{Untouched, Untouched, Untouched})) << i;
            }
        }
        // After a fault the row's own column is left unchecked, because channels computed before
        // the fault may already be written. A separate test below pins that down.
        if (row.Fault.empty())
        {
            EXPECT_EQ(Column(row.Index), row.Column);
        }
    }
}

TEST_F(FieldPointLightsTest, AnActorOfMinusOneIsOffAndAnyOtherWithoutAScriptStateFaults)
{
    constexpr std::array<std::int16_t, 3> none{Untouched, Untouched, Untouched};
    // Only -1 switches a light off, and -2 and -32768 are faults like any index past the end. With
    // four actors, 3 is the last valid one and 4 the first that faults. The column stays at the
    // marker in the faulting rows, so the actor is checked before anything is written.
    struct FRow
    {
        std::int16_t Actor;
        std::string Fault;
        std::array<std::int16_t, 3> Column;
    } rows[] = {
        {-1, "", none},
        {-2,
         "the field's gears: point light 0 follows actor -2, which has no script state (the original reads "
         "its "
         "record's memory)",
         none},
        {-32768,
         "the field's gears: point light 0 follows actor -32768, which has no script state (the original "
         "reads "
         "its record's memory)",
         none},
        {4,
         "the field's gears: point light 0 follows actor 4, which has no script state (the original reads "
         "its "
         "record's memory)",
         none},
        {3, "", {16, 0, 0}},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Actor);
        State().Screen.Light.ColourMatrix.Matrix.fill(Untouched);
        State().Screen.PointLights[0] = Light(row.Actor, {16, 0, 0}, {0, 0, 0}, 256, {0, 0, 0});
        EXPECT_EQ(UpdatePointLights(State()).ErrorText(), row.Fault);
        EXPECT_EQ(Column(0), row.Column);
    }
}

TEST_F(FieldPointLightsTest, AFaultEndsThePassAndWhatWasWrittenBeforeItStays)
{
    // The lights are taken in index order and each channel is stored as soon as it is computed.
    // Light 0 is therefore complete before light 1 is looked at.
    State().Screen.PointLights[0] = Light(1, {16, 16, 16}, {0, 0, 0}, 256, {0, 0, 0});
    // Light 1's red is fine, its green traps.
    State().Screen.PointLights[1] = Light(1, {3, -32768, 0}, {0, 0, 0}, -1, {0, 0, 0});
    // This light equals light 0 and would give 16 in each channel. Its untouched column below
    // shows that the pass ended at light 1 and did not merely skip it.
    State().Screen.PointLights[2] = Light(1, {16, 16, 16}, {0, 0, 0}, 256, {0, 0, 0});
    EXPECT_EQ(UpdatePointLights(State()).ErrorText(),
              "the field's gears: point light 1's radius of -1 makes the original's division trap");
    EXPECT_EQ(Column(0), (std::array<std::int16_t, 3>{16, 16, 16}));
    EXPECT_EQ(Column(1), (std::array<std::int16_t, 3>{3, Untouched, Untouched}));
    EXPECT_EQ(Column(2), (std::array<std::int16_t, 3>{Untouched, Untouched, Untouched}));
}

// --- Drawing a gear actor -------------------------------------------------------------------------------

class FieldGearDrawingTest : public FieldGearActorsTest
{
  protected:
    // Slots 0 and 1 hold models and slots 2 and 3 are empty, which the tests for missing models
    // depend on.
    void SetUp() override { LoadAtEntry({5, 6}); }
    FGearModelSlot& Slot(std::int32_t n) { return *Models().Slot(n); }
    FBone& Root(std::int32_t n) { return Slot(n).Skeleton[0]; }
};

TEST_F(FieldGearDrawingTest, AnOrdinalWithoutAModelFaultsEvenWithModelsInTheModulesOtherSlots)
{
    // Slot 4 of the module holds a model too: the fifth gear actor is still past the field's four.
    FGearSlotLightingBlock lit;
    lit.Relight = 1;
    State().GearModels->SetSceneLighting(lit);
    TResult<std::unique_ptr<IFieldGearModel>> files = Source.LoadModel(5);
    ASSERT_TRUE(files) << files.ErrorText();
    ASSERT_FALSE(State().GearModels->PlaceModel(4, **files, 0));
    ASSERT_NE(Models().Slot(4), nullptr);

    const auto text = [](std::int32_t actor, std::int32_t ordinal)
    {
        return "the field's gears: gear actor " + std::to_string(actor) + " is the gear actor " +
               std::to_string(ordinal) +
               " the drawing meets, and there is no model loaded for it (the original writes into the "
               "module's "
               "memory)";
    };
    // 0x200 is the off-screen bit that a successful drawing clears. Finding it still set after the
    // loop shows that a refused drawing leaves its actor alone.
    Script(1).SetStatusFlags(0x200);
    // Ordinal 4 has a model in the module but lies past the field's four slots, ordinal 2 is
    // within them but empty, and -1 and 5 are outside altogether. All four get the same fault.
    for (const std::int32_t ordinal : {4, -1, 2, 5})
    {
        SCOPED_TRACE(ordinal);
        EXPECT_EQ(DrawGearActors(State(), 1, ordinal).ErrorText(), text(1, ordinal));
    }
    EXPECT_EQ(Script(1).StatusFlags(), 0x200u);

    // Without the field's gear set: fake models, then none.
    State().GearModels = std::make_unique<Support::FFakeGearModels>();
    // A set that is not the field's own type counts as no set at all, so the fake gives the same
    // fault as the null pointer after it.
    EXPECT_EQ(DrawGearActors(State(), 3, 0).ErrorText(), text(3, 0));
    State().GearModels.reset();
    EXPECT_EQ(DrawGearActors(State(), 3, 0).ErrorText(), text(3, 0));
}

TEST_F(FieldGearDrawingTest, AnActorWithoutAScriptStateOrRecordFaults)
{
    for (const std::int32_t actor : {-1, 4})
        EXPECT_EQ(DrawGearActors(State(), actor, 0).ErrorText(),
                  "the field's gears: gear actor " + std::to_string(actor) +
                      " lacks a script state or an actor record");
    // Shrinking the actor records alone leaves actor 2 with a script state and no record, which is
    // the other half of the check.
    State().Actors.resize(2);
    EXPECT_EQ(DrawGearActors(State(), 2, 0).ErrorText(),
              "the field's gears: gear actor 2 lacks a script state or an actor record");
}

TEST_F(FieldGearDrawingTest, TheModelIsPosedByTheFieldWhileItsActorIsHeldOnSuchAFloorOrActing)
{
    // Any one of the four bits is enough to set bit 0 of the slot's state word, and without them
    // that bit is cleared while the others keep their values. The row named none of them sets
    // nearly everything else, but its status also leaves out 0x20000, the bit that makes a gear
    // turn its actor.
    struct FRow
    {
        const char* Name;
        std::uint32_t Control, Status, Floor;
        std::uint32_t Before, After;
    } rows[] = {
        {"held", 0x10000, 0, 0, 0, 1},
        {"floor bit 0x2", 0, 0, 0x2, 0, 1},
        {"floor bit 0x200000", 0, 0, 0x200000, 0xF0, 0xF1},
        {"acting", 0, 0x800, 0, 0, 1},
        {"none of them", 0xFFFEFFFF, 0xFFFDF7FF, 0xFFDFFFFD, 0xFFFFFFFF, 0xFFFFFFFE},
        {"none, already clear", 0, 0, 0, 0x8, 0x8},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        Script(2).SetControlFlags(row.Control);
        Script(2).SetStatusFlags(row.Status);
        Script(2).SetFloorAttribute(row.Floor);
        Slot(1).StateWord = row.Before;
        // The actor's index and the ordinal are independent: actor 2 is drawn here with the model
        // of slot 1. The ordinal picks the slot, so slot 0 must stay untouched.
        ASSERT_FALSE(DrawGearActors(State(), 2, 1));
        EXPECT_EQ(Slot(1).StateWord, row.After);
        EXPECT_EQ(Slot(0).StateWord, 0u);
    }
}

TEST_F(FieldGearDrawingTest, TheModelIsShownUnlessItsActorStandsBoarded)
{
    struct FRow
    {
        std::uint16_t Flags;
        std::uint8_t Visible;
    } rows[] = {{0x20, 0}, {0xFFFF, 0}, {0xFFDF, 1}, {0, 1}};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Flags);
        State().Actors[3].Flags = row.Flags;
        // The slot starts with the opposite of the expected value, so the check cannot pass unless
        // the drawing writes it.
        Slot(0).Visible = static_cast<std::uint8_t>(1 - row.Visible);
        ASSERT_FALSE(DrawGearActors(State(), 3, 0));
        EXPECT_EQ(Slot(0).Visible, row.Visible);
    }
}

TEST_F(FieldGearDrawingTest, TheGearTurnsItsActorOrTheActorItsGearInSixteenBits)
{
    // The two headings differ by 3072, and status bit 0x20000 picks the direction. With it set the
    // actor gets the model's heading less 3072: 1000 - 3072 = -2072, stored as 63464. Without it
    // the model gets the shown facing plus 3072: 30000 + 3072 = 33072, stored as -32464.
    struct FRow
    {
        const char* Name;
        bool GearTurns;
        std::int16_t ModelHeading;
        std::uint16_t Facing, ShownFacing;
        std::int16_t ModelAfter;
        std::uint16_t FacingAfter, ShownAfter;
    } rows[] = {
        {"the gear turns its actor", true, 4000, 7, 9, 4000, 928, 928},
        {"... below zero", true, 1000, 7, 9, 1000, 63464, 63464},
        {"... from a negative heading", true, -32768, 7, 9, -32768, 29696, 29696},
        {"the actor turns its gear", false, 77, 1000, 2000, 5072, 1000, 2000},
        {"... past 32767", false, 77, 1000, 30000, -32464, 1000, 30000},
        {"... from 0xFFFF", false, 77, 1000, 0xFFFF, 3071, 1000, 0xFFFF},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        Script(1).SetStatusFlags(row.GearTurns ? 0x20000 : 0);
        Script(1).SetFacing(row.Facing);
        // The shown facing differs from the facing in each row, so a drawing that took the wrong
        // one of the two would give another heading.
        Script(1).SetShownFacing(row.ShownFacing);
        Root(0).Angles.Y = row.ModelHeading;
        ASSERT_FALSE(DrawGearActors(State(), 1, 0));
        EXPECT_EQ(Root(0).Angles.Y, row.ModelAfter);
        EXPECT_EQ(Script(1).Facing(), row.FacingAfter);
        EXPECT_EQ(Script(1).ShownFacing(), row.ShownAfter);
    }
}

TEST_F(FieldGearDrawingTest, TheScaleIsTheActorsTimesTheGearsOwnCutTo16Bits)
{
    // The scale is the 32-bit product shifted right by 12 and then cut to 16 bits, so 4096 stands
    // for one. 6144 x 4096 gives 6144 again, while 4096 x 40000 gives 40000, which reads as -25536
    // in 16 bits. 4096 x 0x7FFFFFFF wraps to -4096 and shifts down to -1.
    struct FRow
    {
        std::int16_t Actor;
        std::int32_t Base;
        std::int16_t Scale;
    } rows[] = {
        {4096, 4176, 4176},
        {6144, 4096, 6144},
        {-4096, 4096, -4096},
        {4096, 40000, -25536},                                 // the product fits, the cut wraps
        {4096, 0x7FFFFFFF, -1},                                // the product wraps in 32 bits
        {-32768, std::numeric_limits<std::int32_t>::min(), 0}, // and so does the most negative one
        {1, 4095, 0},                                          // the shift rounds down
        {-1, 4095, -1},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Base);
        Script(0).SetScale(0, row.Actor);
        Script(0).SetScale(1, 999); // only the x scale counts
        // The base scale belongs to the slot and was filled from the disc by the load. Overwriting
        // it here reaches values that the fixture's models do not have.
        State().GearBaseScales[1] = row.Base;
        ASSERT_FALSE(DrawGearActors(State(), 0, 1));
        EXPECT_EQ(Slot(1).ModelScale, row.Scale);
    }
}

TEST_F(FieldGearDrawingTest, TheModelStandsAtItsActorsIntegerPlaceWhichTheStepComposes)
{
    // The fraction is dropped by taking the upper half, which rounds towards minus infinity:
    // 0xFFFB8000 is -4.5 and becomes -5, and 0xFFFFFFFF becomes -1 and not 0.
    struct FRow
    {
        std::array<std::uint32_t, 3> Actor; // 16.16
        FLongVector Place;                  // x, the floor height, z
    } rows[] = {
        {{0x00640000, 0x00C8FFFF, 0x012C8000}, {100, 200, 300}},
        {{0xFFFF0000, 0xFFFB8000, 0xFFFFFFFF}, {-1, -5, -1}},
        {{0x80000000, 0x7FFFFFFF, 0x7FFF0000}, {-32768, 32767, 32767}},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Place.X);
        for (std::int32_t axis = 0; axis < 3; ++axis)
            Script(2).SetPosition(axis, static_cast<std::int32_t>(row.Actor[static_cast<std::size_t>(axis)]));
        ASSERT_FALSE(DrawGearActors(State(), 2, 0));
        EXPECT_EQ(Root(0).Translation.X, row.Place.X);
        // The height goes to the slot's floor height and not to the root bone, so the full place
        // exists only after a step has composed the root's matrix.
        EXPECT_EQ(Slot(0).FloorHeight, row.Place.Y);
        EXPECT_EQ(Root(0).Translation.Z, row.Place.Z);
        // The tick's step holds the root at the floor height and places the model there.
        ASSERT_FALSE(StepGearModels(State()));
        const std::optional<FFixedTransform> root = State().GearModels->GetBoneMatrix(0, 0);
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->Translation, row.Place);
    }
}

TEST_F(FieldGearDrawingTest, DrawingClearsOnlyTheOffScreenBitOfItsActor)
{
    // The bit 0x20000 is left out because it would make the drawing write the actor's facing as
    // well. Of the remaining bits only 0x200 may change, which turns 0xFFFDFFFF into 0xFFFDFDFF.
    Script(1).SetStatusFlags(0xFFFDFFFF); // every bit but the gear's turning
    Script(1).SetControlFlags(0x12345678);
    ASSERT_FALSE(DrawGearActors(State(), 1, 1));
    EXPECT_EQ(Script(1).StatusFlags(), 0xFFFDFDFFu);
    EXPECT_EQ(Script(1).ControlFlags(), 0x12345678u);
    EXPECT_EQ(Script(0).StatusFlags(), 0u);
}

// --- The tick's step and the replay -----------------------------------------------------------------------

TEST_F(FieldGearActorsTest, TheStepLightsThenAdvancesTheModelsByOneBlank)
{
    const std::string noModule =
        "the field's gears: the field counts gears and holds no module: gears registered after the map's "
        "load, "
        "or a movie in the scene after the module was freed for it (the original runs the movie player's "
        "memory)";
    // The gears are counted but not loaded, which is the state the error text describes. With a
    // count of 0 the step would return quietly.
    SetGears({5});
    EXPECT_EQ(StepGearModels(State()).ErrorText(), noModule);
    State().GearModels = std::make_unique<Support::FFakeGearModels>();
    EXPECT_EQ(StepGearModels(State()).ErrorText(), noModule);

    LoadAtEntry({5});
    // The light and actor 0 stand at the same place, so the distance is 0 and red arrives in full
    // as 16.
    State().Screen.PointLights[0] = Light(0, {16, 0, 0}, {0, 0, 0}, 256, {0, 0, 0});
    ASSERT_FALSE(StepGearModels(State()));
    EXPECT_EQ(State().Screen.Light.ColourMatrix.At(0, 0), 16);
    // One blank and the one the step adds make one animation step.
    EXPECT_EQ(Models().PulsePhase, 56);
    EXPECT_EQ(Models().BlankAccumulator, 0);
    ASSERT_FALSE(StepGearModels(State()));
    EXPECT_EQ(Models().PulsePhase, 112);

    // A light's fault stops the step before the models move.
    State().Screen.PointLights[1] = Light(0, {16, 0, 0}, {0, 0, 0}, 0, {0, 0, 0});
    EXPECT_EQ(StepGearModels(State()).ErrorText(),
              "the field's gears: point light 1's radius of 0 makes the original's division trap");
    // The phase grows by 56 with each completed step. It is still at 112 here because the lights
    // are worked out first and their fault returned before the models moved.
    EXPECT_EQ(Models().PulsePhase, 112);

    // The module's own fault comes up as it words it.
    State().Screen.PointLights[1] = {};
    // The faulty light has to be cleared before this, since its error would be returned ahead of
    // the module's.
    Models().Fail("a test's fault");
    EXPECT_EQ(StepGearModels(State()).ErrorText(), "the gears' models: a test's fault");
}

TEST_F(FieldGearActorsTest, TheReplayPlaysEachGearsLastAnimationOnItsSlotAndStopsAtAFault)
{
    const std::string noGears =
        "the field's gears: the gears' last animations are played again with no gears loaded";
    SetGears({5, 6});
    EXPECT_EQ(ReplayGearAnimations(State()).ErrorText(), noGears);
    State().GearModels = std::make_unique<Support::FFakeGearModels>();
    EXPECT_EQ(ReplayGearAnimations(State()).ErrorText(), noGears);

    // The models hold scripts 0 and 1; the module notes the last slot it was asked to play.
    const std::string past = "the gears' models: a gear plays animation 2, past its scripts";
    // The replay goes through the slots in order, as far as the map's count. In the first row
    // slots 2 and 3 ask for animation 2, which would fault, but only two gears are counted. In the
    // last row slot 0 asks for it too, and is passed over because its model was freed.
    struct FRow
    {
        const char* Name;
        std::array<std::int16_t, 4> Animations;
        bool FirstFreed;
        std::string Fault;
        std::uint16_t LastSlot;
    } rows[] = {
        {"both played, the map's two gears only", {1, 0, 2, 2}, false, "", 1},
        {"the second gear's fault", {1, 2, 0, 0}, false, past, 1},
        {"the first gear's fault ends it", {2, 1, 0, 0}, false, past, 0},
        {"a slot that lost its model is passed over", {2, 1, 0, 0}, true, "", 1},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // Each row needs a newly loaded set, because the module keeps a fault once it has one and
        // would refuse the animations of the next row.
        LoadAtEntry({5, 6});
        if (row.FirstFreed)
            Models().FreeModel(0);
        State().GearLastAnimations = row.Animations;
        EXPECT_EQ(ReplayGearAnimations(State()).ErrorText(), row.Fault);
        EXPECT_EQ(Models().CurrentSlot, row.LastSlot);
    }
}

// --- The field's interface over the set -------------------------------------------------------------------

TEST_F(FieldGearActorsTest, TheGearOpcodesPlacingLandsWhereTheModulesStepReadsIt)
{
    // This set is made by hand and not by the entry load, so the arctangent table and the channel
    // pool, which that load would supply, have to be given before a model is placed.
    State().GearModels = std::make_unique<FFieldGearModels>();
    IFieldGearModels& models = *State().GearModels;
    FGearModels& set = Models();
    set.ArctangentTable = State().ArctanTable;
    ASSERT_FALSE(set.Begin(64, 0));

    FGearSlotLightingBlock lighting;
    lighting.Geometry.BackColour = {480, 480, 480};
    lighting.Relight = 1;
    models.SetSceneLighting(lighting);
    // The flag is true here because the lighting was handed over with its relight flag set and no
    // model has been placed yet. After a load of the map's gears it reads false.
    EXPECT_TRUE(set.Light.Given);

    TResult<std::unique_ptr<IFieldGearModel>> files = Source.LoadModel(6);
    ASSERT_TRUE(files) << files.ErrorText();
    // This is a copy and not a reference, so the comparison after the placing can show that the
    // caller's files were left unchanged.
    const FGearModel kept = static_cast<const FFieldGearFiles&>(**files).Files;
    const std::optional<std::uint64_t> place = GearSlotTexturePlace({0, 1, 0, 0}, 1);
    ASSERT_FALSE(models.PlaceModel(1, **files, *place));
    EXPECT_EQ(static_cast<const FFieldGearFiles&>(**files).Files, kept);
    EXPECT_EQ(set.Slot(1)->Placement, (FModelPlacement{448, 256, 0, 253}));

    // The files are recognised by their type. Those of another loader are refused with an error,
    // and the slot they were meant for stays empty.
    Support::FFakeGearModel foreign;
    EXPECT_EQ(models.PlaceModel(2, foreign, *place).ErrorText(),
              "the field's gears: gear slot 2 is given files that the disc's gear loader did not read");
    EXPECT_EQ(set.Slot(2), nullptr);

    // The call stores the new value and returns the one it replaces, which at first is the scale
    // read from the disc. A slot without a model returns 0.
    EXPECT_EQ(models.ReplacePlacingValue(1, 8192), Support::FieldGearDiscScale(6));
    EXPECT_EQ(models.ReplacePlacingValue(2, 8192), 0);
    // The height and the x and z place come through separate calls and meet only when the module
    // advances, which gives {70, -40, -90} in the root's matrix.
    models.SetBaseHeight(1, -40);
    models.SetInstancePosition(1, 70, -90);
    ASSERT_FALSE(set.Advance(1));
    const std::optional<FFixedTransform> root = models.GetBoneMatrix(1, 0);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->Translation, (FLongVector{70, -40, -90}));
    // The placing value is the model's scale: the root carries twice the bone's own scale.
    EXPECT_EQ(root->Matrix, MultiplyMatrix(MakeBoneRotation(set.Slot(1)->Skeleton[0].Angles,
                                                            set.Slot(1)->Skeleton[0].RotationOrder),
                                           FFixedTransform{{8192, 0, 0, 0, 8192, 0, 0, 0, 8192}, {}})
                                .Matrix);

    // Detached from its actor, the model is neither animated nor lit.
    models.ClearShownOnActor(1);
    // Visibility in the light slots is read after another advance, so that the detaching has taken
    // effect in the drawn state.
    ASSERT_FALSE(set.Advance(1));
    EXPECT_FALSE(models.LightSlots()[1].Visible);
}

TEST_F(FieldGearActorsTest, TheLightSearchSeesEachLoadedSlotsUnscaledRootAndDrawnParts)
{
    LoadAtEntry({5, 6});
    // The quarter turn and the doubled scale are set together. The light rotation below must show
    // the turn but not the factor of two, since the light search needs a rotation without scale.
    Models().Slot(1)->Skeleton[0].Angles.Y = 1024;
    Models().Slot(1)->ModelScale = 8192;
    ASSERT_FALSE(Models().StepFrame());
    const std::vector<FModelLightSlot> slots = State().GearModels->LightSlots();
    ASSERT_EQ(slots.size(), 10u);
    // The list covers the module's ten slots and not just the map's gears, so an index in it is a
    // slot number. Empty slots appear as default entries.
    for (std::size_t n = 2; n < 10; ++n)
        EXPECT_EQ(slots[n], FModelLightSlot{}) << n;
    const FModelLightSlot& slot = slots[1];
    EXPECT_TRUE(slot.Shown);
    EXPECT_TRUE(slot.Visible);
    EXPECT_EQ(slot.LightRotation,
              MakeBoneRotation({0, 1024, 0}, Models().Slot(1)->Skeleton[0].RotationOrder));
    const FGearSlotDrawState& state = Models().DrawStates[1];
    ASSERT_EQ(slot.Joints.size(), state.Parts.size());
    // Without this check a model with no parts would pass, because the loop below would never run.
    ASSERT_FALSE(slot.Joints.empty());
    for (std::size_t j = 0; j < slot.Joints.size(); ++j)
    {
        EXPECT_EQ(slot.Joints[j].Drawn, state.Parts[j].Shown != 0);
        EXPECT_EQ(slot.Joints[j].Transform, state.Parts[j].World);
    }
}

TEST_F(FieldGearActorsTest, AnAnimationIsPlayedOnlyOnALoadedSlotOfTheModule)
{
    LoadAtEntry({5});
    IFieldGearModels& models = *State().GearModels;
    // A false result has two meanings. For an empty slot it is harmless and leaves no fault text,
    // but for an animation past the scripts it records a fault. That fault then blocks even
    // animation 1 on slot 0, which had played a moment before.
    EXPECT_TRUE(models.PlayAnimation(0, 1));
    EXPECT_FALSE(models.PlayAnimation(3, 1)); // a free slot
    EXPECT_TRUE(models.FaultText().empty());
    EXPECT_FALSE(models.PlayAnimation(0, 2)); // past the model's scripts
    EXPECT_EQ(models.FaultText(), "the gears' models: a gear plays animation 2, past its scripts");
    EXPECT_FALSE(models.PlayAnimation(0, 1)); // the module holds a fault
}

TEST_F(FieldGearActorsTest, TheDisclessSessionHasNoGearLoader)
{
    // Either pointer being null gives no loader at all, and a field state without a loader reports
    // that there is no disc as soon as its map has gears.
    EXPECT_EQ(MakeFieldGearSource(nullptr, &Disc->Index), nullptr);
    EXPECT_EQ(MakeFieldGearSource(&Disc->Disc, nullptr), nullptr);
    const std::unique_ptr<IFieldGearSource> source = MakeFieldGearSource(&Disc->Disc, &Disc->Index);
    ASSERT_NE(source, nullptr);
    // A number that names no model gets this text, while a known model whose files are absent,
    // such as 7 in the test of failures above, is reported as not on the disc.
    EXPECT_EQ(source->LoadModel(72).ErrorText(), "there is no gear model 72");
    EXPECT_TRUE(source->LoadModel(57));
}

} // namespace
} // namespace Varnoth
