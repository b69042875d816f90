/*
 * Builds two playable field maps in memory and runs a field session over a disc image that holds
 * them. Scripts are assembled into bytecode, then joined with messages, walkmesh and sprites in an
 * archive spec, which is written to bytes. FFieldSessionFixture puts those bytes on a disc, opens
 * it and points an environment at its own members, and the session made from that environment is
 * entered and then stepped frame by frame. The session is created on demand by MakeSession or
 * Enter, so one of them must come before Step, StepSamples or LeaderPosition. A map part that
 * cannot be built throws, while a failed entry or frame comes back as an error value for the test
 * to check. FirstFieldStateDifference stands apart from this path and compares two states member
 * by member.
 */
#include "tests/support/field/SessionFixtures.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldArchive.h"
#include "core/fieldscript/EventScripts.h"
#include "core/graphics/Sprite.h"
#include "core/state/GameState.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/MdlWriter.h"
#include "tests/support/text/WindowFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// The sprite programs: a frame step, the stop (0x8A), the speed (0xA0, in the sprite's motion units),
// the restart of the animation (0x82) and the hold (0x81).
constexpr std::uint8_t FrameStep = 0x10;
constexpr std::uint8_t StopMoving = 0x8A;
// Takes the byte that follows it in a program as its operand, so {0xA0, 16} is one instruction and
// not two.
constexpr std::uint8_t SetSpriteSpeed = 0xA0;
constexpr std::uint8_t RestartAnimation = 0x82;
constexpr std::uint8_t HoldAnimation = 0x81;

// A script section of the assembled code, or the assembler's fault thrown.
FBytes SectionOf(std::int32_t actors, const std::vector<FEventScriptEntry>& entries,
                 const FScriptAssembler& code)
{
    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        throw std::logic_error("the fixture's scripts do not assemble: " + std::string(bytecode.ErrorText()));
    // The entries hold offsets into this same bytecode, so they must have been read from the
    // assembler passed in here. Actor numbers count from 0: the smallest map passes a count of 1
    // for its single actor 0.
    const TResult<FBytes> section = MakeEventScriptSection(actors, entries, *bytecode);
    if (!section)
        throw std::logic_error("the fixture's script section cannot be written: " +
                               std::string(section.ErrorText()));
    return *section;
}

// The bytecode offset at which a label stands. The label must have been bound before the call. A
// misspelt or unbound label throws here instead of giving an actor a wrong entry point.
std::uint16_t OffsetOf(const FScriptAssembler& code, std::string_view label)
{
    const std::optional<std::uint16_t> offset = code.LabelOffset(label);
    if (!offset)
        throw std::logic_error("the fixture's scripts lack the label " + std::string(label));
    return *offset;
}

// A message table of the texts, each in a window of 20 units and one line.
FBytes MessagesOf(const std::vector<std::string_view>& texts)
{
    std::vector<FEncodedMessage> messages;
    for (const std::string_view text : texts)
    {
        // The first text that does not encode ends the whole table, so a later message cannot slip
        // into the number of one that failed.
        const std::optional<FBytes> encoded = EncodeMessageText(text);
        if (!encoded)
            throw std::logic_error("the fixture's message does not encode");
        messages.push_back({*encoded, 20, 1});
    }
    const std::optional<FBytes> table = MakeMessageTable(messages);
    if (!table)
        throw std::logic_error("the fixture's message table does not fit");
    return *table;
}

// What both maps have alike: two lights and an ambient colour, no models, the walker's sprite
// file as the sprite section.
FFieldArchiveSpec MapSpecWith(FWalkmesh walkmesh, FBytes scripts, FBytes messages)
{
    // The spec comes back without actor definitions. The callers add them, in the order of the
    // actor numbers that their scripts use.
    FFieldArchiveSpec spec;
    spec.Lights = {FFieldLightRecord{0, 4096, 0, 128, 128, 128}, FFieldLightRecord{-4096, 0, 0, 64, 64, 64}};
    spec.Ambient = {32, 32, 32};
    spec.Sections[FieldArchiveSection::Walkmesh] = WriteWalkmeshSection(walkmesh);
    // The section is written even though it lists no models, since the actors of both maps are
    // sprites.
    spec.Sections[FieldArchiveSection::Models] = WriteMdlModelList({});
    spec.Sections[FieldArchiveSection::Sprites] = WriteSpriteFile(MakeWalkerSpriteSpec()).Bytes;
    spec.Sections[FieldArchiveSection::EventScripts] = std::move(scripts);
    spec.Sections[FieldArchiveSection::Messages] = std::move(messages);
    return spec;
}

// The definition word of a coordinate: the archive keeps them unsigned, and the floor snap reads them
// back as 16-bit values.
std::uint16_t DefinitionWord(std::int16_t value) noexcept
{
    // The conversion keeps the bit pattern: -840 becomes 64696 (65536 - 840), which is -840 again
    // once it is read as a signed 16-bit value.
    return static_cast<std::uint16_t>(value);
}

