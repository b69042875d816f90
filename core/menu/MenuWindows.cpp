// The menus' windows and text: the seven window frames and their opening, double-buffered quads and
// their projection into the draw-list slots, text cells and the two-strings-per-image text layout, and
// the shell's page dots.

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuData.h"
#include "core/text/GlyphCharacterMap.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Varnoth
{

namespace
{

// SetCorner subtracts this centre, so stored corners lie around the camera's axis: screen point
// (160, 112) becomes (0, 0).
constexpr std::int32_t ScreenCentreX = 160;
constexpr std::int32_t ScreenCentreY = 112;

// Sheet frames of the window frame: the corners (top-left, top-right, bottom-left, bottom-right), the
// edges' pages (top, top, bottom, bottom, left, left, right, right) and the left bar's ends and middle.
constexpr std::array<std::int32_t, 4> CornerFrames{253, 255, 258, 260};
constexpr std::array<std::int32_t, 8> EdgeFrames{254, 254, 259, 259, 256, 256, 257, 257};
constexpr std::int32_t BarEndFrame = 261;
constexpr std::int32_t BarMiddleFrame = 262;
constexpr std::int32_t WindowPageFrame = 254;

constexpr std::uint8_t EdgeCode = 0x2D;
constexpr std::uint8_t BackgroundCode = 0x3A;
constexpr std::uint8_t BackgroundShade = 104;
// Pixels added to both sizes on each AnimateWindows step.
constexpr std::int32_t WindowGrowStep = 32;
// Each window has a block of 16 ids: corners from 0, edges from 4, the background at 12 and the
// left bar from 13. The background of window 2 gets 256 + 32 + 12 = 300. A part that outgrows its
// range would share ids with the next part or window.
constexpr std::uint32_t WindowIdBase = 256;
constexpr std::uint32_t WindowIdStride = 16;
constexpr std::uint32_t BackgroundIdOffset = 12;
constexpr std::uint32_t EdgeIdOffset = 4;
constexpr std::uint32_t BarIdOffset = 13;

// Text cells: texture pages 5 and 6 (VRAM x 320 and 384, rows 0-255), the two planes' palettes at
// (0, 465) and (16, 465), 13 rows a text line.
constexpr std::uint8_t TextCellCode = 0x2C;
constexpr std::uint8_t DimTextCellCode = 0x2E;
constexpr std::uint8_t DimTextShade = 32;
constexpr std::uint16_t TextCellPage = 5;
constexpr std::uint16_t ShadedTextCellPage = 6;
constexpr std::uint16_t DimTextCellPage = 0x26;
// The word is the palette's row times 64 plus its x / 16: 465 * 64 = 0x7440. The second plane's
// palette, 16 units to the right, is therefore this word with bit 0 set.
constexpr std::uint16_t TextPlanePalette = 0x7440;
constexpr std::int32_t TextLineRows = 13;
constexpr std::int32_t SmallImageX = 320;
// One step of 32 VRAM units matches the u of 128 that InitTextCell gives the second column, four
// texels to a unit. The two must change together.
constexpr std::int32_t SmallImageColumnStep = 32;
constexpr std::uint32_t SmallImageSize = 28u | (13u << 16);
constexpr std::int32_t WideImageX = 320;
// 78 is 6 * 13, so the wide images start below six rows of small ones, which is room for 24
// strings of DrawString from row base 0.
constexpr std::int32_t WideImageFirstRow = 78;
constexpr std::int32_t ListRowStep = 16;

// Page dots: the ends (356, 357) and the dots (290 the current page, 277 the others) 11 pixels apart.
constexpr std::int32_t PageDotsLeftFrame = 356;
constexpr std::int32_t PageDotsRightFrame = 357;
constexpr std::int32_t CurrentPageDotFrame = 290;
constexpr std::int32_t PageDotFrame = 277;
constexpr std::int64_t PageDotStep = 11;
// Far more pages than the screen's width has room for; a larger count only adds dots off the screen.
constexpr std::int64_t MostPageDots = 1024;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t HalfScale = 2048;

constexpr std::uint8_t ShadeNeutral = MenuNeutralShade;
constexpr std::uint8_t ShadeDark = MenuDarkShade;
constexpr std::uint16_t TexpageSemiTransparency = 0x20;

// Wraps rather than clamps: 256 gives 0 and -1 gives 255. Going through the unsigned type keeps
// the mask well defined for negative values.
constexpr std::uint8_t LowByte(std::int64_t value) noexcept
{
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFFu);
}

// A width in pixels as a cell's byte: 0 to 255.
constexpr std::uint8_t WidthByte(std::int32_t width) noexcept
{
    // A text too wide for the byte is cut to 255; a plain cast would turn 300 into 44.
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
}

// The stored 3-D corner of screen point (x, y).
void SetCorner(FGpuPacket& packet, std::size_t k, std::int64_t x, std::int64_t y) noexcept
{
    // The depth is 0, so a quad lies flat in the menu plane. Screen point (8, 8) is stored as
    // (-152, -104, 0).
    packet.CameraVertices[k] = {Wrap16(x - ScreenCentreX), Wrap16(y - ScreenCentreY), 0};
}

// The coordinates are 64-bit so that sums of 32-bit positions and sizes cannot overflow before
// SetCorner narrows them.
struct FScreenPoint
{
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

void SetCorners(FGpuPacket& packet, const std::array<FScreenPoint, 4>& points) noexcept
{
    for (std::size_t k = 0; k < points.size(); ++k)
        SetCorner(packet, k, points[k].X, points[k].Y);
}

// The rectangle a .. b by c .. d as corners (a, c), (b, c), (a, d), (b, d).
void SetSpanCorners(FGpuPacket& packet, std::int64_t a, std::int64_t b, std::int64_t c,
                    std::int64_t d) noexcept
{
    // SetUvRect lists its texels in this same order, so corner k and texel k belong together.
    // Changing one order alone would twist or mirror the picture.
    SetCorners(packet, {{{a, c}, {b, c}, {a, d}, {b, d}}});
}

void MakeSemiTransparent(FGpuPacket& packet) noexcept
{
    // The raw-texture bit has to go as well: a raw-textured packet ignores its vertex colours, and
    // BuildWindowFrame sets those right after this call.
    packet.Code = static_cast<std::uint8_t>((packet.Code | GpuCode::SemiTransparent) & ~GpuCode::RawTexture);
}

// The palette and page words of a sheet frame's first part; 0 for a frame the sheet lacks.
struct FFrameWords
{
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
};

FFrameWords GetFrameWords(const FMenuData* data, std::int32_t frame) noexcept
{
    if (data == nullptr)
        return {};
    const std::span<const FSheetPart> parts = data->Sheet.GetFrameParts(frame);
    if (parts.empty())
        return {};
    return {SheetPartClutWord(parts.front()), SheetPartTexpageWord(parts.front())};
}

bool IsWindowIndex(std::int32_t n) noexcept
{
    // The sign is tested first, so the cast is reached only for numbers of zero or more.
    return n >= 0 && static_cast<std::size_t>(n) < MenuWindowCount;
}

// A window has two layers. This one marks a frame that SubmitWindows draws; the opening layer
// marks a window that AnimateWindows may grow. Both can be on at once.
std::size_t ShownLayerOf(std::int32_t n) noexcept
{
    return MenuWindowShownLayer + static_cast<std::size_t>(n);
}

std::size_t OpeningLayerOf(std::int32_t n) noexcept
{
    return MenuWindowOpeningLayer + static_cast<std::size_t>(n);
}

// A draw-list slot from a stored slot number; a negative one names no slot.
std::size_t SlotOf(std::int32_t slot) noexcept
{
    // Without the test, -1 would become a huge unsigned index; it becomes MenuDrawSlotCount
    // instead.
    return slot < 0 ? MenuDrawSlotCount : static_cast<std::size_t>(slot);
}

// The two bytes of a name character of the kernel's name-character table; empty when there is none.
FByteSpan LookupCharacterBytes(const FMessageTableSet* tables, std::int32_t index) noexcept
{
    if (tables == nullptr || index < 0)
        return {};
    return tables->GetNameEntry(index);
}

void ClearImage(FVramImage& image) noexcept
{
    // Only the pixels are zeroed. The image keeps its X and Y, so a caller that reuses it must
    // place it again before the upload.
    std::fill(image.Units.begin(), image.Units.end(), std::uint16_t{0});
}

// Both packets of a text cell: code, neutral or given colour, page and palette, texture rectangle
// (u, v) by the cell's width and one text line.
void SetCellPackets(FMenuTextCell& cell, std::uint8_t code, std::uint8_t shade, std::uint16_t page,
                    std::uint16_t palette, std::int32_t u, std::int32_t v) noexcept
{
    // Both buffers get the same look, so a later swap in SyncBuffer does not bring an old palette
    // or page to the front.
    for (FGpuPacket* packet : {&cell.A, &cell.B})
    {
        packet->Code = code;
        SetPacketColour(*packet, shade, shade, shade);
        packet->Texpage = page;
        packet->Clut = palette;
        // Reads the cell's width, so the text must be drawn and its width stored before the
        // packets are set up. With the width still 0 the texture rectangle would be empty.
        FMenuQuad::SetUvRect(*packet, u, v, cell.Width, TextLineRows);
    }
}

} // namespace

// --- Packet helpers --------------------------------------------------------------------------------------

void FMenuQuad::SetUvRect(FGpuPacket& packet, std::int32_t u, std::int32_t v, std::int32_t width,
                          std::int32_t height) noexcept
{
    // The far edges are u + width and v + height, not the last texel inside, and wrap at a byte: u
    // 128 with width 200 gives 328, stored as 72.
    const std::int64_t right = std::int64_t{u} + width;
    const std::int64_t bottom = std::int64_t{v} + height;
    const std::array<std::array<std::int64_t, 2>, 4> texels{
        {{u, v}, {right, v}, {u, bottom}, {right, bottom}}};
    for (std::size_t k = 0; k < texels.size(); ++k)
    {
        packet.Vertices[k].U = LowByte(texels[k][0]);
        packet.Vertices[k].V = LowByte(texels[k][1]);
    }
}

// Brings the packet of the menu's current buffer to the front. Once the indices agree, further
// calls do nothing, so it can be called repeatedly within a frame. Changes meant for the current
// buffer belong after this call, since a swap moves earlier ones to the back; only the stored
// corners stay in front.
void FMenuQuad::SyncBuffer(const FMenuBase& menu) noexcept
{
    if (BufferIndex == menu.BufferIndex)
        return;
    // The front packet keeps where it is; what it shows comes from the other buffer.
    const auto corners = A.CameraVertices;
    std::swap(A, B);
    A.CameraVertices = corners;
    BufferIndex = menu.BufferIndex;
}

// Copies the look, not the place: stored corners and screen positions of the back packet stay as
// they are. Of the colours only the first vertex's is copied.
void FMenuQuad::CopyFrontToBack() noexcept
{
    B.Code = A.Code;
    B.Vertices[0].Red = A.Vertices[0].Red;
    B.Vertices[0].Green = A.Vertices[0].Green;
    B.Vertices[0].Blue = A.Vertices[0].Blue;
    B.Clut = A.Clut;
    B.Texpage = A.Texpage;
    for (std::size_t k = 0; k < A.Vertices.size(); ++k)
    {
        B.Vertices[k].U = A.Vertices[k].U;
        B.Vertices[k].V = A.Vertices[k].V;
    }
}

void SetScreenRect(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) noexcept
{
    for (std::size_t k = 0; k < packet.Vertices.size(); ++k)
    {
        FGpuVertex& vertex = packet.Vertices[k];
        // Bit 0 of k selects the right side and bit 1 the bottom. With x 10 and width 20, vertices
        // 0 and 2 get X 10 and vertices 1 and 3 get X 30.
        vertex.X = Wrap16(std::int64_t{x} + ((k & 1u) != 0 ? width : 0));
        vertex.Y = Wrap16(std::int64_t{y} + ((k & 2u) != 0 ? height : 0));
    }
}

// Stores corners for the camera, while SetScreenRect writes finished screen positions. A quad that
// goes through SubmitProjectedQuad needs this one, because projection overwrites the screen
// positions.
void SetRectCorners(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) noexcept
{
    SetSpanCorners(packet, x, std::int64_t{x} + width, y, std::int64_t{y} + height);
}

// Turns packets already laid out on the screen into ones that can be projected. Packets before
// `first` are left alone, which lets a caller append to a list and convert just the new part. The
// rectangle is taken from vertices 0, 1 and 2, so it must be upright; a mirrored one, with x0
// greater than x1, stays mirrored.
void SetPrimitiveCorners(std::span<FGpuPacket> packets, std::size_t first) noexcept
{
    for (std::size_t i = first; i < packets.size(); ++i)
    {
        FGpuPacket& packet = packets[i];
        const std::int64_t x0 = packet.Vertices[0].X;
        const std::int64_t y0 = packet.Vertices[0].Y;
        const std::int64_t x1 = packet.Vertices[1].X;
        const std::int64_t y2 = packet.Vertices[2].Y;
        SetSpanCorners(packet, x0, x1, y0, y2);
    }
}

void InitPrimitives(std::span<FGpuPacket> packets) noexcept
{
    for (FGpuPacket& packet : packets)
    {
        // The whole packet is reset, code and stored corners included, so whatever a caller wants
        // to keep has to be set after this.
        packet = {};
        SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    }
}

void InitMenuQuads(std::span<FMenuQuad> quads) noexcept
{
    for (FMenuQuad& quad : quads)
    {
        InitPrimitives(std::span<FGpuPacket>(&quad.A, 1));
        InitPrimitives(std::span<FGpuPacket>(&quad.B, 1));
        // If the menu is at another buffer index, the next SyncBuffer swaps A and B, so a caller
        // that fills the front packet should sync first.
        quad.BufferIndex = 0;
    }
}

void InitMenuTextCells(std::span<FMenuTextCell> cells) noexcept
{
    for (FMenuTextCell& cell : cells)
    {
        // A cell is larger than the quad it derives from, so an array of cells cannot be viewed as
        // a span of quads; each cell is passed as a span of one.
        InitMenuQuads(std::span<FMenuQuad>(static_cast<FMenuQuad*>(&cell), 1));
        cell.X = 0;
        cell.Y = 0;
        cell.ImageSize = 0;
        cell.Plane = 0;
        cell.Width = 0;
    }
}

void SetPacketColour(FGpuPacket& packet, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = red;
        vertex.Green = green;
        vertex.Blue = blue;
    }
}

