/*
 * Drives a field session through entering a map and checks what it leaves in its state. A test
 * writes a small field archive, builds a fixture that stands in for the console's services around
 * it, adjusts the fixture's environment, and then makes a session from that environment. The
 * session is entered whole, or just its loading, party placing or battle return is called, and its
 * members and the fakes' logs are compared with expected values. Tables of cases make a fresh
 * fixture for each row, so no seed, log or game record carries over from one row to the next.
 */
#include "core/field/FieldSession.h"

#include "core/base/Checksums.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldMapSources.h"
#include "core/field/FieldSnapshot.h"
#include "core/fieldscript/EventScripts.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/ProgramRequest.h"
#include "core/state/GameState.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/SnapshotFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/kernel/FakeConsoleServices.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The fault texts and map words further down write this number out as 1, so they hold only while
// it is 1.
constexpr std::int32_t Map = Support::SmallestMapNumber;
// Both effect bytes are 0, which gives the 32-frame fade-in and leaves the buttons unblocked.
constexpr FFieldEntryEffect PlainEntry{0, 0, 1};
// The layer every actor of EntryMapSpec stands on: a square from -1,000 to 1,000 at this height.
constexpr std::int16_t FloorHeight = -100;

// A map of `records` sprite actors in a row along x (x = 32 + 32 i, z = 128) and `scriptActors` script
// actors whose scripts return at once, but actor 0's init script, which runs `first` before it returns.
Support::FFieldArchiveSpec EntryMapSpec(std::size_t records, std::int32_t scriptActors,
                                        const std::function<void(Support::FScriptAssembler&)>& first = {})
{
    // Starts from a complete map and replaces just its scripts, walkmesh and actors, so the
    // remaining sections stay readable.
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    Support::FScriptAssembler code;
    // The caller's code is emitted ahead of the first Return, so it lies at the start of the
    // bytecode.
    if (first)
        first(code);
    code.Emit("Return");
    code.Bind("rest").Emit("Return");
    const TResult<FBytes> bytecode = code.Finish();
    // The helper returns a spec and has no error result, so a failed assembly is thrown and ends
    // the test instead of yielding a map with broken scripts.
    if (!bytecode)
        throw std::logic_error(std::string(bytecode.ErrorText()));
    // Actor 0 is left out of this list, so its scripts are not sent to "rest". Three script actors
    // give eight entries: actors 1 and 2 with four each. With 0 or 1 script actors the list is
    // empty.
    std::vector<FEventScriptEntry> entries;
    for (std::int32_t actor = 1; actor < scriptActors; ++actor)
        for (std::int32_t entry = 0; entry < 4; ++entry)
            entries.push_back({actor, entry, *code.LabelOffset("rest")});
    const TResult<FBytes> section = Support::MakeEventScriptSection(scriptActors, entries, *bytecode);
    if (!section)
        throw std::logic_error(std::string(section.ErrorText()));
    spec.Sections[FieldArchiveSection::EventScripts] = *section;
    spec.Sections[FieldArchiveSection::Walkmesh] =
        Support::WriteWalkmeshSection(Support::MakeStackedWalkmesh(2));
    // The starting map has an actor of its own; without this the map would have one record more
    // than asked for.
    spec.Actors.clear();
    // The largest map used here has 7 records, the last at x = 32 + 32 * 6 = 224, still well
    // inside the floor's square of 1,000 to each side.
    for (std::size_t i = 0; i < records; ++i)
        spec.Actors.push_back(Support::MakeActorDefinition(FieldDefinitionWithoutModel, 0,
                                                           static_cast<std::uint16_t>(32 + 32 * i), 0, 128));
    return spec;
}

// Map sources that answer a base map of the test's choosing, a fault or sources that do not fit, and
// otherwise the built-in answer; they keep what they were asked.
class FTestMapSources final : public IFieldMapSources
{
  public:
    // Without a Base each map is its own base. With one, that map is the answer whatever was
    // asked, and the context is kept either way.
    std::int32_t BaseMapOf(std::int32_t map, const FStoryMapContext& context) const override
    {
        Contexts.push_back(context);
        return Base.value_or(map);
    }
    // The asked map is logged first, so a call that ends in Fault still counts. Fault returns
    // before anything is added to `unapplied` or to the map; otherwise the test's entries go in
    // ahead of those the built-in sources may add.
    TResult<FEventScripts> ApplyFieldMapAdditions(std::int32_t map, FFieldMap& loaded, const FIso9660* disc,
                                                  const FDiscFileIndex* index,
                                                  const FStoryMapContext& context,
                                                  std::vector<FUnappliedMapSource>& unapplied) const override
    {
        Additions.push_back(map);
        if (Fault)
            return FError(*Fault);
        unapplied.insert(unapplied.end(), Unapplied.begin(), Unapplied.end());
        return FBuiltInMapSources().ApplyFieldMapAdditions(map, loaded, disc, index, context, unapplied);
    }

    // Empty by default, so sources a test leaves alone answer as the built-in ones do.
    std::optional<std::int32_t> Base;
    std::optional<std::string> Fault;
    // Each entry is a source's name and, optionally, a map number; an entry fails the map's
    // loading only when it has the number.
    std::vector<FUnappliedMapSource> Unapplied;
    // Mutable because the interface's methods are const and still have to record their calls.
    mutable std::vector<FStoryMapContext> Contexts;
    mutable std::vector<std::int32_t> Additions;
};

