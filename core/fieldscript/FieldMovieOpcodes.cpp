// Movies and screen dissolves: the three play opcodes fill the movie request (MovieParams' 28 bytes, the
// movie mode and MoviePending) that the field runtime plays the movie from; the others read the frame
// the movie has reached, count the requests to stop it, wait on it, and choose the dissolve with which
// the field's screen comes back.

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The request's fields in MovieParams, as the Field program's host reads them: the movie, its start
// frame, the third word (the first sound frame), the end frame; the layout, the rectangle's four words
// and the size's two; the fade mode; the blend (255 none); the loop byte (no end at the end frame) and
// the options (bit 7 the player may skip, bit 6 the movie's own sound off).
namespace MovieField
{
constexpr std::size_t Number = 0;
constexpr std::size_t StartFrame = 2;
constexpr std::size_t Param = 4;
constexpr std::size_t EndFrame = 6;
constexpr std::size_t Layout = 8;
constexpr std::size_t Rect = 10;
constexpr std::size_t Size = 18;
constexpr std::size_t FadeMode = 22;
constexpr std::size_t Blend = 24;
constexpr std::size_t Loops = 26;
constexpr std::size_t Options = 27;
} // namespace MovieField

constexpr std::int32_t NoMovieBlend = 255;
constexpr std::int32_t ScreenWidth = 320;
constexpr std::int32_t ScreenHeight = 256;
// The loop mark of PlayMovieInScene's fifth operand: -2 as a signed 16-bit value.
constexpr std::int16_t LoopingMovie = -2;

// The movie modes of the run loop: the field runs on, the movie replaces the screen (only actor 0's
// script runs), the movie plays in the scene.
constexpr std::uint8_t MovieBesideField = 0;
constexpr std::uint8_t MovieOnScreen = 1;
constexpr std::uint8_t MovieInScene = 2;

// A word of the request: the value's low 16 bits.
void StoreMovieWord(FFieldState& state, std::size_t offset, std::int32_t value) noexcept
{
    StoreU16Le(state.MovieParams.data() + offset, static_cast<std::uint16_t>(value));
}

// The rectangle's four words, in order.
void StoreMovieRect(FFieldState& state, std::int32_t first, std::int32_t second, std::int32_t third,
                    std::int32_t fourth) noexcept
{
    StoreMovieWord(state, MovieField::Rect, first);
    StoreMovieWord(state, MovieField::Rect + 2, second);
    StoreMovieWord(state, MovieField::Rect + 4, third);
    StoreMovieWord(state, MovieField::Rect + 6, fourth);
}

void StoreMovieSize(FFieldState& state, std::int32_t width, std::int32_t height) noexcept
{
    StoreMovieWord(state, MovieField::Size, width);
    StoreMovieWord(state, MovieField::Size + 2, height);
}

// The instruction runs again next frame: the pc back on the FE byte.
void WaitOnInstruction(FFieldState& state) noexcept
{
    StepBackToPrefix(state);
}

// PlayMovie v v v v (number, start frame, end frame, options): the movie in place of the screen (layout
// 0) or beside the field (layouts 1 and 2, the second with a fade); another layout keeps the rectangle,
// the mode and the fade mode of the last request. Waits while a battle is pending; always yields.
void PlayMovie(FFieldState& state)
{
    YieldRun(state);
    if (state.MapChangePending != 0)
    {
        WaitOnInstruction(state);
        return;
    }
    const std::int32_t options = OperandValue(state, 7);
    StoreMovieWord(state, MovieField::Number, OperandValue(state, 1));
    StoreMovieWord(state, MovieField::StartFrame, OperandValue(state, 3));
    StoreMovieWord(state, MovieField::EndFrame, OperandValue(state, 5));
    StoreMovieWord(state, MovieField::Param, 1);
    state.MovieParams[MovieField::Options] = static_cast<std::uint8_t>(options & 0xC0);
    StoreMovieSize(state, ScreenWidth, ScreenHeight);
    const std::int32_t layout = options & 15;
    StoreMovieWord(state, MovieField::Layout, layout);
    switch (layout)
    {
    case 0:
        StoreMovieRect(state, ScreenWidth, 0, ScreenWidth, ScreenHeight);
        state.MovieMode = MovieOnScreen;
        state.MovieParams[MovieField::FadeMode] = 0;
        break;
    case 1:
    case 2:
        StoreMovieRect(state, 0, 0, 0, ScreenHeight);
        state.MovieMode = MovieBesideField;
        state.MovieParams[MovieField::FadeMode] = layout == 2 ? 1 : 0;
        break;
    default:
        break;
    }
    StoreMovieWord(state, MovieField::Blend, NoMovieBlend);
    state.MovieParams[MovieField::Loops] = 0;
    state.MoviePending = true;
    Advance(state, 9);
}