// The actor definition of a sprite actor: drawn by the actor model system, without a map model.
constexpr std::uint16_t SpriteActorDefinition = FieldDefinitionWithoutModel;

// An actor's talk and touch scripts, which return at once.
void EmitReturns(FScriptAssembler& code, const std::string& prefix)
{
    // The names after the prefix must match those that AddEntries looks up, or OffsetOf throws.
    code.Bind(prefix + "talk").Emit("Return");
    code.Bind(prefix + "touch").Emit("Return");
}

// Gives one actor its four entry points: script 0 is init, 1 main, 2 talk and 3 touch. All four
// labels must be bound under the prefix beforehand. Several actors may share a prefix and so run
// the same code, as the model actors do.
void AddEntries(std::vector<FEventScriptEntry>& entries, const FScriptAssembler& code, std::int32_t actor,
                const std::string& prefix)
{
    entries.push_back({actor, 0, OffsetOf(code, prefix + "init")});
    entries.push_back({actor, 1, OffsetOf(code, prefix + "main")});
    entries.push_back({actor, 2, OffsetOf(code, prefix + "talk")});
    entries.push_back({actor, 3, OffsetOf(code, prefix + "touch")});
}

// The heavy map's actors' scripts, then those of `modelActors` actors that place map models: each one's
// init script builds its model's rotation from its definition's angles (SetModelRotation about an axis
// past z, which turns by nothing) and returns, its other scripts return.
FBytes MakeHeavyMapScripts(std::int32_t modelActors)
{
    FScriptAssembler code;
    std::vector<FEventScriptEntry> entries;
    for (std::int32_t actor = 0; actor < HeavyMapActors; ++actor)
    {
        // A prefix of its own keeps an actor's labels apart from the others': actor 7 binds
        // "a7.init", "a7.main" and so on in the one shared assembler.
        const std::string prefix = "a" + std::to_string(actor) + ".";
        code.Bind(prefix + "init");
        if (actor == 0 || actor >= HeavyMapWalkers)
        {
            // The party: the leader (character 0) and the two members behind it, each under the player's
            // control, which makes the members followers.
            code.Emit("SetPartyCharacter", {Imm(actor == 0 ? 0 : actor - HeavyMapWalkers + 1)})
                .Emit("Return");
            // No Jump follows, unlike in the walkers' loop, because PlayerControl runs again every
            // frame by itself.
            code.Bind(prefix + "main").Emit("PlayerControl");
        }
        else
        {
            // The sound has to be emitted before the init script's Return to be reached. The
            // division numbers the three sounds: actors 10, 20 and 30 ask for sounds 1, 2 and 3.
            code.Emit("SetModel", {Imm(0)});
            if (actor == 10 || actor == 20 || actor == 30)
                code.Emit("SetActorSound", {Imm(actor / 10), Imm(100)});
            code.Emit("Return");
            // The message stands between the main and loop labels, and the Jump goes back to loop.
            // Actors 60 to 63 therefore open their window once, not on every lap.
            code.Bind(prefix + "main");
            if (actor >= HeavyMapWalkers - 4)
                code.Emit("Message", {0, 0});
            // Directions count 4096 to a full turn, and the mask wraps them. The factor spreads
            // the walkers over many directions: actor 1 gets 397, and actor 11 gets 4367 & 0xFFF =
            // 271. The way back adds half a turn and is masked again, since it can pass the end:
            // actor 10 goes out at 3970 and back at 6018 & 0xFFF = 1922.
            const std::int32_t direction = (actor * 397) & 0xFFF;
            code.Bind(prefix + "loop")
                .Emit("WalkDirectionTimed", {Imm(direction), Imm(40)})
                .Emit("WalkDirectionTimed", {Imm((direction + 2048) & 0xFFF), Imm(40)})
                .Emit("Jump", {}, prefix + "loop");
        }
        EmitReturns(code, prefix);
        AddEntries(entries, code, actor, prefix);
    }
    if (modelActors > 0)
    {
        // One copy of this code serves all the model actors, so the bytecode does not grow with
        // their number; only the entries do. With modelActors at 0 none of it is emitted.
        code.Bind("model.init").Emit("SetModelRotation", {Imm(0), 3}).Emit("Return");
        code.Bind("model.main").Emit("Return");
        EmitReturns(code, "model.");
        for (std::int32_t actor = HeavyMapActors; actor < HeavyMapActors + modelActors; ++actor)
            AddEntries(entries, code, actor, "model.");
    }
    // The count covers the model actors too: with modelActors at 2 it is 68, and the added actors
    // are numbers 66 and 67.
    return SectionOf(HeavyMapActors + modelActors, entries, code);
}

} // namespace

// --- The smallest map --------------------------------------------------------------------------------------