// The field drawing's fake whose gear actors' set-up leaves a fault in the sprite engine.
class FFaultingSpriteDrawing final : public Support::FFakeFieldDrawingServices
{
  public:
    // The fault is put into the engine alone, and the fake's own answer is returned. The entry
    // therefore can't learn of it from this call's result and has to ask the engine.
    FOptionalError SetUpGearActors(FFieldState& field) override
    {
        if (field.ActorModels != nullptr)
            field.ActorModels->Engine().SetFault(1, SpriteFaultValue::Spawn);
        return FFakeFieldDrawingServices::SetUpGearActors(field);
    }
};

// A drawing whose entry step (before the party is placed) sets the sky backdrop up, as the map's init
// scripts' sky opcodes do.
class FSkySettingDrawing final : public Support::FFakeFieldDrawingServices
{
  public:
    // Writes Backdrop and leaves BackdropCurrent alone, so a backdrop seen in BackdropCurrent must
    // have been copied by the entry after this step.
    FOptionalError LoadActorMimeAnimation(FFieldState& field) override
    {
        field.Screen.Backdrop.On = 1;
        field.Screen.Backdrop.ColourA = {9, 8, 7};
        return FFakeFieldDrawingServices::LoadActorMimeAnimation(field);
    }
};

// Checks the copy from Backdrop to BackdropCurrent. The fake is put into the environment before
// the session is made from it.
TEST(FieldEntryTest, TheEntryTakesTheBackdropTheScriptsSetUpIntoUse)
{
    Support::FFieldSessionFixture field(WriteFieldArchive(Support::MakeSmallestMapSpec()));
    FSkySettingDrawing drawing;
    field.Environment.Drawing = &drawing;
    auto session = std::make_unique<FFieldSession>(field.Environment);
    ASSERT_EQ(session->Enter(Map, nullptr, PlainEntry), std::nullopt);
    const FFieldScreen& screen = session->State.Screen;
    // Checked apart from the comparison below, which would also hold if both backdrops were still
    // in their unset state.
    EXPECT_EQ(screen.BackdropCurrent.On, 1);
    EXPECT_EQ(screen.BackdropCurrent, screen.Backdrop);
}

