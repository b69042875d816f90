#pragma once

// The player's settings as the program keeps them in memory: one field for each key of the settings
// file, the fix switches first, the controls with their 23 key lists last. A plain value: constructed
// with every default, filled from the settings text by ParseSettings and turned back into text by
// WriteSettingsFile (SettingsText.h). The keys, their forms, ranges, words and defaults are the table
// of SettingsKeys.h.

#include "core/input/ControlSettings.h"

#include <array>
#include <cstdint>
#include <string>

namespace Varnoth
{

// The 68 fix flags: flag N is 1 for the corrected behaviour, 0 for the console program's own. Flag 60 has
// no settings key and stays on.
struct FFixSettings
{
    static constexpr int FlagCount = 68;
    static constexpr int FlagWithoutKey = 60;

    std::array<std::uint8_t, FlagCount> Flags{};

    friend bool operator==(const FFixSettings&, const FFixSettings&) = default;
};

// The six texture-pack switches, side by side in this order ("assets.packs.text" first).
enum class EAssetPack : std::uint8_t
{
    Text,
    Portraits,
    MenusAndHud,
    Characters,
    Scenery,
    ModelsAndEffects,
};
inline constexpr int AssetPackCount = 6;
using FAssetPackSwitches = std::array<std::uint8_t, AssetPackCount>;

// The texture replacement's pack mask: bit 0 always set, bits 1 to 6 the six pack switches in order,
// bit 7 clear.
std::uint8_t AssetPackMask(const FAssetPackSwitches& packs) noexcept;

// Word fields hold a word's position in its key's word list (see SettingsKeys.cpp for the words).
struct FGameSettings
{
    // Every field takes its key's default; flag 60 is on, no window size is set, no expansion is chosen
    // and the controls are the defaults of button layout "usa".
    FGameSettings();

    FFixSettings Fix;

    // "display.window_size": both 0 when no size is set; both are always set together.
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;

    std::uint8_t Aspect = 0;
    std::uint8_t PauseInBackground = 0;
    std::uint8_t SoundInBackground = 0;
    std::uint8_t FullScreen = 0;

    std::uint8_t CrtFilter = 0;
    std::int32_t CrtScanlines = 0;
    std::uint8_t CrtMask = 0;
    std::int32_t CrtMaskStrength = 0;
    std::uint8_t CrtMaskSize = 0;
    std::int32_t CrtSharpness = 0;
    std::int32_t CrtColorBleed = 0;
    std::int32_t CrtGlow = 0;
    std::int32_t CrtCurvature = 0;
    std::int32_t CrtCorners = 0;
    std::int32_t CrtVignette = 0;

    std::uint8_t IntegerScaling = 0;

    std::uint8_t FieldSorting = 0;
    std::uint8_t SceneryFilter = 0;
    std::uint8_t SpriteFilter = 0;
    std::uint8_t AntiAliasing = 0;
    std::uint8_t Culling = 0;
    std::uint8_t MovieFilter = 0;
    std::uint8_t DetailedPilots = 0;
    std::uint8_t GearModels = 0;
    std::uint8_t BattleFlashes = 0;
    std::uint8_t Compass = 0;
    std::uint8_t SoundOutput = 0;

    std::int32_t MasterVolume = 0;
    std::int32_t MusicVolume = 0;
    std::int32_t EffectsVolume = 0;
    std::int32_t VoicesVolume = 0;
    std::int32_t MoviesVolume = 0;

    std::uint8_t Voices = 0;
    std::uint8_t Subtitles = 0;
    std::uint8_t SubtitlesFrom = 0;
    std::uint8_t ExternalAssets = 0;
    std::uint8_t CaptureTextures = 0;
    FAssetPackSwitches AssetPacks{};

    float CameraZoom = 0.0f;
    float CameraTilt = 0.0f;
    float CameraTurn = 0.0f;
    std::uint8_t CameraYieldsToScenes = 0;
    std::uint8_t CameraSteadyFollow = 0;
    float WorldMapZoom = 0.0f;
    float WorldMapTilt = 0.0f;
    float WorldMapTurn = 0.0f;

    std::uint8_t ChapterCards = 0;
    std::uint8_t TextSpeed = 0;
    std::uint8_t AutoAdvance = 0;
    std::uint8_t BattleSpeed = 0;
    std::uint8_t ExperienceRate = 0;
    std::uint8_t GoldRate = 0;
    std::uint8_t Encounters = 0;
    std::uint8_t ExplorationFastForward = 0;
    std::uint8_t PartyChangeAnywhere = 0;
    std::uint8_t GildedLedger = 0;
    std::uint8_t GildedLedgerScript = 0;
    std::uint8_t GildedLedgerPortraits = 0;
    std::uint8_t GildedLedgerVextaPortrait = 0;
    std::uint8_t GildedLedgerIlvenaCafe = 0;
    std::uint8_t GildedLedgerMusic = 0;
    std::uint8_t GildedLedgerStoryMode = 0;
    std::uint8_t GildedLedgerTitleScreen = 0;
    std::uint8_t GildedLedgerRebalancedParty = 0;
    std::uint8_t GildedLedgerRebalancedEnemies = 0;
    std::uint8_t GildedLedgerArena = 0;
    std::uint8_t Italian = 0;
    std::uint8_t ItalianJapaneseVoices = 0;
    std::uint8_t ItalianJapaneseCommands = 0;
    std::uint8_t ItalianMovies = 0;
    std::uint8_t Disc2Expansions = 0;

    // "mods.disc2_expansion": the chosen expansion's folder name; empty when none is chosen.
    std::string Disc2Expansion;

    FControlSettings Controls;

    friend bool operator==(const FGameSettings&, const FGameSettings&) = default;
};

} // namespace Varnoth
