#pragma once

// Field sessions for tests, fuzzing and benchmarks: whole maps written as a disc holds them (the archive
// by WriteFieldArchive with its walkmesh, sprite file and event scripts, placed by AddFieldMap), and a
// session over such a disc with the test doubles of the field drawing, the archive images, the music and
// the sound effects, a game record, a seed, an arctangent table, a pad queue and a play-time clock. The
// fixture enters the map and steps frames with the pad held as a test says.
//
// Two maps: the smallest map, one walking sprite actor that the player steers on a square walled on every
// side; and the heavy map, built once, as busy as a map of the game gets: 64 script actors walking back
// and forth (the first the leader), two party members following the leader, three positional sounds,
// four message windows open and a walking layer of 4,096 triangles.

#include "core/base/Bytes.h"
#include "core/field/FieldSession.h"
#include "core/field/Walkmesh.h"
#include "core/input/PadQueue.h"
#include "core/kernel/ConsoleContext.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"
#include "core/text/MessageWindow.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// --- The smallest map --------------------------------------------------------------------------------------

inline constexpr std::int32_t SmallestMapNumber = 1;
// The walking layer: a square from (0, 0) to (SmallestMapSide, SmallestMapSide) at height 0, walled on
// its four sides; the actor starts in its middle.
inline constexpr std::int16_t SmallestMapSide = 256;
inline constexpr std::int16_t SmallestMapStartX = 128;
inline constexpr std::int16_t SmallestMapStartZ = 128;

// The sprite file of the maps' walkers: animation 0 stands (its program stops the sprite), 1 walks and 2
// runs (their programs set the sprite's speed, the run's twice the walk's), each over two frames.
FSpriteFileSpec MakeWalkerSpriteSpec();
FSpriteFile MakeWalkerSpriteFile(); // the spec as parsed; throws when it does not parse

// Layer 0 the walled square, layer 1 (the last) the camera's ground under it.
FWalkmesh MakeSmallestMapWalkmesh();

// The event scripts of the one actor: its init script takes sprite file 0 and the player's control and
// returns; its main loop is the player's control (which runs again every frame); its talk and touch
// scripts return at once.
FBytes MakeSmallestMapScripts();

// The archive: one actor definition (a sprite actor without a map model, at the start), the walkmesh,
// the walker's sprite file as the sprite section, the scripts, a message table of one message and two
// lights.
FFieldArchiveSpec MakeSmallestMapSpec();
FBytes MakeSmallestMapArchive();

// --- The heavy map -----------------------------------------------------------------------------------------

inline constexpr std::int32_t HeavyMapNumber = 2;
inline constexpr std::int32_t HeavyMapWalkers = 64;
inline constexpr std::int32_t HeavyMapFollowers = 2;
inline constexpr std::int32_t HeavyMapActors = HeavyMapWalkers + HeavyMapFollowers;
inline constexpr std::int32_t HeavyMapGridColumns = 64;
inline constexpr std::int32_t HeavyMapGridRows = 32;
inline constexpr std::int32_t HeavyMapGridCell = 32;

// A walking layer of columns x rows squares of `cell` units centred on the origin, at height 0, each
// square split as MakeSquareLayer splits one and linked to its neighbours across every edge: 2 x columns
// x rows triangles, walled at the grid's border.
FWalkmeshLayer MakeFieldGridLayer(std::int32_t columns, std::int32_t rows, std::int32_t cell);
// The 64 x 32 grid of 32-unit squares (4,096 triangles) and, as the last layer, the camera's ground.
FWalkmesh MakeHeavyFieldWalkmesh();

// Where walker a starts: eight rows of eight across the grid.
FShortVector HeavyMapWalkerStart(std::int32_t walker);

// The heavy map's archive, written once. Actor 0 is party character 0 and the leader under the player's
// control; walkers 1 to 63 walk back and forth along their own directions for 40 frames each way, and
// walkers 60 to 63 first open a message window each (the four windows stay open); walkers 10, 20 and 30
// sound a positional sound; actors 64 and 65 are party characters 1 and 2, which follow the leader once
// they know their character ids (SetPartyCharacterIds). Every actor has talk and touch scripts that
// return.
const FBytes& HeavyFieldMapArchive();
// The spec the archive is written from, for maps that build on it; with scripts for `modelActors` more
// actors after the heavy map's 66, which place map models (their definitions are the caller's to add):
// each one's init script builds its model's rotation from the definition's angles, and its other scripts
// return.
FFieldArchiveSpec MakeHeavyMapSpec(std::int32_t modelActors = 0);

// The party slots' actors take their characters as their character ids, which the party trail reads to
// find a follower's slot. SetPartyCharacter keeps the character in a byte of its own and no opcode writes
// the id, so without this the heavy map's two members never follow.
void SetPartyCharacterIds(FFieldState& state);

// --- The session's doubles ---------------------------------------------------------------------------------

