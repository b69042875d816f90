#include "tests/support/fielddraw/HeavyDrawnMap.h"

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldParticles.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/PartyLooks.h"
#include "core/fieldscript/EventScripts.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"
#include "tests/support/fielddraw/PilotPersonaFixtures.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/MdlWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// The sprite programs' commands (MakeWalkerSpriteSpec's, and the spawn, the model, a pause of four ticks
// and the end that releases the sprite).
constexpr std::uint8_t FrameStep = 0x10;
constexpr std::uint8_t SetSpriteSpeed = 0xA0;
constexpr std::uint8_t RestartAnimation = 0x82;
constexpr std::uint8_t SpawnFromProgram = 0xE0;
constexpr std::uint8_t UseModel = 0xF5;
constexpr std::uint8_t PauseFourTicks = 0x33;
constexpr std::uint8_t EndAndRelease = 0x8E;

constexpr std::size_t WalkAnimation = 1;
constexpr std::size_t RunAnimation = 2;
constexpr std::size_t ChildAnimation = 3;
constexpr std::uint8_t ModelSpriteKind = 2;

// The walk's and the run's program: the speed, the spawn (its operand, the record's offset from the
// operand, filled in once the layout is known), two frame steps and the restart.
FBytes MovingProgram(std::uint8_t speed, std::int32_t spawnOperand)
{
    FBytes program{SetSpriteSpeed, speed};
    AppendProgram(program, SpriteCommand16(SpawnFromProgram, spawnOperand));
    program.insert(program.end(), {FrameStep, FrameStep, RestartAnimation});
    return program;
}
constexpr std::uint32_t SpawnOperandAt = 3; // within MovingProgram

// The child's program: the model (its 24-bit operand the model's offset from the operand), four ticks,
// the end.
FBytes ChildProgram(std::int32_t modelOperand)
{
    return {UseModel,
            static_cast<std::uint8_t>(modelOperand),
            static_cast<std::uint8_t>(modelOperand >> 8),
            static_cast<std::uint8_t>(modelOperand >> 16),
            PauseFourTicks,
            EndAndRelease};
}
constexpr std::uint32_t ModelOperandAt = 1; // within ChildProgram

// The child's model: two textured quads 24 units wide and tall, crossed about the sprite's upright axis.
FMdlPartSpec ChildModelPart()
{
    FMdlPartSpec part;
    part.Vertices = {{-12, -24, 0}, {12, -24, 0}, {-12, 0, 0}, {12, 0, 0},
                     {0, -24, -12}, {0, -24, 12}, {0, 0, -12}, {0, 0, 12}};
    part.Normals = std::vector<FShortVector>{{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096},
                                             {-4096, 0, 0}, {-4096, 0, 0}, {-4096, 0, 0}, {-4096, 0, 0}};
    const std::array<std::uint8_t, 8> uvs{0, 0, 23, 0, 0, 23, 23, 23};
    part.Groups.push_back(
        {13,
         {TexturedQuadPrimitive({0, 1, 2, 3}, {128, 128, 128}, 0x2D, uvs, 0x000C, 496 << 6),
          TexturedQuadPrimitive({4, 5, 6, 7}, {128, 128, 128}, 0x2D, uvs, 0x000C, 496 << 6)}});
    part.BoundsMin = {-12, -24, -12};
    part.BoundsMax = {12, 0, 12};
    return part;
}

// The scenery's ground grid: quads across a part, rows of them, and their size in map units.
constexpr std::int32_t GridColumns = 9;
constexpr std::int32_t GridRows = 7;
constexpr std::int32_t QuadSize = 16;

