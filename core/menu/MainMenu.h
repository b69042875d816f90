#pragma once

// The game's main Menu: the command list beside the party's panels, the play time and the money, and
// every command screen (items, equipment, gear, Ether, status, Save/Load, Options, New Game+). One object
// holds the state of all those screens at once, so that no screen allocates while it runs; the screens
// are flows of the menu that read and write its members, each group of members owned by one screen.
//
// This header gives the object with its members, its construction, the command strip's layout, and the
// drawing blocks that several screens share: the side panels and their slide, the party rows, cursors and
// shading, the message box and the questions, the animated cursors and the scroll marker, and the row view
// of the Options pages. The Options pages themselves reach the menu through IMainMenuOptions.

#include "core/base/Result.h"
#include "core/menu/GearPartTables.h"
#include "core/menu/MainMenuOptions.h"
#include "core/menu/MenuBase.h"
#include "core/state/EquipmentTables.h"
#include "core/state/GameState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

// --- The command strip's layout (MainMenuLayout.cpp) -----------------------------------------------------

// Where InitLayout and the shared drawing read the main tables (bytes of FMenuData::MainTables).
namespace MainTablePlaces
{
inline constexpr std::size_t ChoiceX = 0;                 // 11 words: cursor x of each cursor index
inline constexpr std::size_t ChoiceY = 44;                // 11 words
inline constexpr std::size_t ModeTwoEntries = 88;         // 3 pairs of words (picture, caption)
inline constexpr std::size_t CommandEntries = 112;        // 7 pairs of words
inline constexpr std::size_t GridRows = 168;              // 11 rows of 4 pairs of words
inline constexpr std::size_t ModeTwoHighlightX = 520;     // 3 words
inline constexpr std::size_t CommandHighlightX = 532;     // 7 words
inline constexpr std::size_t HeaderTexts = 572;           // 4 message numbers
inline constexpr std::size_t CommandTexts = 576;          // 8 message numbers (mode 0)
inline constexpr std::size_t ModeTwoTexts = 588;          // 8 message numbers (mode 2)
inline constexpr std::size_t SoundChoiceHighlightX = 560; // 3 words
inline constexpr std::size_t SoundChoiceTexts = 584;      // 4 message numbers
inline constexpr std::size_t NameStripX = 596;            // 9 words, VRAM units less 384
inline constexpr std::size_t NameStripY = 632;            // 9 words
inline constexpr std::size_t PanelFrames = 668;           // 20 words, 0xFFFF none
inline constexpr std::size_t PanelFrameX = 748;           // 20 words
inline constexpr std::size_t PanelFrameY = 828;           // 20 words
inline constexpr std::size_t PanelNumbers = 908;          // 6 (x, y) pairs of words
inline constexpr std::size_t PanelNameOffset = 956;       // an (x, y) pair of words
inline constexpr std::size_t RowCursors = 2524;           // 4 x words, then 4 y words
inline constexpr std::size_t RowLayouts = 1796;           // 2 layouts of 60 words (character, gear)
inline constexpr std::size_t NameTableX = 1604;           // 24 words
inline constexpr std::size_t NameTableY = 1700;           // 24 words
// The member screens' (Ether, status, ability list, equipment, gear). The Ether screen's places are the
// console's own; the others are settled like the command strip's, by block size and neighbourhood.
inline constexpr std::size_t GearLabelPlaces = 964;    // the gear screen's labels 4 and 5: 2 (x, y) pairs
inline constexpr std::size_t StatusChoiceTexts = 2276; // 6 message numbers
inline constexpr std::size_t SwitchArrowX = 2284;      // 2 words: the two arrows' columns
inline constexpr std::size_t SwitchArrowRows = 2292;   // 4 words: the arrows' y for rows 0-3
inline constexpr std::size_t ValueBarPlace = 2308;     // 3 words: the bars' offset (x, y), the digit column
inline constexpr std::size_t AbilityRowBits = 2324;    // 13 words: the learned bit of each ability row
inline constexpr std::size_t EquipLabelRows = 2388;    // 6 words: y of the six slot labels
inline constexpr std::size_t EquipCursorRows = 2412;   // 8 words: y of the slot cursor, row + 4 x page
inline constexpr std::size_t StatusCardPlaces = 2444;  // 9 (x, y) pairs: the name, then the 8 numbers
inline constexpr std::size_t StatusMarkFrames = 2516;  // 2 words: the gear switch's two marks
inline constexpr std::size_t EtherLearnedBits = 2556;  // 16 halfwords: each row's learned-mask bit
inline constexpr std::size_t AbilityMarkFrames = 2588; // 13 rows of 5 frame bytes, 255 none
inline constexpr std::size_t AbilityHeadings = 2653;   // 2 message numbers
inline constexpr std::size_t EtherTitleTexts = 2688;   // 8 message numbers, kinds 0 and 1; 8 for kind 2
inline constexpr std::size_t EquipLabelTexts = 2704;   // 6 message numbers (character), 6 (gear)
inline constexpr std::size_t GearLabelTexts = 2716;    // 6 message numbers (switch off), 6 (switch on)
inline constexpr std::size_t ValueBarLabels = 2732;    // 13 halfword frames (7 character, 6 gear), 13 x, 13 y
inline constexpr std::size_t StatusDecorations = 2860; // 48 halfword frames (24 character, 24 gear), x, y
inline constexpr std::size_t StatusTextRows = 3148; // 13 words: y of kind 0's 5 rows, kind 1's 4, kind 2's 4
inline constexpr std::size_t EtherLabelX = 3240;    // 6 words
inline constexpr std::size_t EtherPoolX = 3264;     // 2 words (kinds 0 and 1)
inline constexpr std::size_t EtherGearPoolX = 3296; // 2 words (kind 2)
inline constexpr std::size_t EtherLabelY = 3304;    // a word
inline constexpr std::size_t EtherPoolY = 3308;     // a word
inline constexpr std::size_t EtherUsableMasks = 3312;     // 16 halfwords, entry min(member, 15)
inline constexpr std::size_t EtherCostX = 3344;           // 14 words
inline constexpr std::size_t EtherCostY = 3400;           // 14 words
inline constexpr std::size_t EtherWindowSixWidth = 3456;  // 3 words by kind
inline constexpr std::size_t EtherWindowFourX = 3468;     // 3 words by kind
inline constexpr std::size_t EtherWindowFourWidth = 3480; // 3 words by kind
inline constexpr std::size_t GearSubCommandX = 3492;      // 12 words: entries 0-5 switch off, 6-11 switch on
} // namespace MainTablePlaces

