// The event message window as the HUD shows it: the rules' window's lines drawn into a two-plane text
// image and shown as one or two textured rectangles each, with the pad-button glyphs placed over them;
// the page cursor and the speaker's portrait.
//
// The text image holds two lines, the even line in plane 0 and the odd one in plane 1; the pair of lines
// 2k and 2k + 1 goes to video memory at (896, 256 + 13 k). A line's first 256 pixels are read through the
// texture page at x 896, the rest through the one at x 960, so a line shows as one rectangle, or two when
// it is wider than 256 pixels. Only what an update typed is drawn into the image: each glyph overwrites its
// own cell in its plane, and the rectangles show no more of a line than it has typed.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/text/MessageLog.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

// The text image: at (896, 256), three words wider than the window's line width, one line of text high.
constexpr std::uint16_t TextImageX = 896;
constexpr std::int32_t TextImageY = 256;
constexpr std::int32_t TextImageExtraWords = 3;
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t LineSpacing = 14;
// The pixels of a line one rectangle shows: one 4-bit texture page.
constexpr std::int32_t HalfWidth = 256;
// A textured rectangle with raw texture; its page is the last draw mode's.
constexpr std::uint8_t TextRectangleCode = 0x65;
constexpr std::uint32_t DrawModeWord = 0xE1000000u;

// The page cursor: frames 224 on; style 2 turns the arrow a quarter into an 11 x 8 quad.
constexpr std::int32_t FirstCursorFrame = 224;
constexpr std::int32_t FullScale = 4096;
constexpr std::uint8_t TurnedCursorStyle = 2;
constexpr std::int32_t TurnedCursorWidth = 11;
constexpr std::int32_t TurnedCursorHeight = 8;

// The portrait: its palette at (0, 464), its 8-bit picture at (960, 256), shown 64 x 64 four pixels in
// from the place the event gives.
constexpr std::uint16_t PortraitClutX = 0;
constexpr std::uint16_t PortraitClutY = 464;
constexpr std::uint16_t PortraitX = 960;
constexpr std::uint16_t PortraitY = 256;
constexpr std::uint16_t PortraitClutWord = 0x7400;
constexpr std::uint16_t PortraitTexpage = 0x9F;
constexpr std::int32_t PortraitInset = 4;
constexpr std::int32_t PortraitSize = 64;

// The battle's window in the message log.
constexpr std::uint16_t EventLogSource = MessageLogSourceId(MessageLogBattleKind, 0);

// A line's x counts pixels with a proportional font, else units of 4 pixels.
std::int32_t WidthUnit(const FMessageContext& context) noexcept
{
    return context.Proportional() ? 1 : 4;
}

// The text image's width in words for the window, or 0 for a window whose width no image fits.
std::int32_t TextImageWords(const FMessageWindow& window) noexcept
{
    const std::int32_t width = window.Width;
    return width >= 1 && width <= FMessageWindow::MaxWidth ? width + TextImageExtraWords : 0;
}

// The line index of the line the window types on (0 for a cursor outside its ring).
std::uint8_t CurrentLineId(const FMessageWindow& window) noexcept
{
    const std::int32_t current = window.CurrentLine;
    return current >= 0 && static_cast<std::size_t>(current) < window.Lines.size()
               ? window.Lines[static_cast<std::size_t>(current)].LineId
               : 0;
}

FGpuPacket DrawModePacket(std::uint16_t texpage) noexcept
{
    FGpuPacket packet;
    packet.Code = HudDrawModeCode;
    packet.DrawMode = DrawModeWord | texpage;
    return packet;
}

} // namespace

void FBattleHudState::OpenEventTextArea()
{
    const FMessageWindow* window = Rules != nullptr ? HudInputs::EventWindow(*Rules) : nullptr;
    const std::int32_t words = window != nullptr ? TextImageWords(*window) : 0;
    if (Rules == nullptr || !HudInputs::IsEventTextActive(*Rules) || words == 0)
    {
        Fault = HudFault::EventTextArea;
        return;
    }
    Event.OriginX = Wrap16(HudInputs::EventTextX(*Rules));
    Event.OriginY = Wrap16(HudInputs::EventTextY(*Rules));
    Event.Text = MakeBlankHudImage(words);
    Event.Text.X = TextImageX;
    Event.Text.Y = TextImageY;
    Event.Text.Tag = HudUploadTag::Text;
}

