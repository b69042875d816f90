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
#include "core/formats/TimImage.h"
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

// The state's element groups that later work gives their drawing; they are kept here in the state's
// order so that the record keeps its shape.
struct FHudStepMarks
{
    FHudSpriteList<1> Gauge;
    FHudSpriteList<6> Ticks;
    FHudSpriteList<8> Numbers;
    FHudSpriteList<100> Layout;
    FHudSpriteList<4> Pulse;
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

struct FHudComboDisplay
{
    FHudSpriteList<3> Names;
    FHudSpriteList<20> Buttons;
    FHudSpriteList<3> Counts;
    std::uint8_t Shown = 0; // the lists-shown flag
    std::uint8_t Ready = 0; // the lists-ready flag (command 0)
};

struct FHudPictureDisplay
{
    static constexpr std::size_t EntryCount = 273;
    static constexpr std::size_t GroupCount = 19;

    std::array<FHudPrimitivePair, EntryCount> Entries{};
    std::array<std::int32_t, GroupCount> Counts{};
    std::array<std::uint8_t, GroupCount> Parities{};
    std::int32_t DriftX = 160; // the marker place
    std::int32_t DriftY = 100;
    std::uint8_t Shown = 0;
    std::uint8_t SecondFlag = 0;
};

struct FHudMenuLists
{
    FMessageWindow FirstWindow{27, 1};
    FHudSpriteList<60> Rows;
    FHudSpriteList<30> Frame;
    FHudSpriteList<20> Cursor; // the list cursor or the event window's marker
    FHudSpriteList<10> Extra;
    FMessageWindow SecondWindow{27, 1};
    std::uint8_t PacketsBuilt = 0;
    std::uint8_t PanelShown = 0; // the menu panel (commands 15 and 18), once its packets are built
    // Change trackers of the menus.
    std::uint8_t LastKind = 4;
    std::uint16_t LastCursor = 0xFF00;
    std::uint8_t LastRow = 255;
    std::uint16_t LastScroll = 0xFFFF;
    std::uint8_t LastDetail = 255;

    // The menu cursor cache emptied: the change trackers back to their first values (above).
    void ResetChangeTrackers() noexcept
    {
        LastKind = 4;
        LastCursor = 0xFF00;
        LastRow = 255;
        LastScroll = 0xFFFF;
        LastDetail = 255;
    }
};

struct FHudCursor
{
    std::uint8_t FrameStep = 0; // grows by 6 a step
    std::uint8_t SpinStep = 0;  // grows by 1 a step
    std::int32_t Blink = 0;
    std::uint8_t BlinkDown = 0;
    std::uint8_t BlinkOn = 0;
    std::uint8_t Parity = 0;
    std::array<FHudPrimitivePair, 2> Quads{};
};

struct FHudPaletteCycle
{
    std::array<FVramImage, 4> Rows{};
    std::array<std::array<std::uint16_t, 792>, 4> Values{};
    std::uint8_t Step = 0;
    std::int32_t Offset = 0;
};

struct FHudResultScreen
{
    std::uint8_t Present = 0; // reset by command 43
    FVramImage Picture;
    std::uint8_t PictureShown = 0;
};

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
    FHudCursor Cursor;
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

    // --- Start of a battle and the frame cycle (BattleHudState.cpp) -----------------------------------
    void Attach(FBattleRulesState* rules, const std::array<std::uint8_t, 6>& options);
    // The three party position records from the tables' ring values.
    void PreparePositionRecords();
    void UploadPartyPortraits(FByteSpan pictures, std::int32_t baseFrame);
    void BuildPaletteRows();
    void StepPaletteCycle();
    // AnimateCursor kind 1's step before the palette cycle: the counters and the blink.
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

    // --- Draw steps of later work (HudPackets.cpp) ----------------------------------------------------
    // The result screen, the party panels and gauges, the button layout, the menus, the combination
    // display, the pulse panels, the event window and the picture display: later work gives these steps
    // their bodies; until then they draw nothing. In the order the HUD modes run them.
    void DrawResultScreen();
    void RefreshPartyPanels();
    void PlacePartyStatusBars();
    void UpdatePartyGauges();
    void DrawPanelMarker();
    void DrawPartyPanels();
    void DrawButtonLayout();
    void DrawSpriteLists();
    void DrawComboDisplay();
    void DrawMenuPanel();
    void DrawPulsePanels();
    void DrawEventMessageWindow();
    void BuildPictureDisplay();
    void DrawPictureDisplay();

    // --- Text work area, labels and numbers (HudText.cpp) ---------------------------------------------
    FByteSpan GetHudMessage(std::int32_t table, std::int32_t message);
    void BuildHudLabels();
    void BuildDigitImages();
    void PlaceImageCopy(const FVramImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height);
    void PlaceDigit(const FVramImage& digitOrBlank, std::int32_t x, std::int32_t y);
    void AppendNumberFrames(FHudListRef list, std::int32_t& count, std::uint32_t value,
                            std::int32_t firstDigit, std::int32_t x, std::int32_t y, bool skipBlanks);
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
    // bars (ids 0x20000000 + slot) and the vertical gauge (0x30000000). Later work gives it its body.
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

    // --- Later work's features (HudCommands.cpp, empty until they are built) ----------------------------
    // The step gauge: its tick marks (2) and three numbers (5) from the rules' step count and value.
    void ShowStepMarkers();
    void ShowStepNumbers();
    // The button layouts and the four pulse arrows.
    void ShowButtonLayout(std::uint8_t slot);
    void InitPulsePanels();
    // The combination display: its reset (0), a slot's input (11), values (32, and the show's command 26),
    // cost numbers (33) and list (36).
    void ResetComboDisplay();
    void ShowComboInput(std::uint8_t slot);
    void ShowComboValues(std::uint8_t slot);
    void ShowComboCosts(std::uint8_t slot);
    void ShowComboList(std::uint8_t slot, std::uint8_t b);
    // The menus and lists.
    void ShowEntryList(bool rebuild);
    void UpdateEntryListCursor();
    void ResetEntryHighlight();
    void ShowAbilityList(std::uint8_t slot);
    void UpdateAbilityCursor(std::uint8_t slot);
    void ShowFourRowList(std::uint8_t slot);
    void UpdateFourRowCursor(std::uint8_t slot);
    void ShowEightRowList(std::uint8_t slot);
    void UpdateEightRowCursor();
    void ShowTwoRowWindow(std::uint8_t slot);
    // The event window: its text area and cursor; the event portrait (the show's command 30).
    void OpenEventTextArea();
    void ShowEventCursor();
    void ShowPortraitPicture(const FTimImage& picture, bool flip, std::int32_t x, std::int32_t y,
                             std::int32_t width);
    // The result screen.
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
};

// A blank text image of `width` words by one text line (13 rows), every word 0.
FVramImage MakeBlankHudImage(std::int32_t width);

// A party slot's character byte that names no one: 127, or any byte whose low seven bits are all set.
constexpr bool IsEmptyPartySlot(std::uint8_t character) noexcept
{
    return (character & 0x7F) == 0x7F;
}

// rows(n): the number of rows of window layout n.
std::int32_t HudLayoutRows(std::uint8_t layout) noexcept;

// The end of a frame's draw list (HudPackets.cpp): the packets reversed (the first pushed is drawn last)
// and each button record renumbered to name the same packets: Entry becomes count - Entry - 1, a
// SecondEntry (a packet's index + 1, 0 for none) that is not 0 becomes count - SecondEntry + 1.
void ReverseHudDrawList(FBattleHudQuads& list) noexcept;

} // namespace Varnoth