// Follows one plain entry from its inputs to its results: values are planted in the game record,
// the drawing fake and the session, and each must turn up at its place in the new field.
TEST(FieldEntryTest, AnEntryFillsTheFieldFromTheMapAndTheSession)
{
    const Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    Support::FFieldSessionFixture field(WriteFieldArchive(spec));
    SetStateWord(field.Record.State, 100, 0x4321);
    // The three values differ in number and place, so a light matrix stored as the colour matrix,
    // or the reverse, would fail the comparisons at the end.
    field.Drawing.LightingGeometry.LightMatrix.Matrix[1] = 11;
    field.Drawing.LightingGeometry.ColourMatrix.Matrix[2] = 22;
    field.Drawing.LightingGeometry.BackColour = {1, 2, 3};
    auto session = std::make_unique<FFieldSession>(field.Environment);
    // Both are set before Enter, which reads them: the pause becomes DoorPauseLeft and the angle
    // is copied into the field state.
    session->DoorPauseFrames = 30;
    session->ViewAngle = 512;

    ASSERT_EQ(session->Enter(Map, nullptr, PlainEntry), std::nullopt);
    // The whole log is compared, so the order and number of the drawing calls count. An entry that
    // makes a further logged call, or swaps two, needs this list changed with it.
    const std::vector<std::string> steps{
        "ParseSpriteSection", "LoadActorMimeAnimation",    "MakeActorModelSystem", "MakeGearSource",
        "BuildFieldLights",   "MakeFieldLightingGeometry", "SetUpGearActors"};
    EXPECT_EQ(field.Drawing.Log, steps);
    // One element means the party's sprites were loaded once; false means not for riding, as the
    // map word has no flag bits.
    EXPECT_EQ(field.Drawing.GearSpriteLoads, std::vector<bool>{false});

    // What the field points at: the session's map, scripts, reader, systems and the host's records.
    const FFieldState& state = session->State;
    // An assertion, because the next lines read through the pointer.
    ASSERT_NE(session->Map, nullptr);
    // These compare addresses, not contents. The field state refers to objects the session holds
    // and to records the fixture holds, so both must outlive any use of the state.
    EXPECT_EQ(state.EventScripts, session->EventScripts.get());
    EXPECT_EQ(state.Walkmesh, &session->Map->Walkmesh);
    EXPECT_EQ(state.Areas.data(), session->Map->Areas.data());
    EXPECT_EQ(state.MessageOverrides, &session->Map->MessageOverrides);
    EXPECT_EQ(state.FileReader, &session->FileReader);
    EXPECT_EQ(state.ActorModels, session->ActorModels.get());
    EXPECT_EQ(state.GearSource, session->GearSource.get());
    EXPECT_EQ(state.GameState, &field.Record.State);
    EXPECT_EQ(state.RandomSeed, &field.Seed);
    EXPECT_EQ(state.ArctanTable, &field.Arctangent);
    EXPECT_EQ(state.Drawing, &field.Drawing);
    EXPECT_EQ(state.SoundPlayer, &field.Music);
    EXPECT_EQ(state.PartySprites, field.Drawing.PartySpriteHandle());
    EXPECT_EQ(state.ViewAngle, 512);

    // Its first values.
    EXPECT_EQ(state.MapNumber, Map);
    EXPECT_EQ(state.MapWord, static_cast<std::uint32_t>(Map));
    // Taken over the script section's bytes as the spec holds them, before they are written to the
    // archive. The return from a battle relies on this value to tell whether a saved state belongs
    // to the map's scripts.
    EXPECT_EQ(state.MapChecksum, Crc32(spec.Sections[FieldArchiveSection::EventScripts]));
    EXPECT_EQ(state.InputFreeze, 4);
    // The ticks start at -1, so a state that was merely zeroed does not pass.
    for (const std::int16_t tick : state.Encounter.Ticks)
        EXPECT_EQ(tick, -1);
    EXPECT_EQ(state.Variables[100], 0x4321);
    ASSERT_TRUE(state.Messages);
    EXPECT_EQ(state.Messages->Count(), 1u);
    EXPECT_EQ(state.ProjectionDistance, 512);
    EXPECT_EQ(state.ViewVectors.Translation, FLongVector{});
    EXPECT_EQ(state.ViewVectors.Matrix, state.Camera.View.Matrix);
    EXPECT_TRUE(state.Screen.VramBackupHeld);
    // Capacity, not size: the entry must set the room aside beforehand. A vector may reserve more
    // than it was asked for, hence at least.
    EXPECT_GE(state.Screen.Requests.capacity(), 32u);
    EXPECT_GE(state.Screen.Markers.capacity(), 33u);

    // The actors stand where they were placed, drawn from there, the camera's target on the followed one.
    ASSERT_EQ(state.Actors.size(), 1u);
    const FFieldActor& actor = state.Actors[0];
    EXPECT_EQ(actor.DrawnPosition, actor.Position);
    EXPECT_EQ(actor.DrawnMatrix, actor.Matrix);
    // The target has 16 fraction bits while actor positions are whole numbers, so an X of 32
    // becomes 32 * 65,536 = 2,097,152.
    EXPECT_EQ(state.Camera.Target,
              (FLongVector{actor.Position.X << 16, actor.Position.Y << 16, actor.Position.Z << 16}));

    // The sprite engine, the lights and the session's own members.
    const FSpriteEngine& engine = session->ActorModels->Engine();
    EXPECT_EQ(engine.Seed, &field.Seed);
    EXPECT_EQ(engine.ArctangentTable, &field.Arctangent);
    // Both words are zero because this entry has neither a return state nor an earlier engine to
    // take them from.
    EXPECT_EQ(engine.KeptWords, (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(engine.SpriteFramesFix, 1);
    EXPECT_EQ(session->LightTransform, field.Drawing.LightingGeometry.LightMatrix);
    EXPECT_EQ(session->LightColours, field.Drawing.LightingGeometry.ColourMatrix);
    EXPECT_EQ(session->LightBackColour, field.Drawing.LightingGeometry.BackColour);
    EXPECT_TRUE(session->ViewValid);
    EXPECT_EQ(session->EntryCount, 1u);
    EXPECT_EQ(session->DoorPauseLeft, 30);
    EXPECT_EQ(session->BlendLevel, 0x800000);
    EXPECT_EQ(session->EntryEffect, PlainEntry);
    EXPECT_FALSE(session->EntryResumed);
    EXPECT_TRUE(state.InitScriptsDone);
}

// A set high byte gives the blend, whatever the low byte is. Otherwise the fade comes first,
// lasting 32 frames with a low byte of 0 and 8 frames with a low byte of 1. Fading in goes with
// both bytes 0, and copying the kept picture with the low byte alone.
TEST(FieldEntryTest, TheEffectBytesChooseTheFirstPhase)
{
    struct FCase
    {
        const char* Name;
        FFieldEntryEffect Effect;
        EFieldPhase Phase;
        std::int32_t PhaseFrames; // in phase 0
        bool Translucent;
        bool FadesIn;
        bool Copies; // the kept picture is copied and the buttons are blocked
    };
    // An effect's first value is the low byte and its second the high byte; the third is 1 in each
    // row.
    const FCase cases[] = {
        {"both bytes 0", {0, 0, 1}, EFieldPhase::EntryFade, 32, true, true, false},
        {"the low byte", {1, 0, 1}, EFieldPhase::EntryFade, 8, false, false, true},
        {"the high byte", {0, 1, 1}, EFieldPhase::EntryBlend, 0, false, false, false},
        {"both bytes", {1, 1, 1}, EFieldPhase::EntryBlend, 0, false, false, false},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        ASSERT_EQ(field.Enter(c.Effect), std::nullopt) << c.Name;
        const FFieldSession& session = field.Session();
        const FFieldScreen& screen = session.State.Screen;
        EXPECT_EQ(session.Phase, c.Phase) << c.Name;
        // The frame count is compared for the fade alone; the 0 in the blend rows only fills the
        // column.
        if (c.Phase == EFieldPhase::EntryFade)
        {
            EXPECT_EQ(session.PhaseFrames, c.PhaseFrames) << c.Name;
        }
        EXPECT_EQ(screen.BlendTranslucent, c.Translucent) << c.Name;
        EXPECT_EQ(screen.BlendLevels, (std::array<std::uint8_t, 2>{0x80, 0x80})) << c.Name;
        EXPECT_EQ(screen.BlendZoom, 4096) << c.Name;
        EXPECT_TRUE(screen.BlendHidden) << c.Name;
        EXPECT_EQ(screen.CaptureNumber, 1u) << c.Name;
        // This is 0x80 with 16 fraction bits: 0x800000 >> 16 = 0x80, the same level that both
        // bytes of BlendLevels hold.
        EXPECT_EQ(session.BlendLevel, 0x800000) << c.Name;
        EXPECT_EQ(session.Request, FFieldRequest{}) << c.Name;
        EXPECT_EQ(!screen.FadedOut, c.FadesIn) << c.Name;
        EXPECT_EQ(screen.LateRequests.size(), c.Copies ? 1u : 0u) << c.Name;
        EXPECT_EQ(session.InputBlocked, c.Copies) << c.Name;
    }
}

// Counts the frames of the two opening phases by stepping the session.
TEST(FieldEntryTest, APlainEntryFadesInForThirtyTwoFramesAndAHighByteBlendsFirst)
{
    Support::FFieldSessionFixture plain(Support::MakeSmallestMapArchive());
    ASSERT_EQ(plain.Enter({0, 0, 1}), std::nullopt);
    // The phase is checked before each step, so the fade must still be on before the 32nd step and
    // over after it; 31 or 33 frames would both fail.
    for (int frame = 1; frame <= 32; ++frame)
    {
        ASSERT_EQ(plain.Session().Phase, EFieldPhase::EntryFade) << "frame " << frame;
        ASSERT_EQ(plain.Step(), std::nullopt) << "frame " << frame;
    }
    EXPECT_EQ(plain.Session().Phase, EFieldPhase::Running);

    // The blend runs down from 128 by 4 a frame; with the low byte 0 the field runs as soon as it ends.
    Support::FFieldSessionFixture blended(Support::MakeSmallestMapArchive());
    ASSERT_EQ(blended.Enter({0, 1, 1}), std::nullopt);
    int frames = 0;
    // The limit of 64 makes a blend that never ends fail on the count below instead of looping
    // forever.
    while (blended.Session().Phase == EFieldPhase::EntryBlend && frames < 64)
    {
        ASSERT_EQ(blended.Step(), std::nullopt) << "frame " << frames;
        ++frames;
    }
    // 128 / 4 = 32 steps bring the level to 0, and one more step is taken before the phase
    // changes.
    EXPECT_EQ(frames, 33);
    EXPECT_EQ(blended.Session().Phase, EFieldPhase::Running);
}

// The 16 weights lie at bytes 512 to 527, so the data must have at least 512 + 16 = 528 bytes.
// Shorter data leaves the weights as they were: those of the return state, or 0 without one. Long
// enough data wins over the return state.
TEST(FieldEntryTest, EncounterWeightsComeFromEncounterDataOfMoreThan527Bytes)
{
    struct FCase
    {
        std::size_t Bytes;
        bool Kept; // with a return state whose weights are 200 to 215
        std::uint8_t First;
        std::uint8_t Last;
    };
    const FCase cases[] = {
        {527, false, 0, 0},    {528, false, 1, 16}, {600, false, 1, 16},
        {527, true, 200, 215}, {528, true, 1, 16},  {0, true, 200, 215},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
        // Filled with 0xEE, which is no expected weight, so a read from the wrong place shows.
        FBytes data(c.Bytes, 0xEE);
        // The second bound keeps the writes inside short data. With 527 bytes 15 weights are
        // written, 1 to 15, and the session must ignore them all: the first weight stays 0 or 200
        // and does not become 1.
        for (std::size_t k = 0; k < 16 && 512 + k < data.size(); ++k)
            data[512 + k] = static_cast<std::uint8_t>(k + 1);
        spec.Sections[FieldArchiveSection::Encounters] = data;
        Support::FFieldSessionFixture field(WriteFieldArchive(spec));
        auto session = std::make_unique<FFieldSession>(field.Environment);
        FFieldResume kept;
        for (std::size_t k = 0; k < 16; ++k)
            kept.FieldBytes[k] = static_cast<std::uint8_t>(200 + k);

        // The return state is passed to a plain entry here; no snapshot is set in it, as the
        // weights alone matter.
        ASSERT_EQ(session->Enter(Map, c.Kept ? &kept : nullptr, PlainEntry), std::nullopt) << c.Bytes;
        EXPECT_EQ(session->State.EncounterWeights[0], c.First) << c.Bytes << (c.Kept ? " kept" : "");
        EXPECT_EQ(session->State.EncounterWeights[15], c.Last) << c.Bytes << (c.Kept ? " kept" : "");
    }
}

// The followed actor is checked against the map's actors. Seven actors are numbered 0 to 6, so 6
// is the last that can be followed and 7 the first that cannot. With the word 0x4001 the fault
// still names map 1, without the flag bit.
TEST(FieldEntryTest, TheCameraMustFollowAnActorTheMapHas)
{
    struct FCase
    {
        std::uint8_t Followed;
        std::uint32_t MapWord;
        const char* Fault; // none: the entry goes on
    };
    const FCase cases[] = {
        {7, 1, "field map 1: its camera follows actor 7, which it does not have"},
        {7, 0x4001, "field map 1: its camera follows actor 7, which it does not have"},
        {6, 1, nullptr},
    };
    for (const FCase& c : cases)
    {
        // The follow opcode runs in actor 0's init script, so the number reaches the camera during
        // the entry itself and can't be checked before the scripts have run.
        const Support::FFieldArchiveSpec spec = EntryMapSpec(
            7, 7,
            [&](Support::FScriptAssembler& code) { code.Emit("SetCameraFollowActor", {int{c.Followed}}); });
        Support::FFieldSessionFixture field(WriteFieldArchive(spec));
        auto session = std::make_unique<FFieldSession>(field.Environment);
        const FOptionalError fault = session->Enter(c.MapWord, nullptr, PlainEntry);
        EXPECT_EQ(fault.ErrorText(), c.Fault ? c.Fault : "") << int{c.Followed} << " of " << c.MapWord;
        // Also checked after a fault: it shows that the script did run and that the entry leaves
        // the refused number in place.
        EXPECT_EQ(session->State.Camera.FollowedActor, c.Followed);
    }
}

// Each script actor draws one value while the map loads, including one without a record. A changed
// order or an extra draw would shift the values of the actors that follow.
TEST(FieldEntryTest, EveryScriptActorTakesOneStepOfTheSeedInActorOrder)
{
    // Five script actors, four records: the fifth stands where a record of kind flags 0 would, at the origin
    // on the floor's height.
    Support::FFieldSessionFixture field(WriteFieldArchive(EntryMapSpec(4, 5)));
    field.Seed = 0x1234;
    auto session = std::make_unique<FFieldSession>(field.Environment);
    // Only the loading is run, so later steps of an entry can't move the seed.
    ASSERT_EQ(session->LoadMapState(Map, nullptr, nullptr, false), std::nullopt);

    const FFieldState& state = session->State;
    ASSERT_EQ(state.ActorScripts.size(), 5u);
    ASSERT_EQ(state.Actors.size(), 4u);
    std::uint32_t seed = 0x1234;
    for (std::size_t actor = 0; actor < 5; ++actor)
    {
        // Repeats the expected generator, wrapping at 32 bits. From 0x1234 the first step gives
        // 1,305,200,733, whose upper half is 19,915; that is below 0x7FFF, so actor 0 draws
        // 19,915.
        seed = seed * 1103515245u + 12345u;
        EXPECT_EQ(state.ActorScripts[actor].DrawValue(), static_cast<std::int16_t>((seed >> 16) & 0x7FFF))
            << "actor " << actor;
    }
    // After five steps the seeds must agree, which rules out any draw besides the actors' own.
    EXPECT_EQ(field.Seed, seed);

    const FFieldActorScript& unrecorded = state.ActorScripts[4];
    EXPECT_EQ(unrecorded.Position(0), 0);
    // Script positions have 16 fraction bits and index 1 is the height: -100 * 65,536 =
    // -6,553,600.
    EXPECT_EQ(unrecorded.Position(1), FloorHeight * 65536);
    EXPECT_EQ(unrecorded.Position(2), 0);
    EXPECT_EQ(unrecorded.FloorHeight(), FloorHeight);
    // Those with records stand on their records' places.
    EXPECT_EQ(state.ActorScripts[1].Position(0), 64 * 65536);
    EXPECT_EQ(state.ActorScripts[1].Position(2), 128 * 65536);
    EXPECT_EQ(state.Actors[1].Position.Y, FloorHeight);
}

// Each row spoils one thing in a map that otherwise enters, and the whole text is compared, with
// the map's number in front. Map changes the spec and Host the fixture or the sources.
TEST(FieldEntryTest, EachEntryFaultNamesTheMap)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FFieldArchiveSpec&)> Map;
        std::function<void(Support::FFieldSessionFixture&, FTestMapSources&)> Host;
        std::uint32_t MapWord;
        std::string Fault;
    };
    const std::function<void(Support::FFieldArchiveSpec&)> asIs = [](Support::FFieldArchiveSpec&) {};
    const std::function<void(Support::FFieldSessionFixture&, FTestMapSources&)> noHost =
        [](Support::FFieldSessionFixture&, FTestMapSources&) {};
    // Unreadable scripts, sprite files and messages share one text, so those rows can't tell which
    // of the three failed. The last row swaps in a spec with three records but no script actors,
    // which leaves the party without an actor 0 to gather on.
    const FCase cases[] = {
        {"no disc to load from", asIs,
         [](Support::FFieldSessionFixture& f, FTestMapSources&) { f.Environment.DiscSource = nullptr; }, 1,
         "field map 1: the field has no disc, file index or image reader to load it from"},
        {"scripts that do not parse",
         [](Support::FFieldArchiveSpec& s) {
             s.Sections[FieldArchiveSection::EventScripts] = {1, 2};
         },
         noHost, 1, "field map 1: its scripts, sprite files or messages cannot be read"},
        {"a map source's addition", asIs,
         [](Support::FFieldSessionFixture&, FTestMapSources& m)
         { m.Fault = "an addition to it: its label 'x' is not in the map"; },
         1, "field map 1: an addition to it: its label 'x' is not in the map"},
        {"a map source written for other bytes", asIs,
         [](Support::FFieldSessionFixture&, FTestMapSources& m) {
             // The entry without a map number is passed over and the first with one is named, so
             // the fault speaks of 44 and not of 45.
             m.Unapplied = {{"Plain Notes", std::nullopt}, {"Second Story", 44}, {"Third", 45}};
         },
         0x8001, "field map 1: Second Story: field map 44 or the disc's text is not what it expects"},
        {"sprite files that do not parse", asIs,
         [](Support::FFieldSessionFixture& f, FTestMapSources&)
         { f.Drawing.SpriteSectionError = "the sprite section is short"; },
         1, "field map 1: its scripts, sprite files or messages cannot be read"},
        {"messages that do not parse",
         [](Support::FFieldArchiveSpec& s) {
             s.Sections[FieldArchiveSection::Messages] = {5, 0};
         },
         noHost, 1, "field map 1: its scripts, sprite files or messages cannot be read"},
        {"a walking layer without triangles",
         [](Support::FFieldArchiveSpec& s)
         {
             // The layer exists but has no triangles, so the mesh can be written and read, and the
             // fault comes when actor 0 looks for its floor.
             FWalkmesh walkmesh;
             walkmesh.Layers.emplace_back();
             walkmesh.Attributes = {0};
             s.Sections[FieldArchiveSection::Walkmesh] = Support::WriteWalkmeshSection(walkmesh);
         },
         noHost, 1, "field map 1: actor 0 stands on no floor of its layer"},
        {"the gear actors", asIs,
         [](Support::FFieldSessionFixture& f, FTestMapSources&)
         { f.Drawing.GearActorsError = "gear 2's model 9 cannot be read"; },
         1, "field map 1: gear 2's model 9 cannot be read"},
        {"no party to gather", [](Support::FFieldArchiveSpec& s) { s = EntryMapSpec(3, 0); }, noHost, 1,
         "field map 1: party actor 0 cannot be placed on the leader"},
    };
    for (const FCase& c : cases)
    {
        // The order matters: the spec is changed before the archive is written from it, and the
        // host before the session is made. The session is declared last and so is destroyed before
        // the sources and the fixture it refers to.
        Support::FFieldArchiveSpec spec = EntryMapSpec(3, 3);
        c.Map(spec);
        Support::FFieldSessionFixture field(WriteFieldArchive(spec));
        FTestMapSources sources;
        field.Environment.MapAdditions = &sources;
        c.Host(field, sources);
        auto session = std::make_unique<FFieldSession>(field.Environment);
        EXPECT_EQ(session->Enter(c.MapWord, nullptr, PlainEntry).ErrorText(), c.Fault) << c.Name;
    }
}