inline constexpr std::size_t MainChoicePositions = 12; // the tables' 11 and the Options command's place

// A party row's layout (character or gear) inside RowLayouts: 9 decoration frames, their x and their y,
// the panel frame's (x, y), the name's (x, y) and five numbers' (x, y) (a gear uses the first three).
struct FPartyRowLayout
{
    std::array<std::int32_t, 9> Frames{};
    std::array<std::int32_t, 9> FrameX{};
    std::array<std::int32_t, 9> FrameY{};
    std::array<std::int32_t, 2> Panel{};
    std::array<std::int32_t, 2> Name{};
    std::array<std::array<std::int32_t, 2>, 5> Numbers{};
};

// What InitLayout builds from the menu data.
struct FMainMenuLayout
{
    std::array<std::int32_t, MainChoicePositions> ChoiceX{};
    std::array<std::int32_t, MainChoicePositions> ChoiceY{};
    std::vector<FChoiceGridRow> GridRows;
    std::vector<FChoiceEntry> ModeTwoEntries; // by row: the hook's entry first when there is a hook
    std::array<std::int32_t, 3> ModeTwoHighlightX{};
    std::array<std::int32_t, 7> CommandHighlightX{};
    std::array<std::uint8_t, 4> HeaderTexts{};
    std::array<std::uint8_t, 8> CommandTexts{};
    std::array<std::uint8_t, 8> ModeTwoTexts{};
    std::array<std::int32_t, 3> SoundChoiceHighlightX{};
    std::array<std::uint8_t, 4> SoundChoiceTexts{};
    std::array<std::int32_t, 9> NameStripX{};
    std::array<std::int32_t, 9> NameStripY{};
    // The panels'.
    std::array<std::int32_t, 20> PanelFrames{};
    std::array<std::int32_t, 20> PanelFrameX{};
    std::array<std::int32_t, 20> PanelFrameY{};
    std::array<std::array<std::int32_t, 2>, 6> PanelNumbers{};
    std::array<std::int32_t, 2> PanelNameOffset{};
    // The party rows'.
    std::array<std::int32_t, 4> RowCursorX{};
    std::array<std::int32_t, 4> RowCursorY{};
    std::array<FPartyRowLayout, 2> RowLayouts{};
    std::array<std::int32_t, 24> NameTableX{};
    std::array<std::int32_t, 24> NameTableY{};
};

// --- Records of the shared drawing -----------------------------------------------------------------------

// A side panel's slide, in 1/256 pixel; the panel is drawn at (StartX + AccumulatorX / 256, StartY +
// AccumulatorY / 256), each division truncated towards zero.
struct FPanelSlide
{
    std::int32_t StartX = 0;
    std::int32_t TargetX = 0;
    std::int32_t StartY = 0;
    std::int32_t TargetY = 0;
    std::int32_t StepX = 0;
    std::int32_t StepY = 0;
    std::int32_t AccumulatorX = 0;
    std::int32_t AccumulatorY = 0;
    std::uint8_t DecreasingX = 0;
    std::uint8_t DecreasingY = 0;
    std::int32_t StepsPerFrame = 0;
    std::uint8_t Done = 0;
};

