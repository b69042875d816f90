#include "tests/support/programs/SyntheticGameDisc.h"

#include "core/base/Checksums.h"
#include "core/field/FieldArchive.h"
#include "core/fieldscript/EventScripts.h"
#include "core/kernel/ChapterTitles.h"
#include "core/programs/FieldGameProgram.h"
#include "core/state/NewGameFile.h"
#include "core/state/StateLayout.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/field/FieldProgramWriter.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/MdlWriter.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Varnoth::Test
{
namespace
{

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("the synthetic game disc: " + what);
}

// The kernel's palette row is the text's CLUTs that the font's tables put in the executable; the pause
// picture lies in a stretch of the text that nothing else uses.
constexpr std::uint32_t KernelPaletteRowAddress = FMesFont::TextClutsAddress;
constexpr std::uint32_t KernelPausePictureAddress = 0x80040100;
// The Field program: the drawing tables first (as the row places them), the song table after them.
constexpr std::uint64_t SongTableOffset = 0x1000;

FFieldDrawingRow DrawingRow(EDiscIdentity release)
{
    FFieldDrawingRow row = CompactDrawingRow(KernelPaletteRowAddress, KernelPausePictureAddress);
    row.Release = release;
    row.FieldProgramFile = 14;
    return row;
}

// The Field program: zeros but for the writer's cockpit, the system image placements of the field's
// tests and the song table.
FBytes FieldProgramFile(const FFieldDrawingRow& row, const std::vector<FFieldSong>& songs)
{
    std::uint64_t size = std::max<std::uint64_t>(FieldProgramBytes(row), SongTableOffset + 2 * songs.size() + 16);
    size = (size + 7) / 8 * 8;
    FFieldProgramWriter program(row, size);
    const std::uint64_t cockpitStart = std::min(row.CockpitPieces, row.CockpitImages);
    for (std::uint64_t at = 0; at < program.Bytes().size(); ++at)
        if (at < cockpitStart || at >= FieldProgramBytes(row))
            program.Put8(at, 0);
    const auto placements = FieldSystemImagePlacements();
    for (std::size_t k = 0; k < placements.size(); ++k)
    {
        const FSystemImagePlacement& p = placements[k];
        const std::uint64_t at = row.SystemImagePlacements + 12 * k;
        program.Put16(at, p.X);
        program.Put16(at + 2, p.Y);
        program.Put16(at + 4, p.ClutX);
        program.Put16(at + 6, p.ClutY);
        program.Put16(at + 8, p.ClutWidth);
        program.Put16(at + 10, p.ClutHeight);
    }
    // The message windows' text areas in video memory (x in words, y in rows), clear of the system images.
    for (std::size_t k = 0; k < 4; ++k)
    {
        program.Put16(row.WindowTextPositions + 4 * k, 768);
        program.Put16(row.WindowTextPositions + 4 * k + 2, static_cast<std::int32_t>(256 + 64 * k));
    }
    for (std::size_t k = 0; k < songs.size(); ++k)
    {
        program.Put8(SongTableOffset + 2 * k, songs[k].Bank);
        program.Put8(SongTableOffset + 2 * k + 1, songs[k].CommonRule);
    }
    return program.Packed();
}

// The new-game file of the fixtures, its party the first three characters.
FBytes NewGameFile()
{
    FBytes file = BuildNewGameFile({});
    for (std::uint32_t k = 0; k < 3; ++k)
        file.at(StateLayout::ToBlockOffset(StateLayout::PartySlots) + k) = static_cast<std::uint8_t>(k);
    return file;
}

std::uint16_t OffsetOf(const FScriptAssembler& code, std::string_view label)
{
    const std::optional<std::uint16_t> offset = code.LabelOffset(label);
    if (!offset)
        Fail("the scripts lack the label " + std::string(label));
    return *offset;
}

// Actor 0: the leader, which takes the walker's sprite, the player's control and the room's song. Actor
// 1: stands, and opens its window when touched.
FBytes FirstFieldScripts()
{
    FScriptAssembler code;
    code.Bind("leader.init")
        .Emit("SetModel", {Imm(0)})
        .Emit("SetPlayerActor", {0})
        .Emit("MusicLoad", {Imm(FirstFieldSong)})
        .Emit("Return");
    code.Bind("leader.main").Emit("PlayerControl");
    code.Bind("leader.talk").Emit("Return");
    code.Bind("leader.touch").Emit("Return");
    // No portrait beside its line (252 is none).
    code.Bind("other.init").Emit("SetModel", {Imm(1)}).Emit("SetMessageFace", {Imm(252)}).Emit("Return");
    code.Bind("other.main").Emit("Return");
    code.Bind("other.talk").Emit("Return");
    code.Bind("other.touch").Emit("Message", {0, 0}).Emit("WaitMessageClosed").Emit("Return");
    // The scenery's rotation built from its definition's angles (about an axis past z: by nothing).
    code.Bind("scenery.init").Emit("SetModelRotation", {Imm(0), 3}).Emit("Return");
    code.Bind("scenery.main").Emit("Return");
    code.Bind("scenery.talk").Emit("Return");
    code.Bind("scenery.touch").Emit("Return");

    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        Fail("the scripts do not assemble: " + std::string(bytecode.ErrorText()));
    std::vector<FEventScriptEntry> entries;
    for (const auto& [actor, prefix] :
         {std::pair{0, "leader."}, std::pair{1, "other."}, std::pair{2, "scenery."}})
    {
        const std::string p = prefix;
        entries.push_back({actor, 0, OffsetOf(code, p + "init")});
        entries.push_back({actor, 1, OffsetOf(code, p + "main")});
        entries.push_back({actor, 2, OffsetOf(code, p + "talk")});
        entries.push_back({actor, 3, OffsetOf(code, p + "touch")});
    }
    const TResult<FBytes> section = MakeEventScriptSection(3, entries, *bytecode);
    if (!section)
        Fail("the script section cannot be written: " + std::string(section.ErrorText()));
    return *section;
}

FBytes FirstFieldMessages()
{
    // The window as wide and as tall as the line needs: a narrower one would wrap it onto its one line.
    const std::optional<FEncodedMessage> encoded = EncodeMessageWithSize(FirstFieldLine);
    if (!encoded)
        Fail("the line does not encode");
    const std::vector<FEncodedMessage> messages = {*encoded};
    const std::optional<FBytes> table = MakeMessageTable(messages);
    if (!table)
        Fail("the message table does not fit");
    return *table;
}

// A sprite file of the walker's animations whose frames show one cell of FirstFieldSpriteSize texels of
// palette index 1 in `colour`.
FSpriteFileSpec ActorSprite(std::uint16_t colour)
{
    FSpriteFileSpec spec = MakeWalkerSpriteSpec();
    constexpr std::uint8_t size = FirstFieldSpriteSize;
    spec.Cells = {FSpriteCellSpec{size, size, false, std::vector<std::uint16_t>(size * size / 4, 0x1111)}};
    for (FSpriteFrameSpec& frame : spec.Frames)
    {
        frame.AreaWidth = size / 4;
        frame.AreaHeight = size;
        // The cell centred over the actor's place and standing on it.
        frame.Placements = {FSpritePlacementSpec{{}, 0, -size / 2, -size}};
    }
    std::vector<std::uint16_t> palette(16, colour);
    palette[0] = 0;
    spec.PaletteSets = {palette};
    return spec;
}

// The floor's model: flat quads of 32 units over the room at height 0, facing up, lit by the map's
// lights. Small quads, as maps have them, so that each one's depth in the drawing order is near that of a
// sprite standing on it.
FBytes FloorModels()
{
    constexpr std::int16_t cell = 32;
    constexpr std::int16_t columns = FirstFieldRoomWidth / cell;
    constexpr std::int16_t rows = FirstFieldRoomDepth / cell;
    FMdlPartSpec part;
    for (std::int16_t j = 0; j <= rows; ++j)
        for (std::int16_t i = 0; i <= columns; ++i)
            part.Vertices.push_back({static_cast<std::int16_t>(i * cell), 0, static_cast<std::int16_t>(j * cell)});
    part.Normals = std::vector<FShortVector>(part.Vertices.size(), FShortVector{0, -4096, 0});
    part.BoundsMin = {0, 0, 0};
    part.BoundsMax = {FirstFieldRoomWidth, 0, FirstFieldRoomDepth};
    FMdlGroupSpec quads{8};
    const auto vertex = [](std::int32_t i, std::int32_t j)
    { return static_cast<std::uint16_t>(j * (columns + 1) + i); };
    for (std::int16_t j = 0; j < rows; ++j)
        for (std::int16_t i = 0; i < columns; ++i)
            // In the console's quad order (0-1, then 2-3), wound to face the camera above.
            quads.Primitives.push_back(ColouredPrimitive(
                {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j), vertex(i + 1, j + 1)}, FirstFieldFloorColour, 0x28));
    part.Groups.push_back(std::move(quads));
    FMdlModelSpec model;
    model.Parts.push_back(std::move(part));
    return WriteMdlModelList({WriteMdlModel(model)});
}

} // namespace