// A part of a 9 x 7 grid of quads on the ground (y = 0), `quads` of them row by row, each facing up; the
// texture words lead the first.
FMdlPartSpec GroundGridPart(std::int32_t quads, std::uint8_t kind, std::uint16_t texpage, std::uint16_t clut)
{
    FMdlPartSpec part;
    std::vector<FShortVector> normals;
    for (std::int32_t row = 0; row <= GridRows; ++row)
        for (std::int32_t column = 0; column <= GridColumns; ++column)
        {
            part.Vertices.push_back({static_cast<std::int16_t>((column - GridColumns / 2) * QuadSize), 0,
                                     static_cast<std::int16_t>((GridRows / 2 - row) * QuadSize)});
            normals.push_back({0, -4096, 0});
        }
    part.Normals = std::move(normals);
    const auto vertex = [](std::int32_t row, std::int32_t column)
    { return static_cast<std::uint16_t>(row * (GridColumns + 1) + column); };
    FMdlGroupSpec group{kind, {}};
    for (std::int32_t q = 0; q < quads; ++q)
    {
        const std::int32_t row = q / GridColumns;
        const std::int32_t column = q % GridColumns;
        const bool first = q == 0;
        // Far edge first, so that the quad faces the eye above it.
        group.Primitives.push_back(
            TexturedQuadPrimitive({vertex(row, column), vertex(row, column + 1), vertex(row + 1, column),
                                   vertex(row + 1, column + 1)},
                                  {128, 128, 128}, kind == 9 ? 0x2C : 0x2D, {0, 0, 15, 0, 0, 15, 15, 15},
                                  first ? std::optional<std::uint16_t>(texpage) : std::nullopt,
                                  first ? std::optional<std::uint16_t>(clut) : std::nullopt));
    }
    part.Groups.push_back(std::move(group));
    part.BoundsMin = {static_cast<std::int16_t>(-GridColumns / 2 * QuadSize), 0,
                      static_cast<std::int16_t>((GridRows / 2 - GridRows) * QuadSize)};
    part.BoundsMax = {static_cast<std::int16_t>((GridColumns - GridColumns / 2) * QuadSize), 0,
                      static_cast<std::int16_t>(GridRows / 2 * QuadSize)};
    return part;
}

// The cells of the walker's frames: four 16 x 16 cells of 4-bit texels, each of its own colour index (from
// `first` on).
std::vector<FSpriteCellSpec> WalkerCells(std::uint16_t first = 1)
{
    std::vector<FSpriteCellSpec> cells;
    for (std::uint16_t c = 0; c < 4; ++c)
        cells.push_back({16, 16, false,
                         std::vector<std::uint16_t>(64, static_cast<std::uint16_t>(0x1111 * (c + first)))});
    return cells;
}

// The bytecode of SetModel with file `file` as an immediate.
FBytes SetModelCode(std::int32_t file)
{
    FScriptAssembler code;
    code.Emit("SetModel", {Imm(file)});
    TResult<FBytes> bytes = code.Finish();
    if (!bytes)
        throw std::logic_error("SetModel does not assemble: " + std::string(bytes.ErrorText()));
    return std::move(bytes).Value();
}

// The heavy map's scripts with actor a's init, which begins with SetModel 0, showing sprite file `file`.
void ShowSpriteFile(FBytes& section, std::int32_t actor, std::int32_t file)
{
    const TResult<FEventScripts> scripts = ParseEventScripts(section);
    if (!scripts || static_cast<std::size_t>(actor) >= scripts->Entries.size())
        throw std::logic_error("the heavy map's scripts do not name actor " + std::to_string(actor));
    const std::uint64_t at = EventScriptHeaderBytes +
                             std::uint64_t{2 * EventScriptEntryCount} * scripts->Entries.size() +
                             scripts->Entries[static_cast<std::size_t>(actor)][0];
    const FBytes from = SetModelCode(0);
    const FBytes to = SetModelCode(file);
    if (from.size() != to.size() || at + from.size() > section.size() ||
        !std::equal(from.begin(), from.end(), section.begin() + static_cast<std::ptrdiff_t>(at)))
        throw std::logic_error("actor " + std::to_string(actor) + "'s init does not begin with SetModel 0");
    std::copy(to.begin(), to.end(), section.begin() + static_cast<std::ptrdiff_t>(at));
}

std::uint32_t Le32At(const FBytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k)
        value |= std::uint32_t{bytes[at + k]} << (8 * k);
    return value;
}

} // namespace

