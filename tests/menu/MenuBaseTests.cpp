/*
 * Exercises the shared base of the menus against a small fixture: pad input, the frame step with
 * its zoom and fade, image uploads, and helpers that read the game state. Each rig joins its own
 * pad queue, party record, sound recorder and upload recorder to a minimal menu, while the loaded
 * menu data is one constant object shared by the tests. Input goes in as queued pad events and
 * comes out as an input code. Packets gather in drawing slots until a flush moves them to the draw
 * list, and uploaded images are read back from the observer. The closing flow is tested apart,
 * with a menu that has no services and is driven by resuming its coroutine.
 */
#include "core/menu/MenuBase.h"

#include "core/formats/PaletteRecolour.h"
#include "core/input/PadQueue.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/PersonaFace.h"
#include "core/state/StateLayout.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FMenuDataFixture;

// Frames the tests give the fixture sheet: the two face places (331 a 8-bit part whose u is 32, 332 a
// 4-bit part whose u is 64), special frames 334 and 335 over the fixture's 4-bit page with the orange
// palette below, and frame 345 (one past the special frames) over the same texels.
constexpr std::int16_t OrangePaletteY = 482;
constexpr std::uint16_t Orange = 0x017F; // saturated orange: a colour the recolouring changes

// The size is fixed at 24 x 24 texels, and depth 0 means 4-bit texels, 1 means 8-bit. A VRAM unit
// is 16 bits, so the same part is 6 units wide at depth 0 and 12 at depth 1, which is where the 12
// in the special frame test comes from.
FSheetPart MakePart(std::int16_t u, std::int16_t v, std::int16_t depth, std::int16_t clutX,
                    std::int16_t clutY, std::int16_t pageX, std::int16_t pageY)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = 24;
    part.Height = 24;
    part.Depth = depth;
    part.ClutX = clutX;
    part.ClutY = clutY;
    part.PageX = pageX;
    part.PageY = pageY;
    return part;
}

// An ASSERT macro returns from the function it stands in, so a refused frame is reported here but
// does not stop the caller from building the rest of the data.
void SetFrame(FMenuData& data, std::int32_t frame, const FSheetPart& part)
{
    std::vector<FSheetPart> parts{part};
    ASSERT_TRUE(data.Sheet.SetFrame(frame, parts));
}

