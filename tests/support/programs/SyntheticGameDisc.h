#pragma once

// A whole game disc built in code, from which the console starts as the shell starts it: the boot
// executable (the file index, the sound driver's tables, the font's tables, the arctangent table and the
// kernel's drawing tables), everything the console context reads at its creation (the message font and
// name tables, the new-game file, the chapter titles), the resident sound banks and effect set, the Field
// program (its song table and its drawing tables at the positions of a catalogue row of the builder's
// own), the field songs, the field's system images, the party's sprite files, and one field map.
//
// The map (FirstFieldMap) is a room: a floor from (0, 0) to (FirstFieldRoomWidth, FirstFieldRoomDepth)
// walled on every side, the camera's ground under it, a scenery model lit by the map's lights, and two
// sprite actors. Actor 0 is the leader under the player's control, which starts the room's song; actor 1
// stands further along x and, when the leader touches it, opens a message window with one line of text;
// actor 2 places the scenery model.
//
// The catalogues that the code is handed (the release digests, the song table's and the drawing tables'
// positions, the font's data) are the builder's own, their digests computed from the files it wrote; a
// test passes them and nothing of a real disc is used.
//
// Growing it: FSyntheticDiscSpec::AddFiles puts further files on the disc (a battle, the world map, the
// menus), after the builder's own, and FSyntheticDiscSpec::Map replaces the map's archive.

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/Walkmesh.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameProgram.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/GameSoundSession.h"
#include "core/text/MesFont.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// --- The map ---------------------------------------------------------------------------------------------

inline constexpr std::int32_t FirstFieldMap = 1;
inline constexpr std::int16_t FirstFieldRoomWidth = 512;
inline constexpr std::int16_t FirstFieldRoomDepth = 256;
// Where the actors start (on the floor, height 0).
inline constexpr std::int16_t FirstFieldLeaderX = 96;
inline constexpr std::int16_t FirstFieldLeaderZ = 64;
inline constexpr std::int16_t FirstFieldOtherX = 256;
inline constexpr std::int16_t FirstFieldOtherZ = 192;
// The song the leader's init script starts: one note held on a single-cycle sine of 28 samples (bank 0 of
// the songs). The note is key 0 of the octave a song's track starts in (octave 5, note 60): the fixture's
// pitch table holds 0x1000 at semitone 0, and octave 5 shifts it right by 6 - 5 = 1, so pitch register
// 0x800, half the processor's 44,100 Hz over the 28 samples: 787.5 Hz. And the line the other actor's
// window shows.
inline constexpr std::int32_t FirstFieldSong = 0;
inline constexpr double FirstFieldToneHz = 44100.0 * 0x800 / 0x1000 / 28;
inline constexpr const char* FirstFieldLine = "HELLO THERE";

// The actors' sprites: one square cell of this many texels in one colour each (console colours), the
// leader's and the other actor's.
inline constexpr std::uint8_t FirstFieldSpriteSize = 32;
inline constexpr std::uint16_t FirstFieldLeaderColour = 0x03FF; // yellow
inline constexpr std::uint16_t FirstFieldOtherColour = 0x7C1F;  // magenta
// The scenery: one flat quad of this colour under the whole room (actor 2 places it).
inline constexpr std::array<std::uint8_t, 3> FirstFieldFloorColour{40, 120, 60};

// The room's walkmesh: layer 0 the walled floor, layer 1 (the last) the camera's ground.
FWalkmesh MakeFirstFieldWalkmesh();
// The archive's spec and its bytes.
FFieldArchiveSpec MakeFirstFieldMapSpec();

// --- The disc --------------------------------------------------------------------------------------------

struct FSyntheticDiscSpec
{
    std::optional<FBytes> Map; // the map's archive instead of MakeFirstFieldMapSpec's
    std::function<void(FGameDiscBuilder&)> AddFiles;
};

// The built disc, opened, with the catalogues that recognise it.
struct FSyntheticGameDisc
{
    FIso9660 Disc;
    FBootExecutable Executable;
    FDiscIdentityCatalogue Identities;
    FFieldSongTableCatalogue SongTables;
    FFieldDrawingCatalogue DrawingTables;
    FMesFontCatalogue Font;
    std::vector<FFieldSong> Songs;
};

// Throws when a file cannot be written or the disc does not open.
std::unique_ptr<FSyntheticGameDisc> BuildSyntheticGameDisc(const FSyntheticDiscSpec& spec = {});

// --- The console over it -----------------------------------------------------------------------------------

// The sound session started on the disc with its catalogues, and the console created as the shell creates
// it (CreateConsole with the disc's drawing-tables loader and font catalogue), its first pad connected.
struct FSyntheticConsole
{
    std::unique_ptr<FSyntheticGameDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;
    std::unique_ptr<FConsoleContext> Context;
};

// Throws the first step's error.
std::unique_ptr<FSyntheticConsole> StartSyntheticConsole(const FSyntheticDiscSpec& spec = {});

// The creators the shell registers that the disc can run: the Field program's.
FProgramCreators SyntheticProgramCreators();

} // namespace Varnoth::Test
