/*
 * Checks menu packets, projection, windows, text images and page dots against coordinates, texels
 * and codes worked out in the tests. Most tests use a bench: a menu without a host, on which they
 * call a function and then read the quads, layer flags, draw slots or recorded uploads it leaves.
 * The main menu tests instead run a small flow in a harness, step it, and find packets in the
 * frame's draw list by interpolation id. Art, texts and font are built once and shared between
 * tests, which only read them.
 */
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuData.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/CharacterCodeFixtures.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// Menu texts of the tests' art: short and long ones for the text images.
const std::vector<std::string>& ArtTexts()
{
    // The position in this list is the message number that tests pass to MenuText and DrawString,
    // and a text's length sets the width they expect: "Menu 0" is six glyphs, "C" is one. Moving
    // or respelling an entry therefore changes expected values further down. The static is built
    // on first use, so it doesn't depend on the order in which globals are initialised.
    static const std::vector<std::string> texts{"Menu 0", "Menu 1", "Long text", "Wider one",
                                                "Ab",     "C",      "Save",      "Load"};
    return texts;
}

const FMenuPictureArt& SharedArt()
{
    // Lives until the program ends, so the pointers to its Data that tests put into menu services
    // stay valid for the life of each menu.
    static const FMenuPictureArt art(ArtTexts());
    return art;
}

// A menu of its own (no host), over the art's menu data and the picture font, its uploads recorded.
struct FMenuBench
{
    explicit FMenuBench(bool withData = true, bool withFont = true)
    {
        FMenuServices services;
        // A null service lets a test see what the menu does without a sheet and texts, or without
        // a font.
        services.MenuData = withData ? &SharedArt().Data : nullptr;
        services.Font = withFont ? &MenuPictureFont() : nullptr;
        Menu = std::make_unique<FTestMenu>(services, FMenuRequest{});
        Menu->VramObserver = &Uploads;
    }

    // bench-> reaches the menu, while bench. reaches the recorded uploads.
    FTestMenu& operator*() { return *Menu; }
    FTestMenu* operator->() { return Menu.get(); }

    // The menu keeps the address of this member. Being declared before Menu it is destroyed after
    // it, and a bench has to stay where it was built, since a moved one would leave the menu with
    // the old address.
    FRecordingVramObserver Uploads;
    std::unique_ptr<FTestMenu> Menu;
};

using FCorner = std::array<std::int16_t, 3>;
using FCorners = std::array<FCorner, 4>;

// The stored 3-D corners of screen points.
FCorners CornersOf(std::array<std::array<std::int32_t, 2>, 4> points)
{
    // Corners are stored relative to the screen's centre (160, 112) with a depth of 0, so the
    // screen point (32, 64) becomes (-128, -48, 0). Keeping the shift here lets tests state plain
    // screen coordinates.
    FCorners corners{};
    for (std::size_t k = 0; k < 4; ++k)
        corners[k] = {static_cast<std::int16_t>(points[k][0] - 160),
                      static_cast<std::int16_t>(points[k][1] - 112), 0};
    return corners;
}

// The rectangle a .. b by c .. d as corners (a, c), (b, c), (a, d), (b, d).
FCorners SpanCorners(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return CornersOf({{{a, c}, {b, c}, {a, d}, {b, d}}});
}

using FTexels = std::array<std::array<std::int32_t, 2>, 4>;

FTexels TexelsOf(const FGpuPacket& packet)
{
    FTexels texels{};
    for (std::size_t k = 0; k < 4; ++k)
        texels[k] = {packet.Vertices[k].U, packet.Vertices[k].V};
    return texels;
}

FTexels UvRect(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h)
{
    // Sums are not wrapped at 256 as a packet's texel bytes are, so a rectangle that crosses a
    // page's edge has to be spelled out instead.
    return {{{u, v}, {u + w, v}, {u, v + h}, {u + w, v + h}}};
}

using FScreen = std::array<std::array<std::int32_t, 2>, 4>;

FScreen ScreenOf(const FGpuPacket& packet)
{
    FScreen screen{};
    for (std::size_t k = 0; k < 4; ++k)
        screen[k] = {packet.Vertices[k].X, packet.Vertices[k].Y};
    return screen;
}

bool AllColour(const FGpuPacket& packet, std::uint8_t shade)
{
    return std::all_of(packet.Vertices.begin(), packet.Vertices.end(),
                       [shade](const FGpuVertex& vertex)
                       { return vertex.Red == shade && vertex.Green == shade && vertex.Blue == shade; });
}

std::uint16_t TexpageOfFrame(const FMenuData& data, std::int32_t frame)
{
    // Reads the first part only, so the frame asked for must have at least one.
    return SheetPartTexpageWord(data.Sheet.GetFrameParts(frame).front());
}

std::uint16_t ClutOfFrame(const FMenuData& data, std::int32_t frame)
{
    return SheetPartClutWord(data.Sheet.GetFrameParts(frame).front());
}

// The window's packets of a frame's draw list (interpolation ids 256 + 16n ... 256 + 16n + 15).
std::vector<FGpuPacket> WindowPackets(const std::vector<FGpuPacket>& packets, std::uint32_t n)
{
    // Keeps the order of the draw list, which is not the order of the ids. For window 2 the range
    // is 288 to 303. The window's draw mode packet has id 0 and is therefore never among the
    // results.
    std::vector<FGpuPacket> found;
    for (const FGpuPacket& packet : packets)
        if (packet.InterpolationId >= 256 + 16 * n && packet.InterpolationId < 272 + 16 * n)
            found.push_back(packet);
    return found;
}

// Gives a copy of the first match, so the result can be used after the frame record it was
// searched in is gone.
std::optional<FGpuPacket> PacketWithId(const std::vector<FGpuPacket>& packets, std::uint32_t id)
{
    for (const FGpuPacket& packet : packets)
        if (packet.InterpolationId == id)
            return packet;
    return std::nullopt;
}

// The screen size of a frame's background of window n (its vertices 0 and 3).
struct FShownSize
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FShownSize&, const FShownSize&) = default;
};

std::optional<FShownSize> BackgroundOf(const std::vector<FGpuPacket>& packets, std::uint32_t n)
{
    // The background is piece 12 of the window's sixteen ids, for window 2 the id 256 + 32 + 12 =
    // 300. No such packet means the window was not drawn in that frame.
    const std::optional<FGpuPacket> background = PacketWithId(packets, 256 + 16 * n + 12);
    if (!background)
        return std::nullopt;
    const FGpuVertex& first = background->Vertices[0];
    const FGpuVertex& last = background->Vertices[3];
    return FShownSize{first.X, first.Y, last.X - first.X, last.Y - first.Y};
}

// --- Flows on the main Menu ------------------------------------------------------------------------------

struct FOpenRequest
{
    // The defaults are the window that the frame-size tests count on: animated, in slot 6, with
    // its centre at (32 + 92, 64 + 100) = (124, 164). Changing one of them shifts the numbers
    // expected there.
    std::int32_t Window = 2;
    std::int16_t X = 32;
    std::int16_t Y = 64;
    std::int16_t Width = 184;
    std::int16_t Height = 200;
    bool Animate = true;
    bool LeftBar = false;
    std::int32_t Slot = 6;
};

// Takes the request by value, because the coroutine's frame lives on after the call that created
// it has returned. The endless wait keeps the menu running for as long as a test steps it.
FMenuTask OpenAndWait(FTestMainMenu& menu, FOpenRequest request)
{
    // While this is off, windows are neither animated nor drawn, so it has to be set for the first
    // step to show anything.
    menu.DrawingOn = true;
    menu.OpenWindow(request.Window, request.X, request.Y, request.Width, request.Height, request.Animate,
                    false, request.Slot, request.LeftBar);
    for (;;)
        co_await AwaitMenuFrame(menu);
}

FTestMainMenu& OpenWindowOnMainMenu(FMenuHarness& harness, const FOpenRequest& request)
{
    // The request is captured by copy since tests pass a temporary, which would be gone if the
    // lambda were called later.
    return OpenTestMainMenu(harness, [request](FTestMainMenu& menu) { return OpenAndWait(menu, request); });
}

// ---------------------------------------------------------------------------------------------------------
// Packet helpers
// ---------------------------------------------------------------------------------------------------------

TEST(MenuQuads, SetRectCornersShiftsTheScreenRectangleByTheScreenCentre)
{
    struct FCase
    {
        std::int32_t X, Y, W, H;
    };
    // The last case starts left of and below the screen, has no width and a negative height: its
    // corners run from y 300 to 287, neither clipped nor put in order.
    for (const FCase& c : {FCase{0, 0, 320, 224}, FCase{32, 64, 184, 200}, FCase{-8, 300, 0, -13}})
    {
        FGpuPacket packet;
        SetRectCorners(packet, c.X, c.Y, c.W, c.H);
        EXPECT_EQ(packet.CameraVertices, SpanCorners(c.X, c.X + c.W, c.Y, c.Y + c.H)) << c.X << ", " << c.Y;
    }
}

