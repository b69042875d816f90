#pragma once

// The gear shop on the menu bench: the picture art's menu data with gear shop tables of readable places,
// part tables a test writes, stock blocks, and a disc that holds gear models 0 to 7 (gear g of the shop's
// gear table shows model g; gear 16 has no model; gears 8 to 15 name models the disc does not hold), over
// a party game state whose members pilot gears; opened as menu kind 5 through the built-in kind table; a
// test presses buttons frame by frame and reads the state bytes.

#include "core/menu/GearShopMenu.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/menu/GearShopTestData.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// One record of a part table, written at its number (the other bytes 0). Where the fields go by type:
//   0 armor  (20 bytes): mask at 0 (32-bit), price at 4
//   1 frame  (24 bytes): mask at 0, price at 10
//   2 engine (16 bytes): mask at 0, price at 10
//   3 part   (28 bytes): mask at 0, price at 4, class at 8 (16-bit), rank at 13
//   4 weapon (20 bytes): price at 8, mask at 4, class at 15
struct FGearPartTestRecord
{
    std::uint8_t Number = 0;
    std::uint16_t Price = 0;
    std::uint32_t GearMask = 0xFFFFFFFF;
    std::uint16_t Class = 0;
    std::uint8_t Rank = 0;
};

// The tables' places the bench writes: the top entries' pointers at (GearShopTestPointerX, 40 + 16 k),
// the grid's at (GearShopTestPointerX, 120 + 16 k); member box j at x 16 + 26 j; the money at (232, 126),
// (232, 138), (232, 150); the answer pointers at (100 + 40 k, 100); the arrows at x 8 and 300. Rows 1 and
// 2 of the grid have two entries, row 3 four. Gear g's depth is 1024 + 64 g; height entry i is 4 i (so
// index 208 and past read 0); turn entry i is 256 i - 1024; every lamp, spark and flash place is set.
inline constexpr std::int32_t GearShopTestPointerX = 24;

class FGearShopBench
{
  public:
    // Characters 0, 1 and 2 in the party, piloting gears 0, 1 and 2.
    FGearShopBench();
    FGearShopBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots);

    FMenuHarness Harness;
    FMenuPictureArt Art;

    // Stock list `type` (0-4) of shop `shop`'s block: up to 20 parts.
    void SetStock(std::uint8_t shop, std::uint8_t type, std::span<const std::uint8_t> parts);
    // A record of the type's table (the tables hold 64 records of zeros at first).
    void SetPart(std::uint8_t type, const FGearPartTestRecord& record);
    // Slot `slot` of the inventory list of the type (4 for gear parts, 3 for gear weapons).
    void SetHeld(std::uint8_t type, std::size_t slot, std::uint8_t part, std::uint8_t count);
    void SetMoney(std::uint32_t money);
    // The gear's 164-byte record in the state.
    FMutableByteSpan Gear(std::uint8_t gear);

    // Opens the gear shop of that number (the menu data and the tables as set so far).
    FGearShopMenu& Open(std::uint8_t shop = 0);
    FGearShopMenu& Menu();
    FMenuFrameRecord Step();
    void Steps(int frames);
    // Holds the buttons (the game pad word) on the next frame, then steps `settle` frames more.
    void Press(std::uint16_t buttons, int settle = 2);
    // Steps until no move runs and the lamps are lit or out, at most `limit` frames; whether it settled.
    bool Settle(int limit = 200);

    FByteSpan HeldItems(std::uint8_t type) const;
    FByteSpan HeldCounts(std::uint8_t type) const;
    std::uint32_t Money() const;

  private:
    void Prepare();
};

// The game pad word's buttons.
namespace GearShopPad
{
inline constexpr std::uint16_t L1 = 0x0004;
inline constexpr std::uint16_t R1 = 0x0008;
inline constexpr std::uint16_t Triangle = 0x0010;
inline constexpr std::uint16_t Circle = 0x0020;
inline constexpr std::uint16_t Cross = 0x0040;
inline constexpr std::uint16_t Square = 0x0080;
inline constexpr std::uint16_t Up = 0x1000;
inline constexpr std::uint16_t Right = 0x2000;
inline constexpr std::uint16_t Down = 0x4000;
inline constexpr std::uint16_t Left = 0x8000;
inline constexpr std::uint16_t Reset = 0x090C;
} // namespace GearShopPad

} // namespace Varnoth::Test
