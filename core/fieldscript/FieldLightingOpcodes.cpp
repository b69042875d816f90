// The field screen's lights, colours, clip, fog, fades, sky backdrop, scenery drift and video-memory
// copies and fills.
//
// These opcodes leave in the field screen (FFieldScreen, the state's Screen) the drawing parameters that
// the field drawing reads every frame: the three model lights and the ambient colour, the clear colour,
// the draw area and the scenery's cull margins and far clip depth, the fog and the actors' draw kinds
// under it, the sky backdrop and the scenery drift. They start the screen fade and the scripts' colour
// fade, and queue copies and fills of video memory (kinds 0 and 1) for the drawing to execute; the
// rectangles are queued as the script gives them, and the drawing clamps each to video memory. HiResStill
// 0 switches to a 640 x 224 still picture. Every one of them advances at once; none yields. A light index
// whose words fall outside the light block is fault 9 with the index, the pc kept.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The light block: the 32 16-bit words of the screen's Light in the console's order. Each transform
// takes 16 words: nine matrix words, a pad, and the translation's three 32-bit values as low and high
// halves.
constexpr std::int32_t LightBlockWords = 32;
constexpr std::int32_t LightTransformWords = 16;
constexpr std::int32_t LightMatrixWords = 9;
// The colour of light i is the words 16 + i, 19 + i and 22 + i: column i of the colour matrix.
constexpr std::int32_t LightColourFirstWord = 16;
// SceneryScrollMode bit 7: the scenery scroll is on.
constexpr std::uint8_t SceneryScrollOn = 0x80;
// The fill and draw area of HiResStill 0.
constexpr FVramRect HiResStillFill{0, 0, 1280, 512};
constexpr std::int16_t HiResAreaWidth = 640;
constexpr std::int16_t HiResAreaHeight = 224;
// The video-memory request kinds queued here.
constexpr std::uint16_t VramCopyKind = 0;
constexpr std::uint16_t VramFillKind = 1;

// Word `index` (0 to 31) of the light block takes a 16-bit value: a matrix element, or the low or high
// half of a translation value. A word written to a pad is kept nowhere.
void StoreLightWord(FModelLightSetup& light, std::int32_t index, std::int32_t value) noexcept
{
    FFixedTransform& transform = index < LightTransformWords ? light.LightMatrix : light.ColourMatrix;
    const std::int32_t word = index % LightTransformWords;
    if (word < LightMatrixWords)
    {
        transform.Matrix[static_cast<std::size_t>(word)] = Wrap16(value);
        return;
    }
    const std::int32_t half = word - LightMatrixWords - 1; // -1 the pad, 0 to 5 the halves
    if (half < 0)
        return;
    std::int32_t* const components[3] = {&transform.Translation.X, &transform.Translation.Y,
                                         &transform.Translation.Z};
    std::int32_t& component = *components[half / 2];
    const auto bits = static_cast<std::uint32_t>(component);
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint16_t>(value));
    component = static_cast<std::int32_t>(half % 2 == 0 ? (bits & 0xFFFF0000u) | low
                                                        : (bits & 0x0000FFFFu) | (low << 16));
}

// The three words first, first + step and first + 2 x step of the light block take the operands at
// offsets 3, 5 and 7 (flags 0x40, 0x20, 0x10); a word outside the block is fault 9 with the index, the pc
// kept. The index and the values are o80 o40 o20 o10 f from the second opcode byte; pc + 10.
void StoreLightWords(FFieldState& state, std::int32_t index, std::int32_t first, std::int32_t step)
{
    const std::int32_t last = first + 2 * step;
    if (first < 0 || last >= LightBlockWords)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, index);
        return;
    }
    constexpr std::uint8_t masks[3] = {0x40, 0x20, 0x10};
    for (std::int32_t k = 0; k < 3; ++k)
    {
        const std::int32_t value = OperandFlagged(state, 3 + 2 * static_cast<std::uint32_t>(k), 9, masks[k]);
        StoreLightWord(state.Screen.Light, first + k * step, value);
    }
    Advance(state, 10);
}

