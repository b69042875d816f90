// The show's side of the Battle program host: the show built from the host's links, the frame settings in
// the show's state, the shared camera in its geometry state, and the faults gathered for the host.

#include "core/battleshow/BattleShowPresentation.h"

#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battleshow/RecordingBattleHud.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(BattleShowPresentationTest, TheShowIsBuiltFromTheLinksWithTheHudItOwns)
{
    const FArctangentTable table{};
    Support::FRecordingBattleSound sound;
    auto owned = std::make_unique<Support::FRecordingBattleHud>();
    // Taken before the move below, which leaves the owning pointer null. The recorder itself does
    // not move, so the reference stays good as long as the presentation lives.
    Support::FRecordingBattleHud& hud = *owned;
    hud.ButtonList = {0, 4};
    const FBattleHudLinks hudLinks;
    FBattlePresentationLinks links;
    links.Show.ArctangentTable = &table;
    links.Sound = &sound;
    links.Hud = &hudLinks;

    FBattleShowPresentation presentation(links, std::move(owned));
    FBattleShow& show = presentation.Show();
    // The cast turns the show's address into that of its interface part, which makes this a check
    // that listener and show are one object and not two.
    EXPECT_EQ(&presentation.Listener(), static_cast<IBattleShow*>(&show));
    EXPECT_EQ(show.Links.ArctangentTable, &table);
    EXPECT_EQ(show.Sound, &sound);
    EXPECT_EQ(show.Hud, &hud);
    EXPECT_EQ(presentation.HudDrawList(), (FBattleHudDrawList{0, 4}));
    presentation.ReleaseHud();
    EXPECT_EQ(hud.Releases, 1);

    // Without a HUD the relays do nothing and the draw list is empty.
    FBattleShowPresentation bare(links, nullptr);
    // The links still name HUD links here, but those alone do not make a HUD: with a null owned
    // pointer the show has none, and callers need no check of their own before the relays.
    EXPECT_EQ(bare.Show().Hud, nullptr);
    EXPECT_EQ(bare.HudDrawList(), FBattleHudDrawList{});
    bare.ReleaseHud();
}

TEST(BattleShowPresentationTest, FrameSettingsLandInTheShowsState)
{
    struct FCase
    {
        std::uint8_t Culling;
        std::uint32_t Lighting;
        std::uint8_t SpriteFrames;
        std::array<std::uint8_t, 4> FixSwitches; // weapon trails, spell lighting, stage colours, the fourth
    };
    // The lighting word is taken apart from its low byte up: 0x04030201 gives 1, 2, 3, 4, and
    // 0xFF000080 gives 0x80, 0, 0, 0xFF. Bytes are kept as they are and not reduced to 0 or 1.
    const std::vector<FCase> cases = {
        {1, 0x04030201, 0, {1, 2, 3, 4}},
        {0, 0x00010001, 1, {1, 0, 1, 0}},
        {0xFF, 0xFF000080, 0xFF, {0x80, 0, 0, 0xFF}},
        {0, 0, 0, {0, 0, 0, 0}},
    };
    // One presentation serves all the cases, so each call must replace the settings of the one
    // before; the closing row of zeros shows that nothing lingers.
    FBattleShowPresentation presentation(FBattlePresentationLinks{}, nullptr);
    const FBattleShowState& state = presentation.Show().State;
    for (const FCase& c : cases)
    {
        presentation.SetFrameSettings(c.Culling, c.Lighting, c.SpriteFrames);
        EXPECT_EQ(state.Culling, c.Culling) << std::hex << c.Lighting;
        EXPECT_EQ(state.FixSwitches, c.FixSwitches) << std::hex << c.Lighting;
        EXPECT_EQ(state.SpriteEngine.SpriteFramesFix, c.SpriteFrames) << std::hex << c.Lighting;
    }
}

TEST(BattleShowPresentationTest, TheSharedCameraIsTheGeometryStatesTransform)
{
    FBattleShowPresentation presentation(FBattlePresentationLinks{}, nullptr);
    FGeometryState& geometry = presentation.Show().State.Geometry;

    FFixedTransform camera;
    // The extremes of both widths and the negative entries would expose a value narrowed, clamped
    // or stripped of its sign on the way in or out.
    camera.Matrix = {4096, -1, 0,     std::numeric_limits<std::int16_t>::min(), 7,
                     8,    9,  -4096, std::numeric_limits<std::int16_t>::max()};
    camera.Translation = {std::numeric_limits<std::int32_t>::min(), 0x12345678, -3};
    presentation.SetSharedCamera(camera);
    EXPECT_EQ(geometry.Transform, camera);
    EXPECT_EQ(presentation.SharedCamera(), camera);

    // What the show does to its geometry state during a frame is what the host reads back.
    geometry.Transform.Matrix[4] = 2048;
    geometry.Transform.Translation.Z = 0x7FFFFFFF;
    FFixedTransform moved = camera;
    moved.Matrix[4] = 2048;
    moved.Translation.Z = 0x7FFFFFFF;
    EXPECT_EQ(presentation.SharedCamera(), moved);
}

