// Steps the field screen's two fade entries as a save state may carry them (any colours, steps, modes,
// frame counts and FadedOut) for 300 frames, with the slow-rise fix from the input and now and then a
// fade started by the input. Checked after every step: an inactive entry is untouched, so it stays
// inactive unless a start made it active; an active entry with frames adds its steps with each component
// ending within 0 to 0xFFFF (below 0 it becomes 0, at 256.0 or above 255.0, as a 64-bit sum that fits
// 32 bits says), and counts a frame down; one without frames keeps its colour and has 0 frames; an entry
// retires only below 1.0 in every component, with 0 frames, and stays active below 1.0 only while the fix
// lets a rising entry with frames left go on; modes, steps and FadedOut never change in a step. The
// gated starts leave entry 0 alone when their gate is closed.
//
// Input, little-endian; past the end every value reads as 0:
//   0        options: 1 "fix.slow_fades_rise_from_black", 2 FadedOut
//   1        two entries of red, green, blue, their three steps (32-bit each), mode (16-bit), active
//            (byte, bit 0) and frames (16-bit signed)
//   then     one byte a frame: 0xF8 to 0xFF start something before the step (reset entry 0 or 1, fade
//            out, fade in, white fade out, white fade in, the colour fade on entry 1 or 0) with a 16-bit
//            frame count, and for the colour fade three target bytes and a 16-bit mode; others only step

#include "FuzzReader.h"

#include "core/field/FieldScreen.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int Frames = 300;

FFieldFade ReadFade(FFuzzReader& in)
{
    FFieldFade fade;
    fade.Red = in.Signed();
    fade.Green = in.Signed();
    fade.Blue = in.Signed();
    fade.StepRed = in.Signed();
    fade.StepGreen = in.Signed();
    fade.StepBlue = in.Signed();
    fade.Mode = static_cast<std::uint16_t>(in.Word());
    fade.Active = (in.Byte() & 1) != 0;
    fade.Frames = static_cast<std::int16_t>(in.Word());
    return fade;
}

// Starts or resets what the control byte names, and checks the gates of the screen fades.
void Start(FFieldScreen& screen, std::uint32_t control, FFuzzReader& in)
{
    const auto frames = static_cast<std::int16_t>(in.Word());
    const FFieldFade before = screen.Fades[0];
    const bool fadedOut = screen.FadedOut;
    switch (control - 0xF8)
    {
    case 0:
        screen.Fades[0].Reset();
        break;
    case 1:
        screen.Fades[1].Reset();
        break;
    case 2:
        screen.StartFadeOut(frames);
        Check(screen.FadedOut && (fadedOut ? screen.Fades[0] == before : screen.Fades[0].Mode == 2));
        break;
    case 3:
        screen.StartFadeIn(frames);
        Check(!screen.FadedOut && (!fadedOut ? screen.Fades[0] == before : screen.Fades[0].Mode == 2));
        break;
    case 4:
        screen.StartWhiteFadeOut(frames);
        Check(screen.FadedOut == fadedOut && screen.Fades[0].Mode == 1);
        break;
    case 5:
        screen.StartWhiteFadeIn(frames);
        Check(screen.FadedOut == fadedOut && screen.Fades[0].Mode == 1);
        break;
    default:
    {
        const std::array<std::uint8_t, 3> target{static_cast<std::uint8_t>(in.Byte()),
                                                 static_cast<std::uint8_t>(in.Byte()),
                                                 static_cast<std::uint8_t>(in.Byte())};
        const auto mode = static_cast<std::uint16_t>(in.Word());
        FFieldFade& fade = screen.Fades[control == 0xFE ? 1 : 0];
        fade.Start(target, frames, mode);
        Check(fade.Active && fade.Mode == mode && fade.Frames == frames);
        break;
    }
    }
}

bool Dark(const FFieldFade& fade)
{
    return fade.Red <= 255 && fade.Green <= 255 && fade.Blue <= 255;
}

// A stepped component from its 64-bit sum, where the sum fits 32 bits.
void CheckComponent(std::int32_t before, std::int32_t step, std::int32_t after)
{
    Check(after >= 0 && after <= 0xFFFF);
    const std::int64_t sum = std::int64_t{before} + step;
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
        return;
    if (sum < 0)
        Check(after == 0);
    else if (sum >= 0x10000)
        Check(after == 0xFF00);
    else
        Check(after == sum);
}

void CheckStep(const FFieldFade& before, const FFieldFade& after, bool slowRise)
{
    if (!before.Active)
    {
        Check(after == before);
        return;
    }
    Check(after.Mode == before.Mode && after.StepRed == before.StepRed &&
          after.StepGreen == before.StepGreen && after.StepBlue == before.StepBlue);
    if (before.Frames > 0)
    {
        CheckComponent(before.Red, before.StepRed, after.Red);
        CheckComponent(before.Green, before.StepGreen, after.Green);
        CheckComponent(before.Blue, before.StepBlue, after.Blue);
        if (after.Active)
            Check(after.Frames == before.Frames - 1);
    }
    else
    {
        Check(after.Red == before.Red && after.Green == before.Green && after.Blue == before.Blue);
        Check(after.Frames == 0);
    }
    if (!after.Active)
        Check(after.Frames == 0 && Dark(after));
    else if (Dark(after))
        Check(slowRise && after.Frames > 0 &&
              (after.StepRed > 0 || after.StepGreen > 0 || after.StepBlue > 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t options = in.Byte();
    const bool slowRise = (options & 1) != 0;

    FFieldScreen screen;
    screen.FadedOut = (options & 2) != 0;
    screen.Fades[0] = ReadFade(in);
    screen.Fades[1] = ReadFade(in);

    for (int frame = 0; frame < Frames; ++frame)
    {
        const std::uint32_t control = in.Byte();
        if (control >= 0xF8)
            Start(screen, control, in);
        const std::array<FFieldFade, 2> before = screen.Fades;
        const bool fadedOut = screen.FadedOut;
        screen.StepFades(slowRise);
        Check(screen.FadedOut == fadedOut);
        for (std::size_t entry = 0; entry < before.size(); ++entry)
            CheckStep(before[entry], screen.Fades[entry], slowRise);
    }
    return 0;
}
