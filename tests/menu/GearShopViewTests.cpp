/*
 * Drives the gear shop menu through a bench and checks the public state it leaves: the gear's move
 * and pose, its lamps, spark and flash, the switching of the shown gear, the reading of its files,
 * and what reaches video memory and the draw list. Most tests open the shop, overwrite menu
 * fields, call one step method or run frames, and compare fields or packet lists. The decorations
 * share one random seed held by the bench's harness, so their tests pick a seed with a known first
 * draw and then check both the results and how many draws were used. File and light tests change
 * the harness services or members before opening, since the shop reads them while it sets up.
 */
#include "core/menu/GearShopMenu.h"

#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRandom.h"
#include "tests/support/menu/GearShopFixtures.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// Frames OpenShop runs after opening. The tests that follow rely on the gear being at rest by
// then, which the move test asserts through MoveFlags being 0.
constexpr int OpenFrames = 12;

// The lamps', spark's and flash's sheet frames, each its own part of the art's page, so that the drawn
// lists tell the frames apart.
void PutDecorationFrames(FGearShopBench& bench)
{
    // Frame 359 gets the part at x 0 and frame 364 the part at x 40, all in the row at y 0. The
    // flash uses 359 and 360, and the lamps use 360 plus their phase (0 to 4), so 360 serves both.
    for (std::int32_t frame = 359; frame <= 364; ++frame)
        PutMenuArtFrame(bench.Art.Data, frame,
                        MenuArtPart(static_cast<std::int16_t>(8 * (frame - 359)), 0, 8, 8));
    // These eleven frames belong to the spark, whose phase p is drawn as frame 370 + p. They sit
    // in the row at y 8, so frame 370 and frame 359 share an x and still differ in their texels.
    for (std::int32_t frame = 370; frame <= 380; ++frame)
        PutMenuArtFrame(bench.Art.Data, frame,
                        MenuArtPart(static_cast<std::int16_t>(8 * (frame - 370)), 8, 8, 8));
}

// Tests that need the state before these extra frames call bench.Open() themselves.
FGearShopMenu& OpenShop(FGearShopBench& bench)
{
    FGearShopMenu& menu = bench.Open();
    bench.Steps(OpenFrames);
    return menu;
}

// Builds the expected packets from the bench's own sheet, so a test states a frame number and a
// place and needs no literal texels. PutDecorationFrames must have run first where the frames have
// to be told apart.
std::vector<FGpuPacket> FrameAt(const FGearShopBench& bench, std::int32_t frame, std::int32_t x,
                                std::int32_t y)
{
    std::vector<FGpuPacket> packets;
    bench.Art.Data.Sheet.DrawFrame(frame, x, y, 4096, packets);
    return packets;
}

// Whether two packet lists draw the same: codes, corners, texels and texture words.
testing::AssertionResult SamePackets(const std::vector<FGpuPacket>& a, const std::vector<FGpuPacket>& b)
{
    // The sizes are compared first because the loop below indexes both lists with one counter.
    if (a.size() != b.size())
        return testing::AssertionFailure() << a.size() << " packets, not " << b.size();
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        // The flag gathers every compared field of a packet before it is judged, so a failure
        // names the first differing packet but not the field.
        bool same = a[k].Code == b[k].Code && a[k].Clut == b[k].Clut && a[k].Texpage == b[k].Texpage;
        for (std::size_t v = 0; v < a[k].Vertices.size(); ++v)
        {
            const FGpuVertex& x = a[k].Vertices[v];
            const FGpuVertex& y = b[k].Vertices[v];
            same = same && x.X == y.X && x.Y == y.Y && x.U == y.U && x.V == y.V;
        }
        if (!same)
            return testing::AssertionFailure() << "packet " << k << " differs";
    }
    return testing::AssertionSuccess();
}

// The first seed from `from` on whose first draw (0 to 255) the test accepts.
std::uint32_t SeedWhoseFirstDraw(std::uint32_t from, const std::function<bool(std::uint8_t)>& accept)
{
    // The loop has no limit, so the test passed in must accept at least one byte that the
    // generator can give.
    for (std::uint32_t seed = from;; ++seed)
    {
        // RandomBetween moves on the seed it is given, so the draw is made on a copy and the
        // returned seed still has that first draw ahead of it.
        std::uint32_t copy = seed;
        if (accept(RandomBetween(copy, 0, 255)))
            return seed;
    }
}

// Draw n (from 1) of 0 to `hi` from the seed, after n - 1 draws of any range.
std::uint8_t DrawAfter(std::uint32_t seed, std::uint32_t before, std::uint8_t hi)
{
    // The second argument is the number of draws to skip, one less than the draw's number:
    // DrawAfter(seed, 1, 5) is the second draw, in the range 0 to 5. Skipping works without
    // knowing the earlier ranges because each draw moves the seed on alike.
    std::uint32_t copy = SeedAfterDraws(seed, before);
    return RandomBetween(copy, 0, hi);
}

// Reads the turn from the Y angle of the model's first bone, where the move writes it. With no
// model in the slot, or one without bones, it gives 0x7FFF, which no test here expects, so a
// missing model shows up as a failed comparison rather than a crash.
std::int16_t ShownTurn(const FGearShopMenu& menu)
{
    const FGearModelSlot* slot = menu.GearView.Models->Slot(GearShopSlot);
    return slot != nullptr && !slot->Skeleton.empty() ? slot->Skeleton[0].Angles.Y : std::int16_t{0x7FFF};
}

// --- The move ---------------------------------------------------------------------------------------------

struct FMoveCase
{
    const char* Name;
    std::array<std::int32_t, 3> Start; // depth, height, turn
    std::array<std::int32_t, 3> Target;
    // The three steps are sizes without a sign, in 1/65,536 units; the direction is kept apart in
    // the menu's Falls fields. The longer slide axis has 65,536 and the other its share of that:
    // height 8 against depth 64 gives 8 x 65,536 / 64 = 8,192.
    std::int32_t DepthStep;
    std::int32_t HeightStep;
    std::int32_t TurnStep;
    // Depth, height and turn after each step until every bit is clear (the last row is the arrival).
    std::vector<std::array<std::int32_t, 3>> Steps;
};