// Modes 0 and 1 set both the colour and the transparency: neutral and opaque, or dark and
// semi-transparent. Modes 2 and 3 change the colour alone and keep the transparency bit. Any other
// mode just clears the raw-texture bit.
void SetPacketShade(FGpuPacket& packet, std::int32_t mode) noexcept
{
    packet.Code = static_cast<std::uint8_t>(packet.Code & ~GpuCode::RawTexture);
    switch (mode)
    {
    case 0:
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~GpuCode::SemiTransparent);
        SetPacketColour(packet, ShadeNeutral, ShadeNeutral, ShadeNeutral);
        break;
    case 1:
        packet.Code = static_cast<std::uint8_t>(packet.Code | GpuCode::SemiTransparent);
        // Mode 1 also sets this page bit. Mode 0 clears the transparency in the code but leaves
        // the page word as it is.
        packet.Texpage = static_cast<std::uint16_t>(packet.Texpage | TexpageSemiTransparency);
        SetPacketColour(packet, ShadeDark, ShadeDark, ShadeDark);
        break;
    case 2:
        SetPacketColour(packet, ShadeNeutral, ShadeNeutral, ShadeNeutral);
        break;
    case 3:
        SetPacketColour(packet, ShadeDark, ShadeDark, ShadeDark);
        break;
    default:
        break;
    }
}