FSpriteFileSpec MakeWalkerSpriteSpec()
{
    FSpriteFileSpec spec;
    spec.PartLimit = 4;
    spec.Cells = {FSpriteCellSpec{4, 1, false, {0x1234}}};
    // Two frames that share the one cell and differ only in MiddleHeight, 20 for the first and 40
    // for the second, which lets a test tell them apart.
    for (std::uint8_t k = 1; k <= 2; ++k)
    {
        FSpriteFrameSpec frame;
        frame.MiddleHeight = static_cast<std::uint8_t>(20 * k);
        frame.Extent = 16;
        frame.TopHeight = 40;
        frame.AreaWidth = 1;
        frame.AreaHeight = 1;
        frame.Parts = {0};
        frame.Positions = {0};
        spec.Frames.push_back(frame);
    }
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    const auto animation = [](FBytes program)
    {
        // This spec is the lambda's own and hides the sprite file's spec outside it.
        FSpriteAnimationSpec spec;
        spec.Program = std::move(program);
        spec.Lists = {{1, 2}};
        return spec;
    };
    // The place in this list is the animation's number, so the order must stay stand, walk, run.
    // The standing program takes one frame step and holds. The other two step twice, once for each
    // frame of their list, and restart, so they loop until another animation is chosen.
    spec.Animations = {
        animation({StopMoving, FrameStep, HoldAnimation}),
        animation({SetSpriteSpeed, 16, FrameStep, FrameStep, RestartAnimation}),
        animation({SetSpriteSpeed, 32, FrameStep, FrameStep, RestartAnimation}),
    };
    return spec;
}

FSpriteFile MakeWalkerSpriteFile()
{
    // Goes through the written form of the same spec that MapSpecWith puts in the archive, so the
    // sprites handed to the drawing double match those on the disc.
    TResult<FSpriteFile> file = ParseWrittenSpriteFile(MakeWalkerSpriteSpec());
    if (!file)
        throw std::logic_error("the walker's sprite file does not parse: " + std::string(file.ErrorText()));
    return std::move(file).Value();
}

FWalkmesh MakeSmallestMapWalkmesh()
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(MakeFlatSquareLayer(0, 0, SmallestMapSide, SmallestMapSide, 0));
    // Must stay the last layer, because the last one is taken as the camera's ground. It reaches
    // 2000 units each way from the origin and so lies under the whole walled square, whose corners
    // are (0, 0) and (256, 256).
    walkmesh.Layers.push_back(MakeFlatSquareLayer(-2000, -2000, 2000, 2000, 0));
    walkmesh.Attributes = {0};
    return walkmesh;
}

FBytes MakeSmallestMapScripts()
{
    FScriptAssembler code;
    code.Bind("init").Emit("SetModel", {Imm(0)}).Emit("SetPlayerActor", {0}).Emit("Return");
    code.Bind("main").Emit("PlayerControl");
    // With an empty prefix these are the plain labels "talk" and "touch", beside "init" and "main"
    // above. All four have to exist before AddEntries reads their offsets.
    EmitReturns(code, "");
    std::vector<FEventScriptEntry> entries;
    AddEntries(entries, code, 0, "");
    return SectionOf(1, entries, code);
}

FFieldArchiveSpec MakeSmallestMapSpec()
{
    FFieldArchiveSpec spec =
        MapSpecWith(MakeSmallestMapWalkmesh(), MakeSmallestMapScripts(), MessagesOf({"Hi"}));
    // One definition for the one actor in the script section. The start is positive in both
    // directions, so it needs no DefinitionWord.
    spec.Actors = {MakeActorDefinition(SpriteActorDefinition, 0, SmallestMapStartX, 0, SmallestMapStartZ)};
    return spec;
}

FBytes MakeSmallestMapArchive()
{
    return WriteFieldArchive(MakeSmallestMapSpec());
}

// --- The heavy map -----------------------------------------------------------------------------------------