// The on-screen places of slots 0-2, then their off-screen places.
inline constexpr std::array<std::array<std::int32_t, 2>, 6> PanelPositions{
    {{96, 6}, {104, 62}, {112, 118}, {256, 134}, {264, 62}, {272, -10}}};

// One slot's side panel.
struct FPartyPanel
{
    std::vector<FGpuPacket> Frame;
    FGpuPacket NameQuad;
    std::vector<FGpuPacket> Decorations;
    // Words 0-3 of the character's word table, its 32-bit value at +68 and its byte at +98.
    std::array<std::vector<FGpuPacket>, 6> Numbers;
    std::vector<FGpuPacket> Level;
};

// One of the three party rows of the member lists (56 pixels apart).
struct FPartyRow
{
    std::vector<FGpuPacket> Decorations;
    FGpuPacket FramePacket;
    FGpuPacket NamePacket;
    std::array<std::vector<FGpuPacket>, 5> Numbers;
    std::uint8_t Drawn = 0;
};

// An animated cursor (records 0 and 1) or the scroll-bar thumb (record 2).
struct FMenuSprite
{
    FGpuPacket Packet;
    std::int32_t FrameIndex = 4;
    std::uint8_t TickCounter = 0;
};

// The texts of a two-way choice: the question, the left and right options, then three description lines
// of each option. An empty view leaves its line blank; the caller keeps the texts alive.
struct FTwoWayChoiceTexts
{
    std::array<std::string_view, 9> Texts{};
};

// What a two-way choice ends with.
namespace TwoWayChoice
{
inline constexpr std::uint8_t Left = 0;
inline constexpr std::uint8_t Right = 1;
inline constexpr std::uint8_t Cancelled = 2;
inline constexpr std::uint8_t Alternative = 3;
} // namespace TwoWayChoice

// --- Groups that later screens fill ----------------------------------------------------------------------

// The Save/Load screen: 32 save entries, the screen's state byte (2 while a yes/no wait runs inside a
// command), its cursor flag, whether it is shown, the first card shown and the cursor last drawn.
struct FSaveLoadEntry
{
    std::string Name;
    FBytes Bytes;
};
struct FSaveLoadScreen
{
    std::array<FSaveLoadEntry, 32> Entries{};
    std::uint8_t State = 0;
    std::uint8_t CursorFlag = 0;
    std::uint8_t Shown = 0;
    std::int32_t FirstCard = 0;
    std::uint8_t LastDrawnCursor = 255;
    std::array<FMenuTextCell, 6> Cells{};
};

// The Ether screen: per row (0-11 the abilities in two columns, 12 the pool, 13 its maximum) the name
// and cost cells and the row's flags (0 not shown, 0x01 shown, 0x81 shown and usable); the chosen row's
// name copied above the description, the two description lines, and the member's or gear's name strip.
namespace EtherRowFlag
{
inline constexpr std::uint8_t Hidden = 0x00;
inline constexpr std::uint8_t Shown = 0x01;
inline constexpr std::uint8_t Usable = 0x81;
} // namespace EtherRowFlag
struct FEtherScreen
{
    std::array<FMenuTextCell, 14> NameCells{};
    std::array<FMenuTextCell, 14> CostCells{};
    std::array<std::uint8_t, 16> RowFlags{};
    FMenuTextCell ChosenCell;
    std::array<FMenuTextCell, 2> DescriptionCells{};
    std::uint8_t DescriptionShown = 0;
    FGpuPacket NameStrip;
};

// The status card, the value bars and the status texts (status, equip and gear screens). The card: the
// portrait frame, the name strip, the decorations, the numbers (the eight of the card's layout, then the
// combined value's tenths digit) and the gear switch's marks. The bars: their labels, the bar quads and
// their digits, and with a comparison the quads between the two bars' ends with their frame and digits.
// The texts: a text cell a row (a gear's first kind has five rows) and the character's gear name strip
// that stands in the first kind's fifth row.
// The value bars' comparison shows while this layer is on (the scroll thumb has layer 73).
inline constexpr std::size_t ValueBarCompareLayer = 72;
struct FStatusScreenGroup
{
    std::vector<FGpuPacket> Portrait;
    FGpuPacket NameStrip;
    std::vector<FGpuPacket> Decorations;
    std::array<std::vector<FGpuPacket>, 9> Numbers;
    std::vector<FGpuPacket> Marks;
    std::vector<FGpuPacket> BarLabels;
    std::int32_t BarCount = 0;
    std::array<FGpuPacket, 7> Bars{};
    std::array<std::vector<FGpuPacket>, 7> BarDigits;
    std::array<FGpuPacket, 7> CompareBars{};
    std::array<std::vector<FGpuPacket>, 7> CompareMarks; // the frame, then the difference's digits
    std::array<std::uint8_t, 7> CompareShown{};
    std::array<FMenuTextCell, 5> TextCells{};
    std::array<std::uint8_t, 5> TextShown{};
    FGpuPacket TextNameStrip;
    std::uint8_t TextNameStripShown = 0;
};