// The shown value is the start plus or minus the whole part of the distance covered, so the
// fraction is dropped before the direction is applied. A turn of 256 over three frames covers
// 85.33 in the first: rising from -1024 shows -939, and falling from -768 shows -853. After three
// frames the sum is just under 256, so 255 shows, and the last step sets the target exactly. Equal
// depth and height changes, as in NoChange, count depth as the longer axis.
const std::vector<FMoveCase>& MoveCases()
{
    static const std::vector<FMoveCase> cases{
        // Depth the longer axis: 16 units a frame; height 8 of 64 in proportion; three counted frames.
        {"DepthLonger",
         {1024, 0, -1024},
         {1088, 8, -768},
         65536,
         8192,
         256 * 65536 / 3,
         {{1040, 2, -939}, {1056, 4, -854}, {1072, 6, -769}, {1088, 8, -768}}},
        // The same move back: every axis falls.
        {"Falling",
         {1088, 8, -768},
         {1024, 0, -1024},
         65536,
         8192,
         256 * 65536 / 3,
         {{1072, 6, -853}, {1056, 4, -938}, {1040, 2, -1023}, {1024, 0, -1024}}},
        // Height the longer axis: depth 6 over 100 (3,932 of 65,536 a unit), six counted frames.
        {"HeightLonger",
         {1024, 0, -1024},
         {1030, 100, 0},
         3932,
         65536,
         1024 * 65536 / 6,
         {{1024, 16, -854},
          {1025, 32, -683},
          {1026, 48, -513},
          {1027, 64, -342},
          {1028, 80, -171},
          {1029, 96, -1},
          {1030, 100, 0}}},
        // Nothing changes: every bit clears on the first step.
        {"NoChange", {1088, 8, -768}, {1088, 8, -768}, 65536, 0, 0, {{1088, 8, -768}}},
        // Only the turn changes: both slides count no frame, and the turn arrives at once.
        {"TurnOnly", {1024, 0, -1024}, {1024, 0, 512}, 65536, 0, 0, {{1024, 0, 512}}},
    };
    return cases;
}

class GearShopViewMove : public testing::TestWithParam<FMoveCase>
{
};

TEST_P(GearShopViewMove, PlansAndStepsTheMove)
{
    const FMoveCase& c = GetParam();
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // A move still running from the opening would mix its own steps with the case's.
    ASSERT_EQ(menu.MoveFlags, 0);
    menu.StartDepth = c.Start[0];
    menu.StartHeight = c.Start[1];
    menu.StartTurn = c.Start[2];
    menu.TargetDepth = c.Target[0];
    menu.TargetHeight = c.Target[1];
    menu.TargetTurn = c.Target[2];
    // PlanGearMove works out steps and directions from the start and target fields but does not
    // start the move; setting MoveFlags afterwards does, with one bit for each axis still moving.
    menu.PlanGearMove();
    menu.MoveFlags = GearMoveBit::All;
    EXPECT_EQ(menu.DepthStep, c.DepthStep);
    EXPECT_EQ(menu.HeightStep, c.HeightStep);
    EXPECT_EQ(menu.TurnStep, c.TurnStep);
    // An axis that does not change counts as rising, so its flag is 0.
    EXPECT_EQ(menu.DepthFalls, c.Target[0] < c.Start[0] ? 1 : 0);
    EXPECT_EQ(menu.HeightFalls, c.Target[1] < c.Start[1] ? 1 : 0);
    EXPECT_EQ(menu.TurnFalls, c.Target[2] < c.Start[2] ? 1 : 0);

    for (std::size_t k = 0; k < c.Steps.size(); ++k)
    {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        // Checked before every step and once more after the loop, so the move must end on the last
        // row exactly: neither an early nor a late arrival passes.
        ASSERT_NE(menu.MoveFlags, 0);
        // Stepped directly rather than through a frame of the bench, so one call is one row of the
        // table.
        menu.StepGearTurn();
        EXPECT_EQ(menu.Depth, c.Steps[k][0]);
        EXPECT_EQ(menu.Height, c.Steps[k][1]);
        EXPECT_EQ(ShownTurn(menu), c.Steps[k][2]);
    }
    EXPECT_EQ(menu.MoveFlags, 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, GearShopViewMove, testing::ValuesIn(MoveCases()),
                         [](const testing::TestParamInfo<FMoveCase>& info)
                         { return std::string(info.param.Name); });

TEST(GearShopView, CountsTheSlideFramesInEightBits)
{
    // 4,200 units at 16 a frame: 262 frames short of the target, which the 8-bit count keeps as 6, so the
    // turn (600 over 6 frames, 100 a frame) arrives long before the slide.
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    menu.StartDepth = 0;
    menu.StartHeight = 0;
    menu.StartTurn = 0;
    menu.TargetDepth = 4200;
    menu.TargetHeight = 0;
    menu.TargetTurn = 600;
    menu.PlanGearMove();
    menu.MoveFlags = GearMoveBit::All;
    // The turn step is divided by the wrapped count: 262 - 256 = 6. With the full count it would
    // be 600 x 65,536 / 262, and the turn would end together with the slide.
    EXPECT_EQ(menu.TurnStep, 600 * 65536 / 6);
    for (int k = 1; k <= 6; ++k)
        menu.StepGearTurn();
    EXPECT_EQ(ShownTurn(menu), 600);
    // Height had no distance to cover and the turn has arrived, so both bits are clear while the
    // depth stands at 6 x 16 = 96.
    EXPECT_EQ(menu.MoveFlags, GearMoveBit::Depth);
    EXPECT_EQ(menu.Depth, 96);
    int frames = 6;
    // The limit of 1,000 turns a move that never ends into a failed check instead of a hanging
    // test.
    while (menu.MoveFlags != 0 && frames < 1000)
    {
        menu.StepGearTurn();
        ++frames;
    }
    // 262 frames cover 4,192 units; the 263rd would pass 4,200 and is held at the target.
    EXPECT_EQ(frames, 263);
    EXPECT_EQ(menu.Depth, 4200);
}

TEST(GearShopView, ANewMoveStartsFromThePreviousTarget)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    menu.TargetDepth = 1500;
    menu.TargetHeight = 40;
    menu.TargetTurn = 100;
    menu.Depth = 1400; // a move cut short: the next one still starts from the target
    // Start takes the old target, not the place the gear had reached, so Depth 1400 plays no part.
    // Code that cuts a move short has to allow for the jump this gives in the shown depth.
    menu.ReturnGearToRest();
    EXPECT_EQ(menu.StartDepth, 1500);
    EXPECT_EQ(menu.StartHeight, 40);
    EXPECT_EQ(menu.StartTurn, 100);
    EXPECT_EQ(menu.TargetDepth, GearRestDepth);
    EXPECT_EQ(menu.TargetHeight, GearRestHeight);
    EXPECT_EQ(menu.TargetTurn, GearRestTurn);
    EXPECT_EQ(menu.MoveFlags, GearMoveBit::All);
    EXPECT_EQ(menu.LampState,
              (std::array<std::uint8_t, 2>{GearLampState::GoingOut, GearLampState::GoingOut}));
    EXPECT_EQ(menu.SparkState, GearLampState::GoingOut);
    // The lamps stay switched on although they are going out: with LampsOn at 0 a tick animates
    // nothing, and the fade would not be played.
    EXPECT_EQ(menu.LampsOn, 1);
}

TEST(GearShopView, TheConstructionRestsTheGear)
{
    FGearShopBench bench;
    // Opened without OpenShop's extra frames, so the values are those the menu starts with. Start
    // and target are equal, which leaves a first move a defined place to start from.
    FGearShopMenu& menu = bench.Open();
    EXPECT_EQ(menu.Depth, 1024);
    EXPECT_EQ(menu.Height, 0);
    EXPECT_EQ(menu.StartDepth, 1024);
    EXPECT_EQ(menu.StartTurn, -1024);
    EXPECT_EQ(menu.TargetTurn, -1024);
    EXPECT_EQ(menu.MoveFlags, 0);
    EXPECT_EQ(menu.MoveSpeed, 16);
    EXPECT_EQ(menu.LampsOn, 0);
    EXPECT_EQ(menu.SparkState, GearLampState::Out);
}

