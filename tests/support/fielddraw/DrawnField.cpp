/*
 * Runs a field session together with a real drawing, and writes the small scenery map such a
 * session can load. A session is entered, then has its scenery built, then draws frames until its
 * phase is Running; RunningDrawnField does the three in that order. The map is the smallest map's
 * specification with its model and script sections replaced and two actors appended. Models,
 * scripts and actor definitions refer to each other by position, so a change to one list has to be
 * carried through the others.
 */
#include "tests/support/fielddraw/DrawnField.h"

#include "core/field/FieldArchive.h"
#include "core/field/FieldDrawingTables.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/MdlWriter.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// Drawing is handed addresses inside Field's disc, so Field has to be constructed before it and
// destroyed after it. The order in which the class declares its members ensures both.
FDrawnFieldSession::FDrawnFieldSession(const FBytes& archive)
    : Field(archive),
      Drawing(std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, &Field.Disc->Disc, &Field.Disc->Index)),
      Frame(std::make_unique<FFieldFrameBuffer>())
{
}

void FDrawnFieldSession::Enter()
{
    if (FOptionalError error = Field.Enter())
        throw std::runtime_error(error->What());
}

void FDrawnFieldSession::Build()
{
    if (FOptionalError error = BuildFieldScenery(*Drawing, Session()))
        throw std::runtime_error(error->What());
}

FOptionalError FDrawnFieldSession::Draw(std::uint16_t gameButtons)
{
    // The frame length sets the number of pad samples, held between 1 and 16, so a length of 0
    // still passes one sample.
    const std::int32_t blanks = std::clamp(Session().FrameLengthInVblanks(), 1, 16);
    const std::vector<FPadSample> samples(static_cast<std::size_t>(blanks), PadSampleHolding(gameButtons));
    return Drawing->DrawFrame(Session(), samples, 0, *Frame, nullptr);
}

// The phase is tested after a draw, so at least one frame is drawn even when the session is
// already running.
void FDrawnFieldSession::DrawUntilRunning()
{
    for (int frame = 0; frame < 100; ++frame)
    {
        if (FOptionalError error = Draw())
            throw std::runtime_error(error->What());
        if (Session().Phase == EFieldPhase::Running)
            return;
    }
    throw std::runtime_error("the entry does not end");
}

std::unique_ptr<FDrawnFieldSession> RunningDrawnField(const FBytes& archive)
{
    auto field = std::make_unique<FDrawnFieldSession>(archive);
    field->Enter();
    field->Build();
    field->DrawUntilRunning();
    return field;
}

namespace
{

// The walker's scripts as the smallest map's, and for each model actor an init script that turns it by
// nothing (SetModelRotation with an axis past z) and returns, and main, talk and touch scripts that
// return.
FBytes SceneryMapScripts(std::int32_t modelActors)
{
    FScriptAssembler code;
    code.Bind("init").Emit("SetModel", {Imm(0)}).Emit("SetPlayerActor", {0}).Emit("Return");
    // No Return is emitted for main: it runs on into the instruction bound to "return" below. Code
    // placed between the two would become part of main.
    code.Bind("main").Emit("PlayerControl");
    code.Bind("return").Emit("Return");
    code.Bind("model").Emit("SetModelRotation", {Imm(0), 3}).Emit("Return");
    // Offsets come from the assembler by name, so the entry table follows when a script changes
    // length. A misspelt label throws instead of yielding a wrong offset.
    const auto at = [&code](std::string_view label)
    {
        const std::optional<std::uint16_t> offset = code.LabelOffset(label);
        if (!offset)
            throw std::logic_error("the scenery map's scripts lack a label");
        return *offset;
    };
    std::vector<FEventScriptEntry> entries{
        {0, 0, at("init")}, {0, 1, at("main")}, {0, 2, at("return")}, {0, 3, at("return")}};
    // Actor 0 is the walker, so model actors count from 1. Two of them add 8 entries to the
    // walker's 4, and the section is then written for 3 actors.
    for (std::int32_t actor = 1; actor <= modelActors; ++actor)
        for (std::int32_t entry = 0; entry < 4; ++entry)
            entries.push_back({actor, entry, at(entry == 0 ? "model" : "return")});
    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        throw std::logic_error("the scenery map's scripts do not assemble: " +
                               std::string(bytecode.ErrorText()));
    const TResult<FBytes> section = MakeEventScriptSection(1 + modelActors, entries, *bytecode);
    if (!section)
        throw std::logic_error("the scenery map's script section cannot be written: " +
                               std::string(section.ErrorText()));
    return *section;
}

} // namespace

FBytes MakeSmallestMapWithSceneryArchive()
{
    FFieldArchiveSpec spec = MakeSmallestMapSpec();
    // Heights are negative upwards: y from -96 to 0 stands the wall on its actor's origin.
    const FMdlPartSpec wall =
        TexturedQuadPart(-64, -96, 64, 0, 0, WallTexpage, WallClut, {0, 0, 63, 0, 0, 63, 63, 63});
    constexpr std::int16_t half = SmallestMapSide / 2;
    const FMdlPartSpec floor = FlatQuadPart(-half, -half, half, half, 0, {72, 104, 64});
    // List position is the model index: the wall is 0 and the floor 1, as the second argument of
    // the actor definitions below names them.
    spec.Sections[FieldArchiveSection::Models] =
        WriteMdlModelList({WriteMdlModel(OnePartModel(wall)), WriteMdlModel(OnePartModel(floor))});
    // The count has to match the number of actors appended below, or scripts and definitions would
    // no longer pair up.
    spec.Sections[FieldArchiveSection::EventScripts] = SceneryMapScripts(2);
    spec.Actors.push_back(MakeActorDefinition(0, 0, SmallestMapStartX, 0,
                                              static_cast<std::uint16_t>(SmallestMapStartZ + WallBehind)));
    // A quarter turn about x lays the quad in the walking plane, facing up.
    spec.Actors.push_back(MakeActorDefinition(SceneryFlag::DrawnFirst, 1, SmallestMapStartX, 0,
                                              SmallestMapStartZ, {-1024, 0, 0}));
    return WriteFieldArchive(spec);
}

void GiveSpritePart(FSprite& sprite, const FSpritePart& part)
{
    sprite.Parts[0] = part;
    // The six-bit count is cleared before it is set, leaving the other flags alone. Without the
    // clearing an old count of 5 would stay 5, since 5 | 1 is 5.
    sprite.BuildFlags = (sprite.BuildFlags & ~(63u << SpriteBuildFlags::PartCountShift)) |
                        (1u << SpriteBuildFlags::PartCountShift);
}

} // namespace Varnoth::Test