// The ability progress list (status screen): per row (0-12) the name cell, the value cell (a learned
// row's one glyph) or the percentage cell (a row on its way), the mark list, the bar and the shown bytes;
// the two heading cells, their highlight and the member's name strip.
struct FAbilityListGroup
{
    std::array<FMenuTextCell, 13> NameCells{};
    std::array<FMenuTextCell, 13> ValueCells{};
    std::array<FMenuTextCell, 13> PercentCells{};
    std::array<std::vector<FGpuPacket>, 13> Marks;
    std::array<FGpuPacket, 13> Bars{};
    std::array<std::uint8_t, 13> RowShown{};
    std::array<std::uint8_t, 13> BarShown{};
    std::array<std::uint8_t, 13> PercentShown{};
    std::array<FMenuTextCell, 2> HeadingCells{};
    FGpuPacket HeadingHighlight;
    FGpuPacket NameStrip;
    // Each row's glyph image (24 units by 13 rows): the name in plane 0, the value or the percentage in
    // plane 1, so that the percentage can be redrawn without losing the name.
    std::array<FVramImage, 13> RowImages{};
    // The character codes drawn: a learned row's value and a row's percentage (its lead, tens and units).
    std::array<std::uint16_t, 13> ValueCodes{};
    std::array<std::array<std::uint16_t, 3>, 13> PercentCodes{};
};

// The equipment screen: the snapshot taken when a slot is entered (sets A, B and C at 0, 5 and 10, five
// bytes each for a character, the first four for a gear), the candidates of the open list with their
// counts, the eight list rows' name and count cells and shown bytes, the member's name strip, the three
// description lines and the six slot label cells (layers 64-69). CountCodes keeps the two character codes
// (tens, ones) each list row's count was drawn with.
struct FEquipScreen
{
    std::array<std::uint8_t, 15> Snapshot{};
    std::array<std::uint8_t, 200> Candidates{};
    std::array<std::uint8_t, 200> CandidateCounts{};
    std::int32_t CandidateCount = 0;
    std::array<FMenuTextCell, 8> NameCells{};
    std::array<FMenuTextCell, 8> CountCells{};
    std::array<std::array<std::uint16_t, 2>, 8> CountCodes{};
    std::array<std::uint8_t, 8> RowShown{};
    FGpuPacket NameStrip;
    std::array<FMenuTextCell, 3> DescriptionCells{};
    std::uint8_t DescriptionShown = 0;
    std::array<FMenuTextCell, 6> ListCells{};
};

// The items screen.
struct FItemsScreenGroup
{
    std::array<FMenuTextCell, 16> NameCells{};
    std::array<FMenuTextCell, 16> CountCells{};
    std::array<FMenuSprite, 3> Sprites{};
    std::int32_t Top = 0;
    std::int32_t Cursor = 0;
};

// The gear screen's cells and their shown bytes.
struct FGearScreenGroup
{
    std::array<FMenuTextCell, 6> Cells{};
    std::array<std::uint8_t, 6> Shown{};
};

// --- The play time ---------------------------------------------------------------------------------------

// A play-time count (frames at 60 a second) as the menus show it: hundreds of hours, tens of hours, hours,
// tens of minutes, minutes, tens of seconds, seconds.
struct FPlayTimeDigits
{
    std::array<std::int32_t, 7> Digits{};

    friend bool operator==(const FPlayTimeDigits&, const FPlayTimeDigits&) = default;
};
FPlayTimeDigits SplitPlayTime(std::uint32_t count) noexcept;

// --- The flows that later screens bring ------------------------------------------------------------------

class FMainMenu;

// The screens and checks the main Menu starts but that are built elsewhere: an empty entry is a screen
// not built yet (a command then stops the menu with "the Menu's command N is not built yet", a mode with
// "the Menu's mode N is not built yet"; an empty check passes).
struct FMainMenuFlows
{
    using FCommand = std::function<TMenuTask<std::uint8_t>(FMainMenu&)>;
    using FFlow = std::function<FMenuTask(FMainMenu&)>;
    using FQuery = std::function<bool(const FMainMenu&)>;