// --- The pose of a screen ---------------------------------------------------------------------------------

// Confirms the top entry Buy (the first drawn) and its first second-level entry.
void OpenBuyScreen(FGearShopBench& bench)
{
    bench.Press(GearShopPad::Circle, 10);
    bench.Press(GearShopPad::Circle, 2);
}

TEST(GearShopView, TheBuyScreenMovesTheGearToItsPoseAndLightsTheLamps)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // The pose index is 12 x gear + 4 x top entry + second-level entry, here 0 + 8 + 0 = 8, and
    // the bench's height table holds 4 x index, hence 32.
    OpenBuyScreen(bench);
    // Gear 0, top entry 2, second-level entry 0: height entry 8 (32), turn entry 8 (1024).
    EXPECT_EQ(menu.TargetDepth, 1024);
    EXPECT_EQ(menu.TargetHeight, 32);
    EXPECT_EQ(menu.TargetTurn, 1024);
    EXPECT_EQ(menu.LampsOn, 1);
    EXPECT_EQ(menu.FlashOn, 1);
    // Up to here the targets were checked; once the bench has settled, the gear itself must stand
    // at them and the lamps must have finished lighting.
    ASSERT_TRUE(bench.Settle());
    EXPECT_EQ(menu.Height, 32);
    EXPECT_EQ(ShownTurn(menu), 1024);
    EXPECT_EQ(menu.LampState[0], GearLampState::Lit);
    EXPECT_EQ(menu.SparkState, GearLampState::Lit);
}

TEST(GearShopView, AHeightIndexOf208OrMoreGivesHeightZero)
{
    // Gear 16 at top entry 2, entry 0: index 200 (height 800); gear 17: index 212, past the table.
    for (const auto& [gear, height] : {std::pair<std::uint8_t, std::int32_t>{16, 800}, {17, 0}})
    {
        SCOPED_TRACE(gear);
        FGearShopBench bench;
        FGearShopMenu& menu = OpenShop(bench);
        bench.Press(GearShopPad::Circle, 10);
        // Set between the two presses because the second one chooses the pose from ShownGear. Set
        // later, the pose would still be that of the first gear.
        menu.ShownGear = gear;
        bench.Press(GearShopPad::Circle, 2);
        EXPECT_EQ(menu.TargetHeight, height);
        // Gear 16 gives 1024 + 64 x 16 = 2048, while gear 17 gives 1024, the same as gear 0. The
        // depth is thus unaffected by the height index passing its end.
        EXPECT_EQ(menu.TargetDepth, 1024 + 64 * (gear % 17));
    }
}

TEST(GearShopView, FarSlidesAndTurnsEndAtTheirTargets)
{
    // Depth of the action's pose 33,024 below the rest: the slide passes 32,768 units and still ends.
    FGearShopBench bench;
    // The table is changed before the shop opens and the buy screen looks the pose up. The
    // distance, 1024 + 32,000 = 33,024, is more than a signed 16-bit value can hold.
    bench.Art.Data.GearShopTables.GearDepth[0] = -32000;
    FGearShopMenu& menu = OpenShop(bench);
    OpenBuyScreen(bench);
    ASSERT_EQ(menu.TargetDepth, -32000);
    // Steps until the move ends (at most 3,000 frames); the frames until the depth arrived and in all.
    const auto runMove = [&menu]()
    {
        // The two counts are kept apart because the depth and the height end at different frames
        // here, and the move as a whole lasts until the slower one arrives.
        int frames = 0;
        int depthFrames = 0;
        while (menu.MoveFlags != 0 && frames < 3000)
        {
            menu.StepGearTurn();
            ++frames;
            if (depthFrames == 0 && (menu.MoveFlags & GearMoveBit::Depth) == 0)
                depthFrames = frames;
        }
        return std::pair{depthFrames, frames};
    };
    // 16 units a frame: 2,064 frames of depth; the height (32 at 63 / 65,536 of the speed) needs 2,081.
    // The shop's frames while the screen opened took the first steps.
    EXPECT_LE(runMove().second, 2081);
    EXPECT_EQ(menu.MoveFlags, 0);
    EXPECT_EQ(menu.Depth, -32000);
    EXPECT_EQ(menu.Height, 32);
    EXPECT_EQ(ShownTurn(menu), 1024);

    menu.ReturnGearToRest();
    // The depth arrives after 33,024 / 16 = 2,064 frames. The height goes on because its step was
    // rounded down from 63.5 to 63: 63 x 16 = 1,008 a frame needs 2,081 frames to cover 32 x
    // 65,536.
    EXPECT_EQ(runMove(), (std::pair{33024 / 16, 2081}));
    EXPECT_EQ(menu.MoveFlags, 0);
    EXPECT_EQ(menu.Depth, GearRestDepth);
    EXPECT_EQ(menu.Height, GearRestHeight);
    EXPECT_EQ(ShownTurn(menu), GearRestTurn);

    // A turn of 33,024 over a short slide ends too, at its target.
    menu.StartDepth = 1024;
    // A slide of 64 units takes four frames, three of them counted, so the whole turn is divided
    // by 3. The turn in 1/65,536 units is 33,024 x 65,536 = 2,164,260,864, beyond a signed 32-bit
    // value, which makes this the case to watch when changing the widths of the sums.
    menu.TargetDepth = 1088;
    menu.StartHeight = menu.TargetHeight = 0;
    menu.StartTurn = -1024;
    menu.TargetTurn = 32000;
    menu.PlanGearMove();
    menu.MoveFlags = GearMoveBit::All;
    EXPECT_LE(runMove().second, 4);
    EXPECT_EQ(menu.MoveFlags, 0);
    EXPECT_EQ(menu.Depth, 1088);
    EXPECT_EQ(ShownTurn(menu), 32000);
}

TEST(GearShopView, TheHeightIndexEndsAt207)
{
    // Gear 17: index 204 + second-level index + 4 x top index; entry i is 4 i.
    for (const auto& [second, top, height] : {std::tuple{3, 0, 4 * 207}, std::tuple{0, 1, 0}})
    {
        SCOPED_TRACE(second);
        FGearShopBench bench;
        FGearShopMenu& menu = OpenShop(bench);
        menu.ShownGear = 17;
        menu.GridSelected = second;
        menu.GridRowOffset = top;
        // The move is a task that has done nothing until it is resumed, so the targets must be
        // read after Resume.
        FMenuTask move = menu.StartMoveGearToPose();
        move.Resume(); // the targets are set before the first wait
        EXPECT_EQ(menu.TargetHeight, height);
        EXPECT_EQ(menu.TargetDepth, 1024);
        // Ends the task at its first wait; the rest of the move is of no interest here, and the
        // task must not stay suspended past the menu it works on.
        move.Reset();
    }
}