// The light index of the light opcodes: a 16-bit value, so its word numbers stay far inside 32 bits.
std::int32_t LightIndex(FFieldState& state) noexcept
{
    return OperandFlagged(state, 1, 9, 0x80);
}

// SetLightDirection o80 o40 o20 o10 f (FE3D): the direction of light i (words 3i to 3i + 2; i from 0 to
// 9, so lights 3 to 9 reach the pad and the translations) = the three values, not normalised.
void SetLightDirection(FFieldState& state)
{
    const std::int32_t index = LightIndex(state);
    StoreLightWords(state, index, 3 * index, 1);
}

// SetLightColor o80 o40 o20 o10 f (FE3E): the colour of light i (words 16 + i, 19 + i and 22 + i; i from
// -16 to 9) = the three values.
void SetLightColor(FFieldState& state)
{
    const std::int32_t index = LightIndex(state);
    StoreLightWords(state, index, LightColourFirstWord + index, 3);
}

// The low bytes of three values at offsets first, first + 2 and first + 4.
std::array<std::uint8_t, 3> ColourOperands(FFieldState& state, std::uint32_t first) noexcept
{
    return {static_cast<std::uint8_t>(OperandValue(state, first)),
            static_cast<std::uint8_t>(OperandValue(state, first + 2)),
            static_cast<std::uint8_t>(OperandValue(state, first + 4))};
}

// SetAmbientColor v v v (FE3F): the light setup's back colour (AmbientColor).
void SetAmbientColor(FFieldState& state)
{
    state.Screen.Light.BackColour = ColourOperands(state, 1);
    Advance(state, 7);
}

// SetClearColor v v v (E7): ClearColour.
void SetClearColor(FFieldState& state)
{
    state.Screen.ClearColour = ColourOperands(state, 1);
    Advance(state, 7);
}

// SetDrawClip v v v v (FE9E): the draw area's x, y, width and height (DrawClip).
void SetDrawClip(FFieldState& state)
{
    FFieldScreen& screen = state.Screen;
    screen.AreaX = Wrap16(OperandValue(state, 1));
    screen.AreaY = Wrap16(OperandValue(state, 3));
    screen.AreaWidth = Wrap16(OperandValue(state, 5));
    screen.AreaHeight = Wrap16(OperandValue(state, 7));
    Advance(state, 9);
}

// SetCullMargins v v (FE8E): the scenery's two cull margins.
void SetCullMargins(FFieldState& state)
{
    state.Screen.CullMarginX = OperandValue(state, 1);
    state.Screen.CullMarginY = OperandValue(state, 3);
    Advance(state, 5);
}

// SetBackdropDepth v (FE6A): the scenery's far clip depth (Word12, BackdropDepth).
void SetBackdropDepth(FFieldState& state)
{
    state.Screen.Word12 = static_cast<std::uint16_t>(OperandValue(state, 1));
    Advance(state, 3);
}

// SetFog v v v v v v v v (E5): FogColours = the low bytes of the first six values, FogNear and FogFar the
// seventh and eighth, FogOn = 1; then every actor not drawn by the system takes its draw kind under fog.
void SetFog(FFieldState& state)
{
    FFieldScreen& screen = state.Screen;
    for (std::uint32_t k = 0; k < screen.FogColours.size(); ++k)
        screen.FogColours[k] = static_cast<std::uint8_t>(OperandValue(state, 1 + 2 * k));
    screen.FogNear = Wrap16(OperandValue(state, 13));
    screen.FogFar = Wrap16(OperandValue(state, 15));
    screen.FogOn = 1;
    ApplyFogToActors(state.Actors, screen.FogOn != 0);
    Advance(state, 17);
}

// A fade's frame count: 0 becomes 1 under "fix.zero_frame_fades_snap", else it is passed on.
std::int32_t FadeFrames(FFieldState& state, std::uint32_t offset) noexcept
{
    const std::int32_t frames = OperandValue(state, offset);
    if (frames == 0 && state.FixFlags[FieldFixZeroFrameFadesSnap] != 0)
        return 1;
    return frames;
}