// A character without a glyph gives a default result, which LayoutTextLine recognises by Valid and
// replaces with a space.
FEncodedCharacter EncodeAsciiCharacter(char character) noexcept
{
    const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(character);
    if (!glyph)
        return {};
    return {glyph->Lead, glyph->Code, true};
}

void DrawPageDots(const FMenuDrawList::FPageDots& dots, const FSpriteSheet& sheet,
                  std::vector<FGpuPacket>& out)
{
    if (!dots.Shown)
        return;
    // Count and Current advance by two for each page. A Count of 6 means three dots, and a Count
    // below 4 leaves fewer than two pages, so nothing is drawn.
    const std::int64_t count = std::min<std::int64_t>(dots.Count / 2, MostPageDots);
    if (count < 2)
        return;
    // Half the row's width, used to centre it. For three pages a is (33 - 3) / 2 = 15: the left
    // end is drawn at 116, the dots at 145, 156 and 167, and the right end at 164.
    const std::int64_t a = (count * PageDotStep - 3) / 2;
    // Halved like Count: Current 4 marks the third dot. A value outside the row matches no i, and
    // all dots get the plain frame.
    const std::int64_t current = dots.Current / 2;
    sheet.DrawFrame(PageDotsLeftFrame, static_cast<std::int32_t>(131 - a), 2, FullScale, out);
    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::int32_t frame = i == current ? CurrentPageDotFrame : PageDotFrame;
        sheet.DrawFrame(frame, static_cast<std::int32_t>(i * PageDotStep - a + 160), 2, HalfScale, out);
    }
    sheet.DrawFrame(PageDotsRightFrame, static_cast<std::int32_t>(count * PageDotStep - a + 146), 2,
                    FullScale, out);
}