// --- The lamps, the spark and the flash
// ---------------------------------------------------------------------

struct FDecorationState
{
    // State, phase and delay of one lamp, gathered so that a whole call can be compared with one
    // expected row.
    std::uint8_t State = 0;
    std::int16_t Phase = 0;
    std::uint8_t Delay = 0;

    friend bool operator==(const FDecorationState&, const FDecorationState&) = default;
};

// GoogleTest finds this by its argument's namespace and uses it in failure messages. The bytes are
// turned into int because a stream would print std::uint8_t as a character.
void PrintTo(const FDecorationState& s, std::ostream* out)
{
    *out << "{state " << int{s.State} << ", phase " << s.Phase << ", delay " << int{s.Delay} << "}";
}

TEST(GearShopView, ALampLightsFlickersAndGoesOut)
{
    FGearShopBench bench;
    PutDecorationFrames(bench);
    FGearShopMenu& menu = OpenShop(bench);
    // The pose index is 2 + 4 x 2 = 10.
    menu.GridSelected = 2;
    menu.GridRowOffset = 2; // pose 10: lamp place 10 % 6 = 4
    menu.LampState = {GearLampState::Lighting, GearLampState::Out};
    menu.LampPhase = {0, 0};
    menu.LampDelay = {0, 0};
    menu.FlashOn = 1;

    // After each call: drawn at calls 1, 4, 7, 10 (phases 0 to 3), then lit from call 10.
    const std::vector<FDecorationState> lighting{
        {1, 1, 2}, {1, 1, 1}, {1, 1, 0}, {1, 2, 2}, {1, 2, 1}, {1, 2, 0}, {1, 3, 2},
        {1, 3, 1}, {1, 3, 0}, {2, 4, 2}, {2, 4, 1}, {2, 4, 0}, {2, 3, 8},
    };
    for (std::size_t k = 0; k < lighting.size(); ++k)
    {
        SCOPED_TRACE("call " + std::to_string(k + 1));
        // Taken before the call, since the lamp moves its phase on after drawing and the list
        // holds the earlier one.
        const std::int16_t drawnPhase = menu.LampPhase[0];
        menu.AnimateLamps();
        EXPECT_EQ((FDecorationState{menu.LampState[0], menu.LampPhase[0], menu.LampDelay[0]}), lighting[k]);
        // Calls 1, 4, 7, 10 and 13 are the ones with delay 0. The place is read after the call
        // because a lit lamp may jump before it is drawn.
        if (k % 3 == 0)
        {
            EXPECT_TRUE(SamePackets(menu.LampLists[0],
                                    FrameAt(bench, 360 + drawnPhase, menu.LampAtX[0], menu.LampAtY[0])));
        }
        EXPECT_EQ(menu.LampState[1], GearLampState::Out);
    }
    // Lighting placed it at the pose's place (the lit lamp may have jumped since).
    EXPECT_EQ(menu.LampAtX[0], 40);

    // Lit: nine frames a phase, 4 and 3 in turn.
    for (int k = 0; k < 9; ++k)
        menu.AnimateLamps();
    // Eight calls bring the delay from 8 to 0 and the ninth draws phase 3, which sends the phase
    // back to 4 and the delay back to 8.
    EXPECT_EQ((FDecorationState{menu.LampState[0], menu.LampPhase[0], menu.LampDelay[0]}),
              (FDecorationState{2, 4, 8}));

    menu.LampState[0] = GearLampState::GoingOut;
    // Clearing the delay here and after each call skips the waits, so every pass of the loop is a
    // drawing call.
    menu.LampDelay[0] = 0;
    // Going out draws downwards from phase 4. The phase passing below 0 is what marks the end: the
    // lamp becomes Out, and the flash is switched off at the same moment.
    const std::vector<std::int16_t> goingOut{3, 2, 1, 0, -1};
    for (std::size_t k = 0; k < goingOut.size(); ++k)
    {
        SCOPED_TRACE("going out " + std::to_string(k));
        menu.AnimateLamps();
        EXPECT_EQ(menu.LampPhase[0], goingOut[k]);
        EXPECT_EQ(menu.LampDelay[0], 2);
        menu.LampDelay[0] = 0;
    }
    EXPECT_EQ(menu.LampState[0], GearLampState::Out);
    EXPECT_EQ(menu.FlashOn, 0);
}

TEST(GearShopView, ALightingLampStandsAtThePosesPlace)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    menu.GridSelected = 2;
    menu.GridRowOffset = 2; // pose 10: place 4, y 60 + 40
    menu.LampState = {GearLampState::Lighting, GearLampState::Lighting};
    menu.LampDelay = {0, 0};
    const std::uint32_t seed = bench.Harness.RandomSeed;
    menu.AnimateLamps();
    // Both lamps share one height and differ in x, 40 on the left and 280 on the right. The height
    // is 60 + 10 x place.
    EXPECT_EQ(menu.LampAtX, (std::array<std::int16_t, 2>{40, 280}));
    EXPECT_EQ(menu.LampAtY, (std::array<std::int16_t, 2>{100, 100}));
    EXPECT_EQ(bench.Harness.RandomSeed, seed); // lighting draws nothing
}

TEST(GearShopView, ALitLampJumpsOnALowRandomByte)
{
    // The first draw, 0 to 255, decides: below 16 the lamp jumps, and a second draw of 0 to 5
    // picks its place. The two passes cover both sides of that limit.
    for (const bool jumps : {true, false})
    {
        SCOPED_TRACE(jumps);
        FGearShopBench bench;
        FGearShopMenu& menu = OpenShop(bench);
        const std::uint32_t seed =
            SeedWhoseFirstDraw(1000, [jumps](std::uint8_t r) { return jumps ? r < 16 : r >= 16; });
        bench.Harness.RandomSeed = seed;
        menu.LampState = {GearLampState::Lit, GearLampState::Out};
        menu.LampDelay = {5, 0};
        // A place no jump can give, so a value of -1 afterwards proves that the lamp was left
        // alone.
        menu.LampAtX = {-1, -1};
        menu.LampAtY = {-1, -1};
        menu.AnimateLamps();
        if (jumps)
        {
            EXPECT_EQ(menu.LampAtX[0], 40);
            EXPECT_EQ(menu.LampAtY[0], 60 + 10 * DrawAfter(seed, 1, 5));
            EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 2));
        }
        else
        {
            EXPECT_EQ(menu.LampAtX[0], -1);
            EXPECT_EQ(menu.LampAtY[0], -1);
            // A lit lamp that stays put still uses one draw. Leaving that draw out would shift
            // every later decoration's numbers.
            EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 1));
        }
        // The draw comes before the wait: the delay still counts down and nothing is drawn.
        EXPECT_EQ(menu.LampDelay[0], 4);
    }
}

