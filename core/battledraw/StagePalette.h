#pragma once

// The stage palette effects: the show tints the whole stage (darkens it, shifts it towards a colour, turns
// it grey) by recolouring the palettes of the stage model's images in video memory and, in step with them,
// the stage layers' colours and the show's back colour. The palettes are those of the scene's palette
// animation of the battle objects, which the stage's own animations feed; up to four effect channels of
// the show recolour them, each from the palette as the stage left it and from the layer colours saved at
// start, so that effects never pile up from frame to frame.
//
// The show calls these: the bounds when it sets up a stage, start and stop from its show commands, the
// step from its frame step.

#include "core/battledraw/BattleStageGraphics.h"
#include "core/battledraw/ClutAnimation.h"
#include "core/battledraw/StageLayers.h"
#include "core/gear/ModelTexture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Varnoth
{

class FBattleObjects;
class IBattleObjectsHost;

// One effect channel of the show.
struct FStageEffectChannel
{
    std::uint8_t Active = 0;
    std::uint8_t Mode = 0;   // 0-3 fade modes (0 as is, 1 half, 2 quarter, 3 grey), 4 scale; others none
    std::uint8_t Factor = 0; // 0 to 32: how far the colours stay as they were
    std::int8_t RedOffset = 0;
    std::int8_t GreenOffset = 0;
    std::int8_t BlueOffset = 0;

    friend bool operator==(const FStageEffectChannel&, const FStageEffectChannel&) = default;
};

inline constexpr std::size_t StageEffectChannelCount = 4;

// The show's effect channels, applied in order, and the flag it sets when it changes one.
struct FStageEffectChannels
{
    std::array<FStageEffectChannel, StageEffectChannelCount> Channels{};
    std::uint8_t Changed = 0;

    friend bool operator==(const FStageEffectChannels&, const FStageEffectChannels&) = default;
};

// The saved colours: nine red, green, blue triples.
inline constexpr std::size_t StageSavedColourBytes = 27;
using FStageSavedColours = std::array<std::uint8_t, StageSavedColourBytes>;

// Triple numbers in the saved colours.
namespace StageSavedTriple
{
inline constexpr std::size_t PlaneA = 0; // the horizon plane's colours A, B, C
inline constexpr std::size_t PlaneD = 3; // its colours D and E
inline constexpr std::size_t BandA = 5;  // band slot 0's colours A, B, C
inline constexpr std::size_t Back = 8;   // the show's back colour
inline constexpr std::size_t Count = 9;
} // namespace StageSavedTriple

// The effect's state, kept by the show.
struct FStagePaletteState
{
    // The video memory area that holds the stage model's palette images.
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    // The layer colours as they were at start; the triples of absent layers stay 0.
    FStageSavedColours SavedColours{};

    friend bool operator==(const FStagePaletteState&, const FStagePaletteState&) = default;
};

// The rectangle around the palette images of the stage model's pack (page images are passed over): each
// at (X + OffsetX, Y + OffsetY) of Width x Height, all read as unsigned 16-bit, the result cut to 16 bits.
// No palette image gives (2,048, 2,048, -4,096, -4,096).
void ComputeInstanceBounds(FStagePaletteState& state, std::span<const FModelTexture> images) noexcept;

// Recolours a triple with channel `channel` (0-3; any other number leaves it alone): base = 8 x the
// channel's offsets, plus (mode 0) the component, (1) half of it, (2) a quarter, (3) the triple's average;
// mode 4 starts from 0 and higher modes from the offsets alone; each component becomes
// base + factor x (component - base) / 32, kept within 0 to 255.
void ReadStageColourRecord(const FStageEffectChannels& channels, std::int32_t channel,
                           FStageColour& colour) noexcept;

// Starts the scene's palette animation over the state's rectangle (the channels' changed flag is cleared
// when it was not running) and saves the present layers' colours and the back colour.
void StartStageEffects(FStagePaletteState& state, FStageEffectChannels& channels, FBattleObjects& objects,
                       const FStageLayers& layers, const FStageColour& backColour);

// One frame: when the channels or the stage's feeds changed something and the animation runs, the work
// colours are made afresh from the palette and the active channels, the layer and back colours from the
// saved ones, and the work colours are written to video memory at the animation's rectangle through the
// host (none: nothing is written).
void StepStagePalette(const FStagePaletteState& state, FStageEffectChannels& channels,
                      FClutAnimation& animation, IBattleObjectsHost* host, FStageLayers& layers,
                      FStageColour& backColour);

// Stops the scene's palette animation (its palette goes back to video memory) and puts the saved colours
// back.
void StopStageEffects(const FStagePaletteState& state, FBattleObjects& objects, FStageLayers& layers,
                      FStageColour& backColour);

// The saved colours into the present plane's colours A-E, band slot 0's colours when that slot is
// present, and always the back colour. Band slot 1 is never touched.
void RestoreStageLayerColours(const FStageSavedColours& saved, FStageLayers& layers,
                              FStageColour& backColour) noexcept;

} // namespace Varnoth
