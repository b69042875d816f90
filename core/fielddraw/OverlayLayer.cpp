// The screen overlay layer.

#include "core/fielddraw/OverlayLayer.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/field/CockpitLayout.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/MessageWindowDrawing.h"
#include "core/graphics/DrawList.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The phase draw modes the layer tells apart; every other mode draws the field's own layer.
constexpr std::uint8_t FadeOutDrawMode = 1;
// Draws the same layer as an ordinary frame, then puts the pause picture over the blend.
constexpr std::uint8_t PausedDrawMode = 2;
// Replaces the whole layer: no windows, fades or picture blend are drawn in this mode.
constexpr std::uint8_t MapPictureDrawMode = 4;

// On the console a textured quad's colour scales its texels with 128 as one, so this grey shows
// them unchanged.
constexpr FRgb Grey{128, 128, 128};
// Cuts the map picture, whose three columns are 384 pixels wide together, to the 320-pixel screen.
constexpr FScreenClipRect ScreenClip{0, 0, 320, 224};

// Interpolation ids of the full-screen quads (the fades are their index + 1) and of the compass's quads.
constexpr std::int32_t MenuFadeId = 3;
// Far above the fades' ids of 1 to 3, so the two ranges cannot meet.
constexpr std::int32_t InstrumentIdBase = 0xC0000;

// The captured picture and its five 64-unit columns.
constexpr std::int32_t CaptureX = 704;
constexpr std::int32_t CaptureY = 256;
constexpr std::int32_t CaptureColumns = 5;
constexpr std::int32_t CaptureColumnWidth = 64;
// One row fewer than the screen's 224.
constexpr std::int32_t CaptureRows = 223;
// The zoom has 12 fraction bits, so 4096 is a factor of one.
constexpr std::int32_t UnzoomedBlend = 4096;

// The system picture page of the screen markers and the map picture's marker.
constexpr std::int32_t MarkerPageX = 960;
constexpr std::int32_t MarkerPageY = 256;
constexpr std::int32_t MarkerClutX = 256;
constexpr std::int32_t MarkerClutY = 247;

// The pause picture is placed this far from the screen's corner.
constexpr std::int32_t PauseOffsetX = 136;
constexpr std::int32_t PauseOffsetY = 100;

using FQuadPoints = std::array<std::array<std::int32_t, 2>, 4>;

// Callers with direct-colour pages pass 0, 0 for the palette, since such texels hold their own
// colour.
FScreenTextureAttributes TextureOf(std::int32_t pageX, std::int32_t pageY, std::uint8_t depth,
                                   std::uint8_t blendMode, std::int32_t clutX, std::int32_t clutY) noexcept
{
    FScreenTextureAttributes attributes;
    attributes.Page = {pageX, pageY, depth, blendMode};
    attributes.Palette = {clutX, clutY};
    return attributes;
}

// A textured quad in one colour with its own corners and texture points (top-left, top-right,
// bottom-left, bottom-right).
FScreenPrimitive& AppendCornerQuad(FFieldLayer& out, const FQuadPoints& corners, const FQuadPoints& texels,
                                   const FScreenTextureAttributes& texture, const FRgb& colour)
{
    FScreenPrimitive& quad = out.emplace_back();
    // Sets the texture, colour and defaults with an empty rectangle; the loop then overwrites
    // position and texture point of each corner. The returned reference points into the layer, so
    // callers finish with it before they append again.
    InitScreenQuad(quad, 0, 0, 0, 0, texture, 0, 0, colour);
    for (std::size_t i = 0; i < 4; ++i)
    {
        FScreenVertex& v = quad.Vertices[i];
        v.X = static_cast<float>(corners[i][0]);
        v.Y = static_cast<float>(corners[i][1]);
        v.U = static_cast<float>(texels[i][0]);
        v.V = static_cast<float>(texels[i][1]);
    }
    return quad;
}

