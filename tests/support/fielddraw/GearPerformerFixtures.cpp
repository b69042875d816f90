/*
 * Builds what tests of gear performers run on: a game disc of small gear model and motion packs,
 * and a field session whose actors can wear written sprite files. The disc is opened once and
 * shared by every field. A field writes and enters its map, then makes the performers from
 * known-sprite rows whose keys come from the written sprite bytes. A test next binds a sprite file
 * to an actor, from the map or a party slot, picks a sequence and calls Prepare. A file or script
 * that fails to assemble, open or parse throws std::logic_error at the point of building.
 */
#include "tests/support/fielddraw/GearPerformerFixtures.h"

#include "core/field/FieldArchive.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/gear/GearPerformer.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/field/FakeActorModelSystem.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/gear/GearModelsFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{
namespace
{

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void Put16(FBytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The walk: bone 0 unkeyed and bone 1's x angle streamed absolute over the keys (512, 1024, ...), the
// record's length the stride.
FBytes WalkRecord()
{
    FGearRecordSpec spec{.Duration = GearPerformerWalkKeys,
                         .Flags = 3,
                         .RotationKeys = 1,
                         .Length = static_cast<std::int16_t>(-GearPerformerStride)};
    // Each entry takes six bytes, two 16-bit words and two single bytes. Both entries must be in
    // the body before the key values, which are appended straight after them.
    for (const std::array<std::uint16_t, 4>& entry : {std::array<std::uint16_t, 4>{0xFFFF, 0xFFFF, 0, 0},
                                                      std::array<std::uint16_t, 4>{0, 0xFFFF, 0x60, 0}})
    {
        Put16(spec.Body, entry[0]);
        Put16(spec.Body, entry[1]);
        spec.Body.push_back(static_cast<std::uint8_t>(entry[2]));
        spec.Body.push_back(static_cast<std::uint8_t>(entry[3]));
    }
    // Counting from 1 makes the first value 512 and not 0. The values are 16 bits wide, so key 128
    // would wrap back to 0.
    for (std::int32_t key = 1; key <= GearPerformerWalkKeys; ++key)
        Put16(spec.Body, static_cast<std::uint16_t>(512 * key));
    return WriteGearRecord(spec);
}

// A scene holds one entry pairing the common motion pack with a model pack that varies by seed.
FBytes SceneGraphicsOf(std::uint32_t seed)
{
    FSceneGraphicsSpec scene;
    scene.Entries.push_back({.Data = WriteGearMotionPack(MakeGearPerformerMotionSpec()),
                             .Images = WriteGearModelPack(MakeGearPerformerModelSpec(seed)),
                             .ModelFlag = 1});
    return BuildSceneGraphics(scene);
}

// The map's scripts: actor 0 the smallest map's walker, every other actor's scripts return at once.
FBytes GearPerformerMapScripts(std::int32_t actors)
{
    FScriptAssembler code;
    code.Bind("init").Emit("SetModel", {Imm(0)}).Emit("SetPlayerActor", {0}).Emit("Return");
    // The main script has no Return of its own: it runs on into the one bound to "return" on the
    // next line. Code placed between the two would become part of main.
    code.Bind("main").Emit("PlayerControl");
    code.Bind("return").Emit("Return");
    const auto at = [&code](const char* label)
    {
        const std::optional<std::uint16_t> offset = code.LabelOffset(label);
        if (!offset)
            throw std::logic_error("the performers' map scripts lack a label");
        return *offset;
    };
    // Every actor needs four entries, numbered 0 to 3. Three actors make 4 + 2 x 4 = 12, all but
    // two of them pointing at the one shared Return.
    std::vector<FEventScriptEntry> entries{
        {0, 0, at("init")}, {0, 1, at("main")}, {0, 2, at("return")}, {0, 3, at("return")}};
    for (std::int32_t actor = 1; actor < actors; ++actor)
        for (std::int32_t entry = 0; entry < 4; ++entry)
            entries.push_back({actor, entry, at("return")});
    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        throw std::logic_error("the performers' map scripts do not assemble: " +
                               std::string(bytecode.ErrorText()));
    const TResult<FBytes> section = MakeEventScriptSection(actors, entries, *bytecode);
    if (!section)
        throw std::logic_error("the performers' map script section: " + std::string(section.ErrorText()));
    return *section;
}

FSpriteFile ParsedSpriteFile(const FSpriteFileSpec& spec)
{
    TResult<FSpriteFile> file = ParseWrittenSpriteFile(spec);
    if (!file)
        throw std::logic_error("a performer's sprite file does not parse: " + std::string(file.ErrorText()));
    return std::move(file).Value();
}

// The sprite keeps pointers to the file, not a copy, so the file must outlive the binding and stay
// where it is in memory. The binding link likewise points into the sprite itself.
void BindSprite(FSprite& sprite, const FSpriteFile& file, std::int32_t sequence)
{
    sprite.OwnFile = &file;
    sprite.File = &file;
    sprite.OwnBinding.File = &file;
    sprite.OwnBinding.AnimationTable = file.AnimationTable;
    sprite.OwnBinding.FrameTable = file.FrameTable;
    sprite.OwnBinding.Palettes = file.Palettes;
    sprite.Binding = FBindingLink{&sprite.OwnBinding, {}, false};
    sprite.SetBuiltParts(1);
    sprite.AnimFlags = SpriteAnimFlags::NormalSpeed;
    sprite.SetAnimationNumber(sequence);
    sprite.Red = sprite.Green = sprite.Blue = 128;
}

} // namespace

FGearModelPackSpec MakeGearPerformerModelSpec(std::uint32_t seed)
{
    FGearModelPackSpec spec = MakeTestPlacedGearSpec(seed);
    // Whatever offsets the placed spec chose are overwritten, so textures sit at offset 0 for
    // every seed.
    for (FGearTextureSpec& texture : spec.Textures)
        texture.OffsetX = texture.OffsetY = 0;
    return spec;
}

FGearMotionPackSpec MakeGearPerformerMotionSpec()
{
    FGearMotionPackSpec spec;
    // Record 2 alone is the walk. The others are single poses lasting 1, with 24 zero bytes as
    // their body.
    for (std::int32_t record = 0; record < GearPerformerPoseRecords; ++record)
        spec.Records.push_back(
            record == 2 ? WalkRecord()
                        : WriteGearRecord({.Duration = 1, .SinglePose = 1, .Body = FBytes(24, 0)}));
    // Script 0 ends its opening commands at command 97 at once.
    spec.Scripts = {FBytes{97, 0}, StoppedGearScript()};
    spec.Sounds = {FBytes{}, FBytes{}, FBytes{}};
    return spec;
}

void AddGearPerformerFiles(FGameDiscBuilder& disc)
{
    // The same tables are written into the battle program and used below to choose where each
    // gear's files go, so the two agree.
    const FBattleObjectTables tables = MakeTestBattleObjectTables(7);
    PlaceBattleProgram(disc, MakeBattleObjectTablesImage(tables));
    const FBytes motion = WriteGearMotionPack(MakeGearPerformerMotionSpec());
    for (std::int32_t gear = 0; gear < GearPerformerTableGears; ++gear)
        PlaceBattleGear(disc, tables.GearModels[static_cast<std::size_t>(gear)],
                        WriteGearModelPack(MakeGearPerformerModelSpec(static_cast<std::uint32_t>(gear))),
                        motion);
    std::vector<std::int32_t> scenes;
    for (std::int32_t k = 0; k < GearPerformerScenes; ++k)
        scenes.push_back(GearPerformerFirstScene + k);
    // The scenes paired with gears 0, 1 and 15 are added only if the list lacks them, so no scene
    // is placed twice even when two gears share one or it falls in the run above.
    for (const std::int32_t gear : {0, 1, 15})
        if (const std::int32_t scene = FindSingleGearPairing(gear)->Scene;
            std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
            scenes.push_back(scene);
    // Seeds start from 100 to keep scene models apart from the table gears, which use their own
    // numbers: scene 3 is built from seed 103.
    for (const std::int32_t scene : scenes)
        PlaceBattleSceneGraphics(disc, scene, SceneGraphicsOf(100 + static_cast<std::uint32_t>(scene)));
}

FGameDiscBuilder MakeGearPerformerDisc()
{
    FGameDiscBuilder disc;
    AddGearPerformerFiles(disc);
    return disc;
}

const FOpenedGameDisc& GearPerformerDisc()
{
    // Opened on the first call and kept until the program ends, so fields may hold pointers into
    // it. If opening throws, the next call tries again.
    static const FOpenedGameDisc disc = []
    {
        TResult<FOpenedGameDisc> opened = OpenGameDisc(MakeGearPerformerDisc());
        if (!opened)
            throw std::logic_error("the performers' gear disc does not open: " +
                                   std::string(opened.ErrorText()));
        return std::move(opened).Value();
    }();
    return disc;
}

FSpriteFileSpec MakeGearSpriteSpec(std::uint16_t variant, std::int32_t sequences,
                                   const std::vector<std::uint16_t>& firstFrames)
{
    FSpriteFileSpec spec;
    spec.PartLimit = 4;
    // The variant goes into the cell's data, so files that differ only in variant still differ in
    // their written bytes.
    spec.Cells = {FSpriteCellSpec{4, 1, false, {variant}}};
    for (std::int32_t k = 1; k <= GearSpriteFrames; ++k)
    {
        FSpriteFrameSpec frame;
        frame.MiddleHeight = 20;
        frame.Extent = 16;
        // The frame's duration is carried in TopHeight, the one field that depends on k.
        frame.TopHeight = GearSpriteFrameDuration(k);
        frame.AreaWidth = 1;
        frame.AreaHeight = 1;
        frame.Parts = {0};
        frame.Positions = {0};
        spec.Frames.push_back(frame);
    }
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    // Animations already in a fresh spec are dropped, so that sequence n is exactly entry n.
    spec.Animations.clear();
    for (std::int32_t n = 0; n < sequences; ++n)
    {
        FSpriteAnimationSpec animation;
        const auto index = static_cast<std::size_t>(n);
        // Sequences beyond the given list cycle through the frames, which are numbered from 1.
        // With four frames, sequence 3 would show frame 4 and sequence 4 frame 1 again.
        const auto frame = index < firstFrames.size() ? firstFrames[index]
                                                      : static_cast<std::uint16_t>(n % GearSpriteFrames + 1);
        animation.Lists = {{frame}};
        spec.Animations.push_back(animation);
    }
    return spec;
}

// The key is left alone here, because it depends on a written sprite file. The field's constructor
// fills it in.
FKnownGearSprite GearPerformerRow(std::uint8_t source, std::int16_t gear, std::uint8_t kind)
{
    FKnownGearSprite row;
    row.Source = source;
    row.Gear = gear;
    row.Variant = 0;
    row.PoseKind = 1;
    row.Blend = 0.5f;
    row.MotionKinds.fill(kind);
    return row;
}

FGearPerformerField::FGearPerformerField(const FGearPerformerFieldOptions& options)
{
    FFieldArchiveSpec spec = MakeSmallestMapSpec();
    const FWrittenSpriteSection written = [&options]
    {
        FSpriteSectionSpec section;
        for (const FSpriteFileSpec& file : options.SpriteFiles)
            section.Files.push_back({WriteSpriteFile(file).Bytes});
        return WriteSpriteSection(section);
    }();
    // The written bytes and file offsets are kept because FileKey reads them, so both must be set
    // before the rows are keyed below.
    Section = written.Bytes;
    Offsets = written.Offsets;
    spec.Sections[FieldArchiveSection::Sprites] = Section;
    spec.Sections[FieldArchiveSection::EventScripts] = GearPerformerMapScripts(options.Actors);
    // Actors stand 4 units apart along x: actor 2 starts 8 past the map's start. Actor 0 is not
    // added here.
    for (std::int32_t actor = 1; actor < options.Actors; ++actor)
        spec.Actors.push_back(MakeActorDefinition(FieldDefinitionWithoutModel, 0,
                                                  static_cast<std::uint16_t>(SmallestMapStartX + 4 * actor),
                                                  0, SmallestMapStartZ));

    Field = std::make_unique<FDrawnFieldSession>(WriteFieldArchive(spec));
    // The session's sprite files as the drawing's section parser makes them from the written files.
    TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(written.Bytes);
    if (!files)
        throw std::logic_error("the performers' sprite section does not parse: " +
                               std::string(files.ErrorText()));
    // BindActor points sprites at elements of this list, so replacing or growing it after a
    // binding would leave them dangling.
    Field->Field.Drawing.SpriteFiles = std::move(files).Value();
    Field->Enter();

    const FOpenedGameDisc& gears = GearPerformerDisc();
    PartySprites = std::make_unique<FPartySprites>(gears.Disc, gears.Index);
    // The session gets a bare pointer, while this object keeps ownership.
    Session().Environment.PartySprites = PartySprites.get();
    Vram = std::make_unique<FVram>();
    for (const FGearPerformerRowSpec& row : options.Rows)
    {
        Rows.push_back(row.Row);
        // The key overwrites any the test put in its row. The file number counts through
        // options.SpriteFiles, whose order the section keeps, and one out of range throws.
        Rows.back().Key = FileKey(row.File);
    }
    Performers = std::make_unique<FGearPerformers>(&gears.Disc, &gears.Index, Rows);
}

FSprite& FGearPerformerField::Sprite(std::int32_t actor)
{
    // Only the fake model system can hand out an actor's sprite. Another system gives null here
    // and ends in the same error as an actor without a sprite.
    auto* models = dynamic_cast<FFakeActorModelSystem*>(Session().ActorModels.get());
    FSprite* sprite = models != nullptr ? models->Sprite(actor) : nullptr;
    if (sprite == nullptr)
        throw std::logic_error("the performers' field has no sprite for actor " + std::to_string(actor));
    return *sprite;
}

FSprite& FGearPerformerField::BindActor(std::int32_t actor, std::size_t file, std::int32_t sequence)
{
    FSprite& sprite = Sprite(actor);
    BindSprite(sprite, Session().SpriteFiles.at(file), sequence);
    return sprite;
}

FSprite& FGearPerformerField::BindPartyActor(std::int32_t actor, std::size_t slot, std::int32_t code,
                                             const FSpriteFileSpec& file, std::int32_t sequence)
{
    // The parsed file is stored in the slot first and the sprite bound to that stored file, as the
    // spec's own parse result is temporary. Reusing a slot changes the file under any actor bound
    // to it earlier.
    PartySprites->Slots.at(slot) = ParsedSpriteFile(file);
    PartySprites->SlotCodes.at(slot) = code;
    FSprite& sprite = Sprite(actor);
    BindSprite(sprite, PartySprites->Slots[slot], sequence);
    return sprite;
}

void FGearPerformerField::SetSequence(std::int32_t actor, std::int32_t sequence)
{
    Sprite(actor).SetAnimationNumber(sequence);
}

bool FGearPerformerField::Prepare(std::int32_t actor, std::optional<std::int32_t> gear)
{
    // Each call passes the same performers, transform and video memory, so what one call leaves
    // there is still present for the next.
    return PrepareFieldGearPerformer(*Performers, Session(), actor, Sprite(actor), Transform, *Vram, gear);
}

std::uint64_t FGearPerformerField::FileKey(std::size_t file) const
{
    const std::uint32_t offset = Offsets.at(file);
    // The span runs from the file's start to the end of the whole section, not to the end of that
    // file.
    return KnownGearSpriteKey(FByteSpan(Section).subspan(offset));
}

} // namespace Varnoth::Test
