#pragma once

// What the Shop (menu kind 4) and the gear shop (menu kind 5) share: the members the shop serves, the shop
// screen with nine member boxes, eight list rows, text cells and number lists, the headings and the shop
// messages, four answer pointers, the animated list cursor, the scroll bar and a one-line description
// image; the per-frame queueing of all of it, the drawing helpers the shops' flows call, and the shops'
// small dialogue flows (a three-line message in window 4, a Yes/No answer, a question chaining both).
// Every packet goes into draw-list slot 4. A derived shop implements Start and Tick.

#include "core/base/Bytes.h"
#include "core/menu/MenuBase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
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
// The most of one thing a party list holds, and the most money the shops store.
inline constexpr std::uint8_t ShopMostHeld = 99;
inline constexpr std::uint32_t ShopMostMoney = 9999999;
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

// One value a buy list compares: how much it changes and whether it goes down.
struct FShopValueChange
{
    std::uint32_t Amount = 0;
    bool WentDown = false;

    friend bool operator==(const FShopValueChange&, const FShopValueChange&) = default;
};

// A byte of a record; 0 past its end.
inline std::uint32_t ShopRecordByte(FByteSpan record, std::size_t offset) noexcept
{
    return offset < record.size() ? record[offset] : 0u;
}

// A little-endian 16-bit field of a record; 0 unless it lies wholly inside.
inline std::uint32_t ShopRecordWord(FByteSpan record, std::size_t offset) noexcept
{
    return ReadU16Le(record, offset).value_or(0);
}

// A laid-out text's width as a cell keeps it.
constexpr std::uint8_t ShopTextWidth(std::int32_t width) noexcept
{
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
}

// Entry `top + row` of a list of `size` entries, or none outside it.
constexpr std::optional<std::size_t> ShopEntryIndex(std::int32_t top, std::int32_t row,
                                                    std::size_t size) noexcept
{
    const std::int64_t index = std::int64_t{top} + row;
    if (index < 0 || static_cast<std::uint64_t>(index) >= size)
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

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

    // --- What both shops build alike (ShopScreenParts.cpp) -----------------------------------------------

    // The members the shop serves: member c (0-15) when bit c of both member masks and of `memberBits` is
    // set (and, with `needGear`, the member has a gear); the display slots keep served members up to 15;
    // the backdrop is queued and the kept members' faces loaded.
    void ReadServedMembers(std::uint16_t memberBits, bool needGear);
    // The menu font's 32 colours at (0, 465) and the text pages' one-colour table (colour 1 white) at
    // (0, 448).
    void UploadTextPalettes();
    // The nine member boxes, hidden: red outlines 24 by 22 from (x[j], 166), two three-point polylines.
    void BuildMemberBoxes(std::span<const std::int32_t> boxX);
    // The white rule under the middle money number, from x - 8 to x + 78 at y.
    void SetNumbersRule(std::int64_t x, std::int64_t y);
    // The text in plane 0 of the emptied description image, uploaded, in the name cell at (44, 18); the
    // cell shown when asked.
    void DrawDescription(FByteSpan text, bool shown);
    // The name (plane 0) and FormatPrice of the price (plane 1) in the emptied description image, uploaded,
    // in the name cell at (44, 18) and the price cell at (152, 18); both shown when asked.
    void DrawSaleLine(FByteSpan name, std::uint32_t price, bool shown);
    // The fitted mark (frame 14) beside member box `box` at x `boxX`.
    void DrawFittedMark(std::int32_t boxX);
    // Change `k` (0 the first compared value, 1 the second) under member box `box`: its last three digits,
    // red going up, blue going down; nothing for no change.
    void DrawValueChange(std::size_t box, std::size_t k, const FShopValueChange& change);
    // Whether a party list (its item and count bytes) can take the item: a slot holds it, or a free slot
    // (IsFreeEntry) is left once each of the other new items chosen for the same list (not yet held;
    // repeats counted once) has taken one.
    static bool ListCanTake(FByteSpan items, FByteSpan counts, std::uint8_t item,
                            std::span<const std::uint8_t> chosen) noexcept;
    // The count as two glyphs (a blank for a tens digit of 0) laid out in the middle text image at VRAM
    // (imageX, 180) (emptied first when asked), uploaded and shown by the owned cell at (248, 142).
    void DrawOwnedNumber(std::uint32_t count, std::uint16_t imageX, bool clearImage);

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
