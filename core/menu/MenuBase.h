#pragma once

// The base of every menu kind (main Menu, Member Change, Enter Name, Shop, gear shop): the services and
// the request, the flows' arena and the error text, the result byte, the frame's input, sixteen
// draw-list slots and the draw list handed to the shell, the menu's own video memory, the zoom camera and
// the two projection cameras, the full-screen fade, and small services (sounds, decimal digits,
// characters' names and faces, uploads). A kind adds its own fields and implements Start (its main
// flow's ramp) and Tick (one frame of input, animation and drawing, run when a flow waits for the next
// frame).
//
// Pad bits of HeldButtons and of the mask tables are the game pad word's: 0x0001 L2, 0x0002 R2, 0x0004 L1,
// 0x0008 R1, 0x0010 Triangle, 0x0020 Circle, 0x0040 Cross, 0x0080 Square, 0x0100 Select, 0x0800 Start,
// 0x1000 Up, 0x2000 Right, 0x4000 Down, 0x8000 Left. Menu input codes: 0 Right, 1 Down, 2 Left, 3 Up,
// 4 Circle (confirm), 5 Cross (back), 6 Square, 7 Triangle, 8 none, 9 R1, 10 L1, 11 Start, 12 Select.

#include "core/base/Bytes.h"
#include "core/formats/TimImage.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/Vram.h"
#include "core/menu/MenuPrimitives.h"
#include "core/menu/MenuServices.h"
#include "core/menu/MenuTask.h"
#include "core/state/GameClocks.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

// The five bytes the Menu program builds from the next-program request.
struct FMenuRequest
{
    std::uint8_t Kind = 0; // MenuKind; any other value opens the main Menu in that mode
    std::uint8_t ArgumentA = 0;
    std::uint8_t ArgumentB = 0;
    std::uint8_t RequestFlag = 0; // the request's flag byte with kind 1
    std::uint8_t PartyFlag = 0;   // with RequestFlag: one of the game state's flag bytes 0-2 is set

    friend bool operator==(const FMenuRequest&, const FMenuRequest&) = default;
};

namespace MenuKind
{
inline constexpr std::uint8_t Main = 0;
inline constexpr std::uint8_t MemberChange = 1;
inline constexpr std::uint8_t EnterName = 3;
inline constexpr std::uint8_t Shop = 4;
inline constexpr std::uint8_t GearShop = 5;
} // namespace MenuKind

namespace MenuInput
{
inline constexpr std::uint8_t Right = 0;
inline constexpr std::uint8_t Down = 1;
inline constexpr std::uint8_t Left = 2;
inline constexpr std::uint8_t Up = 3;
inline constexpr std::uint8_t Confirm = 4;
inline constexpr std::uint8_t Back = 5;
inline constexpr std::uint8_t Square = 6;
inline constexpr std::uint8_t Triangle = 7;
inline constexpr std::uint8_t None = 8;
inline constexpr std::uint8_t R1 = 9;
inline constexpr std::uint8_t L1 = 10;
inline constexpr std::uint8_t Start = 11;
inline constexpr std::uint8_t Select = 12;
} // namespace MenuInput

namespace MenuSound
{
inline constexpr std::uint32_t Move = 1;
inline constexpr std::uint32_t Confirm = 2;
inline constexpr std::uint32_t Back = 3;
inline constexpr std::uint32_t Refused = 4;
inline constexpr std::uint32_t ZoomIn = 91;
inline constexpr std::uint32_t ZoomOut = 92;
} // namespace MenuSound

// L1 + R1 + Select + Start, nothing else.
inline constexpr std::uint16_t MenuResetButtons = 0x090C;

// One row of a kind's pad mask table.
struct FMenuInputMask
{
    std::uint16_t Buttons = 0;
    std::uint8_t UseRepeat = 0; // 1: match the event's repeat bits, 0: its newly pressed bits
    std::uint8_t Code = MenuInput::None;
    std::uint8_t Sound = 0; // 0 none
    std::uint8_t Spare = 0;
};

// The kinds' mask tables.
std::span<const FMenuInputMask> MainMenuInputMasks() noexcept;
std::span<const FMenuInputMask> MemberChangeInputMasks() noexcept;
std::span<const FMenuInputMask> EnterNameInputMasks() noexcept; // the Shop's too
std::span<const FMenuInputMask> ShopInputMasks() noexcept;
std::span<const FMenuInputMask> GearShopInputMasks() noexcept;