TEST(MenuQuads, SetPrimitiveCornersTakesVerticesZeroOneAndTwoFromTheFirstIndexOn)
{
    std::vector<FGpuPacket> packets(3);
    for (std::size_t i = 0; i < packets.size(); ++i)
    {
        // Each packet gets its own offset, and the vertices that must not be read hold 999, so a
        // value taken from the wrong vertex or packet shows up in the corners.
        const auto base = static_cast<std::int16_t>(10 * i);
        packets[i].Vertices[0].X = base;
        packets[i].Vertices[0].Y = static_cast<std::int16_t>(base + 1);
        packets[i].Vertices[1].X = static_cast<std::int16_t>(base + 40);
        packets[i].Vertices[1].Y = 999; // not read
        packets[i].Vertices[2].X = 999; // not read
        packets[i].Vertices[2].Y = static_cast<std::int16_t>(base + 20);
        packets[i].Vertices[3] = {999, 999};
    }
    // Starts at packet 1, so packet 0 keeps its zero corners. Packet 1 takes its left and top from
    // vertex 0, (10, 11), its right from vertex 1, 50, and its bottom from vertex 2, 30.
    SetPrimitiveCorners(packets, 1);
    EXPECT_EQ(packets[0].CameraVertices, FCorners{});
    for (std::size_t i = 1; i < packets.size(); ++i)
    {
        const auto base = static_cast<std::int32_t>(10 * i);
        EXPECT_EQ(packets[i].CameraVertices, SpanCorners(base, base + 40, base + 1, base + 20)) << i;
    }
    SetPrimitiveCorners(packets, 7); // past the end: nothing
}

TEST(MenuQuads, SetUvRectWritesTheFourTexelCornersKeptToBytes)
{
    FGpuPacket packet;
    FMenuQuad::SetUvRect(packet, 16, 132, 16, 7);
    EXPECT_EQ(TexelsOf(packet), UvRect(16, 132, 16, 7));
    // 250 + 10 = 260 doesn't fit a byte and comes back as 4.
    FMenuQuad::SetUvRect(packet, 250, 250, 10, 10);
    EXPECT_EQ(TexelsOf(packet), (FTexels{{{250, 250}, {4, 250}, {250, 4}, {4, 4}}}));
}

TEST(MenuQuads, SyncBufferSwapsOnlyWhenTheMenusBufferMovedAndAKeepsItsCorners)
{
    FMenuBench bench;
    FMenuQuad quad;
    quad.A.Code = 0x2C;
    quad.A.Clut = 1;
    SetRectCorners(quad.A, 10, 20, 30, 40);
    quad.B.Code = 0x2E;
    quad.B.Clut = 2;
    SetRectCorners(quad.B, 100, 100, 8, 8);

    // A new quad's index is 0 as well, so nothing may change here.
    bench->BufferIndex = 0;
    quad.SyncBuffer(*bench);
    EXPECT_EQ(quad.A.Clut, 1);

    // Now the indexes differ: A and B exchange code and palette, but the corners set on A stay
    // with A. A position set once therefore survives the change of buffer.
    bench->BufferIndex = 1;
    quad.SyncBuffer(*bench);
    EXPECT_EQ(quad.BufferIndex, 1u);
    EXPECT_EQ(quad.A.Code, 0x2E);
    EXPECT_EQ(quad.A.Clut, 2);
    EXPECT_EQ(quad.A.CameraVertices, SpanCorners(10, 40, 20, 60));
    EXPECT_EQ(quad.B.Code, 0x2C);
    EXPECT_EQ(quad.B.Clut, 1);

    // The first call stored the menu's index in the quad, which makes a repeated call within one
    // frame harmless. A second swap would bring palette 1 back to A.
    quad.SyncBuffer(*bench); // the same frame: no second swap
    EXPECT_EQ(quad.A.Clut, 2);
}

TEST(MenuQuads, CopyFrontToBackCopiesTheLookButNotThePositions)
{
    FMenuQuad quad;
    quad.A.Code = 0x2E;
    SetPacketColour(quad.A, 10, 20, 30);
    quad.A.Clut = 0x7441;
    quad.A.Texpage = 0x26;
    FMenuQuad::SetUvRect(quad.A, 96, 13, 40, 13);
    // Position values are put on A as well, so that finding B's own X of 7 and its zero corners
    // afterwards proves they were not copied.
    quad.A.Vertices[0].X = 50;
    SetRectCorners(quad.A, 1, 2, 3, 4);
    SetPacketColour(quad.B, 1, 1, 1);
    quad.B.Vertices[0].X = 7;

    quad.CopyFrontToBack();
    EXPECT_EQ(quad.B.Code, 0x2E);
    EXPECT_EQ(quad.B.Clut, 0x7441);
    EXPECT_EQ(quad.B.Texpage, 0x26);
    EXPECT_EQ(TexelsOf(quad.B), UvRect(96, 13, 40, 13));
    EXPECT_EQ(quad.B.Vertices[0].Red, 10);
    EXPECT_EQ(quad.B.Vertices[0].Blue, 30);
    EXPECT_EQ(quad.B.Vertices[1].Red, 1); // vertex 0's colour only
    EXPECT_EQ(quad.B.Vertices[0].X, 7);
    EXPECT_EQ(quad.B.CameraVertices, FCorners{});
}

TEST(MenuQuads, InitialisingQuadsAndCellsLeavesThemEmptyAndNeutral)
{
    std::array<FMenuTextCell, 2> cells{};
    for (FMenuTextCell& cell : cells)
    {
        // Every field checked below first gets a value other than its reset value; on fresh cells
        // most checks would pass without any reset.
        cell.A.Code = 0x2C;
        cell.B.Texpage = 5;
        cell.BufferIndex = 1;
        cell.X = 320;
        cell.Y = 13;
        cell.ImageSize = 28;
        cell.Plane = 1;
        cell.Width = 40;
    }
    InitMenuTextCells(cells);
    for (const FMenuTextCell& cell : cells)
    {
        EXPECT_EQ(cell.A.Code, 0);
        EXPECT_EQ(cell.B.Texpage, 0);
        EXPECT_TRUE(AllColour(cell.A, 128));
        EXPECT_TRUE(AllColour(cell.B, 128));
        EXPECT_EQ(cell.BufferIndex, 0u);
        EXPECT_EQ(cell.X, 0);
        EXPECT_EQ(cell.Y, 0);
        EXPECT_EQ(cell.ImageSize, 0u);
        EXPECT_EQ(cell.Plane, 0);
        EXPECT_EQ(cell.Width, 0);
    }
    std::array<FMenuQuad, 1> quads{};
    quads[0].A.Code = 0x3A;
    quads[0].BufferIndex = 1;
    InitMenuQuads(quads);
    EXPECT_EQ(quads[0].A.Code, 0);
    EXPECT_TRUE(AllColour(quads[0].A, 128));
    EXPECT_EQ(quads[0].BufferIndex, 0u);
}

TEST(MenuQuads, SetPacketShadeModes)
{
    // Mode 1 dims to 0x21 and turns semi-transparency on in both places: 0x2C becomes 0x2E and
    // page 0x05 becomes 0x25. Mode 3 only dims, modes 0 and 2 set 0x80, and an unknown mode such
    // as 7 keeps the colour of 50. In each of these cases the raw bit goes, taking 0x2D to 0x2C.
    struct FCase
    {
        std::int32_t Mode;
        std::uint8_t Code;
        std::uint16_t Texpage;
        std::uint8_t Shade;
    };
    // From a raw, opaque packet (code 0x2D) on page 5.
    for (const FCase& c : {FCase{0, 0x2C, 0x05, 0x80}, FCase{1, 0x2E, 0x25, 0x21}, FCase{2, 0x2C, 0x05, 0x80},
                           FCase{3, 0x2C, 0x05, 0x21}, FCase{7, 0x2C, 0x05, 50}})
    {
        FGpuPacket packet;
        packet.Code = 0x2D;
        packet.Texpage = 0x05;
        SetPacketColour(packet, 50, 50, 50);
        SetPacketShade(packet, c.Mode);
        EXPECT_EQ(packet.Code, c.Code) << c.Mode;
        EXPECT_EQ(packet.Texpage, c.Texpage) << c.Mode;
        EXPECT_TRUE(AllColour(packet, c.Shade)) << c.Mode;
    }
    // Mode 0 takes the semi-transparency out of the code only.
    FGpuPacket dimmed;
    dimmed.Code = 0x2F;
    dimmed.Texpage = 0x25;
    SetPacketShade(dimmed, 0);
    EXPECT_EQ(dimmed.Code, 0x2C);
    EXPECT_EQ(dimmed.Texpage, 0x25);
}

TEST(MenuQuads, SetPacketShadeModeTwoAfterModeThreeRestoresTheColourOnly)
{
    // Unlike mode 0, mode 2 leaves the semi-transparency bit alone: 0x2E stays 0x2E and 0x2C stays
    // 0x2C. Going from mode 3 back to mode 2 thus gives a packet its earlier look whichever kind
    // it was.
    for (const std::uint8_t code : {std::uint8_t{0x2E}, std::uint8_t{0x2C}})
    {
        FGpuPacket packet;
        packet.Code = code;
        packet.Texpage = 0x26;
        SetPacketShade(packet, 3);
        EXPECT_TRUE(AllColour(packet, 0x21));
        SetPacketShade(packet, 2);
        EXPECT_TRUE(AllColour(packet, 0x80));
        EXPECT_EQ(packet.Code, code);
        EXPECT_EQ(packet.Texpage, 0x26);
    }
}

TEST(MenuQuads, HideLayersWithNoCountChangesNothing)
{
    FMenuBench bench;
    for (const std::size_t layer : {3u, 4u, 5u})
        bench->ShowLayer(layer);
    bench->HideLayers(3, 0);
    // A negative count must not turn into a huge unsigned one, which would hide every layer from 3
    // on.
    bench->HideLayers(3, -2);
    EXPECT_TRUE(bench->IsLayerShown(3) && bench->IsLayerShown(4) && bench->IsLayerShown(5));
    bench->HideLayers(4, 2);
    EXPECT_TRUE(bench->IsLayerShown(3));
    EXPECT_FALSE(bench->IsLayerShown(4) || bench->IsLayerShown(5));
}

