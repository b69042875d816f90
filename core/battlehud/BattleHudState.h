#pragma once

// The battle HUD's working state: every HUD element is a console-primitive quad kept in fixed arrays,
// double buffered by the frame parity, filled from frames of the HUD's sprite sheet, from text drawn into
// small video-memory images, and from numbers. The HUD object holds one for each battle it starts; the
// commands fill it and the frame's drawing pushes what it holds into the show's HUD list.
//
// The state never stops the battle: an operation that meets a bad argument or a missing prerequisite sets
// Fault (HudFault) and returns, and the host stops with "the battle's HUD stopped (its fault N)".

#include "core/base/Bytes.h"
#include "core/battlehud/BattleHudData.h"
#include "core/battlehud/HudRecords.h"
#include "core/battleshow/RandomDrift.h"
#include "core/formats/TimImage.h"
#include "core/text/ButtonNames.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FBattleRulesState;
class FMesFont;
class FMessageTableSet;
class FMessageLog;
class FVram;
struct FBattleHudQuads;

// Told of every image the HUD uploads (the texture catalogue's watcher); may be none.
class IHudUploadListener
{
  public:
    virtual ~IHudUploadListener() = default;
    virtual void OnHudUpload(const FVramImage& image) = 0;
};

// The text the HUD draws with: the message font, the battle's message table set and an optional log.
struct FHudTextLinks
{
    const FMesFont* Font = nullptr;
    const FMessageTableSet* Tables = nullptr;
    FMessageLog* Log = nullptr;
};

// Upload tags of the HUD's images.
namespace HudUploadTag
{
inline constexpr std::uint8_t Text = 1;
inline constexpr std::uint8_t Portrait = 2;
inline constexpr std::uint8_t Sheet = 3;
} // namespace HudUploadTag

// Where a sheet frame's first part lies in video memory: its CLUT place, its texture place (halfwords,
// the page's x plus the part's u scaled by the depth) and its size.
struct FHudFramePlace
{
    std::int32_t ClutX = 0;
    std::int32_t ClutY = 0;
    std::int32_t TextureX = 0;
    std::int32_t TextureY = 0;
    std::int32_t U = 0;
    std::int32_t V = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;

    friend bool operator==(const FHudFramePlace&, const FHudFramePlace&) = default;
};

// The draw-mode word (0xE1000000 with the place's texture page) and the texture-window word (0xE2000000
// with the place's texture origin and size) that make its texture repeat over the quads drawn after them.
std::uint32_t HudDrawModeWord(const FHudFramePlace& place) noexcept;
std::uint32_t HudTextureWindowWord(const FHudFramePlace& place) noexcept;

// The party panels' shared elements: the vertical gauge at the left with its tick marks and the step
// numbers, the button layouts with their frame remap tables, and the four pulse arrows.
struct FHudStepMarks
{
    static constexpr std::size_t LayoutHalf = 50;
    static constexpr std::size_t RemapBytes = 28;

    std::uint8_t FaceParity = 0;   // of every panel's face
    std::uint8_t ShadowParity = 0; // of every panel's gauge shadow
    FHudSpriteList<1> Gauge;       // the vertical gauge (Shown: drawn this frame)
    FHudSpriteList<6> Ticks;
    FHudSpriteList<8> Numbers; // the step value, a separator and the step count
    // The button layouts: entries 0-49 the first half, 50-99 the second; Layout.Count is unused, each
    // half keeps its own count.
    FHudSpriteList<100> Layout;
    std::array<std::int32_t, 2> LayoutCounts{};
    // Per party slot: the frames that a layout placement's remap index (0 to 27) stands for, 255 none.
    std::array<std::array<std::uint8_t, RemapBytes>, 3> FrameRemap{};
    // The pulse arrows: their triangles, the tips' pulsing red and its direction, and each arrow's drawn
    // byte (command 10).
    FHudSpriteList<4> Pulse;
    std::int32_t PulseValue = 255;
    std::uint8_t PulseDown = 1;
    std::array<std::uint8_t, 4> PulseShown{};
    std::uint8_t MarkedPosition = 0;
    // Per party slot: an 8-byte ring record, two ring values and three 4-byte number strings.
    struct FPositionRecord
    {
        std::array<std::uint8_t, 8> Record{};
        std::array<std::uint32_t, 2> Values{};
        std::array<std::array<std::uint8_t, 4>, 3> Numbers{};
    };
    std::array<FPositionRecord, 3> Positions{};
};

// The gauge icon's flight from its panel to the lower left of the screen (one for all slots).
struct FHudGaugeFlight
{
    static constexpr std::int32_t EndXDefault = 16;
    static constexpr std::int32_t EndYDefault = 152;

