// The field message windows' drawing: the listing of the windows, each window's box, frame, face, cursor,
// wait arrow and text quads, and the text written into video memory once a frame.

#include "core/fielddraw/MessageWindowDrawing.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/Vram.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr FRgb Grey{128, 128, 128};
constexpr FRgb BoxColour{136, 118, 84};

// Flags bit of a window drawn without its box and frame.
constexpr std::uint16_t NoFrameFlag = 0x40;

// The sprite's own texture coordinates before the texture window maps them into the picture.
constexpr std::int32_t TiledSpriteU = 128;
constexpr std::int32_t TiledSpriteV = 192;
// No tiled picture is larger than the screen with a frame piece's width around it: a mod's message may
// ask for a box of any size, and each period of it would be one more quad.
constexpr std::int32_t TiledWidthLimit = 320 + 16;
constexpr std::int32_t TiledHeightLimit = 224 + 16;

// The blink phase steps through the five frames of the cursor and the wait arrow.
constexpr std::int32_t BlinkFrames = 5;
constexpr std::int32_t CursorWidth = 8;
constexpr std::int32_t CursorHeight = 12;
constexpr std::int32_t WaitArrowWidth = 12;
constexpr std::int32_t WaitArrowHeight = 8;

constexpr std::uint8_t NoHighlightedLine = 0xFF;

constexpr std::int32_t FaceTexels = 64;
constexpr std::int32_t FacePortraitSlots = 8;

// A band of text holds two lines: 13 rows of 4-bit texels whose bits 0-1 are the even line and bits 2-3
// the odd one; on screen the lines lie 14 pixels apart.
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t LineSpacing = 14;
constexpr std::int32_t TextQuadWidth = 256;
constexpr std::int32_t TextPageWords = 64;
constexpr std::int32_t BandExtraWords = 3; // a band is the window's width and three words more
// A proportional glyph writes the six words from the even word at or before its first pixel, so one that
// starts in the band's last word reaches five words past the band: the scratch rows have room for them,
// so that nothing spills into the next row; the upload shows the band's own words.
constexpr std::int32_t GlyphSpillWords = 5;
// The widest band that still fits the video memory's 1,024 words once.
constexpr std::int32_t WidestTextWindow = 1024 - BandExtraWords;

// The maps whose messages name the pad's buttons: their lines get button pictures.
constexpr std::array<std::int32_t, 8> ButtonPictureMaps = {237, 275, 277, 281, 283, 580, 720, 723};

FScreenTextureAttributes MakeAttributes(std::int32_t pageX, std::int32_t pageY, std::uint8_t depth,
                                        std::uint8_t blend, std::int32_t clutX, std::int32_t clutY)
{
    FScreenTextureAttributes attributes;
    attributes.Page = {pageX, pageY, depth, blend};
    attributes.Palette = {clutX, clutY};
    return attributes;
}

// The frame pieces: semi-transparent, the picture behind darkened by the page's blend mode.
FTiledPictureTexture FramePieceTexture()
{
    return {MakeAttributes(640, 256, ColourDepthIndex4, 2, 256, 244), true};
}

// The choice cursor and the wait arrow: opaque.
FTiledPictureTexture MarkTexture()
{
    return {MakeAttributes(640, 256, ColourDepthIndex4, 0, 256, 246), false};
}

// The blink phase as a frame of the cursor and the wait arrow.
std::size_t BlinkFrame(const FFieldState& state) noexcept
{
    return static_cast<std::size_t>(Clamp(state.WindowBlinkPhase, 0, BlinkFrames - 1));
}

// Where window k's text lies in video memory: x in words (0-1,023), y in rows (0-511), as the console's
// video memory wraps them.
struct FTextArea
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

FTextArea TextAreaOf(const FFieldDrawingTables& tables, std::int32_t window) noexcept
{
    const std::array<std::int16_t, 2>& place = tables.WindowTextPositions[static_cast<std::size_t>(window)];
    return {place[0] & (VramWidth - 1), place[1] & (VramConsoleRows - 1)};
}