// --- Windows ---------------------------------------------------------------------------------------------

void FMenuBase::OpenWindow(std::int32_t n, std::int16_t x, std::int16_t y, std::int16_t width,
                           std::int16_t height, bool animate, bool zoomCamera, std::int32_t slot,
                           bool leftBar)
{
    if (!IsWindowIndex(n))
        return;
    // Windows 0 and 1 are set up by their owners; the others start from a fresh frame.
    if (n >= 2)
        ResetWindow(n);
    // Without animation the frame is built at its full size and shown at once, with no opening
    // recorded.
    if (!animate)
    {
        BuildWindowFrame(n, x, y, width, height, zoomCamera, slot, leftBar);
        return;
    }
    // Only the request is stored here. The first AnimateWindows step builds the frame, so a window
    // reset above stays invisible until then.
    FMenuWindowOpening& opening = WindowOpenings[static_cast<std::size_t>(n)];
    opening.X = x;
    opening.Y = y;
    opening.TargetWidth = static_cast<std::uint16_t>(width);
    opening.TargetHeight = static_cast<std::uint16_t>(height);
    opening.CurrentWidth = 0;
    opening.CurrentHeight = 0;
    opening.Slot = slot;
    opening.UseZoomCamera = zoomCamera;
    opening.HasLeftBar = leftBar;
    // Clears the mark of an earlier opening; AnimateWindows would otherwise skip this one.
    opening.Done = false;
    ShowLayer(OpeningLayerOf(n));
}

// Both layers must go. With the opening layer left on, the next AnimateWindows step of an
// unfinished opening would build the frame and show it again. The window's packets stay as they
// are.
void FMenuBase::CloseWindow(std::int32_t n) noexcept
{
    if (!IsWindowIndex(n))
        return;
    HideLayer(ShownLayerOf(n));
    HideLayer(OpeningLayerOf(n));
}

// Prepares what BuildWindowFrame does not: the edges' codes, palettes and pages, the background's
// code and shade, and the draw mode. A window built without this step or the same set-up by its
// owner lacks those values.
void FMenuBase::ResetWindow(std::int32_t n)
{
    if (!IsWindowIndex(n))
        return;
    FMenuWindow& window = Windows[static_cast<std::size_t>(n)];
    window = {};
    InitPrimitives(window.Corners);
    InitPrimitives(window.Edges);
    InitPrimitives(window.LeftBar);
    InitPrimitives(std::span<FGpuPacket>(&window.Background, 1));
    HideLayer(ShownLayerOf(n));
    HideLayer(OpeningLayerOf(n));
    window.Background.Code = BackgroundCode;
    SetPacketColour(window.Background, BackgroundShade, BackgroundShade, BackgroundShade);
    // The draw mode takes the page of frame 254, the top edge's frame. Without menu data or that
    // frame the page word is 0.
    window.DrawMode = MakeDrawModePacket(GetFrameWords(MenuData, WindowPageFrame).Texpage);
    for (std::size_t k = 0; k < window.Edges.size(); ++k)
    {
        const FFrameWords words = GetFrameWords(MenuData, EdgeFrames[k]);
        window.Edges[k].Code = EdgeCode;
        window.Edges[k].Clut = words.Clut;
        window.Edges[k].Texpage = words.Texpage;
    }
}