// The zoom camera: angles (4,096 to a turn) and translations.
struct FMenuZoomCamera
{
    std::array<std::int16_t, 3> Angles{};
    std::array<std::int32_t, 3> Translation{0, 0, 2048};

    friend bool operator==(const FMenuZoomCamera&, const FMenuZoomCamera&) = default;
};

// The gear shop's model view as the shell's menu picture draws it: the zoom camera's angles and its x and
// y translation, the projection distance, whether the view is on, and the model's rotation and
// translation (depth and height are its z and y).
struct FMenuGearView
{
    std::array<std::int16_t, 3> CameraAngles{};
    std::array<std::int32_t, 2> CameraShift{};
    std::int32_t Distance = 0;
    std::uint8_t ViewOn = 0;
    FFixedTransform Transform;

    friend bool operator==(const FMenuGearView&, const FMenuGearView&) = default;
};

// A text row the shell draws over the menu picture (the Options pages' rows).
struct FMenuTextRow
{
    std::uint64_t Placement = 0;
    std::string Name;
    std::string Value;
};

// What the shell's menu picture reads after every frame.
struct FMenuDrawList
{
    std::vector<FGpuPacket> Packets; // the frame's primitives in drawing order
    FMenuZoomCamera Camera;          // the zoom camera at the end of the frame
    // The gear shop's model view, written every frame by the gear shop only.
    FMenuGearView GearView;
    struct FPageDots
    {
        bool Shown = false;
        std::int32_t Current = 0;
        std::int32_t Count = 0;
    } PageDots;
    std::vector<FMenuTextRow> TextRows;
    // Raised by every frame step; the shell rebuilds its picture when it changes (never 0 after one).
    std::uint32_t FrameNumber = 0;
};

// The Save/Load cards' page dots as the shell draws them from the draw list: frame 356, a dot per page
// (290 the current page's, 277 the others', half size) and frame 357; nothing unless shown or with fewer
// than two pages (entry count / 2).
void DrawPageDots(const FMenuDrawList::FPageDots& dots, const FSpriteSheet& sheet,
                  std::vector<FGpuPacket>& out);

// An ASCII character as game text: the prefix byte (0 for none) and the code byte; not valid for a
// character the message font has no glyph for (it draws the space, digits, letters and "+,-./", "[]=",
// "!\"#%&'():?").
struct FEncodedCharacter
{
    std::uint8_t Prefix = 0;
    std::uint8_t Code = 0;
    bool Valid = false;
};
FEncodedCharacter EncodeAsciiCharacter(char character) noexcept;

// Receives each image a menu writes into its video memory during a host step.
class IVramObserver
{
  public:
    virtual ~IVramObserver() = default;
    virtual void OnUpload(const FVramImage& image) = 0;
};

// Upload tags of the menus' images.
namespace MenuImageTag
{
inline constexpr std::uint8_t TextLines = 1;
inline constexpr std::uint8_t Faces = 2;
inline constexpr std::uint8_t MenuImages = 3;
} // namespace MenuImageTag

inline constexpr std::size_t MenuDrawSlotCount = 16;
inline constexpr std::size_t MenuGeneralSlot = 4;
inline constexpr std::size_t MenuFadeSlot = 8;
// Gears 0 to 19 have records; GetCharacterGear answers this for none.
inline constexpr std::uint8_t MenuNoGear = 255;

// A point (x - 160, y - 112, 0) projects back onto screen (x, y) through camera 1.
FGeometryState InitMenuCamera(const FMenuZoomCamera& camera) noexcept;
// A draw-mode packet: code 0xE1, 0xE1000000 | (bits & 0x9FF), texture window 0xE2000000, colours 128.
FGpuPacket MakeDrawModePacket(std::uint16_t texturePageBits) noexcept;

class FMenuBase
{
  public:
    FMenuBase(const FMenuServices& services, const FMenuRequest& request);
    FMenuBase(const FMenuBase&) = delete;
    FMenuBase& operator=(const FMenuBase&) = delete;
    virtual ~FMenuBase();

    // The ramp of the kind's main flow.
    virtual FMenuTask Start() = 0;
    // The gear shop's model view; none for the other kinds.
    virtual const void* GetGearView() const { return nullptr; }
    // One frame of input, animation and drawing.
    virtual void Tick() = 0;