// These faults already name a file or model, or come from the map's loader, and the entry passes
// them on without putting the map's number in front.
TEST(FieldEntryTest, FaultsThatNameTheirOwnThingsComeBackAsTheyAre)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FFieldSessionFixture&)> Host;
        std::uint32_t MapWord;
        std::string Fault; // empty: the map's own loading fault
    };
    const FCase cases[] = {
        {"a map the disc lacks", [](Support::FFieldSessionFixture&) {}, 2, ""},
        {"the mime animations",
         [](Support::FFieldSessionFixture& f) { f.Drawing.MimeError = "model 3's mime"; }, 1,
         "model 3's mime"},
        {"the party's sprites",
         [](Support::FFieldSessionFixture& f) { f.Drawing.GearSpritesError = "sprite file 21 is short"; }, 1,
         "sprite file 21 is short"},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(WriteFieldArchive(EntryMapSpec(3, 3)));
        c.Host(field);
        std::string expected = c.Fault;
        // The expected text comes from the loader itself, asked for the same map 2 on the same
        // disc, so the test does not depend on its wording.
        if (expected.empty())
            expected =
                std::string(LoadFieldMap(field.Disc->Disc, field.Disc->Index, 2, field.Images).ErrorText());
        // An empty expected text would match an entry that succeeded.
        ASSERT_FALSE(expected.empty()) << c.Name;
        auto session = std::make_unique<FFieldSession>(field.Environment);
        EXPECT_EQ(session->Enter(c.MapWord, nullptr, PlainEntry).ErrorText(), expected) << c.Name;
    }

    // The sprite engine's first fault ends the entry as the engine describes it.
    Support::FFieldSessionFixture field(WriteFieldArchive(EntryMapSpec(3, 3)));
    // Takes the place of the fixture's own fake, so the sprite files are copied over and the
    // party's sprite handle must come from this one too.
    FFaultingSpriteDrawing drawing;
    drawing.SpriteFiles = field.Drawing.SpriteFiles;
    field.Environment.Drawing = &drawing;
    field.Environment.PartySprites = drawing.PartySpriteHandle();
    // A separate engine given the same fault supplies the expected text.
    FSpriteEngine described;
    described.SetFault(1, SpriteFaultValue::Spawn);
    auto session = std::make_unique<FFieldSession>(field.Environment);
    const FOptionalError fault = session->Enter(1, nullptr, PlainEntry);
    EXPECT_EQ(fault.ErrorText(), described.DescribeFault().ErrorText());
    // Guards the comparison above, which two empty texts would also satisfy.
    EXPECT_FALSE(fault.ErrorText().empty());
}