    // Commands 1-6, 8 and 9 by number (7 is the Options screen or the sound-mode choice, 0 and 10 start
    // no screen); each gives the command's result byte.
    std::array<FCommand, 11> Commands;
    // The tidy-up flows of commands 3 (the Ether screen's closing) and 5 (the equip screen's), and command
    // 4's closing step.
    FFlow EtherClosing;
    FFlow EquipClosing;
    std::function<void(FMainMenu&)> ItemsClosing;
    // Mode 2's four-command menu, mode 6's and mode 16's save prompts, and the prompts' frame drawing.
    FFlow ModeTwoMenu;
    FFlow DiscSavePrompt;
    FFlow SavePrompt;
    std::function<void(FMainMenu&)> PromptTick;
    // The checks after a mode: the disc check, the change to the other disc (disc, force), the Disc 2
    // version choice.
    FFlow DiscCheck;
    std::function<FMenuTask(FMainMenu&, std::int32_t, std::int32_t)> DiscChange;
    FQuery NeedsDisc2Choice;
    FFlow Disc2Choice;
    // Mode 0's party order screen.
    FQuery CanReorderParty;
    FFlow PartyOrder;
    // New Game+ (command 9 ending with 0): builds the new game into the game state, or the error text.
    std::function<FOptionalError(FMainMenu&)> ApplyNewGamePlus;
    // The Save/Load screen's set-up before any mode, its reset after commands 1 and 8, and its card lists'
    // step at the end of each frame.
    std::function<void(FMainMenu&)> InitSaveLoad;
    std::function<void(FMainMenu&)> ResetSaveLoad;
    std::function<void(FMainMenu&)> LoadCardLists;
};

// The flows built into the game so far.
const FMainMenuFlows& BuiltInMainMenuFlows();

// --- The main Menu ---------------------------------------------------------------------------------------

class FMainMenu : public FMenuBase
{
  public:
    // The Options screen comes from the library above the menus; without it command 7 runs the sound-mode
    // choice and the strip has no Options entry unless the services hold the Options host.
    FMainMenu(const FMenuServices& services, const FMenuRequest& request,
              IMainMenuOptions* optionsScreen = nullptr);
    ~FMainMenu() override;

    // The main flow: RunModes.
    FMenuTask Start() override;
    // The frame step: pad, reset, counters, the random draw, the play time, the mode's drawing, the fade,
    // the draw list (MainMenuTick.cpp).
    void Tick() override;

    // --- The tick, the play time and the money (MainMenuTick.cpp) ----------------------------------------

    void DrawPlayTime(std::int32_t x, std::int32_t y);
    void ShowPlayTimeWindow();
    void DrawModeZero();
    void DrawModeTwo();
    void SubmitScreenCells();
    void SubmitMarkerLists();
    // The later screens' submitters, which draw nothing until their screens are built.
    void QueueSaveLoadLayers();
    void SubmitSaveSlotQuads();
    void SubmitStatusCard();
    void SubmitValueBars();
    void SubmitStatusTexts();
    void SubmitItemsScreen();
    void SubmitEtherScreen();
    void SubmitEquipScreen();
    void SubmitAbilityProgress();
    void SubmitSwitchArrows();

    // --- The command dispatcher (MainMenuCommands.cpp) ---------------------------------------------------

    // Runs command ChosenCommand + offset; 1 when the main Menu stays open, 0 when it is to close.
    TMenuTask<std::uint8_t> StartRunCommands(std::int32_t offset);
    FMenuTask StartFinishCommand(std::int32_t offset);
    TMenuTask<std::uint8_t> RunSoundModeChoice();

    // --- The modes (MainMenuModes.cpp) -------------------------------------------------------------------

    FMenuTask RunModes();
    void PrepareMenu();
    void SetUpPartySlots();
    FMenuTask StartModeZeroOpening();
    FMenuTask StartCommandList();
    FMenuTask RunClose();
    void DrawSlotNames();
    void DrawNameStrip(std::uint8_t name, std::int32_t place);
    void ResetWindowsZeroAndOne();

    // The disc has a mod map whose rebalanced-party flag is set (the gear part tables' ModFlag).
    bool HasModFlag() const noexcept;

    // Fills Layout from the menu data: the position tables, the grid, the command strip's pairs.
    void InitLayout();

    // --- Side panels and numbers (MainMenuPanels.cpp) ----------------------------------------------------

    FMenuTask StartPanelsSlide(std::uint8_t in, std::uint8_t quiet);
    void SetPanelSlide(std::int32_t startX, std::int32_t startY, std::int32_t targetX, std::int32_t targetY,
                       std::int32_t stepsPerFrame, std::size_t slot) noexcept;
    void StepPanelSlide(std::size_t slot) noexcept;
    void DrawPartyPanel(std::size_t slot, std::uint8_t member);
    void SubmitPartyPanels();
    // Window 0 at (212, 178) with the money's nine digits and the currency mark; layer 5.
    void ShowMoneyWindow();

    // --- Party rows, cursors and shading (MainMenuRows.cpp) ----------------------------------------------

    void SetUpCursors(std::int32_t kind);
    void PlaceCursor(std::size_t list, std::int32_t x, std::int32_t y);
    void DrawPartyRows(std::int32_t kind);
    void DrawPartyRow(FPartyRow& row, std::uint8_t member, std::int32_t index, bool gear);
    void MakeNameQuad(FGpuPacket& packet, std::size_t slot, std::size_t index, bool gear) const;
    void LayOutTextPair(std::int32_t row, std::string_view textA, std::string_view textB,
                        FMenuTextCell& cellA, FMenuTextCell& cellB);
    static void ShadeList(std::span<FGpuPacket> list, std::size_t first, std::uint8_t value) noexcept;
    void SubmitPartyRows();