FWalkmeshLayer MakeFieldGridLayer(std::int32_t columns, std::int32_t rows, std::int32_t cell)
{
    FWalkmeshLayer layer;
    // Half the grid lies on each side of the origin: 64 columns of 32 units run from x = -1024 to
    // 1024, and 32 rows from z = -512 to 512. The corners are stored as 16-bit values, so a grid
    // must stay within that range.
    const std::int32_t x0 = -columns * cell / 2;
    const std::int32_t z0 = -rows * cell / 2;
    // A grid has one more line of corners than squares in each direction, so 64 x 32 squares need
    // 65 x 33 = 2145 vertices. They are stored row by row, which the vertex lambda below relies
    // on.
    for (std::int32_t j = 0; j <= rows; ++j)
        for (std::int32_t i = 0; i <= columns; ++i)
            layer.Vertices.push_back(
                {static_cast<std::int16_t>(x0 + i * cell), 0, static_cast<std::int16_t>(z0 + j * cell)});
    // Index of the corner at column i and row j. The row stride is columns + 1: with 64 columns,
    // corner (1, 1) is 1 * 65 + 1 = 66.
    const auto vertex = [columns](std::int32_t i, std::int32_t j)
    { return static_cast<std::uint16_t>(j * (columns + 1) + i); };
    // Index of a square's triangle, where half is 0 for the first and 1 for the second. With 64
    // columns, square (1, 1) has triangles 130 and 131. The result is a signed 16-bit value, so a
    // grid may have at most 32768 triangles; the heavy map has 4096.
    const auto triangle = [columns](std::int32_t i, std::int32_t j, std::int32_t half)
    { return static_cast<std::int16_t>(2 * (j * columns + i) + half); };
    for (std::int32_t j = 0; j < rows; ++j)
        for (std::int32_t i = 0; i < columns; ++i)
        {
            // (x0 z0, x0 z1, x1 z0) across the left side, the diagonal and the bottom side; then
            // (x0 z1, x1 z1, x1 z0) across the top side, the right side and the diagonal.
            FWalkmeshTriangle first;
            first.Vertices = {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j)};
            // The neighbours stand in the order of the sides named above, and -1 marks a side with
            // nothing beyond it, a wall. Across the left and the bottom side lies the second
            // triangle of the next square, whose right and top sides these are.
            first.Neighbours = {i > 0 ? triangle(i - 1, j, 1) : std::int16_t{-1}, triangle(i, j, 1),
                                j > 0 ? triangle(i, j - 1, 1) : std::int16_t{-1}};
            FWalkmeshTriangle second;
            second.Vertices = {vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)};
            // Mirrors the links of the first triangle, so that a walker can cross a side in both
            // directions. With 64 columns, square (0, 0) has triangle 0 linked to -1, 1 and -1,
            // and triangle 1 linked to 128 (the square above), 2 (the square to the right) and 0.
            second.Neighbours = {j + 1 < rows ? triangle(i, j + 1, 0) : std::int16_t{-1},
                                 i + 1 < columns ? triangle(i + 1, j, 0) : std::int16_t{-1},
                                 triangle(i, j, 0)};
            // The order of the two pushes and of the loops must agree with the triangle lambda:
            // first triangles get even numbers, second ones odd. Otherwise the links would name
            // the wrong triangles.
            layer.Triangles.push_back(first);
            layer.Triangles.push_back(second);
        }
    return layer;
}

FWalkmesh MakeHeavyFieldWalkmesh()
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(MakeFieldGridLayer(HeavyMapGridColumns, HeavyMapGridRows, HeavyMapGridCell));
    // Last again, as the camera's ground, and wide enough to lie under the grid, which ends at
    // 1024 in x and 512 in z.
    walkmesh.Layers.push_back(MakeFlatSquareLayer(-2000, -2000, 2000, 2000, 0));
    walkmesh.Attributes = {0};
    return walkmesh;
}

FShortVector HeavyMapWalkerStart(std::int32_t walker)
{
    // The remainder picks the column and the quotient the row. Walker 0 starts at (-840, -420),
    // walker 10 at column 2 of row 1, which is (-360, -300), and walker 63 at (840, 420). Numbers
    // 0 to 63 all land inside the grid's border.
    return {static_cast<std::int16_t>(-840 + (walker % 8) * 240), 0,
            static_cast<std::int16_t>(-420 + (walker / 8) * 120)};
}

FFieldArchiveSpec MakeHeavyMapSpec(std::int32_t modelActors)
{
    FFieldArchiveSpec spec =
        MapSpecWith(MakeHeavyFieldWalkmesh(), MakeHeavyMapScripts(modelActors), MessagesOf({"Hello"}));
    for (std::int32_t actor = 0; actor < HeavyMapActors; ++actor)
    {
        // The two members stand in line behind the leader, 20 units apart: the leader is at z =
        // -420, actor 64 at -440 and actor 65 at -460, still inside the grid's edge at -512.
        const FShortVector start =
            actor < HeavyMapWalkers
                ? HeavyMapWalkerStart(actor)
                : FShortVector{HeavyMapWalkerStart(0).X, 0,
                               static_cast<std::int16_t>(HeavyMapWalkerStart(0).Z -
                                                         20 * (actor - HeavyMapWalkers + 1))};
        // Pushed in actor order, so the index of a definition is the actor's number in the
        // scripts. The list ends after 66 entries whatever modelActors is, and a caller's own
        // definitions must follow them.
        spec.Actors.push_back(MakeActorDefinition(SpriteActorDefinition, 0, DefinitionWord(start.X), 0,
                                                  DefinitionWord(start.Z)));
    }
    return spec;
}

const FBytes& HeavyFieldMapArchive()
{
    // Built at the first call and shared by all later ones, which saves writing thousands of
    // triangles for each test. The reference stays valid for the rest of the program.
    static const FBytes archive = WriteFieldArchive(MakeHeavyMapSpec());
    return archive;
}

// Works on the party slots as they stand, so it has to run once the slots have been filled. A slot
// whose actor number lies past the last script is passed over.
void SetPartyCharacterIds(FFieldState& state)
{
    for (std::size_t slot = 0; slot < state.PartyActors.size(); ++slot)
        if (state.PartyActors[slot] < state.ActorScripts.size())
            state.ActorScripts[state.PartyActors[slot]].SetCharacterId(state.PartyCharacters[slot]);
}