// Lays out a complete frame for the given rectangle; OpenWindow calls it once, and AnimateWindows
// calls it again at every growth step. The corner pieces are 16 pixels square and centred on the
// rectangle's corners, the edges are 16 pixels thick and centred on its sides, and the background
// fills exactly the rectangle.
void FMenuBase::BuildWindowFrame(std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, bool zoomCamera, std::int32_t slot, bool leftBar)
{
    if (!IsWindowIndex(n))
        return;
    FMenuWindow& window = Windows[static_cast<std::size_t>(n)];
    // Hidden while its parts change and shown again by the last line, once everything is in place.
    HideLayer(ShownLayerOf(n));
    const std::int64_t left = x;
    const std::int64_t top = y;
    const std::int64_t right = left + width;
    const std::int64_t bottom = top + height;

    SetSpanCorners(window.Background, left, right, top, bottom);

    // The corners come from the sheet's drawings; their own positions are replaced.
    ScratchList.clear();
    if (MenuData != nullptr)
        for (const std::int32_t frame : CornerFrames)
            MenuData->Sheet.DrawFrame(frame, 0, 0, FullScale, ScratchList);
    // The copy is limited by both lists: surplus parts are dropped, and with too few the remaining
    // corners keep their old packets. Packet k is paired with cornerPoints[k], so each corner
    // frame has to yield exactly one part.
    const std::size_t corners = std::min(ScratchList.size(), window.Corners.size());
    std::copy_n(ScratchList.begin(), corners, window.Corners.begin());
    // The order of the points also turns the pieces. Compared with the bottom-left corner, the top
    // ones list their lower points first and are flipped vertically, and the right ones list their
    // outer points first and are flipped horizontally.
    const std::array<std::array<FScreenPoint, 4>, 4> cornerPoints{{
        {{{left - 8, top + 8}, {left + 8, top + 8}, {left - 8, top - 8}, {left + 8, top - 8}}},
        {{{right + 8, top + 8}, {right - 8, top + 8}, {right + 8, top - 8}, {right - 8, top - 8}}},
        {{{left - 8, bottom - 8}, {left + 8, bottom - 8}, {left - 8, bottom + 8}, {left + 8, bottom + 8}}},
        {{{right + 8, bottom - 8},
          {right - 8, bottom - 8},
          {right + 8, bottom + 8},
          {right - 8, bottom + 8}}},
    }};
    for (std::size_t k = 0; k < corners; ++k)
    {
        FGpuPacket& corner = window.Corners[k];
        SetCorners(corner, cornerPoints[k]);
        MakeSemiTransparent(corner);
        SetPacketColour(corner, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    }

    // Each side is two halves that meet in the middle, stretched over a strip of the frame's texels.
    const std::int64_t e = (std::int64_t{width} - 16) / 2;
    // The 16 pixels taken off are the 8 that each corner piece covers at either end. For height
    // 100, j is 42: the halves run from top + 8 to top + 50 and on to top + 92, where the lower
    // corner begins.
    const std::int64_t j = (std::int64_t{height} - 16) / 2;
    struct FEdgeShape
    {
        // A to B is the span across and C to D the span down, in screen pixels; U0 to U1 and V0 to
        // V1 are the texels stretched over it.
        std::int64_t A, B, C, D;
        std::int32_t U0, U1, V0, V1;
    };
    // The order must match EdgeFrames, which gave each edge its page and palette: top, bottom,
    // left, right, two halves each. Top and bottom stretch 7 texels along their length, left and
    // right do the same downwards, and the 16 texels across the thickness are not scaled.
    const std::array<FEdgeShape, 8> edges{{
        {left + 8, left + 8 + e, top - 8, top + 8, 0, 7, 132, 148},
        {left + 8 + e, left + 8 + 2 * e, top - 8, top + 8, 0, 7, 132, 148},
        {left + 8, left + 8 + e, bottom - 8, bottom + 8, 8, 15, 132, 148},
        {left + 8 + e, left + 8 + 2 * e, bottom - 8, bottom + 8, 8, 15, 132, 148},
        {left - 8, left + 8, top + 8, top + 8 + j, 16, 32, 132, 139},
        {left - 8, left + 8, top + 8 + j, top + 8 + 2 * j, 16, 32, 132, 139},
        {right - 8, right + 8, top + 8, top + 8 + j, 16, 32, 140, 147},
        {right - 8, right + 8, top + 8 + j, top + 8 + 2 * j, 16, 32, 140, 147},
    }};
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        const FEdgeShape& shape = edges[k];
        FGpuPacket& edge = window.Edges[k];
        SetSpanCorners(edge, shape.A, shape.B, shape.C, shape.D);
        FMenuQuad::SetUvRect(edge, shape.U0, shape.V0, shape.U1 - shape.U0, shape.V1 - shape.V0);
        // An edge without a code (a window its owner has not set up) stays undrawn.
        if (edge.Code != 0)
            MakeSemiTransparent(edge);
        // Corners and edges come out neutral again, so a shade set by ShadeWindow is lost on them
        // when the frame is rebuilt, for example by the next growth step. The background keeps its
        // colour.
        SetPacketColour(edge, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    }

    if (leftBar)
    {
        ScratchList.clear();
        if (MenuData != nullptr)
        {
            const FSpriteSheet& sheet = MenuData->Sheet;
            sheet.DrawFrame(BarEndFrame, x, y, FullScale, ScratchList);
            sheet.DrawFrameEx(BarEndFrame, x, static_cast<std::int32_t>(bottom - 8), FullScale, false, true,
                              ScratchList);
            sheet.DrawFrame(BarMiddleFrame, x, static_cast<std::int32_t>(top + 8), FullScale, ScratchList);
        }
        // Limited like the corners, and with the same pairing: upper end, lower end, middle, one
        // part each.
        const std::size_t barCount = std::min(ScratchList.size(), window.LeftBar.size());
        std::copy_n(ScratchList.begin(), barCount, window.LeftBar.begin());
        // The lower end lists its bottom points first, which stands the end piece on its head. The
        // middle is stretched from top + 8 down to the bottom, over the rows of the lower end too.
        const std::array<std::array<FScreenPoint, 4>, 3> barPoints{{
            {{{left, top}, {left + 8, top}, {left, top + 8}, {left + 8, top + 8}}},
            {{{left, bottom}, {left + 8, bottom}, {left, bottom - 8}, {left + 8, bottom - 8}}},
            {{{left, top + 8}, {left + 8, top + 8}, {left, bottom}, {left + 8, bottom}}},
        }};
        for (std::size_t k = 0; k < barCount; ++k)
            SetCorners(window.LeftBar[k], barPoints[k]);
    }

    // Kept for SubmitWindows, which has no other source for the camera, the slot and the bar.
    window.UseZoomCamera = zoomCamera;
    window.Slot = slot;
    window.HasLeftBar = leftBar;
    ShowLayer(ShownLayerOf(n));
}

bool FMenuBase::IsWindowShown(std::int32_t n) const noexcept
{
    return IsWindowIndex(n) && IsLayerShown(ShownLayerOf(n));
}

// Shown and no longer growing. The opening layer stays on after the last step, so that layer alone
// does not mean the window still moves; Done decides it. A window built without animation normally
// has no opening layer and counts as open at once.
bool FMenuBase::IsWindowOpen(std::int32_t n) const noexcept
{
    if (!IsWindowShown(n))
        return false;
    return !IsLayerShown(OpeningLayerOf(n)) || WindowOpenings[static_cast<std::size_t>(n)].Done;
}

// Grows each unfinished opening by one step around its centre. A window at x 40 with target width
// 100 is 32, 64, 96 and then 100 wide, with its left side at 74, 58, 42 and 40.
void FMenuBase::AnimateWindows()
{
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(MenuWindowCount); ++n)
    {
        FMenuWindowOpening& opening = WindowOpenings[static_cast<std::size_t>(n)];
        if (!IsLayerShown(OpeningLayerOf(n)) || opening.Done)
            continue;
        const std::int32_t targetWidth = opening.TargetWidth;
        const std::int32_t targetHeight = opening.TargetHeight;
        const std::int32_t grownWidth = opening.CurrentWidth + WindowGrowStep;
        const std::int32_t grownHeight = opening.CurrentHeight + WindowGrowStep;
        const std::int32_t width = std::min(grownWidth, targetWidth);
        const std::int32_t height = std::min(grownHeight, targetHeight);
        // Both directions must have arrived. A low, wide window reaches its height first and keeps
        // it while the width goes on growing.
        opening.Done = grownHeight >= targetHeight && grownWidth >= targetWidth;
        opening.CurrentWidth = static_cast<std::uint16_t>(width);
        opening.CurrentHeight = static_cast<std::uint16_t>(height);
        // Centring uses the target size, not the size of the last step, so rounding does not add
        // up and the last step lands exactly on the requested position.
        BuildWindowFrame(n, opening.X + targetWidth / 2 - width / 2,
                         opening.Y + targetHeight / 2 - height / 2, width, height, opening.UseZoomCamera,
                         opening.Slot, opening.HasLeftBar);
    }
}