// ---------------------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------------------

TEST(MenuProjection, TheFixedCameraGivesTheScreenPositionBack)
{
    FMenuBench bench;
    FGpuPacket packet;
    packet.Code = 0x2C;
    SetRectCorners(packet, 32, 64, 184, 200);
    // The fixed camera undoes the shift that SetRectCorners made: the corner stored as (-128, -48)
    // comes back as (32, 64). The result is written into the caller's packet, and the slot
    // receives the same vertices.
    bench->SubmitProjectedQuad(packet, false, 6);
    EXPECT_EQ(packet.Space, MenuProjection::FixedCamera);
    EXPECT_EQ(ScreenOf(packet), (FScreen{{{32, 64}, {216, 64}, {32, 264}, {216, 264}}}));
    ASSERT_EQ(bench->DrawSlots[6].size(), 1u);
    EXPECT_EQ(ScreenOf(bench->DrawSlots[6][0]), ScreenOf(packet));

    // With code 0 there is no primitive to draw, so the slot keeps its single entry although the
    // vertices are still computed.
    FGpuPacket empty;
    SetRectCorners(empty, 0, 0, 8, 8);
    bench->SubmitProjectedQuad(empty, false, 6);
    EXPECT_EQ(bench->DrawSlots[6].size(), 1u); // projected, not appended
    EXPECT_EQ(empty.Vertices[3].X, 8);
    bench->SubmitProjectedQuad(packet, false, MenuDrawSlotCount); // no such slot: nothing
}

TEST(MenuProjection, TheZoomCameraProjectsTheListIntoSlotFour)
{
    FMenuBench bench;
    bench->ZoomCamera.Translation = {0, 0, 1024}; // twice the screen's distance: half size
    // Prepares the camera from the changed translation before anything is projected with it.
    bench->Cameras[0] = InitMenuCamera(bench->ZoomCamera);
    std::vector<FGpuPacket> packets(2);
    packets[0].Code = 0x2C;
    SetRectCorners(packets[0], 0, 0, 320, 224);
    packets[1].Code = 0x2E;
    SetRectCorners(packets[1], 160, 112, 40, 20);
    bench->SubmitProjectedList(packets);
    ASSERT_EQ(bench->DrawSlots[MenuGeneralSlot].size(), 2u);
    EXPECT_EQ(bench->DrawSlots[MenuGeneralSlot][0].Space, MenuProjection::ZoomCamera);
    // Distances from the centre (160, 112) are halved: the left edge lies 160 left of it and lands
    // at 160 - 80 = 80, the bottom lies 112 below it and lands at 112 + 56 = 168. A corner at the
    // centre itself, as in the next packet, does not move.
    EXPECT_EQ(ScreenOf(packets[0]), (FScreen{{{80, 56}, {240, 56}, {80, 168}, {240, 168}}}));
    EXPECT_EQ(ScreenOf(packets[1]), (FScreen{{{160, 112}, {180, 112}, {160, 122}, {180, 122}}}));
}

// ---------------------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------------------

TEST(MenuWindows, ResetWindowGivesTheEdgesTheirFramesPagesAndTheBackgroundItsGrey)
{
    FMenuBench bench;
    const FMenuData& data = SharedArt().Data;
    // The window is made dirty first, so that the reset has a corner and two layer flags to clear.
    bench->Windows[3].Corners[0].Code = 0x2C;
    bench->ShowLayer(MenuWindowShownLayer + 3);
    bench->ShowLayer(MenuWindowOpeningLayer + 3);
    bench->ResetWindow(3);
    const FMenuWindow& window = bench->Windows[3];
    EXPECT_EQ(window.Corners[0].Code, 0);
    EXPECT_FALSE(bench->IsLayerShown(MenuWindowShownLayer + 3));
    EXPECT_FALSE(bench->IsLayerShown(MenuWindowOpeningLayer + 3));
    EXPECT_EQ(window.Background.Code, 0x3A);
    EXPECT_TRUE(AllColour(window.Background, 104));
    EXPECT_EQ(window.DrawMode.Code, 0xE1);
    // The draw mode word has the command 0xE1 in its top byte and the texpage of the first edge's
    // frame in its low bits.
    EXPECT_EQ(window.DrawMode.DrawMode, 0xE1000000u | TexpageOfFrame(data, 254));
    // Each side is drawn as two halves from one frame, in the order top, bottom, left, right.
    constexpr std::array<std::int32_t, 8> frames{254, 254, 259, 259, 256, 256, 257, 257};
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        EXPECT_EQ(window.Edges[k].Code, 0x2D) << k;
        EXPECT_EQ(window.Edges[k].Clut, ClutOfFrame(data, frames[k])) << k;
        EXPECT_EQ(window.Edges[k].Texpage, TexpageOfFrame(data, frames[k])) << k;
    }
    // The art's page at (896, 256) with its palette at (0, 496).
    EXPECT_EQ(window.Edges[0].Texpage, 14 | 0x10);
    // The palette's row sits above six bits that hold its x / 16, here 0. In the page word above,
    // 14 is 896 / 64 and 0x10 stands for y 256.
    EXPECT_EQ(window.Edges[0].Clut, 496 << 6);
}

TEST(MenuWindows, ResetWindowWithoutMenuDataLeavesThePagesAtZero)
{
    FMenuBench bench(false);
    bench->ResetWindow(2);
    EXPECT_EQ(bench->Windows[2].Edges[5].Code, 0x2D);
    EXPECT_EQ(bench->Windows[2].Edges[5].Texpage, 0);
    EXPECT_EQ(bench->Windows[2].DrawMode.DrawMode, 0xE1000000u);
    // Opening still works without a sheet: the window counts as shown, its edges stay on page 0,
    // and its corner packets stay empty.
    bench->OpenWindow(2, 10, 10, 64, 64, false, false, 4, true);
    EXPECT_TRUE(bench->IsWindowShown(2));
    EXPECT_EQ(bench->Windows[2].Corners[0].Code, 0); // no sheet: no corners to copy
}

TEST(MenuWindows, BuildWindowFramePlacesCornersEdgesAndBackground)
{
    FMenuBench bench;
    // Without the animation the whole frame is built inside this call, and the window counts as
    // shown and open at once.
    bench->OpenWindow(4, 40, 30, 120, 64, false, false, 5, false);
    ASSERT_TRUE(bench->IsWindowShown(4));
    EXPECT_TRUE(bench->IsWindowOpen(4));
    const FMenuWindow& window = bench->Windows[4];
    const std::int32_t x = 40, y = 30, w = 120, h = 64;
    EXPECT_EQ(window.Background.CameraVertices, SpanCorners(x, x + w, y, y + h));

    // Each corner piece is a 16 x 16 square centred on a corner point of the window. Vertex 0 is
    // not always its top left: the upper two pieces run from bottom to top and the right two from
    // right to left, which mirrors their texture. Here the first piece starts at (32, 38) and goes
    // up to y 22.
    const std::array<FCorners, 4> corners{
        CornersOf({{{x - 8, y + 8}, {x + 8, y + 8}, {x - 8, y - 8}, {x + 8, y - 8}}}),
        CornersOf({{{x + w + 8, y + 8}, {x + w - 8, y + 8}, {x + w + 8, y - 8}, {x + w - 8, y - 8}}}),
        CornersOf({{{x - 8, y + h - 8}, {x + 8, y + h - 8}, {x - 8, y + h + 8}, {x + 8, y + h + 8}}}),
        CornersOf({{{x + w + 8, y + h - 8},
                    {x + w - 8, y + h - 8},
                    {x + w + 8, y + h + 8},
                    {x + w - 8, y + h + 8}}}),
    };
    const FMenuData& data = SharedArt().Data;
    constexpr std::array<std::int32_t, 4> cornerFrames{253, 255, 258, 260};
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FGpuPacket& corner = window.Corners[k];
        EXPECT_EQ(corner.CameraVertices, corners[k]) << k;
        EXPECT_EQ(corner.Code, 0x2E) << k; // the sheet's raw 0x2D made semi-transparent
        EXPECT_TRUE(AllColour(corner, 128)) << k;
        EXPECT_EQ(corner.Texpage, TexpageOfFrame(data, cornerFrames[k])) << k;
        EXPECT_EQ(TexelsOf(corner), UvRect(0, 96, 16, 16)) << k; // as the sheet drew it
    }

    // The corner pieces cover 8 pixels at either end of a side, and the rest is split into two
    // halves: e = (120 - 16) / 2 = 52 and j = (64 - 16) / 2 = 24. The top halves thus run from 48
    // to 100 and from 100 to 152. With an odd size the division would drop a pixel.
    const std::int32_t e = (w - 16) / 2, j = (h - 16) / 2;
    struct FEdge
    {
        FCorners Corners;
        FTexels Texels;
    };
    // Both halves of a side show the same texels, stretched along the side to the half's length.
    const std::array<FEdge, 8> edges{{
        {SpanCorners(x + 8, x + 8 + e, y - 8, y + 8), UvRect(0, 132, 7, 16)},
        {SpanCorners(x + 8 + e, x + 8 + 2 * e, y - 8, y + 8), UvRect(0, 132, 7, 16)},
        {SpanCorners(x + 8, x + 8 + e, y + h - 8, y + h + 8), UvRect(8, 132, 7, 16)},
        {SpanCorners(x + 8 + e, x + 8 + 2 * e, y + h - 8, y + h + 8), UvRect(8, 132, 7, 16)},
        {SpanCorners(x - 8, x + 8, y + 8, y + 8 + j), UvRect(16, 132, 16, 7)},
        {SpanCorners(x - 8, x + 8, y + 8 + j, y + 8 + 2 * j), UvRect(16, 132, 16, 7)},
        {SpanCorners(x + w - 8, x + w + 8, y + 8, y + 8 + j), UvRect(16, 140, 16, 7)},
        {SpanCorners(x + w - 8, x + w + 8, y + 8 + j, y + 8 + 2 * j), UvRect(16, 140, 16, 7)},
    }};
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        EXPECT_EQ(window.Edges[k].CameraVertices, edges[k].Corners) << k;
        EXPECT_EQ(TexelsOf(window.Edges[k]), edges[k].Texels) << k;
        EXPECT_EQ(window.Edges[k].Code, 0x2E) << k;
        EXPECT_TRUE(AllColour(window.Edges[k], 128)) << k;
    }
    EXPECT_EQ(window.Slot, 5);
    EXPECT_FALSE(window.UseZoomCamera);
    EXPECT_FALSE(window.HasLeftBar);
}