// The fixture's menu data, loaded once, with the frames above, a 256-colour palette of orange at
// (0, 482), and portrait 10 replaced by an 8-bit picture without a palette.
const FMenuData& Data()
{
    // A function-local static is built on the first call and then shared. It is const because a
    // change made by one test would reach those that run after it; per-test state belongs in the
    // rig.
    static const FMenuData data = []
    {
        // ASSERT macros need a function that returns void, and this lambda returns the data. A
        // failed load is therefore recorded with ADD_FAILURE, and the work goes on with empty
        // data.
        TResult<FMenuData> loaded = FMenuDataFixture().Load();
        if (!loaded)
            ADD_FAILURE() << loaded.ErrorText();
        FMenuData result = loaded ? std::move(*loaded) : FMenuData();
        SetFrame(result, 331, MakePart(32, 16, 1, 16, 490, 704, 256));
        SetFrame(result, 332, MakePart(64, 40, 0, 32, 491, 768, 256));
        // Special frame n is sheet frame 334 + n, so 0 to 10 cover 334 to 344, and 345 is what
        // number 11 would reach. Giving 345 a real part means that a refusal of number 11 comes
        // from the range check and not from an empty frame. Frame 336 gets no part here, because a
        // test needs number 2 to have none.
        for (const std::int32_t frame : {334, 335, 345})
            SetFrame(result, frame, MakePart(8, 10, 1, 0, OrangePaletteY, 640, 0));

        // One row of 256 entries covers each index an 8-bit texel can hold. With all of them the
        // same orange, a count of the orange entries left after an upload tells whether the
        // recolouring ran.
        FVramImage orange;
        orange.X = 0;
        orange.Y = OrangePaletteY;
        orange.Width = 256;
        orange.Height = 1;
        orange.Units.assign(256, Orange);
        result.Images.push_back(orange);

        // Nothing gives this picture a palette. It stands in for a portrait that can be read but
        // not shown, for which the face loading has to upload nothing at all.
        Test::FTimPicture bare;
        bare.BitsPerPixel = 8;
        bare.Width = 48;
        bare.Height = 48;
        bare.Pixels.assign(48 * 48, 7);
        const FBytes tim = Test::WriteTimPicture(bare);
        // Portraits lie one after another in equal slots, so number 10 starts ten slots in. The
        // replacement needs the whole slot to exist and the written picture to fit in it;
        // otherwise the portraits stay as they were loaded.
        const std::size_t at = 10 * MenuFiles::PortraitBytes;
        if (result.Portraits.size() >= at + MenuFiles::PortraitBytes &&
            tim.size() <= MenuFiles::PortraitBytes)
        {
            // The slot is cleared first so that no bytes of the fixture's own portrait remain
            // behind the end of the new picture.
            std::fill_n(result.Portraits.begin() + static_cast<std::ptrdiff_t>(at), MenuFiles::PortraitBytes,
                        0);
            std::copy(tim.begin(), tim.end(), result.Portraits.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return result;
    }();
    return data;
}

class FRecordingSound final : public FMenuSoundService
{
  public:
    void PlayEffect(std::uint32_t effect) override { Effects.push_back(effect); }
    std::vector<std::uint32_t> Effects;
};

// The images are kept as copies, since the reference need not outlive the call: a test changes and
// uploads the same image object twice and still expects the first recorded tag to be the old one.
class FRecordingObserver final : public IVramObserver
{
  public:
    void OnUpload(const FVramImage& image) override { Uploads.push_back(image); }
    std::vector<FVramImage> Uploads;
};

// A kind with nothing of its own but a drawing that queues one packet.
class FTestMenu final : public FMenuBase
{
  public:
    using FMenuBase::FMenuBase;
    FMenuTask Start() override { return {}; }
    void Tick() override {}
    void DrawScreen() override
    {
        // The code must not be 0, because packets with code 0 are dropped when queued. The id 77
        // lets a test pick this packet out of the draw list.
        FGpuPacket packet;
        packet.Code = 0x2C;
        packet.InterpolationId = 77;
        QueuePrimitives(std::span<const FGpuPacket>(&packet, 1));
    }
};

// A menu over a party state, the fixture's menu data, a pad queue, a recording sound service and a
// recording observer.
struct FMenuRig
{
    // Without a game state the record is still filled in, and only the pointer given to the menu
    // is null. A test of the stateless case thus differs from the others in that one service.
    explicit FMenuRig(bool withGameState = true, FTextCodeOptions options = {})
    {
        // The second number is the gear. 19 is the highest the menu accepts, 20 the first above
        // it, and 255 the top of the byte, so the three members cover both sides of the limit.
        const Test::FTestMember members[] = {{0, 19}, {1, 20}, {2, 255}};
        Record.State = Test::MakePartyState(members, {0, 1, 2});
        Record.TextCodeOptions = options;
        FMenuServices services;
        services.MenuData = &Data();
        services.GameState = withGameState ? &Record : nullptr;
        services.PadQueue = &Pad;
        services.SoundService = &Sound;
        Menu = std::make_unique<FTestMenu>(services, FMenuRequest{});
        // The observer is attached once the menu exists, so the recorded uploads are those that
        // the test itself causes.
        Menu->VramObserver = &Observer;
    }
    // The menu holds pointers to the record, queue, sound and observer inside this object. A
    // copied rig would have a menu still pointing into the first one.
    FMenuRig(const FMenuRig&) = delete;
    FMenuRig& operator=(const FMenuRig&) = delete;

    // An event whose port 1 holds exactly these game pad bits (the buttons of the event before released).
    void Hold(std::uint16_t gameButtons)
    {
        FPadSample sample;
        // The tests speak in the game's button word, while a sample has its bytes and face buttons
        // arranged differently, so the word is converted backwards here. The newest event is then
        // read back and must show the same word, which catches a conversion that does not undo the
        // queue's own.
        sample.Buttons = ExchangeBytes(SwapFaceButtons(gameButtons));
        Pad.Push(sample, Frame++, FPadSample{});
        const std::optional<FPadEvent> last = Pad.Peek(Pad.Count() - 1);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->Port1.Held, gameButtons);
    }

    FGameRecord Record;
    FPadQueue Pad;
    FRecordingSound Sound;
    FRecordingObserver Observer;
    // Members are destroyed in reverse order of declaration, so the menu goes before the record,
    // queue and recorders it points to. Keep it declared after them.
    std::unique_ptr<FTestMenu> Menu;
    std::uint32_t Frame = 0;
};

// The mask tables' bits (the game pad word as the menus read it).
constexpr std::uint16_t L2 = 0x0001;
constexpr std::uint16_t R2 = 0x0002;
constexpr std::uint16_t Circle = 0x0020;
constexpr std::uint16_t Cross = 0x0040;
constexpr std::uint16_t Square = 0x0080;
constexpr std::uint16_t Right = 0x2000;

// Matches the image's top left corner exactly; a point inside an image does not find it. The
// pointer leads into the shared menu data and stays valid for the whole run, and it is null when
// no image starts there.
const FVramImage* FindImageAt(std::uint16_t x, std::uint16_t y)
{
    for (const FVramImage& image : Data().Images)
        if (image.X == x && image.Y == y)
            return &image;
    return nullptr;
}

// --- Input -----------------------------------------------------------------------------------------------

TEST(MenuBaseInput, TakesTheFirstMatchingEventAndLeavesTheLaterOnesQueued)
{
    FMenuRig rig;
    rig.Hold(R2); // no row of the main Menu's table
    rig.Hold(Circle);
    rig.Menu->ReadPadEvents(MainMenuInputMasks());
    EXPECT_EQ(rig.Menu->InputCode, MenuInput::Confirm);
    EXPECT_EQ(rig.Menu->HeldButtons, Circle);
    // A count of 0 shows that the R2 event, which matched no row, was removed on the way to the
    // Circle event and does not wait for the next read.
    EXPECT_EQ(rig.Pad.Count(), 0);

    rig.Hold(Cross);
    rig.Hold(Square);
    rig.Menu->ReadPadEvents(MainMenuInputMasks());
    EXPECT_EQ(rig.Menu->InputCode, MenuInput::Back);
    EXPECT_EQ(rig.Pad.Count(), 1);
    rig.Menu->ReadPadEvents(MainMenuInputMasks());
    EXPECT_EQ(rig.Menu->InputCode, MenuInput::Square);
    EXPECT_EQ(rig.Pad.Count(), 0);

    // Reading an empty queue sets the input code back to none. If it kept the Square code of the
    // last read, one press would act again in each later frame.
    rig.Menu->ReadPadEvents(MainMenuInputMasks());
    EXPECT_EQ(rig.Menu->InputCode, MenuInput::None);
}

TEST(MenuBaseInput, AnOverflowedQueueIsEmptiedAndGivesNoInput)
{
    FMenuRig rig;
    FPadSample sample;
    // One push more than the queue holds sets the overflow flag. Circle would give Confirm with
    // this table, so the missing input below shows that the events still queued are thrown away
    // unread.
    for (int k = 0; k < PadQueueCapacity + 1; ++k)
    {
        sample.Buttons = k % 2 == 0 ? SampleButtons::Circle : 0;
        rig.Pad.Push(sample, static_cast<std::uint32_t>(k), FPadSample{});
    }
    ASSERT_TRUE(rig.Pad.Overflowed());
    // Set beforehand so that the 0 expected below proves that the buttons are cleared, not merely
    // never set.
    rig.Menu->HeldButtons = Circle;
    rig.Menu->ReadPadEvents(MainMenuInputMasks());
    EXPECT_EQ(rig.Menu->InputCode, MenuInput::None);
    EXPECT_EQ(rig.Menu->HeldButtons, 0);
    EXPECT_EQ(rig.Pad.Count(), 0);
    EXPECT_FALSE(rig.Pad.Overflowed());
}

// No input after a read does not mean that the queue is empty. In the tables with an L2 row, the
// Circle press behind the L2 event is still waiting and is taken by the next read.
TEST(MenuBaseInput, AnL2RowConsumesTheEventAndLeavesNoInput)
{
    struct FCase
    {
        const char* Name;
        std::span<const FMenuInputMask> Masks;
        bool HasL2Row;
    };
    const FCase cases[] = {
        {"Member Change", MemberChangeInputMasks(), true},
        {"Enter Name", EnterNameInputMasks(), true},
        {"Shop", ShopInputMasks(), true},
        {"main Menu", MainMenuInputMasks(), false},
        {"gear shop", GearShopInputMasks(), false},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FMenuRig rig;
        rig.Hold(L2);
        rig.Hold(Circle);
        rig.Menu->ReadPadEvents(test.Masks);
        // With the row the L2 event ends the reading; without it the event is passed over.
        EXPECT_EQ(rig.Menu->InputCode, test.HasL2Row ? MenuInput::None : MenuInput::Confirm);
        EXPECT_EQ(rig.Pad.Count(), test.HasL2Row ? 1 : 0);
    }
}

// The sound belongs to the table's row, not to the button: Circle plays the confirm sound in the
// main menu and nothing in the shop. Turning the sound off silences a row that has one.
TEST(MenuBaseInput, ARowsSoundPlaysOnlyWithSoundOn)
{
    struct FCase
    {
        const char* Name;
        std::span<const FMenuInputMask> Masks;
        std::uint16_t Button;
        bool SoundOn;
        std::vector<std::uint32_t> Effects;
    };
    const FCase cases[] = {
        {"main Menu move", MainMenuInputMasks(), Right, true, {MenuSound::Move}},
        {"main Menu confirm", MainMenuInputMasks(), Circle, true, {MenuSound::Confirm}},
        {"main Menu back, sound off", MainMenuInputMasks(), Cross, false, {}},
        {"main Menu square has none", MainMenuInputMasks(), Square, true, {}},
        {"Shop confirm has none", ShopInputMasks(), Circle, true, {}},
        {"Shop back", ShopInputMasks(), Cross, true, {MenuSound::Back}},
        {"Member Change has none", MemberChangeInputMasks(), Right, true, {}},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FMenuRig rig;
        rig.Menu->SoundOn = test.SoundOn;
        rig.Hold(test.Button);
        rig.Menu->ReadPadEvents(test.Masks);
        EXPECT_EQ(rig.Sound.Effects, test.Effects);
    }
}

// The held word is compared whole, not tested for the bits it contains. 0x090C resets, 0x090D has
// the L2 bit as well and does not, and 0x0908 lacks one of the four buttons. The permission counts
// only when the caller asks for it: the last case resets although the menu does not allow it.
TEST(MenuBaseInput, TheResetWordIsExactlyL1R1SelectStart)
{
    struct FCase
    {
        std::uint16_t Held;
        bool ResetAllowed;
        bool NeedsAllowed;
        bool Resets;
    };
    const FCase cases[] = {
        {0x090C, true, true, true},   {0x090D, true, true, false},  {0x0908, true, true, false},
        {0x090C, false, true, false}, {0x090C, false, false, true},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << test.Held << " allowed " << test.ResetAllowed);
        FMenuRig rig;
        rig.Menu->ResetAllowed = test.ResetAllowed;
        rig.Hold(test.Held);
        rig.Menu->RunFrameStep(MainMenuInputMasks(), false, test.NeedsAllowed);
        EXPECT_EQ(rig.Menu->Result, test.Resets ? 1 : 0);
        // A reset frame draws nothing and does not count.
        EXPECT_EQ(rig.Menu->DrawList.FrameNumber, test.Resets ? 0u : 1u);
        EXPECT_EQ(rig.Menu->BufferIndex, test.Resets ? 0u : 1u);
    }
}

