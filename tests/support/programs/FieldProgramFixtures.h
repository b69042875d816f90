#pragma once

// The Field program over the smallest field map: a console context with a running sound session over a
// disc that holds the map (and any further maps a test adds), the field's system images, the party's
// sprite files, a table of ten field songs, the new-game file and the test's movies; the field's drawing
// tables; and a fake Menu behind the console's menu program factory. The program is made, stepped with
// as many pad samples as it asks for, and run until its field runs.
//
// Also the parked ending: a map at the ending's location whose one actor idles on the ending's loop.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/ConsoleServices.h"
#include "core/programs/FieldGameProgram.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/kernel/MovieFixtures.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// The Menu as the tests fake it: each Menu made is an FFakeGameProgram of code 5 that follows Script and
// reports into Log. With Fault set the factory fails with it; with AnswersNone it makes no program. Every
// call records the request, and its menu mode and parameter as an opening.
class FFakeMenuFactory final : public IMenuProgramFactory
{
  public:
    TResult<std::unique_ptr<IGameProgram>> Create(FConsoleContext& context,
                                                  const FMenuProgramRequest& request) override;

    FFakeProgramScript Script;
    std::optional<std::string> Fault;
    bool AnswersNone = false;
    FProgramLog Log;
    struct FOpening
    {
        std::uint8_t Mode = 0;
        std::uint8_t Parameter = 0;
        friend bool operator==(const FOpening&, const FOpening&) = default;
    };
    std::vector<FOpening> Openings;
    std::vector<FMenuProgramRequest> Requests;
};

// Ten songs: the sound fixtures' four, then six without a bank of their own.
inline constexpr std::int32_t FieldProgramSongCount = 10;
std::vector<FFieldSong> FieldProgramSongTable();

// The smallest map as the field drawing reads it: its walker's sprite file as a sprite section, and empty
// image lists.
FFieldArchiveSpec FieldProgramMapSpec();
FBytes FieldProgramMapArchive();

// The parked ending: the smallest map whose actor's main script idles on the ending's loop (Wait 0, then
// a jump back to it), at location ParkedEndingLocation.
FBytes ParkedEndingMapArchive();

struct FFieldProgramConsoleSpec
{
    std::int32_t Map = SmallestMapNumber; // the game state's location and the map's place on the disc
    FBytes Archive = FieldProgramMapArchive();
    bool MapOnDisc = true;
    std::vector<FFieldMapOnDisc> MoreMaps;
    bool SystemImages = true;
    bool DrawingTables = true;
    std::vector<FMovieEntry> Movies;
};

struct FFieldProgramConsole
{
    FFakeMenuFactory Menu; // before the console, which points at it
    std::unique_ptr<FMovieConsole> Console;

    FConsoleContext& Context() const { return *Console->Context; }
    FSoundDriverHost& Host() const { return Console->Host(); }
    // Whether the driver's registry holds the sound session's resident effect set.
    bool EffectSetRegistered() const;
};

// Throws when the disc, the sound session or the context cannot be made.
std::unique_ptr<FFieldProgramConsole> MakeFieldProgramConsole(const FFieldProgramConsoleSpec& spec = {});

// The program over the context; throws its creation's error.
std::unique_ptr<FFieldGameProgram> CreateFieldProgram(FConsoleContext& context);
// As many samples of the pad holding the buttons (the game's pad word) as the program's next frame lasts.
std::vector<FPadSample> FieldProgramSamples(FFieldGameProgram& program, std::uint16_t gameButtons = 0);
FOptionalError StepFieldProgram(FFieldGameProgram& program, std::uint16_t gameButtons = 0);
// Frames until the session runs with its entry's fade over; the frames taken. Throws after a fault or 200
// frames.
std::int32_t RunUntilFieldRuns(FFieldGameProgram& program);

} // namespace Varnoth::Test