// --- The session's doubles ---------------------------------------------------------------------------------

std::optional<FActorSpriteResult> FSessionActorModels::CreateSprite(const FActorSpriteRequest& request)
{
    // The base class creates the sprite and this override only adjusts it. When the base makes
    // none, its empty result is returned unchanged.
    std::optional<FActorSpriteResult> made = FFakeActorModelSystem::CreateSprite(request);
    if (FSprite* sprite = made ? SpriteOf(request.Actor) : nullptr)
    {
        sprite->AnimFlags = SpriteAnimFlags::NormalSpeed;
        // The speed has 16 fraction bits, so a pace of 4 units is stored as 4 << 16 = 0x40000.
        sprite->Speed = SessionWalkPace << 16;
    }
    return made;
}

std::unique_ptr<IActorModelSystem>
FSessionDrawingServices::MakeActorModelSystem(std::span<const FSpriteFile>, const FFieldMap&, FPartySprites*,
                                              std::vector<FFieldActorScript>& scripts, const FIso9660*,
                                              const FDiscFileIndex*)
{
    Log.emplace_back("MakeActorModelSystem");
    auto made = std::make_unique<FSessionActorModels>(scripts.size());
    // Ownership goes to the caller with the return value. The list keeps a bare pointer, through
    // which ForgetCalls and tests reach the system, and which is valid only while the caller keeps
    // the system.
    MadeModels.push_back(made.get());
    return made;
}

FOptionalError FSessionDrawingServices::LoadGearSprites(FPartySprites& sprites, bool riding,
                                                        const FGameState& game,
                                                        std::array<std::uint8_t, 3>& partyCharacters)
{
    // The base runs first, so its own handling of the call takes place in either case. If it
    // fails, the characters are not rewritten from the game state.
    if (FOptionalError error =
            FFakeFieldDrawingServices::LoadGearSprites(sprites, riding, game, partyCharacters))
        return error;
    partyCharacters = GetPartySlots(game);
    return std::nullopt;
}

void AskForMapChange(FFieldState& state, std::int32_t map, std::uint32_t transition, std::int32_t frames)
{
    state.MapWord = static_cast<std::uint32_t>(map);
    state.SeenDestination = map;
    state.StopScripts[2] = 1;
    state.TransitionKind = transition;
    state.TransitionFrames = frames;
}

FPadSample PadSampleHolding(std::uint16_t gameButtons) noexcept
{
    // The event's word is the sample's with its bytes exchanged and its face buttons swapped; both
    // exchanges are their own inverse.
    FPadSample sample;
    // Undoes the two exchanges in reverse order: the face buttons first, while the word is still
    // in the game's layout, then the bytes. Right, 0x2000, is no face button and becomes 0x0020 in
    // the sample.
    sample.Buttons = ExchangeBytes(SwapFaceButtonsPacked(gameButtons));
    return sample;
}

// --- The session
// ---------------------------------------------------------------------------------------------

FFieldSessionFixture::FFieldSessionFixture(const FBytes& archive, std::int32_t map,
                                           std::optional<FBytes> stream,
                                           std::vector<FFieldMapOnDisc> moreMaps,
                                           const std::function<void(FGameDiscBuilder&)>& moreFiles)
    : Map(map)
{
    FGameDiscBuilder builder;
    AddFieldMap(builder, map, archive, stream ? std::move(*stream) : MakeFieldMapStream());
    // The list was passed by value, so the archives can be moved out of it instead of copied.
    for (FFieldMapOnDisc& more : moreMaps)
        AddFieldMap(builder, more.Map, std::move(more.Archive), MakeFieldMapStream());
    // Runs after the maps are added and before the disc is opened, the last point at which files
    // can still be put on it. An empty function is skipped, since calling one would throw.
    if (moreFiles)
        moreFiles(builder);
    TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error("the session's disc does not open: " + std::string(opened.ErrorText()));
    // Must be filled before the environment below takes the addresses of the disc and its file
    // index.
    Disc.emplace(std::move(opened).Value());

    Drawing.SpriteFiles = {MakeWalkerSpriteFile()};
    Arctangent = MakeTestArctangentTable();
    // LoadGearSprites reads these slots back from the game state, so the party there and in the
    // record agree.
    SetPartySlots(Record.State, {0, 1, 2});
    Pads.Port1.Connected = 1;
    TextOptions.Font = &WindowFont();

    // These are addresses of the fixture's own members, which is why the fixture cannot be copied.
    // A test that changes one of those members, such as the seed or the record, changes what the
    // environment refers to.
    Environment.DiscSource = &Disc->Disc;
    Environment.FileIndex = &Disc->Index;
    Environment.ArctanTable = &Arctangent;
    Environment.GameRecord = &Record;
    Environment.RandomSeed = &Seed;
    Environment.SoundPlayer = &Music;
    Environment.SoundDriver = &Effects;
    Environment.PartySprites = Drawing.PartySpriteHandle();
    Environment.PadQueue = &Pads;
    Environment.PlayTime = &PlayTime;
    Environment.Vibration = &Vibration;
    Environment.TextOptions = &TextOptions;
    Environment.Drawing = &Drawing;
    Environment.ArchiveImages = &Images;
}