// A battle return compares the map's script checksum with the one in the snapshot and stops when
// they differ, but by then the session has already taken the snapshot over.
TEST(FieldEntryTest, ComingBackToASavedStateOfOtherScriptsStopsAtTheBattleReturn)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    auto session = std::make_unique<FFieldSession>(field.Environment);
    FFieldResume kept;
    // The sample was not saved on this map: its script checksum is not the map's.
    const FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(1, 2);
    // The return state owns a copy, so the local snapshot stays usable for the comparison at the
    // end.
    kept.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(snapshot));
    EXPECT_EQ(session->ReturnToSavedState(0x4001, kept, PlainEntry).ErrorText(),
              "field map 1 comes back from a battle: its scripts are not the ones it was saved with");
    // The session holds the snapshot it came back with.
    ASSERT_TRUE(session->HasSnapshot);
    EXPECT_EQ(session->Snapshot, snapshot);
}

// Follows a return state through three uses: loading it, capturing it again from the session, and
// entering with it.
TEST(FieldEntryTest, AReturnStateGivesItsKeptValuesSpriteWordsAndSnapshot)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    FFieldResume kept;
    kept.BattleSet = 4;
    kept.WorldMapFlag = 1;
    kept.Byte18 = 2;
    // Read back as a signed number: 0xFFFFFFFE is -2 in 32 bits, which the timer check below
    // expects.
    kept.Value19 = 0xFFFFFFFE;
    kept.Byte23 = 1;
    kept.MenuParameter = 0x85;
    kept.MenuScreenRequests = 6;
    kept.FollowedValues = {0xAAAA, 0xBBBB};
    const FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(1, 2);
    kept.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(snapshot));

    // The loading takes the kept values into the fresh field and the sprite words into the new engine.
    auto loaded = std::make_unique<FFieldSession>(field.Environment);
    ASSERT_EQ(loaded->LoadMapState(Map, nullptr, &kept, false), std::nullopt);
    const FFieldState& state = loaded->State;
    EXPECT_EQ(state.BattleNumber, 4);
    EXPECT_EQ(state.OnFoot, 1);
    EXPECT_EQ(state.BattleResult, 2);
    EXPECT_EQ(state.Timer.Time, -2);
    EXPECT_EQ(state.Timer.State, 1);
    EXPECT_EQ(state.MenuKind, 0x85);
    EXPECT_EQ(state.MenuCount, 6);
    EXPECT_EQ(loaded->ActorModels->Engine().KeptWords, kept.FollowedValues);

    // What the session captures loads again as it was.
    FFieldResume captured;
    // The captured state is loaded into a new session, so the values found there can only have
    // come through the capture and not from an earlier load.
    loaded->CaptureState(captured);
    auto again = std::make_unique<FFieldSession>(field.Environment);
    ASSERT_EQ(again->LoadMapState(Map, nullptr, &captured, false), std::nullopt);
    EXPECT_EQ(again->State.Timer, state.Timer);
    EXPECT_EQ(again->State.MenuKind, 0x85);
    EXPECT_EQ(again->State.BattleNumber, 4);
    EXPECT_EQ(again->ActorModels->Engine().KeptWords, kept.FollowedValues);

    // A plain entry with the return state runs the init scripts and keeps its snapshot; an entry without
    // one holds none.
    auto entered = std::make_unique<FFieldSession>(field.Environment);
    ASSERT_EQ(entered->Enter(Map, &kept, PlainEntry), std::nullopt);
    EXPECT_TRUE(entered->State.InitScriptsDone);
    ASSERT_TRUE(entered->HasSnapshot);
    EXPECT_EQ(entered->Snapshot, snapshot);
    // The same session is entered again, so the snapshot flag must be cleared by the entry and not
    // merely start out false.
    ASSERT_EQ(entered->Enter(Map, nullptr, PlainEntry), std::nullopt);
    EXPECT_FALSE(entered->HasSnapshot);
}

