#include "core/menu/MenuBase.h"

#include "core/input/PadQueue.h"
#include "core/state/GameRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Varnoth
{

namespace
{

std::byte* NewArena()
{
    auto* arena =
        static_cast<std::byte*>(::operator new[](MenuArenaBytes, std::align_val_t{MenuArenaAlignment}));
    std::memset(arena, 0, MenuArenaBytes);
    return arena;
}

void DeleteArena(std::byte* arena)
{
    ::operator delete[](arena, std::align_val_t{MenuArenaAlignment});
}

// The frame wait runs the frame step only while a pad is on port 1; a record without a pad queue has no
// pad to wait for.
bool PadConnected(const FMenuServices& services) noexcept
{
    return services.PadQueue == nullptr || services.PadQueue->Port1.Connected != 0;
}

} // namespace

FMenuBase::FMenuBase(const FMenuServices& services, const FMenuRequest& request)
    : Services(services), Kind(request.Kind), ArgumentA(request.ArgumentA), ArgumentB(request.ArgumentB),
      RequestFlag(request.RequestFlag), PartyFlag(request.PartyFlag), MenuData(services.MenuData),
      Arena(NewArena(), &DeleteArena), Vram(std::make_unique<FVram>())
{
    ArenaBegin = Arena.get();
    ArenaEnd = ArenaBegin + MenuArenaBytes;
    ArenaCapacityEnd = ArenaEnd;
    // Camera 0 follows the zoom camera; camera 1 keeps screen positions: a point (x - 160, y - 112, 0)
    // projects back onto (x, y).
    Cameras[0] = InitMenuCamera(ZoomCamera);
    FMenuZoomCamera screen;
    screen.Translation = {0, 0, 512};
    Cameras[1] = InitMenuCamera(screen);
    // Every window starts empty, its packets neutral.
    for (FMenuWindow& window : Windows)
    {
        InitPrimitives(window.Corners);
        InitPrimitives(window.Edges);
        InitPrimitives(window.LeftBar);
        InitPrimitives(std::span<FGpuPacket>(&window.Background, 1));
        InitPrimitives(std::span<FGpuPacket>(&window.DrawMode, 1));
    }
    InitPrimitives(std::span<FGpuPacket>(&HeaderPacket, 1));
    const auto sizeImage = [](FVramImage& image, std::int16_t width)
    {
        image.Width = width;
        image.Height = 13;
        image.Units.assign(static_cast<std::size_t>(width) * 13u, 0);
    };
    sizeImage(SmallTextImage, 28);
    sizeImage(MiddleTextImage, 40);
    sizeImage(WideTextImage, 58);
    TextContext.Font = Services.Font;
    TextContext.Tables = Services.MessageTables;
}

FMenuBase::~FMenuBase() = default;

void* FMenuBase::AllocateTaskFrame(std::size_t size)
{
    const auto capacity = static_cast<std::size_t>(ArenaEnd - ArenaBegin);
    // A frame that does not fit ends the program: the flows have no other memory to fall back on.
    if (size > capacity)
        AbortMenuCoroutine();
    const std::size_t block = MenuTaskBlockBytes(size);
    if (block > capacity - ArenaUsed)
        AbortMenuCoroutine();
    std::byte* start = ArenaBegin + ArenaUsed;
    ArenaUsed += block;
    FMenuBase* link = this;
    std::memset(start, 0, MenuTaskHeaderBytes);
    std::memcpy(start, &link, sizeof(link));
    return start + MenuTaskHeaderBytes;
}

void FMenuBase::ReleaseTaskFrame(void* frame, std::size_t size) noexcept
{
    // Blocks go back last in first out; any other release is a fault of the flows' code.
    const std::size_t block = MenuTaskBlockBytes(size);
    std::byte* start = static_cast<std::byte*>(frame) - MenuTaskHeaderBytes;
    if (block > ArenaUsed || start != ArenaBegin + (ArenaUsed - block))
        AbortMenuCoroutine();
    ArenaUsed -= block;
}

void FMenuBase::YieldFrame()
{
    if (PadConnected(Services))
    {
        Tick();
        return;
    }
    // No pad on port 1: hold the frame back (no frame step), stop the sound and remember both clocks so
    // that the frames without a pad are not counted as played.
    FrameHeld = true;
    if (Services.GameState != nullptr)
        SavedPlayTime = static_cast<std::uint32_t>(Services.GameState->TickCounter);
    if (Services.PlayTime != nullptr)
        SavedClock = *Services.PlayTime;
    if (Services.SoundService != nullptr)
        Services.SoundService->Pause();
}

bool FMenuBase::ResumeAfterFrame()
{
    if (!FrameHeld)
        return false;
    if (!PadConnected(Services))
        return true;
    FrameHeld = false;
    if (Services.SoundService != nullptr)
        Services.SoundService->Resume();
    if (Services.GameState != nullptr)
        Services.GameState->TickCounter = static_cast<std::int32_t>(SavedPlayTime);
    if (Services.PlayTime != nullptr)
        *Services.PlayTime = SavedClock;
    // The waiting flow goes on at the next step; this step is the frame step it waited for.
    Tick();
    return true;
}

void FMenuBase::ShowLayer(std::size_t layer) noexcept
{
    if (layer < Layers.size())
        Layers[layer] = 1;
}

void FMenuBase::HideLayer(std::size_t layer) noexcept
{
    if (layer < Layers.size())
        Layers[layer] = 0;
}

void FMenuBase::HideLayers(std::int32_t first, std::int32_t count) noexcept
{
    for (std::int64_t layer = std::max<std::int64_t>(first, 0);
         layer < std::int64_t{first} + count && layer < static_cast<std::int64_t>(Layers.size()); ++layer)
        HideLayer(static_cast<std::size_t>(layer));
}

void FMenuBase::FErrorAwaiter::await_suspend(std::coroutine_handle<>) noexcept
{
    Menu->ErrorText = std::move(Text);
    Menu->ErrorSet = true;
}

} // namespace Varnoth