// --- Frame step, zoom, fade and drawing lists ------------------------------------------------------------

TEST(MenuBaseFrame, AFrameStepDrawsZoomsAndHandsOverOneFramesPackets)
{
    FMenuRig rig;
    rig.Menu->InitFadeQuads();
    rig.Menu->DrawingOn = true;
    rig.Menu->StartOpeningZoom();
    for (std::uint32_t frame = 1; frame <= 2; ++frame)
    {
        // The first step of a zoom places the camera and the second is the first to move it. After
        // two frames the depth is therefore 2048 - 48 = 2000, not 2048 - 96.
        rig.Menu->RunFrameStep(EnterNameInputMasks(), true, false);
        const FMenuDrawList& list = rig.Menu->DrawList;
        EXPECT_EQ(list.FrameNumber, frame);
        EXPECT_EQ(rig.Menu->BufferIndex, frame % 2);
        // Slot 8's fade comes before slot 4's screen packet; nothing stays from the frame before.
        ASSERT_EQ(list.Packets.size(), 3u);
        EXPECT_EQ(list.Packets[0].Code, 0x2A);
        EXPECT_EQ(list.Packets[1].Code, GpuCode::DrawMode);
        EXPECT_EQ(list.Packets[2].InterpolationId, 77u);
        EXPECT_EQ(list.Camera, rig.Menu->ZoomCamera);
        // The camera is rebuilt from the zoom within the same frame step, so the transform in use
        // and the one handed over with the packets never lie a frame apart here.
        EXPECT_EQ(rig.Menu->Cameras[0].Transform, InitMenuCamera(rig.Menu->ZoomCamera).Transform);
    }
    EXPECT_EQ(rig.Menu->ZoomCamera.Translation[2], 2048 - 48);

    // With drawing off, the menu's own packet is left out but the fade's two are still handed
    // over.
    rig.Menu->DrawingOn = false;
    rig.Menu->RunFrameStep(EnterNameInputMasks(), false, false);
    EXPECT_EQ(rig.Menu->DrawList.Packets.size(), 2u);
    EXPECT_EQ(rig.Menu->ZoomCamera.Translation[2], 2048 - 48);
}