    FHudSpriteList<10> List;
    std::int16_t StartX = 0;
    std::int32_t EndX = EndXDefault;
    std::int16_t StartY = 0;
    std::int32_t EndY = EndYDefault;
    std::int32_t StepX = 0; // 8.8 fixed point
    std::int32_t StepY = 256;
    std::uint32_t TravelledX = 0; // 8.8 fixed point, wrapping
    std::uint32_t TravelledY = 0;
    std::int16_t Scale = 2048;      // 4096 = 1.0
    std::int16_t Angle = 0;         // 4096 a turn
    std::uint8_t PendingFrames = 0; // the rules' cursor ticks add 6 ...
    std::uint8_t PendingSpins = 0;  // ... and 1
};

struct FHudComboDisplay
{
    FHudSpriteList<3> Names;
    FHudSpriteList<20> Buttons;
    FHudSpriteList<3> Counts;
    std::uint8_t Shown = 0; // the lists-shown flag
    std::uint8_t Ready = 0; // the lists-ready flag (command 0)
    // The names' two text images (30 x 13 words): name row r in image r / 2, plane r % 2; blanked by
    // each command 11.
    std::array<FVramImage, 2> NameImages{};
};

// The gear's info panel (the picture display): 273 pairs in 19 groups (HudPictureGroupStart), a fill
// count and the parity of its last filling per group, the drift that moves its parts (its position the
// panel's), the labels' blink counter, and its two shown flags.
struct FHudPictureDisplay
{
    static constexpr std::size_t EntryCount = 273;
    static constexpr std::size_t GroupCount = 19;

    std::array<FHudPrimitivePair, EntryCount> Entries{};
    std::array<std::int32_t, GroupCount> Counts{};
    std::array<std::uint8_t, GroupCount> Parities{};
    FRandomDrift Drift;
    std::uint16_t Blink = 0;
    std::uint8_t Shown = 0;         // the panel (commands 34 and 35)
    std::uint8_t CountersShown = 0; // the gear's numbers (command 34)
};

// The first entry of each picture display group; group g runs to the next group's first (the last to 273).
inline constexpr std::array<std::uint16_t, FHudPictureDisplay::GroupCount + 1> HudPictureGroupStart{
    0, 12, 42, 50, 74, 119, 162, 188, 199, 200, 217, 226, 246, 251, 255, 258, 262, 264, 268, 273};

// The menus' shared block: 19 pairs (the list body, the highlight, its digits, the help lines, the icon
// labels, the footer), the eight-row list's two detail pairs, the state bytes, the three sprite lists and
// the cursor cache that keeps a list from being rebuilt while its cursor, row and scroll stay.
struct FHudMenuLists
{
    static constexpr std::size_t PacketCount = 19;

    FMessageWindow FirstWindow{27, 1};
    FHudSpriteList<60> Marks;  // the scroll marks, or the eight-row list's detail
    FHudSpriteList<30> Frame;  // the scroll bar's frame, or the eight-row list's decoration
    FHudSpriteList<20> Cursor; // the list cursor or the event window's page cursor
    FHudSpriteList<10> Extra;
    FMessageWindow SecondWindow{27, 1};

    std::array<FHudPrimitivePair, PacketCount> Packets{};
    FHudPrimitivePair DetailA; // the detail strip's red bar
    FHudPrimitivePair DetailB; // and the black rest of it
    std::uint8_t DetailShown = 0;
    // The state bytes.
    std::uint8_t PanelParity = 0;
    std::uint8_t PanelShown = 0; // the menu panel (commands 15 and 18), once its packets are built
    std::uint8_t HighlightParity = 0;
    std::uint8_t HighlightShown = 0;
    std::uint8_t FooterParity = 0;
    std::uint8_t HelpShown = 0;
    std::uint8_t HighlightDigits = 0; // 0 to 3
    std::uint8_t PacketsBuilt = 0;
    // The cursor cache.
    std::uint8_t PhaseCounter = 0;
    std::uint8_t LastColumn = 255;
    std::uint8_t LastRow = 255;
    std::uint8_t LastDetail = 255;
    std::int32_t CursorPhase = 4; // 4, 3, 2, 1, 0, 4, ...: cursor frames 228 down to 224
    std::int32_t LastScroll = 0xFFFF;

    // The cache emptied (row 0 of a layout window opens a menu): the next list update rebuilds all.
    void ResetMenuCursorCache() noexcept
    {
        PhaseCounter = 0;
        CursorPhase = 4;
        LastColumn = 255;
        LastRow = 255;
        LastDetail = 255;
        LastScroll = 0xFFFF;
    }
};