// A flat quad of one colour over the full-screen rectangle, blended by the mode (the console's
// semi-transparency), held to the same rectangle.
void AppendFullScreenQuad(FFieldLayer& out, const FRgb& colour, std::uint8_t blendMode, std::int32_t id)
{
    FScreenPrimitive& quad = out.emplace_back();
    // Four equal corner colours make the gouraud quad flat.
    InitGouraudQuad(quad,
                    {OverlayFullScreenRect.X, OverlayFullScreenRect.Y, OverlayFullScreenRect.Width,
                     OverlayFullScreenRect.Height},
                    {colour, colour, colour, colour});
    SetBlendFlags(quad, SemiTransparentBlendFlags);
    SetBlendMode(quad, blendMode);
    SetClipRect(quad, OverlayFullScreenRect);
    quad.InterpolationId = id;
}

// One edge of the zoomed blend: v = (v x 0x1FFFF + c) >> 16 in the console's 32 bits, held to the
// drawing area's coordinate range.
std::int32_t ZoomedBlendEdge(std::int32_t v, std::int32_t centre) noexcept
{
    // The factor is just under two, so far edges land one pixel short. With the centre at 160
    // (0xA00000), v = -80 gives 80 >> 16 = 0, and v = 80 gives 20971440 >> 16 = 319, not 320.
    return Clamp(ShiftRightArithmetic(Add32(Mul32(v, 0x1FFFF), centre), 16), -1024, 1023);
}

// The windows from the lowest listed to the top one, each moved by its offset.
void DrawWindows(const FFieldState& state, const FFieldDrawingTables& tables, FFieldLayer& out,
                 const std::array<std::array<std::int16_t, 2>, 4>* windowOffsets,
                 std::vector<FOverlayExtra>* buttonPictures, FButtonLine& buttons)
{
    // The button line is handed over only when the caller wants button pictures.
    FWindowDrawContext context{state, tables, out, buttonPictures,
                               buttonPictures != nullptr ? &buttons : nullptr};
    const FWindowOrder order = OrderMessageWindows(state.MessageWindows);
    // Counts down, so the top window, listed first, is appended last and covers the others. The
    // minimum keeps the index inside the list if its count is too large.
    for (std::size_t i = std::min<std::size_t>(order.Count, FieldMessageWindowCount); i-- > 0;)
    {
        const std::uint8_t window = order.Windows[i];
        // The number indexes the offsets below, so one past the last window is skipped.
        if (window >= FieldMessageWindowCount)
            continue;
        // Marks where this window's primitives begin, so that the offset moves them and not those
        // of windows drawn earlier.
        const std::size_t first = out.size();
        DrawMessageWindow(context, window);
        if (windowOffsets == nullptr)
            continue;
        const std::array<std::int16_t, 2>& offset = (*windowOffsets)[window];
        if (offset[0] == 0 && offset[1] == 0)
            continue;
        for (std::size_t p = first; p < out.size(); ++p)
            for (FScreenVertex& v : out[p].Vertices)
            {
                v.X += static_cast<float>(offset[0]);
                v.Y += static_cast<float>(offset[1]);
            }
    }
}

// Every clip rectangle becomes the draw area when the field draws into an area of the screen; in high
// resolution every x is halved, the picture builder's screen being half as wide.
void FitToDrawArea(const FFieldScreen& screen, FFieldLayer& out)
{
    const FScreenClipRect area{screen.AreaX, screen.AreaY, screen.AreaWidth, screen.AreaHeight};
    const FScreenClipRect whole{0, 0, static_cast<std::int16_t>(screen.HighResolution ? 640 : 320), 224};
    // When the area is the whole screen, each primitive keeps the clip rectangle its builder gave
    // it.
    if (area != whole)
        for (FScreenPrimitive& primitive : out)
            SetClipRect(primitive, area);
    if (!screen.HighResolution)
        return;
    for (FScreenPrimitive& primitive : out)
    {
        // Runs after the area has been set as the clip, because the area is still in 640-pixel
        // coordinates and has to be halved together with the vertices.
        for (FScreenVertex& v : primitive.Vertices)
            v.X *= 0.5f;
        FScreenClipRect clip = GetClipRect(primitive);
        clip.X = static_cast<std::int16_t>(clip.X / 2);
        // Rounds up so that an odd width keeps its last column: 321 becomes 161, while 640 becomes
        // 320.
        clip.Width = static_cast<std::int16_t>((std::int32_t{clip.Width} + 1) / 2);
        SetClipRect(primitive, clip);
    }
}

} // namespace