TEST(MenuWindows, TheLeftBarRunsDownTheLeftSide)
{
    FMenuBench bench;
    bench->OpenWindow(2, 100, 50, 80, 40, false, true, 3, true);
    const FMenuWindow& window = bench->Windows[2];
    EXPECT_TRUE(window.HasLeftBar);
    EXPECT_TRUE(window.UseZoomCamera);
    // For a window from y 50 to 90 the bar has a top end from 50 to 58, a bottom end whose
    // vertices run upwards from 90 to 82, and a middle from 58 to 90. The middle goes down to the
    // window's edge, so it overlaps the bottom end.
    const std::array<FCorners, 3> bar{
        CornersOf({{{100, 50}, {108, 50}, {100, 58}, {108, 58}}}),
        CornersOf({{{100, 90}, {108, 90}, {100, 82}, {108, 82}}}),
        CornersOf({{{100, 58}, {108, 58}, {100, 90}, {108, 90}}}),
    };
    for (std::size_t k = 0; k < bar.size(); ++k)
    {
        EXPECT_EQ(window.LeftBar[k].CameraVertices, bar[k]) << k;
        EXPECT_EQ(window.LeftBar[k].Code, 0x2D) << k;
    }
    EXPECT_EQ(TexelsOf(window.LeftBar[0]), UvRect(0, 112, 8, 8));
    EXPECT_EQ(TexelsOf(window.LeftBar[2]), UvRect(8, 112, 8, 8));
    // The bottom end takes frame 261's mirrored drawing's texels; its corners put vertex 0 at the bottom, so
    // the frame's top rows show at the window's bottom edge.
    std::vector<FGpuPacket> mirrored;
    // The expected texels are taken from the sheet's own mirrored drawing, so the test follows any
    // offset the sheet applies when it flips a frame.
    SharedArt().Data.Sheet.DrawFrameEx(261, 0, 0, 4096, false, true, mirrored);
    ASSERT_EQ(mirrored.size(), 1u);
    EXPECT_EQ(TexelsOf(window.LeftBar[1]), TexelsOf(mirrored[0]));
    EXPECT_LT(window.LeftBar[1].Vertices[0].V, window.LeftBar[1].Vertices[2].V);
}

TEST(MenuWindows, WindowsZeroAndOneAreNotReset)
{
    FMenuBench bench;
    // These windows keep what their owner put into the packets. The made-up page 0x1234 would be
    // lost in a reset, while opening only swaps the raw bit for semi-transparency, 0x2D to 0x2E.
    bench->Windows[1].Edges[0].Code = 0x2D;
    bench->Windows[1].Edges[0].Texpage = 0x1234;
    bench->Windows[1].Background.Code = 0x3A;
    bench->OpenWindow(1, 0, 0, 64, 64, false, false, 4, false);
    EXPECT_EQ(bench->Windows[1].Edges[0].Texpage, 0x1234);
    EXPECT_EQ(bench->Windows[1].Edges[0].Code, 0x2E);
    // An edge its owner left empty stays empty (no code to draw it with).
    EXPECT_EQ(bench->Windows[1].Edges[1].Code, 0);
    EXPECT_EQ(bench->Windows[1].DrawMode.Code, 0);
    EXPECT_TRUE(bench->IsWindowShown(1));
}

TEST(MenuWindows, WindowNumbersOutsideTheSevenChangeNothing)
{
    FMenuBench bench;
    // Layer flags are found by adding the window number to a base, so an unchecked -1 or 7 would
    // change a flag that belongs to something else. Comparing the whole set catches that.
    const auto layers = bench->Layers;
    for (const std::int32_t n : {-1, 7, 1000})
    {
        bench->OpenWindow(n, 0, 0, 64, 64, true, false, 4, false);
        bench->OpenWindow(n, 0, 0, 64, 64, false, false, 4, false);
        bench->BuildWindowFrame(n, 0, 0, 64, 64, false, 4, false);
        bench->ResetWindow(n);
        bench->CloseWindow(n);
        bench->ShadeWindow(n, 1);
        EXPECT_FALSE(bench->IsWindowShown(n));
        EXPECT_FALSE(bench->IsWindowOpen(n));
    }
    EXPECT_EQ(bench->Layers, layers);
}

TEST(MenuWindows, AnimatedOpeningGrowsFromTheCentreThirtyTwoPixelsAFrame)
{
    FMenuBench bench;
    // An animated opening only raises the opening flag. The window has no size yet and is first
    // shown by the next AnimateWindows.
    bench->OpenWindow(5, 32, 64, 184, 200, true, false, 4, false);
    EXPECT_FALSE(bench->IsWindowShown(5));
    EXPECT_TRUE(bench->IsLayerShown(MenuWindowOpeningLayer + 5));
    // Both sides grow by 32 a frame and stop at their own targets. On the sixth frame the width
    // would be 192 and is held at 184, while the height really is 192; on the seventh the height
    // is held at 200 and the opening is done. The eighth row shows that nothing moves after that.
    const std::array<std::array<std::int32_t, 2>, 8> sizes{
        {{32, 32}, {64, 64}, {96, 96}, {128, 128}, {160, 160}, {184, 192}, {184, 200}, {184, 200}}};
    for (std::size_t f = 0; f < sizes.size(); ++f)
    {
        bench->AnimateWindows();
        const FMenuWindowOpening& opening = bench->WindowOpenings[5];
        const std::int32_t w = sizes[f][0], h = sizes[f][1];
        EXPECT_EQ(opening.CurrentWidth, w) << f;
        EXPECT_EQ(opening.CurrentHeight, h) << f;
        EXPECT_EQ(opening.Done, f >= 6) << f;
        EXPECT_EQ(bench->IsWindowOpen(5), f >= 6) << f;
        EXPECT_TRUE(bench->IsWindowShown(5)) << f;
        // The window grows around its final centre (124, 164): at 32 x 32 its top left is (108,
        // 148), at full size (32, 64).
        const std::int32_t x = 32 + 92 - w / 2, y = 64 + 100 - h / 2;
        EXPECT_EQ(bench->Windows[5].Background.CameraVertices, SpanCorners(x, x + w, y, y + h)) << f;
    }
}

TEST(MenuWindows, CloseWindowHidesAtOnceAndAReopeningStartsFromNothing)
{
    FMenuBench bench;
    bench->OpenWindow(3, 32, 64, 184, 200, true, false, 4, false);
    bench->AnimateWindows();
    bench->AnimateWindows();
    // Closing clears the shown and the opening flag but leaves the size of 64 from two steps. The
    // next AnimateWindows therefore passes this window by, and the old size stays readable.
    bench->CloseWindow(3);
    EXPECT_FALSE(bench->IsWindowShown(3));
    EXPECT_FALSE(bench->IsLayerShown(MenuWindowOpeningLayer + 3));
    bench->AnimateWindows();
    EXPECT_EQ(bench->WindowOpenings[3].CurrentWidth, 64); // the opening stopped
    EXPECT_FALSE(bench->IsWindowShown(3));

    bench->OpenWindow(3, 32, 64, 184, 200, true, false, 4, false);
    // Opening again sets the size to 0 at once; otherwise the window would go on growing from the
    // 64 left behind.
    EXPECT_EQ(bench->WindowOpenings[3].CurrentWidth, 0);
    EXPECT_EQ(bench->WindowOpenings[3].CurrentHeight, 0);
    bench->AnimateWindows();
    EXPECT_EQ(bench->WindowOpenings[3].CurrentWidth, 32);
    EXPECT_EQ(bench->WindowOpenings[3].CurrentHeight, 32);
}