// The selection marker over a party panel (command 37): its flat quad and draw-mode pairs, its shade
// (moved by the rules' cursor ticks while shown) and the parity it was placed in.
struct FHudPanelMarker
{
    FHudPrimitivePair Quad;
    FHudPrimitivePair DrawMode;
    std::int32_t Shade = 255;
    std::uint8_t ShadeDown = 0;
    std::uint8_t Shown = 0;
    std::uint8_t Parity = 0;
};

struct FHudPaletteCycle
{
    std::array<FVramImage, 4> Rows{};
    std::array<std::array<std::uint16_t, 792>, 4> Values{};
    std::uint8_t Step = 0;
    std::int32_t Offset = 0;
};

// The event message window's text image (lines drawn two to an image row, even lines in plane 0, odd
// lines in plane 1), the text's origin on screen and the event portrait.
struct FHudEventWindow
{
    FVramImage Text; // at (896, 256 + 13 (line / 2)), W + 3 words by 13 rows
    std::int16_t OriginX = 0;
    std::int16_t OriginY = 0;
    FHudPrimitivePair Portrait;
    std::uint8_t PortraitParity = 0;
    FButtonLine Buttons; // the button-glyph layout's work area, kept between frames
    // Where the draw step's packets begin in the list being built: the first halves' button glyphs look
    // for their line's second half from there.
    std::size_t StepFirstPacket = 0;
};

// One party row of the result screen's first page.
struct FHudResultRow
{
    FHudSpriteList<4> Faces;
    FHudSpriteList<20> Labels;
    FHudSpriteList<3> A; // level (command 47)
    FHudSpriteList<3> B; // second level
    FHudSpriteList<3> C; // hit points
    FHudSpriteList<3> D; // hit points before
    FHudSpriteList<2> E; // ether points
    FHudSpriteList<2> F; // ether points before
    FHudSpriteList<8> G; // experience
    FHudSpriteList<8> H; // second experience
    FHudSpriteList<7> I; // experience to count
    FHudSpriteList<7> J; // second experience to count
};

// One stat row of the growth page: the old value, its change, and their two bars.
struct FHudStatRow
{
    FHudSpriteList<3> Old;
    FHudSpriteList<4> Change;
    FHudPrimitivePair OldBar;
    FHudPrimitivePair ChangeBar;
    std::uint8_t BarParity = 0;
};

struct FHudRewardRow
{
    FHudPrimitivePair Name;  // area 1
    FHudPrimitivePair Count; // area 2
};

// The result screen's block, cleared and rebuilt by command 43.
struct FHudResultScreen
{
    static constexpr std::size_t StatRows = 7;
    static constexpr std::size_t RewardRows = 8;

    std::array<FHudResultRow, 3> Rows{};
    // The growth page and the name line.
    FHudSpriteList<4> PageFaces;
    FHudSpriteList<67> PageFrames;
    FHudSpriteList<3> OldValue0;
    FHudSpriteList<2> OldValue1;
    FHudSpriteList<4> Change0;
    FHudSpriteList<3> Change1;
    std::array<FHudStatRow, StatRows> Stats{};
    FHudPrimitivePair NameLabel; // area 2, CLUT B
    std::uint8_t NameLabelParity = 0;
    FHudPrimitivePair Name; // area 3, CLUT A
    std::uint8_t NameParity = 0;
    FVramImage NameImage; // 30 x 13 words
    std::uint8_t NameImageMade = 0;
    // The summary.
    FHudSpriteList<7> Header;
    FHudSpriteList<6> Gained;
    FHudSpriteList<9> Money;
    std::array<FHudPrimitivePair, 2> Labels{};
    std::uint8_t LabelParity = 0;
    std::array<FHudRewardRow, RewardRows> Rewards{};
    std::int32_t RewardCount = 0;
    std::uint8_t RewardParity = 0;
    std::uint8_t Ready = 0; // set by command 43
};

// A vertex colour of the result screen.
struct FHudColour
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};
namespace HudColour
{
inline constexpr FHudColour Reddish{128, 64, 64};
inline constexpr FHudColour Bluish{64, 64, 128};
inline constexpr FHudColour Grey{64, 64, 64};
inline constexpr FHudColour Greenish{64, 128, 64};
} // namespace HudColour

// Calls visit(list) for every sprite list of a result block (const or not), in the block's order: the
// party rows' twelve lists each, the growth page's, its stat rows', the summary's.
template <class TBlock, class TVisit> void ForEachResultList(TBlock& block, TVisit&& visit)
{
    for (auto& row : block.Rows)
    {
        visit(row.Faces);
        visit(row.Labels);
        visit(row.A);
        visit(row.B);
        visit(row.C);
        visit(row.D);
        visit(row.E);
        visit(row.F);
        visit(row.G);
        visit(row.H);
        visit(row.I);
        visit(row.J);
    }
    visit(block.PageFaces);
    visit(block.PageFrames);
    visit(block.OldValue0);
    visit(block.OldValue1);
    visit(block.Change0);
    visit(block.Change1);
    for (auto& stat : block.Stats)
    {
        visit(stat.Old);
        visit(stat.Change);
    }
    visit(block.Header);
    visit(block.Gained);
    visit(block.Money);
}