// Enters one session twice. The field state and the models are made anew, the gear source is made
// once and reused, and the engine's two words are carried from the old engine to the new.
TEST(FieldEntryTest, ASecondEntryReplacesTheFieldButKeepsTheGearSourceAndTheSpriteWords)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    ASSERT_EQ(field.Enter(), std::nullopt);
    FFieldSession& session = field.Session();
    const IFieldGearSource* source = session.GearSource.get();
    ASSERT_NE(source, nullptr);
    // These marks go into the field and not into the game record, so a field rebuilt from the
    // record must lose them.
    session.State.Variables[700] = 9;
    session.State.BattleNumber = 3;
    session.State.PauseDisabled = 1;
    session.ActorModels->Engine().KeptWords = {5, 6};

    ASSERT_EQ(session.Enter(Map, nullptr, PlainEntry), std::nullopt);
    const FFieldState& state = session.State;
    EXPECT_EQ(state.Variables[700], 0);
    EXPECT_EQ(state.BattleNumber, 0);
    EXPECT_EQ(state.PauseDisabled, 0);
    EXPECT_EQ(session.EntryCount, 2u);
    EXPECT_EQ(session.GearSource.get(), source);
    EXPECT_EQ(state.GearSource, source);
    // The log covers both entries, so one occurrence means the second did not make the source
    // again.
    EXPECT_EQ(std::count(field.Drawing.Log.begin(), field.Drawing.Log.end(), "MakeGearSource"), 1);
    ASSERT_EQ(field.Drawing.MadeModels.size(), 2u);
    // Only the address is compared; the session must use the second system made, not the first.
    EXPECT_EQ(session.ActorModels.get(), field.Drawing.MadeModels[1]);
    EXPECT_EQ(session.ActorModels->Engine().KeptWords, (std::array<std::uint32_t, 2>{5, 6}));
    // The new field points at the new map.
    EXPECT_EQ(state.Walkmesh, &session.Map->Walkmesh);
    EXPECT_EQ(state.EventScripts, session.EventScripts.get());
    EXPECT_EQ(state.FileReader, &session.FileReader);
}