    // --- Message box and questions (MainMenuDialogs.cpp) -------------------------------------------------

    // Window 2 with messages N, N + 1 and N + 2 (byte numbers) as three lines.
    FMenuTask StartMessage(std::uint8_t message);
    // The answer to the message shown: with `ask`, Yes (1) or No (0) chosen with Left and Right and
    // confirmed (Cross gives No and sets AnswerCancelled); without it, 0 after any button or 179 frames.
    TMenuTask<std::uint8_t> RunYesNo(std::uint8_t ask);
    FMenuTask StartCloseMessage();
    // A question of one round, or of two when `second` is not 255 and the first is answered Yes.
    TMenuTask<std::uint8_t> StartQuestion(std::uint8_t first, std::uint8_t second, std::uint8_t ask);
    // TwoWayChoice::Left or Right, Cancelled (Cross, when allowed) or Alternative (Triangle, when allowed).
    // The views are copied into the flow; the texts they name stay the caller's while the choice runs.
    TMenuTask<std::uint8_t> StartTwoWayChoice(FTwoWayChoiceTexts texts, std::uint8_t cancelAllowed,
                                              std::uint8_t alternativeAllowed);
    void DrawTwoWayChoice(const FTwoWayChoiceTexts& texts, std::int32_t option);
    // Empties window n's text: the message box's or the two-way choice's for window 2, the Options rows'
    // for window 3 and the Options help's for window 4.
    void ClearWindowText(std::int32_t n) noexcept;

    // --- Animated cursors and the scroll marker (MainMenuSprites.cpp) ------------------------------------

    void ResetAnimatedSprite(std::size_t n) noexcept;
    void StepAnimatedSprite(std::int32_t cell, std::int32_t top, std::int32_t layout, std::size_t n);
    void StepAnimatedSpriteAt(std::int32_t x, std::int32_t y, std::size_t n);
    void DrawAnimatedSprite(std::int32_t x, std::int32_t y, std::size_t n);
    void DrawMarker(std::int32_t x, std::int32_t y, std::int32_t height);
    void SubmitAnimatedSprites();
    void SubmitMarker();

    // --- The Options pages' row view (MainMenuOptions.cpp) -----------------------------------------------

    void DrawOptionsPage();
    // The animated cursor on the current row: beside the key cap of binding slot `bindingSlot` (0 or 1)
    // when the row has key caps, else at the row's list position.
    void PlaceOptionsCursor(std::int32_t bindingSlot);
    void DrawOptionsHelp();
    void DrawRowItems(const FSettingsRow& row, std::int32_t y);
    void AddRowItem(std::int32_t x, std::int32_t y, const FSettingsRowItem& item);
    void SubmitOptionsPrimitives();
    // The Options state back to its start: settings copy at the defaults (not applied), the pages' parts
    // dropped, rows and title emptied, the screen and its cursor and marker hidden, windows 3 and 4 empty.
    void ResetOptions();

    // --- The member screens' common ground (MainMenuMembers.cpp) -------------------------------------------

    // The game state, none without one.
    FGameState* GameState() noexcept;
    const FGameState* GameState() const noexcept;
    // Character N's 164-byte record (N up to 10), gear N's (N up to 19) and character N's 32-byte party
    // record (N up to 10); empty outside those or without a game state.
    FMutableByteSpan CharacterRecord(std::uint32_t character) noexcept;
    FByteSpan CharacterRecord(std::uint32_t character) const noexcept;
    FMutableByteSpan GearRecord(std::uint32_t gear) noexcept;
    FByteSpan GearRecord(std::uint32_t gear) const noexcept;
    FMutableByteSpan PartyRecord(std::uint32_t character) noexcept;
    FByteSpan PartyRecord(std::uint32_t character) const noexcept;
    // The record of display slot `slot`'s member, or of its gear (GetCharacterGear) with `gear`; empty
    // without one.
    FMutableByteSpan MemberRecord(std::int32_t slot, bool gear) noexcept;
    FByteSpan MemberRecord(std::int32_t slot, bool gear) const noexcept;
    // The byte at `offset` of MemberRecord (0 outside it), and its write (nothing outside it).
    std::uint8_t GetMemberRecordByte(std::int32_t slot, bool gear, std::uint32_t offset) const noexcept;
    void SetMemberRecordByte(std::int32_t slot, bool gear, std::uint32_t offset, std::uint8_t value) noexcept;
    // The next display slot (wrapping 0-2, backwards when set) that holds a member, or with `gearOnly` a
    // member with a gear; the slot itself when no other does.
    std::int32_t NextOccupiedSlot(std::int32_t slot, bool backwards, bool gearOnly) const noexcept;
    // The member-switch arrows (frames 356 and 357) at arrow row `row` into SwitchArrows, layers 83 and
    // 103, when more than one member (with `gear`, more than one gear) can be switched to.
    void DrawSwitchArrows(std::int32_t row, bool gear);
    // The equipment snapshot's byte for a record byte of the equipment slots (character 106-120, gear
    // 4-15); 0 for any other byte.
    std::uint8_t PreviewItem(std::uint32_t offset, bool gear) const noexcept;
    // The slot's member's equipment applied and its seven values (ComputeCharacterStats with the agility
    // switch inverted and the mod flag) into StatValues.
    void ComputeMemberValues(std::int32_t slot);