TEST(MenuWindows, ShadeWindowShadesTheFrameAndBackgroundButNotTheDrawMode)
{
    FMenuBench bench;
    bench->OpenWindow(2, 40, 40, 100, 60, false, false, 4, true);
    FMenuWindow& window = bench->Windows[2];
    // Starts with the raw and the semi-transparency bit both set. Only the raw bit may go: window
    // pieces stay semi-transparent in mode 0 as well, where SetPacketShade alone would turn 0x2F
    // into 0x2C.
    window.Corners[0].Code = 0x2F;
    // Dimming and restoring modes take turns, so each pass has to change the colour that the pass
    // before left.
    for (const std::int32_t mode : {1, 0, 3, 2})
    {
        bench->ShadeWindow(2, mode);
        const std::uint8_t shade = mode % 2 == 1 ? 0x21 : 0x80;
        std::vector<const FGpuPacket*> packets;
        for (const FGpuPacket& packet : window.Corners)
            packets.push_back(&packet);
        for (const FGpuPacket& packet : window.Edges)
            packets.push_back(&packet);
        for (const FGpuPacket& packet : window.LeftBar)
            packets.push_back(&packet);
        // The background follows the frame's shade, so after a restoring mode it has 0x80 and no
        // longer the 104 that ResetWindow gave it.
        packets.push_back(&window.Background);
        for (const FGpuPacket* packet : packets)
        {
            EXPECT_TRUE(AllColour(*packet, shade)) << mode;
            EXPECT_EQ(packet->Code & 1, 0) << mode;
        }
        EXPECT_EQ(window.Corners[0].Code, 0x2E) << mode;
        EXPECT_EQ(window.Background.Code, 0x3A) << mode;
        EXPECT_TRUE(AllColour(window.DrawMode, 128)) << mode;
        EXPECT_EQ(window.DrawMode.Code, 0xE1) << mode;
    }
}

TEST(MenuWindows, SubmitWindowsOrderAndInterpolationIds)
{
    FMenuBench bench;
    bench->OpenWindow(3, 40, 40, 100, 60, false, false, 7, true);
    bench->OpenWindow(6, 10, 10, 40, 40, false, false, 7, false);
    bench->SubmitWindows();
    const std::vector<FGpuPacket>& slot = bench->DrawSlots[7];
    // Window 3 gives 4 corners, 3 bar pieces, 8 edges, a background and a draw mode, 17 packets;
    // window 6 has no bar and gives 14. Both use slot 7, the lower window number first.
    ASSERT_EQ(slot.size(), 17u + 14u);
    // An id belongs to the piece, not to its place in the list, so the bar's 13 to 15 come between
    // the corners and the edges. The ids of window 3 start at 256 + 48 = 304.
    const std::array<std::uint32_t, 16> order{0, 1, 2, 3, 13, 14, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(slot[k].InterpolationId, 256 + 48 + order[k]) << k;
    // The draw mode follows the background as the window's last packet. It has no shape to
    // project, so it carries no camera, and its id stays 0.
    EXPECT_EQ(slot[16].Code, 0xE1);
    EXPECT_EQ(slot[16].InterpolationId, 0u);
    EXPECT_EQ(slot[16].Space, MenuProjection::None);
    // Window 6 has no left bar.
    const std::array<std::uint32_t, 13> plain{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (std::size_t k = 0; k < plain.size(); ++k)
        EXPECT_EQ(slot[17 + k].InterpolationId, 256 + 96 + plain[k]) << k;
    EXPECT_EQ(slot[30].Code, 0xE1);
    for (std::size_t k = 0; k < 30; ++k)
    {
        if (slot[k].Code != 0xE1)
        {
            EXPECT_EQ(slot[k].Space, MenuProjection::FixedCamera) << k;
        }
    }
    // The background's screen rectangle.
    EXPECT_EQ(ScreenOf(slot[15]), (FScreen{{{40, 40}, {140, 40}, {40, 100}, {140, 100}}}));

    // SubmitWindows appends, and without a host nothing empties the slot between calls.
    bench->DrawSlots[7].clear();
    bench->CloseWindow(3);
    bench->CloseWindow(6);
    bench->SubmitWindows();
    EXPECT_TRUE(bench->DrawSlots[7].empty());
}

// --- Through the main Menu's frames ----------------------------------------------------------------------

TEST(MenuWindowsOnMainMenu, AnOpeningWindowsFramesSizes)
{
    FMenuHarness harness;
    // The flow opens the window during the first step, and the same step already animates and
    // draws it. The first recorded frame therefore shows 32 x 32 and not an empty window.
    OpenWindowOnMainMenu(harness, {});
    const std::array<std::array<std::int32_t, 2>, 8> sizes{
        {{32, 32}, {64, 64}, {96, 96}, {128, 128}, {160, 160}, {184, 192}, {184, 200}, {184, 200}}};
    for (std::size_t f = 0; f < sizes.size(); ++f)
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        const std::int32_t w = sizes[f][0], h = sizes[f][1];
        const std::int32_t x = 32 + 92 - w / 2, y = 64 + 100 - h / 2;
        EXPECT_EQ(BackgroundOf(frame.Packets, 2), (FShownSize{x, y, w, h})) << f;
        // The top-left and bottom-right corners follow the frame.
        const std::optional<FGpuPacket> topLeft = PacketWithId(frame.Packets, 256 + 32);
        // Piece 3 is the bottom-right corner. It runs from right to left, so its vertex 3 lies on
        // the inner side at x + w - 8 but on the outer side at y + h + 8.
        const std::optional<FGpuPacket> bottomRight = PacketWithId(frame.Packets, 256 + 32 + 3);
        ASSERT_TRUE(topLeft && bottomRight) << f;
        EXPECT_EQ(ScreenOf(*topLeft),
                  (FScreen{{{x - 8, y + 8}, {x + 8, y + 8}, {x - 8, y - 8}, {x + 8, y - 8}}}))
            << f;
        EXPECT_EQ(bottomRight->Vertices[3].X, x + w - 8) << f;
        EXPECT_EQ(bottomRight->Vertices[3].Y, y + h + 8) << f;
        // The edges' halves meet in the middle of each side.
        const std::optional<FGpuPacket> topSecond = PacketWithId(frame.Packets, 256 + 32 + 5);
        ASSERT_TRUE(topSecond) << f;
        // In the first frame the halves are (32 - 16) / 2 = 8 wide, so the second one starts 16
        // pixels right of the window's left edge.
        EXPECT_EQ(topSecond->Vertices[0].X, x + 8 + (w - 16) / 2) << f;
        const auto& menu = harness.Host().GetMenu();
        EXPECT_EQ(menu.IsWindowOpen(2), f >= 6) << f;
    }
}

TEST(MenuWindowsOnMainMenu, TheEdgesTexturesPalettesAndPages)
{
    FMenuHarness harness;
    const TResult<FMenuData>& data = FMenuHarness::SharedMenuData();
    // Has to stop the test, because the data is dereferenced below. The error text is only asked
    // for when the check fails.
    ASSERT_TRUE(data) << data.ErrorText();
    // No services are replaced here, so the window uses the harness's own menu data, and the
    // expected pages and palettes are looked up in that same data.
    OpenWindowOnMainMenu(harness, {});
    const FMenuFrameRecord frame = harness.StepFrame();
    constexpr std::array<std::int32_t, 8> frames{254, 254, 259, 259, 256, 256, 257, 257};
    const std::array<FTexels, 8> texels{
        UvRect(0, 132, 7, 16),  UvRect(0, 132, 7, 16),  UvRect(8, 132, 7, 16),  UvRect(8, 132, 7, 16),
        UvRect(16, 132, 16, 7), UvRect(16, 132, 16, 7), UvRect(16, 140, 16, 7), UvRect(16, 140, 16, 7)};
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        const std::optional<FGpuPacket> edge =
            PacketWithId(frame.Packets, 256 + 32 + 4 + static_cast<std::uint32_t>(k));
        ASSERT_TRUE(edge) << k;
        EXPECT_EQ(edge->Code, 0x2E) << k;
        EXPECT_EQ(TexelsOf(*edge), texels[k]) << k;
        EXPECT_EQ(edge->Clut, ClutOfFrame(*data, frames[k])) << k;
        EXPECT_EQ(edge->Texpage, TexpageOfFrame(*data, frames[k])) << k;
        EXPECT_EQ(edge->Space, MenuProjection::FixedCamera) << k;
    }
    // The fixture's frames lie on page (640, 0) with their palette at (0, 480).
    EXPECT_EQ(PacketWithId(frame.Packets, 256 + 36)->Texpage, 10);
    // Id 292 is the first edge, 256 + 32 + 4. The palette word is its row 480 above the six bits
    // for x, and the page number 10 checked before it is 640 / 64.
    EXPECT_EQ(PacketWithId(frame.Packets, 256 + 36)->Clut, 480 << 6);
}

TEST(MenuWindowsOnMainMenu, SubmissionOrderInTheDrawList)
{
    FMenuHarness harness;
    FOpenRequest request;
    request.LeftBar = true;
    request.Window = 4;
    OpenWindowOnMainMenu(harness, request);
    const FMenuFrameRecord frame = harness.StepFrame();
    // Other packets may stand before the window's in the draw list, so the order is checked from
    // its first corner, id 320, onwards.
    const auto first =
        std::find_if(frame.Packets.begin(), frame.Packets.end(),
                     [](const FGpuPacket& packet) { return packet.InterpolationId == 256 + 64; });
    ASSERT_NE(first, frame.Packets.end());
    const auto at = static_cast<std::size_t>(first - frame.Packets.begin());
    // Guards the indexing below, which reads 17 packets from that place on.
    ASSERT_GE(frame.Packets.size(), at + 17);
    const std::array<std::uint32_t, 16> order{0, 1, 2, 3, 13, 14, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (std::size_t k = 0; k < order.size(); ++k)
        EXPECT_EQ(frame.Packets[at + k].InterpolationId, 256 + 64 + order[k]) << k;
    EXPECT_EQ(frame.Packets[at + 16].Code, 0xE1);
    // One less than the 17 packets of the window, as the draw mode has no id in the window's
    // range.
    EXPECT_EQ(WindowPackets(frame.Packets, 4).size(), 16u);
}

TEST(MenuWindowsOnMainMenu, ClosedWhileOpeningAndReopened)
{
    FMenuHarness harness;
    OpenWindowOnMainMenu(harness, {});
    harness.StepFrame();
    harness.StepFrame();
    FMenuBase& menu = harness.Host().GetMenu();
    // Called between two steps and from outside the flow, which goes on waiting. The very next
    // frame must already be without the window.
    menu.CloseWindow(2);
    for (int f = 0; f < 2; ++f)
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        EXPECT_TRUE(WindowPackets(frame.Packets, 2).empty()) << f;
    }
    EXPECT_EQ(menu.WindowOpenings[2].CurrentWidth, 64);
    // Starts from nothing again, so the two frames that follow show 32 and 64, not 96 and 128.
    menu.OpenWindow(2, 32, 64, 184, 200, true, false, 6, false);
    EXPECT_EQ(BackgroundOf(harness.StepFrame().Packets, 2),
              (FShownSize{32 + 92 - 16, 64 + 100 - 16, 32, 32}));
    EXPECT_EQ(BackgroundOf(harness.StepFrame().Packets, 2),
              (FShownSize{32 + 92 - 32, 64 + 100 - 32, 64, 64}));
}