FSpriteFileSpec MakeSpawningWalkerSpriteSpec()
{
    FSpriteFileSpec spec = MakeWalkerSpriteSpec();
    spec.Cells = WalkerCells();
    for (FSpriteFrameSpec& frame : spec.Frames)
    {
        // Two cells across and two down (positions in units and rows: x bits 0-4, y bits 5-10).
        frame.AreaWidth = 8;
        frame.AreaHeight = 32;
        frame.Parts = {0, 1, 2, 3};
        frame.Positions = {0, 4, 16 << 5, 4 | (16 << 5)};
    }
    spec.Animations[WalkAnimation].Program = MovingProgram(16, 0);
    spec.Animations[RunAnimation].Program = MovingProgram(32, 0);
    FSpriteAnimationSpec child;
    child.Flags = ModelSpriteKind;
    child.Program = ChildProgram(0);
    child.Lists = {{1}};
    spec.Animations.push_back(child);
    spec.Trailer = WriteMdlPart(ChildModelPart());

    // The operands are offsets between places of the layout, which they do not change.
    const FWrittenSpriteFile layout = WriteSpriteFile(spec);
    const auto offsetTo = [](std::uint32_t target, std::uint32_t operand)
    { return static_cast<std::int32_t>(target) - static_cast<std::int32_t>(operand); };
    const std::uint32_t childRecord = layout.Records[ChildAnimation];
    for (const std::size_t moving : {WalkAnimation, RunAnimation})
        spec.Animations[moving].Program =
            MovingProgram(spec.Animations[moving].Program[1],
                          offsetTo(childRecord, layout.Programs[moving] + SpawnOperandAt));
    const auto model = static_cast<std::uint32_t>(layout.Bytes.size() - spec.Trailer.size());
    spec.Animations[ChildAnimation].Program =
        ChildProgram(offsetTo(model, layout.Programs[ChildAnimation] + ModelOperandAt));
    if (WriteSpriteFile(spec).Bytes.size() != layout.Bytes.size())
        throw std::logic_error("the spawning walker's operands moved its layout");
    return spec;
}

FSpriteFileSpec MakeGearWalkerSpriteSpec()
{
    FSpriteFileSpec spec = MakeSpawningWalkerSpriteSpec();
    spec.Cells = WalkerCells(5);
    return spec;
}

const FBytes& SpawningWalkerSpriteFile()
{
    static const FBytes file = []
    {
        FBytes bytes = WriteSpriteFile(MakeSpawningWalkerSpriteSpec()).Bytes;
        // Whole groups of eight for the disc's packing (the zeros lie past everything the file names).
        bytes.resize((bytes.size() + 7) / 8 * 8, 0);
        return bytes;
    }();
    return file;
}

FFieldArchiveSpec MakeHeavyDrawnMapSpec()
{
    FFieldArchiveSpec spec = MakeHeavyMapSpec(HeavyDrawnMapSceneryParts);
    spec.Slots[0] = {HeavyDrawnMapCellX, HeavyDrawnMapCellY, false};
    spec.Slots[1] = {HeavyDrawnMapGearCellX, HeavyDrawnMapGearCellY, false};
    spec.Sections[FieldArchiveSection::Sprites] =
        WriteSpriteSection({MakeSpawningWalkerSpriteSpec(), MakeGearWalkerSpriteSpec()});
    for (std::int32_t k = 0; k < HeavyDrawnMapGearPerformers; ++k)
        ShowSpriteFile(spec.Sections[FieldArchiveSection::EventScripts], HeavyDrawnMapGearWalker(k), 1);

    // The scenery: model k placed by actor 66 + k under walker k's start, turned by k sixty-fourths. A
    // quarter of the parts are lit by the map's lights (and relit every frame), a quarter sort by their far
    // vertex, and four are drawn before the rest (the definition's light mode 2, 0x10 and 0x8000).
    std::vector<FBytes> models;
    for (std::int32_t k = 0; k < HeavyDrawnMapSceneryParts; ++k)
    {
        const std::int32_t quads = k % 2 == 0 ? 63 : 62;
        const std::int32_t style = k % 4; // 0 and 3 plain, 1 lit, 2 far-vertex sorting
        const std::uint8_t kind = style == 1 ? 9 : 13;
        const auto texpage = static_cast<std::uint16_t>((8 + k % 4) | (k % 3 == 0 ? 0x20 : 0));
        const auto clut = static_cast<std::uint16_t>((480 + k % 16) << 6);
        models.push_back(WriteMdlModel(OnePartModel(GroundGridPart(quads, kind, texpage, clut))));
        const std::uint16_t flags = static_cast<std::uint16_t>((style == 1   ? 0x08
                                                                : style == 2 ? 0x10
                                                                             : 0) |
                                                               (k % 16 == 5 ? 0x8000 : 0));
        const FShortVector at = HeavyMapWalkerStart(k);
        spec.Actors.push_back(
            MakeActorDefinition(flags, static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(at.X), 0,
                                static_cast<std::uint16_t>(at.Z), {0, static_cast<std::int16_t>(k * 64), 0}));
    }
    spec.Sections[FieldArchiveSection::Models] = WriteMdlModelList(models);
    return spec;
}