void FBattleHudState::ShowEventCursor()
{
    if (Rules == nullptr)
        return;
    FHudSpriteList<20>& cursor = Menu.Cursor;
    cursor.Count = 0;
    const std::int32_t parts =
        AppendSheetFrame(Add32(FirstCursorFrame, HudInputs::EventCursorFrame(*Rules)), cursor.Ref(), 0,
                         HudInputs::EventCursorX(*Rules), HudInputs::EventCursorY(*Rules), FullScale);
    if (parts > 0)
    {
        std::array<FGpuVertex, 4>& v = cursor.Entries[0][Parity].Vertices;
        if (HudInputs::EventCursorStyle(*Rules) == TurnedCursorStyle)
        {
            // The arrow turned a quarter: the quad's corners from its first one, every v one texel up.
            const std::int32_t x0 = v[0].X;
            const std::int32_t y0 = v[0].Y;
            const std::array<std::int32_t, 4> xs{x0 + TurnedCursorWidth, x0 + TurnedCursorWidth, x0, x0};
            const std::array<std::int32_t, 4> ys{y0, y0 + TurnedCursorHeight, y0, y0 + TurnedCursorHeight};
            for (std::size_t corner = 0; corner < v.size(); ++corner)
            {
                v[corner].X = Wrap16(xs[corner]);
                v[corner].Y = Wrap16(ys[corner]);
                v[corner].V = static_cast<std::uint8_t>(v[corner].V - 1);
            }
        }
        else
        {
            std::swap(v[1].X, v[2].X);
            std::swap(v[1].Y, v[2].Y);
        }
    }
    cursor.Parity = Parity;
    cursor.Shown = 1;
}

void FBattleHudState::DrawEventMessageWindow()
{
    if (Rules == nullptr)
        return;
    if (HudInputs::IsEventPortraitShown(*Rules))
        PushPrimitive(Event.Portrait[Event.PortraitParity], 0);
    FMessageWindow* window = HudInputs::EventWindow(*Rules);
    if (!HudInputs::IsEventTextStarted(*Rules) || !HudInputs::IsEventTextActive(*Rules) || window == nullptr)
        return;

    window->Update(TextContext);
    if (Text.Log != nullptr)
        Text.Log->Capture(EventLogSource, *window);
    if ((window->Flags & WindowShown) == 0)
        return;
    // The image made by command 39 must still be the window's: a window re-made with another width since
    // (or never given an image) is refused rather than drawn into an image of another shape.
    const std::int32_t words = TextImageWords(*window);
    if (words == 0 || Event.Text.Width != words || Event.Text.Height != TextRows ||
        Event.Text.Units.size() != static_cast<std::size_t>(words) * TextRows)
    {
        Fault = HudFault::EventTextArea;
        return;
    }

    // Pushed front-most first: after the list's reversal the page at x 896 is set, the first halves draw,
    // then the page at x 960 and the second halves.
    Event.StepFirstPacket = Output != nullptr ? Output->Packets.size() : 0;
    AppendEventWindowLines(1);
    PushPrimitive(DrawModePacket(HudTextArea::Second), 0);
    AppendEventWindowLines(0);
    if (!window->NewRuns.empty())
        DrawTextWithColourRuns();
    PushPrimitive(DrawModePacket(HudTextArea::First), 0);
}