    // --- The Ether screen (MainMenuEther.cpp) ------------------------------------------------------------

    // Kind 0 the member's own Ether, 1 its gear's Ether, 2 its gear's repair; `zoom` opens it with the
    // opening zoom and the panels sliding out. The result is always 0.
    TMenuTask<std::uint8_t> StartEtherScreen(std::int32_t slot, std::uint8_t zoom, std::int32_t kind);
    FMenuTask StartCloseEtherScreen();
    FByteSpan EtherRecord(std::int32_t slot, std::int32_t k, std::int32_t kind) const noexcept;
    std::int32_t EtherCost(std::int32_t slot, std::int32_t row, std::int32_t kind) const noexcept;
    std::int32_t RepairCost(std::int32_t slot, std::int32_t row) const noexcept;
    void ResetEtherScreen(std::int32_t kind);
    void DrawEtherList(std::int32_t slot, std::int32_t kind);
    void DrawEtherDescription(std::int32_t slot, std::int32_t row, std::int32_t kind);
    void ShadeEtherScreen(std::int32_t mode);
    FMenuTask StartEtherUse(std::int32_t slot, std::int32_t row, std::int32_t kind);
    void ApplyEther(std::uint8_t caster, std::uint8_t target, std::int32_t row, std::int32_t kind);

    // --- The status screen (MainMenuStatus.cpp) ----------------------------------------------------------

    // Command 6; the result is always 1.
    TMenuTask<std::uint8_t> StartStatusScreen();
    // The card and marks, the value bars and the text list over three frames; `gear` shows the slot's gear.
    FMenuTask StartShowMemberStatus(std::int32_t slot, bool gear);
    void SetStatusChoices(bool show);
    void PlaceStatusHighlight();
    void ShowStatusChoices();
    void DrawStatusCard(std::int32_t slot, bool gear);
    void DrawStatusMarks(std::int32_t slot, bool gear);
    // Card 0 the status screen's bars, 1 the equipment screen's; `compare` draws CompareValues against
    // StatValues.
    void DrawValueBars(std::int32_t card, bool compare, bool gear);
    // Kind 0 the status screen's five rows, 1 and 2 the equipment screen's pages; `preview` names the
    // items of the equipment snapshot.
    void DrawStatusTexts(std::int32_t slot, std::int32_t kind, bool preview, bool gear);

    // --- The ability progress list (MainMenuAbilities.cpp) -----------------------------------------------

    FMenuTask StartAbilityProgress(std::int32_t slot);
    void SetUpAbilityProgress();
    void DrawAbilityProgress(std::int32_t slot);
    // Kind 0 not listed, 1 learned, 2 on its way (`percent` 50-100).
    void DrawAbilityMarks(std::int32_t row, std::int32_t kind, std::int32_t percent);
    FMenuTask CloseAbilityProgress();

    // --- The equipment screen (MainMenuEquip.cpp) --------------------------------------------------------

    FMenuTask StartEquip(std::int32_t slot, std::uint8_t slide, bool gear);
    // Command 5: StartEquip (slot, 1, character); the result is always 1.
    TMenuTask<std::uint8_t> StartEquipCommand(std::int32_t slot);
    FMenuTask StartCloseEquip();
    void InitEquipScreen(bool gear);
    // Fills and draws the slot's list from entry `top`; the highest top (candidates less 8, at least 0).
    std::int32_t BuildEquipCandidates(std::int32_t slot, std::int32_t top, std::int32_t row,
                                      std::int32_t page, bool gear);
    void ShowEquipDescription(std::int32_t row, std::int32_t cursor, std::int32_t top, std::int32_t page,
                              bool gear, bool fromSlot, std::int32_t slot);
    void ShowEquipSlotLabels(std::int32_t page);
    void PlaceEquipSlotCursor(std::int32_t page, std::int32_t row);
    void PreviewCandidate(std::int32_t slot, std::int32_t row, std::int32_t cursor, std::int32_t top,
                          std::int32_t page, bool gear);
    // Whether page 1 opens next (character 4 keeping a first-slot item).
    bool CommitEquipment(std::int32_t slot, std::int32_t row, std::int32_t page, bool gear);
    void RestoreEquipment(std::int32_t slot, bool gear);
    void SnapshotEquipment(std::int32_t slot, bool gear);
    void ReturnSecondPageFirst(std::int32_t slot, bool gear);
    bool IsEquippedInOtherRow(std::int32_t slot, bool gear, std::int32_t row,
                              std::uint8_t item) const noexcept;
    // The slot's gear refreshed from its tables, its linked gear, gear 7 from character 7, and the gear's
    // six values into StatValues.
    void RefreshGearValues(std::int32_t slot);

