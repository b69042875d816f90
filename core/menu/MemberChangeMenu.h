#pragma once

// The Member Change screen (menu kind 1): the three party slots on the left, the characters waiting in
// reserve on the right, each as a card with its portrait, name and five values. The player picks a card
// in one column, then one in the other, and the two characters change places; leaving writes the new
// party into the game state with its empty slots moved to the end. The reserve list holds up to eleven
// characters and shows six at a time: it scrolls by one when the cursor goes down from its last row or up
// from its first.

#include "core/menu/MenuBase.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// One character's card.
struct FMemberCard
{
    std::vector<FGpuPacket> Decorations;
    std::vector<FGpuPacket> Portrait;
    FGpuPacket NameQuad;
    std::vector<FGpuPacket> ValueA;
    std::vector<FGpuPacket> ValueB;
    std::vector<FGpuPacket> ValueC;
    std::vector<FGpuPacket> ValueD;
    std::vector<FGpuPacket> ValueE;
    bool Shown = false;
};

// The 17 places of a card (x and y): 0-8 the decorations, 9 the portrait, 10 value A, 11 unused, 12-15
// values B to E, 16 the name.
struct FMemberCardLayout
{
    std::array<std::int32_t, 17> X{};
    std::array<std::int32_t, 17> Y{};
};

// Where the Member Change tables keep their parts (bytes; 32-bit little-endian words unless noted).
namespace MemberChangeTablePlaces
{
inline constexpr std::size_t CursorX = 0;       // 9: party rows 0-2, then list rows 0-5
inline constexpr std::size_t CursorY = 36;      // 9
inline constexpr std::size_t PartyLayout = 72;  // 17 x, then 17 y
inline constexpr std::size_t ListLayout = 208;  // 17 x, then 17 y
inline constexpr std::size_t Decorations = 344; // 9 sheet frames, 0xFFFF none
inline constexpr std::size_t NameImageX = 380;  // 6: VRAM x - 384, texture u / 4
inline constexpr std::size_t NameImageY = 404;  // 6: VRAM y, texture v its low byte
inline constexpr std::size_t TitleTexts = 428;  // 4 message numbers, a byte each
} // namespace MemberChangeTablePlaces

inline constexpr std::size_t MemberChangeListLength = 11;
inline constexpr std::size_t MemberChangeListRows = 6;

class FMemberChangeMenu : public FMenuBase
{
  public:
    FMemberChangeMenu(const FMenuServices& services, const FMenuRequest& request);
    ~FMemberChangeMenu() override;

    FMenuTask Start() override;
    void Tick() override;
    // The cursors and the cards, inside the frame step.
    void DrawScreen() override;

    void ReadPartyState();
    void PrepareCharacterList();
    // Column 0 the party, 1 the list; rows of the list count from the shown position.
    bool TrySwap(std::int32_t column, std::int32_t row, std::int32_t pickedColumn, std::int32_t pickedRow);
    // The party layout (list false) or the list layout of the tables.
    FMemberCardLayout CardLayout(bool list) const noexcept;
    // The 32-bit word at the byte of the Member Change tables; 0 without menu data.
    std::int32_t TableWord(std::size_t byte) const noexcept;
    void BuildCard(FMemberCard& card, std::uint8_t character, std::int32_t row,
                   const FMemberCardLayout& layout, std::int32_t pitch);
    void SubmitCard(FMemberCard& card);
    // Which 0 the cursor, 1 the marker of a picked card.
    void DrawCursor(std::int32_t column, std::int32_t row, std::int32_t which);
    void SubmitCursors();

    FMenuTask RunMemberChange();
    FMenuTask RunSelection();
    FMenuTask RunBuildCards();
    FMenuTask RunClosing();

    std::array<bool, 16> Available{};
    std::array<std::uint8_t, 3> SlotPosition{0, 1, 2};
    bool OrderInUse = false;
    std::array<std::uint8_t, MemberChangeListLength> ListCharacters{};
    // The list entry shown on the first list row.
    std::int32_t ListPosition = 0;
    std::array<FMemberCard, 3> PartyCards;
    std::array<FMemberCard, MemberChangeListRows> ListCards;
    bool CardsShown = false;
    std::vector<FGpuPacket> CursorLayer;
    std::vector<FGpuPacket> PickedLayer;
    bool CursorShown = false;
    bool PickedShown = false;
    bool CursorsOn = false;
    std::array<FMenuTextCell, 4> TitleCells{};
};

} // namespace Varnoth