FWalkmesh MakeFirstFieldWalkmesh()
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(MakeFlatSquareLayer(0, 0, FirstFieldRoomWidth, FirstFieldRoomDepth, 0));
    walkmesh.Layers.push_back(MakeFlatSquareLayer(-2000, -2000, 2000, 2000, 0));
    walkmesh.Attributes = {0};
    return walkmesh;
}

FFieldArchiveSpec MakeFirstFieldMapSpec()
{
    FFieldArchiveSpec spec;
    spec.Lights = {FFieldLightRecord{0, 4096, 0, 128, 128, 128}, FFieldLightRecord{-4096, 0, 0, 64, 64, 64}};
    spec.Ambient = {32, 32, 32};
    spec.Sections[FieldArchiveSection::Walkmesh] = WriteWalkmeshSection(MakeFirstFieldWalkmesh());
    spec.Sections[FieldArchiveSection::Models] = FloorModels();
    spec.Sections[FieldArchiveSection::Sprites] =
        WriteSpriteSection({ActorSprite(FirstFieldLeaderColour), ActorSprite(FirstFieldOtherColour)});
    spec.Sections[FieldArchiveSection::Images] = WriteOffsetList({});
    spec.Sections[FieldArchiveSection::SlotImages] = WriteOffsetList({});
    spec.Sections[FieldArchiveSection::EventScripts] = FirstFieldScripts();
    spec.Sections[FieldArchiveSection::Messages] = FirstFieldMessages();
    const auto word = [](std::int16_t value) { return static_cast<std::uint16_t>(value); };
    spec.Actors = {MakeActorDefinition(FieldDefinitionWithoutModel, 0, word(FirstFieldLeaderX), 0,
                                       word(FirstFieldLeaderZ)),
                   MakeActorDefinition(FieldDefinitionWithoutModel, 0, word(FirstFieldOtherX), 0,
                                       word(FirstFieldOtherZ)),
                   MakeActorDefinition(0, 0, 0, 0, 0)};
    return spec;
}