// The order of the calls is the painting order, so moving one changes what covers what. Each
// branch takes the count of lower primitives just before the place where the picture blend goes,
// whether or not the blend is shown.
std::uint32_t BuildOverlayLayer(const FFieldState& state, const FFieldDrawingTables& tables,
                                std::uint8_t drawMode, FFieldLayer& out, const FInstrumentQuads* instrument,
                                const std::array<std::array<std::int16_t, 2>, 4>* windowOffsets,
                                std::vector<FOverlayExtra>* buttonPictures)
{
    out.clear();
    if (buttonPictures != nullptr)
        buttonPictures->clear();
    const FFieldScreen& screen = state.Screen;
    const bool blendShown = screen.BlendOn && !screen.BlendHidden;
    // Two levels are kept, one for each frame parity.
    const std::uint8_t blendLevel = screen.BlendLevels[state.FrameParity & 1];

    std::size_t below = 0;
    if (drawMode == MapPictureDrawMode)
    {
        DrawMapPicture(screen, out);
        // No blend follows here, so the whole layer counts as below it.
        below = out.size();
    }
    else if (drawMode == FadeOutDrawMode)
    {
        DrawFadeLayer(screen, 1, out);
        // Only the scripts' fade lies under the blend in this mode; the screen fade drawn
        // afterwards covers the blend too.
        below = out.size();
        if (blendShown)
            DrawPictureBlend(state, blendLevel, out);
        DrawFadeLayer(screen, 0, out);
    }
    else
    {
        if (screen.Cockpit.On != 0)
            DrawCockpitHud(screen.Cockpit, tables, out);
        if (instrument != nullptr)
            DrawInstrumentQuads(*instrument, out);
        DrawFadeLayer(screen, 1, out);
        // The windows' button line scratch lives for the call: only the maps that name buttons use it.
        FButtonLine buttons;
        DrawWindows(state, tables, out, windowOffsets, buttonPictures, buttons);
        if (screen.HighResolutionStill)
            DrawHiResStill(out);
        DrawFadeLayer(screen, 0, out);
        DrawScreenMarkers(screen, out);
        if (screen.MenuFadeOn)
        {
            // Level 63 gives 252, the highest multiple of four that fits in the byte. Mode 2
            // subtracts on the console, so a higher level makes the screen darker.
            const auto level = static_cast<std::uint8_t>(screen.MenuFadeLevel * 4);
            AppendFullScreenQuad(out, {level, level, level}, 2, MenuFadeId);
        }
        below = out.size();
        if (blendShown)
            DrawPictureBlend(state, blendLevel, out);
        // Comes after the count was taken and after the blend, so the pause picture lies over both
        // and is not counted as below.
        if (drawMode == PausedDrawMode)
            DrawPauseImage(tables.PausePicture, state.FrameParity, out);
    }
    // Has to follow the last append, since it adjusts the primitives already in the layer. It adds
    // and removes none, so the count stays right.
    FitToDrawArea(screen, out);
    return static_cast<std::uint32_t>(below);
}

void DrawFadeLayer(const FFieldScreen& screen, std::int32_t fade, FFieldLayer& out)
{
    if (fade < 0 || fade >= static_cast<std::int32_t>(screen.Fades.size()))
        return;
    const FFieldFade& entry = screen.Fades[static_cast<std::size_t>(fade)];
    if (!entry.Active)
        return;
    // The mask keeps the mode within the console's four blend modes. The id is one more than the
    // index because 0 is the default of quads without an id of their own.
    AppendFullScreenQuad(out, entry.Colour(), static_cast<std::uint8_t>(entry.Mode & 3), fade + 1);
}

