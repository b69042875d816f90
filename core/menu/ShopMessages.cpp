// The shops' small dialogue flows: the three-line message in window 4, the Yes/No answer with the answer
// pointers, the closing of the message, the switching off of the pointers and the question that chains
// message, answer and closing.

#include "core/menu/ShopMenuBase.h"

#include "core/menu/MenuData.h"

#include <cstddef>
#include <cstdint>

namespace Varnoth
{

namespace
{

// The message: window 4 at (66, 70), 64 high, its three lines from (80, 80), 16 pixels apart.
constexpr std::int32_t MessageWindow = 4;
constexpr std::int16_t MessageWindowX = 66;
constexpr std::int16_t MessageWindowY = 70;
constexpr std::int16_t MessageWindowHeight = 64;
constexpr std::int32_t MessageTextX = 80;
constexpr std::int32_t MessageTextY = 80;

// The message window grows open through the zoom camera into the general slot, without a left bar.
constexpr bool MessageAnimated = true;
constexpr bool MessageZoomCamera = true;
constexpr bool MessageLeftBar = false;

// The answer pointers: sheet frame 264 at half size. Pointer 2 marks Yes, pointer 3 No.
constexpr std::int32_t AnswerPointerFrame = 264;
constexpr std::int32_t AnswerPointerScale = 2048;
constexpr std::size_t YesPointer = 2;
constexpr std::size_t NoPointer = 3;

// A message without a question stands for this many checks of the input, one frame apart.
constexpr std::int32_t MessageStandChecks = 60;

// The window's width as the window code takes it: a width past the 16-bit range stands at its largest.
std::int16_t MessageWindowWidth(std::int32_t width) noexcept
{
    if (width < 0)
        return 0;
    if (width > 0x7FFF)
        return 0x7FFF;
    return static_cast<std::int16_t>(width);
}

} // namespace

void FShopMenuBase::DrawAnswerPointers()
{
    AnswerPointersOn = true;
    AnswerPointerShown.fill(false);
    for (std::size_t k = 0; k < AnswerPointers.size(); ++k)
    {
        std::vector<FGpuPacket>& list = AnswerPointers[k];
        list.clear();
        // The shop's tables may give fewer than four places: a pointer without one stays empty.
        if (MenuData == nullptr || k >= AnswerPointerX.size() || k >= AnswerPointerY.size())
            continue;
        MenuData->Sheet.DrawFrame(AnswerPointerFrame, AnswerPointerX[k], AnswerPointerY[k],
                                  AnswerPointerScale, list);
    }
}

FMenuTask FShopMenuBase::StartMessage(std::uint8_t message)
{
    OpenWindow(MessageWindow, MessageWindowX, MessageWindowY, MessageWindowWidth(MessageWidth),
               MessageWindowHeight, MessageAnimated, MessageZoomCamera,
               static_cast<std::int32_t>(MenuGeneralSlot), MessageLeftBar);
    while (!WindowOpenings[static_cast<std::size_t>(MessageWindow)].Done)
        co_await AwaitMenuFrame(*this);
    DrawTwoColumnList(MessageCells, message, MessageTextX, MessageTextY);
    MessageShown = true;
    // A total drawn for this question comes up with its message.
    if (CostState == ShopCostState::Drawn)
        CostState = ShopCostState::Shown;
    co_await AwaitMenuFrame(*this);
    co_await AwaitMenuFrame(*this);
}

TMenuTask<bool> FShopMenuBase::StartYesNo(std::uint8_t ask, std::uint8_t pointers)
{
    bool answer = false;
    std::int32_t checksLeft = MessageStandChecks;
    for (bool running = true; running;)
    {
        if (ask == 0)
        {
            // Only a message: any input ends it, the input of the frame the wait starts in included.
            AnswerPointerShown[YesPointer] = false;
            AnswerPointerShown[NoPointer] = false;
            if (InputCode != MenuInput::None)
                break;
            if (checksLeft-- == 1)
                break;
        }
        co_await AwaitMenuFrame(*this);
        switch (InputCode)
        {
        case MenuInput::Right:
            if (pointers != 0)
            {
                AnswerPointerShown[YesPointer] = false;
                AnswerPointerShown[NoPointer] = true;
                answer = false;
            }
            break;
        case MenuInput::Left:
            if (pointers != 0)
            {
                AnswerPointerShown[YesPointer] = true;
                AnswerPointerShown[NoPointer] = false;
                answer = true;
            }
            break;
        case MenuInput::Confirm:
            PlaySound(MenuSound::Confirm);
            running = false;
            break;
        case MenuInput::Back:
            answer = false;
            running = false;
            break;
        default:
            break;
        }
    }
    AnswerPointerShown[YesPointer] = false;
    AnswerPointerShown[NoPointer] = false;
    co_return answer;
}

FMenuTask FShopMenuBase::StartCloseMessage()
{
    if (IsWindowShown(MessageWindow))
    {
        CloseWindow(MessageWindow);
        MessageShown = false;
    }
    CostState = ShopCostState::Hidden;
    co_await AwaitMenuFrame(*this);
}

FMenuTask FShopMenuBase::StartHidePointers()
{
    AnswerPointersOn = false;
    co_await AwaitMenuFrame(*this);
}

TMenuTask<bool> FShopMenuBase::StartQuestion(std::uint8_t message)
{
    co_await StartMessage(message);
    // The answer starts as No.
    AnswerPointerShown[NoPointer] = true;
    const bool answer = co_await StartYesNo(1, 1);
    co_await StartCloseMessage();
    co_return answer;
}

} // namespace Varnoth