// Members are destroyed in reverse order of declaration. SessionPointer is declared last, so the
// session goes first, while the disc, the record and the doubles it was given still exist.
FFieldSessionFixture::~FFieldSessionFixture() = default;

void FFieldSessionFixture::WithConsole()
{
    Console = std::make_unique<FConsoleContext>(WindowFont());
    // A copy, which carries over the party slots and whatever a test has set so far. From here on
    // the environment refers to the console's record, so later changes belong in Console->Record
    // and not in Record.
    Console->Record = Record;
    Console->PadQueue.Port1.Connected = 1;
    // Only the record, the pads, the play time and the vibration move to the console. The disc,
    // the seed, the sound doubles and the drawing remain the fixture's.
    Environment.Console = Console.get();
    Environment.GameRecord = &Console->Record;
    Environment.PadQueue = &Console->PadQueue;
    Environment.PlayTime = &Console->PlayTime;
    Environment.Vibration = &Console->Vibration;
}

FFieldSession& FFieldSessionFixture::MakeSession()
{
    // Later calls return the session already made, so a second Enter acts on the same session and
    // does not start from a new one.
    if (!SessionPointer)
        SessionPointer = std::make_unique<FFieldSession>(Environment);
    return *SessionPointer;
}

FOptionalError FFieldSessionFixture::Enter(FFieldEntryEffect effect)
{
    return MakeSession().Enter(static_cast<std::uint32_t>(Map), nullptr, effect);
}

FOptionalError FFieldSessionFixture::Step(std::uint16_t gameButtons)
{
    // A frame lasts at least one blank; a length the field's frame rate breaks is the step's own fault,
    // which a few samples show as well as its count would.
    const std::int32_t blanks = std::clamp(SessionPointer->FrameLengthInVblanks(), 1, 16);
    // Each blank gets the same sample, so the buttons count as held for the whole frame. A frame
    // length of 2 gives two samples; a length of 0 is raised to one, and a length of 40 is cut to
    // 16.
    const std::vector<FPadSample> samples(static_cast<std::size_t>(blanks), PadSampleHolding(gameButtons));
    return StepSamples(samples);
}

FOptionalError FFieldSessionFixture::StepSamples(std::span<const FPadSample> samples)
{
    // Emptied before the step, so the sink holds the draws of one frame and not a sum over
    // several. After a failed step the previous frame's draws are gone too.
    Sink.Draws.clear();
    Sink.Children.clear();
    return SessionPointer->StepFrame(samples, &Sink);
}

FShortVector FFieldSessionFixture::LeaderPosition() const
{
    const FFieldState& state = SessionPointer->State;
    // A leader number past the last actor gives the zero vector, which looks the same as a leader
    // standing at the origin.
    if (state.LeaderActor >= state.ActorScripts.size())
        return {};
    const FFieldActorScript& leader = state.ActorScripts[state.LeaderActor];
    // Positions have 16 fraction bits, and the shift drops them: 0x800000 gives 128. An arithmetic
    // shift rounds towards minus infinity, so half a unit below zero gives -1, not 0.
    return {Wrap16(ShiftRightArithmetic(leader.Position(0), 16)),
            Wrap16(ShiftRightArithmetic(leader.Position(1), 16)),
            Wrap16(ShiftRightArithmetic(leader.Position(2), 16))};
}

// Empties the recorded calls but keeps the doubles themselves and the list of model systems made.
// The sink is not touched here, as StepSamples clears it before each frame.
void FFieldSessionFixture::ForgetCalls()
{
    Music.Calls.clear();
    Effects.Calls.clear();
    Drawing.Log.clear();
    Drawing.SpriteLoads.clear();
    Drawing.SlotCopies.clear();
    Drawing.GearSpriteLoads.clear();
    Drawing.GearDraws.clear();
    for (FFakeActorModelSystem* models : Drawing.MadeModels)
    {
        models->Requests.clear();
        models->ExtraSetLoads.clear();
        models->ExtraSetAttaches.clear();
    }
}