// Projects and queues every shown window again on each call, from the stored corners. All parts of
// a window go to the same slot, the background and the draw mode last.
void FMenuBase::SubmitWindows()
{
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(MenuWindowCount); ++n)
    {
        if (!IsLayerShown(ShownLayerOf(n)))
            continue;
        FMenuWindow& window = Windows[static_cast<std::size_t>(n)];
        const std::uint32_t base = WindowIdBase + WindowIdStride * static_cast<std::uint32_t>(n);
        const std::size_t slot = SlotOf(window.Slot);
        const bool zoom = window.UseZoomCamera;
        for (std::size_t k = 0; k < window.Corners.size(); ++k)
        {
            // The id depends only on the window and the part, so a part keeps it from one call to
            // the next, even while the window grows.
            window.Corners[k].InterpolationId = base + static_cast<std::uint32_t>(k);
            SubmitProjectedQuad(window.Corners[k], zoom, slot);
        }
        if (window.HasLeftBar)
            for (std::size_t k = 0; k < window.LeftBar.size(); ++k)
            {
                window.LeftBar[k].InterpolationId = base + BarIdOffset + static_cast<std::uint32_t>(k);
                SubmitProjectedQuad(window.LeftBar[k], zoom, slot);
            }
        for (std::size_t k = 0; k < window.Edges.size(); ++k)
        {
            window.Edges[k].InterpolationId = base + EdgeIdOffset + static_cast<std::uint32_t>(k);
            SubmitProjectedQuad(window.Edges[k], zoom, slot);
        }
        window.Background.InterpolationId = base + BackgroundIdOffset;
        SubmitProjectedQuad(window.Background, zoom, slot);
        // The draw mode has no corners, so it is appended without projection.
        AppendPrimitive(slot, window.DrawMode);
    }
}

void FMenuBase::ShadeWindow(std::int32_t n, std::int32_t mode) noexcept
{
    if (!IsWindowIndex(n))
        return;
    // Modes 1 and 3 are dark and every other mode is neutral. Unlike SetPacketShade, this leaves
    // the transparency of all parts unchanged.
    const std::uint8_t shade = mode == 1 || mode == 3 ? ShadeDark : ShadeNeutral;
    FMenuWindow& window = Windows[static_cast<std::size_t>(n)];
    const auto apply = [shade](FGpuPacket& packet)
    {
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~GpuCode::RawTexture);
        SetPacketColour(packet, shade, shade, shade);
    };
    for (FGpuPacket& packet : window.Corners)
        apply(packet);
    for (FGpuPacket& packet : window.Edges)
        apply(packet);
    for (FGpuPacket& packet : window.LeftBar)
        apply(packet);
    // This replaces the background's own shade of 104 in every mode, the neutral ones included;
    // ResetWindow sets it again.
    apply(window.Background);
}