void DrawCockpitHud(const FCockpitInstruments& instruments, const FFieldDrawingTables& tables,
                    FFieldLayer& out)
{
    if (!tables.CockpitLayout)
        return;
    std::array<FCockpitQuad, CockpitPieceCount> quads{};
    BuildCockpitInstrumentQuads(*tables.CockpitLayout, instruments, quads);
    // Walks backwards so that piece 0 is appended last and lies on top.
    for (std::size_t i = quads.size(); i-- > 0;)
    {
        const FCockpitQuad& piece = quads[i];
        if (!piece.Shown)
            continue;
        FQuadPoints corners{};
        FQuadPoints texels{};
        for (std::size_t c = 0; c < 4; ++c)
        {
            corners[c] = {piece.Corners[c][0], piece.Corners[c][1]};
            texels[c] = {piece.TexturePoints[c][0], piece.TexturePoints[c][1]};
        }
        FScreenPrimitive& quad = AppendCornerQuad(
            out, corners, texels,
            TextureOf(896, 0, ColourDepthIndex4, static_cast<std::uint8_t>(piece.Mode & 3), 0, 232), Grey);
        SetBlendFlags(quad, SemiTransparentBlendFlags);
    }
}

void DrawInstrumentQuads(const FInstrumentQuads& instrument, FFieldLayer& out)
{
    // Holds the count to the array's size, so a larger stored count cannot read past its end.
    const std::size_t count = std::min<std::size_t>(instrument.Count, instrument.Quads.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const FInstrumentQuad& piece = instrument.Quads[i];
        const FCompassTextureRecord& record = piece.Texture;
        FQuadPoints corners{};
        FQuadPoints texels{};
        for (std::size_t c = 0; c < 4; ++c)
        {
            corners[c] = {piece.Corners[c][0], piece.Corners[c][1]};
            texels[c] = {piece.TexturePoints[c][0], piece.TexturePoints[c][1]};
        }
        // Chooses both the page's blend mode, 2 or 0, and whether the blend flags are set; an
        // opaque piece keeps the default flags.
        const bool translucent = piece.Translucent != 0;
        FScreenPrimitive& quad = AppendCornerQuad(
            out, corners, texels,
            TextureOf(record.PageX, record.PageY, record.Depth != 0 ? ColourDepthIndex8 : ColourDepthIndex4,
                      translucent ? 2 : 0, record.ClutX, record.ClutY),
            Grey);
        if (translucent)
            SetBlendFlags(quad, SemiTransparentBlendFlags);
        // Built from the quad's own index, not its place in the layer, so the id stays the same
        // when the number of primitives before it changes.
        quad.InterpolationId = InstrumentIdBase + static_cast<std::int32_t>(i);
    }
}

void DrawHiResStill(FFieldLayer& out)
{
    for (std::int32_t column = 0; column < 5; ++column)
    {
        FScreenPrimitive& quad = out.emplace_back();
        // Screen x and page x step together: column 0 is at 512 from page 896, column 4 at 0 from
        // page 640. The page moves by 64 for 128 pixels because a unit holds two 8-bit texels.
        InitScreenQuad(quad, 512 - 128 * column, 0, 128, 224,
                       TextureOf(896 - 64 * column, 0, ColourDepthIndex8, 0, 0, 232), 0, 0, Grey);
    }
}

void DrawScreenMarkers(const FFieldScreen& screen, FFieldLayer& out)
{
    const FScreenTextureAttributes texture =
        TextureOf(MarkerPageX, MarkerPageY, ColourDepthIndex4, 0, MarkerClutX, MarkerClutY);
    for (std::size_t i = screen.Markers.size(); i-- > 0;)
    {
        const FScreenMarkerPlacement& marker = screen.Markers[i];
        // The kind indexes the colour table below, so it is checked before use.
        if (marker.Kind >= screen.MarkerColours.size())
            continue;
        // Both sizes share one page and palette: the large picture starts at texture point (224,
        // 112), the small one at (224, 96).
        const bool large = marker.Kind == 0;
        FScreenPrimitive& quad = out.emplace_back();
        InitScreenQuad(quad, marker.X, marker.Y, large ? 16 : 8, large ? 16 : 8, texture, 224,
                       large ? 112 : 96, screen.MarkerColours[marker.Kind]);
    }
}