const FBytes& HeavyDrawnMapArchive()
{
    static const FBytes archive = WriteFieldArchive(MakeHeavyDrawnMapSpec());
    return archive;
}

std::span<const FKnownGearSprite> HeavyDrawnMapGearRows()
{
    static const std::vector<FKnownGearSprite> rows = []
    {
        // The key of the section's entry 1: its bytes from the entry's offset on.
        const FFieldArchiveSpec spec = MakeHeavyDrawnMapSpec();
        const FBytes& section = spec.Sections[FieldArchiveSection::Sprites];
        const std::uint32_t offset = Le32At(section, 8);
        if (Le32At(section, 0) != 2 || offset >= section.size())
            throw std::logic_error("the heavy drawn map's sprite section does not hold two files");
        FKnownGearSprite row = GearPerformerRow(0, HeavyDrawnMapGear);
        row.MotionKinds[1] = 2;
        row.MotionKinds[2] = 3;
        row.Key = KnownGearSpriteKey(FByteSpan(section).subspan(offset));
        return std::vector<FKnownGearSprite>{row};
    }();
    return rows;
}

void AddHeavyDrawnMapFiles(FGameDiscBuilder& disc)
{
    AddGearPerformerFiles(disc);
    AddPilotPersonaMap(disc, PilotPersonaMapSpec(WriteSpriteFile(PilotPersonaSpriteSpec()).Bytes));
    for (std::int32_t code = 0; code < 3; ++code)
        AddPartySpriteFile(disc, code, SpawningWalkerSpriteFile());
    for (std::int32_t j = 0; j < 2; ++j)
    {
        std::vector<std::uint16_t> colours(256);
        for (std::size_t c = 0; c < colours.size(); ++c)
            colours[c] = static_cast<std::uint16_t>(0x8000 | (c * 0x21));
        std::vector<std::uint16_t> units(32 * 64);
        for (std::size_t u = 0; u < units.size(); ++u)
            units[u] = static_cast<std::uint16_t>(u * 0x0101 + j);
        disc.AddIndexedFile(FieldMapDirectory, HeavyDrawnMapFaceFile + j,
                            WriteTim(0x09, FTimBlockSpec{0, 224, 256, 1, colours, std::nullopt, 0},
                                     FTimBlockSpec{704, 256, 32, 64, units, std::nullopt, 0}));
    }
}

FFieldDrawingTables MakeHeavyDrawnMapTables()
{
    FFieldDrawingTables tables;
    // Particle pictures of 8, 12 and 16 units across (corners in sixteenths), each on a 16 x 16 texel cell
    // of its own.
    for (std::size_t p = 0; p < tables.ParticlePictures.size(); ++p)
    {
        FParticlePicture& picture = tables.ParticlePictures[p];
        const std::int32_t half = 64 + 32 * static_cast<std::int32_t>(p % 3);
        picture.Corners = {{{-half, -half}, {half, -half}, {-half, half}, {half, half}}};
        const std::int32_t u = 16 * static_cast<std::int32_t>(p % 8);
        const std::int32_t v = 64 + 16 * static_cast<std::int32_t>(p / 8);
        picture.TexturePoints = {{{u, v}, {u + 15, v}, {u, v + 15}, {u + 15, v + 15}}};
    }
    // The window frame's eight pieces of 8 x 8 texels side by side, the cursor's five frames of 8 x 12 and
    // the wait arrow's of 12 x 8 below them.
    for (std::size_t k = 0; k < tables.WindowFramePieces.size(); ++k)
        tables.WindowFramePieces[k] = {static_cast<std::int16_t>(8 * k), 0, 8, 8};
    for (std::size_t k = 0; k < tables.CursorRectangles.size(); ++k)
    {
        tables.CursorRectangles[k] = {static_cast<std::int16_t>(8 * k), 16, 8, 12};
        tables.WaitArrowRectangles[k] = {static_cast<std::int16_t>(64 + 16 * k), 16, 12, 8};
    }
    // Face 0's files; each portrait slot's two pictures at x 704 + 32 slot words, rows 256 and 320 (the
    // faces' page), with their colours at row 224 + slot.
    tables.PortraitFaceFiles[0] = static_cast<std::uint8_t>(HeavyDrawnMapFaceFile - 70);
    tables.PortraitFaceFiles[1] = static_cast<std::uint8_t>(HeavyDrawnMapFaceFile + 1 - 70);
    for (std::int16_t slot = 0; slot < 3; ++slot)
        for (std::int16_t j = 0; j < 2; ++j)
            tables.PortraitPlacements[static_cast<std::size_t>(2 * slot + j)] = {
                static_cast<std::int16_t>(704 + 32 * slot),
                static_cast<std::int16_t>(256 + 64 * j),
                0,
                static_cast<std::int16_t>(224 + slot),
                256,
                1};
    for (std::size_t slot = 0; slot < tables.PortraitTextureOrigins.size(); ++slot)
        tables.PortraitTextureOrigins[slot] = {static_cast<std::uint8_t>(64 * (slot % 3)), 0};
    // The windows' text at x 896 words, 64 rows apart from row 256.
    for (std::size_t k = 0; k < tables.WindowTextPositions.size(); ++k)
        tables.WindowTextPositions[k] = {896, static_cast<std::int16_t>(256 + 64 * k)};
    for (std::size_t c = 0; c < tables.PaletteRow.size(); ++c)
        tables.PaletteRow[c] = static_cast<std::uint16_t>(0x8000 | (c * 0x0421));
    return tables;
}

