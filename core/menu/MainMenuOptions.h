#pragma once

// What the main Menu holds of the Options pages: the row model, the pages' state, the drawing records of
// the row view, and the narrow door through which command 7 starts the Options screen (the pages live in
// a library above the menus and fill in the parts kept here as slots). The New Game+ screen uses the same
// row view with rows of its own.

#include "core/graphics/GpuPacket.h"
#include "core/input/GlyphNames.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuTask.h"
#include "core/settings/GameSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{

class FMainMenu;

// One row of an Options page: a title at the left, a value drawn right-aligned (empty for none), three
// help lines, whether it is a section heading (drawn further left, never selectable) or disabled (shown
// but never selectable), and the key caps drawn on it.
struct FSettingsRow
{
    std::string Title;
    std::string Value;
    std::array<std::string, 3> Lines;
    bool Heading = false;
    bool Disabled = false;
    std::vector<FSettingsRowItem> Items;

    friend bool operator==(const FSettingsRow&, const FSettingsRow&) = default;
};

// The facts the pages are built from, read from the Options host when the screen starts.
struct FOptionsEnvironment
{
    std::vector<std::pair<std::int32_t, std::int32_t>> DisplaySizes;
    std::pair<std::int32_t, std::int32_t> DefaultWindowSize{0, 0};
    bool FullScreenRow = false;
    std::array<std::uint8_t, 5> ContentFlags{};
    bool HasDeviceFiles = false;
};

// A part of the pages that the Options library makes (the Saves page, the key capture, the storage list).
class IOptionsPagePart
{
  public:
    virtual ~IOptionsPagePart() = default;
};

// The Options screen's state inside the main Menu; ResetOptions brings it back to this start.
struct FOptionsState
{
    FGameSettings Settings;
    FOptionsEnvironment Environment;
    std::int32_t Page = 0;
    std::uint8_t SubPage = 0;
    bool SubPageOpen = false;
    std::int32_t SavedRow = 0;
    std::uint8_t PageFlag = 0;
    std::int32_t Row = 0; // the cursor
    std::int32_t Top = 0; // the first visible row
    std::unique_ptr<IOptionsPagePart> SavesPage;
    std::unique_ptr<IOptionsPagePart> KeyCapture;
    std::unique_ptr<IOptionsPagePart> StorageList;
    bool AssetsScreenOpen = false;
    bool WaitForRelease = false;
    bool Disc2ConfirmPending = false;
    bool Disc2SwitchedToOriginal = false;
    std::string Title;
    std::vector<FSettingsRow> Rows;
    bool HideArrows = false; // set by the New Game+ screen
    std::uint64_t ShownJobsVersion = 0;
    std::int32_t StorageListFirstRow = 0;
    bool ShareableConfirmPending = false;
    bool ExampleScenesTried = false;
    std::uint8_t ExampleScenesResult = 0;
};

inline constexpr std::size_t OptionsVisibleRows = 7;

// The row view's drawing records: the title quad with the page arrows and the scroll marker, a title and
// a value quad for each visible row with a shown flag each, the three help-line quads, the key caps and
// the row items drawn this frame (in drawing order), the shell's text rows with their flag (the row view
// draws its texts itself and leaves them empty), and whether the screen is shown. Layout is the layout
// window the row view lays its text lines out with.
struct FOptionsDrawing
{
    FMessageWindow Layout{63, 1};
    FMenuTextCell TitleCell;
    std::vector<FGpuPacket> Arrows;
    std::array<FMenuTextCell, OptionsVisibleRows> RowTitleCells{};
    std::array<FMenuTextCell, OptionsVisibleRows> RowValueCells{};
    std::array<std::uint8_t, OptionsVisibleRows> RowShown{};
    std::array<FMenuTextCell, 3> HelpCells{};
    std::vector<FGpuPacket> KeyCaps;
    std::vector<FSettingsRowItem> DrawnItems;
    std::vector<FMenuTextRow> TextRows;
    bool TextRowsShown = false;
    bool Shown = false;
};

// The three help lines with each "{}", left to right across the lines, replaced by the next text while
// texts remain; the rest stay as they are.
std::array<std::string, 3> FillHelpPlaceholders(std::span<const std::string_view> lines,
                                                std::span<const std::string_view> texts);

// The Options screen as the main Menu's command 7 (page 0) and the Disc 2 version question (page 1,
// the expansions) start it; the result byte tells whether the main Menu's picture is to be brought back.
class IMainMenuOptions
{
  public:
    virtual ~IMainMenuOptions() = default;
    virtual TMenuTask<std::uint8_t> StartOptions(FMainMenu& menu, std::uint8_t page) = 0;
};

} // namespace Varnoth
