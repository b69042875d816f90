// The screen wave, line scrolls, texture scrolls of actor models and screen markers.
//
// The handlers only fill the field screen's records; the field drawing animates and draws them. The wave
// (Screen.Wave) glides its six parameters toward the script's targets and, after a glide to zero that
// asks it to stop, switches itself off (FScreenWave::Step). A line scroll (Screen.LineScrolls, at most 32)
// turns the rows of a video-memory rectangle sideways at per-row speeds through copy requests that
// StepLineScrolls queues each tick into Screen.LineScrollRequests, whose room CreateLineScroll reserves.
// A texture scroll moves the texture coordinates of the running actor's map model each frame; only a
// model of flat textured primitives can take one. Up to 33 screen markers are placed each tick, each at
// most once (Screen.BeginFrame empties the placements every frame).

#include "core/base/ConsoleMath.h"
#include "core/field/FieldScrolls.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/Mdl.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The line scrolls a field keeps: a new one is taken while the list holds fewer.
constexpr std::size_t MostLineScrolls = 32;
// SetLineScrollSpeed's index names one of the 32 line scrolls.
constexpr std::uint32_t LastLineScroll = 31;
// The primitive kind that is textured and flat and still cannot scroll its texture.
constexpr std::uint8_t UnscrollableTexturedKind = 16;
// The last marker kind, and the colour that ScreenMarker 0 gives every kind.
constexpr std::uint32_t LastMarkerKind = ScreenMarkerKinds - 1;
constexpr std::uint8_t MarkerGrey = 128;

// ScreenWave v v v v v v v (FE26): the wave on, its six parameters gliding to the first six values over
// the seventh (frames; 0 counts as 1), and any stop asked for before withdrawn.
void ScreenWave(FFieldState& state)
{
    FScreenWave& wave = state.Screen.Wave;
    wave.Active = 1;
    std::array<std::int32_t, 6> targets{};
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i] = OperandValue(state, 1 + 2 * static_cast<std::uint32_t>(i));
    wave.GlideTo(targets, OperandValue(state, 13));
    wave.Stopping = 0;
    Advance(state, 15);
}

// ScreenWaveControl b (FE27), which always yields: 0 (b v) glides the parameters to 0 over v frames and
// asks the wave to stop after the glide; 1 waits on its FE byte while the wave is on; 2 and 3 switch it
// off at once; 4 or more does nothing and runs again next frame.
void ScreenWaveControl(FFieldState& state)
{
    YieldRun(state);
    FScreenWave& wave = state.Screen.Wave;
    switch (OperandByte(state, 1))
    {
    case 0:
        wave.GlideTo({}, OperandValue(state, 2));
        wave.Stopping = 1;
        Advance(state, 4);
        return;
    case 1:
        if (wave.Active != 0)
            StepBackToPrefix(state);
        else
            Advance(state, 2);
        return;
    case 2:
    case 3:
        wave.Active = 0;
        Advance(state, 2);
        return;
    default:
        StepBackToPrefix(state);
        return;
    }
}

// CreateLineScroll w w w w w w w w (DA): a line scroll of the rectangle x, y (words 1 and 2), width t
// (word 3, in video-memory units), height (word 4) in n rows (word 5, signed), copied to the target x, y
// (words 6 and 7), every row at the speed of the last operand's low byte. With 32 line scrolls it is
// ignored. No rows or no width is fault 24 with (n << 16) OR t and the pc stays. The step's copy requests
// get room for one per row of all line scrolls.
void CreateLineScroll(FFieldState& state)
{
    FFieldScreen& screen = state.Screen;
    if (screen.LineScrolls.size() >= MostLineScrolls)
    {
        Advance(state, 17);
        return;
    }
    const std::uint16_t width = OperandWord(state, 5);
    const std::uint16_t rowsWord = OperandWord(state, 9);
    const auto rows = static_cast<std::int16_t>(rowsWord);
    if (rows < 1 || width == 0)
    {
        state.Fault.Record(EFieldFault::VramScrollerInvalid,
                           static_cast<std::int32_t>((std::uint32_t{rowsWord} << 16) | width));
        return;
    }
    screen.LineScrolls.push_back(MakeLineScroll(
        static_cast<std::int16_t>(OperandWord(state, 1)), static_cast<std::int16_t>(OperandWord(state, 3)),
        width, static_cast<std::int16_t>(OperandWord(state, 7)), rows, OperandWord(state, 11),
        OperandWord(state, 13), static_cast<std::int8_t>(OperandByte(state, 15))));
    std::size_t requests = 0;
    for (const FLineScroll& scroll : screen.LineScrolls)
        requests += scroll.Speeds.size();
    screen.LineScrollRequests.reserve(requests);
    Advance(state, 17);
}