class FBattleHudState
{
  public:
    static constexpr std::size_t WindowCount = 7;
    static constexpr std::size_t EntryCount = 8;
    static constexpr std::size_t LabelCount = 22;
    static constexpr std::size_t DigitCount = 10;
    static constexpr std::uint16_t FirstTextClut = 0x7C00;
    static constexpr std::uint16_t SecondTextClut = 0x7C01;

    FBattleHudState(const FBattleHudData& data, const FHudTextLinks& text, FVram& vram);

    // --- Links ----------------------------------------------------------------------------------------
    const FBattleHudData* Data = nullptr;
    const FSpriteSheet* Sheet = nullptr; // the HUD sheet, or the result sheet once command 42 ran
    FHudTextLinks Text;
    FMessageContext TextContext; // the font and tables as the layouts draw with them
    FVram* Vram = nullptr;
    IHudUploadListener* Listener = nullptr;
    std::array<std::uint8_t, 6> Options{}; // window colour (0-2), semi flag (3), 1, the button swap byte
    FBattleRulesState* Rules = nullptr;
    FBattleHudQuads* Output = nullptr; // only while a list is built

    // --- Control bytes --------------------------------------------------------------------------------
    std::uint8_t Fault = 0;
    std::uint8_t Parity = 0;
    std::uint8_t PanelsOff = 0;
    std::int8_t PartyLast = -1; // party count - 1 (-1 with no party slot present)

    // --- Elements -------------------------------------------------------------------------------------
    std::array<FHudPartyPanel, 3> Panels{};
    FHudStepMarks Steps;
    FHudComboDisplay Combo;
    FHudPictureDisplay Picture;
    FHudMenuLists Menu;
    FHudPanelMarker Marker;
    FHudGaugeFlight Flight;
    std::array<FHudPrimitivePair, 2> TextureWindows{}; // the two draw-mode pairs
    FHudPaletteCycle Palette;
    // Frame 92's place and the four palette rows' CLUT words; the edge textures of frames 75, 80, 77, 78.
    FHudFramePlace PaletteFrame;
    std::array<std::uint16_t, 4> StatusCluts{};
    std::array<FHudFramePlace, 4> EdgePlaces{};
    std::uint16_t ClutA = FirstTextClut;
    std::uint16_t ClutB = SecondTextClut;
    std::array<FHudWindow, WindowCount> Windows{};
    std::array<FHudMessageEntry, EntryCount> Entries{};
    // Text layouts used only to lay text out: lists, entries, digits, combinations.
    FMessageWindow ListLayout{27, 1};
    FMessageWindow EntryLayout{57, 1};
    FMessageWindow DigitLayout{2, 1};
    FMessageWindow ComboLayout{27, 1};
    std::array<FVramImage, 4> EntryImages{};     // 60 x 13 words, two planes each
    std::array<FVramImage, DigitCount> Digits{}; // 6 x 13 words
    FVramImage BlankDigit;
    std::array<FHudLabel, LabelCount> Labels{};
    FHudResultScreen Result;
    FHudEventWindow Event;

    // --- Start of a battle and the frame cycle (BattleHudState.cpp) -----------------------------------
    void Attach(FBattleRulesState* rules, const std::array<std::uint8_t, 6>& options);
    // The three party position records from the tables' ring values.
    void PreparePositionRecords();
    void UploadPartyPortraits(FByteSpan pictures, std::int32_t baseFrame);
    void BuildPaletteRows();
    void StepPaletteCycle();
    // AnimateCursor kind 1's step before the palette cycle: the gauge flight's pending steps and the
    // marker's shade.
    void StepCursor();
    FHudFramePlace DescribeSheetFrame(std::int32_t frame) const;
    void UploadImage(const FVramImage& image, std::uint8_t tag);