TEST(GearShopView, TheSparkLightsCyclesAndFades)
{
    FGearShopBench bench;
    PutDecorationFrames(bench);
    FGearShopMenu& menu = OpenShop(bench);
    // Pose 1 % 6 gives place 1, and a lighting spark takes both coordinates from it: x 100 + 10 x
    // 1 = 110 and y 140 + 4 x 1 = 144.
    menu.GridSelected = 1;
    menu.GridRowOffset = 0; // pose 1: place 1
    menu.SparkState = GearLampState::Lighting;
    menu.SparkPhase = 0;
    menu.SparkDelay = 0;

    // Drawn on every second call: phases 0 to 2 lighting, then 3 to 10 and back to 3.
    std::vector<std::int16_t> drawn;
    std::vector<std::uint8_t> states;
    for (int k = 0; k < 2 * 12; ++k)
    {
        // Delay and phase are saved before the call: the delay tells whether this call draws, and
        // the phase which frame it draws.
        const std::uint8_t delay = menu.SparkDelay;
        const std::int16_t phase = menu.SparkPhase;
        menu.AnimateSpark();
        if (delay == 0)
        {
            // Compared at the spark's place after the call, because once lit it may jump on any
            // drawing call and does so before drawing.
            EXPECT_TRUE(
                SamePackets(menu.SparkList, FrameAt(bench, 370 + phase, menu.SparkAtX, menu.SparkAtY)));
            EXPECT_EQ(menu.SparkDelay, 1);
            drawn.push_back(phase);
            states.push_back(menu.SparkState);
        }
        else
        {
            EXPECT_EQ(menu.SparkDelay, 0);
        }
        if (k == 0)
        {
            EXPECT_EQ(menu.SparkAtX, 110);
            EXPECT_EQ(menu.SparkAtY, 144);
        }
    }
    // The 24 calls give 12 drawings. The lit state begins when phase 2 has been drawn, and after
    // phase 10 the cycle returns to 3, not to 0, so the lighting phases are not repeated.
    EXPECT_EQ(drawn, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3}));
    EXPECT_EQ(states, (std::vector<std::uint8_t>{1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));

    menu.SparkState = GearLampState::GoingOut;
    menu.SparkDelay = 0;
    drawn.clear();
    // Four drawings with a wait between them take seven calls, so the limit of 8 is enough and
    // still ends the loop if the spark never goes out.
    for (int k = 0; k < 8 && menu.SparkState != GearLampState::Out; ++k)
    {
        const std::int16_t phase = menu.SparkPhase;
        if (menu.SparkDelay == 0)
            drawn.push_back(phase);
        menu.AnimateSpark();
    }
    // Going out draws the phase it stands at, then fades from 2 down.
    EXPECT_EQ(drawn, (std::vector<std::int16_t>{4, 2, 1, 0}));
    EXPECT_EQ(menu.SparkState, GearLampState::Out);
}

TEST(GearShopView, TheLitSparkJumpsToTwoIndependentPlaces)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // The spark's limit is 3 or less out of 0 to 255, lower than the lamps' 16.
    const std::uint32_t seed = SeedWhoseFirstDraw(2000, [](std::uint8_t r) { return r <= 3; });
    bench.Harness.RandomSeed = seed;
    menu.SparkState = GearLampState::Lit;
    menu.SparkDelay = 0;
    menu.SparkPhase = 5;
    menu.AnimateSpark();
    // The second draw gives x and the third y, so a jump can pair any two places, unlike lighting,
    // where one place sets both.
    EXPECT_EQ(menu.SparkAtX, 100 + 10 * DrawAfter(seed, 1, 5));
    EXPECT_EQ(menu.SparkAtY, 140 + 4 * DrawAfter(seed, 2, 5));
    EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 3));
    EXPECT_EQ(menu.SparkPhase, 6);

    // A waiting spark draws nothing.
    menu.AnimateSpark();
    EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 3));
}

TEST(GearShopView, TheFlashJumpsAndAlternatesItsFrames)
{
    FGearShopBench bench;
    PutDecorationFrames(bench);
    FGearShopMenu& menu = OpenShop(bench);
    const std::uint32_t seed = SeedWhoseFirstDraw(3000, [](std::uint8_t r) { return r < 8; });
    bench.Harness.RandomSeed = seed;
    menu.LampsOn = 1;
    menu.FlashOn = 1;
    menu.FlashDelay = 0;
    menu.FlashFrame = 0;
    // With the lamps and the spark idle, all draws counted below belong to the flash.
    menu.LampState = {};
    menu.SparkState = GearLampState::Out;
    menu.TickGearView();
    // Computed from the first seed, with the first draw spent on the decision and the next two on
    // the place; x and y are chosen separately.
    const std::int16_t x = static_cast<std::int16_t>(20 + 8 * DrawAfter(seed, 1, 5));
    const std::int16_t y = static_cast<std::int16_t>(100 + 6 * DrawAfter(seed, 2, 5));
    EXPECT_EQ(menu.FlashAtX, x);
    EXPECT_EQ(menu.FlashAtY, y);
    EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 3));
    EXPECT_TRUE(SamePackets(menu.FlashLists[0], FrameAt(bench, 359, x, y)));
    // The flash is three copies of one frame, each 8 further right and 10 further down than the
    // one before.
    EXPECT_TRUE(SamePackets(menu.FlashLists[1], FrameAt(bench, 359, x + 8, y + 10)));
    EXPECT_TRUE(SamePackets(menu.FlashLists[2], FrameAt(bench, 359, x + 16, y + 20)));
    EXPECT_EQ(menu.FlashFrame, 1);
    EXPECT_EQ(menu.FlashDelay, 4);

    // Four frames of waiting draw nothing; the fifth draws frame 360.
    for (int k = 0; k < 4; ++k)
        menu.TickGearView();
    EXPECT_EQ(menu.FlashDelay, 0);
    EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 3));
    menu.TickGearView();
    // The place is read from the menu because this tick may have jumped again.
    EXPECT_TRUE(SamePackets(menu.FlashLists[0], FrameAt(bench, 360, menu.FlashAtX, menu.FlashAtY)));
    EXPECT_EQ(menu.FlashFrame, 0);
}