std::unique_ptr<FSyntheticGameDisc> BuildSyntheticGameDisc(const FSyntheticDiscSpec& spec)
{
    struct FCatalogues
    {
        FDiscIdentityCatalogue Identities;
        FFieldSongTableCatalogue SongTables;
        FFieldDrawingCatalogue DrawingTables;
        std::vector<FFieldSong> Songs;
    };
    auto built = std::make_unique<FCatalogues>();
    const FDiscIdentityCatalogue& known = BuiltInDiscIdentityCatalogue();
    const FReleaseRow* release = nullptr;
    for (const FReleaseRow& row : known.KnownReleases)
        if (row.Release.Identity == EDiscIdentity::UsaDisc1 && !row.Release.Patched && release == nullptr)
            release = &row;
    if (release == nullptr)
        Fail("no release row of the first USA disc");

    FGameDiscBuilder builder(release->ExecutableName);
    FGameExecutableBuilder& executable = builder.Executable();
    executable = FGameExecutableBuilder(GameLoadAddress, SoundDriverTextBytes);
    // The driver's image first: its filler runs under the tables written after it. Each reverb preset's
    // work area starts where the driver reserves it, at the top of sound RAM and as large as the preset's
    // size, so that the reverb writes into no bank.
    FSoundDriverTableBuilder tables = FullDriverTables();
    for (std::size_t p = 0; p < tables.Presets.size(); ++p)
        tables.Presets[p].WorkAreaStart =
            static_cast<std::uint16_t>((SoundRamBytes - static_cast<std::uint32_t>((*tables.WorkAreaSizes)[p])) / 8);
    tables.WriteTo(executable);
    WriteFontTables(executable, {});
    FBytes arctangents;
    for (std::size_t k = 0; k < 1025; ++k)
        AppendU16Le(arctangents, static_cast<std::uint16_t>(FixtureArctangent(k)));
    executable.Write(ConsoleArctangentAddress, std::move(arctangents));
    executable.Write(KernelPausePictureAddress, PackForDisc(WriteImageList(0, 0, 2, 2, {1, 2, 3, 4})));

    built->Songs = FixtureSongTable();
    built->Songs.resize(10, FFieldSong{FieldSongNoBank, 2});
    for (EDiscIdentity disc : {EDiscIdentity::UsaDisc1, EDiscIdentity::UsaDisc2})
        built->DrawingTables.Rows.push_back(DrawingRow(disc));

    for (std::size_t k = 0; k < 4; ++k)
        builder.AddIndexedFile(1, static_cast<std::int32_t>(k) + 2, ResidentBankWriter(k).Build());
    builder.AddIndexedFile(4, 168, ResidentEffectSetWriter().Build());
    builder.AddIndexedFile(1, 6, PackForDisc(BuildMesFontFile()));
    builder.AddIndexedFile(1, 7, PackForDisc(MakeTestNameTableSet(TestNameCharacters())));
    builder.AddIndexedFile(1, 14, FieldProgramFile(built->DrawingTables.Rows[0], built->Songs));
    builder.AddIndexedFile(NewGameFileDirectory, NewGameFileNumber, NewGameFile());
    builder.AddIndexedFile(ChapterTitlesDirectory, ChapterTitlesFile,
                           ChapterFile({"Awakening", "Awakening", "Ruins", "Sea"}));
    FFieldSongDiscOptions songs;
    songs.Table = built->Songs;
    // The room's song: one held note on a sine, bank 0 the sine's.
    FSmdsWriter song;
    song.SongId = FixtureSongId(FirstFieldSong);
    song.BankId = FixtureSongBankId(0);
    song.Tracks = {FCommandStreamAssembler().End(),
                   FCommandStreamAssembler().LoopPoint().NoteOfLength(127, 0, 250).End()};
    songs.Songs[FirstFieldSong] = song.Build();
    songs.AddFiles = [](FGameDiscBuilder& disc)
    { disc.AddIndexedFile(FieldSongDirectory, 19, SineBankWriter(FixtureSongBankId(0), 12000).Build()); };
    AddFieldSongFiles(builder, songs);
    AddFieldSystemImages(builder, WriteFieldSystemImages(MakeFieldSystemImages()));
    for (std::int32_t code = 0; code < 3; ++code)
        AddPartySpriteFile(builder, code, MakeFieldSpriteFile(2048, static_cast<std::uint32_t>(code)));
    AddFieldMap(builder, FirstFieldMap, spec.Map ? *spec.Map : WriteFieldArchive(MakeFirstFieldMapSpec()),
                MakeFieldMapStream());
    if (spec.AddFiles)
        spec.AddFiles(builder);

    FReleaseRow row = *release;
    row.Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
    built->Identities.KnownReleases = {row};
    built->SongTables = FixtureSongTableCatalogue(built->Songs.size(), SongTableOffset);

    TResult<FIso9660> disc = OpenMemoryDisc(builder.BuildUserData());
    if (!disc)
        Fail("the disc does not open: " + std::string(disc.ErrorText()));
    TResult<FBootExecutable> boot = ReadBootExecutable(*disc);
    if (!boot)
        Fail("the boot executable does not read: " + std::string(boot.ErrorText()));
    return std::make_unique<FSyntheticGameDisc>(FSyntheticGameDisc{
        std::move(disc).Value(), std::move(boot).Value(), std::move(built->Identities),
        std::move(built->SongTables), std::move(built->DrawingTables), FMesFontCatalogue{},
        std::move(built->Songs)});
}