    // --- Packets and lists (HudPackets.cpp) -----------------------------------------------------------
    // Appends frame N's parts at (x, y) (scale 4096 = 1.0) into the list from entry `start`, in the current
    // parity; returns the part count (fault 1 when the list ran out). The list's Count becomes at least
    // start + the parts written and its Parity the current parity: callers do not add the returned count
    // to the list's Count themselves.
    std::int32_t AppendSheetFrame(std::int32_t frame, FHudListRef list, std::int32_t start, std::int32_t x,
                                  std::int32_t y, std::int32_t scale);
    // The parts in SheetFrameScratch (frame N's, as the sheet drew them) into the list from entry `start`
    // as far as it has room, in the current parity, with the list's Count and Parity as AppendSheetFrame
    // leaves them; returns the parts written.
    std::int64_t StoreSheetParts(std::int32_t frame, FHudListRef list, std::int32_t start);
    // Appends a copy of a packet whose code is not 0 to the list being built, with the id.
    void PushPrimitive(const FGpuPacket& packet, std::uint32_t id);
    // Pushes the first `count` entries' packets of the parity; entry j's id is id + j (0 when id is 0).
    void PushSpriteList(std::span<const FHudPrimitivePair> list, std::int32_t count, std::uint8_t parity,
                        std::uint32_t id);
    void SetQuadClut(FHudPrimitivePair& pair, bool second) const noexcept;
    void SetGroupBlend(std::span<FHudPrimitivePair> entries, std::int32_t count, std::uint8_t parity,
                       std::uint8_t mode);
    // The frame's draw list: the rules' HUD mode's draw steps, then the list reversed and its button
    // records renumbered.
    void BuildDrawList(FBattleHudQuads& list);
    // AppendSheetFrame's parts as the sheet draws them (its capacity kept between calls).
    std::vector<FGpuPacket> SheetFrameScratch;

    // --- Draw steps -------------------------------------------------------------------------------
    // In the order the HUD modes run them; each is with its feature's other work below.
    void DrawResultScreen();
    void DrawSpriteLists();
    void DrawMenuPanel();
    void DrawEventMessageWindow();

    // --- Text work area, labels and numbers (HudText.cpp) ---------------------------------------------
    FByteSpan GetHudMessage(std::int32_t table, std::int32_t message);
    void BuildHudLabels();
    void BuildDigitImages();
    void PlaceImageCopy(const FVramImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height);
    void PlaceDigit(const FVramImage& digitOrBlank, std::int32_t x, std::int32_t y);
    // A number's digits from digit place firstDigit (0 the hundred millions, 8 the units) as frames
    // firstFrame + digit into the list from `count`, which grows by the parts that found room, x stepping
    // `step` a digit (blanks too unless skipBlanks); the digits drawn.
    std::int32_t AppendNumberFrames(FHudListRef list, std::int32_t& count, std::uint32_t value,
                                    std::int32_t firstDigit, std::int32_t x, std::int32_t y, bool skipBlanks,
                                    std::int32_t firstFrame = 0, std::int32_t step = 8);
    // Messages `first` and `first | 1` of help table `table` into one wide row at VRAM (960, 0).
    std::array<std::int32_t, 2> DrawHelpLines(std::int32_t table, std::int32_t first);
    void SetLabelQuad(FGpuPacket& packet, std::int32_t x, std::int32_t y,
                      const FHudLabel& label) const noexcept;
    // The text drawn with a layout into an image's plane; the width in pixels.
    std::int32_t DrawTextInto(FMessageWindow& layout, FByteSpan text, FVramImage& image, std::int32_t plane);

    // --- Windows (HudWindows.cpp) ---------------------------------------------------------------------
    void OpenHudWindow(std::uint8_t window, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, bool animate);
    void LayOutHudWindow(std::uint8_t window, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height);
    void CloseHudWindow(std::uint8_t window);
    void OpenLayoutWindow(std::uint8_t layout, std::uint8_t row);
    void OpenPresetWindow(std::uint8_t preset);
    void InitWindowPackets(FHudWindow& window);
    // LayOutHudWindow's corner sprites and edge quads, in the current parity.
    void PlaceWindowCorners(FHudWindow& window, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height);
    void PlaceWindowEdges(FHudWindow& window, std::int16_t x, std::int16_t y, std::int16_t width,
                          std::int16_t height);
    void StepWindowOpening();
    void DrawHudWindows();
    // DrawHudWindows' pushes of HUD mode 1 between the two texture-window pairs: the party panels' status
    // bars (ids 0x20000000 + slot) and the vertical gauge (0x30000000) (HudPartyPanels.cpp).
    void DrawPanelStatusPushes();
    // Windows 0 to rows(layout) - 1 visible or not.
    void SetLayoutWindowsVisible(std::uint8_t layout, std::uint8_t visible);

    // --- Message entries (HudMessages.cpp) ------------------------------------------------------------
    void ResetHudWindows();
    // The eight entries' image places, planes and quads (hidden); the state's construction runs it too, so
    // that a message written before the first reset lands in its own place.
    void InitMessageLines();
    void SetBattleMessageEntry(FByteSpan text);
    void SetMessageEntry(std::uint8_t entry, FByteSpan text);
    void DrawMessageEntries();