// The actor model system of the session's fakes: its sprites, which run no program, stand at the normal
// animation rate and at the walk's pace that a walker's animations would give them.
inline constexpr std::int32_t SessionWalkPace = 4; // map units a frame
class FSessionActorModels final : public FFakeActorModelSystem
{
  public:
    explicit FSessionActorModels(std::size_t actors) : FFakeActorModelSystem(actors) {}
    std::optional<FActorSpriteResult> CreateSprite(const FActorSpriteRequest& request) override;
};

// The field drawing's fake as the session reaches it: its actor model system is an FSessionActorModels
// of one sprite per script actor, and the party's gear sprites rewrite the party's characters from the
// game state's party slots, as the field drawing's do.
class FSessionDrawingServices final : public FFakeFieldDrawingServices
{
  public:
    std::unique_ptr<IActorModelSystem> MakeActorModelSystem(std::span<const FSpriteFile> spriteFiles,
                                                            const FFieldMap& map, FPartySprites* partySprites,
                                                            std::vector<FFieldActorScript>& scripts,
                                                            const FIso9660* disc,
                                                            const FDiscFileIndex* index) override;
    FOptionalError LoadGearSprites(FPartySprites& sprites, bool riding, const FGameState& game,
                                   std::array<std::uint8_t, 3>& partyCharacters) override;
};

// A pad sample whose event holds the buttons of the game's pad word (0x2000 right, 0x0800 Start, ...).
FPadSample PadSampleHolding(std::uint16_t gameButtons) noexcept;

// Leaves the request that a script's ChangeMapTransition leaves: the destination map, the transition and
// its frames, with the destination already seen, so that the next frame that runs the field's requests
// takes the change (once the fade has no frames left).
void AskForMapChange(FFieldState& state, std::int32_t map, std::uint32_t transition, std::int32_t frames);

// --- The session
// ---------------------------------------------------------------------------------------------

// A further map on the fixture's disc, beside the one the fixture enters (a map change's destination).
struct FFieldMapOnDisc
{
    std::int32_t Map = 0;
    FBytes Archive;
};

class FFieldSessionFixture
{
  public:
    // A disc that holds the archive and the texture stream (a stream of one block unless given) as map
    // `map`, the further maps each with a stream of one block, and whatever moreFiles adds; the game
    // record with party characters 0, 1 and 2 in its slots, the seed 0x1234 and the pad connected. Throws
    // when the disc does not open.
    explicit FFieldSessionFixture(const FBytes& archive, std::int32_t map = SmallestMapNumber,
                                  std::optional<FBytes> stream = std::nullopt,
                                  std::vector<FFieldMapOnDisc> moreMaps = {},
                                  const std::function<void(FGameDiscBuilder&)>& moreFiles = {});
    FFieldSessionFixture(const FFieldSessionFixture&) = delete;
    FFieldSessionFixture& operator=(const FFieldSessionFixture&) = delete;
    ~FFieldSessionFixture();

    // The pads, the play time and the game record of a console context instead of the fixture's own, as
    // the Field program host gives them: the frame's samples go to FConsoleContext::FeedPadSample. Before
    // the entry.
    void WithConsole();

    // The session over the environment, made at the first call (so that a test may change the
    // environment first); the entry makes it too.
    FFieldSession& MakeSession();
    FOptionalError Enter(FFieldEntryEffect effect = {0, 0, 1});
    // One frame with as many samples of the pad holding the buttons (the game's pad word) as the frame
    // lasts; the sink keeps that frame's sprites.
    FOptionalError Step(std::uint16_t gameButtons = 0);
    // One frame with the samples given.
    FOptionalError StepSamples(std::span<const FPadSample> samples);

    FFieldSession& Session() { return *SessionPointer; }
    FFieldState& State() { return SessionPointer->State; }
    // The leader's whole position (x, y, z).
    FShortVector LeaderPosition() const;
    // The doubles' records of calls emptied (a long run keeps them from growing).
    void ForgetCalls();

    std::int32_t Map = 0;
    std::optional<FOpenedGameDisc> Disc;
    FSessionDrawingServices Drawing;
    FFakeArchiveImages Images;
    FRecordingFieldMusic Music;
    FRecordingFieldSoundEffects Effects;
    FRecordingDrawSink Sink;
    FGameRecord Record;
    std::uint32_t Seed = 0x1234;
    FArctangentTable Arctangent{};
    FPadQueue Pads;
    FPlayTime PlayTime;
    FPadVibration Vibration;
    FMessageContext TextOptions;
    FFieldEnvironment Environment;
    std::unique_ptr<FConsoleContext> Console; // with WithConsole

  private:
    std::unique_ptr<FFieldSession> SessionPointer;
};

// The first member in which the two field states differ, by name, or none when they hold the same values.
// The members that point elsewhere (the scripts, the map's records, the doubles) are not compared; the
// members without a comparison of their own are compared by what they show (the windows' places and
// states, the message table's size, the lights' values).
std::optional<std::string> FirstFieldStateDifference(const FFieldState& a, const FFieldState& b);

} // namespace Varnoth::Test