    // --- The gear screen (MainMenuGears.cpp) -------------------------------------------------------------

    // Command 2; the result is always 1.
    TMenuTask<std::uint8_t> StartGears();
    // The first display slot with a gear.
    std::int32_t InitGearScreen();
    void DrawGearTitle(bool on);

    // --- Members -----------------------------------------------------------------------------------------

    std::int32_t TickCount = 0;
    std::array<std::int32_t, 7> PlayTimeDigits{};
    std::array<std::uint8_t, 16> MemberAvailable{};
    std::int32_t FilledSlotCount = 0;
    std::int32_t GearSlotCount = 0;
    std::int32_t ChosenSlot = 0;
    std::array<std::uint8_t, 3> SlotOrder{0, 1, 2};
    std::array<std::vector<FGpuPacket>, 4> MarkerLists;
    std::array<std::uint8_t, 4> MarkerShown{};
    std::array<FPanelSlide, 3> PanelSlides{};
    std::array<FPartyPanel, 3> PartyPanels;
    std::vector<FGpuPacket> MoneyDigits;
    std::vector<FGpuPacket> MoneySign;
    std::array<std::vector<FGpuPacket>, 9> PlayTimeLists;
    FStatusScreenGroup StatusScreen;
    // The seven values the bars show and the values a preview compares them with (a gear has six).
    std::array<std::uint16_t, 7> StatValues{};
    std::array<std::uint16_t, 7> CompareValues{};
    std::vector<FGpuPacket> SwitchArrows;
    std::array<std::uint8_t, 2> SwitchArrowFlags{};
    FAbilityListGroup AbilityList;
    FEquipScreen EquipScreen;
    std::array<FMenuTextCell, 8> TitleCells{};
    std::array<FMenuSprite, 3> Sprites{};
    FItemsScreenGroup ItemsScreen;
    FEtherScreen EtherScreen;
    FGearScreenGroup GearScreen;
    FGearPartTables GearParts;
    // The menu data's weapons and accessories, as the equipment rules read them.
    FEquipmentTables Equipment;
    std::array<FPartyRow, 3> PartyRows;
    std::array<FMenuTextCell, 4> HeaderCells{};
    std::array<FMenuTextCell, 8> CommandCells{};
    std::array<FMenuTextCell, 4> SoundChoiceCells{};
    std::array<FMenuTextCell, 6> StatusChoiceCells{};
    std::array<FMenuTextCell, 3> MessageCells{};
    std::uint8_t MessageShown = 0;
    std::uint8_t AnswerCancelled = 0;
    std::uint8_t InCommand = 0;
    std::array<FMenuTextCell, 6> TwoWayChoiceCells{};
    std::uint8_t TwoWayChoiceShown = 0;
    FMainMenuLayout Layout;
    // Mode 0's command list.
    std::vector<FChoiceEntry> CommandList;
    FOptionsDrawing OptionsDrawing;
    FOptionsState Options;
    FVramImage OptionsHelpImage;
    FMessageWindow OptionsHelpWindow{61, 1};
    FSaveLoadScreen SaveLoadScreen;
    std::uint8_t SaveLoadMode = 0;
    std::uint8_t SaveForNextDisc = 0;
    std::uint8_t NewGamePlusOnly = 0;
    std::uint8_t GameSaved = 0;
    std::uint8_t GameLoaded = 0;
    FVramImage SaveLoadImage;
    FMessageWindow SaveLoadWindow{60, 1};
    FVramImage SpareImage;
    FVramImage DescriptionImage;
    FMessageWindow DescriptionWindow{57, 1};
    // Set by a command that ends the menu and lets the game go on at once (the Options pages' Disc 2 row).
    std::uint8_t LeaveToGame = 0;
    IMainMenuOptions* OptionsScreen = nullptr;
    // The screens built elsewhere (BuiltInMainMenuFlows at construction; a test puts its own in).
    FMainMenuFlows Flows;
};

// Takes one `take` from item list `list` and gives one `give` back (0 for none): the first entry holding
// the taken item loses one, entries left with nothing are freed, then the first entry holding the given
// item gains one (at most 99) or the first free entry (FMenuBase::IsFreeEntry) takes it with a count of
// 1. False, with nothing changed, when the given item finds no room.
bool ExchangeInventoryItems(FGameState& state, std::int32_t list, std::uint8_t take,
                            std::uint8_t give) noexcept;

} // namespace Varnoth
