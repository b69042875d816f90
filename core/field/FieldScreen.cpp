#include "core/field/FieldScreen.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{

FModelLightSetup DefaultFieldLightSetup() noexcept
{
    FModelLightSetup light;
    light.LightMatrix.Matrix = {504, -4033, -504, 0, 0, 0, 0, 0, 0};
    light.ColourMatrix.Matrix = {2048, 0, 0, 2048, 0, 0, 2048, 0, 0};
    light.BackColour = {30, 30, 30};
    return light;
}

namespace
{

constexpr std::int32_t FadeFull = 0xFF00; // 255.0
constexpr std::int32_t FadeOne = 0x10000; // 256.0, where a component is brought back to FadeFull

// A stepped fade component: below 0 it is 0, at or past 256.0 it is 255.0.
std::int32_t ClampFadeComponent(std::int32_t value) noexcept
{
    if (value < 0)
        return 0;
    return value >= FadeOne ? FadeFull : value;
}

// One of the screen fades on entry 0: the colour to start from, the step of all three components, the
// frame count and the blend mode.
void StartScreenFade(FFieldFade& fade, std::int32_t colour, std::int32_t step, std::int32_t frames,
                     std::uint16_t mode) noexcept
{
    fade.Red = colour;
    fade.Green = colour;
    fade.Blue = colour;
    fade.StepRed = step;
    fade.StepGreen = step;
    fade.StepBlue = step;
    fade.Frames = Wrap16(frames);
    fade.Active = true;
    fade.Mode = mode;
}

FVramRequest MakeRequest(std::uint16_t kind, const FVramRect& rect) noexcept
{
    FVramRequest request;
    request.Kind = kind;
    request.X = rect.X;
    request.Y = rect.Y;
    request.Width = rect.Width;
    request.Height = rect.Height;
    request.Brightness = 128;
    return request;
}

} // namespace

void FFieldFade::Reset() noexcept
{
    Mode = 2;
    Red = 0;
    Green = 0;
    Blue = 0;
    StepRed = 0;
    Active = false;
    Frames = 0;
}

void FFieldFade::Start(const std::array<std::uint8_t, 3>& target, std::int32_t frames,
                       std::uint16_t mode) noexcept
{
    Frames = Wrap16(frames);
    Active = true;
    Mode = mode;
    // With 0 frames the console's division gives +1 for a target below the current value and -1
    // otherwise; the most negative difference divided by -1 stays itself.
    const auto step = [frames](std::uint8_t wanted, std::int32_t current)
    { return ConsoleDivide(Sub32(std::int32_t{wanted} * 256, current), frames); };
    StepRed = step(target[0], Red);
    StepGreen = step(target[1], Green);
    StepBlue = step(target[2], Blue);
}

std::array<std::uint8_t, 3> FFieldFade::Colour() const noexcept
{
    const auto byte = [](std::int32_t component)
    { return static_cast<std::uint8_t>(ShiftRightArithmetic(component, 8)); };
    return {byte(Red), byte(Green), byte(Blue)};
}

void FFieldScreen::BeginFrame()
{
    LateRequests.clear();
    Requests.clear();
    PixelBuffer.clear();
    Markers.clear();
    RowFadeDrawn = false;
}

// The steps divide by the frame count as the console does: 0 frames give -1 for a rising fade and 1
// for a falling one.
void FFieldScreen::StartFadeOut(std::int32_t frames) noexcept
{
    if (FadedOut)
        return;
    FadedOut = true;
    StartScreenFade(Fades[0], 0, ConsoleDivide(FadeFull, frames), frames, 2);
}

void FFieldScreen::StartFadeIn(std::int32_t frames) noexcept
{
    if (!FadedOut)
        return;
    FadedOut = false;
    StartScreenFade(Fades[0], FadeFull, ConsoleDivide(-FadeOne, frames), frames, 2);
}

void FFieldScreen::StartWhiteFadeOut(std::int32_t frames) noexcept
{
    StartScreenFade(Fades[0], 0, ConsoleDivide(FadeOne, frames), Add32(frames, 1), 1);
}

void FFieldScreen::StartWhiteFadeIn(std::int32_t frames) noexcept
{
    StartScreenFade(Fades[0], FadeFull, ConsoleDivide(-FadeOne, frames), Add32(frames, 1), 1);
}

void FFieldScreen::StepFades(bool slowRise) noexcept
{
    for (FFieldFade& fade : Fades)
    {
        if (!fade.Active)
            continue;
        if (fade.Frames > 0)
        {
            fade.Red = ClampFadeComponent(Add32(fade.Red, fade.StepRed));
            fade.Green = ClampFadeComponent(Add32(fade.Green, fade.StepGreen));
            fade.Blue = ClampFadeComponent(Add32(fade.Blue, fade.StepBlue));
            fade.Frames = static_cast<std::int16_t>(fade.Frames - 1);
        }
        else
        {
            fade.Frames = 0;
            if (!FadedOut && fade.Red == 0 && fade.Green == 0 && fade.Blue == 0)
                fade.Active = false;
        }

        // An entry below 1.0 in every component is done; with the slow-rise fix one that has frames left
        // and a component still rising goes on, so that a step below 1.0 a frame rises from black too.
        const bool dark = fade.Red <= 255 && fade.Green <= 255 && fade.Blue <= 255;
        const bool rising = fade.StepRed > 0 || fade.StepGreen > 0 || fade.StepBlue > 0;
        if (fade.Active && dark && !(slowRise && fade.Frames > 0 && rising))
        {
            fade.Active = false;
            fade.Frames = 0;
        }
    }
}

void FFieldScreen::QueueVramBackup()
{
    if (VramBackupHeld)
        return;
    VramBackupHeld = true;
    Requests.push_back(MakeRequest(3, VramBackupRect));
}

void FFieldScreen::QueueVramRestore()
{
    if (!VramBackupHeld)
        return;
    VramBackupHeld = false;
    Requests.push_back(MakeRequest(4, VramBackupRect));
}

void FFieldScreen::QueueImageUpload(const FVramImage& image)
{
    const FVramRect rect = ImageRect(image);
    FVramRequest request = MakeRequest(2, rect);
    request.Offset = static_cast<std::uint32_t>(PixelBuffer.size());
    PixelBuffer.insert(PixelBuffer.end(), image.Units.begin(), image.Units.end());
    Requests.push_back(request);
    NoteVramWrite(rect);
}

void FFieldScreen::NoteVramWrite(const FVramRect& rect) noexcept
{
    const std::int32_t x = rect.X;
    const std::int32_t y = rect.Y;
    const std::int32_t width = rect.Width;
    const std::int32_t height = rect.Height;
    if (width > 0 && height > 0 && x <= 1023 && x + width >= 705 && y < 480 && y + height > 256)
        BlendHidden = false;
}

void FFieldScreen::RequestTextureRefresh() noexcept
{
    ++TextureRefreshCount;
    EntryCopyFlag = 0;
}

} // namespace Varnoth
