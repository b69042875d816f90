#pragma once

// The heavy map as the field drawing sees it, for benchmarks and tests of whole drawn frames: the heavy
// map of the session fixtures (64 walkers, two followers, three positional sounds, four message windows
// open, a walking layer of 4,096 triangles) with a busy map's drawing on top of it:
// - scenery: 64 map models, each placed by an actor of its own (actors 66 to 129, whose init scripts build
//   their models' rotations): one part of a 9 x 7 grid of 16-unit textured quads on the ground under each
//   walker's start, 63 quads in even parts and 62 in odd ones, 4,000 polygons in all; a quarter of the
//   parts lit by the map's lights (kind 9, relit every frame), a quarter sorted by their far vertex, four
//   drawn before the rest, the others drawn raw (kind 13), on four texture pages and sixteen CLUTs;
// - sprites: the heavy map's 66 actors are sprite actors of the walker's sprite file, drawn by the field's
//   own sprites (four parts a frame) on a floor that shows a shadow; their walk and run spawn a child, a
//   small model of two textured quads stored in the sprite's file, that lives four ticks; the party's
//   three members have the same file as their party sprites (files 5 to 7 of directory 4);
// - 32 line scrolls of 32 x 32 units, eight rows each;
// - 64 particle effects, one on each walker, of 8 emitters of 32 particles that never stop emitting
//   (pictures 0 to 20 in turn), half of them sorted by their depth;
// - the four message windows show face 0's portrait (a script state's face until a script names another),
//   whose files the disc holds;
// - eight gear performers: walkers 3, 11, ..., 59 show the map's second sprite file, the gear walker,
//   which the drawing's gear performers know by the one row of their catalogue (a gear of the Battle
//   program's table, whose files the disc holds), so that those eight are drawn as their gear, all in one
//   model set;
// - the party drawn through the party looks with the four look options on: the leader (character 0) as
//   the pilot persona's sprite of map 682, which the disc holds, and character 1 recoloured, each a copy
//   in a look slot (character 2 keeps its own look).
// FHeavyDrawnField is a session on that map whose drawing (a real FFieldDrawing, without the system
// images) is both the session's drawing services and, for its drawn frames, the step's sink.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/fielddraw/PartySprites.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

inline constexpr std::int32_t HeavyDrawnMapSceneryParts = 64;
inline constexpr std::int32_t HeavyDrawnMapSceneryPolygons = 4000;
inline constexpr std::int32_t HeavyDrawnMapFirstModelActor = HeavyMapActors;
inline constexpr std::int32_t HeavyDrawnMapLineScrolls = 32;
inline constexpr std::int32_t HeavyDrawnMapLineScrollRows = 8;
inline constexpr std::int32_t HeavyDrawnMapParticleEffects = 64;
inline constexpr std::int32_t HeavyDrawnMapParticlesPerEmitter = 32;
// Where the walker's cells go in video memory (sprite slot 0).
inline constexpr std::int16_t HeavyDrawnMapCellX = 800;
inline constexpr std::int16_t HeavyDrawnMapCellY = 384;
// The message windows' portrait (face 0, which a script state asks for until a script names another):
// its two image files in directory 4.
inline constexpr std::int32_t HeavyDrawnMapFaceFile = 80;

// The walkers drawn as gears: walker 8 k + 3 for k of 0 to 7, each of the gear walker's file (sprite
// file 1 of the map), whose cells go to sprite slot 1.
inline constexpr std::int32_t HeavyDrawnMapGearPerformers = 8;
constexpr std::int32_t HeavyDrawnMapGearWalker(std::int32_t k) noexcept
{
    return 8 * k + 3;
}
inline constexpr std::int16_t HeavyDrawnMapGear = 5; // of the Battle program's table
inline constexpr std::int16_t HeavyDrawnMapGearCellX = 800;
inline constexpr std::int16_t HeavyDrawnMapGearCellY = 448;
// The party's looks drawn as copies: the leader's pilot persona and character 1's recoloured look.
inline constexpr std::int32_t HeavyDrawnMapLookCopies = 2;