// PlayMovieInScene v x 9 (number, start frame, third word, end frame, options, x, y, width, height): the
// movie on a rectangle of the scene; options of -2 loop it until StopMovie. No wait and no yield of its
// own: the run loop's movie mode holds the other actors.
void PlayMovieInScene(FFieldState& state)
{
    StoreMovieWord(state, MovieField::Number, OperandValue(state, 1));
    StoreMovieWord(state, MovieField::StartFrame, OperandValue(state, 3));
    StoreMovieWord(state, MovieField::Param, OperandValue(state, 5));
    StoreMovieWord(state, MovieField::EndFrame, OperandValue(state, 7));
    const std::int32_t options = OperandValue(state, 9);
    state.MovieParams[MovieField::Loops] = Wrap16(options) == LoopingMovie ? 1 : 0;
    const std::int32_t x = OperandValue(state, 11);
    const std::int32_t y = OperandValue(state, 13);
    StoreMovieRect(state, x, y, x, y);
    StoreMovieSize(state, OperandValue(state, 15), OperandValue(state, 17));
    StoreMovieWord(state, MovieField::Blend, NoMovieBlend);
    state.MovieParams[MovieField::Options] = static_cast<std::uint8_t>(options & 0x40);
    state.MovieMode = MovieInScene;
    state.MovieParams[MovieField::FadeMode] = 0;
    StoreMovieWord(state, MovieField::Layout, options & 15);
    state.MoviePending = true;
    Advance(state, 19);
}

// PlayMovieEx o80 o40 o20 o10 o08 f (number, start frame, third word, end frame, blend): the movie beside
// the field with a blend. Cut by the bytecode's end it ends its thread and reads nothing; else it waits
// while a battle is pending and always yields.
void PlayMovieEx(FFieldState& state)
{
    if (BytecodeLength(state) < std::uint64_t{RunningPc(state)} + 12)
    {
        EndSlot(*state.CurrentScript, state.CurrentScript->CurrentSlot());
        YieldRun(state);
        state.InInitPass = false;
        return;
    }
    YieldRun(state);
    if (state.MapChangePending != 0)
    {
        WaitOnInstruction(state);
        return;
    }
    StoreMovieWord(state, MovieField::Number, OperandFlagged(state, 1, 11, 0x80));
    StoreMovieWord(state, MovieField::StartFrame, OperandFlagged(state, 3, 11, 0x40));
    StoreMovieWord(state, MovieField::Param, OperandFlagged(state, 5, 11, 0x20));
    StoreMovieWord(state, MovieField::EndFrame, OperandFlagged(state, 7, 11, 0x10));
    StoreMovieWord(state, MovieField::Layout, LoadU16Le(state.MovieParams.data() + MovieField::Layout) & 15);
    StoreMovieWord(state, MovieField::Blend, OperandFlagged(state, 9, 11, 0x08));
    StoreMovieRect(state, 0, 0, 0, ScreenHeight);
    StoreMovieSize(state, ScreenWidth, ScreenHeight);
    state.MovieParams[MovieField::Loops] = 0;
    state.MovieParams[MovieField::Options] = 0x40;
    state.MovieParams[MovieField::FadeMode] = 1;
    state.MovieMode = MovieBesideField;
    state.MoviePending = true;
    Advance(state, 12);
}

// GetMovieFrame V: the frame the playing movie has reached.
void GetMovieFrame(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.MovieFrame);
    Advance(state, 3);
}

// StopMovie: one more request to stop (the field runtime ends a movie in the scene on it); yields.
void StopMovie(FFieldState& state)
{
    state.MovieStops = Add32(state.MovieStops, 1);
    YieldRun(state);
    Advance(state, 1);
}

// WaitMovieDone: waits while a movie holds the screen or the scene; always yields.
void WaitMovieDone(FFieldState& state)
{
    YieldRun(state);
    if (state.MovieMode != MovieBesideField)
        WaitOnInstruction(state);
    else
        Advance(state, 1);
}

// WaitMovie: waits for the field runtime's mark (MovieFinished), which it sets when the movie starts,
// and clears it; always yields.
void WaitMovie(FFieldState& state)
{
    YieldRun(state);
    if (state.MovieWaiting == 0)
    {
        WaitOnInstruction(state);
        return;
    }
    state.MovieWaiting = 0;
    Advance(state, 1);
}

// ScreenDissolve1 to 3 v: the dissolve and its frames for the screen's return.
template <std::uint8_t Kind> void ScreenDissolve(FFieldState& state)
{
    state.DissolveFrames = OperandValue(state, 1);
    state.DissolveKind = Kind;
    Advance(state, 3);
}

// SetReturnFade b: how the field fades back in after a menu.
void SetReturnFade(FFieldState& state)
{
    state.ReturnFade = OperandByte(state, 1);
    Advance(state, 2);
}

} // namespace

void RegisterMovieOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE60, &PlayMovie);
    registry.Set(0xFE61, &WaitMovie);
    registry.Set(0xFE67, &PlayMovieInScene);
    registry.Set(0xFE85, &GetMovieFrame);
    registry.Set(0xFE86, &SetReturnFade);
    registry.Set(0xFE9B, &ScreenDissolve<1>);
    registry.Set(0xFE9C, &ScreenDissolve<2>);
    registry.Set(0xFE9D, &ScreenDissolve<3>);
    registry.Set(0xFEA0, &PlayMovieEx);
    registry.Set(0xFECB, &StopMovie);
    registry.Set(0xFECC, &WaitMovieDone);
}

} // namespace Varnoth