// FadeIn v (B3): the screen fade (entry 0) reset, then faded in over v frames when the screen is faded
// out.
void FadeIn(FFieldState& state)
{
    const std::int32_t frames = FadeFrames(state, 1);
    state.Screen.Fades[0].Reset();
    state.Screen.StartFadeIn(frames);
    Advance(state, 3);
}

// FadeOut v (B4): the screen faded out over v frames when it is not faded out already.
void FadeOut(FFieldState& state)
{
    state.Screen.StartFadeOut(FadeFrames(state, 1));
    Advance(state, 3);
}

// ScreenFade v v v v v (F1): the scripts' colour fade (entry 1) toward the colour of the second to fourth
// values (low bytes) over the fifth's frames, in the blend mode of the first.
void ScreenFade(FFieldState& state)
{
    const auto mode = static_cast<std::uint16_t>(OperandValue(state, 1));
    const std::array<std::uint8_t, 3> colour = ColourOperands(state, 3);
    state.Screen.Fades[1].Start(colour, FadeFrames(state, 9), mode);
    Advance(state, 11);
}

// VramCopyOrClear o80 o40 o20 o10 o08 o04 f (E1), operands a, b, c, d, e, g: with a or b not 0, a copy of
// the rectangle at (a, b), c x d, to (e, g), queued only when c and d are both not 0; with a and b both 0
// a fill of the rectangle at (c, d), e x g, queued as it is. The written rectangle (the copy's
// destination, the fill's rectangle) is noted.
void VramCopyOrClear(FFieldState& state)
{
    std::array<std::int16_t, 6> operands{};
    constexpr std::uint8_t masks[6] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04};
    for (std::uint32_t k = 0; k < operands.size(); ++k)
        operands[k] = Wrap16(OperandFlagged(state, 1 + 2 * k, 13, masks[k]));
    const auto [a, b, c, d, e, g] = operands;
    FVramRequest request;
    FVramRect written;
    if (a != 0 || b != 0)
    {
        request.Kind = VramCopyKind;
        request.X = a;
        request.Y = b;
        request.Width = c;
        request.Height = d;
        request.TargetX = e;
        request.TargetY = g;
        written = {e, g, c, d};
    }
    else
    {
        request.Kind = VramFillKind;
        request.X = c;
        request.Y = d;
        request.Width = e;
        request.Height = g;
        written = {c, d, e, g};
    }
    if (request.Kind == VramFillKind || (c != 0 && d != 0))
    {
        state.Screen.Requests.push_back(request);
        state.Screen.NoteVramWrite(written);
    }
    Advance(state, 14);
}

// HiResStill v (FEDF): 0 fills (0, 0) 1,280 x 512, notes it, and switches the draw area to 0, 0, 640 x 224
// with HighResolution set; 1 and 2 set HighResolutionStill (HiResOption) to v = 1; other values change
// nothing.
void HiResStill(FFieldState& state)
{
    FFieldScreen& screen = state.Screen;
    switch (OperandValue(state, 1))
    {
    case 0:
    {
        FVramRequest fill;
        fill.Kind = VramFillKind;
        fill.X = HiResStillFill.X;
        fill.Y = HiResStillFill.Y;
        fill.Width = HiResStillFill.Width;
        fill.Height = HiResStillFill.Height;
        screen.Requests.push_back(fill);
        screen.NoteVramWrite(HiResStillFill);
        screen.AreaX = 0;
        screen.AreaY = 0;
        screen.AreaWidth = HiResAreaWidth;
        screen.AreaHeight = HiResAreaHeight;
        screen.HighResolution = true;
        break;
    }
    case 1:
        screen.HighResolutionStill = true;
        break;
    case 2:
        screen.HighResolutionStill = false;
        break;
    default:
        break;
    }
    Advance(state, 3);
}