// The text window's lines that exist: its line count, within the lines it holds.
std::int32_t TextLineCount(const FMessageWindow& text) noexcept
{
    return Clamp<std::int32_t>(text.LineCount, 0, static_cast<std::int32_t>(text.ShownLines.size()));
}

bool IsButtonPictureMap(std::int32_t map) noexcept
{
    return std::find(ButtonPictureMaps.begin(), ButtonPictureMaps.end(), map) != ButtonPictureMaps.end();
}

// Frame piece `piece` of the window (0 top-left, 1 right, 2 top-right, 3 left, 4 bottom-left, 5 top,
// 6 bottom-right, 7 bottom) around the current box, growing towards the final box's size.
void DrawTiledPiece(const FFieldMessageWindow& window, const FTableRectangle& picture, std::int32_t piece,
                    std::int32_t idBase, FFieldLayer& out)
{
    const std::int32_t x = window.Box[0];
    const std::int32_t y = window.Box[1];
    const std::int32_t w = window.Box[2];
    const std::int32_t h = window.Box[3];
    const std::int32_t pw = picture.Width;
    const std::int32_t ph = picture.Height;
    const std::int32_t left = x - 8;
    const std::int32_t right = x + w - 8;
    const std::int32_t top = y - 7;
    const std::int32_t bottom = y + h - 9;
    const std::int32_t sideHeight = h - 18;
    const std::int32_t finalSideHeight = window.BoxHeight - 18;
    const std::int32_t edgeWidth = w - 16;
    const std::int32_t finalEdgeWidth = window.BoxWidth - 16;

    struct FPlace
    {
        std::int32_t X, Y, Width, Height, FinalWidth, FinalHeight;
    };
    const std::array<FPlace, 8> places = {{
        {left, top, pw, ph, pw, ph},
        {right, y + 9, pw, sideHeight, pw, finalSideHeight},
        {right, top, pw, ph, pw, ph},
        {left, y + 9, pw, sideHeight, pw, finalSideHeight},
        {left, bottom, pw, ph, pw, ph},
        {x + 8, top, edgeWidth, ph, finalEdgeWidth, ph},
        {right, bottom, pw, ph, pw, ph},
        {x + 8, bottom, edgeWidth, ph, finalEdgeWidth, ph},
    }};
    const FPlace& place = places[static_cast<std::size_t>(piece)];
    DrawTiledPicture(picture, place.X, place.Y, std::max(place.Width, 0), std::max(place.Height, 0),
                     std::max(place.FinalWidth, 0), std::max(place.FinalHeight, 0), FramePieceTexture(),
                     idBase, out);
}

void DrawWindowBox(const FFieldMessageWindow& window, std::int32_t idBase, FFieldLayer& out)
{
    FScreenPrimitive& box = out.emplace_back();
    InitGouraudQuad(box, {window.Box[0], Wrap16(window.Box[1] + 1), window.Box[2], Wrap16(window.Box[3] - 2)},
                    {BoxColour, BoxColour, BoxColour, BoxColour});
    SetBlendFlags(box, SemiTransparentBlendFlags);
    SetBlendMode(box, 2);
    box.InterpolationId = idBase + 1;
}

// The speaker's portrait: 64 x 64 texels of its slot stretched over the face area, mirrored when the area
// runs from right to left.
void DrawWindowFace(const FFieldMessageWindow& window, const FFieldDrawingTables& tables, std::int32_t idBase,
                    FFieldLayer& out)
{
    const std::int32_t slot = window.FaceSlot & (FacePortraitSlots - 1);
    const FTextureOrigin origin = tables.PortraitTextureOrigins[static_cast<std::size_t>(slot)];
    const std::int32_t left = window.FaceArea[0];
    const std::int32_t right = window.FaceArea[1];
    const std::int32_t top = window.FaceArea[2];
    const std::int32_t bottom = window.FaceArea[3];
    const std::int32_t u = origin.U + (right < left ? 1 : 0);
    const std::int32_t v = origin.V;

    FScreenPrimitive& face = out.emplace_back();
    InitScreenQuad(face, left, top, right - left, bottom - top,
                   MakeAttributes(704, 256, ColourDepthIndex8, 0, 0, 224 + slot), 0, 0, Grey);
    for (std::size_t i = 0; i < 4; ++i)
    {
        face.Vertices[i].U = static_cast<float>(u + (i % 2 == 1 ? FaceTexels : 0));
        face.Vertices[i].V = static_cast<float>(v + (i >= 2 ? FaceTexels : 0));
    }
    face.InterpolationId = idBase + 2;
}

} // namespace

