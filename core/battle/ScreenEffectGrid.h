#pragma once

// The screen effects that open a battle, on a grid of triangles that cut the 320 x 224 picture into cells:
// the screen wave (FScreenEffectGrid, modes 0 to 4: the picture drawn as flat or rippling triangles that
// come toward the viewer and fade) and the screen shatter (FScreenShatterGrid: 2 x 14 x 20 shards of 16
// pixels, with 840 more for the columns left and right of the picture, that fly apart with random speed,
// spin and gravity and fade). All arithmetic is the console's fixed point; the shards draw from the
// console generator, so a seed gives one opening. The drawing of both is the renderer's.

#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// One shard of the screen shatter: one triangle of a 16-pixel cell of the picture.
struct FScreenEffectQuad
{
    std::array<std::int16_t, 3> Angle{}; // x, y, z
    std::array<std::int16_t, 3> Spin{};  // added to the angles each tick
    std::array<std::int32_t, 3> Position{};
    std::int32_t Delay = 0;                              // ticks before the shard moves
    std::array<std::int32_t, 3> Velocity{};              // 16.16
    std::int32_t Gravity = 0;                            // added to the y velocity each tick
    std::array<std::array<std::uint8_t, 3>, 2> Colour{}; // red, green, blue per frame parity

    friend bool operator==(const FScreenEffectQuad&, const FScreenEffectQuad&) = default;
};

// The battle host's shatter: shard index = column + 20 x row + 280 x layer; the extra shards at
// 420 x layer + 30 x row + (column + 15) for columns -15 to -1 and (column - 5) for 20 to 34.
struct FScreenShatterGrid
{
    static constexpr std::size_t PieceCount = 560;
    static constexpr std::size_t ExtraCount = 840;

    std::array<FScreenEffectQuad, PieceCount> Pieces{};
    std::int32_t Frame = 0;
    std::vector<FScreenEffectQuad> Extra;
    std::int32_t Timer = 86;
    std::int32_t Phase = 1; // 0 to 5
    std::int32_t Parity = 0;
    std::array<std::array<std::uint8_t, 3>, 2> FadeColour{{{255, 255, 255}, {255, 255, 255}}};
};

// The pieces of a sprite actors' screen shatter task (the host's main pieces, without the extra columns)
// and its frame counter.
struct FScreenEffectCells
{
    std::array<FScreenEffectQuad, FScreenShatterGrid::PieceCount> Pieces{};
    std::int32_t Frame = 0;
};

// One triangle of the screen wave as the renderer draws it: its rotation and translation, its three
// vertices, their grey levels (128 full), their texture points in pixels of the captured picture and
// whether it shows.
struct FScreenEffectDrawQuad
{
    FFixedTransform Transform;
    std::array<FShortVector, 3> Vertices{};
    std::array<std::uint8_t, 3> Grey{};
    std::array<std::array<std::int32_t, 2>, 3> TexturePoints{}; // x, y
    std::uint8_t Visible = 0;

    friend constexpr bool operator==(const FScreenEffectDrawQuad&, const FScreenEffectDrawQuad&) = default;
};

// A screen wave triangle on the screen: its three vertices (x, y), its depth byte and whether it shows.
struct FScreenEffectProjection
{
    std::array<std::array<std::int16_t, 2>, 3> Points{};
    std::uint8_t Depth = 0;
    bool Visible = false;

    friend constexpr bool operator==(const FScreenEffectProjection&,
                                     const FScreenEffectProjection&) = default;
};

// The three texture points of a shard of the layer (0 the upper-left triangle, 1 the lower-right one) in
// the 16-pixel cell at the row and column.
std::array<std::array<std::int32_t, 2>, 3> MakeEffectCellRect(std::int32_t layer, std::int32_t row,
                                                              std::int32_t column) noexcept;

// The screen wave's state.
class FScreenEffectGrid
{
  public:
    std::uint8_t Mode = 0;
    std::int32_t Frame = 0;
    std::int32_t Distance = 8192;
    std::array<std::uint8_t, 2> Colour{128, 128}; // grey level per frame parity, 128 full
    std::int32_t Brightness = 128;
    std::int32_t Phase = 0;
    std::int32_t Amplitude = 0;
    std::int32_t Acceleration = 64;

    // Mode, frame 0, distance 8,192, colours 128, brightness 128, acceleration 64; phase 1,792 and
    // amplitude 1,024 for mode 3, else 0.
    void Begin(std::uint8_t mode) noexcept;
    // One frame of the wave.
    void Step(std::int32_t parity) noexcept;
    // The wave's triangles of the columns first to end (inclusive), layer 0 then 1, row by row, column
    // by column, into the list, which is emptied first. Modes 0 and 1: 7 rows of 32-pixel cells placed at
    // the distance, grey the colour of the parity, shown while the distance is above 63. Other modes: 14
    // rows of 16-pixel cells whose vertices ripple in z and grey level (a cosine wave in mode 2, a sine
    // wave moving with the phase otherwise), always shown.
    void BuildQuads(std::int32_t parity, std::int32_t firstColumn, std::int32_t endColumn,
                    std::vector<FScreenEffectDrawQuad>& quads) const;
    // A wave triangle projected onto the screen (distance 512, centre (160, 112)); its depth byte is the
    // last vertex's depth / 256. Hidden when the quad is, and outside modes 0 and 1 when a vertex's
    // projection overflowed.
    FScreenEffectProjection ProjectCell(const FScreenEffectDrawQuad& quad) const noexcept;

    // One new shard of the shatter; advances the seed.
    static FScreenEffectQuad MakeCell(std::int32_t layer, std::int32_t row, std::int32_t column,
                                      std::uint32_t& seed, const FArctangentTable& table) noexcept;
    // The host's shatter from the seed (the extra shards from a copy of it, so they do not advance it).
    static void Build(FScreenShatterGrid& grid, std::uint32_t& seed, const FArctangentTable& table);
    // One tick of the host's shatter; the phase before the tick (0 once it is 5).
    static std::int32_t StepCells(FScreenShatterGrid& grid) noexcept;
    // The task's 560 pieces from the seed, in the host's order; frame 0.
    static void InitCells(FScreenEffectCells& cells, std::uint32_t& seed, const FArctangentTable& table);
    // One tick of the task's pieces: frame + 1, every piece stepped with the parity.
    static void StepCellsOfTask(FScreenEffectCells& cells, std::int32_t parity) noexcept;
    // One tick of a shard.
    static void StepCell(FScreenEffectQuad& shard, std::int32_t parity) noexcept;
    // The shard's rotation (its angles in x, y, z order) and its position as the translation.
    static FFixedTransform CellTransform(const FScreenEffectQuad& shard) noexcept;
    // The shard's depth key (0-255) from its layer's third vertex.
    static std::int32_t CellShade(const FScreenEffectQuad& shard, std::int32_t layer) noexcept;

  private:
    // The rippling modes' height t of a vertex: the wave at its distance from the picture's centre times
    // the amplitude / 4,096, rounded toward zero (the vertex's z is t / 4, its grey level brightness +
    // t / 128).
    std::int32_t RippleHeight(std::int16_t x, std::int16_t y) const noexcept;
    // The 2 x 14 x 20 pieces of the picture, layer by layer, row by row, from the seed.
    static void MakeMainPieces(std::array<FScreenEffectQuad, FScreenShatterGrid::PieceCount>& pieces,
                               std::uint32_t& seed, const FArctangentTable& table);
};

} // namespace Varnoth