    // --- Commands (HudCommands.cpp) -------------------------------------------------------------------
    void RunCommand(HudCommand command, std::uint8_t a, std::uint8_t b);
    // Command 37's marker over party panel a.
    void PlacePanelMarker(std::uint8_t slot);
    // The party panels' x rule: entry i of the tables' panel words, 0 outside 0-8.
    std::int32_t PanelOffset(std::int32_t i) const noexcept;

    // --- Party panels (HudPartyPanels.cpp) -------------------------------------------------------------
    // Party slot s's panel left edge: 96 s plus the panel offset of entry 3 (party count - 1) + s.
    std::int32_t PanelLeft(std::uint8_t slot) const noexcept;
    // At the battle's start (Attach): the packets' codes and colours, the fixed frames, the marker.
    void InitPanelPackets();
    void PlacePanelStaticFrames();
    void InitPanelMarker();
    // Draw steps of HUD mode 1.
    void RefreshPartyPanels();
    void PlacePartyStatusBars();
    void DrawPanelMarker();
    void DrawPartyPanels();
    // The panel's small number, its hit-point digits on foot or its gear's five digits, and the gauge
    // bars (PlacePartyStatusBars' first part).
    void DrawPanelNumber(std::uint8_t slot);
    void DrawPanelDigitsOnFoot(std::uint8_t slot);
    void DrawPanelDigitsInGear(std::uint8_t slot);
    void PlacePartyHpBars(std::uint8_t slot);
    // Commands 2 and 5: the vertical gauge's tick marks and the step numbers.
    void ShowStepMarkers(std::uint8_t count, std::uint8_t value);
    void ShowStepNumbers(std::uint8_t value, std::uint8_t count);

    // --- Gauge sprites and their flight (HudGaugeFlight.cpp) ------------------------------------------
    // Frame N's parts rotated by `angle` (4096 a turn) and scaled (4096 = 1.0) about (x, y) into the list
    // from entry `start`, in the current parity; the part count (fault 1 when the list ran out), with the
    // list's Count and Parity as AppendSheetFrame leaves them.
    std::int32_t AppendSheetFrameRotated(std::int32_t frame, FHudListRef list, std::int32_t start,
                                         std::int32_t x, std::int32_t y, std::int32_t scale,
                                         std::int32_t angle);
    // Draw step of HUD modes 1 and 2.
    void UpdatePartyGauges();
    void StepGaugeFlight(std::uint8_t slot);
    // Entries first to first + count - 1 of a list in the current parity dimmed as the gauge icon's
    // frame 83 is: modulated and semi-transparent (code bits 0-1 = 2), grey (64, 64, 64), texture-page
    // bit 0x40. An entry past the list is fault 1.
    void DimGaugeParts(FHudListRef list, std::int32_t first, std::int32_t count);

    // --- Button combination display (HudCombo.cpp) ----------------------------------------------------
    // Command 0: the combination lists and the picture display emptied, the lists ready.
    void ResetComboDisplay();
    // Command 11: the buttons pressed so far and the names of the combination reached and of those that
    // can follow.
    void ShowComboInput(std::uint8_t slot);
    // Combination n's name on name row `row`; row + 1.
    std::int32_t DrawComboName(std::uint8_t slot, std::int32_t row, std::int32_t column, std::int32_t name,
                               std::int32_t line);
    bool IsComboLearned(std::uint8_t slot, std::int32_t combination);
    void DrawComboDisplay();

    // --- Button layouts and pulse arrows (HudButtonLayouts.cpp) ---------------------------------------
    // At the battle's start (Attach): each slot's 28 frame remap bytes from the tables.
    void BuildFrameRemapTables();
    // Command 4: layout number (the rules') of slot a, or its parts dimmed once more.
    void ShowButtonLayout(std::uint8_t slot);
    void AppendLayoutPlacement(std::uint8_t slot, std::int32_t half, const FHudRingRecord& placement,
                               std::uint16_t button);
    void DrawButtonLayout();
    // Command 8: the four arrows around the screen's centre.
    void InitPulsePanels();
    void DrawPulsePanels();

    // --- Command lists and numbers (HudCommandLists.cpp) ----------------------------------------------
    // A number's digits from digit K (0 the hundred millions, 8 the units) into picture display group g
    // from its count, at (x, y) stepping `step` a digit; blanks advance x unless left-aligned. The digits
    // drawn.
    std::int32_t DrawNumber(std::int32_t group, std::uint32_t number, std::int32_t firstDigit, std::int32_t x,
                            std::int32_t y, std::int32_t step, bool leftAlign);
    bool CanUseCommand(std::uint8_t slot, std::int32_t command);
    // Command line b (name and count) of command k at column w; b + 1.
    std::int32_t AddListLine(std::uint8_t slot, std::int32_t line, std::int32_t column, std::int32_t command,
                             std::array<FVramImage, 2>& images);
    // Command 36: the gear's command ring row and up to three command lines for selection d.
    void BuildCommandLists(std::uint8_t slot, std::uint8_t selection);
    // Command 33: the slot's two numbers (the gear's fuel and its maximum).
    void ShowSlotNumbers(std::uint8_t slot);
    // Command 32 (and the show's command 26): the position's three number strings, then the info panel.
    void SetPositionNumbers(std::uint8_t position);