FWindowOrder
OrderMessageWindows(std::span<const FFieldMessageWindow, FieldMessageWindowCount> windows) noexcept
{
    FWindowOrder order;
    std::array<bool, FieldMessageWindowCount> listed{};
    const auto list = [&](std::size_t k)
    {
        order.Windows[order.Count++] = static_cast<std::uint8_t>(k);
        listed[k] = true;
    };
    for (std::size_t k = 0; k < windows.size(); ++k)
        if (windows[k].InUse && windows[k].Pinned)
            list(k);
    for (std::int16_t age = 0; age < FieldMessageWindowCount; ++age)
        for (std::size_t k = 0; k < windows.size(); ++k)
            if (windows[k].InUse && windows[k].Order == age && !listed[k])
                list(k);
    return order;
}

void DrawMessageWindow(FWindowDrawContext& context, std::int32_t window)
{
    if (window < 0 || window >= FieldMessageWindowCount)
        return;
    const FFieldMessageWindow& record = context.State.MessageWindows[static_cast<std::size_t>(window)];
    const FFieldDrawingTables& tables = context.Tables;
    const std::int32_t idBase = (window + 1) << 16;
    const std::size_t blink = BlinkFrame(context.State);
    const bool framed = (record.Flags & NoFrameFlag) == 0;

    if (framed)
        DrawWindowBox(record, idBase, context.Layer);
    if (record.CursorShown)
        DrawTiledPicture(tables.CursorRectangles[blink], record.CursorX, record.CursorY, CursorWidth,
                         CursorHeight, CursorWidth, CursorHeight, MarkTexture(), 0, context.Layer);
    if (record.FaceShown)
        DrawWindowFace(record, tables, idBase, context.Layer);
    if (framed)
        for (std::int32_t piece = 7; piece >= 0; --piece)
            DrawTiledPiece(record, tables.WindowFramePieces[static_cast<std::size_t>(piece)], piece,
                           idBase + ((piece + 1) << 8), context.Layer);
    if (record.WaitArrowShown)
        DrawTiledPicture(tables.WaitArrowRectangles[blink], record.WaitArrowX, record.WaitArrowY,
                         WaitArrowWidth, WaitArrowHeight, WaitArrowWidth, WaitArrowHeight, MarkTexture(), 0,
                         context.Layer);
    if (record.OpenFrames == 0 && record.Text)
        DrawMessageWindowText(context, window);
}