void StartHeavyDrawnMapEffects(FFieldState& state)
{
    // Four columns of eight line scrolls, each turning the rows of a 32 x 32 source at x 896 and up into
    // the texture 128 units to its left, at its own speed.
    FFieldScreen& screen = state.Screen;
    for (std::int32_t k = 0; k < HeavyDrawnMapLineScrolls; ++k)
    {
        const auto x = static_cast<std::int16_t>(896 + 32 * (k % 4));
        const auto y = static_cast<std::int16_t>(32 * (k / 4));
        screen.LineScrolls.push_back(
            MakeLineScroll(x, y, 32, 32, HeavyDrawnMapLineScrollRows, static_cast<std::uint16_t>(x - 128),
                           static_cast<std::uint16_t>(y), static_cast<std::int8_t>(8 + k)));
    }
    std::size_t rows = 0;
    for (const FLineScroll& scroll : screen.LineScrolls)
        rows += scroll.Speeds.size();
    screen.LineScrollRequests.reserve(rows);

    // A fountain on every walker: eight emitters that never stop, each spawning its 32 particles one a
    // frame, which rise from a ring around the walker for 40 frames and are spawned again; half of them
    // sort by their depth.
    FFieldParticles& particles = state.Particles;
    for (std::int32_t e = 0; e < HeavyDrawnMapParticleEffects; ++e)
    {
        ResetParticleEmitters(particles.Emitters, static_cast<std::int16_t>(e));
        for (std::size_t j = 0; j < particles.Emitters.size(); ++j)
        {
            FParticleEmitter& emitter = particles.Emitters[j];
            emitter.ParticleCount = HeavyDrawnMapParticlesPerEmitter;
            emitter.EmitFrames = 0x7FFF;
            emitter.Picture = static_cast<std::int16_t>(
                (e * ParticleEmittersPerEffect + static_cast<std::int32_t>(j)) % 21);
            emitter.Spread = static_cast<std::int16_t>(24 + 4 * j);
            emitter.Start = {0, static_cast<std::int16_t>(-8 * static_cast<std::int32_t>(j)), 0};
            // A random yaw; the odd emitters' particles sort by their depth, the even ones' lie in front.
            emitter.Flags = static_cast<std::uint8_t>(j % 2 == 1 ? 0x05 : 0x01);
            emitter.Speed = 0x2000;
            emitter.Lifetime = 40;
        }
        if (!SpawnParticleEffect(particles, static_cast<std::int16_t>(e)))
            throw std::logic_error("the heavy drawn map's particle effect " + std::to_string(e) +
                                   " has no slot");
    }
}