TEST(BattleShowPresentationTest, TheFaultGathersTheShowsTheSpriteEnginesAndTheHudsKeeping)
{
    struct FCase
    {
        const char* Name;
        bool WithHud;
        std::function<void(FBattleShow&, Support::FRecordingBattleHud&)> Arrange;
        FBattleShowFault Expected;
    };
    // Sets only the sprite engine's own fault. The show's code stays as it is until Fail is
    // called, which is why the cases below make both calls.
    const auto stackFault = [](FBattleShow& show)
    { show.State.SpriteEngine.SetFault(SpriteFault::Stack, 0); };
    // The expected values run: show code, HUD code, the sprite engine's text, the objects' text,
    // the show's own text. The engine's text is passed on only with code 1 and the objects' text
    // only with code 6, so a leftover text cannot be taken for the cause of another fault.
    const std::vector<FCase> cases = {
        {"no fault", false, [](FBattleShow&, Support::FRecordingBattleHud&) {}, {0, 0, "", "", ""}},
        {"a text fault keeps its text",
         false,
         [](FBattleShow& show, Support::FRecordingBattleHud&)
         { show.FailWithText(ShowFault::Text, "no routine 40"); },
         {8, 0, "", "", "no routine 40"}},
        {"the sprite engine's fault describes code 1",
         false,
         [&](FBattleShow& show, Support::FRecordingBattleHud&)
         {
             stackFault(show);
             show.Fail(ShowFault::SpriteEngine);
         },
         {1, 0, "sprite script: its stack goes past its 16 bytes", "", ""}},
        {"code 1 without a sprite engine fault",
         false,
         [](FBattleShow& show, Support::FRecordingBattleHud&) { show.Fail(ShowFault::SpriteEngine); },
         {1, 0, "", "", ""}},
        {"the sprite engine's fault is left out of other codes",
         false,
         [&](FBattleShow& show, Support::FRecordingBattleHud&)
         {
             stackFault(show);
             show.Fail(ShowFault::BeginKind);
         },
         {14, 0, "", "", ""}},
        {"a stopped HUD without a show fault",
         true,
         [](FBattleShow&, Support::FRecordingBattleHud& hud)
         {
             // The show itself has not failed, so the stopped HUD supplies the show code, 16, and
             // its own number goes in the HUD code.
             hud.Stopped = true;
             hud.Fault = 3;
         },
         {16, 3, "", "", ""}},
        {"the show's fault before a stopped HUD's",
         true,
         [](FBattleShow& show, Support::FRecordingBattleHud& hud)
         {
             // The show's own code 13 takes precedence over the 16 for a stopped HUD, but the
             // HUD's 5 is still reported beside it.
             hud.Stopped = true;
             hud.Fault = 5;
             show.Fail(ShowFault::EventMusic);
         },
         {13, 5, "", "", ""}},
        {"the 3D objects' kept text with code 6",
         false,
         [](FBattleShow& show, Support::FRecordingBattleHud&)
         {
             // The objects keep the bare text; the gathered fault puts "the battle's objects: " in
             // front of it.
             show.State.Objects.Fail("a bone lies past the skeleton");
             show.Fail(ShowFault::Objects);
         },
         {6, 0, "", "the battle's objects: a bone lies past the skeleton", ""}},
        {"the 3D objects' text is left out of other codes",
         false,
         [](FBattleShow& show, Support::FRecordingBattleHud&)
         {
             show.State.Objects.Fail("a bone lies past the skeleton");
             show.Fail(ShowFault::MissingFile);
         },
         {2, 0, "", "", ""}},
    };
    for (const FCase& c : cases)
    {
        // Built anew for each case, since a fault left in the show would carry over into the next
        // one.
        FBattleShowPresentation presentation(FBattlePresentationLinks{}, nullptr);
        Support::FRecordingBattleHud hud;
        // Attached to the show directly instead of being handed over, so the case keeps hold of
        // the recorder and can set its stop and fault. The other cases run without a HUD.
        if (c.WithHud)
            presentation.Show().Hud = &hud;
        c.Arrange(presentation.Show(), hud);
        const FBattleShowFault fault = presentation.Fault();
        EXPECT_EQ(fault.ShowCode, c.Expected.ShowCode) << c.Name;
        EXPECT_EQ(fault.HudCode, c.Expected.HudCode) << c.Name;
        EXPECT_EQ(fault.SpriteStop, c.Expected.SpriteStop) << c.Name;
        EXPECT_EQ(fault.ObjectsFault, c.Expected.ObjectsFault) << c.Name;
        EXPECT_EQ(fault.Detail, c.Expected.Detail) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