// A zoom takes one call to place the camera, then Steps - 1 moves, then one call that ends it.
// Opening makes 32 moves of 124 in angle, reaching 3968, and its last call sets the angle to 0 at
// depth 512. Closing reaches -47 * 96 after its moves, and its last call turns once more to -48 *
// 96 before it stops at depth 3584.
TEST(MenuBaseFrame, ZoomsEndAfter33And48Steps)
{
    struct FCase
    {
        const char* Name;
        bool Opening;
        std::int32_t FirstZ;
        int Steps;
        std::int32_t LastZ;
        std::array<std::int16_t, 3> AnglesBeforeEnd;
        std::array<std::int16_t, 3> LastAngles;
        std::uint32_t Sound;
    };
    const FCase cases[] = {
        {"opening", true, 2048, 33, 512, {32 * 124, 0, 0}, {0, 0, 0}, MenuSound::ZoomIn},
        {"closing", false, 512, 48, 3584, {0, -47 * 96, 0}, {0, -48 * 96, 0}, MenuSound::ZoomOut},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FMenuRig rig;
        rig.Menu->SoundOn = true;
        // Odd values in each field show that the first step overwrites the whole camera, whatever
        // an earlier zoom left in it.
        rig.Menu->ZoomCamera.Angles = {5, 6, 7};
        rig.Menu->ZoomCamera.Translation = {9, 9, 9};
        test.Opening ? rig.Menu->StartOpeningZoom() : rig.Menu->StartClosingZoom();
        // The sound is played when the zoom is started, before any step has run.
        EXPECT_EQ(rig.Sound.Effects, std::vector<std::uint32_t>{test.Sound});

        rig.Menu->StepZoom();
        const FMenuZoomCamera start{{0, 0, 0}, {0, 0, test.FirstZ}};
        EXPECT_EQ(rig.Menu->ZoomCamera, start);
        // The state is 1 while opening, 2 while closing and 0 when no zoom runs.
        const std::uint8_t moving = test.Opening ? 1 : 2;
        EXPECT_EQ(rig.Menu->ZoomState, moving);
        for (int k = 1; k < test.Steps; ++k)
            rig.Menu->StepZoom();
        EXPECT_EQ(rig.Menu->ZoomState, moving);
        EXPECT_EQ(rig.Menu->ZoomCamera.Angles, test.AnglesBeforeEnd);
        rig.Menu->StepZoom();
        EXPECT_EQ(rig.Menu->ZoomState, 0);
        EXPECT_EQ(rig.Menu->ZoomCamera.Translation[2], test.LastZ);
        EXPECT_EQ(rig.Menu->ZoomCamera.Angles, test.LastAngles);

        // Steps after the end must change nothing, as the frame step may go on calling them; the
        // camera keeps its last pose.
        const FMenuZoomCamera idle = rig.Menu->ZoomCamera;
        rig.Menu->StepZoom();
        EXPECT_EQ(rig.Menu->ZoomCamera, idle);
    }
}

TEST(MenuBaseFrame, FlushPutsSlot15FirstAndEmptiesEverySlot)
{
    FMenuRig rig;
    FGpuPacket packet;
    packet.Code = 0x2C;
    // The lambda changes the one shared packet but returns it by value, so the packets queued
    // below keep their own ids.
    const auto tagged = [&](std::uint32_t id)
    {
        packet.InterpolationId = id;
        return packet;
    };
    rig.Menu->AppendPrimitive(0, tagged(1));
    rig.Menu->AppendPrimitive(15, tagged(2));
    rig.Menu->AppendPrimitive(15, tagged(3));
    const FGpuPacket none{}; // code 0: not drawn
    const std::array<FGpuPacket, 3> general{tagged(4), none, tagged(5)};
    rig.Menu->QueuePrimitives(general);
    // Slots run from 0 to 15. A packet for slot 16 is dropped without a trace, which is why id 6
    // is missing from the order below.
    rig.Menu->AppendPrimitive(16, tagged(6)); // no such slot

    rig.Menu->FlushDrawLists();
    std::vector<std::uint32_t> order;
    for (const FGpuPacket& flushed : rig.Menu->DrawList.Packets)
        order.push_back(flushed.InterpolationId);
    // Slots are emptied from the highest number down, and within a slot packets keep the order in
    // which they were added. Slot 15 gives 2 and 3, the general slot 4 and 5, and slot 0 comes
    // last with 1. Packets drawn later cover earlier ones, so a low slot lies on top.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 3, 4, 5, 1}));
    for (const std::vector<FGpuPacket>& slot : rig.Menu->DrawSlots)
        EXPECT_TRUE(slot.empty());
}

