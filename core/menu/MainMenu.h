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

// The Ether screen's.
struct FEtherScreen
{
    std::array<FMenuTextCell, 14> NameCells{};
    std::array<FMenuTextCell, 14> CostCells{};
    std::array<std::uint8_t, 14> RowShown{};
    FMenuSprite Sprite;
    std::array<FMenuTextCell, 2> PoolCells{};
};

// The status card, value bars and status texts (status and gear screens).
struct FStatusScreenGroup
{
    std::vector<FGpuPacket> CardFrame;
    FGpuPacket CardName;
    std::vector<std::vector<FGpuPacket>> CardLists;
    std::vector<std::vector<FGpuPacket>> ValueBars;
    std::array<FMenuTextCell, 5> TextCells{};
    std::int32_t Shown = 0;
    std::int32_t Kind = 0;
};

// The ability list (status screen).
struct FAbilityListGroup
{
    std::array<FMenuTextCell, 13> NameCells{};
    std::array<FMenuTextCell, 13> ValueCells{};
    std::array<FGpuPacket, 13> Bars{};
    FMenuSprite Sprite;
    std::vector<FGpuPacket> Rows;
    std::array<FMenuTextCell, 2> HeadingCells{};
};

// The equipment screen.
struct FEquipScreenGroup
{
    std::array<std::uint8_t, 200> Before{};
    std::array<std::uint8_t, 200> After{};
    std::array<FMenuTextCell, 8> NameCells{};
    std::array<FMenuTextCell, 8> ValueCells{};
    FMenuSprite Sprite;
    std::array<FMenuTextCell, 3> LabelCells{};
    std::array<FMenuTextCell, 6> ListCells{};
    std::vector<FGpuPacket> Differences;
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
    std::vector<FGpuPacket> SwitchArrows;
    std::array<std::uint8_t, 2> SwitchArrowFlags{};
    FAbilityListGroup AbilityList;
    FEquipScreenGroup EquipScreen;
    std::array<FMenuTextCell, 8> TitleCells{};
    std::array<FMenuSprite, 3> Sprites{};
    FItemsScreenGroup ItemsScreen;
    FEtherScreen EtherScreen;
    FGearScreenGroup GearScreen;
    FGearPartTables GearParts;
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

} // namespace Varnoth