    // --- Flows (the coroutine machinery's side) ----------------------------------------------------------

    // The block of a frame of `size` bytes, last in first out; the program ends when it does not fit.
    void* AllocateTaskFrame(std::size_t size);
    void ReleaseTaskFrame(void* frame, std::size_t size) noexcept;
    // The step a frame wait ends with: the kind's Tick, or the frame held back without a pad on port 1.
    void YieldFrame();
    // Called by the host at every step after the first: true when this step is spent on a held frame.
    bool ResumeAfterFrame();

    // Stores the text (replacing one stored before) and leaves the flow suspended for good.
    struct FErrorAwaiter
    {
        FMenuBase* Menu;
        std::string Text;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) noexcept;
        void await_resume() const noexcept {}
    };
    FErrorAwaiter SetError(std::string text) noexcept { return {this, std::move(text)}; }

    // --- Input and sound ---------------------------------------------------------------------------------

    void ReadPadEvents(std::span<const FMenuInputMask> masks);
    void PlaySound(std::uint32_t effect);

    // --- Zoom and fade -----------------------------------------------------------------------------------

    void StartOpeningZoom();
    void StartClosingZoom();
    void StepZoom() noexcept;
    void InitFadeQuads() noexcept;
    void SubmitFadeQuads();

    // --- Drawing lists -----------------------------------------------------------------------------------

    void AppendPrimitive(std::size_t slot, const FGpuPacket& packet);
    void QueuePrimitives(std::span<const FGpuPacket> packets);
    // Slot 15 first, slot 0 last, each slot emptied.
    void FlushDrawLists();

    // --- Images ------------------------------------------------------------------------------------------

    void UploadImage(const FVramImage& image, std::uint8_t tag);
    void SubmitBackdrop();
    void UploadSpecialFrame(std::uint32_t n);
    std::optional<FVramImage> CutVramRect(std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height) const;
    bool UsesPersona(std::uint32_t character) const noexcept;
    void LoadFaceImage(std::uint32_t place, std::uint32_t character);

    // --- Game-state helpers ------------------------------------------------------------------------------

    std::uint32_t MapCharacter(std::uint32_t character) const noexcept;
    FByteSpan GetNameRecord(std::uint32_t n) const noexcept;
    void SplitDigits(std::uint32_t value) noexcept;
    // The character's gear (byte 160 of its record); MenuNoGear above gear 19, for a character without a
    // record, or without a game state.
    std::uint8_t GetCharacterGear(std::uint32_t character) const noexcept;
    // An inventory entry that holds nothing: item 0 or count 0.
    static bool IsFreeEntry(std::uint8_t item, std::uint8_t count) noexcept
    {
        return item == 0 || count == 0;
    }

    // The frame step's common shape: the pad events through the masks, the reset combination, the
    // buffer toggle, the zoom (for the kinds that zoom), the windows and the kind's drawing while drawing
    // is on, the fade, the flush and the draw list's camera and frame number.
    void RunFrameStep(std::span<const FMenuInputMask> masks, bool zooms, bool resetNeedsAllowed);
    // The kind's own drawing inside RunFrameStep.
    virtual void DrawScreen() {}

    // --- Layers ------------------------------------------------------------------------------------------

    bool IsLayerShown(std::size_t layer) const noexcept
    {
        return layer < Layers.size() && Layers[layer] != 0;
    }
    void ShowLayer(std::size_t layer) noexcept;
    void HideLayer(std::size_t layer) noexcept;
    // Layers first ... first + count - 1; nothing when count <= 0.
    void HideLayers(std::int32_t first, std::int32_t count) noexcept;
    // The member shown in display slot k (0-2; 255 none) and whether it has a gear: layers 48-50, 96-98.
    std::uint8_t& SlotMember(std::size_t k) noexcept { return Layers[48 + (k % 3)]; }
    std::uint8_t SlotMember(std::size_t k) const noexcept { return Layers[48 + (k % 3)]; }
    std::uint8_t& SlotHasGear(std::size_t k) noexcept { return Layers[96 + (k % 3)]; }
    std::uint8_t SlotHasGear(std::size_t k) const noexcept { return Layers[96 + (k % 3)]; }

    // --- Windows (MenuWindows.cpp) -----------------------------------------------------------------------

    // Window n (0-6; others change nothing): windows 2 and up are reset first; with `animate` the frame
    // grows open from its centre in AnimateWindows, else it is built at once.
    void OpenWindow(std::int32_t n, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                    bool animate, bool zoomCamera, std::int32_t slot, bool leftBar);
    void CloseWindow(std::int32_t n) noexcept;
    void ResetWindow(std::int32_t n);
    void BuildWindowFrame(std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, bool zoomCamera, std::int32_t slot, bool leftBar);
    bool IsWindowShown(std::int32_t n) const noexcept;
    // Shown and, when it was opened with the animation, fully open.
    bool IsWindowOpen(std::int32_t n) const noexcept;
    void AnimateWindows();
    void SubmitWindows();
    // Every frame and text packet of the window: code bit 0 cleared, neutral for modes 0 and 2, dark for
    // 1 and 3.
    void ShadeWindow(std::int32_t n, std::int32_t mode) noexcept;

    // --- Quads and projection (MenuWindows.cpp) ----------------------------------------------------------

    // Projects the packet's 3-D corners through camera 0 (zoom) or 1 (fixed) into its vertices and
    // appends it to the slot when its code is set.
    void SubmitProjectedQuad(FGpuPacket& packet, bool zoomCamera, std::size_t slot);
    // Every packet through the zoom camera into slot 4.
    void SubmitProjectedList(std::vector<FGpuPacket>& packets);

    // --- Text (MenuWindows.cpp) --------------------------------------------------------------------------

    // Draws the game text into the image's bit pair `plane` with the layout window; the width in pixels.
    std::int32_t DrawMessageText(FMessageWindow& layout, FVramImage& image, FByteSpan text,
                                 std::int32_t plane);
    // The glyph bytes of 16-bit character indexes through the kernel's character table, ended by a 0.
    void TextToGlyphs(std::span<const std::uint16_t> characters, FBytes& out) const;
    // The character indexes through TextToGlyphs into EncodedText, drawn like DrawMessageText; the width
    // in pixels. Indexes the character table lacks are skipped.
    std::int32_t DrawCharacterCodes(FMessageWindow& layout, FVramImage& image,
                                    std::span<const std::uint16_t> codes, std::int32_t plane);
    // The ASCII text encoded as game text into EncodedText and drawn like DrawMessageText.
    std::int32_t LayoutTextLine(FMessageWindow& layout, FVramImage& image, std::string_view text,
                                std::int32_t plane);
    void InitTextCell(FMenuTextCell& cell, std::int32_t index, std::int32_t rowBase) noexcept;
    // Flags bit 0x80: bright; flags & 0x7F: the plane + 1.
    void InitTextCellShaded(FMenuTextCell& cell, std::int32_t index, std::int32_t rowBase,
                            std::uint8_t flags) noexcept;
    // Pairs of the menu texts' messages into the small image, two cells a pair.
    void DrawString(std::span<FMenuTextCell> cells, std::span<const std::uint8_t> numbers,
                    std::int32_t rowBase);
    // Messages first, first + 1, ... (byte numbers, wrapping at 256) into the cells, one screen row of 16
    // pixels each, two a wide image row.
    void DrawTwoColumnList(std::span<FMenuTextCell> cells, std::int32_t first, std::int32_t x, std::int32_t y,
                           std::string_view override = {});
    // The menu text message `number` (its byte), empty when the menu data has none.
    FByteSpan MenuText(std::uint32_t number) const noexcept;

    // --- Choice lists (MenuChoices.cpp) ------------------------------------------------------------------

    void DrawChoiceList(std::span<const FChoiceEntry> entries, std::int32_t selected, std::int32_t cursor);
    void PlaceChoiceCursor(std::int32_t k);
    void DrawChoiceGrid(std::int32_t row);
    void HideChoices() noexcept;
    void PlaceHighlightBar(std::span<FMenuTextCell> cells, std::span<const std::int32_t> xOffsets,
                           std::int32_t firstLayer, std::int32_t count, std::int32_t k,
                           std::int32_t cursorBase);
    void SubmitChoiceLayers(FChoiceLayers& layers, bool applyDim);
    void SubmitCommonQuads();
    FMenuTask StartChoiceList(std::span<const FChoiceEntry> entries);
    FMenuTask StartChoiceGrid(std::int32_t row);
    // The value's nine digits (SplitDigits) from `firstDigit` for `count`, blanks skipped, as sheet frames
    // 0-9 into the emptied list: digit i at x + 8i, or packed at x + 8n after n drawn digits.
    void DrawNumber(std::vector<FGpuPacket>& list, std::uint32_t value, std::int32_t firstDigit,
                    std::int32_t count, std::int32_t x, std::int32_t y, bool packed);

    // --- State -------------------------------------------------------------------------------------------

    FMenuServices Services;
    std::uint8_t Kind = 0;
    std::uint8_t ArgumentA = 0;
    std::uint8_t ArgumentB = 0;
    std::uint8_t RequestFlag = 0;
    std::uint8_t PartyFlag = 0;
    const FMenuData* MenuData = nullptr;

    // The flows' arena: 65,536 bytes aligned to 32, zero-filled at construction.
    std::unique_ptr<std::byte[], void (*)(std::byte*)> Arena;
    std::byte* ArenaBegin = nullptr;
    std::byte* ArenaEnd = nullptr;
    std::byte* ArenaCapacityEnd = nullptr;
    std::uint64_t ArenaUsed = 0;
    // The flow that waited for a frame last.
    std::coroutine_handle<> Continuation;
    bool FrameHeld = false;
    std::uint32_t SavedPlayTime = 0;
    // The services' play-time clock as it stood when the frame was held back.
    FPlayTime SavedClock;

    std::string ErrorText;
    bool ErrorSet = false;
    std::uint8_t Result = 0;
    std::uint32_t BufferIndex = 0;
    std::uint8_t InputCode = MenuInput::None;
    std::uint16_t HeldButtons = 0;
    bool DrawingOn = false;
    bool SoundOn = false;
    bool ResetAllowed = true;
    std::array<std::vector<FGpuPacket>, MenuDrawSlotCount> DrawSlots;
    FMenuDrawList DrawList;
    std::unique_ptr<FVram> Vram;
    IVramObserver* VramObserver = nullptr;
    // 0 idle, 1 moving closer, 2 moving away, 3 and 4 the start requests.
    std::uint8_t ZoomState = 0;
    FMenuZoomCamera ZoomCamera;
    std::array<FGeometryState, 2> Cameras{};
    FGpuPacket FadePacket;
    FGpuPacket FadeModePacket;
    // The choice tables the screens point at, their grid indexes and the choices' packet layers.
    std::span<const std::int32_t> ChoiceX;
    std::span<const std::int32_t> ChoiceY;
    std::span<const FChoiceGridRow> GridRows;
    std::int32_t GridCursorBase = 0;
    std::int32_t GridRowOffset = 0;
    std::int32_t ChosenCommand = 255; // the screens' own
    std::int32_t GridSelected = 0;
    std::int32_t DrawnCommand = 255; // the screens' own
    std::int32_t GridColumns = 0;
    FChoiceLayers ListLayers;
    FChoiceLayers GridLayers;
    std::vector<FGpuPacket> CursorLayer;
    FGpuPacket HeaderPacket;
    // Layer L is shown while its byte is set (some bytes hold the display slots' members instead).
    std::array<std::uint8_t, MenuLayerCount> Layers{};
    std::array<FMenuWindow, MenuWindowCount> Windows{};
    std::array<FMenuWindowOpening, MenuWindowCount> WindowOpenings{};
    std::vector<FGpuPacket> ScratchList;
    std::array<std::uint8_t, 9> Digits{};
    // The text images (28, 40 and 58 units by 13 rows), the layout windows (24, 36, 54) that lay text out
    // for them, the encoded text of LayoutTextLine and the text context of the menu's font and tables.
    FVramImage SmallTextImage;
    FVramImage MiddleTextImage;
    FVramImage WideTextImage;
    FMessageWindow SmallLayout{24, 1};
    FMessageWindow MiddleLayout{36, 1};
    FMessageWindow WideLayout{54, 1};
    FBytes EncodedText;
    FMessageContext TextContext;
};

// The common end of the Enter Name menu, the Shop and the gear shop: two frames, drawing off, one frame,
// then frames until a resumption finds buffer 0.
FMenuTask RunMenuClosing(FMenuBase& menu);

} // namespace Varnoth
