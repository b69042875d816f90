// The menu base's frame work: the kinds' pad mask tables and the reading of the frame's pad events, the
// menu sounds, the zoom and the full-screen fade, the sixteen draw-list slots and the frame step that
// every kind's Tick follows, and the closing flow of the Enter Name menu and the shops.

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"
#include "core/input/PadQueue.h"
#include "core/menu/MenuBase.h"

#include <array>
#include <optional>

namespace Varnoth
{

namespace
{

// The mask tables name their buttons by the game pad word's bits as the menus have always read them
// (0x0020 the confirm, 0x0040 the back button); they are not the physical names of GameButtons.
namespace MaskBits
{
constexpr std::uint16_t L2 = 0x0001;
constexpr std::uint16_t L1 = 0x0004;
constexpr std::uint16_t R1 = 0x0008;
constexpr std::uint16_t Triangle = 0x0010;
constexpr std::uint16_t Circle = 0x0020;
constexpr std::uint16_t Cross = 0x0040;
constexpr std::uint16_t Square = 0x0080;
constexpr std::uint16_t Select = 0x0100;
constexpr std::uint16_t Start = 0x0800;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Right = 0x2000;
constexpr std::uint16_t Down = 0x4000;
constexpr std::uint16_t Left = 0x8000;
} // namespace MaskBits

constexpr std::uint8_t Rep = 1;
constexpr std::uint8_t New = 0;

// The sound arrives as a 32-bit MenuSound id and is stored in one byte, so an id above 255 would
// be cut. Left out, it is 0 and the row is silent.
constexpr FMenuInputMask Row(std::uint16_t buttons, std::uint8_t useRepeat, std::uint8_t code,
                             std::uint32_t sound = 0) noexcept
{
    return {buttons, useRepeat, code, static_cast<std::uint8_t>(sound), 0};
}

namespace In = MenuInput;
namespace Snd = MenuSound;

// Row order is priority: ReadPadEvents stops at the first match, so an event that brings Right and
// Circle together gives Right and the confirm is lost. Here the confirm sounds as soon as it is
// read, before the screen has judged the choice. Start and L2 have no row and give no code.
constexpr std::array<FMenuInputMask, 11> MainMasks{{
    Row(MaskBits::Right, Rep, In::Right, Snd::Move),
    Row(MaskBits::Down, Rep, In::Down, Snd::Move),
    Row(MaskBits::Left, Rep, In::Left, Snd::Move),
    Row(MaskBits::Up, Rep, In::Up, Snd::Move),
    Row(MaskBits::Circle, New, In::Confirm, Snd::Confirm),
    Row(MaskBits::Cross, New, In::Back, Snd::Back),
    Row(MaskBits::Square, New, In::Square),
    Row(MaskBits::Triangle, New, In::Triangle),
    Row(MaskBits::L1, Rep, In::L1, Snd::Move),
    Row(MaskBits::R1, Rep, In::R1, Snd::Move),
    Row(MaskBits::Select, New, In::Select),
}};

// No row has a sound, so reading input for this kind is silent. The L2 row still has an effect: it
// takes its event and ends the frame's reading with code None, so later events wait a frame.
constexpr std::array<FMenuInputMask, 13> MemberChangeMasks{{
    Row(MaskBits::Right, Rep, In::Right),
    Row(MaskBits::Down, Rep, In::Down),
    Row(MaskBits::Left, Rep, In::Left),
    Row(MaskBits::Up, Rep, In::Up),
    Row(MaskBits::Circle, New, In::Confirm),
    Row(MaskBits::Cross, New, In::Back),
    Row(MaskBits::Square, New, In::Square),
    Row(MaskBits::Triangle, New, In::Triangle),
    Row(MaskBits::L1, New, In::L1),
    Row(MaskBits::R1, New, In::R1),
    Row(MaskBits::Start, New, In::Start),
    Row(MaskBits::Select, New, In::Select),
    Row(MaskBits::L2, New, In::None),
}};

// The Enter Name menu's and the Shop's.
constexpr std::array<FMenuInputMask, 13> NameAndShopMasks{{
    Row(MaskBits::Right, Rep, In::Right, Snd::Move),
    Row(MaskBits::Down, Rep, In::Down, Snd::Move),
    Row(MaskBits::Left, Rep, In::Left, Snd::Move),
    Row(MaskBits::Up, Rep, In::Up, Snd::Move),
    Row(MaskBits::Circle, New, In::Confirm),
    Row(MaskBits::Cross, New, In::Back, Snd::Back),
    Row(MaskBits::Square, New, In::Square),
    Row(MaskBits::Triangle, New, In::Triangle),
    Row(MaskBits::L1, New, In::L1),
    Row(MaskBits::R1, New, In::R1),
    Row(MaskBits::Start, New, In::Start),
    Row(MaskBits::Select, New, In::Select),
    Row(MaskBits::L2, New, In::None),
}};

// Start, Select and L2 have no row, but ReadPadEvents still records them in HeldButtons, which is
// where the reset combination is looked for.
constexpr std::array<FMenuInputMask, 10> GearShopMasks{{
    Row(MaskBits::Right, Rep, In::Right, Snd::Move),
    Row(MaskBits::Down, Rep, In::Down, Snd::Move),
    Row(MaskBits::Left, Rep, In::Left, Snd::Move),
    Row(MaskBits::Up, Rep, In::Up, Snd::Move),
    Row(MaskBits::Circle, New, In::Confirm),
    Row(MaskBits::Cross, New, In::Back, Snd::Back),
    Row(MaskBits::Square, New, In::Square),
    Row(MaskBits::Triangle, New, In::Triangle),
    Row(MaskBits::L1, Rep, In::L1),
    Row(MaskBits::R1, Rep, In::R1),
}};

// Opening: from 2,048 towards 512 in steps of 48 while turning about x; closing: from 512 out past 3,583
// in steps of 64 while turning about y.
constexpr std::int32_t ZoomFar = 2048;
// Equal to the projection distance of InitMenuCamera, so the opening ends with the menu plane at
// its true size.
constexpr std::int32_t ZoomNear = 512;
constexpr std::int32_t ZoomOpeningStep = 48;
constexpr std::int16_t ZoomOpeningTurn = 124;
constexpr std::int32_t ZoomClosingStep = 64;
constexpr std::int16_t ZoomClosingTurn = -96;
// The closing zoom moves 48 times: 512 + 48 * 64 = 3584 is the first depth above this limit.
constexpr std::int32_t ZoomClosingEnd = 3583;

constexpr std::uint8_t ZoomIdle = 0;
constexpr std::uint8_t ZoomOpening = 1;
constexpr std::uint8_t ZoomClosing = 2;
// The requests are states of their own so that the next StepZoom first puts the camera at its
// starting place; movement begins one step later.
constexpr std::uint8_t ZoomOpeningRequest = 3;
constexpr std::uint8_t ZoomClosingRequest = 4;

void SetGrey(FGpuVertex& vertex) noexcept
{
    vertex.Red = 128;
    vertex.Green = 128;
    vertex.Blue = 128;
}

constexpr std::uint8_t FadeCode = 0x2A; // flat four-point polygon, semi-transparent
constexpr std::uint16_t FadeDrawModeBits = 0x46;
// Twice the screen centre (160, 112) that InitMenuCamera uses; a change to one needs the other.
constexpr std::int16_t ScreenWidth = 320;
constexpr std::int16_t ScreenHeight = 224;

} // namespace

// The span points into a constant table with static storage, so callers may keep it.
std::span<const FMenuInputMask> MainMenuInputMasks() noexcept
{
    return MainMasks;
}
std::span<const FMenuInputMask> MemberChangeInputMasks() noexcept
{
    return MemberChangeMasks;
}
std::span<const FMenuInputMask> EnterNameInputMasks() noexcept
{
    return NameAndShopMasks;
}
std::span<const FMenuInputMask> ShopInputMasks() noexcept
{
    return NameAndShopMasks;
}
std::span<const FMenuInputMask> GearShopInputMasks() noexcept
{
    return GearShopMasks;
}

FGeometryState InitMenuCamera(const FMenuZoomCamera& camera) noexcept
{
    FGeometryState state;
    state.Transform = MakeRotationMatrixXyz({camera.Angles[0], camera.Angles[1], camera.Angles[2]});
    state.Transform.Translation = {camera.Translation[0], camera.Translation[1], camera.Translation[2]};
    // The screen offsets are 16.16 fixed point, hence the shifts. A corner at depth z is scaled by
    // 512 / z about the centre: at z = 2048 a corner 160 right of the centre lands 40 right of it,
    // at screen x 200, and at z = 512 it lands at 320.
    state.ScreenOffsetX = 160 << 16;
    state.ScreenOffsetY = 112 << 16;
    state.ProjectionDistance = 512;
    return state;
}

FGpuPacket MakeDrawModePacket(std::uint16_t texturePageBits) noexcept
{
    FGpuPacket packet;
    packet.Code = GpuCode::DrawMode;
    packet.DrawMode = 0xE1000000u | (texturePageBits & DrawModeTexpageMask);
    packet.TextureWindow = 0xE2000000u;
    for (FGpuVertex& vertex : packet.Vertices)
        SetGrey(vertex);
    return packet;
}

// --- Input and sound -------------------------------------------------------------------------------------

void FMenuBase::ReadPadEvents(std::span<const FMenuInputMask> masks)
{
    // Cleared first, so a frame in which no row takes an event reports None and not the code of
    // the frame before. HeldButtons, in contrast, keeps its value when the queue is empty.
    InputCode = MenuInput::None;
    FPadQueue* queue = Services.PadQueue;
    if (queue == nullptr)
        return;
    if (queue->Overflowed())
    {
        // After an overflow the queued events no longer tell the whole story, so they are dropped,
        // and the held buttons are zeroed so that a stale combination cannot trigger the reset.
        queue->Clear();
        HeldButtons = 0;
        return;
    }
    // Events that no row takes are dropped; the first one a row takes ends the frame's reading, and the
    // events after it wait for the next frames.
    for (std::optional<FPadPortEvent> event = queue->Pop(); event; event = queue->Pop())
    {
        // Recorded before the rows are tried, so an event that no row takes still updates the held
        // buttons.
        HeldButtons = event->Held;
        for (const FMenuInputMask& mask : masks)
        {
            const std::uint16_t bits = mask.UseRepeat != 0 ? event->Repeat : event->Pressed;
            // One shared bit is enough for a match; other buttons in the same event do not prevent
            // it.
            if ((mask.Buttons & bits) == 0)
                continue;
            InputCode = mask.Code;
            if (mask.Sound != 0)
                PlaySound(mask.Sound);
            return;
        }
    }
}

void FMenuBase::PlaySound(std::uint32_t effect)
{
    // Only the sound depends on SoundOn and the service; the input code that came with it stands
    // either way.
    if (SoundOn && Services.SoundService != nullptr)
        Services.SoundService->PlayEffect(effect);
}

// --- Zoom and fade ---------------------------------------------------------------------------------------

void FMenuBase::StartOpeningZoom()
{
    ZoomState = ZoomOpeningRequest;
    PlaySound(MenuSound::ZoomIn);
}

void FMenuBase::StartClosingZoom()
{
    ZoomState = ZoomClosingRequest;
    PlaySound(MenuSound::ZoomOut);
}

// Moves the zoom by one frame. RunFrameStep calls it before it rebuilds camera 0, so the frame's
// drawing already sees the new position. Counting the step that serves the request, an opening
// takes 34 steps and a closing 49.
void FMenuBase::StepZoom() noexcept
{
    std::int32_t& z = ZoomCamera.Translation[2];
    switch (ZoomState)
    {
    case ZoomOpeningRequest:
    case ZoomClosingRequest:
        ZoomCamera.Angles = {};
        // The start depth is chosen from ZoomState, so this must come before the next line
        // replaces the request with its running state.
        ZoomCamera.Translation = {0, 0, ZoomState == ZoomOpeningRequest ? ZoomFar : ZoomNear};
        ZoomState = ZoomState == ZoomOpeningRequest ? ZoomOpening : ZoomClosing;
        break;
    case ZoomOpening:
        z -= ZoomOpeningStep;
        ZoomCamera.Angles[0] = Add16(ZoomCamera.Angles[0], ZoomOpeningTurn);
        // 32 steps bring z from 2048 to exactly 512, which does not pass this test; the 33rd
        // reaches 464 and is set back to 512. By then the x angle has gone 32 * 124 = 3968 of the
        // 4,096 in a turn, so setting it to zero completes the turn with only a small jump.
        if (z < ZoomNear)
        {
            z = ZoomNear;
            ZoomCamera.Angles = {};
            ZoomState = ZoomIdle;
        }
        break;
    case ZoomClosing:
        z += ZoomClosingStep;
        ZoomCamera.Angles[1] = Add16(ZoomCamera.Angles[1], ZoomClosingTurn);
        // Nothing is reset here: the camera rests at z = 3584 with the y angle at 48 * -96 = -4608
        // until the next request sets it anew.
        if (z > ZoomClosingEnd)
            ZoomState = ZoomIdle;
        break;
    default:
        break;
    }
}

void FMenuBase::InitFadeQuads() noexcept
{
    FadePacket = {};
    FadePacket.Code = FadeCode;
    // The GPU draws a four-point polygon as two triangles that share the middle two corners, so
    // the corners go row by row; listed around the edge they would give a folded shape.
    const std::array<std::array<std::int16_t, 2>, 4> corners{
        {{0, 0}, {ScreenWidth, 0}, {0, ScreenHeight}, {ScreenWidth, ScreenHeight}}};
    for (std::size_t k = 0; k < corners.size(); ++k)
    {
        FadePacket.Vertices[k].X = corners[k][0];
        FadePacket.Vertices[k].Y = corners[k][1];
        SetGrey(FadePacket.Vertices[k]);
    }
    FadePacket.InterpolationId = 1;
    FadePacket.FullScreen = 1;
    FadeModePacket = MakeDrawModePacket(FadeDrawModeBits);
}

void FMenuBase::SubmitFadeQuads()
{
    AppendPrimitive(MenuFadeSlot, FadePacket);
    AppendPrimitive(MenuFadeSlot, FadeModePacket);
}

// --- Drawing lists ---------------------------------------------------------------------------------------

void FMenuBase::AppendPrimitive(std::size_t slot, const FGpuPacket& packet)
{
    // A packet with code 0 counts as empty, so callers can pass unused packets without testing
    // them. A slot past the last is ignored.
    if (slot < DrawSlots.size() && packet.Code != 0)
        DrawSlots[slot].push_back(packet);
}

void FMenuBase::QueuePrimitives(std::span<const FGpuPacket> packets)
{
    for (const FGpuPacket& packet : packets)
        AppendPrimitive(MenuGeneralSlot, packet);
}

void FMenuBase::FlushDrawLists()
{
    // The index is tested and then decremented, which visits 15 down to 0 without the unsigned
    // value wrapping inside the loop. Within a slot the packets keep the order in which they were
    // appended.
    for (std::size_t slot = DrawSlots.size(); slot-- > 0;)
    {
        std::vector<FGpuPacket>& packets = DrawSlots[slot];
        DrawList.Packets.insert(DrawList.Packets.end(), packets.begin(), packets.end());
        packets.clear();
    }
}

// --- The frame step --------------------------------------------------------------------------------------

void FMenuBase::RunFrameStep(std::span<const FMenuInputMask> masks, bool zooms, bool resetNeedsAllowed)
{
    ReadPadEvents(masks);
    // The match is exact, so any further held button blocks the reset. ResetAllowed counts only
    // for callers that pass resetNeedsAllowed. On a reset the step ends here: the buffer does not
    // flip, and the draw list and its frame number stay those of the frame before.
    if (HeldButtons == MenuResetButtons && (!resetNeedsAllowed || ResetAllowed))
    {
        Result = 1;
        return;
    }
    BufferIndex ^= 1;
    if (zooms)
    {
        StepZoom();
        // Camera 0 is rebuilt before any drawing because the windows and quads are projected
        // through it. For kinds that do not zoom it is left as it was.
        Cameras[0] = InitMenuCamera(ZoomCamera);
    }
    if (DrawingOn)
    {
        AnimateWindows();
        DrawScreen();
        SubmitWindows();
    }
    // Outside the DrawingOn test, so the fade is still submitted while the menu's own drawing is
    // off.
    SubmitFadeQuads();
    // FlushDrawLists appends, so without this the packets of earlier frames would pile up.
    DrawList.Packets.clear();
    FlushDrawLists();
    DrawList.Camera = ZoomCamera;
    // The shell takes 0 for "no frame yet", so the count skips it when it wraps.
    if (++DrawList.FrameNumber == 0)
        DrawList.FrameNumber = 1;
}

FMenuTask RunMenuClosing(FMenuBase& menu)
{
    co_await AwaitMenuFrame(menu);
    co_await AwaitMenuFrame(menu);
    // Switched off before the third wait, so that frame's step leaves out the windows and the
    // kind's own drawing.
    menu.DrawingOn = false;
    co_await AwaitMenuFrame(menu);
    // The primitives are double-buffered: end on a resumption that finds buffer 0 current (the one after
    // that frame counts too).
    while (menu.BufferIndex != 0)
        co_await AwaitMenuFrame(menu);
}

} // namespace Varnoth