// The placing's last step turns the sprite actors' sprites as their script states face: by the move
// direction when the second flag word asks for it, else seen from the host's view and the camera's yaw.
TEST(FieldEntryTest, PlacingThePartyTurnsTheSpriteActorsSprites)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t RecordFlags;
        bool ByMoveDirection;
        // -1 is the value planted before the placing, so an expected -1 means the member was left
        // untouched.
        std::int16_t Facing;        // the sprite's afterwards
        std::int16_t MoveDirection; // likewise
    };
    // Seen from the view, the facing is the sum of the session's angle 256, the camera's yaw 512
    // and the shown facing 1,000, which is 1,768. By move direction, the 1,000 is stored as it is.
    // Without the sprite record flag neither member changes.
    const FCase cases[] = {
        {"seen from the view", FieldActorDrawnBySystem, false, 256 + 512 + 1000, -1},
        {"by its move direction", FieldActorDrawnBySystem, true, -1, 1000},
        {"a map model", 0, false, -1, -1},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        ASSERT_EQ(field.Enter(), std::nullopt) << c.Name;
        FFieldSession& session = field.Session();
        FFieldState& state = session.State;
        FSprite* sprite = state.ActorSprite(0);
        ASSERT_NE(sprite, nullptr) << c.Name;
        // Planted after the entry, which places the party itself and would have overwritten them.
        sprite->Facing = -1;
        sprite->MoveDirection = -1;
        state.Actors[0].Flags = c.RecordFlags;
        FFieldActorScript& script = state.ActorScripts[0];
        script.SetShownFacing(1000);
        // Sets or clears the one bit and keeps the script's other status flags.
        script.SetStatusFlags(c.ByMoveDirection ? script.StatusFlags() | ActorStatus::SpriteByMoveDirection
                                                : script.StatusFlags() & ~ActorStatus::SpriteByMoveDirection);
        session.ViewAngle = 256;
        state.Camera.ViewYaw = 512;

        ASSERT_EQ(session.PlaceParty(Map, false), std::nullopt) << c.Name;
        EXPECT_EQ(sprite->Facing, c.Facing) << c.Name;
        EXPECT_EQ(sprite->MoveDirection, c.MoveDirection) << c.Name;
    }
}

