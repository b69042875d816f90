// The main Menu's small dialogue flows: the three-line message box, the yes-or-no wait, the question of
// one or two rounds and the two-way choice with a description under each option.

#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace Varnoth
{

namespace
{

// The message box: window 2, its three lines from (132, 160), 16 pixels apart.
constexpr std::int32_t MessageBoxWindow = 2;
constexpr std::int16_t MessageBoxX = 122;
constexpr std::int16_t MessageBoxY = 150;
constexpr std::int16_t MessageBoxWidth = 188;
constexpr std::int16_t MessageBoxHeight = 64;
constexpr std::int32_t MessageTextX = 132;
constexpr std::int32_t MessageTextY = 160;

// The two-way choice's window.
constexpr std::int16_t ChoiceWindowX = 24;
constexpr std::int16_t ChoiceWindowY = 52;
constexpr std::int16_t ChoiceWindowWidth = 272;
constexpr std::int16_t ChoiceWindowHeight = 120;

// The dialogue windows grow open through the zoom camera into the general slot, without a left bar.
constexpr bool DialogueAnimated = true;
constexpr bool DialogueZoomCamera = true;
constexpr bool DialogueLeftBar = false;

// The Options screen's windows, whose texts ClearWindowText empties too.
constexpr std::int32_t OptionsRowsWindowNumber = 3;
constexpr std::int32_t OptionsHelpWindowNumber = 4;

// The layer that lets the frame step draw the marker lists, and the lists of the two answers.
constexpr std::size_t MarkerLayer = 47;
constexpr std::size_t LeftMarker = 2;
constexpr std::size_t RightMarker = 3;

// The Save/Load screen's state while a yes/no wait runs inside a command.
constexpr std::uint8_t SaveLoadAnswering = 2;

// A yes/no wait without a question stands for at most this many frames less one.
constexpr std::int32_t MessageStandFrames = 180;

// The two-way choice's six text lines (question, left option, right option, three description lines)
// each have an image of their own: 64 units (256 pixels) by 13 rows at x 448 of the VRAM, one below the
// other from row 0, drawn on bit pair 0. That is texture page 7, away from the text cells' images at
// x 320-447.
constexpr std::uint16_t ChoiceImageX = 448;
constexpr std::int16_t ChoiceImageUnits = 64;
constexpr std::int16_t ChoiceLineHeight = 13;
constexpr std::uint16_t ChoiceTexturePage = ChoiceImageX / 64;
constexpr std::uint16_t ChoicePlanePalette = 0x7440; // the palette at (0, 465) that shows bit pair 0
constexpr std::int32_t ChoicePlane = 0;
constexpr std::uint8_t ChoiceTextCode = 0x2C;
// Lines break past 240 pixels, so that a line stays inside its image and the window.
constexpr std::int32_t ChoiceLayoutWidth = 60;

// Where each of the six lines is drawn; the description lines are the highlighted option's.
struct FChoiceLinePlace
{
    std::int32_t X;
    std::int32_t Y;
};
constexpr std::array<FChoiceLinePlace, 6> ChoiceLinePlaces{
    {{40, 64}, {60, 92}, {196, 92}, {40, 120}, {40, 134}, {40, 148}}};
constexpr std::size_t ChoiceQuestion = 0;
constexpr std::size_t ChoiceLeft = 1;
constexpr std::size_t ChoiceRight = 2;
constexpr std::size_t ChoiceFirstDescription = 3;
constexpr std::size_t ChoiceDescriptionLines = 3;

// The answers' cursor: sheet frame 264 at half scale, right of each option's text.
constexpr std::int32_t ChoiceCursorFrame = 264;
constexpr std::int32_t ChoiceCursorScale = 2048;
constexpr std::int32_t ChoiceLeftCursorX = 63;
constexpr std::int32_t ChoiceRightCursorX = 199;
constexpr std::int32_t ChoiceCursorY = 100;

} // namespace

FMenuTask FMainMenu::StartMessage(std::uint8_t message)
{
    OpenWindow(MessageBoxWindow, MessageBoxX, MessageBoxY, MessageBoxWidth, MessageBoxHeight,
               DialogueAnimated, DialogueZoomCamera, static_cast<std::int32_t>(MenuGeneralSlot),
               DialogueLeftBar);
    while (!IsWindowOpen(MessageBoxWindow))
        co_await AwaitMenuFrame(*this);
    DrawTwoColumnList(MessageCells, message, MessageTextX, MessageTextY);
    MessageShown = 1;
    co_await AwaitMenuFrame(*this);
    co_await AwaitMenuFrame(*this);
}

TMenuTask<std::uint8_t> FMainMenu::RunYesNo(std::uint8_t ask)
{
    if (InCommand != 0)
        SaveLoadScreen.State = SaveLoadAnswering;
    AnswerCancelled = 0;
    std::uint8_t answer = 0;
    if (ask != 0)
    {
        // The markers lit at the start are the caller's.
        for (bool answering = true; answering;)
        {
            co_await AwaitMenuFrame(*this);
            switch (InputCode)
            {
            case MenuInput::Right:
                answer = 0;
                MarkerShown[RightMarker] = 1;
                MarkerShown[LeftMarker] = 0;
                break;
            case MenuInput::Left:
                answer = 1;
                MarkerShown[LeftMarker] = 1;
                MarkerShown[RightMarker] = 0;
                break;
            case MenuInput::Confirm:
                answering = false;
                break;
            case MenuInput::Back:
                answer = 0;
                AnswerCancelled = 1;
                answering = false;
                break;
            default:
                break;
            }
        }
    }
    else
    {
        // The message stands until a button is pressed, the frame's input when the wait starts included.
        MarkerShown[LeftMarker] = 0;
        MarkerShown[RightMarker] = 0;
        for (std::int32_t left = MessageStandFrames; InputCode == MenuInput::None && --left > 0;)
            co_await AwaitMenuFrame(*this);
    }
    MarkerShown[LeftMarker] = 0;
    MarkerShown[RightMarker] = 0;
    SaveLoadScreen.State = 0;
    co_return answer;
}

FMenuTask FMainMenu::StartCloseMessage()
{
    if (IsWindowShown(MessageBoxWindow))
    {
        CloseWindow(MessageBoxWindow);
        MessageShown = 0;
    }
    co_await AwaitMenuFrame(*this);
}

TMenuTask<std::uint8_t> FMainMenu::StartQuestion(std::uint8_t first, std::uint8_t second, std::uint8_t ask)
{
    co_await StartMessage(first);
    MarkerShown[RightMarker] = 1;
    const std::uint8_t firstAnswer = co_await RunYesNo(ask);
    co_await StartCloseMessage();
    if (second == 255 || firstAnswer == 0)
        co_return firstAnswer;
    co_await StartMessage(second);
    MarkerShown[RightMarker] = 1;
    const std::uint8_t secondAnswer = co_await RunYesNo(ask);
    co_await StartCloseMessage();
    co_return secondAnswer;
}

TMenuTask<std::uint8_t> FMainMenu::StartTwoWayChoice(FTwoWayChoiceTexts texts, std::uint8_t cancelAllowed,
                                                     std::uint8_t alternativeAllowed)
{
    StartOpeningZoom();
    while (ZoomState != 0)
        co_await AwaitMenuFrame(*this);
    SetUpCursors(0);
    OpenWindow(MessageBoxWindow, ChoiceWindowX, ChoiceWindowY, ChoiceWindowWidth, ChoiceWindowHeight,
               DialogueAnimated, DialogueZoomCamera, static_cast<std::int32_t>(MenuGeneralSlot),
               DialogueLeftBar);
    while (!IsWindowOpen(MessageBoxWindow))
        co_await AwaitMenuFrame(*this);
    std::uint8_t choice = TwoWayChoice::Right;
    DrawTwoWayChoice(texts, choice);
    TwoWayChoiceShown = 1;
    bool cancelled = false;
    bool alternative = false;
    for (bool choosing = true; choosing;)
    {
        co_await AwaitMenuFrame(*this);
        std::uint8_t chosen = choice;
        switch (InputCode)
        {
        case MenuInput::Left:
            chosen = TwoWayChoice::Left;
            break;
        case MenuInput::Right:
            chosen = TwoWayChoice::Right;
            break;
        case MenuInput::Confirm:
            choosing = false;
            break;
        case MenuInput::Back:
            if (cancelAllowed != 0)
            {
                cancelled = true;
                choosing = false;
            }
            break;
        case MenuInput::Triangle:
            if (alternativeAllowed != 0)
            {
                alternative = true;
                choosing = false;
            }
            break;
        default:
            break;
        }
        if (chosen != choice)
        {
            choice = chosen;
            DrawTwoWayChoice(texts, choice);
        }
    }
    TwoWayChoiceShown = 0;
    MarkerShown[LeftMarker] = 0;
    MarkerShown[RightMarker] = 0;
    HideLayer(MarkerLayer);
    ClearWindowText(MessageBoxWindow);
    co_await AwaitMenuFrame(*this);
    if (cancelled)
        co_return TwoWayChoice::Cancelled;
    if (alternative)
        co_return TwoWayChoice::Alternative;
    co_return choice;
}

void FMainMenu::DrawTwoWayChoice(const FTwoWayChoiceTexts& texts, std::int32_t option)
{
    const bool left = option == 0;
    const std::size_t firstDescription =
        left ? ChoiceFirstDescription : ChoiceFirstDescription + ChoiceDescriptionLines;
    const std::array<std::string_view, 6> lines{
        texts.Texts[ChoiceQuestion],   texts.Texts[ChoiceLeft],           texts.Texts[ChoiceRight],
        texts.Texts[firstDescription], texts.Texts[firstDescription + 1], texts.Texts[firstDescription + 2]};
    FMessageWindow layout{ChoiceLayoutWidth, 1};
    FVramImage image;
    image.X = ChoiceImageX;
    image.Width = ChoiceImageUnits;
    image.Height = ChoiceLineHeight;
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        // Each line's image is drawn afresh, so that a shorter text leaves nothing of a longer one.
        image.Y = static_cast<std::uint16_t>(k * static_cast<std::size_t>(ChoiceLineHeight));
        image.Units.assign(static_cast<std::size_t>(ChoiceImageUnits) * ChoiceLineHeight, 0);
        const std::int32_t drawn =
            lines[k].empty() ? 0 : LayoutTextLine(layout, image, lines[k], ChoicePlane);
        UploadImage(image, MenuImageTag::TextLines);
        // The texture coordinates are bytes: the width stays below the page's 256 pixels.
        const std::int32_t width = std::clamp<std::int32_t>(drawn, 0, 255);

        FMenuTextCell& cell = TwoWayChoiceCells[k];
        cell.SyncBuffer(*this);
        FGpuPacket& packet = cell.A;
        packet.Code = width > 0 ? ChoiceTextCode : 0;
        SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
        packet.Texpage = ChoiceTexturePage;
        packet.Clut = ChoicePlanePalette;
        FMenuQuad::SetUvRect(packet, 0, image.Y, width, ChoiceLineHeight);
        SetRectCorners(packet, ChoiceLinePlaces[k].X, ChoiceLinePlaces[k].Y, width, ChoiceLineHeight);
        cell.CopyFrontToBack();
        cell.X = static_cast<std::int16_t>(image.X);
        cell.Y = static_cast<std::int16_t>(image.Y);
        cell.ImageSize = static_cast<std::uint32_t>(ChoiceImageUnits) |
                         (static_cast<std::uint32_t>(ChoiceLineHeight) << 16);
        cell.Plane = static_cast<std::uint8_t>(ChoicePlane);
        cell.Width = static_cast<std::uint8_t>(width);
    }

    const std::int32_t leftWidth = TwoWayChoiceCells[ChoiceLeft].Width;
    const std::int32_t rightWidth = TwoWayChoiceCells[ChoiceRight].Width;
    MarkerLists[LeftMarker].clear();
    MarkerLists[RightMarker].clear();
    if (MenuData != nullptr)
    {
        MenuData->Sheet.DrawFrame(ChoiceCursorFrame, leftWidth + ChoiceLeftCursorX, ChoiceCursorY,
                                  ChoiceCursorScale, MarkerLists[LeftMarker]);
        MenuData->Sheet.DrawFrame(ChoiceCursorFrame, rightWidth + ChoiceRightCursorX, ChoiceCursorY,
                                  ChoiceCursorScale, MarkerLists[RightMarker]);
    }
    MarkerShown[LeftMarker] = left ? 1 : 0;
    MarkerShown[RightMarker] = option == 1 ? 1 : 0;
}

void FMainMenu::ClearWindowText(std::int32_t n) noexcept
{
    switch (n)
    {
    case MessageBoxWindow:
        MessageShown = 0;
        TwoWayChoiceShown = 0;
        break;
    case OptionsRowsWindowNumber:
        OptionsDrawing.RowShown.fill(0);
        break;
    case OptionsHelpWindowNumber:
        for (FMenuTextCell& cell : OptionsDrawing.HelpCells)
        {
            cell.A.Code = 0;
            cell.B.Code = 0;
        }
        break;
    default:
        break;
    }
}

} // namespace Varnoth