TEST(MenuBaseFrame, DrawModeAndFadePackets)
{
    const FGpuPacket mode = MakeDrawModePacket(0xFFFF);
    EXPECT_EQ(mode.Code, 0xE1);
    // Of an all-ones page word, bits 0 to 8 and bit 11 survive (0x9FF) under the command byte
    // 0xE1. The result goes into the packet's draw mode field, and its page and palette fields
    // stay 0.
    EXPECT_EQ(mode.DrawMode, 0xE10009FFu);
    EXPECT_EQ(mode.TextureWindow, 0xE2000000u);
    EXPECT_EQ(mode.Texpage, 0);
    EXPECT_EQ(mode.Clut, 0);
    for (const FGpuVertex& vertex : mode.Vertices)
    {
        EXPECT_EQ(vertex.Red, 128);
        EXPECT_EQ(vertex.X, 0);
    }

    FMenuRig rig;
    rig.Menu->SubmitFadeQuads(); // not built yet: codes 0, nothing drawn
    EXPECT_TRUE(rig.Menu->DrawSlots[MenuFadeSlot].empty());
    rig.Menu->InitFadeQuads();
    rig.Menu->SubmitFadeQuads();
    const std::vector<FGpuPacket>& fade = rig.Menu->DrawSlots[MenuFadeSlot];
    ASSERT_EQ(fade.size(), 2u);
    EXPECT_EQ(fade[0].Code, 0x2A);
    // Vertex 3 is the corner opposite vertex 0, so the quad reaches across the full 320 x 224
    // screen.
    EXPECT_EQ(fade[0].Vertices[3].X, 320);
    EXPECT_EQ(fade[0].Vertices[3].Y, 224);
    EXPECT_EQ(fade[0].Vertices[2].Blue, 128);
    EXPECT_EQ(fade[0].InterpolationId, 1u);
    EXPECT_EQ(fade[0].FullScreen, 1);
    EXPECT_EQ(fade[1].DrawMode, 0xE1000046u);
}

TEST(MenuBaseFrame, TheMenuCameraProjectsCentredPointsBackOntoTheScreen)
{
    // The depth equals the projection distance, so the scale is 512 / 512 = 1 and a menu can give
    // its vertices in screen pixels less the centre. For the point (319, 223) the vertex is (159,
    // 111), and adding the centre (160, 112) gives the point back. The screen offsets hold that
    // centre with 16 fraction bits.
    const FGeometryState camera = InitMenuCamera({{0, 0, 0}, {0, 0, 512}});
    EXPECT_EQ(camera.ScreenOffsetX, 160 << 16);
    EXPECT_EQ(camera.ScreenOffsetY, 112 << 16);
    EXPECT_EQ(camera.ProjectionDistance, 512);
    FFixedTransform expected = FFixedTransform::Identity();
    expected.Translation = {0, 0, 512};
    EXPECT_EQ(camera.Transform, expected);
    const std::array<std::array<std::int16_t, 2>, 5> points{
        {{0, 0}, {160, 112}, {319, 223}, {37, 200}, {300, 5}}};
    for (const auto& [x, y] : points)
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const FProjectedVertex projected = ProjectToScreen(
            camera, {static_cast<std::int16_t>(x - 160), static_cast<std::int16_t>(y - 112), 0});
        EXPECT_EQ(projected.ScreenX, x);
        EXPECT_EQ(projected.ScreenY, y);
    }
}

// A kind whose flow is the closing flow and whose frame step counts the frames and what they saw.
class FClosingMenu final : public FMenuBase
{
  public:
    using FMenuBase::FMenuBase;
    FMenuTask Start() override { return RunMenuClosing(*this); }
    void Tick() override
    {
        RunFrameStep(EnterNameInputMasks(), false, false);
        // Noted after the frame step, so each entry tells whether drawing was on in the frame just
        // run, and the number of entries is the number of frames.
        DrawingSeen.push_back(DrawingOn);
    }
    std::vector<bool> DrawingSeen;
};

TEST(MenuBaseFrame, TheClosingFlowEndsOnAResumptionThatFindsBuffer0)
{
    struct FCase
    {
        std::uint32_t FirstBuffer;
        std::vector<bool> DrawingSeen; // one entry a frame step
    };
    // Two frames, drawing off, one frame, then frames until a resumption finds buffer 0 current: none more
    // when the one frame left it so.
    const FCase cases[] = {
        {0, {true, true, false, false}},
        {1, {true, true, false}},
    };
    // Each frame flips the buffer. Starting from 0, the two drawn frames lead back to 0 and the
    // one without drawing to 1, so a fourth frame is needed. Starting from 1, the third frame
    // already leaves 0 and the flow ends there.
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.FirstBuffer);
        FMenuServices services; // no pad queue: every frame wait runs its frame step
        FClosingMenu menu(services, FMenuRequest{});
        menu.DrawingOn = true;
        menu.BufferIndex = test.FirstBuffer;
        // The task is declared after the menu because its coroutine frame takes memory from the
        // menu's arena: it has to be destroyed while the menu still exists.
        FMenuTask task = menu.Start();
        task.Resume();
        // The limit of ten makes a flow that never finds buffer 0 fail the check below instead of
        // hanging the test run.
        for (int step = 0; step < 10 && !task.Done(); ++step)
            menu.Continuation.resume();
        EXPECT_TRUE(task.Done());
        EXPECT_EQ(menu.DrawingSeen, test.DrawingSeen);
        EXPECT_EQ(menu.BufferIndex, 0u);
        // Resetting the task destroys the coroutine and gives its memory back, so the arena can be
        // checked for being empty only after this.
        task.Reset();
        EXPECT_EQ(menu.ArenaUsed, 0u);
    }
}