void DrawMessageWindowText(FWindowDrawContext& context, std::int32_t window)
{
    if (window < 0 || window >= FieldMessageWindowCount)
        return;
    const FFieldMessageWindow& record = context.State.MessageWindows[static_cast<std::size_t>(window)];
    if (!record.Text)
        return;
    const FMessageWindow& text = *record.Text;
    const FMessageContext& options = context.State.TextOptions;
    const std::int32_t unit = options.Proportional() ? 1 : 4;
    const FTextArea area = TextAreaOf(context.Tables, window);
    const std::int32_t pageX = area.X & ~(TextPageWords - 1);
    const std::int32_t pageY = area.Y & ~255;
    const auto u = static_cast<std::uint8_t>((4 * area.X) & 255);

    // Button pictures are looked for on the maps that name buttons, and only for a layer that keeps them.
    thread_local FButtonLine ownButtonLine;
    const bool buttons = context.Extras != nullptr && IsButtonPictureMap(context.State.MapNumber);
    FButtonLine& buttonLine = context.Buttons != nullptr ? *context.Buttons : ownButtonLine;

    const std::int32_t lines = TextLineCount(text);
    for (std::int32_t i = 0; i < lines; ++i)
    {
        // A line that was never typed has no width; one of a negative width is no line either.
        const std::int32_t width = text.GetLine(i).X * unit;
        if (width <= 0)
            continue;
        const bool highlighted = text.Highlight != NoHighlightedLine && i == text.Highlight;
        const FRgb colour =
            highlighted ? FRgb{text.ChoiceTag[0], text.ChoiceTag[1], text.ChoiceTag[2]} : Grey;
        const std::int32_t clutX = (i & 1) == 0 ? 256 : 272;
        const auto v = static_cast<std::uint8_t>((area.Y & 255) + TextRows * (i / 2));
        const std::int32_t y = record.TextY + LineSpacing * i;
        const std::size_t firstExtra = buttons ? context.Extras->size() : 0;

        const struct
        {
            std::int32_t Column;
            std::int32_t Width;
            std::int32_t PageX;
        } quads[2] = {{0, std::min(width, TextQuadWidth), pageX},
                      {TextQuadWidth, width - TextQuadWidth, (pageX + TextPageWords) & (VramWidth - 1)}};
        for (const auto& part : quads)
        {
            if (part.Width <= 0)
                break;
            const auto index = static_cast<std::int32_t>(context.Layer.size());
            FScreenPrimitive& quad = context.Layer.emplace_back();
            InitScreenQuad(quad, record.TextX + part.Column, y, part.Width, TextRows,
                           MakeAttributes(part.PageX, pageY, ColourDepthIndex4, 0, clutX, 240), u, v, colour);
            SetTintMark(quad, highlighted);
            if (buttons)
                LayoutLineWithButtons(buttonLine, text, i, part.Column, part.Width, options.Font, index,
                                      *context.Extras);
        }
        // The button pictures of the line are drawn after its quads: they take the layer's count here as
        // the place where they go.
        if (buttons)
            for (std::size_t e = firstExtra; e < context.Extras->size(); ++e)
                (*context.Extras)[e].OwnerValue = static_cast<std::int32_t>(context.Layer.size());
    }
}

void WriteMessageTextToVram(const FFieldState& state, const FFieldDrawingTables& tables, FVram& vram)
{
    // The band's picture is kept from call to call, so that a frame does not allocate for its text once
    // the widest band has been seen.
    thread_local FVramImage band;
    const FMessageContext& options = state.TextOptions;
    const bool proportional = options.Proportional();

    for (std::int32_t k = 0; k < FieldMessageWindowCount; ++k)
    {
        const FFieldMessageWindow& window = state.MessageWindows[static_cast<std::size_t>(k)];
        if (!window.InUse || !window.Text)
            continue;
        const FMessageWindow& text = *window.Text;
        const std::int32_t widthWords = Clamp<std::int32_t>(text.Width, 0, WidestTextWindow);
        const std::int32_t bandWords = widthWords + BandExtraWords;
        const std::int32_t stride = proportional ? bandWords + GlyphSpillWords : bandWords;
        const std::int32_t pixelLimit = 4 * bandWords;
        const std::int32_t lines = TextLineCount(text);
        const FTextArea area = TextAreaOf(tables, k);

        for (std::int32_t b = 0; 2 * b < lines; ++b)
        {
            band.Units.assign(static_cast<std::size_t>(stride) * TextRows, 0);
            for (std::int32_t j = 0; j < 2 && 2 * b + j < lines; ++j)
                for (const FTypedGlyph& glyph : text.GetLine(2 * b + j).Glyphs)
                {
                    const std::uint16_t code = glyph.Code().FontValue();
                    if (proportional)
                    {
                        // A glyph that starts past the band has no place in it.
                        if (glyph.X < pixelLimit)
                            DrawGlyphToVram(options.Font, code, band.Units,
                                            static_cast<std::uint32_t>(stride), glyph.X, j, glyph.Order);
                        continue;
                    }
                    if (options.Font == nullptr)
                        continue;
                    const FGlyphOutline outline = options.Font->GlyphOutline(code);
                    for (std::int32_t r = 0; r < TextRows; ++r)
                        for (std::int32_t c = 0; c < static_cast<std::int32_t>(GlyphColumnCount); ++c)
                        {
                            const std::int32_t x = 4 * glyph.X + c;
                            if (x < 0 || x >= pixelLimit)
                                continue;
                            const std::uint32_t value =
                                outline[static_cast<std::size_t>(r) * GlyphColumnCount +
                                        static_cast<std::size_t>(c)];
                            std::uint16_t& word = band.Units[static_cast<std::size_t>(stride * r + x / 4)];
                            word = static_cast<std::uint16_t>(word | (value << (2 * j + 4 * (c & 3))));
                        }
                }
            // The rows close up to the band's own width (the spill room of a proportional band goes).
            if (stride != bandWords)
                for (std::int32_t r = 1; r < TextRows; ++r)
                    std::copy_n(band.Units.begin() + static_cast<std::ptrdiff_t>(stride) * r, bandWords,
                                band.Units.begin() + static_cast<std::ptrdiff_t>(bandWords) * r);
            band.X = static_cast<std::uint16_t>(area.X);
            band.Y = static_cast<std::uint16_t>((area.Y + TextRows * b) & (VramConsoleRows - 1));
            band.Width = static_cast<std::int16_t>(bandWords);
            band.Height = TextRows;
            vram.Upload(band);
        }
    }
}