    // --- The gear's info panel (HudInfoPanel.cpp) ------------------------------------------------------
    void LayoutInfoPanel();
    // The two steps that end the draw list of HUD modes 1 and 2.
    void BuildInfoPanel();
    void DrawInfoPanel();
    // Group g's first count entries in its parity, ids from idBase (0: none).
    void DrawPanelGroup(std::int32_t group, std::uint32_t idBase);
    // Group g as a list (its entries, count and parity); an empty list for g outside 0-18.
    FHudListRef PictureGroup(std::int32_t group) noexcept;

    // --- Menu packets, cursor and sprite lists (HudMenus.cpp) ------------------------------------------
    // Pairs 0 to 17 as textured quads of their text areas, the detail pairs cleared, packets built = 1.
    void InitMenuPackets();
    // The cursor's phase steps every third call; the cursor list gets frame 224 + phase at (x, y).
    void DrawHudCursor(std::int32_t x, std::int32_t y);
    // The frame list: `pieces` frames 101 from (x, first) down 8 apart, frame 100 at (x, top) and frame
    // 100 mirrored vertically at (x, bottom).
    void DrawScrollBarFrame(std::int32_t x, std::int32_t top, std::int32_t bottom, std::int32_t first,
                            std::int32_t pieces);
    // The packet of menu pair `pair` in the current parity.
    FGpuPacket& MenuPacket(std::size_t pair) noexcept { return Menu.Packets[pair][Parity]; }
    // A list row blanked: the 27 x 16 clear image at (x, y).
    void ClearListRow(std::int32_t x, std::int32_t y);
    // The text drawn with the list layout into a row image (plane 0) placed at (x, y), 30 x 13; its width.
    std::int32_t PlaceListText(FByteSpan text, std::int32_t x, std::int32_t y);
    // Digit image d (0 to 9) at (x, y), or the blank image for any other d.
    void PlaceListDigit(std::int32_t digit, std::int32_t x, std::int32_t y);
    // A list's number of `places` digits at (x, y), 2 words a place: the places before the units blank
    // until the first digit that is not 0, the units shown only when `units` is set (an empty row's are
    // blank). The value's digits past `places` are not shown.
    void PlaceListNumber(std::uint32_t value, std::int32_t places, std::int32_t x, std::int32_t y,
                         bool units);
    // A label quad into a menu pair of the current parity, with the label's texture and CLUT.
    void SetMenuLabel(std::size_t pair, std::int32_t x, std::int32_t y, std::uint8_t label) noexcept;

    // --- Ability list (HudAbilityList.cpp) -------------------------------------------------------------
    void ShowAbilityList(std::uint8_t slot);
    void UpdateAbilityCursor(std::uint8_t slot);
    void HighlightAbilityEntry(std::uint8_t slot, std::int32_t column, std::int32_t row);
    void PlaceAbilityListQuads(std::int32_t scroll);
    void PlaceAbilityHighlight(std::uint8_t slot, std::int32_t entry);
    void DrawAbilityFooter(std::uint8_t slot);
    void DrawAbilityScrollMarks(std::int32_t scroll);
    bool IsAbilityLearned(std::uint8_t slot, std::int32_t entry);
    // Shared with the four-row and entry lists. Pairs 10 and 11: the icon labels of a record's flags (label
    // 9, 7 or 8 by bits 14 and 12 at (x1, y); label 13, 21 or 12 by the low four bits at (x2, y)).
    void PlaceRecordIconLabels(std::uint16_t flags, std::int32_t x1, std::int32_t x2,
                               std::int32_t y) noexcept;
    // Pairs 8 and 9: help lines 1 and 2 at (x, 182) and (x, 198), as wide as DrawHelpLines drew them.
    void PlaceHelpLineQuads(const std::array<std::int32_t, 2>& widths, std::int32_t x) noexcept;

    // --- Entry list of 48 (HudEntryList.cpp) -----------------------------------------------------------
    void ShowEntryList(bool rebuild);
    void UpdateEntryListCursor();
    // Command 18: pair 4 back to CLUT A.
    void ResetEntryHighlight();
    void HighlightEntryListItem(std::int32_t column, std::int32_t row);
    void PlaceEntryListQuads(std::int32_t scroll);
    void DrawEntryHelp(std::uint8_t name);
    void PlaceEntryIcons(std::uint8_t name);