// --- Images ----------------------------------------------------------------------------------------------

TEST(MenuBaseImages, UploadKeepsAnImagesOwnTagAndTellsTheObserver)
{
    FMenuRig rig;
    FVramImage image;
    image.X = 100;
    image.Y = 20;
    image.Width = 1;
    image.Height = 1;
    image.Units = {0x1234};
    rig.Menu->UploadImage(image, MenuImageTag::TextLines);
    // The tag passed to the upload is a default for images that have none. Once the image carries
    // 9 itself, the argument is ignored.
    image.Tag = 9;
    rig.Menu->UploadImage(image, MenuImageTag::TextLines);
    ASSERT_EQ(rig.Observer.Uploads.size(), 2u);
    EXPECT_EQ(rig.Observer.Uploads[0].Tag, MenuImageTag::TextLines);
    EXPECT_EQ(rig.Observer.Uploads[1].Tag, 9);
    EXPECT_EQ(rig.Menu->Vram->Texels[20 * VramWidth + 100], 0x1234);
}

// Options 2 and 3 each add one special frame, and a special frame is two uploads, a picture and
// its palette. Both options together therefore give 4, and options 0 and 1 give none. The total
// also fixes the order, as the menu images must all come before the first face.
TEST(MenuBaseImages, TheBackdropIsTheMenuImagesThenTheOptionsSpecialFrames)
{
    struct FCase
    {
        const char* Name;
        bool WithState;
        FTextCodeOptions Options;
        std::size_t SpecialUploads;
    };
    const FCase cases[] = {
        {"no options", true, {1, 1, 0, 0}, 0},
        {"options 2 and 3", true, {0, 0, 1, 1}, 4},
        {"option 3", true, {0, 0, 0, 1}, 2},
        {"no game state", false, {}, 0},
    };
    const std::size_t images = Data().Images.size();
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FMenuRig rig(test.WithState, test.Options);
        rig.Menu->SubmitBackdrop();
        const std::vector<FVramImage>& uploads = rig.Observer.Uploads;
        ASSERT_EQ(uploads.size(), images + test.SpecialUploads);
        for (std::size_t k = 0; k < uploads.size(); ++k)
            EXPECT_EQ(uploads[k].Tag, k < images ? MenuImageTag::MenuImages : MenuImageTag::Faces);
    }
}

TEST(MenuBaseImages, CutsOnlyRectanglesThatOneImageHoldsWhole)
{
    FMenuRig rig;
    const FVramImage* page = FindImageAt(640, 0);
    ASSERT_NE(page, nullptr);
    // Nothing has been uploaded in this rig, so the cut is made from the images of the menu data
    // and not from the VRAM contents. The page starts at (640, 0), so x 641 and y 2 mean column 1
    // of row 2, which is index 2 * stride + 1.
    const std::optional<FVramImage> cut = rig.Menu->CutVramRect(641, 2, 3, 2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(ImageRect(*cut), (FVramRect{641, 2, 3, 2}));
    const std::size_t stride = static_cast<std::size_t>(page->Width);
    const std::vector<std::uint16_t> expected{page->Units[2 * stride + 1], page->Units[2 * stride + 2],
                                              page->Units[2 * stride + 3], page->Units[3 * stride + 1],
                                              page->Units[3 * stride + 2], page->Units[3 * stride + 3]};
    EXPECT_EQ(cut->Units, expected);

    EXPECT_FALSE(rig.Menu->CutVramRect(640 + page->Width - 1, 0, 2, 1)); // runs past the page's edge
    EXPECT_FALSE(rig.Menu->CutVramRect(-1, 0, 1, 1));
    EXPECT_FALSE(rig.Menu->CutVramRect(641, 2, 0, 1));
}

TEST(MenuBaseImages, SpecialFramesNeedAGameStateAndANumberBelow11)
{
    struct FCase
    {
        std::uint32_t N;
        bool WithState;
        std::size_t Uploads;
    };
    const FCase cases[] = {
        {11, true, 0}, {1, false, 0}, {2, true, 0} /* frame 336 has no parts */, {1, true, 2}};
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.N << " with state " << test.WithState);
        FMenuRig rig(test.WithState);
        rig.Menu->UploadSpecialFrame(test.N);
        EXPECT_EQ(rig.Observer.Uploads.size(), test.Uploads);
    }
}