// --- Quads and projection --------------------------------------------------------------------------------

void FMenuBase::SubmitProjectedQuad(FGpuPacket& packet, bool zoomCamera, std::size_t slot)
{
    // The packet records which camera was used. The choice here and the index below must agree:
    // Cameras[0] is the zoom camera and Cameras[1] the fixed one.
    packet.Space = zoomCamera ? MenuProjection::ZoomCamera : MenuProjection::FixedCamera;
    const FGeometryState& camera = Cameras[zoomCamera ? 0 : 1];
    for (std::size_t k = 0; k < packet.Vertices.size(); ++k)
    {
        const auto& corner = packet.CameraVertices[k];
        const FProjectedVertex projected = ProjectToScreen(camera, {corner[0], corner[1], corner[2]});
        // Only the screen positions are overwritten. The stored corners stay, so the same packet
        // can be projected again after the camera has moved.
        packet.Vertices[k].X = projected.ScreenX;
        packet.Vertices[k].Y = projected.ScreenY;
    }
    AppendPrimitive(slot, packet);
}

// The packets need their stored corners before this call, for example from SetPrimitiveCorners;
// positions held only in the vertices would be overwritten.
void FMenuBase::SubmitProjectedList(std::vector<FGpuPacket>& packets)
{
    for (FGpuPacket& packet : packets)
        SubmitProjectedQuad(packet, true, MenuGeneralSlot);
}

// --- Text ------------------------------------------------------------------------------------------------

std::int32_t FMenuBase::DrawMessageText(FMessageWindow& layout, FVramImage& image, FByteSpan text,
                                        std::int32_t plane)
{
    // DrawString and DrawTwoColumnList take the result as the width of the drawn text. Two texts
    // can share one image because each is drawn into its own plane.
    return layout.DrawText(TextContext, text, image, plane);
}

void FMenuBase::TextToGlyphs(std::span<const std::uint16_t> characters, FBytes& out) const
{
    out.clear();
    for (const std::uint16_t character : characters)
    {
        // Characters without a table entry of two bytes are left out, not replaced by a space as
        // in LayoutTextLine.
        const FByteSpan bytes = LookupCharacterBytes(Services.MessageTables, character);
        if (bytes.size() < 2)
            continue;
        // A first byte of 0 means that the character has a single code: the entry {0, 5} adds just
        // 5, and {1, 5} adds both bytes.
        if (bytes[0] != 0)
            out.push_back(bytes[0]);
        out.push_back(bytes[1]);
    }
    // The closing 0 is added for an empty input too, so the output is never empty.
    out.push_back(0);
}

std::int32_t FMenuBase::DrawCharacterCodes(FMessageWindow& layout, FVramImage& image,
                                           std::span<const std::uint16_t> codes, std::int32_t plane)
{
    // EncodedText is shared with LayoutTextLine and overwritten by each call, so its contents last
    // only until the next text is encoded.
    TextToGlyphs(codes, EncodedText);
    return DrawMessageText(layout, image, EncodedText, plane);
}

std::int32_t FMenuBase::LayoutTextLine(FMessageWindow& layout, FVramImage& image, std::string_view text,
                                       std::int32_t plane)
{
    static const FEncodedCharacter space = EncodeAsciiCharacter(' ');
    EncodedText.clear();
    for (const char character : text)
    {
        // An unknown character becomes a space, so the rest of the line is still drawn.
        FEncodedCharacter encoded = EncodeAsciiCharacter(character);
        if (!encoded.Valid)
            encoded = space;
        if (encoded.Prefix != 0)
            EncodedText.push_back(encoded.Prefix);
        EncodedText.push_back(encoded.Code);
    }
    EncodedText.push_back(0);
    return DrawMessageText(layout, image, EncodedText, plane);
}

// Finds a string's place in the small images: two strings share an image, one in each plane, and
// two images stand side by side in a row. Index 7 with row base 0 gives plane 1, u 128 and v 13.
// The row base counts strings, so adding 4 moves down one text line.
void FMenuBase::InitTextCell(FMenuTextCell& cell, std::int32_t index, std::int32_t rowBase) noexcept
{
    const std::int64_t i = index;
    cell.Plane = static_cast<std::uint8_t>(i & 1);
    const std::int32_t u = ((i / 2) & 1) != 0 ? 128 : 0;
    const std::int32_t v = LowByte((i + rowBase) / 4 * TextLineRows);
    SetCellPackets(cell, TextCellCode, MenuNeutralShade, TextCellPage,
                   static_cast<std::uint16_t>(TextPlanePalette | (i & 1)), u, v);
}

// The low seven bits of the flags are the plane number counted from 1, and bit 7 selects the
// bright look: 0x81 is bright in plane 0, 0x02 dim in plane 1.
void FMenuBase::InitTextCellShaded(FMenuTextCell& cell, std::int32_t index, std::int32_t rowBase,
                                   std::uint8_t flags) noexcept
{
    const bool bright = (flags & 0x80) != 0;
    const std::int32_t planeNumber = flags & 0x7F;
    cell.Plane = static_cast<std::uint8_t>(planeNumber - 1);
    const std::uint16_t palette = planeNumber == 1 ? TextPlanePalette : TextPlanePalette | 1u;
    const std::int64_t i = index;
    const std::int32_t u = (i & 1) != 0 ? 96 : 0;
    // Here the row base is a texel row, not a count of strings as in InitTextCell. Index 3 with
    // row base 78 gives u 96 and v 78 + 13 = 91.
    const std::int32_t v = LowByte(rowBase + i / 2 * TextLineRows);
    SetCellPackets(cell, bright ? TextCellCode : DimTextCellCode, bright ? MenuNeutralShade : DimTextShade,
                   bright ? ShadedTextCellPage : DimTextCellPage, palette, u, v);
}