// The map word carries flags above the map's number. Either 0x4000 or 0x8000, or both, asks for
// the riding sprites; 0x1000 and 0x2000 do not, yet they are not part of the number, as 0x3001
// still enters map 1.
TEST(FieldEntryTest, TheEntryFlagsLoadThePartyForRiding)
{
    struct FCase
    {
        std::uint32_t MapWord;
        bool Riding;
    };
    const FCase cases[] = {{1, false}, {0x4001, true}, {0x8001, true}, {0xC001, true}, {0x3001, false}};
    for (const FCase& c : cases)
    {
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        auto session = std::make_unique<FFieldSession>(field.Environment);
        ASSERT_EQ(session->Enter(c.MapWord, nullptr, PlainEntry), std::nullopt) << c.MapWord;
        EXPECT_EQ(field.Drawing.GearSpriteLoads, std::vector<bool>{c.Riding}) << c.MapWord;
        EXPECT_EQ(session->State.MapNumber, Map) << c.MapWord;
        // The state keeps the word with its flags beside the bare number.
        EXPECT_EQ(session->State.MapWord, c.MapWord) << c.MapWord;
    }
}

// The sources may name another map to read from the disc, while the session keeps the number it
// was asked for. The context tells them of the second disc only when there is a game record and
// its text mode is the expansion.
TEST(FieldEntryTest, TheMapSourcesChooseTheDiscMapUnderTheExpansionSwitch)
{
    struct FCase
    {
        const char* Name;
        bool Record;
        std::uint8_t TextMode;
        bool SecondDisc;
    };
    const FCase cases[] = {
        {"no game record", false, 0, false},
        {"no expansion", true, TextModeNone, false},
        {"the unchanged story", true, TextModeUnchangedStory, false},
        {"an expansion", true, TextModeExpansion, true},
    };
    for (const FCase& c : cases)
    {
        // Map 1 is on the disc; the sources put it in the place of map 5.
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        Support::FFakeStoryPacks packs;
        FTestMapSources sources;
        sources.Base = 1;
        // An unapplied source without a map number must not stop the loading.
        sources.Unapplied = {{"Notes without a map", std::nullopt}};
        field.Environment.MapSources = &packs;
        field.Environment.MapAdditions = &sources;
        field.Environment.FixFlags[2] = 0;
        field.Record.TextMode = c.TextMode;
        // The text mode was written to the fixture's record, but the session can't see it once the
        // environment no longer points there. The party's sprites are removed along with the
        // record.
        if (!c.Record)
        {
            field.Environment.GameRecord = nullptr;
            field.Environment.PartySprites = nullptr;
        }
        auto session = std::make_unique<FFieldSession>(field.Environment);

        ASSERT_EQ(session->LoadMapState(5, nullptr, nullptr, false), std::nullopt) << c.Name;
        // The base map must be asked for once per loading; the checks below also need this element
        // to exist.
        ASSERT_EQ(sources.Contexts.size(), 1u) << c.Name;
        EXPECT_EQ(sources.Contexts[0].SecondDisc, c.SecondDisc) << c.Name;
        EXPECT_EQ(sources.Contexts[0].Packs, &packs) << c.Name;
        EXPECT_EQ(sources.Contexts[0].FixFlags, field.Environment.FixFlags) << c.Name;
        // Additions go by the asked map 5, not by the base map 1 that the disc supplied.
        EXPECT_EQ(sources.Additions, std::vector<std::int32_t>{5}) << c.Name;
        EXPECT_EQ(session->State.MapNumber, 5) << c.Name;
        EXPECT_EQ(session->State.GameState, c.Record ? &field.Record.State : nullptr) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