TEST(MenuBaseImages, ASpecialFrameIsCutOutAndRecolouredWithOption2)
{
    for (const bool recolour : {false, true})
    {
        SCOPED_TRACE(recolour ? "option 2 on" : "option 2 off");
        FMenuRig rig(true, {0, 0, recolour ? std::uint8_t{1} : std::uint8_t{0}, 0});
        rig.Menu->UploadSpecialFrame(1);
        ASSERT_EQ(rig.Observer.Uploads.size(), 2u);
        // A special frame uploads its picture first and its palette second. The face loading
        // tested further down does it the other way round.
        const FVramImage& picture = rig.Observer.Uploads[0];
        const FVramImage& palette = rig.Observer.Uploads[1];
        // Page (640, 0), u 8, v 10: x = 640 + (8 >> 1), y = 10.
        EXPECT_EQ(ImageRect(picture), (FVramRect{644, 10, 12, 24}));
        EXPECT_EQ(ImageRect(palette), (FVramRect{0, OrangePaletteY, 256, 1}));
        EXPECT_EQ(picture.Tag, MenuImageTag::Faces);
        EXPECT_EQ(palette.Tag, MenuImageTag::Faces);
        // The expected image goes through the same cut and recolouring as the menu's own. That
        // alone would also pass if the recolouring did nothing, so the count of orange entries at
        // the end checks separately that colours changed.
        FTimImage expected;
        expected.PixelMode = 8;
        expected.Picture = *rig.Menu->CutVramRect(644, 10, 12, 24);
        expected.Clut = rig.Menu->CutVramRect(0, OrangePaletteY, 256, 1);
        if (recolour)
            RecolourIndexedImage(expected);
        EXPECT_EQ(picture.Units, expected.Picture.Units);
        EXPECT_EQ(palette.Units, expected.Clut->Units);
        // The entries the picture's pixels use are recoloured.
        EXPECT_EQ(std::count(palette.Units.begin(), palette.Units.end(), Orange) == 256, !recolour);
    }
}

TEST(MenuBaseImages, ThePersonasSmallFaceTakesSpecialFrame0)
{
    ASSERT_FALSE(Data().PersonaFace.empty());
    const TResult<FTimImage> face = LoadPersonaFaceSmall(Data().PersonaFace);
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->Clut);
    FMenuRig rig(true, {0, 0, 0, 1});
    rig.Menu->UploadSpecialFrame(0);
    ASSERT_EQ(rig.Observer.Uploads.size(), 2u);
    EXPECT_EQ(rig.Observer.Uploads[0].Units, face->Picture.Units);
    // The persona's picture takes over the place of frame 334, at x = 640 + (8 >> 1) = 644 and y =
    // 10, so whatever draws that frame needs no change to show it.
    EXPECT_EQ(rig.Observer.Uploads[0].X, 644);
    EXPECT_EQ(rig.Observer.Uploads[0].Y, 10);
    EXPECT_EQ(rig.Observer.Uploads[1].Units, face->Clut->Units);
    EXPECT_EQ(rig.Observer.Uploads[1].Y, OrangePaletteY);
}

TEST(MenuBaseImages, FacesGoWhereTheLandedDescribeFramePutsThem)
{
    // Frame 331: an 8-bit part at page (704, 256), u 32, v 16: DescribeFrame gives x = 704 + (u >> 2).
    // Frame 332: a 4-bit part at page (768, 256), u 64, v 40: x = 768 + (u >> 4), place 1 then 12 further.
    struct FCase
    {
        std::uint32_t Place;
        FVramRect Palette;
        FVramRect Picture;
    };
    // Place 0: x = 704 + (32 >> 2) = 712 and y = 256 + 16 = 272. Place 1: x = 768 + (64 >> 4) + 12
    // = 784 and y = 256 + 40 = 296. The palettes go to the palette position of the frame's part,
    // at the full 256 entries even for the 4-bit part.
    const FCase cases[] = {
        {0, {16, 490, 256, 1}, {712, 272, 24, 48}},
        {1, {32, 491, 256, 1}, {772 + 12, 296, 24, 48}},
    };
    const TResult<FTimImage> portrait = ReadTimImage(Data().GetPortrait(2));
    ASSERT_TRUE(portrait);
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Place);
        FMenuRig rig;
        rig.Menu->LoadFaceImage(test.Place, 2);
        ASSERT_EQ(rig.Observer.Uploads.size(), 2u);
        EXPECT_EQ(ImageRect(rig.Observer.Uploads[0]), test.Palette);
        EXPECT_EQ(ImageRect(rig.Observer.Uploads[1]), test.Picture);
        EXPECT_EQ(rig.Observer.Uploads[0].Units, portrait->Clut->Units);
        EXPECT_EQ(rig.Observer.Uploads[1].Units, portrait->Picture.Units);
        EXPECT_EQ(rig.Observer.Uploads[0].Tag, MenuImageTag::Faces);
        EXPECT_EQ(rig.Observer.Uploads[1].Tag, MenuImageTag::Faces);
    }
}

TEST(MenuBaseImages, FacesComeFromThePortraitOrThePersona)
{
    const TResult<FTimImage> persona = LoadPersonaFaceLarge(Data().PersonaFace);
    const TResult<FTimImage> portrait0 = ReadTimImage(Data().GetPortrait(0));
    // Both loads are checked before the table is built, since its entries point into these two
    // results. They must also outlive the loop below.
    ASSERT_TRUE(persona);
    ASSERT_TRUE(portrait0);
    struct FCase
    {
        const char* Name;
        std::uint32_t Character;
        FTextCodeOptions Options;
        const FTimImage* Expected; // none: nothing uploaded
    };
    const FCase cases[] = {
        {"character 0 with option 3", 0, {0, 0, 0, 1}, &*persona},
        {"character 0 without", 0, {1, 1, 1, 0}, &*portrait0},
        {"a portrait without a palette", 10, {}, nullptr},
        {"no portrait of that number", 11, {}, nullptr},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FMenuRig rig(true, test.Options);
        rig.Menu->LoadFaceImage(0, test.Character);
        if (test.Expected == nullptr)
        {
            EXPECT_TRUE(rig.Observer.Uploads.empty());
            continue;
        }
        ASSERT_EQ(rig.Observer.Uploads.size(), 2u);
        EXPECT_EQ(rig.Observer.Uploads[0].Units, test.Expected->Clut->Units);
        EXPECT_EQ(rig.Observer.Uploads[1].Units, test.Expected->Picture.Units);
    }
}