void FBattleHudState::AppendEventWindowLines(std::int32_t pass)
{
    const FMessageWindow* window = Rules != nullptr ? HudInputs::EventWindow(*Rules) : nullptr;
    if (window == nullptr || Output == nullptr)
        return;
    const bool second = pass != 0;
    const std::int32_t offset = second ? HalfWidth : 0;
    const std::int32_t unit = WidthUnit(TextContext);
    const std::size_t lines =
        std::min(static_cast<std::size_t>(std::max<std::int32_t>(window->ShownLineCount, 0)),
                 window->ShownLines.size());

    for (std::size_t i = 0; i < lines; ++i)
    {
        const FMessageLine& line = window->ShownLines[i];
        const std::int32_t c = std::int32_t{line.X} * unit - offset;
        if (c <= 0)
            continue;
        const std::int32_t width = second ? c : std::min(c, HalfWidth);
        const auto index = static_cast<std::int32_t>(i);

        FGpuPacket packet = NeutralHudPacket();
        packet.Code = TextRectangleCode;
        FGpuVertex& corner = packet.Vertices[0];
        corner.X = Wrap16(Add32(Event.OriginX, offset));
        corner.Y = Wrap16(Add32(Event.OriginY, Mul32(LineSpacing, index)));
        corner.U = 0;
        corner.V = static_cast<std::uint8_t>(TextRows * (line.LineId / 2));
        packet.Clut = (line.LineId & 1) == 0 ? ClutA : ClutB;
        packet.RectWidth = Wrap16(width);
        packet.RectHeight = TextRows;
        const auto entry = static_cast<std::int32_t>(Output->Packets.size());
        PushPrimitive(packet, 0);

        const std::size_t placed = Output->Buttons.size();
        LayoutLineWithButtons(Event.Buttons, *window, index, offset, width, TextContext.Font, entry,
                              Output->Buttons);
        if (second || placed == Output->Buttons.size())
            continue;
        // The first half's button glyphs name the line's second half too, when the step pushed one.
        const std::int16_t secondX = Wrap16(Add32(corner.X, HalfWidth));
        const std::vector<FGpuPacket>& packets = Output->Packets;
        for (std::size_t k = std::min(Event.StepFirstPacket, packets.size()); k < packets.size(); ++k)
        {
            const FGpuPacket& other = packets[k];
            if (other.Code != TextRectangleCode || other.Vertices[0].X != secondX ||
                other.Vertices[0].Y != corner.Y)
                continue;
            for (std::size_t b = placed; b < Output->Buttons.size(); ++b)
                Output->Buttons[b].SecondEntry = static_cast<std::int32_t>(k) + 1;
            break;
        }
    }
}

void FBattleHudState::DrawTextWithColourRuns()
{
    const FMessageWindow* window = Rules != nullptr ? HudInputs::EventWindow(*Rules) : nullptr;
    FVramImage& image = Event.Text;
    if (window == nullptr || image.Width <= 0)
        return;
    const auto stride = static_cast<std::uint32_t>(image.Width);
    const std::uint8_t current = CurrentLineId(*window);
    const auto upload = [&](std::uint8_t lineId)
    {
        image.Y = static_cast<std::uint16_t>(TextImageY + TextRows * (lineId / 2));
        UploadImage(image, HudUploadTag::Text);
    };

    const std::vector<FTypedGlyph>& glyphs = window->NewGlyphs;
    for (const FTypedRun& run : window->NewRuns)
    {
        // A run of -1 glyphs takes them to the end.
        const std::size_t first = std::min(static_cast<std::size_t>(std::max(run.First, 0)), glyphs.size());
        const std::size_t end =
            run.Count < 0 ? glyphs.size()
                          : first + std::min(static_cast<std::size_t>(run.Count), glyphs.size() - first);
        const int layer = run.LineId & 1;
        for (std::size_t g = first; g < end; ++g)
            DrawGlyphToVram(TextContext.Font, glyphs[g].Code().FontValue(), image.Units, stride, glyphs[g].X,
                            layer, glyphs[g].Order);
        if (run.LineId != current)
            upload(run.LineId);
    }
    upload(current);
}

void FBattleHudState::ShowPortraitPicture(const FTimImage& picture, bool flip, std::int32_t x, std::int32_t y,
                                          std::int32_t width)
{
    if (picture.Clut)
    {
        FVramImage clut = *picture.Clut;
        clut.X = PortraitClutX;
        clut.Y = PortraitClutY;
        clut.Tag = HudUploadTag::Portrait;
        UploadImage(clut, HudUploadTag::Portrait);
    }
    FVramImage image = picture.Picture;
    image.X = PortraitX;
    image.Y = PortraitY;
    image.Tag = HudUploadTag::Portrait;
    UploadImage(image, HudUploadTag::Portrait);

    FGpuPacket& packet = Event.Portrait[Parity];
    packet = NeutralHudPacket();
    packet.Code = HudQuadCode;
    packet.Clut = PortraitClutWord;
    packet.Texpage = PortraitTexpage;
    const std::int32_t top = Add32(y, PortraitInset);
    const std::int32_t bottom = Add32(y, PortraitInset + PortraitSize);
    if (flip)
    {
        // Mirrored: from the right edge leftwards, the texels 0 to 63.
        const std::int32_t right = Add32(x, width);
        SetHudQuad(packet, Sub32(right, PortraitInset), top, Sub32(right, PortraitInset + PortraitSize),
                   bottom, 0, 0, PortraitSize - 1, PortraitSize);
    }
    else
        SetHudQuad(packet, Add32(x, PortraitInset), top, Add32(x, PortraitInset + PortraitSize), bottom, 0, 0,
                   PortraitSize, PortraitSize);
    Event.PortraitParity = Parity;
}

} // namespace Varnoth