// Opens an animated and a plain window while drawing is off. The first three steps each end at a
// wait of the loop; the fourth leaves the loop, turns drawing on and is itself the first frame
// drawn.
FMenuTask OpenWithDrawingOff(FTestMainMenu& menu)
{
    menu.DrawingOn = false;
    menu.OpenWindow(2, 32, 64, 184, 200, true, false, 6, false);
    menu.OpenWindow(3, 0, 0, 64, 64, false, false, 6, false);
    for (int f = 0; f < 3; ++f)
        co_await AwaitMenuFrame(menu);
    menu.DrawingOn = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

TEST(MenuWindowsOnMainMenu, WindowsAnimateAndDrawOnlyWhileDrawingIsOn)
{
    FMenuHarness harness;
    OpenTestMainMenu(harness, OpenWithDrawingOff);
    FMenuBase& menu = harness.Host().GetMenu();
    for (int f = 0; f < 3; ++f)
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        EXPECT_TRUE(WindowPackets(frame.Packets, 2).empty()) << f;
        EXPECT_TRUE(WindowPackets(frame.Packets, 3).empty()) << f;
        // The opening is held back, not run unseen: its size is still 0 after three frames, so the
        // fourth shows 32 x 32.
        EXPECT_EQ(menu.WindowOpenings[2].CurrentWidth, 0) << f;
    }
    const FMenuFrameRecord frame = harness.StepFrame();
    EXPECT_EQ(BackgroundOf(frame.Packets, 2), (FShownSize{32 + 92 - 16, 64 + 100 - 16, 32, 32}));
    EXPECT_EQ(BackgroundOf(frame.Packets, 3), (FShownSize{0, 0, 64, 64}));
}

// ---------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------

TEST(MenuText, EncodeAsciiCharacterKnowsTheFontsCharactersOnly)
{
    struct FCase
    {
        char Character;
        std::uint8_t Code;
    };
    // The cases are mostly the ends of the runs: digits have codes 22 to 31, capitals 32 to 57 and
    // small letters 61 to 86.
    for (const FCase& c : {FCase{' ', 16}, FCase{'+', 17}, FCase{'/', 21}, FCase{'0', 22}, FCase{'9', 31},
                           FCase{'A', 32}, FCase{'Z', 57}, FCase{'[', 58}, FCase{'=', 60}, FCase{'a', 61},
                           FCase{'z', 86}, FCase{'!', 87}, FCase{'?', 96}})
    {
        const FEncodedCharacter encoded = EncodeAsciiCharacter(c.Character);
        EXPECT_TRUE(encoded.Valid) << c.Character;
        EXPECT_EQ(encoded.Prefix, 0) << c.Character;
        EXPECT_EQ(encoded.Code, c.Code) << c.Character;
    }
    const std::string known =
        " +,-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]=abcdefghijklmnopqrstuvwxyz!\"#%&'():?";
    // Goes through every byte value. Where char is signed, the upper half arrives as negative
    // numbers, which must be refused and not used as an index. The known string has 81 characters,
    // as many as there are codes from 16 to 96.
    for (int c = 0; c < 256; ++c)
    {
        const char character = static_cast<char>(c);
        EXPECT_EQ(EncodeAsciiCharacter(character).Valid, c != 0 && known.find(character) != std::string::npos)
            << c;
    }
}

TEST(MenuText, LayoutTextLineEncodesAndTakesTheSpaceForUnknownCharacters)
{
    FMenuBench bench;
    FVramImage image = bench->WideTextImage;
    // '$' and '~' are not in the font and become the space's code 16, so the line keeps four
    // glyphs and its width. A 0 closes the encoded text.
    const std::int32_t width = bench->LayoutTextLine(bench->WideLayout, image, "A$b~", 1);
    EXPECT_EQ(bench->EncodedText, (FBytes{32, 16, 62, 16, 0}));
    EXPECT_EQ(width, 4 * 8); // four narrow glyphs of 2 units
    // Only the bit pair of plane 1 is written.
    bool drawn = false;
    for (const std::uint16_t unit : image.Units)
    {
        // A 16-bit unit holds four texels of four bits. Plane 1 owns the upper two bits of each,
        // so the bits under 0x3333 have to stay clear.
        EXPECT_EQ(unit & 0x3333, 0);
        drawn = drawn || unit != 0;
    }
    EXPECT_TRUE(drawn);
    // An empty line has no width, and its encoded text is just the closing 0.
    EXPECT_EQ(bench->LayoutTextLine(bench->WideLayout, image, "", 0), 0);
    EXPECT_EQ(bench->EncodedText, (FBytes{0}));
}

TEST(MenuText, DrawMessageTextDrawsIntoTheChosenPlane)
{
    FMenuBench bench;
    for (const std::int32_t plane : {0, 1})
    {
        FVramImage image = bench->SmallTextImage;
        const std::int32_t width =
            bench->DrawMessageText(bench->SmallLayout, image, bench->MenuText(0), plane);
        EXPECT_EQ(width, 6 * 8) << plane; // "Menu 0"
        // The mask covers the plane that was not asked for: 0xCCCC is plane 1 and 0x3333 plane 0.
        // Leaving it untouched is what lets two texts share one image.
        const std::uint16_t other = plane == 0 ? 0xCCCC : 0x3333;
        EXPECT_TRUE(std::all_of(image.Units.begin(), image.Units.end(),
                                [other](std::uint16_t unit) { return (unit & other) == 0; }))
            << plane;
        EXPECT_TRUE(
            std::any_of(image.Units.begin(), image.Units.end(), [](std::uint16_t unit) { return unit != 0; }))
            << plane;
    }
}

TEST(MenuText, MenuTextIsTheMenuDatasMessage)
{
    FMenuBench bench;
    const FByteSpan text = bench->MenuText(2);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), EncodeAsciiCharacter('L').Code);
    // The first number past the texts, the largest possible number and a menu without data all
    // give an empty span.
    EXPECT_TRUE(bench->MenuText(static_cast<std::uint32_t>(ArtTexts().size())).empty());
    EXPECT_TRUE(bench->MenuText(0xFFFFFFFFu).empty());
    FMenuBench bare(false);
    EXPECT_TRUE(bare->MenuText(0).empty());
}

TEST(MenuText, TextToGlyphsLooksTheCharactersUp)
{
    std::vector<FBytes> tables = MakeTestNameTableList(4);
    // Three entries of two bytes each, a lead byte and a second byte. Where the lead byte is 0,
    // only the second one is written out.
    tables[FMessageTableSet::NameCharacterTable] = FBytes{0x82, 0x60, 0x00, 0x41, 0x81, 0x40};
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    ASSERT_TRUE(set) << set.ErrorText();

    FMenuServices services;
    // Points into the parse result, which is declared before the menu and therefore outlives it.
    services.MessageTables = &*set;
    FTestMenu menu(services, FMenuRequest{});
    FBytes out{9, 9};
    const std::array<std::uint16_t, 5> characters{0, 1, 500, 2, 0xFFFF};
    menu.TextToGlyphs(characters, out);
    // Entry 0 gives 0x82 0x60, entry 1 only 0x41, entry 2 gives 0x81 0x40, and a 0 closes the
    // list. The indexes 500 and 0xFFFF lie past the table and add nothing, and the two 9s already
    // in the output are replaced.
    EXPECT_EQ(out, (FBytes{0x82, 0x60, 0x41, 0x81, 0x40, 0}));

    FTestMenu without(FMenuServices{}, FMenuRequest{});
    // Without tables the output is still reset and closed, so the result of the earlier call
    // doesn't linger.
    without.TextToGlyphs(characters, out);
    EXPECT_EQ(out, (FBytes{0}));
}