void DrawTiledPicture(const FTableRectangle& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::int32_t finalWidth, std::int32_t finalHeight,
                      const FTiledPictureTexture& texture, std::int32_t idBase, FFieldLayer& out)
{
    const std::int32_t w = Clamp(width, 0, TiledWidthLimit);
    const std::int32_t h = Clamp(height, 0, TiledHeightLimit);
    const std::int32_t spanWidth = std::max(w, Clamp(finalWidth, 0, TiledWidthLimit));
    const std::int32_t spanHeight = std::max(h, Clamp(finalHeight, 0, TiledHeightLimit));

    // The texture window: the bits of a mask come from the picture's place, the others from the sprite's
    // coordinate, so the picture repeats with the mask's lowest bit as its period.
    const std::uint32_t maskU = (0u - static_cast<std::uint32_t>(std::int32_t{picture.Width})) & 0xF8u;
    const std::uint32_t maskV = (0u - static_cast<std::uint32_t>(std::int32_t{picture.Height})) & 0xF8u;
    const auto periodOf = [](std::uint32_t mask)
    { return mask == 0 ? 256 : static_cast<std::int32_t>(mask & (0u - mask)); };
    const std::int32_t periodU = periodOf(maskU);
    const std::int32_t periodV = periodOf(maskV);
    const auto mapped = [](std::int32_t coordinate, std::uint32_t mask, std::int16_t place)
    {
        const auto c = static_cast<std::uint32_t>(coordinate);
        return static_cast<std::uint8_t>(((c & ~mask) | (static_cast<std::uint32_t>(place) & mask)) & 0xFFu);
    };
    const FScreenTextureAttributes& attributes = texture.Attributes;

    std::int32_t tile = 0;
    std::int32_t band = 0;
    for (std::int32_t r = 0; r < spanHeight; r += band)
    {
        band = std::min(periodV - ((TiledSpriteV + r) & (periodV - 1)), spanHeight - r);
        std::int32_t chunk = 0;
        for (std::int32_t c = 0; c < spanWidth; c += chunk)
        {
            chunk = std::min(periodU - ((TiledSpriteU + c) & (periodU - 1)), spanWidth - c);
            FScreenPrimitive& quad = out.emplace_back();
            InitScreenQuad(quad, Add32(x, std::min(w, c)), Add32(y, std::min(h, r)), Clamp(w - c, 0, chunk),
                           Clamp(h - r, 0, band), attributes, mapped(TiledSpriteU + c, maskU, picture.X),
                           mapped(TiledSpriteV + r, maskV, picture.Y), Grey);
            if (texture.SemiTransparent)
            {
                SetBlendFlags(quad, SemiTransparentBlendFlags);
                SetBlendMode(quad, texture.Attributes.Page.BlendMode);
            }
            quad.InterpolationId = idBase != 0 ? (idBase | tile) : 0;
            ++tile;
        }
    }
}

} // namespace Varnoth