// --- Game-state helpers ----------------------------------------------------------------------------------

TEST(MenuBaseHelpers, MapCharacterFollowsTheCharacterOptions)
{
    // Option 0 turns character 9 into 2, and option 1 turns 10 into 6; other numbers come back
    // unchanged. 265 is 256 + 9 and must not be treated as 9, so the number may not be cut to a
    // byte before it is compared. Without a game state no option applies.
    struct FCase
    {
        bool WithState;
        FTextCodeOptions Options;
        std::uint32_t Character;
        std::uint32_t Mapped;
    };
    const FCase cases[] = {
        {true, {1, 0, 0, 0}, 9, 2}, {true, {0, 1, 0, 0}, 10, 6}, {true, {0, 1, 0, 0}, 9, 9},
        {true, {1, 1, 1, 1}, 3, 3}, {false, {}, 9, 9},           {true, {1, 1, 0, 0}, 265, 265},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.Character << " with state " << test.WithState);
        FMenuRig rig(test.WithState, test.Options);
        EXPECT_EQ(rig.Menu->MapCharacter(test.Character), test.Mapped);
    }
}

TEST(MenuBaseHelpers, GearsAbove19AndCharactersWithoutARecordHaveNone)
{
    // Character records run from 0 to 50: number 50 still gives a gear, while 51 and 0xFFFFFFFF
    // have no record and give none.
    FMenuRig rig;
    ASSERT_TRUE(SetCharacterByte(rig.Record.State, 3, 0));
    struct FCase
    {
        std::uint32_t Character;
        std::uint8_t Gear;
    };
    // The rig's characters 0, 1 and 2 pilot gears 19, 20 and 255.
    const FCase cases[] = {{0, 19}, {1, MenuNoGear},  {2, MenuNoGear},         {3, 0},
                           {50, 0}, {51, MenuNoGear}, {0xFFFFFFFF, MenuNoGear}};
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Character);
        EXPECT_EQ(rig.Menu->GetCharacterGear(test.Character), test.Gear);
    }
    FMenuRig stateless(false);
    EXPECT_EQ(stateless.Menu->GetCharacterGear(0), MenuNoGear);
}

TEST(MenuBaseHelpers, FreeEntriesHoldItem0OrCount0)
{
    // Either value being 0 is enough to make an entry free. The empty item number alone is not:
    // with a count of 1 such an entry counts as taken.
    EXPECT_TRUE(FMenuBase::IsFreeEntry(0, 5));
    EXPECT_TRUE(FMenuBase::IsFreeEntry(7, 0));
    EXPECT_TRUE(FMenuBase::IsFreeEntry(EmptyItem, 0));
    EXPECT_FALSE(FMenuBase::IsFreeEntry(7, 1));
    EXPECT_FALSE(FMenuBase::IsFreeEntry(EmptyItem, 1));
}

TEST(MenuBaseHelpers, NameRecordsRunToTheBlocksEnd)
{
    FMenuRig rig;
    const FByteSpan first = rig.Menu->GetNameRecord(1);
    // Name records are 20 bytes long and start 5 bytes into the block: record 0 at 5, record 1 at
    // 25. The span is not cut at 20 bytes but runs to the end of the block, so a reader has to
    // find the end of the name itself. Record 452 starts at 9045 with 8 bytes left, and 453 would
    // start past the end and is empty.
    EXPECT_EQ(first.data(), rig.Record.State.Record().data() + 25);
    EXPECT_EQ(first.size(), StateLayout::RecordBytes - 25);
    EXPECT_EQ(rig.Menu->GetNameRecord(452).size(), 8u);
    EXPECT_TRUE(rig.Menu->GetNameRecord(453).empty());
    EXPECT_EQ(rig.Menu->GetNameRecord(0).data(), rig.Record.State.Record().data() + 5);

    // Option 3 replaces the name of record 0 alone; record 1 still points into the game record.
    FMenuRig persona(true, {0, 0, 0, 1});
    EXPECT_EQ(persona.Menu->GetNameRecord(0).data(), GetPersonaName().data());
    EXPECT_EQ(persona.Menu->GetNameRecord(1).data(), persona.Record.State.Record().data() + 25);
}

// The first place takes all that is left above the eight lower digits and is not reduced to one
// digit: 4294967295 / 100000000 gives 42. Zeros turn into blanks only before the first other
// digit, so 105 keeps its middle zero, and the last place is never blank, so 0 still shows one
// digit.
TEST(MenuBaseHelpers, SplitDigitsBlanksLeadingZerosButTheLast)
{
    constexpr std::uint8_t B = 255;
    struct FCase
    {
        std::uint32_t Value;
        std::array<std::uint8_t, 9> Digits;
    };
    const FCase cases[] = {
        {0, {B, B, B, B, B, B, B, B, 0}},
        {105, {B, B, B, B, B, B, 1, 0, 5}},
        {100000000, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1000000000, {10, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4294967295u, {42, 9, 4, 9, 6, 7, 2, 9, 5}},
    };
    FMenuRig rig;
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Value);
        rig.Menu->SplitDigits(test.Value);
        EXPECT_EQ(rig.Menu->Digits, test.Digits);
    }
}

} // namespace
} // namespace Varnoth