// SkyboxParams w w w w w w w (FE80): the backdrop's texture x and y, strip width (1 for 0), height,
// palette x 0, palette y, colour depth and turn factor from the raw words w1, w2, w3, w4, (0), w5, w6, w7.
void SkyboxParams(FFieldState& state)
{
    FBackdropSettings& sky = state.Screen.Backdrop;
    sky.TextureX = static_cast<std::int16_t>(OperandWord(state, 1));
    sky.TextureY = static_cast<std::int16_t>(OperandWord(state, 3));
    const std::uint16_t width = OperandWord(state, 5);
    sky.Width = width != 0 ? width : 1;
    sky.Height = OperandWord(state, 7);
    sky.PaletteX = 0;
    sky.PaletteY = OperandWord(state, 9);
    sky.ColourDepth = OperandWord(state, 11);
    sky.TurnFactor = OperandWord(state, 13);
    Advance(state, 15);
}

// SkyboxColors v x 12 (FE82): the backdrop's colours A, B and C from the low bytes of values 1-9, its
// ground scale, distance scale and distance start (SkyBands) from values 10-12; the backdrop is on.
void SkyboxColors(FFieldState& state)
{
    FBackdropSettings& sky = state.Screen.Backdrop;
    sky.ColourA = ColourOperands(state, 1);
    sky.ColourB = ColourOperands(state, 7);
    sky.ColourC = ColourOperands(state, 13);
    sky.GroundScale = static_cast<std::uint16_t>(OperandValue(state, 19));
    sky.DistanceScale = static_cast<std::uint16_t>(OperandValue(state, 21));
    sky.DistanceStart = static_cast<std::uint16_t>(OperandValue(state, 23));
    sky.On = 1;
    Advance(state, 25);
}

// The three o80 o40 o20 f operands in stored order: the first, the third, the second.
std::array<std::int32_t, 3> SwappedTriple(FFieldState& state) noexcept
{
    return {OperandFlagged(state, 1, 7, 0x80), OperandFlagged(state, 5, 7, 0x20),
            OperandFlagged(state, 3, 7, 0x40)};
}

// SkyboxHorizon o80 o40 o20 f (FE81): the backdrop's horizon = (first, third, second).
void SkyboxHorizon(FFieldState& state)
{
    state.Screen.Backdrop.Horizon = SwappedTriple(state);
    Advance(state, 8);
}

// SetSceneryDriftMode v (FE70): SceneryScrollMode (SceneryDrift) = v - 128 as a byte.
void SetSceneryDriftMode(FFieldState& state)
{
    state.Screen.SceneryScrollMode = static_cast<std::uint8_t>(Sub32(OperandValue(state, 1), 128));
    Advance(state, 3);
}

// SetSceneryScroll o80 o40 o20 f (FE1D): SceneryScroll = (first, third, second); the scroll is on.
void SetSceneryScroll(FFieldState& state)
{
    const std::array<std::int32_t, 3> scroll = SwappedTriple(state);
    state.Screen.SceneryScroll = {Wrap16(scroll[0]), Wrap16(scroll[1]), Wrap16(scroll[2])};
    state.Screen.SceneryScrollMode |= SceneryScrollOn;
    Advance(state, 8);
}

// SetUnusedWords w w w w w w (FE0C): nothing; the pc moves past the six words.
void SetUnusedWords(FFieldState& state)
{
    Advance(state, 13);
}

} // namespace

void RegisterLightingOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE3D, &SetLightDirection);
    registry.Set(0xFE3E, &SetLightColor);
    registry.Set(0xFE3F, &SetAmbientColor);
    registry.Set(0xE7, &SetClearColor);
    registry.Set(0xFE9E, &SetDrawClip);
    registry.Set(0xFE8E, &SetCullMargins);
    registry.Set(0xFE6A, &SetBackdropDepth);
    registry.Set(0xE5, &SetFog);
    registry.Set(0xB3, &FadeIn);
    registry.Set(0xB4, &FadeOut);
    registry.Set(0xF1, &ScreenFade);
    registry.Set(0xE1, &VramCopyOrClear);
    registry.Set(0xFEDF, &HiResStill);
    registry.Set(0xFE80, &SkyboxParams);
    registry.Set(0xFE82, &SkyboxColors);
    registry.Set(0xFE81, &SkyboxHorizon);
    registry.Set(0xFE70, &SetSceneryDriftMode);
    registry.Set(0xFE1D, &SetSceneryScroll);
    registry.Set(0xFE0C, &SetUnusedWords);
}

} // namespace Varnoth