// Members are checked in the order written, and the first mismatch ends the search, so differences
// further down stay hidden until that one is gone. The list is kept by hand: a member added to
// FFieldState goes unnoticed until it gets a line here.
std::optional<std::string> FirstFieldStateDifference(const FFieldState& a, const FFieldState& b)
{
// Returns from the enclosing function, not just from the check. The name is the macro's argument
// as written, so a difference in any message window reads "MessageWindows[w].X" with the letter w,
// and does not tell which window it was.
#define VARNOTH_COMPARE(member)                                                                              \
    if (!((a.member) == (b.member)))                                                                         \
        return std::string(#member);
    VARNOTH_COMPARE(MapChecksum)
    VARNOTH_COMPARE(MapWord)
    VARNOTH_COMPARE(Areas.size())
    VARNOTH_COMPARE(Models.size())
    VARNOTH_COMPARE(ScriptWords)
    VARNOTH_COMPARE(FixFlags)
    VARNOTH_COMPARE(EncounterSetting)
    VARNOTH_COMPARE(DiscNumber)
    VARNOTH_COMPARE(Variables)
    VARNOTH_COMPARE(Actors)
    VARNOTH_COMPARE(ActorScripts)
    VARNOTH_COMPARE(PartyActors)
    VARNOTH_COMPARE(PartyCharacters)
    VARNOTH_COMPARE(LeaderActor)
    VARNOTH_COMPARE(Camera)
    VARNOTH_COMPARE(Encounter)
    VARNOTH_COMPARE(EncounterWeights)
    VARNOTH_COMPARE(BattleNumber)
    VARNOTH_COMPARE(BattleIsRandom)
    VARNOTH_COMPARE(MapChangePending)
    VARNOTH_COMPARE(PlayerLock)
    VARNOTH_COMPARE(MenuDisabled)
    VARNOTH_COMPARE(MenuParam)
    VARNOTH_COMPARE(PendingMenu)
    VARNOTH_COMPARE(HudHidden)
    VARNOTH_COMPARE(Screen)
    VARNOTH_COMPARE(Particles)
    VARNOTH_COMPARE(BattleKind)
    VARNOTH_COMPARE(BattleKind2)
    VARNOTH_COMPARE(GearModeOverride)
    VARNOTH_COMPARE(OnFoot)
    VARNOTH_COMPARE(BattleResult)
    VARNOTH_COMPARE(ModelTurnSpeed)
    VARNOTH_COMPARE(PadButtons)
    VARNOTH_COMPARE(ButtonLatch)
    VARNOTH_COMPARE(PadExtra)
    VARNOTH_COMPARE(ViewAngle)
    VARNOTH_COMPARE(AlwaysRun)
    VARNOTH_COMPARE(AnalogMove)
    VARNOTH_COMPARE(WalkIntoDoors)
    VARNOTH_COMPARE(SpriteActorView)
    VARNOTH_COMPARE(SpriteActorViewOn)
    VARNOTH_COMPARE(InitScriptsDone)
    VARNOTH_COMPARE(Entered)
    VARNOTH_COMPARE(Resumed)
    VARNOTH_COMPARE(MovieMode)
    VARNOTH_COMPARE(PartyGathered)
    VARNOTH_COMPARE(ModelChangeCount)
    VARNOTH_COMPARE(GearCount)
    VARNOTH_COMPARE(GearModelWords)
    VARNOTH_COMPARE(GearLastAnimations)
    VARNOTH_COMPARE(GearBaseScales)
    VARNOTH_COMPARE(GearTexturePageOffsets)
    VARNOTH_COMPARE(GearChannelCount)
    VARNOTH_COMPARE(ActorStepWord)
    VARNOTH_COMPARE(GearModels.get() != nullptr)
    VARNOTH_COMPARE(GearTextureGeneration)
    VARNOTH_COMPARE(GearReturnLighting.Geometry.Transform)
    VARNOTH_COMPARE(GearReturnLighting.Geometry.LightMatrix)
    VARNOTH_COMPARE(GearReturnLighting.Geometry.ColourMatrix)
    VARNOTH_COMPARE(GearReturnLighting.Geometry.BackColour)
    VARNOTH_COMPARE(GearReturnLighting.Relight)
    VARNOTH_COMPARE(ControlActive)
    VARNOTH_COMPARE(ControlWasActive)
    VARNOTH_COMPARE(LeaderSpriteHalted)
    VARNOTH_COMPARE(WindowsOpenedThisFrame)
    VARNOTH_COMPARE(PadPressed)
    VARNOTH_COMPARE(PadRepeat)
    VARNOTH_COMPARE(PadMask)
    VARNOTH_COMPARE(PadMask2)
    VARNOTH_COMPARE(RunButtonAllowed)
    VARNOTH_COMPARE(StillFrames)
    VARNOTH_COMPARE(ReverseControls)
    VARNOTH_COMPARE(Stick)
    VARNOTH_COMPARE(AnimationRateFactor)
    VARNOTH_COMPARE(SavedAnimationRates)
    VARNOTH_COMPARE(FollowMode)
    VARNOTH_COMPARE(TalkReady)
    VARNOTH_COMPARE(LeaderFramePosition)
    VARNOTH_COMPARE(TalkCandidate)
    VARNOTH_COMPARE(TalkCandidateFrames)
    VARNOTH_COMPARE(TalkTarget)
    VARNOTH_COMPARE(TalkFacing)
    VARNOTH_COMPARE(FollowerTrail)
    VARNOTH_COMPARE(TrailHead)
    VARNOTH_COMPARE(TrailCursors)
    VARNOTH_COMPARE(TrailValid)
    VARNOTH_COMPARE(FollowTight)
    VARNOTH_COMPARE(LeaderChanged)
    for (std::size_t w = 0; w < a.MessageWindows.size(); ++w)
    {
        VARNOTH_COMPARE(MessageWindows[w].InUse)
        VARNOTH_COMPARE(MessageWindows[w].Order)
        VARNOTH_COMPARE(MessageWindows[w].Pinned)
        VARNOTH_COMPARE(MessageWindows[w].Closing)
        VARNOTH_COMPARE(MessageWindows[w].Owner)
        VARNOTH_COMPARE(MessageWindows[w].MessageNumber)
        VARNOTH_COMPARE(MessageWindows[w].OpenFrames)
        VARNOTH_COMPARE(MessageWindows[w].Flags)
        VARNOTH_COMPARE(MessageWindows[w].X)
        VARNOTH_COMPARE(MessageWindows[w].Y)
        VARNOTH_COMPARE(MessageWindows[w].Box)
        VARNOTH_COMPARE(MessageWindows[w].WaitingForInput)
        VARNOTH_COMPARE(MessageWindows[w].Text.has_value())
    }
    VARNOTH_COMPARE(MessageSpeed)
    VARNOTH_COMPARE(OpenWindowMask)
    VARNOTH_COMPARE(FacePortraits)
    VARNOTH_COMPARE(FaceSlotNext)
    VARNOTH_COMPARE(FaceStamp)
    VARNOTH_COMPARE(WindowBlinkCounter)
    VARNOTH_COMPARE(WindowBlinkPhase)
    VARNOTH_COMPARE(Entering)
    VARNOTH_COMPARE(Messages.has_value())
    if (a.Messages && b.Messages)
        VARNOTH_COMPARE(Messages->Count())
    VARNOTH_COMPARE(TextOptionsWord)
    VARNOTH_COMPARE(ViewVectors)
    VARNOTH_COMPARE(ProjectionDistance)
    VARNOTH_COMPARE(ExtraVblanks)
    VARNOTH_COMPARE(StopScripts)
    VARNOTH_COMPARE(TransitionKind)
    VARNOTH_COMPARE(TransitionFrames)
    VARNOTH_COMPARE(ProgramRequested)
    VARNOTH_COMPARE(BattleRequest)
    VARNOTH_COMPARE(MoviePending)
    VARNOTH_COMPARE(MovieParams)
    VARNOTH_COMPARE(DissolveKind)
    VARNOTH_COMPARE(DissolveFrames)
    VARNOTH_COMPARE(Timer)
    VARNOTH_COMPARE(MoveSettings)
    VARNOTH_COMPARE(ConstantWord)
    VARNOTH_COMPARE(TickRan)
    VARNOTH_COMPARE(TickByte)
    VARNOTH_COMPARE(LoadedImage.has_value())
    VARNOTH_COMPARE(InputFreeze)
    VARNOTH_COMPARE(PartySpritesChanged)
    VARNOTH_COMPARE(GearMode)
    VARNOTH_COMPARE(GearActorOf)
    VARNOTH_COMPARE(PartyJoinWait)
    VARNOTH_COMPARE(PartyAddPending)
    VARNOTH_COMPARE(PartyAddCharacter)
    VARNOTH_COMPARE(PartyAddSlot)
    VARNOTH_COMPARE(PartyAddFileByte)
    VARNOTH_COMPARE(PartyAddFile)
    VARNOTH_COMPARE(ExtAnimWait)
    VARNOTH_COMPARE(MimeAnimations)
    VARNOTH_COMPARE(PartyGatherCount)
    VARNOTH_COMPARE(LeaderWalk)
    VARNOTH_COMPARE(MapNumber)
    VARNOTH_COMPARE(FrameParity)
    VARNOTH_COMPARE(SeenDestination)
    VARNOTH_COMPARE(MenuKind)
    VARNOTH_COMPARE(MenuCount)
    VARNOTH_COMPARE(MovieWaiting)
    VARNOTH_COMPARE(MovieStops)
    VARNOTH_COMPARE(MovieFrame)
    VARNOTH_COMPARE(ReturnFade)
    VARNOTH_COMPARE(PauseDisabled)
    VARNOTH_COMPARE(KeepStoredLocation)
    VARNOTH_COMPARE(RunningAfterMenu)
    VARNOTH_COMPARE(ClockWord)
    VARNOTH_COMPARE(ClockByte)
    VARNOTH_COMPARE(CurrentActor)
    VARNOTH_COMPARE(Yield)
    VARNOTH_COMPARE(InInitPass)
    VARNOTH_COMPARE(RunBudget)
    VARNOTH_COMPARE(Fault)
    VARNOTH_COMPARE(NestedRuns)
#undef VARNOTH_COMPARE
    return std::nullopt;
}

} // namespace Varnoth::Test