// The walker's sprite file (MakeWalkerSpriteSpec's animations 0 to 2, its frames of four 16 x 16 cells)
// whose walk and run spawn animation 3 at their start: a model sprite (kind 2) that shows the model in the
// file's trailer and releases itself after four ticks.
FSpriteFileSpec MakeSpawningWalkerSpriteSpec();
// Its bytes as a sprite section and as the party's sprite files hold them.
const FBytes& SpawningWalkerSpriteFile();
// The gear walker: the spawning walker with cells of its own colours (so that its key is its own).
FSpriteFileSpec MakeGearWalkerSpriteSpec();

// The heavy map's spec with the scenery actors and models, the spawning walker and the gear walker as the
// sprite section, and the gear walkers' scripts showing file 1; the archive written once.
FFieldArchiveSpec MakeHeavyDrawnMapSpec();
const FBytes& HeavyDrawnMapArchive();
// The gear performers' catalogue: one row of gear HeavyDrawnMapGear keyed from the map's sprite file 1,
// standing, walking and running with the walker's animations 0 to 2.
std::span<const FKnownGearSprite> HeavyDrawnMapGearRows();

// The map's files beside the archive: the party's sprite files of characters 0 to 2 (codes 0 to 2, the
// spawning walker), face 0's two image files (8-bit pictures of 32 x 64 units with 256 colours), the gear
// performers' files (the Battle program's table with its gears, and battle scenes) and map 682 with the
// pilot persona's sprite.
void AddHeavyDrawnMapFiles(FGameDiscBuilder& disc);

// Drawing tables with what the map's frames read: the 21 particle pictures, the message windows' frame
// pieces, cursor and wait-arrow frames, the windows' text places, the portraits' files, places and
// texture origins, and the palette row.
FFieldDrawingTables MakeHeavyDrawnMapTables();

// The scenes' effects that the map's scripts would start, put into the entered field's state: the 32 line
// scrolls (the room for their copies reserved as the opcode reserves it) and the 64 particle effects.
void StartHeavyDrawnMapEffects(FFieldState& state);

// The session on the heavy drawn map: the game record's four look options on, the drawing's gear
// performers over the disc with the map's catalogue.
class FHeavyDrawnField
{
  public:
    FHeavyDrawnField();
    FHeavyDrawnField(const FHeavyDrawnField&) = delete;
    FHeavyDrawnField& operator=(const FHeavyDrawnField&) = delete;

    // The entry, the party's character ids (SetPartyCharacterIds), the scenery build and the effects.
    FOptionalError Enter();
    // The frame's pad samples: as many as the frame lasts, holding the buttons (the game's pad word).
    std::vector<FPadSample> Samples(std::uint16_t gameButtons);
    // One drawn frame into the frame buffer.
    FOptionalError Draw(std::span<const FPadSample> samples, FFieldFrameBuffer& frame);
    // The session's step alone, with the fixture's recording sink.
    FOptionalError Step(std::span<const FPadSample> samples);
    // What the host does between frames: the written rectangles of video memory taken and the fakes'
    // records forgotten; after a step alone also the sprite engine's cells taken into the drawing's video
    // memory (a drawn frame takes them itself).
    void AfterStep();

    FFieldSession& Session() { return Field.Session(); }
    FFieldState& State() { return Field.State(); }

    FFieldSessionFixture Field;
    FPartySprites Party;
    std::unique_ptr<FFieldDrawing> Drawing;
};

// What a field on the map shows in its state (for checks that the map is as busy as it claims):
struct FHeavyDrawnFieldCounts
{
    std::int32_t OpenWindows = 0;
    std::int32_t SpawnedChildren = 0; // the sprite engine's spawned model sprites
    std::int32_t RunningEffects = 0;
    std::int32_t DrawnParticles = 0;
    std::int32_t LineScrolls = 0;
    std::int32_t LineScrollCopies = 0; // queued by the last tick
    std::int32_t OnScreenSpriteActors = 0;
};
FHeavyDrawnFieldCounts CountHeavyDrawnField(FFieldSession& session);

// What the drawing drew of the map's gears and looks in its last frame:
struct FHeavyDrawnFrameCounts
{
    std::int32_t GearPerformers = 0; // actors drawn as their gear
    std::int32_t LookCopies = 0;     // the party looks' slots that show a copy
};
FHeavyDrawnFrameCounts CountHeavyDrawnFrame(const FFieldDrawing& drawing);

} // namespace Varnoth::Test