    // --- Four-row list (HudFourRowList.cpp) ------------------------------------------------------------
    void ShowFourRowList(std::uint8_t slot);
    void UpdateFourRowCursor(std::uint8_t slot);
    void HighlightFourRowEntry(std::uint8_t slot, std::int32_t row);
    bool IsFourRowEntryAvailable(std::uint8_t slot, std::int32_t row);

    // --- Eight-row list and two-row window (HudEightRowList.cpp) ---------------------------------------
    void ShowEightRowList(std::uint8_t slot);
    void ResetEightRowFrames();
    void UpdateEightRowCursor();
    void DrawEightRowDetail(std::int32_t value);
    void ShowTwoRowWindow(std::uint8_t slot);

    // --- Event message window (HudEventWindow.cpp) -----------------------------------------------------
    void OpenEventTextArea();
    void ShowEventCursor();
    // Pass 0 the first 256 pixels of each line, pass 1 the rest.
    void AppendEventWindowLines(std::int32_t pass);
    void DrawTextWithColourRuns();
    void ShowPortraitPicture(const FTimImage& picture, bool flip, std::int32_t x, std::int32_t y,
                             std::int32_t width);

    // --- Result screen (HudResultScreen.cpp, HudResultPages.cpp) ---------------------------------------
    void LoadResultScreenPictures();
    void ResetResultScreen();
    void ShowResultFaces();
    void ShowResultLabels();
    void ShowResultRowValues();
    void ShowResultRowBytes(bool newValues);
    void ShowResultGainsA();
    void ShowResultGainsB();
    void ShowResultGrowth(std::uint8_t slot);
    void ShowResultNamePage(std::uint8_t slot);
    void ShowResultName(std::uint8_t slot, std::uint8_t entry, std::uint8_t table);
    void ShowResultSummary();
    // Entries first to first + count - 1 of a list in the current parity drawn modulated (code bit 0
    // cleared) in the colour; an entry past the list is fault 1 and ends the colouring.
    void TintListEntries(FHudListRef list, std::int32_t first, std::int32_t count, const FHudColour& colour);
};

// The corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) of a quad with the texture rectangle (u0, v0) to
// (u1, v1) in the same order; coordinates wrap to 16 bits, texture coordinates to bytes.
void SetHudQuad(FGpuPacket& packet, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1) noexcept;

// The texture page words of the three text areas (4-bit): (896, 256), (960, 256) and (960, 0).
namespace HudTextArea
{
inline constexpr std::uint16_t First = 0x1E;
inline constexpr std::uint16_t Second = 0x1F;
inline constexpr std::uint16_t Third = 0x0F;
} // namespace HudTextArea

// A blank text image of `width` words by one text line (13 rows), every word 0.
FVramImage MakeBlankHudImage(std::int32_t width);

// The four-row list's special name ("True Yzq") as message bytes ending in 0: built on first use, once
// for the whole run, also when two threads ask at once.
FByteSpan SpecialNameText();

// A party slot's character byte that names no one: 127, or any byte whose low seven bits are all set.
constexpr bool IsEmptyPartySlot(std::uint8_t character) noexcept
{
    return (character & 0x7F) == 0x7F;
}

// The pad button a frame of the HUD's own sheet pictures (its mask, 0 for none) and the kind of picture
// (0 the face buttons 11-14 and 70-73, which follow the button swap byte; 2 frames 93-95; 3 frames 7-9).
struct FHudButtonPicture
{
    std::uint16_t Mask = 0;
    std::uint8_t Kind = 0;
};
FHudButtonPicture HudButtonPicture(std::int32_t frame, std::uint8_t swap) noexcept;

// A number's nine decimal digits, the hundred millions first; the zeros before the first other digit are
// BlankDigitPlace, the units always a digit (HudText.cpp).
inline constexpr std::uint8_t BlankDigitPlace = 255;
std::array<std::uint8_t, 9> NumberDigits(std::uint32_t number) noexcept;

// The button mask of the first face-button placement of list `list` in P's group (31 for flags below
// 8192, else flags & 15); 0 when none.
std::uint16_t FindGroupButton(const FBattleHudTables& tables, std::int32_t list,
                              const FHudRingRecord& placement, std::uint8_t swap) noexcept;

// rows(n): the number of rows of window layout n.
std::int32_t HudLayoutRows(std::uint8_t layout) noexcept;

// The end of a frame's draw list (HudPackets.cpp): the packets reversed (the first pushed is drawn last)
// and each button record renumbered to name the same packets: Entry becomes count - Entry - 1, a
// SecondEntry (a packet's index + 1, 0 for none) that is not 0 becomes count - SecondEntry + 1.
void ReverseHudDrawList(FBattleHudQuads& list) noexcept;

} // namespace Varnoth