// Character indexes draw the glyphs the character table gives them, not the one-byte glyphs of the same
// numbers; indexes the table lacks are left out.
TEST(MenuText, DrawCharacterCodesDrawsTheTablesGlyphs)
{
    const FMessageTableSet tables = MakeCharacterCodeTables();
    FMenuServices services;
    services.MenuData = &SharedArt().Data;
    services.Font = &MenuPictureFont();
    services.MessageTables = &tables;
    FTestMenu menu(services, FMenuRequest{});

    const std::array<std::uint16_t, 3> codes{195, 17, 16};
    FBytes glyphs;
    menu.TextToGlyphs(codes, glyphs);
    ASSERT_EQ(glyphs.size(), 5u) << "a two-byte glyph and two one-byte digits";
    // The reference is drawn from the glyph bytes directly. The checks after it make sure that
    // something was drawn, since two blank images would also compare equal.
    FVramImage expected = menu.SmallTextImage;
    const std::int32_t expectedWidth = menu.DrawMessageText(menu.SmallLayout, expected, glyphs, 1);
    ASSERT_GT(expectedWidth, 0);
    ASSERT_TRUE(std::any_of(expected.Units.begin(), expected.Units.end(),
                            [](std::uint16_t unit) { return unit != 0; }));

    const std::array<std::uint16_t, 5> withUnknown{195, CharacterCodeCount, 17, 16, 0xFFFF};
    for (const std::span<const std::uint16_t> drawn :
         {std::span<const std::uint16_t>(codes), std::span<const std::uint16_t>(withUnknown)})
    {
        SCOPED_TRACE(drawn.size());
        // Each pass draws into a fresh copy, so the glyphs of the first pass can't hide a gap in
        // the second.
        FVramImage image = menu.SmallTextImage;
        EXPECT_EQ(menu.DrawCharacterCodes(menu.SmallLayout, image, drawn, 1), expectedWidth);
        EXPECT_EQ(image.Units, expected.Units);
        EXPECT_EQ(menu.EncodedText, glyphs);
    }

    // The same numbers read as glyph bytes draw something else.
    const FBytes raw{195, 17, 16, 0};
    FVramImage rawImage = menu.SmallTextImage;
    menu.DrawMessageText(menu.SmallLayout, rawImage, raw, 1);
    EXPECT_NE(rawImage.Units, expected.Units);
}

TEST(MenuText, InitTextCellPlacesTheCellInItsImageRow)
{
    struct FCase
    {
        std::int32_t Index, RowBase;
        std::uint8_t Plane;
        std::uint16_t Clut;
        std::int32_t U, V;
    };
    // An odd index selects plane 1 and its palette, and every second pair moves to U 128. The row
    // is (Index + RowBase) / 4 * 13: for index 6 and base 2 that is 8 / 4 * 13 = 26. The last case
    // gives 82 / 4 * 13 = 260, which a texel byte keeps as 4.
    for (const FCase& c :
         {FCase{0, 0, 0, 0x7440, 0, 0}, FCase{1, 0, 1, 0x7441, 0, 0}, FCase{3, 0, 1, 0x7441, 128, 0},
          FCase{5, 2, 1, 0x7441, 0, 13}, FCase{6, 2, 0, 0x7440, 128, 26},
          FCase{2, 80, 0, 0x7440, 128, (82 / 4 * 13) & 0xFF}})
    {
        FMenuBench bench;
        FMenuTextCell cell;
        cell.Width = 20;
        bench->InitTextCell(cell, c.Index, c.RowBase);
        EXPECT_EQ(cell.Plane, c.Plane) << c.Index;
        for (const FGpuPacket* packet : {&cell.A, &cell.B})
        {
            EXPECT_EQ(packet->Code, 0x2C) << c.Index;
            EXPECT_EQ(packet->Texpage, 5) << c.Index;
            EXPECT_EQ(packet->Clut, c.Clut) << c.Index;
            EXPECT_TRUE(AllColour(*packet, 128)) << c.Index;
            EXPECT_EQ(TexelsOf(*packet), UvRect(c.U, c.V, 20, 13)) << c.Index;
        }
    }
}

TEST(MenuText, InitTextCellShadedBrightAndDim)
{
    FMenuBench bench;
    FMenuTextCell bright;
    bright.Width = 30;
    // With 0x81 the cell is opaque, at shade 128 and in plane 0. With 0x02, further down, it is
    // semi-transparent in both code and page, at shade 32 and in plane 1.
    bench->InitTextCellShaded(bright, 1, 26, 0x81);
    EXPECT_EQ(bright.Plane, 0);
    for (const FGpuPacket* packet : {&bright.A, &bright.B})
    {
        EXPECT_EQ(packet->Code, 0x2C);
        EXPECT_EQ(packet->Texpage, 6);
        EXPECT_EQ(packet->Clut, 0x7440);
        EXPECT_TRUE(AllColour(*packet, 128));
        EXPECT_EQ(TexelsOf(*packet), UvRect(96, 26, 30, 13));
    }

    FMenuTextCell dim;
    dim.Width = 12;
    bench->InitTextCellShaded(dim, 4, 0, 0x02);
    EXPECT_EQ(dim.Plane, 1);
    for (const FGpuPacket* packet : {&dim.A, &dim.B})
    {
        EXPECT_EQ(packet->Code, 0x2E);
        EXPECT_EQ(packet->Texpage, 0x26);
        EXPECT_EQ(packet->Clut, 0x7441);
        EXPECT_TRUE(AllColour(*packet, 32));
        // Both cases fit two columns 96 texels apart with rows of 13: index 4 is in the left
        // column two rows down, at V 26, and index 1 above was in the right column of the row at
        // its base of 26.
        EXPECT_EQ(TexelsOf(*packet), UvRect(0, 26, 12, 13));
    }
}

// The small image as DrawString should upload it for a pair: both texts drawn into a cleared image.
std::vector<std::uint16_t> PairImage(FMenuBench& bench, std::uint8_t first, std::uint8_t second)
{
    // Works on a copy, so the bench's own image is left alone. Both texts fit into one image
    // because each writes only the bits of its plane.
    FVramImage image = bench->SmallTextImage;
    std::fill(image.Units.begin(), image.Units.end(), std::uint16_t{0});
    bench->DrawMessageText(bench->SmallLayout, image, bench->MenuText(first), 0);
    bench->DrawMessageText(bench->SmallLayout, image, bench->MenuText(second), 1);
    return image.Units;
}

TEST(MenuText, DrawStringWithOneNumberDrawsNothingAndWithThreeOnePair)
{
    FMenuBench bench;
    std::array<FMenuTextCell, 4> cells{};
    const std::array<std::uint8_t, 1> one{0};
    // Numbers are taken two at a time and a last one without a partner is dropped: one number
    // uploads nothing, and of three the third leaves its cell empty.
    bench->DrawString(cells, one, 0);
    EXPECT_TRUE(bench.Uploads.Uploads.empty());
    EXPECT_EQ(cells[0].A.Code, 0);

    const std::array<std::uint8_t, 3> three{0, 1, 2};
    bench->DrawString(cells, three, 0);
    ASSERT_EQ(bench.Uploads.Uploads.size(), 1u);
    EXPECT_EQ(cells[0].A.Code, 0x2C);
    EXPECT_EQ(cells[1].A.Code, 0x2C);
    EXPECT_EQ(cells[2].A.Code, 0);
    const FVramImage& upload = bench.Uploads.Uploads[0];
    EXPECT_EQ(upload.X, 320);
    EXPECT_EQ(upload.Y, 0);
    EXPECT_EQ(upload.Width, 28);
    EXPECT_EQ(upload.Height, 13);
    EXPECT_EQ(upload.Tag, MenuImageTag::TextLines);
    // The upload holds both texts of the pair, the first in plane 0 and the second in plane 1.
    EXPECT_EQ(upload.Units, PairImage(bench, 0, 1));
}

TEST(MenuText, DrawStringLaysPairsOutInTheSmallImages)
{
    FMenuBench bench;
    std::array<FMenuTextCell, 6> cells{};
    const std::array<std::uint8_t, 6> numbers{0, 1, 2, 3, 4, 5};
    const std::int32_t rowBase = 2;
    bench->DrawString(cells, numbers, rowBase);
    ASSERT_EQ(bench.Uploads.Uploads.size(), 3u);
    const std::array<std::int32_t, 6> widths{6 * 8, 6 * 8, 9 * 8, 9 * 8, 2 * 8, 1 * 8};
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const FMenuTextCell& cell = cells[i];
        const auto index = static_cast<std::int32_t>(i);
        // Pairs alternate between two images 32 units apart. A unit is four texels, so the right
        // image starts at texel 128, the U checked below.
        const std::int32_t x = 320 + 32 * ((index / 2) & 1);
        // Both cells of a pair carry the row of the pair's first number: for index 3 that is (2 +
        // 2) / 4 * 13 = 13.
        const std::int32_t y = (index - index % 2 + rowBase) / 4 * 13;
        EXPECT_EQ(cell.X, x) << i;
        EXPECT_EQ(cell.Y, y) << i;
        // Width in the low half and height in the high half of one word, in the image's units and
        // rows.
        EXPECT_EQ(cell.ImageSize, 28u | (13u << 16)) << i;
        EXPECT_EQ(cell.Width, widths[i]) << i;
        EXPECT_EQ(cell.Plane, i % 2) << i;
        const std::int32_t u = ((index / 2) & 1) != 0 ? 128 : 0;
        // The texel row is worked out from the cell's own index. It agrees with the uploaded row
        // because rowBase is even, which keeps both numbers of a pair in the same group of four.
        EXPECT_EQ(TexelsOf(cell.A), UvRect(u, (index + rowBase) / 4 * 13, widths[i], 13)) << i;
        // There is one upload for each pair, so only the pair's first cell is compared with it.
        if (i % 2 == 0)
        {
            EXPECT_EQ(bench.Uploads.Uploads[i / 2].X, x) << i;
            EXPECT_EQ(bench.Uploads.Uploads[i / 2].Y, y) << i;
        }
    }
}