FHeavyDrawnField::FHeavyDrawnField()
    : Field(HeavyDrawnMapArchive(), HeavyMapNumber, std::nullopt, {}, AddHeavyDrawnMapFiles),
      Party(Field.Disc->Disc, Field.Disc->Index),
      Drawing(
          std::make_unique<FFieldDrawing>(MakeHeavyDrawnMapTables(), &Field.Disc->Disc, &Field.Disc->Index))
{
    // The drawing serves the session as the host's does: it makes the field's own sprites over the map's
    // sprite files and the party's.
    Field.Environment.Drawing = Drawing.get();
    Field.Environment.PartySprites = &Party;
    Drawing->GearPerformers =
        std::make_unique<FGearPerformers>(&Field.Disc->Disc, &Field.Disc->Index, HeavyDrawnMapGearRows());
    FTextCodeOptions& options = Field.Record.TextCodeOptions;
    options.A = options.B = options.C = options.D = 1;
}

FOptionalError FHeavyDrawnField::Enter()
{
    if (FOptionalError error = Field.Enter())
        return error;
    SetPartyCharacterIds(State());
    if (FOptionalError error = BuildFieldScenery(*Drawing, Session()))
        return error;
    StartHeavyDrawnMapEffects(State());
    return std::nullopt;
}

std::vector<FPadSample> FHeavyDrawnField::Samples(std::uint16_t gameButtons)
{
    const std::int32_t blanks = std::clamp(Session().FrameLengthInVblanks(), 1, 16);
    return std::vector<FPadSample>(static_cast<std::size_t>(blanks), PadSampleHolding(gameButtons));
}

FOptionalError FHeavyDrawnField::Draw(std::span<const FPadSample> samples, FFieldFrameBuffer& frame)
{
    return Drawing->DrawFrame(Session(), samples, 0, frame, nullptr);
}

FOptionalError FHeavyDrawnField::Step(std::span<const FPadSample> samples)
{
    return Field.StepSamples(samples);
}

void FHeavyDrawnField::AfterStep()
{
    if (Session().ActorModels != nullptr)
        Session().ActorModels->Engine().UploadPendingCells(Drawing->Vram);
    Drawing->Vram.RecordedRects.clear();
    Field.ForgetCalls();
}

FHeavyDrawnFieldCounts CountHeavyDrawnField(FFieldSession& session)
{
    FHeavyDrawnFieldCounts counts;
    const FFieldState& state = session.State;
    for (const FFieldMessageWindow& window : state.MessageWindows)
        counts.OpenWindows += window.InUse ? 1 : 0;
    if (session.ActorModels != nullptr)
    {
        const FSpriteEngine& engine = session.ActorModels->Engine();
        for (std::size_t i = 0; i < engine.EntryCount(); ++i)
        {
            const FSprite* sprite = engine.EntryAt(i).Sprite.get();
            if (sprite != nullptr && (sprite->OwnerGroup & SpriteOwnerGroup::Spawned) != 0 &&
                sprite->PartClass() == 2 && sprite->Model != nullptr)
                ++counts.SpawnedChildren;
        }
    }
    for (const FParticleEffect& effect : state.Particles.Effects)
    {
        if (effect.Running == 0)
            continue;
        ++counts.RunningEffects;
        for (const std::vector<FParticle>& list : effect.Particles)
            for (const FParticle& particle : list)
                counts.DrawnParticles += particle.Drawn != 0 ? 1 : 0;
    }
    counts.LineScrolls = static_cast<std::int32_t>(state.Screen.LineScrolls.size());
    counts.LineScrollCopies = static_cast<std::int32_t>(state.Screen.LineScrollRequests.size());
    for (std::size_t a = 0; a < state.Actors.size() && a < state.ActorScripts.size(); ++a)
        if ((state.Actors[a].Flags & FieldActorDrawnBySystem) != 0 &&
            (state.ActorScripts[a].StatusFlags() & ActorStatus::OffScreen) == 0)
            ++counts.OnScreenSpriteActors;
    return counts;
}

FHeavyDrawnFrameCounts CountHeavyDrawnFrame(const FFieldDrawing& drawing)
{
    FHeavyDrawnFrameCounts counts;
    if (drawing.GearPerformers != nullptr)
        for (const FGearPerformerEntry& entry : drawing.GearPerformers->Entries)
            counts.GearPerformers += entry.DrawnThisFrame != 0 ? 1 : 0;
    if (drawing.PartyLooks != nullptr)
        for (const std::unique_ptr<FSpriteSlot>& slot : drawing.PartyLooks->Slots.Slots)
            counts.LookCopies += slot != nullptr && slot->File != nullptr && slot->Failed == 0 ? 1 : 0;
    return counts;
}

} // namespace Varnoth::Test
