#pragma once

// What the Shop (menu kind 4) and the gear shop (menu kind 5) share: the members the shop serves, the shop
// screen with nine member boxes, eight list rows, text cells and number lists, the headings and the shop
// messages, four answer pointers, the animated list cursor, the scroll bar and a one-line description
// image; the per-frame queueing of all of it, the drawing helpers the shops' flows call, and the shops'
// small dialogue flows (a three-line message in window 4, a Yes/No answer, a question chaining both).
// Every packet goes into draw-list slot 4. A derived shop implements Start and Tick.

#include "core/menu/MenuBase.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

// An animated sprite of the shop screens: its packet, the current frame (4 at first, counting down) and
// the calls spent on it.
struct FShopSprite
{
    FGpuPacket Packet;
    std::int32_t Frame = 4;
    std::uint8_t Ticks = 0;
    bool Shown = false;
};

// One visible list row: the name, the number column and the marks of the chosen quantity.
struct FShopRow
{
    FMenuTextCell NameCell;
    FMenuTextCell PriceCell;
    std::vector<FGpuPacket> Marks;
    bool Shown = false;
};

inline constexpr std::size_t ShopMemberBoxes = 9;
inline constexpr std::size_t ShopRowCount = 8;

struct FShopScreen
{
    bool Shown = false;
    std::vector<FGpuPacket> Portraits;
    std::array<bool, ShopMemberBoxes> BoxShown{};
    std::array<FGpuPacket, ShopMemberBoxes> BoxEdgesA{}; // top and right edges
    std::array<FGpuPacket, ShopMemberBoxes> BoxEdgesB{}; // left and bottom edges
    std::vector<FGpuPacket> DecorFrames;
    std::vector<FGpuPacket> FittedMarks;
    std::array<FShopRow, ShopRowCount> Rows{};
    FMenuTextCell PartCell;
    bool PartCellShown = false;
    FMenuTextCell NameCell; // at (44, 18)
    bool NameCellShown = false;
    FMenuTextCell PriceCell; // at (152, 18)
    bool PriceCellShown = false;
    FMenuTextCell OwnedCell; // at (248, 142)
    bool OwnedCellShown = false;
    bool NumbersShown = false;
    FGpuPacket NumbersRule;
    std::array<std::vector<FGpuPacket>, 3> MoneyDigits; // money, cost or gain, money after
    std::vector<FGpuPacket> TradeInDigits;
    bool TradeInShown = false;
    // Under member box j: set 0 the change of the first compared value, set 1 of the second.
    std::array<std::array<std::vector<FGpuPacket>, ShopMemberBoxes>, 2> Differences;
    std::vector<FGpuPacket> CostDigits;
    std::vector<FGpuPacket> RefuelDigits;
    bool RefuelShown = false;
};

// The states of the cost digits.
namespace ShopCostState
{
inline constexpr std::uint8_t Hidden = 0;
inline constexpr std::uint8_t Shown = 1;
inline constexpr std::uint8_t Drawn = 2; // drawn for a question whose message is not up yet
} // namespace ShopCostState

// The glyph codes of FormatPrice: a digit d is 16 + d.
inline constexpr std::uint16_t PriceDigitCode = 16;
inline constexpr std::uint16_t PriceBlankCode = 195;

class FShopMenuBase : public FMenuBase
{
  public:
    FShopMenuBase(const FMenuServices& services, const FMenuRequest& request, std::int32_t messageWidth);
    ~FShopMenuBase() override;

    // --- Per-frame queueing ------------------------------------------------------------------------------

    void SubmitLists();
    void SubmitLayers();
    void SubmitScreen();

    // --- Drawing helpers ---------------------------------------------------------------------------------

    void ClearScreen();
    void CloseScreen(bool clearWindows, bool window5);
    void DrawRow(std::int32_t row, FByteSpan text, std::uint32_t number, std::uint8_t nameShading,
                 std::uint8_t numberShading);
    void DrawRowQuantity(std::int32_t row, std::int32_t markFrame, std::uint8_t quantity);
    void PlaceListCursor(std::int32_t row);
    void DrawScrollBar(std::int32_t count, std::int32_t first);
    void DrawDecorFrames(std::span<const std::uint8_t> frames, std::span<const std::int32_t> x,
                         std::span<const std::int32_t> y);
    void DrawCostNumber(std::uint32_t value, std::int32_t x, std::int32_t y);
    static std::array<std::uint16_t, 5> FormatPrice(std::uint32_t value) noexcept;
    // Shows the portraits of the served members, one member more a frame, for eleven frames.
    FMenuTask StartShowPortraits(std::span<const std::int32_t> x);

    // --- Messages and questions (ShopMessages.cpp) -------------------------------------------------------

    void DrawAnswerPointers();
    // Messages N, N + 1 and N + 2 of the menu texts in window 4.
    FMenuTask StartMessage(std::uint8_t message);
    // True for Yes. Without `ask` the message stands until any input or for 59 frames.
    TMenuTask<bool> StartYesNo(std::uint8_t ask, std::uint8_t pointers);
    FMenuTask StartCloseMessage();
    FMenuTask StartHidePointers();
    TMenuTask<bool> StartQuestion(std::uint8_t message);

    // --- State -------------------------------------------------------------------------------------------

    std::array<bool, 16> MemberAvailable{};
    FShopScreen Screen;
    std::uint8_t CostState = ShopCostState::Hidden;
    std::array<FMenuTextCell, 4> StartCells{};   // layers 52-55
    std::array<FMenuTextCell, 3> MessageCells{}; // window 4's three lines
    bool MessageShown = false;
    // Set by the derived shop to four values of its tables; pointer 2 marks Yes, 3 No.
    std::span<const std::int32_t> AnswerPointerX;
    std::span<const std::int32_t> AnswerPointerY;
    std::array<std::vector<FGpuPacket>, 4> AnswerPointers;
    std::array<bool, 4> AnswerPointerShown{};
    bool AnswerPointersOn = false;
    FShopSprite ListCursor;
    FShopSprite ScrollBar;
    std::array<FMenuTextCell, 8> HeaderCells{}; // layers 12-19
    FVramImage DescriptionImage;
    FMessageWindow DescriptionWindow{57, 1};
    std::int32_t MessageWidth = 0;
};

} // namespace Varnoth
