/*
 * Builds a console whose disc, game state and menu factory let the Field program run, then makes
 * and steps that program. The spec decides what goes on the disc; the same map number is then
 * written into the game state, so that the program finds its map there. The fake menu factory
 * lives in the returned console and records what the program asks of it. Callers make the console,
 * create the program over its context and step it, and the console has to outlive the program
 * because the context stays in it.
 */
#include "tests/support/programs/FieldProgramFixtures.h"

#include "core/field/FieldArchive.h"
#include "core/field/FieldDrawingTables.h"
#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"
#include "core/state/NewGameFile.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/state/StateFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace Varnoth::Test
{

TResult<std::unique_ptr<IGameProgram>> FFakeMenuFactory::Create(FConsoleContext& context,
                                                                 const FMenuProgramRequest& request)
{
    // Recorded before the outcomes below are chosen, so a call that fails or makes no program is
    // counted too.
    Openings.push_back({request.Mode, request.Parameter});
    Requests.push_back(request);
    // Fault is tested first and wins when AnswersNone is set as well.
    if (Fault)
        return FError(*Fault);
    if (AnswersNone)
        return std::unique_ptr<IGameProgram>();
    return std::unique_ptr<IGameProgram>(
        std::make_unique<FFakeGameProgram>(MenuProgramCode, Script, context, Log));
}

std::vector<FFieldSong> FieldProgramSongTable()
{
    std::vector<FFieldSong> table = FixtureSongTable();
    // Keeps the fixture's songs at their indices and fills only the tail: with four of them,
    // indices 4 to 9 get the entry without a bank.
    table.resize(FieldProgramSongCount, FFieldSong{FieldSongNoBank, 2});
    return table;
}

FFieldArchiveSpec FieldProgramMapSpec()
{
    FFieldArchiveSpec spec = MakeSmallestMapSpec();
    spec.Sections[FieldArchiveSection::Sprites] = WriteSpriteSection({MakeWalkerSpriteSpec()});
    spec.Sections[FieldArchiveSection::Images] = WriteOffsetList({});
    spec.Sections[FieldArchiveSection::SlotImages] = WriteOffsetList({});
    return spec;
}

FBytes FieldProgramMapArchive()
{
    return WriteFieldArchive(FieldProgramMapSpec());
}

FBytes ParkedEndingMapArchive()
{
    FScriptAssembler code;
    code.Bind("init").Emit("SetModel", {Imm(0)}).Emit("SetPlayerActor", {0}).Emit("Return");
    code.Bind("idle").Emit("Wait", {Imm(0)}).Emit("Jump", {Label("idle")});
    code.Bind("return").Emit("Return");
    const auto at = [&code](std::string_view label)
    {
        // A mistyped label stops the test here and does not end up as a wrong offset in the script
        // table.
        const std::optional<std::uint16_t> offset = code.LabelOffset(label);
        if (!offset)
            throw std::logic_error("the parked ending's scripts lack a label");
        return *offset;
    };
    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        throw std::logic_error("the parked ending's scripts do not assemble: " + std::string(bytecode.ErrorText()));
    // Each entry is actor, script slot and offset. Slots 2 and 3 share the script that returns at
    // once, so only slot 1 keeps actor 0 busy.
    const TResult<FBytes> section = MakeEventScriptSection(
        1, {{0, 0, at("init")}, {0, 1, at("idle")}, {0, 2, at("return")}, {0, 3, at("return")}}, *bytecode);
    if (!section)
        throw std::logic_error("the parked ending's script section cannot be written: " +
                               std::string(section.ErrorText()));

    FFieldArchiveSpec spec = FieldProgramMapSpec();
    spec.Sections[FieldArchiveSection::EventScripts] = *section;
    return WriteFieldArchive(spec);
}

bool FFieldProgramConsole::EffectSetRegistered() const
{
    const FSoundSequence& set = Console->Session->ResidentBanks().EffectSet;
    // Compares addresses, so another sequence registered under the same id does not count. The
    // temporary lock lives to the end of the full expression, which keeps the lookup under it.
    return Host().Lock().Driver().FindSequence(set.SetId) == &set;
}

std::unique_ptr<FFieldProgramConsole> MakeFieldProgramConsole(const FFieldProgramConsoleSpec& spec)
{
    auto console = std::make_unique<FFieldProgramConsole>();
    FMovieConsoleSpec movies;
    movies.Movies = spec.Movies;
    movies.FieldSongs = FieldProgramSongTable();
    // Holds references to spec and to movies, the very object it is stored in, so it may run only
    // while this function does. It reads the song table set just above, which keeps the disc's
    // songs and the console's table the same.
    movies.AddFiles = [&spec, &movies](FGameDiscBuilder& builder)
    {
        FFieldSongDiscOptions songs;
        songs.Table = movies.FieldSongs;
        AddFieldSongFiles(builder, songs);
        if (spec.MapOnDisc)
            AddFieldMap(builder, spec.Map, spec.Archive, MakeFieldMapStream());
        for (const FFieldMapOnDisc& more : spec.MoreMaps)
            AddFieldMap(builder, more.Map, more.Archive, MakeFieldMapStream());
        if (spec.SystemImages)
            AddFieldSystemImages(builder, WriteFieldSystemImages(MakeFieldSystemImages()));
        for (std::int32_t code = 0; code < 3; ++code)
            AddPartySpriteFile(builder, code, MakeFieldSpriteFile(2048, static_cast<std::uint32_t>(code)));
        builder.AddIndexedFile(NewGameFileDirectory, NewGameFileNumber, BuildNewGameFile({}));
    };
    console->Console = MakeMovieConsole(movies);

    FConsoleContext& context = *console->Console->Context;
    if (spec.DrawingTables)
    {
        auto tables = std::make_unique<FFieldDrawingTables>();
        tables->SystemImagePlacements = FieldSystemImagePlacements();
        context.FieldDrawingTables = std::move(tables);
    }
    // Party members 0, 1 and 2 are the codes whose sprite files were put on the disc above;
    // another member would have no file there.
    SetPartySlots(context.Record.State, {0, 1, 2});
    SetLocationMap(context.Record.State, static_cast<std::uint16_t>(spec.Map));
    context.PadQueue.Port1.Connected = 1;
    // The context keeps a plain pointer into the console, which is why the console is made on the
    // heap: returning it moves the owner and leaves Menu at its address.
    context.MenuFactory = &console->Menu;
    return console;
}

std::unique_ptr<FFieldGameProgram> CreateFieldProgram(FConsoleContext& context)
{
    TResult<std::unique_ptr<FFieldGameProgram>> program = FFieldGameProgram::Create(context);
    if (!program)
        throw std::runtime_error("the Field program cannot be made: " + std::string(program.ErrorText()));
    return std::move(*program);
}

std::vector<FPadSample> FieldProgramSamples(FFieldGameProgram& program, std::uint16_t gameButtons)
{
    // Bounds the sample count at both ends: 0 blanks give 1 sample, 2 give 2 and 40 give 16.
    const std::int32_t blanks = std::clamp(program.GetFrameVBlanks(), 1, 16);
    return std::vector<FPadSample>(static_cast<std::size_t>(blanks), PadSampleHolding(gameButtons));
}

FOptionalError StepFieldProgram(FFieldGameProgram& program, std::uint16_t gameButtons)
{
    const std::vector<FPadSample> samples = FieldProgramSamples(program, gameButtons);
    return program.Frame(samples);
}

std::int32_t RunUntilFieldRuns(FFieldGameProgram& program)
{
    for (std::int32_t frame = 0; frame < 200; ++frame)
    {
        const FFieldSession& session = *program.Session;
        // The running phase alone is not enough: the first screen fade must have ended and the
        // program's current frame must no longer be negative. The test comes before the step, so
        // the result counts the steps made, and is 0 for a field that already runs.
        if (session.Phase == EFieldPhase::Running && !session.State.Screen.Fades[0].Active &&
            program.CurrentFrame >= 0)
            return frame;
        if (FOptionalError error = StepFieldProgram(program))
            throw std::runtime_error("the Field program's frame fails: " + error->What());
    }
    throw std::runtime_error("the Field program's entry does not end");
}

} // namespace Varnoth::Test
