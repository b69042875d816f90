#pragma once

// The Shop on the menu bench: the picture art's menu data with shop tables of readable places, a stock row
// and weapon, accessory and item tables a test writes, over a party game state, opened as menu kind 4
// through the built-in kind table; a test presses buttons frame by frame and reads the state bytes.

#include "core/menu/ShopMenu.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// One 16-byte record of a shop table, written at its number. The price goes to bytes 4-5 in the weapon
// table, to bytes 2-3 in the others.
struct FShopTestRecord
{
    std::uint8_t Number = 0;
    std::uint16_t Members = 0; // bytes 0-1: who can equip it
    std::uint16_t Price = 0;
    std::uint8_t Byte6 = 0;  // a weapon's kind; an item's flags (bit 4: cannot be sold)
    std::uint8_t Byte8 = 0;  // an accessory's value
    std::uint8_t Byte12 = 0; // a weapon's value
    std::uint16_t Group = 0; // bytes 14-15: an accessory's group
};

// A table of `records` records of 16 bytes (all zero but the given ones).
FBytes BuildShopTable(std::span<const FShopTestRecord> records, std::uint8_t category,
                      std::size_t count = 256);

// The shop tables' places the bench writes: the pointer of top entry k at (ShopTestPointerX,
// ShopTestPointerY + 16 k), of sell category k at (ShopTestPointerX, 120 + 16 k); member box j at x
// 16 + 26 j; the money at (232, 126), (232, 138), (232, 150); the answer pointers at (100 + 40 k, 100).
inline constexpr std::int32_t ShopTestPointerX = 24;
inline constexpr std::int32_t ShopTestPointerY = 40;
inline constexpr std::int32_t ShopTestBoxX = 16;
inline constexpr std::int32_t ShopTestBoxStep = 26;

class FShopBench
{
  public:
    // Characters 0, 1 and 2 in the party by default; every member given is available.
    FShopBench();
    FShopBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots);

    FMenuHarness Harness;
    FMenuPictureArt Art;

    // Shop `shop`'s stock row: up to 30 weapons, 30 accessories and 30 items (0 none).
    void SetStock(std::uint8_t shop, std::span<const std::uint8_t> weapons,
                  std::span<const std::uint8_t> accessories, std::span<const std::uint8_t> items);
    void SetRecords(std::uint8_t category, std::span<const FShopTestRecord> records);
    // Entry `entry` of the party's list of the category.
    void SetHeld(std::uint8_t category, std::size_t entry, std::uint8_t item, std::uint8_t count);
    void SetMoney(std::uint32_t money);

    // Opens the Shop of that number (the menu data and the equipment tables as set so far).
    FShopMenu& Open(std::uint8_t shop = 0);
    FShopMenu& Menu();
    FMenuFrameRecord Step();
    void Steps(int frames);
    // Holds the buttons (the game pad word) on the next frame, then steps `settle` frames more.
    void Press(std::uint16_t buttons, int settle = 2);

    // The party list of the category: items and counts.
    FByteSpan HeldItems(std::uint8_t category) const;
    FByteSpan HeldCounts(std::uint8_t category) const;
    std::uint32_t Money() const;
};

// The game pad word's buttons.
namespace ShopPad
{
inline constexpr std::uint16_t Up = 0x1000;
inline constexpr std::uint16_t Right = 0x2000;
inline constexpr std::uint16_t Down = 0x4000;
inline constexpr std::uint16_t Left = 0x8000;
inline constexpr std::uint16_t Circle = 0x0020;
inline constexpr std::uint16_t Cross = 0x0040;
} // namespace ShopPad

} // namespace Varnoth::Test
