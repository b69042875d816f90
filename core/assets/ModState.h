#pragma once

// What the mods subsystem tells the Menu: whether the two recognised fan patches were found, the settings
// each was started with, and the Disc 2 expansions of the Mods folder as the Options pages list them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{

// The fan build's eleven settings bytes, in this order: "mods.gilded_ledger" (use it at all), ".script",
// ".portraits" (0 original, 1 fixed, 2 resized), ".vexta_portrait", ".ilvena_cafe", ".music",
// ".story_mode", ".title_screen", ".rebalanced_party", ".rebalanced_enemies", ".arena" (0 original,
// 1 basic, 2 expert).
using FGildedLedgerSettings = std::array<std::uint8_t, 11>;

// The translation's four settings bytes: "mods.italian", ".japanese_voices", ".japanese_commands",
// ".movies" (0 original, 1 English sound, 2 Japanese sound).
using FTranslationSettings = std::array<std::uint8_t, 4>;

// One Disc 2 expansion as the Menu's pages list it: its folder in "Mods" (the value that
// "mods.disc2_expansion" stores), the name, author and version of its mod information, whether its
// documents were read without error, whether it is Disc 2 exactly as exported, and how many of its
// documents the last trial found written for another disc.
struct FMenuExpansion
{
    std::string Folder;
    std::string Name;
    std::string Author;
    std::string Version;
    std::uint8_t Playable = 0;
    std::uint8_t Unchanged = 0;
    std::int32_t OtherDiscFiles = 0;

    friend bool operator==(const FMenuExpansion&, const FMenuExpansion&) = default;
};

struct FModState
{
    bool GildedLedgerFound = false;
    std::string GildedLedgerVersion; // empty when the build was not found
    FGildedLedgerSettings GildedLedgerSettings{};
    bool TranslationFound = false;
    FTranslationSettings TranslationSettings{};
    // Left empty by the mods subsystem: the Menu's side fills it from the story packs.
    std::vector<FMenuExpansion> Expansions;

    friend bool operator==(const FModState&, const FModState&) = default;
};

} // namespace Varnoth