TEST(MenuText, DrawStringClearsTheImageBeforeEachPair)
{
    FMenuBench bench;
    std::array<FMenuTextCell, 4> cells{};
    // "Long text" and "Wider one", then "Ab" and "C": the second image holds the short texts alone.
    const std::array<std::uint8_t, 4> numbers{2, 3, 4, 5};
    // The long texts come first on purpose: whatever they left in the image would show up next to
    // the short ones.
    bench->DrawString(cells, numbers, 0);
    ASSERT_EQ(bench.Uploads.Uploads.size(), 2u);
    EXPECT_EQ(bench.Uploads.Uploads[0].Units, PairImage(bench, 2, 3));
    EXPECT_EQ(bench.Uploads.Uploads[1].Units, PairImage(bench, 4, 5));
    // Past the short texts' glyphs the image is empty.
    const FVramImage& second = bench.Uploads.Uploads[1];
    // "Ab" is 16 texels wide, which is 4 units, so from unit 6 on a cleared image has nothing in
    // either plane.
    for (std::int32_t row = 0; row < second.Height; ++row)
        for (std::int32_t unit = 6; unit < second.Width; ++unit)
            EXPECT_EQ(second.Units[static_cast<std::size_t>(row * second.Width + unit)], 0)
                << row << ", " << unit;
}

TEST(MenuText, DrawTwoColumnListGivesEveryEntryARowAndTwoAnImageRow)
{
    FMenuBench bench;
    bench->BufferIndex = 1;
    std::array<FMenuTextCell, 3> cells{};
    // Three entries need two image rows: the first two share the one at 78 in different planes,
    // and the third has the one at 91 to itself. Unlike DrawString, the list draws a last entry
    // that has no partner.
    bench->DrawTwoColumnList(cells, 4, 60, 37, "Saved");
    ASSERT_EQ(bench.Uploads.Uploads.size(), 2u);
    EXPECT_EQ(bench.Uploads.Uploads[0].X, 320);
    EXPECT_EQ(bench.Uploads.Uploads[0].Y, 78);
    EXPECT_EQ(bench.Uploads.Uploads[0].Width, 58);
    EXPECT_EQ(bench.Uploads.Uploads[1].Y, 91);
    // Entry 0 is message 4 ("Ab"), entry 1 the override, entry 2 message 6 ("Save").
    const std::array<std::int32_t, 3> widths{2 * 8, 5 * 8, 4 * 8};
    const std::array<std::int32_t, 3> rows{78, 78, 91};
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const FMenuTextCell& cell = cells[i];
        const auto index = static_cast<std::int32_t>(i);
        EXPECT_EQ(cell.Width, widths[i]) << i;
        EXPECT_EQ(cell.Plane, i % 2) << i;
        // A cell starts out with the menu's buffer index. SyncBuffer swaps only when the two
        // differ, so a new cell isn't swapped on its first frame.
        EXPECT_EQ(cell.BufferIndex, 1u) << i;
        EXPECT_EQ(cell.A.Clut, 0x7440 | (i % 2)) << i;
        // On the screen every entry has its own line, 16 pixels below the one before and starting
        // at y 32, even where two entries share an image row.
        EXPECT_EQ(cell.A.CameraVertices,
                  SpanCorners(60, 60 + widths[i], 32 + 16 * index, 32 + 16 * index + 13))
            << i;
        EXPECT_EQ(TexelsOf(cell.A), UvRect(0, rows[i], widths[i], 13)) << i;
    }
    // The encoded text is still the override with its closing 0, although the entry after it is a
    // stored message.
    EXPECT_EQ(bench->EncodedText, (FBytes{EncodeAsciiCharacter('S').Code, EncodeAsciiCharacter('a').Code,
                                          EncodeAsciiCharacter('v').Code, EncodeAsciiCharacter('e').Code,
                                          EncodeAsciiCharacter('d').Code, 0}));
}

TEST(MenuText, DrawTwoColumnListWithoutCellsWritesNoImage)
{
    FMenuBench bench;
    bench->DrawTwoColumnList({}, 0, 0, 0);
    EXPECT_TRUE(bench.Uploads.Uploads.empty());
}

// ---------------------------------------------------------------------------------------------------------
// Page dots
// ---------------------------------------------------------------------------------------------------------

struct FDrawnFrame
{
    // One expected drawing of a sheet frame. A Scale of 4096 is full size and 2048 half.
    std::int32_t Frame = 0;
    std::int32_t X = 0;
    std::int32_t Scale = 4096;
};

// Draws the expected frames through the sheet itself and compares packet by packet, so a test only
// has to name frames, positions and scales. The size check comes first because the loop indexes
// both lists; when it fails it leaves this helper, not the test that called it.
void ExpectSameDrawing(const std::vector<FGpuPacket>& drawn, const FSpriteSheet& sheet,
                       const std::vector<FDrawnFrame>& frames)
{
    std::vector<FGpuPacket> expected;
    for (const FDrawnFrame& frame : frames)
        sheet.DrawFrame(frame.Frame, frame.X, 2, frame.Scale, expected);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t k = 0; k < drawn.size(); ++k)
    {
        EXPECT_EQ(drawn[k].Code, expected[k].Code) << k;
        EXPECT_EQ(ScreenOf(drawn[k]), ScreenOf(expected[k])) << k;
        EXPECT_EQ(TexelsOf(drawn[k]), TexelsOf(expected[k])) << k;
    }
}

TEST(MenuPageDots, OnePageOrHiddenDrawsNothing)
{
    // Two entries make a page and a remainder doesn't count, so 2 and 3 entries both give one page
    // and no dots. A count of zero or less gives none either, and the last case is switched off
    // although its 8 entries would fill four pages.
    const FSpriteSheet& sheet = SharedArt().Data.Sheet;
    for (const FMenuDrawList::FPageDots dots :
         {FMenuDrawList::FPageDots{true, 0, 2}, FMenuDrawList::FPageDots{true, 1, 3},
          FMenuDrawList::FPageDots{true, 0, 0}, FMenuDrawList::FPageDots{true, 0, -8},
          FMenuDrawList::FPageDots{false, 0, 8}})
    {
        std::vector<FGpuPacket> out;
        DrawPageDots(dots, sheet, out);
        EXPECT_TRUE(out.empty()) << dots.Count;
    }
}

TEST(MenuPageDots, EightEntriesDrawFourDotsBetweenTheEnds)
{
    const FSpriteSheet& sheet = SharedArt().Data.Sheet;
    std::vector<FGpuPacket> out;
    // The dots stand 44 / 4 = 11 apart, from 140 to 173. Entry 5 is on page 5 / 2 = 2, counted
    // from 0, so the third dot uses frame 290 where the others use 277. The end pieces at 111 and
    // 170 make it six packets.
    DrawPageDots({true, 5, 8}, sheet, out);
    // Four pages: a = (44 - 3) / 2 = 20; the current entry 5 is on page 2.
    ExpectSameDrawing(
        out, sheet,
        {{356, 111}, {277, 140, 2048}, {277, 151, 2048}, {290, 162, 2048}, {277, 173, 2048}, {357, 170}});
    EXPECT_EQ(out.size(), 6u);
}

TEST(MenuPageDots, AHugeCountStaysBounded)
{
    const FSpriteSheet& sheet = SharedArt().Data.Sheet;
    std::vector<FGpuPacket> out;
    // The largest 32-bit count would mean about a billion pages. The call still has to end with a
    // modest number of packets, at least the two ends and one dot.
    DrawPageDots({true, 0, 0x7FFFFFFF}, sheet, out);
    EXPECT_LE(out.size(), 2000u);
    EXPECT_GE(out.size(), 3u);
}

// ---------------------------------------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------------------------------------

FMenuTask OpenWindowWithText(FTestMainMenu& menu)
{
    // Puts the art into the menu's video memory before anything is drawn that takes its texels
    // from there.
    UploadMenuPictureArt(menu);
    menu.DrawingOn = true;
    menu.OpenWindow(2, 40, 48, 240, 128, true, false, 6, true);
    // The cells live in the coroutine's frame and so keep their texels and widths across the
    // waits.
    std::array<FMenuTextCell, 2> cells{};
    const std::array<std::uint8_t, 2> numbers{6, 7};
    menu.DrawString(cells, numbers, 0);
    for (;;)
    {
        for (std::size_t k = 0; k < cells.size(); ++k)
        {
            // The quads are placed and submitted again before each wait, since a submission only
            // counts for the frame it is made in. The two texts stand at y 96 and 116.
            SetRectCorners(cells[k].A, 130, static_cast<std::int32_t>(96 + 20 * k), cells[k].Width, 13);
            menu.SubmitProjectedQuad(cells[k].A, false, MenuGeneralSlot);
        }
        co_await AwaitMenuFrame(menu);
    }
}

TEST(MenuWindowsPicture, AWindowMidOpening)
{
    FMenuHarness harness;
    // Set before the menu is opened, because a menu is given its services when it is made.
    harness.Services.MenuData = &SharedArt().Data;
    harness.Services.Font = &MenuPictureFont();
    OpenTestMainMenu(harness, OpenWindowWithText);
    for (int f = 0; f < 3; ++f)
        harness.StepFrame();
    // Three steps bring the opening to 96 x 96 around (40 + 120, 48 + 64) = (160, 112). Checking
    // this first tells a wrong size apart from a wrong picture.
    EXPECT_EQ(BackgroundOf(harness.Host().GetDrawList().Packets, 2),
              (FShownSize{160 - 48, 112 - 48, 96, 96}));
    const FOptionalError difference = CompareMenuPicture(harness.Host(), VARNOTH_REVIEWED_PICTURES,
                                                         "menu-window-opening", testing::TempDir());
    // An empty result means that the pictures agree. The message is only built when the check
    // fails, so the result isn't dereferenced while it is empty.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
