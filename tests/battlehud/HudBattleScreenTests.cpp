// The battle screen's HUD as one frame draws it: the party panels, a gauge icon in flight, the step
// gauge, a combination's buttons, a button layout, the pulse arrows and the gear's info panel together,
// in the draw list's order.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Varnoth::Test
{
namespace
{

FHudRingRecord Placement(std::uint16_t frame, std::int16_t x, std::int16_t y)
{
    return {{frame, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0}};
}

// Over a dark blue ground, every sheet frame a solid 8 x 8 square in its CLUT row's colour. Along the top
// the three party panels at x 0, 96 and 192: the faces (dark, 24 x 24 at x 28 + 96 s, y 20; the third
// shows only its first columns, the fixture's frames lying where the portraits' upload does not reach),
// the hit-point digits at y 16 from x 56 + 96 s (slot 2 its gear's five), the labels and small numbers at
// y 37-39, slot 1's green points bar and slot 2's blue fuel bar at y 34 (mostly under the faces), the two
// gauge shadows beside them, and slot 1's and 2's wait bars at y 26. Slot 0's gauge icon has left its
// panel: two cursor ticks along, turned and grown, it is the small square at (65, 40). Across the top
// at y 10 and the bottom at y 199 the info panel's twenty random digits; at its centre (160, 100) its
// blended frames, at x 224 its two warning labels (y 110, 120), at x 282 its numbers from y 70 down; the
// four red arrows around the centre; the layout's three squares at (96, 56) to (112, 56); the step
// numbers 3 and 5 at (42, 208) and (58, 208) (the separator between them as dark as the ground); and the
// combination's three button icons at x 80, 96 and 112, y 208. The vertical gauge and its ticks (white lines)
// at x 12 to 20 draw from textures the solid sheet leaves transparent.
TEST(HudBattleScreenPictures, TheBattleScreensElementsTogether)
{
    FHudFixture fixture({0, 1, 2}, {}, false);
    FBattleRulesState& rules = fixture.RulesState();
    rules.Flow.HudMode = 1;
    rules.SlotRecords[2].SlotInGear = 1;
    const std::uint16_t hp[] = {45, 110, 0};
    for (std::uint8_t slot = 0; slot < 3; ++slot)
    {
        FCombatant& c = rules.Combatants[slot];
        c.Hp = hp[slot];
        c.HpMax = 120;
        c.GearHp = 23456;
        c.GearHpMax = 30000;
        c.GearFuel() = 700;
        c.GearFuelMax() = 900;
        rules.SlotRecords[slot].StoredPoints = static_cast<std::uint8_t>(8 + 6 * slot);
        rules.Countdown[slot] = static_cast<std::int16_t>(30 * slot);
        rules.CountdownStart[slot] = 100;
    }
    // The panels of a party of three at 0, 96 and 192; each panel's digit places (the hit points'
    // three, the separator, the maximum's three, then a gear's five) from x 56 of its panel, 6 apart; the
    // tick marks of a step count of 5 at y 104 to 144.
    FBattleHudTables& tables = fixture.Data.Tables;
    tables.SevenWords = {};
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < 12; ++k)
            tables.PositionGroups[s][0][k] = static_cast<std::int16_t>(96 * s + 56 + 6 * (k < 7 ? k : k - 7));
    tables.SixByteRecords[5] = {10, 20, 30, 40, 50, 0};
    tables.RingWords[1] = {static_cast<std::uint16_t>(0 | 2 << 8), 255};
    tables.RingLists[2] = {Placement(1, 96, 56), Placement(2, 104, 56), Placement(3, 112, 56)};
    fixture.Begin();
    UploadSolidSheet(fixture.Vram);

    FBattleHudState& state = fixture.State();
    rules.ActionPointsAtStart = 5;
    rules.ActionPoints = 3;
    state.RunCommand(2, 0, 0);
    state.RunCommand(5, 0, 0);
    state.RunCommand(6, 0, 1);
    state.RunCommand(0, 0, 0);
    rules.RingShown = 1;
    rules.RingOpening = 1;
    state.RunCommand(4, 0, 0);
    state.RunCommand(8, 0, 0);
    state.RunCommand(10, 0, 15);
    rules.GearTurnValues.AttackValue = 1234;
    rules.GearTurnValues.LevelFourChance = 42;
    rules.GearTurnValues.DefenceLoss = 7;
    rules.GearTurnValues.GearByte19 = 12;
    rules.GearTurnValues.WarningBits = 0x8800;
    std::uint32_t seed = 1;
    rules.Random = &seed;
    state.RunCommand(32, 0, 0);
    state.RunCommand(34, 0, 0);
    // The combination after the position numbers, which empty the combination lists.
    rules.ComboLength = 3;
    rules.ComboInput = {0, 2, 3, 255, 255, 255, 255};
    state.RunCommand(11, 0, 0);
    rules.Flow.RingState[0] = 3;
    for (int tick = 0; tick < 2; ++tick)
    {
        fixture.Hud->AnimateCursor(1);
        fixture.Frame();
    }
    ASSERT_EQ(state.Fault, 0);
    EXPECT_EQ(rules.Flow.RingState[0], 2); // still flying
    ExpectHudPicture(fixture.List, fixture.Vram, 0x2800, "hud-battle-screen");
}

} // namespace
} // namespace Varnoth::Test