// Appends five opaque or translucent quads side by side. Their grey level scales the picture's
// brightness, with 128 leaving it as captured.
void DrawPictureBlend(const FFieldState& state, std::uint8_t level, FFieldLayer& out)
{
    const FFieldScreen& screen = state.Screen;
    const std::int32_t zoom = screen.BlendZoom;
    const bool translucent = screen.BlendTranslucent;
    // The same for each column, because the texture page moves along with the column instead of
    // the texture points.
    const FQuadPoints texels{
        {{0, 0}, {CaptureColumnWidth, 0}, {0, CaptureRows}, {CaptureColumnWidth, CaptureRows}}};
    for (std::int32_t n = CaptureColumns - 1; n >= 0; --n)
    {
        std::int32_t left = CaptureColumnWidth * n;
        std::int32_t right = left + CaptureColumnWidth;
        std::int32_t top = 0;
        std::int32_t bottom = CaptureRows;
        if (zoom != UnzoomedBlend)
        {
            // The column's edges about the screen's centre (160, 112), scaled by the zoom.
            left = ZoomedBlendEdge(ShiftRightArithmetic(Mul32(32 * n - 80, zoom), 12), 0xA00000);
            // The inputs are half-size distances from the centre, which ZoomedBlendEdge doubles.
            // At a zoom near 4096, column 0 has -80 and -48, giving edges 0 and 64.
            right = ZoomedBlendEdge(ShiftRightArithmetic(Mul32(32 * n - 48, zoom), 12), 0xA00000);
            // Half of 112 rows either way of the centre: unscaled, -56 gives 0 and 56 gives 223,
            // matching the unzoomed top and bottom.
            top = ZoomedBlendEdge(ShiftRightArithmetic(Mul32(-56, zoom), 12), 0x700000);
            bottom = ZoomedBlendEdge(ShiftRightArithmetic(Mul32(56, zoom), 12), 0x700000);
        }
        FScreenPrimitive& quad =
            AppendCornerQuad(out, {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}}, texels,
                             TextureOf(CaptureX + CaptureColumnWidth * n, CaptureY, ColourDepthDirect,
                                       translucent ? 1 : 0, 0, 0),
                             {level, level, level});
        // The page's blend mode has no effect on an opaque quad, so the flags are set only
        // together with mode 1, which adds on the console.
        if (translucent)
            SetBlendFlags(quad, WholeQuadBlendFlags);
    }
}

void DrawMapPicture(const FFieldScreen& screen, FFieldLayer& out)
{
    // One byte of the picture's record is the brightness of all three columns and the marker.
    const std::uint8_t g = screen.Picture[14];
    for (std::int32_t column = 0; column < 3; ++column)
    {
        FScreenPrimitive& quad = out.emplace_back();
        // The columns stand at x 256, 128 and 0 and read pages 896, 832 and 768.
        InitScreenQuad(quad, 256 - 128 * column, 0, 128, 223,
                       TextureOf(896 - 64 * column, 256, ColourDepthIndex8, 0, 0, 246), 0, 0, {g, g, g});
        SetBlendFlags(quad, SemiTransparentBlendFlags);
        SetClipRect(quad, ScreenClip);
    }
    FScreenPrimitive& marker = out.emplace_back();
    // The marker's x and y are signed 16-bit values, low byte first, at bytes 10 and 12 of the
    // record, so it can lie partly off the screen.
    InitScreenQuad(marker, LoadI16Le(screen.Picture.data() + 10), LoadI16Le(screen.Picture.data() + 12), 16,
                   16, TextureOf(MarkerPageX, MarkerPageY, ColourDepthIndex4, 0, MarkerClutX, MarkerClutY),
                   224, 112, {g, g, g});
    SetClipRect(marker, ScreenClip);
}

void DrawPauseImage(const FPausePicture& picture, std::uint8_t parity, FFieldLayer& out)
{
    const std::int32_t x = std::int32_t{picture.X} + PauseOffsetX;
    const std::int32_t y = std::int32_t{picture.Y} + PauseOffsetY;
    FScreenPrimitive& quad = out.emplace_back();
    // Texture pages start at multiples of 64, so x is split into a page and a rest: a picture X of
    // 0 gives 136, which is page 128 and texture column 8. The parity picks the page's row, and y
    // is used both on the screen and within the page.
    InitScreenQuad(quad, x, y, picture.Width, picture.Height,
                   TextureOf(x & ~63, (parity & 1) != 0 ? 0 : 256, ColourDepthDirect, 0, 0, 0),
                   static_cast<std::uint8_t>(x & 63), static_cast<std::uint8_t>(y), Grey);
}

} // namespace Varnoth
