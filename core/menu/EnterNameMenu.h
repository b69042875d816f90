#pragma once

// The Enter Name menu (menu kind 3): a grid of characters, the name being built, the face of the one
// named and a help message; confirming writes the name into up to three name records of the game state.
// Form A (the menu data's IsMenuProgramA) edits the stored name in place with a caret; the other form
// builds the name from the start with an underline cursor.

#include "core/menu/MenuBase.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// Character indexes of the name codes and grid cells.
namespace NameCode
{
inline constexpr std::uint16_t Empty = 0x0F; // an empty place; also a gap of the grid
inline constexpr std::uint16_t Blank = 0x1C; // the blank of the other form; a character not in the tables
inline constexpr std::uint16_t End = 0x1F;   // the end of the name; the grid's end cell
inline constexpr std::uint8_t RowEnd = 0xFF; // moving right from it wraps
inline constexpr std::uint8_t Gap = 0xCF;    // moving skips it, as Empty
inline constexpr std::uint8_t FilledGap = 0xC3;
} // namespace NameCode

inline constexpr std::size_t NameCodeCount = 10;
inline constexpr std::size_t NameTextBytes = 24;
inline constexpr std::size_t EnterNameGroups = 36;
inline constexpr std::int32_t EnterNameLastColumn = 22;
inline constexpr std::int32_t EnterNameLastRow = 4;

class FEnterNameMenu : public FMenuBase
{
  public:
    FEnterNameMenu(const FMenuServices& services, const FMenuRequest& request);
    ~FEnterNameMenu() override;

    FMenuTask Start() override;
    void Tick() override;
    void DrawScreen() override;

    void SetUp();
    // The grid's byte at the place (column 0-22, row 0-4); OutsideCell for a place past the table.
    std::uint8_t& GridCell(std::int32_t row, std::int32_t column) noexcept;
    std::uint16_t CharacterIndexOf(std::uint8_t b) const noexcept;
    void RebuildNameText();
    void WriteNames();
    void DrawGrid();
    void PlaceGridCursor(std::int32_t column, std::int32_t row);
    void DrawNameText();

    FMenuTask RunMain();
    FMenuTask RunEnterName();
    FMenuTask RunSetUpScreen();
    FMenuTask RunHelpMessage(std::uint8_t message);
    FMenuTask RunHideHelp();

    // 36 groups of six bytes, then the four caption message numbers.
    FBytes GridTable;
    std::uint8_t OutsideCell = 0;
    std::array<std::uint16_t, NameCodeCount> NameCodes{};
    std::array<std::uint8_t, NameTextBytes> NameText{};
    std::int32_t CursorPos = 0;
    std::int32_t MaxLength = 9;
    std::uint8_t BlinkCounter = 0;
    std::array<std::uint8_t, 3> NameTargets{};
    FGpuPacket FaceQuad;
    FGpuPacket NameQuad;
    // Sheet frames 249, 252 and 240 beside the name and the captions.
    std::array<std::vector<FGpuPacket>, 3> MarkLists;
    std::array<FGpuPacket, 2> GridCursorLines{};
    FGpuPacket CaretLine;
    std::array<FGpuPacket, EnterNameGroups> GridCells{};
    std::vector<FGpuPacket> CursorSprite;
    bool CursorShown = false;
    bool ScreenShown = false;
    bool FaceShown = false;
    bool GridShown = false;
    bool HelpShown = false;
    std::array<FMenuTextCell, 3> HelpCells{};
    std::array<FMenuTextCell, 4> CaptionCells{};
};

} // namespace Varnoth