TEST(GearShopView, OneTickDrawsForTheLampsTheSparkAndTheFlashInOrder)
{
    FGearShopBench bench;
    PutDecorationFrames(bench);
    FGearShopMenu& menu = OpenShop(bench);
    // A seed on which every decoration jumps: draws 1 and 3 (the lamps) below 16, draw 5 (the spark) 3 or
    // less, draw 8 (the flash) below 8.
    std::uint32_t seed = 0;
    // All four must jump because a jump uses extra draws: if one stayed put, every later draw
    // would change its number. With evenly spread bytes about one seed in 524,288 fits, so the
    // search runs long but needs no fixed seed.
    for (std::uint32_t s = 1;; ++s)
    {
        // DrawAfter takes the number of draws skipped, so 0, 2, 4 and 7 are draws 1, 3, 5 and 8.
        if (DrawAfter(s, 0, 255) < 16 && DrawAfter(s, 2, 255) < 16 && DrawAfter(s, 4, 255) <= 3 &&
            DrawAfter(s, 7, 255) < 8)
        {
            seed = s;
            break;
        }
    }
    bench.Harness.RandomSeed = seed;
    menu.LampsOn = 1;
    menu.FlashOn = 1;
    menu.LampState = {GearLampState::Lit, GearLampState::Lit};
    menu.LampPhase = {3, 3};
    menu.LampDelay = {0, 0};
    menu.SparkState = GearLampState::Lit;
    menu.SparkPhase = 5;
    menu.SparkDelay = 0;
    menu.FlashDelay = 0;
    menu.FlashFrame = 0;
    menu.TickGearView();

    // The order within a tick is left lamp, right lamp, spark, flash. Each lamp uses two draws and
    // the spark and the flash three each, ten in all, so changing the order would change every
    // place below.
    EXPECT_EQ(menu.LampAtX, (std::array<std::int16_t, 2>{40, 280}));
    EXPECT_EQ(menu.LampAtY,
              (std::array<std::int16_t, 2>{static_cast<std::int16_t>(60 + 10 * DrawAfter(seed, 1, 5)),
                                           static_cast<std::int16_t>(60 + 10 * DrawAfter(seed, 3, 5))}));
    const std::int16_t sparkX = static_cast<std::int16_t>(100 + 10 * DrawAfter(seed, 5, 5));
    const std::int16_t sparkY = static_cast<std::int16_t>(140 + 4 * DrawAfter(seed, 6, 5));
    EXPECT_EQ(menu.SparkAtX, sparkX);
    EXPECT_EQ(menu.SparkAtY, sparkY);
    // Frame 370 + phase 5.
    EXPECT_TRUE(SamePackets(menu.SparkList, FrameAt(bench, 375, sparkX, sparkY)));
    const std::int16_t flashX = static_cast<std::int16_t>(20 + 8 * DrawAfter(seed, 8, 5));
    const std::int16_t flashY = static_cast<std::int16_t>(100 + 6 * DrawAfter(seed, 9, 5));
    EXPECT_EQ(menu.FlashAtX, flashX);
    EXPECT_EQ(menu.FlashAtY, flashY);
    EXPECT_TRUE(SamePackets(menu.FlashLists[0], FrameAt(bench, 359, flashX, flashY)));
    EXPECT_EQ(bench.Harness.RandomSeed, SeedAfterDraws(seed, 10));
}

TEST(GearShopView, NothingAnimatesWhileTheLampsAreOff)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // LampsOn gates the whole tick, the flash included, though FlashOn is 1 and both lamps are
    // lit.
    menu.LampsOn = 0;
    menu.FlashOn = 1;
    menu.LampState = {GearLampState::Lit, GearLampState::Lit};
    menu.SparkState = GearLampState::Lit;
    const std::uint32_t seed = bench.Harness.RandomSeed;
    menu.TickGearView();
    // A lit lamp would have drawn a number even while waiting, so an unchanged seed proves that
    // the animation did not run.
    EXPECT_EQ(bench.Harness.RandomSeed, seed);
    EXPECT_TRUE(menu.FlashLists[0].empty());
    EXPECT_TRUE(menu.LampLists[0].empty());
}

TEST(GearShopView, QueuesOnlyTheShownDecorations)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    FGpuPacket marker;
    marker.Code = 0x2D;
    // Each list gets one packet whose first x names it, so the queue can be read back as a list of
    // numbers.
    const auto tagged = [&](std::int16_t x)
    {
        FGpuPacket packet = marker;
        packet.Vertices[0].X = x;
        return std::vector<FGpuPacket>{packet};
    };
    // Opening the shop has already queued packets in this slot; they would mix with the tagged
    // ones.
    menu.DrawSlots[MenuGeneralSlot].clear();
    menu.LampsOn = 1;
    menu.FlashOn = 0;
    menu.FlashLists = {tagged(1), tagged(2), tagged(3)};
    menu.LampLists = {tagged(10), tagged(11)};
    menu.SparkList = tagged(20);
    menu.LampState = {GearLampState::Out, GearLampState::Lit};
    menu.SparkState = GearLampState::Fading;
    menu.StatsShown = 0;
    menu.SubmitGearDecorations();
    std::vector<std::int16_t> queued;
    for (const FGpuPacket& packet : menu.DrawSlots[MenuGeneralSlot])
        queued.push_back(packet.Vertices[0].X);
    // Flash lists 1 to 3 are dropped by FlashOn and lamp list 10 by its Out state. A fading spark
    // still counts as shown.
    EXPECT_EQ(queued, (std::vector<std::int16_t>{11, 20}));

    menu.DrawSlots[MenuGeneralSlot].clear();
    menu.LampsOn = 0;
    menu.StatsShown = 1;
    menu.NameQuad = marker;
    menu.NameQuad.Vertices[0].X = 30;
    menu.StatFramesList = tagged(31);
    menu.FigureLists = {tagged(40), tagged(41), tagged(42), tagged(43), tagged(44)};
    menu.SubmitGearDecorations();
    queued.clear();
    for (const FGpuPacket& packet : menu.DrawSlots[MenuGeneralSlot])
        queued.push_back(packet.Vertices[0].X);
    // LampsOn 0 keeps back the lamp and the spark although their states are unchanged. The name,
    // the stat frames and the five figure lists depend on StatsShown instead and are queued in
    // that order.
    EXPECT_EQ(queued, (std::vector<std::int16_t>{30, 31, 40, 41, 42, 43, 44}));
    menu.DrawSlots[MenuGeneralSlot].clear();
}

// --- Switching the shown gear ---------------------------------------------------------------------------

TEST(GearShopView, SwitchingWithTwoMembersAlternates)
{
    const std::array<FTestMember, 2> members{FTestMember{.Character = 0, .Gear = 3},
                                             FTestMember{.Character = 1, .Gear = 5}};
    // 255 in the party list stands for an empty place, so two members are available.
    FGearShopBench bench(members, {0, 1, 255});
    FGearShopMenu& menu = OpenShop(bench);
    ASSERT_EQ(menu.AvailableCount, 2);
    EXPECT_EQ(menu.ShownGear, 3);
    // With two members a step in either direction reaches the other one, hence the same
    // alternation for both buttons.
    for (const auto& [button, gear] : {std::pair<std::uint16_t, std::uint8_t>{GearShopPad::R1, 5},
                                       {GearShopPad::R1, 3},
                                       {GearShopPad::L1, 5},
                                       {GearShopPad::L1, 3}})
    {
        bench.Press(button, 6);
        EXPECT_EQ(menu.ShownGear, gear);
        ASSERT_NE(menu.GearView.Models->Slot(GearShopSlot), nullptr);
        EXPECT_EQ(menu.StatsShown, 1);
        // Placing the new gear takes the read files with it, so none may be left once the switch
        // has ended.
        EXPECT_FALSE(menu.PendingModel.has_value());
    }
}