// SetLineScrollSpeed v v w (FE40): row j (second) of line scroll i (first) takes the word's low byte as
// its speed. An index above 31 (taken unsigned) is fault 9 with i, a negative row fault 9 with j; a line
// scroll not made yet or a row past its rows is skipped without a fault.
void SetLineScrollSpeed(FFieldState& state)
{
    const std::int32_t index = OperandValue(state, 1);
    const std::int32_t row = OperandValue(state, 3);
    const std::uint16_t speed = OperandWord(state, 5);
    if (static_cast<std::uint32_t>(index) > LastLineScroll)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, index);
        return;
    }
    if (row < 0)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, row);
        return;
    }
    std::vector<FLineScroll>& scrolls = state.Screen.LineScrolls;
    if (static_cast<std::size_t>(index) < scrolls.size())
    {
        std::vector<std::int8_t>& speeds = scrolls[static_cast<std::size_t>(index)].Speeds;
        if (static_cast<std::size_t>(row) < speeds.size())
            speeds[static_cast<std::size_t>(row)] = Wrap8(speed & 0xFF);
    }
    Advance(state, 7);
}

// A map model can scroll its texture when it has primitives and every one is textured and flat (its row
// of the primitive-kind table) and not of kind 16. A field map model is drawn from its first part.
bool ModelScrollsTexture(const FMdlModel& model) noexcept
{
    if (model.empty() || model.front().Primitives.empty())
        return false;
    return std::all_of(model.front().Primitives.begin(), model.front().Primitives.end(),
                       [](const FMdlPrimitive& primitive)
                       {
                           const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
                           return kind.Textured != 0 && kind.Gouraud == 0 &&
                                  primitive.Kind != UnscrollableTexturedKind;
                       });
}

// ScrollModelUV h h (FE1B): the running actor's model scrolls its texture coordinates by the low bytes of
// the two operands (u, v) each frame, added to any scroll it has. An actor drawn as a sprite or gear, a
// model index past the field's models or a model that cannot scroll is fault 28 with the actor.
void ScrollModelUV(FFieldState& state)
{
    const FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    const bool scrolls = (record->Flags & FieldActorDrawnBySystem) == 0 &&
                         record->ModelIndex < state.Models.size() &&
                         ModelScrollsTexture(state.Models[record->ModelIndex]);
    if (!scrolls)
    {
        state.Fault.Record(EFieldFault::ScrollNeedsFlatTextures, state.CurrentActor);
        return;
    }
    const std::uint16_t du = OperandWord(state, 1) & 0xFF;
    const std::uint16_t dv = OperandWord(state, 3) & 0xFF;
    AddModelUvScroll(state.Screen, Wrap16(state.CurrentActor), static_cast<std::uint16_t>((dv << 8) | du));
    Advance(state, 5);
}

// ScreenMarker b (FED4): 0 switches the markers on with every kind grey (128, 128, 128), 2 switches them
// off; 1 and 3 (b v v v v) name a marker kind c and three values. 1 places marker c this tick at (x, y)
// moved by the third value m: 0 by (-4, -12), 1 by (-4, -4), any other not at all. 3 gives kind c the
// three values' low bytes as its red, green and blue. Both need the markers on and c at most 32 (taken
// unsigned), and a marker placed twice in a tick is misuse too: fault 27 with c, the pc stays. A b of 4 or
// more does nothing and runs again.
void ScreenMarker(FFieldState& state)
{
    FFieldScreen& screen = state.Screen;
    const std::uint8_t operation = OperandByte(state, 1);
    if (operation == 0 || operation == 2)
    {
        screen.MarkersOn = operation == 0;
        if (operation == 0)
            screen.MarkerColours.fill({MarkerGrey, MarkerGrey, MarkerGrey});
        Advance(state, 2);
        return;
    }
    if (operation != 1 && operation != 3)
    {
        StepBackToPrefix(state);
        return;
    }
    const std::int32_t kind = OperandValue(state, 2);
    const std::int32_t first = OperandValue(state, 4);
    const std::int32_t second = OperandValue(state, 6);
    const std::int32_t third = OperandValue(state, 8);
    const bool placedThisTick = std::any_of(screen.Markers.begin(), screen.Markers.end(),
                                            [kind](const FScreenMarkerPlacement& placed)
                                            { return std::int32_t{placed.Kind} == kind; });
    if (!screen.MarkersOn || static_cast<std::uint32_t>(kind) > LastMarkerKind ||
        (operation == 1 && placedThisTick))
    {
        state.Fault.Record(EFieldFault::ScreenMarkerMisused, kind);
        return;
    }
    if (operation == 1)
    {
        std::int32_t x = first;
        std::int32_t y = second;
        if (third == 0 || third == 1)
        {
            x -= 4;
            y -= third == 0 ? 12 : 4;
        }
        screen.Markers.push_back({static_cast<std::uint16_t>(kind), Wrap16(x), Wrap16(y)});
    }
    else
        screen.MarkerColours[static_cast<std::size_t>(kind)] = {static_cast<std::uint8_t>(first),
                                                                static_cast<std::uint8_t>(second),
                                                                static_cast<std::uint8_t>(third)};
    Advance(state, 10);
}

} // namespace

void RegisterScreenEffectOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE26, &ScreenWave);
    registry.Set(0xFE27, &ScreenWaveControl);
    registry.Set(0xDA, &CreateLineScroll);
    registry.Set(0xFE40, &SetLineScrollSpeed);
    registry.Set(0xFE1B, &ScrollModelUV);
    registry.Set(0xFED4, &ScreenMarker);
}

} // namespace Varnoth