std::unique_ptr<FSyntheticConsole> StartSyntheticConsole(const FSyntheticDiscSpec& spec)
{
    auto console = std::make_unique<FSyntheticConsole>();
    console->Disc = BuildSyntheticGameDisc(spec);
    const FSyntheticGameDisc& disc = *console->Disc;

    FSoundSessionOptions options;
    options.Identities = &disc.Identities;
    options.FieldSongTables = &disc.SongTables;
    options.LoadEffectSet = LoadEffectSetFixture;
    TResult<std::unique_ptr<FGameSoundSession>> session = FGameSoundSession::Start(disc.Disc, options);
    if (!session)
        Fail("the sound session does not start: " + std::string(session.ErrorText()));
    console->Session = std::move(*session);

    FConsoleInputs inputs;
    inputs.Loaders.FieldDrawingTables = MakeFieldDrawingTablesLoader(disc.DrawingTables);
    inputs.FontCatalogue = &disc.Font;
    TResult<std::unique_ptr<FConsoleContext>> context =
        CreateConsole(disc.Disc, console->Session->FileIndex(), disc.Executable, MakeRelease(EDiscIdentity::UsaDisc1),
                      console->Session.get(), inputs);
    if (!context)
        Fail("the console does not start: " + std::string(context.ErrorText()));
    console->Context = std::move(*context);
    console->Context->PadQueue.Port1.Connected = 1;
    return console;
}

FProgramCreators SyntheticProgramCreators()
{
    FProgramCreators creators;
    creators.Set(FieldProgramCode, MakeFieldProgramCreator());
    return creators;
}

} // namespace Varnoth::Test