TEST(GearShopView, SwitchingWithThreeMembersWrapsBothWays)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    ASSERT_EQ(menu.AvailableCount, 3);
    ASSERT_EQ(menu.ShownGear, 0);
    for (const auto& [button, gear] :
         {std::pair<std::uint16_t, std::uint8_t>{GearShopPad::L1, 2}, {GearShopPad::R1, 0}})
    {
        bench.Press(button, 6);
        EXPECT_EQ(menu.ShownGear, gear);
        EXPECT_NE(menu.GearView.Models->Slot(GearShopSlot), nullptr);
    }
}

TEST(GearShopView, SwitchingWithOneMemberDoesNothing)
{
    const std::array<FTestMember, 1> members{FTestMember{.Character = 0, .Gear = 2}};
    FGearShopBench bench(members, {0, 255, 255});
    FGearShopMenu& menu = OpenShop(bench);
    ASSERT_EQ(menu.AvailableCount, 1);
    const FGearModelSlot* slot = menu.GearView.Models->Slot(GearShopSlot);
    bench.Press(GearShopPad::R1, 6);
    EXPECT_EQ(menu.ShownGear, 2);
    EXPECT_EQ(menu.SwitchIndex, 0);
    // The slot is compared by address with the one from before the press.
    EXPECT_EQ(menu.GearView.Models->Slot(GearShopSlot), slot);
}

TEST(GearShopView, SwitchingWhileTheGearMovesDoesNothing)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    ASSERT_EQ(menu.AvailableCount, 3);
    // The slide covers 4000 - 1024 = 2,976 units, 186 frames at 16 each, so it is still running
    // when the press has been handled; the MoveFlags check below confirms it.
    menu.StartDepth = menu.TargetDepth;
    menu.TargetDepth = 4000;
    menu.PlanGearMove();
    menu.MoveFlags = GearMoveBit::All;
    bench.Press(GearShopPad::R1, 6);
    EXPECT_NE(menu.MoveFlags, 0);
    EXPECT_EQ(menu.ShownGear, 0);
    EXPECT_EQ(menu.SwitchIndex, 0);
}

// --- Reading and placing the gear's files -----------------------------------------------------------------

std::string SetupError(FGearShopBench& bench)
{
    // Opening does not report the failure itself: the error ends the run of frames that follows,
    // and its text is in the run's record. A run that ends otherwise gives "(no error)", which
    // makes a failed comparison readable.
    bench.Open();
    const FMenuRunRecord run = bench.Harness.Run(30);
    return run.End == EMenuRunEnd::Error ? run.Error : std::string("(no error)");
}

TEST(GearShopView, AGearWithoutAModelFailsTheSetup)
{
    for (const std::uint8_t gear : {std::uint8_t{16}, std::uint8_t{17}, std::uint8_t{19}})
    {
        SCOPED_TRACE(int{gear});
        const std::array<FTestMember, 1> members{FTestMember{.Character = 0, .Gear = gear}};
        FGearShopBench bench(members, {0, 255, 255});
        EXPECT_EQ(SetupError(bench),
                  "the gear shop shows gear " + std::to_string(gear) + ", which has no model");
    }
}

TEST(GearShopView, AModelTheDiscDoesNotHoldFailsWithTheReadersText)
{
    const std::array<FTestMember, 1> members{FTestMember{.Character = 0, .Gear = 9}};
    FGearShopBench bench(members, {0, 255, 255});
    const FOpenedGameDisc& disc = GearShopTestDisc();
    // The expected text comes from calling the loader directly with the same disc and gear, so the
    // test checks that the shop passes the reader's error on unchanged, not how it is worded.
    const TResult<FGearModel> expected = LoadGearModel(disc.Disc, disc.Index, 9);
    ASSERT_TRUE(expected.HasError());
    EXPECT_EQ(SetupError(bench), expected.Error().What());
}

TEST(GearShopView, WithoutADiscTheSetupFails)
{
    for (const bool noIndex : {false, true})
    {
        FGearShopBench bench;
        // The disc and its file index are both needed, and the lack of either gives the same
        // message. They are removed before SetupError opens the shop.
        if (noIndex)
            bench.Harness.Services.FileIndex = nullptr;
        else
            bench.Harness.Services.Disc = nullptr;
        EXPECT_EQ(SetupError(bench), "the gear shop reads its gears' files from a disc it was not given");
    }
}

TEST(GearShopView, InstallingNeedsTheReadFilesAndConsumesThem)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // An FOptionalError with a value is a failure, so in the checks below has_value() being false
    // means success.
    const FOptionalError missing = menu.InstallShownGear(1);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->What(), "the gear shop shows a gear whose files it has not read");

    // Reading and placing are two steps: the read leaves the files in PendingModel, and
    // InstallShownGear takes them from there, shows the stats again and leaves no upload queued.
    ASSERT_FALSE(menu.ReadShownGearFiles(1).has_value());
    EXPECT_TRUE(menu.PendingModel.has_value());
    menu.StatsShown = 0;
    ASSERT_FALSE(menu.InstallShownGear(1).has_value());
    EXPECT_FALSE(menu.PendingModel.has_value());
    EXPECT_EQ(menu.StatsShown, 1);
    EXPECT_TRUE(menu.GearView.Models->Uploads.empty());

    // Files read for one gear and placed with a record that has no model: consumed all the same.
    ASSERT_FALSE(menu.ReadShownGearFiles(2).has_value());
    const FOptionalError refused = menu.InstallShownGear(GearShopTestNoModelGear);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->What(), "the gear shop shows a gear without a model");
    // Clearing the files on refusal too keeps a later install from placing what was read for
    // another gear.
    EXPECT_FALSE(menu.PendingModel.has_value());
}

// --- Textures, the view record and the light ---------------------------------------------------------------

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // Texels are stored row by row. y is widened before the multiplication, and neither coordinate
    // is wrapped or checked, so callers must stay inside the memory.
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