void FMenuBase::DrawString(std::span<FMenuTextCell> cells, std::span<const std::uint8_t> numbers,
                           std::int32_t rowBase)
{
    // Works in pairs up to the shorter of the two lists, and a last cell without a partner is not
    // touched. Adding to i instead of subtracting from size() keeps the test right for empty
    // lists.
    for (std::size_t i = 0; i + 1 < cells.size() && i + 1 < numbers.size(); i += 2)
    {
        // The image is shared by every pair: a shorter text must not keep the tail of the one before.
        ClearImage(SmallTextImage);
        FMenuTextCell& first = cells[i];
        FMenuTextCell& second = cells[i + 1];
        first.Width = WidthByte(DrawMessageText(SmallLayout, SmallTextImage, MenuText(numbers[i]), 0));
        second.Width = WidthByte(DrawMessageText(SmallLayout, SmallTextImage, MenuText(numbers[i + 1]), 1));
        const auto pair = static_cast<std::int64_t>(i);
        // Must agree with InitTextCell, which computes where the cell reads its texels. The pair
        // starting at 2 goes to x 352, read at u 128; the pair starting at 4 goes back to x 320,
        // one line lower.
        const std::int16_t x = Wrap16(SmallImageX + SmallImageColumnStep * ((pair / 2) & 1));
        const std::int16_t y = Wrap16((pair + rowBase) / 4 * TextLineRows);
        for (FMenuTextCell* cell : {&first, &second})
        {
            cell->X = x;
            cell->Y = y;
            cell->ImageSize = SmallImageSize;
        }
        InitTextCell(first, static_cast<std::int32_t>(i), rowBase);
        InitTextCell(second, static_cast<std::int32_t>(i + 1), rowBase);
        SmallTextImage.X = static_cast<std::uint16_t>(first.X);
        SmallTextImage.Y = static_cast<std::uint16_t>(first.Y);
        // Uploaded once both planes are drawn, and before the next pass clears the shared image.
        UploadImage(SmallTextImage, MenuImageTag::TextLines);
    }
}

void FMenuBase::DrawTwoColumnList(std::span<FMenuTextCell> cells, std::int32_t first, std::int32_t x,
                                  std::int32_t y, std::string_view override)
{
    // With no cell there is no image row to write (the image is not placed yet).
    if (cells.empty())
        return;
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const auto index = static_cast<std::int64_t>(i);
        const std::int32_t row =
            static_cast<std::int32_t>(Wrap16(WideImageFirstRow + TextLineRows * (index / 2)));
        // An even cell begins a new image, so the finished one is uploaded first; the last image
        // is uploaded after the loop. Cells 0 and 1 share row 78, cells 2 and 3 row 91.
        if (i % 2 == 0)
        {
            if (i > 0)
                UploadImage(WideTextImage, MenuImageTag::TextLines);
            ClearImage(WideTextImage);
            WideTextImage.X = static_cast<std::uint16_t>(WideImageX);
            WideTextImage.Y = static_cast<std::uint16_t>(row);
        }
        FMenuTextCell& cell = cells[i];
        // The given text can replace only the second line of the list; a list of one cell ignores
        // it.
        if (i == 1 && !override.empty())
            cell.Width = WidthByte(LayoutTextLine(WideLayout, WideTextImage, override, 1));
        else
        {
            // Message numbers are bytes: the lines after message 255 are messages 0, 1, ...
            const std::uint32_t number =
                (static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(i)) & 0xFFu;
            cell.Width = WidthByte(DrawMessageText(WideLayout, WideTextImage, MenuText(number),
                                                   static_cast<std::int32_t>(i % 2)));
        }
        InitTextCell(cell, static_cast<std::int32_t>(i), 0);
        // The list's top is rounded down to a multiple of 16: y 37 places the first line at 32 and
        // the third at 64.
        const std::int64_t top = (std::int64_t{y} & 0xFFF0) + ListRowStep * index;
        SetRectCorners(cell.A, x, static_cast<std::int32_t>(Wrap16(top)), cell.Width, TextLineRows);
        // The corners set just before survive the swap. The texture rectangle would not, so it is
        // set afterwards.
        cell.SyncBuffer(*this);
        // Replaces the rectangle from InitTextCell, which is meant for the small images. For cell
        // 2 that was u 128, v 0, while its wide image is at u 0, v 91.
        FMenuQuad::SetUvRect(cell.A, 0, row, cell.Width, TextLineRows);
    }
    UploadImage(WideTextImage, MenuImageTag::TextLines);
}

FByteSpan FMenuBase::MenuText(std::uint32_t number) const noexcept
{
    // Numbers above the largest signed 32-bit value are refused before the cast below, which would
    // make them negative.
    if (MenuData == nullptr || !MenuData->MenuTexts || number > 0x7FFFFFFFu)
        return {};
    return MenuData->MenuTexts->GetMessage(static_cast<std::int32_t>(number));
}

} // namespace Varnoth