TEST(GearShopView, UploadsAndCopiesReachTheMenusVram)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    FGearModels& models = *menu.GearView.Models;
    // The fields are x, y, width, height and texels row by row, so 0x4444 lands at (101, 301).
    models.Uploads.push_back({100, 300, 2, 2, {0x1111, 0x2222, 0x3333, 0x4444}});
    models.Uploads.push_back({1023, 301, 1, 1, {0x5555}});
    // Texels that do not fill the rectangle: refused.
    models.Uploads.push_back({10, 300, 4, 4, {0x7777, 0x7777}});
    // A copy within the memory, one wrapping past column 1,023, and two empty ones.
    models.CopyRequests.push_back({100, 300, 2, 2, 200, 310});
    // A width of 2 from column 1,023 takes its second texel from column 0 of the same row 301. A
    // copy's last two fields are its destination.
    models.CopyRequests.push_back({1023, 301, 2, 1, 400, 320});
    models.CopyRequests.push_back({100, 300, 0, 2, 500, 330});
    models.CopyRequests.push_back({100, 300, 2, -1, 500, 330});
    const std::uint8_t tag = menu.Vram->DefaultTag;
    // Placed straight into the memory so that the wrapped texel has a value of its own.
    menu.Vram->Texels[301 * VramWidth + 0] = 0x6666;

    // The frame's model step hands the queues to the menu's VRAM.
    const FMenuFrameRecord frame = bench.Step();
    const FVram& vram = *menu.Vram;
    EXPECT_EQ(TexelAt(vram, 100, 300), 0x1111);
    EXPECT_EQ(TexelAt(vram, 101, 301), 0x4444);
    // The copy sees texels uploaded in the same frame, so the uploads must be carried out before
    // the copies.
    EXPECT_EQ(TexelAt(vram, 200, 310), 0x1111);
    EXPECT_EQ(TexelAt(vram, 201, 310), 0x2222);
    EXPECT_EQ(TexelAt(vram, 200, 311), 0x3333);
    EXPECT_EQ(TexelAt(vram, 201, 311), 0x4444);
    EXPECT_EQ(TexelAt(vram, 400, 320), 0x5555);
    EXPECT_EQ(TexelAt(vram, 401, 320), 0x6666);
    // Still 0 at the destination of both empty copies and, on the next line, at the refused
    // upload. Such entries leave the queues all the same, or they would be tried again every
    // frame.
    EXPECT_EQ(TexelAt(vram, 500, 330), 0);
    EXPECT_EQ(TexelAt(vram, 10, 300), 0);
    EXPECT_TRUE(models.Uploads.empty());
    EXPECT_TRUE(models.CopyRequests.empty());
    // The gears' images go out under tag 6, and the memory's default tag must be back afterwards,
    // or later uploads by others would carry the gears' tag.
    EXPECT_EQ(menu.Vram->DefaultTag, tag);
    // Two uploads and two copies, each handed to the observer with the gears' tag.
    std::vector<FVramImage> gearImages;
    for (const FVramImage& image : frame.Uploads)
        if (image.Tag == 6)
            gearImages.push_back(image);
    ASSERT_EQ(gearImages.size(), 4u);
    EXPECT_EQ(gearImages[0].X, 100);
    EXPECT_EQ(gearImages[2].X, 200);
    EXPECT_EQ(gearImages[3].Units, (std::vector<std::uint16_t>{0x5555, 0x6666}));
}

TEST(GearShopView, AHugeCopyIsClampedToTheMemory)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    FGearModels& models = *menu.GearView.Models;
    menu.Vram->Texels[5 * VramWidth + 7] = 0x1234;
    // Unclamped, 32,767 x 32,767 would be over a thousand million texels. Width and height are
    // each cut to the size of the memory before the image is built.
    models.CopyRequests.push_back({7, 5, 32767, 32767, 0, 0});
    const FMenuFrameRecord frame = bench.Step();
    ASSERT_FALSE(frame.Uploads.empty());
    const FVramImage& copied = frame.Uploads.back();
    EXPECT_EQ(copied.Tag, 6);
    EXPECT_EQ(copied.Width, VramWidth);
    EXPECT_EQ(copied.Height, VramConsoleRows);
    EXPECT_EQ(copied.Units.size(), static_cast<std::size_t>(VramWidth) * VramConsoleRows);
    // The source still starts at (7, 5) after the clamp, so its first texel arrives at (0, 0).
    EXPECT_EQ(TexelAt(*menu.Vram, 0, 0), 0x1234);
    EXPECT_TRUE(models.CopyRequests.empty());
}

TEST(GearShopView, WritesTheGearViewRecordEveryFrame)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    menu.Depth = 1300;
    menu.Height = -24;
    menu.ZoomCamera.Angles = {10, 20, 30};
    menu.ZoomCamera.Translation = {5, -6, 2048};
    // Copied as a number before the step, because the host's list is written anew in the frame.
    const std::uint32_t frame = bench.Harness.Host().GetDrawList().FrameNumber;
    bench.Step();
    const FMenuDrawList& list = bench.Harness.Host().GetDrawList();
    const FMenuGearView& record = list.GearView;
    EXPECT_EQ(record.CameraAngles, (std::array<std::int16_t, 3>{10, 20, 30}));
    EXPECT_EQ(record.CameraShift, (std::array<std::int32_t, 2>{5, -6}));
    // The camera's z is stored divided by 4, 2048 / 4 = 512, while x and y pass unchanged as the
    // shift.
    EXPECT_EQ(record.Distance, 512);
    EXPECT_EQ(record.ViewOn, 1);
    // The record's rotation is fixed and its translation is made of Height and Depth. The gear's
    // own turn is not part of it but sits in the model's skeleton, as ShownTurn reads it.
    FFixedTransform expected = MakeRotationMatrixXyz({0, 1024, 0});
    expected.Translation = {0, -24, 1300};
    EXPECT_EQ(record.Transform, expected);
    EXPECT_EQ(list.FrameNumber, frame + 1);
}

TEST(GearShopView, WritesTheLightIntoTheServicesGearLight)
{
    FGearShopBench bench;
    FFixedTransform light;
    // Filled with a recognisable value so that a light the shop never wrote cannot pass. The
    // service must be set before opening, because no further frame is run here.
    light.Matrix.fill(77);
    bench.Harness.Services.GearLight = &light;
    FGearShopMenu& menu = OpenShop(bench);
    const std::optional<FFixedTransform> expected =
        FindGearLightTransform(GearLightSlots(*menu.GearView.Models), GetGearShopLightSetup());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(light, *expected);
}

TEST(GearShopView, TheShopsLightIsTheDefaultWithItsOwnDirectionAndColour)
{
    const FModelLightSetup& shop = GetGearShopLightSetup();
    EXPECT_EQ(shop.LightMatrix.At(0, 0), 1350);
    EXPECT_EQ(shop.LightMatrix.At(0, 1), -3641);
    EXPECT_EQ(shop.LightMatrix.At(0, 2), 1350);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(shop.ColourMatrix.At(row, 0), 1536);
    EXPECT_EQ(shop.BackColour, (std::array<std::uint8_t, 3>{60, 60, 60}));
    // Everything else is the default's.
    FModelLightSetup rest = shop;
    const FModelLightSetup& standard = DefaultLightSetup();
    for (int column = 0; column < 3; ++column)
        rest.LightMatrix.At(0, column) = standard.LightMatrix.At(0, column);
    for (int row = 0; row < 3; ++row)
        rest.ColourMatrix.At(row, 0) = standard.ColourMatrix.At(row, 0);
    EXPECT_EQ(rest, standard);
    // Each call returns the same object, so callers may keep the reference.
    EXPECT_EQ(&GetGearShopLightSetup(), &shop);
}

TEST(GearShopView, PoseIndexWrapsAtSixteen)
{
    FGearShopBench bench;
    FGearShopMenu& menu = bench.Open();
    for (const auto& [selected, top, pose] :
         {std::tuple{0, 0, 0}, std::tuple{3, 2, 11}, std::tuple{1, 4, 1}, std::tuple{-1, 0, 15}})
    {
        menu.GridSelected = selected;
        menu.GridRowOffset = top;
        EXPECT_EQ(menu.PoseIndex(), pose);
    }
}

} // namespace
