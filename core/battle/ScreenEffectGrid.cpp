// The battle's opening screen effects: the screen wave's steps and the shatter's shards.

#include "core/battle/ScreenEffectGrid.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometryState.h"
#include "core/state/GameRandom.h"

namespace Varnoth
{
namespace
{

// Where a shard of each layer starts: x is (16 x column - offset) x 32, y is 512 x row + base.
constexpr std::array<std::int32_t, 2> ShardXOffset{155, 149};
// Added to row 0 of each layer. With 512 units to a 16-pixel cell a pixel is 32 units, so the
// picture's top edge is -112 x 32 = -3,584, and the layers' centres lie 160 and 352 units below
// it.
constexpr std::array<std::int32_t, 2> ShardYBase{-3424, -3232};
constexpr std::int32_t ShardStartZ = 16384;
constexpr std::int32_t ShardRowPitch = 512;

// Two layers of 14 x 20 give the 560 shards of PieceCount. MakeMainPieces indexes the array with
// these numbers, so they must change together.
constexpr std::int32_t MainRows = 14;
constexpr std::int32_t MainColumns = 20;
constexpr std::int32_t ExtraColumnsPerSide = 15;
// The row stride of the extra shards; 2 x 14 x 30 = 840 has to equal ExtraCount, the size Build
// gives the list before filling it.
constexpr std::int32_t ExtraRowStride = 2 * ExtraColumnsPerSide;

// The fade of a shard's colour and of the host's fade colour per tick.
constexpr std::int32_t ShardFade = 6;
// A parity's colour reaches 0 after 22 fades (255 / 12 rounded up). StepCells fades one parity per
// tick, so both are black after 44 ticks.
constexpr std::int32_t GridFade = 12;
// From 128 a level needs 43 fades: 42 leave 2, and the next one stops at 0.
constexpr std::int32_t WaveFade = 3;

constexpr std::size_t ParityIndex(std::int32_t parity) noexcept
{
    // Keeps only the lowest bit, so any parity, even a negative one, indexes one of the two
    // colours.
    return static_cast<std::size_t>(parity & 1);
}

constexpr std::uint8_t FadeByte(std::uint8_t value, std::int32_t amount) noexcept
{
    // Stops at 0 instead of wrapping: 3 less 6 gives 0, not 253.
    return static_cast<std::uint8_t>(value > amount ? value - amount : 0);
}

void FadeColour(std::array<std::uint8_t, 3>& colour, std::int32_t amount) noexcept
{
    for (std::uint8_t& c : colour)
        c = FadeByte(c, amount);
}

// One step of the console generator: the 15 bits (s / 65,536) & 0x7FFF of the new seed.
std::int32_t DrawRandom(std::uint32_t& seed) noexcept
{
    return static_cast<std::int32_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF);
}

// The divisor of the y angle's spread: the picture's half diagonal in pixels (the integer square root of
// 160^2 + 112^2 = 38,144) times 1,024.
std::int32_t SpreadDivisor() noexcept
{
    // The root is 195, so the divisor is 199,680.
    return Mul32(SquareRootFixed(38144), 1024);
}

// A 16-pixel cell of the shatter's pieces.
constexpr std::int32_t ShardCellPixels = 16;

// The screen wave's triangle centres, x and y base per layer: 32-pixel cells in modes 0 and 1, 16-pixel
// cells in the rippling modes.
constexpr std::array<std::array<std::int32_t, 2>, 2> FlatCentreBase{{{-2400, -1632}, {-2208, -1440}}};
// The wave has 16 units per pixel, so the left edge is -160 x 16 = -2,560. The layer 0 centre is
// 80 units right of it at -2,480, and the corner offset of -80 in SmallTriangle leads back to the
// edge.
constexpr std::array<std::array<std::int32_t, 2>, 2> RippleCentreBase{{{-2480, -1712}, {-2384, -1616}}};

// A cell's two triangles around their centres: layer 0 the upper-left one (top-left, top-right,
// bottom-left corners), layer 1 the lower-right one (top-right, bottom-right, bottom-left). The 512-unit
// triangles make the 32-pixel cells of modes 0 and 1 and the shatter's pieces, the 256-unit ones the
// 16-pixel cells of the rippling modes.
constexpr std::array<std::array<FShortVector, 3>, 2> LargeTriangle{{
    {{{-160, -160, 0}, {352, -160, 0}, {-160, 352, 0}}},
    {{{160, -352, 0}, {160, 160, 0}, {-352, 160, 0}}},
}};
// The corners must stay in the order of CellTexturePoints, since vertex n is drawn with texture
// point n.
constexpr std::array<std::array<FShortVector, 3>, 2> SmallTriangle{{
    {{{-80, -80, 0}, {176, -80, 0}, {-80, 176, 0}}},
    {{{80, -176, 0}, {80, 80, 0}, {-176, 80, 0}}},
}};

// Modes 0 and 1 draw flat triangles of 32 pixels that fade; every other mode ripples 16-pixel ones.
constexpr bool IsFlatMode(std::uint8_t mode) noexcept
{
    return mode < 2;
}

// The texture points of a cell's triangle in pixels of the captured picture; a layer other than 0 is
// the lower-right triangle.
std::array<std::array<std::int32_t, 2>, 3> CellTexturePoints(std::int32_t layer, std::int32_t row,
                                                             std::int32_t column, std::int32_t size) noexcept
{
    // Columns may lie outside the picture: column -1 with size 16 spans x -16 to 0.
    const std::int32_t x = Mul32(size, column);
    const std::int32_t y = Mul32(size, row);
    const std::int32_t right = Add32(x, size);
    const std::int32_t bottom = Add32(y, size);
    if (layer == 0)
        return {{{x, y}, {right, y}, {x, bottom}}};
    return {{{right, y}, {right, bottom}, {x, bottom}}};
}

} // namespace

// Sets every field of the state, so a wave can start at any time, whatever ran before it. Mode 3
// starts with an amplitude, so it ripples from its first frame.
void FScreenEffectGrid::Begin(std::uint8_t mode) noexcept
{
    Mode = mode;
    Frame = 0;
    Distance = 8192;
    Colour = {128, 128};
    Brightness = 128;
    Acceleration = 64;
    Phase = mode == 3 ? 1792 : 0;
    Amplitude = mode == 3 ? 1024 : 0;
}

void FScreenEffectGrid::Step(std::int32_t parity) noexcept
{
    // Counted before the mode is handled, so the frame tests below see 1 on the first step.
    Frame = Add32(Frame, 1);
    switch (Mode)
    {
    case 0:
        // Mode 0 also comes nearer and then shares the fade of mode 1. From 8,192 the distance is
        // 64 after 127 steps, still shown, and 0 after 128, where BuildQuads hides the triangles.
        Distance = Sub32(Distance, 64);
        [[fallthrough]];
    case 1:
    {
        // Only the given parity's level fades. The caller has to alternate the parity for both to
        // go dark.
        std::uint8_t& colour = Colour[ParityIndex(parity)];
        colour = FadeByte(colour, WaveFade);
        break;
    }
    case 2:
        // The acceleration grows before it is used, so the first steps come nearer by 74, 84 and
        // 94 units.
        Acceleration = Add32(Acceleration, 10);
        Distance = Sub32(Distance, Acceleration);
        Amplitude = Add32(Amplitude, 1536);
        // Darkening starts on frame 25. Brightness is a signed number that goes below 0 on frame
        // 31 (128 - 7 x 20 = -12); BuildQuads clamps it when it makes the grey level.
        if (Frame >= 25)
            Brightness = Sub32(Brightness, 20);
        break;
    case 3:
        Acceleration = Add32(Acceleration, 1);
        Phase = Add32(Phase, 160);
        Distance = Sub32(Distance, 60);
        // The ripple grows up to frame 66, where the amplitude is 1,024 + 66 x 128 = 9,472. From
        // then on it holds that height while the picture darkens, below 0 on frame 72.
        if (Frame >= 67)
            Brightness = Sub32(Brightness, 24);
        else
            Amplitude = Add32(Amplitude, 128);
        break;
    case 4:
        Acceleration = Add32(Acceleration, 1);
        Amplitude = Add32(Amplitude, 64);
        Distance = Sub32(Distance, 30);
        // The phase moves faster as the acceleration grows: by 144 on the first step (65 / 4 = 16,
        // plus 128) and by 145 from the fourth.
        Phase = Add32(Phase, Add32(ConsoleDivide(Acceleration, 4), 128));
        // At 4 per frame the brightness takes 32 frames to go from 128 to 0, from frame 101 to
        // frame 132.
        if (Frame >= 101)
            Brightness = Sub32(Brightness, 4);
        break;
    // A mode above 4 only counts frames. BuildQuads still treats it as a rippling mode, but with
    // amplitude 0 its triangles stay level at brightness 128.
    default:
        break;
    }
}

// Makes seven draws in a fixed order: speed, z spread, y spread, gravity and three spins. A draw
// added, dropped or moved changes this shard and all later ones from the same seed.
FScreenEffectQuad FScreenEffectGrid::MakeCell(std::int32_t layer, std::int32_t row, std::int32_t column,
                                              std::uint32_t& seed, const FArctangentTable& table) noexcept
{
    const std::size_t l = layer != 0 ? 1 : 0;
    FScreenEffectQuad shard{};
    // Column 0 of layer 0 starts at (0 - 155) x 32 = -4,960, column 10 at 160, just right of the
    // centre.
    const std::int32_t x = Mul32(Sub32(Mul32(column, 16), ShardXOffset[l]), 32);
    const std::int32_t y = Add32(Mul32(row, ShardRowPitch), ShardYBase[l]);
    shard.Position = {x, y, ShardStartZ};

    // Drawn first though used only after the angles; its place in the order is part of what a seed
    // yields.
    const std::int32_t speedDraw = DrawRandom(seed);

    // The distance from the picture's centre delays the shard and widens its flight.
    const std::int32_t x16 = Wrap16(x);
    // The columns -15 to 34 keep x within 12,640 either way, so the wrap to 16 bits changes
    // neither coordinate and the sum of squares fits in 32 bits.
    const std::int32_t y16 = Wrap16(y);
    const std::int32_t d = SquareRootFixed(Add32(Mul32(x16, x16), Mul32(y16, y16)));
    // A shard at the centre starts at once. The top-left one at (-4,960, -3,424) has d = 6,027 and
    // waits 5 ticks, and the outermost extra shards wait 12, so the picture breaks from the middle
    // outward.
    shard.Delay = d / 1024;
    const std::int32_t direction = Atan2Fixed(y, x, table);

    const std::int32_t zSpread = DrawRandom(seed) & 0x3FF;
    shard.Angle[2] = Wrap16(std::int64_t{direction} + 1536 + zSpread);
    const std::int32_t ySpread = DrawRandom(seed) & 0x3F;
    // The first part grows with the distance, 61 for the corner's d of 6,027, and the draw shifts
    // it by -32 to 31.
    shard.Angle[1] = Wrap16(std::int64_t{ConsoleDivide(Mul32(d, 2048), SpreadDivisor())} + ySpread - 32);
    shard.Angle[0] = 0;

    // Turns the straight line toward the viewer into the shard's own direction. The x angle is
    // still 0 here, so only y and z take part.
    const FFixedTransform rotation = MakeRotationMatrixZyx({0, shard.Angle[1], shard.Angle[2]});
    // 500 to 1,499 units per tick in 16.16; the largest, 98,238,464, still fits in 32 bits. The
    // minus sign below sends the shard toward smaller z, which is nearer.
    const std::int32_t speed = (500 + speedDraw % 1000) * 65536;
    const FLongVector velocity = ApplyMatrixToLongVector(rotation, {0, 0, -speed});
    shard.Velocity = {velocity.X, velocity.Y, velocity.Z};

    // Between 201 x 256 and 1,800 x 256, about 0.8 to 7 units per tick in 16.16. It is always
    // positive, and y grows downward, so every shard falls.
    shard.Gravity = (1800 - DrawRandom(seed) % 1600) * 256;

    // The x and y spins run from -127 to 128, the z spin from -255 to 256.
    shard.Spin[0] = static_cast<std::int16_t>((DrawRandom(seed) & 0xFF) - 127);
    shard.Spin[1] = static_cast<std::int16_t>((DrawRandom(seed) & 0xFF) - 127);
    shard.Spin[2] = static_cast<std::int16_t>((DrawRandom(seed) & 0x1FF) - 255);

    shard.Colour = {{{255, 255, 255}, {255, 255, 255}}};
    return shard;
}

void FScreenEffectGrid::MakeMainPieces(std::array<FScreenEffectQuad, FScreenShatterGrid::PieceCount>& pieces,
                                       std::uint32_t& seed, const FArctangentTable& table)
{
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < MainRows; ++row)
            for (std::int32_t column = 0; column < MainColumns; ++column)
            {
                // Layer 1, row 2, column 3 gives 3 + 40 + 280 = 323. The loops visit the indices
                // in rising order, so the draws follow the index.
                const auto index =
                    static_cast<std::size_t>(column + MainColumns * row + MainColumns * MainRows * layer);
                pieces[index] = MakeCell(layer, row, column, seed, table);
            }
}

void FScreenEffectGrid::Build(FScreenShatterGrid& grid, std::uint32_t& seed, const FArctangentTable& table)
{
    // 86 ticks are 43 fades of each parity, just what a shard without delay needs to go from 255
    // to 0 in steps of 6.
    grid.Timer = 86;
    grid.Phase = 1;
    grid.Parity = 0;
    grid.FadeColour = {{{255, 255, 255}, {255, 255, 255}}};
    grid.Frame = 0;

    MakeMainPieces(grid.Pieces, seed, table);

    // The shards beyond the picture's left and right edges draw from a copy of the seed, in index order.
    grid.Extra.assign(FScreenShatterGrid::ExtraCount, FScreenEffectQuad{});
    // Taken after the main pieces, so the extra shards go on from the state the last main piece
    // left. The caller's next draws repeat the same numbers.
    std::uint32_t extraSeed = seed;
    std::size_t index = 0;
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < MainRows; ++row)
            for (std::int32_t slot = 0; slot < ExtraRowStride; ++slot)
            {
                // Slots 0 to 14 become columns -15 to -1, slots 15 to 29 become columns 20 to 34.
                const std::int32_t column = slot < ExtraColumnsPerSide
                                                ? slot - ExtraColumnsPerSide
                                                : slot + MainColumns - ExtraColumnsPerSide;
                grid.Extra[index++] = MakeCell(layer, row, column, extraSeed, table);
            }
}

void FScreenEffectGrid::InitCells(FScreenEffectCells& cells, std::uint32_t& seed,
                                  const FArctangentTable& table)
{
    cells.Frame = 0;
    // MakeMainPieces replaces each piece whole, so the cells can be used again without clearing.
    MakeMainPieces(cells.Pieces, seed, table);
}

void FScreenEffectGrid::StepCellsOfTask(FScreenEffectCells& cells, std::int32_t parity) noexcept
{
    cells.Frame = Add32(cells.Frame, 1);
    for (FScreenEffectQuad& piece : cells.Pieces)
        StepCell(piece, parity);
}

std::int32_t FScreenEffectGrid::StepCells(FScreenShatterGrid& grid) noexcept
{
    // The timer rests at 0; the shards go on moving after that.
    if (grid.Timer > 0)
        --grid.Timer;
    // Flipped before the shards step, so the first tick after Build fades the colours of parity 1.
    grid.Parity = grid.Parity == 0 ? 1 : 0;
    std::int32_t result = 0;
    // After Build the ticks return 1, 2, 3, 4 and then 0 for good, because the phase stays at 5.
    if (grid.Phase != 5)
    {
        result = grid.Phase;
        grid.Phase = Add32(grid.Phase, 1);
    }
    grid.Frame = Add32(grid.Frame, 1);
    for (FScreenEffectQuad& shard : grid.Pieces)
        StepCell(shard, grid.Parity);
    for (FScreenEffectQuad& shard : grid.Extra)
        StepCell(shard, grid.Parity);
    FadeColour(grid.FadeColour[ParityIndex(grid.Parity)], GridFade);
    return result;
}

void FScreenEffectGrid::StepCell(FScreenEffectQuad& shard, std::int32_t parity) noexcept
{
    // A waiting shard neither moves nor fades. With a delay of 5 its first movement comes on the
    // sixth tick.
    if (shard.Delay != 0)
    {
        shard.Delay = Sub32(shard.Delay, 1);
        return;
    }
    FadeColour(shard.Colour[ParityIndex(parity)], ShardFade);
    for (std::size_t k = 0; k < 3; ++k)
    {
        // The position uses the velocity from before this tick's drag. The shift rounds down, so
        // -1.5 units move the shard by -2.
        shard.Position[k] = Add32(shard.Position[k], ShiftRightArithmetic(shard.Velocity[k], 16));
        shard.Angle[k] = Add16(shard.Angle[k], shard.Spin[k]);
        // Drag takes a sixteenth of the speed each tick. The division drops the fraction toward
        // zero, so a raw velocity below 16 no longer shrinks.
        shard.Velocity[k] = Sub32(shard.Velocity[k], shard.Velocity[k] / 16);
    }
    // Added after the drag, so the full gravity counts. The fall levels off near 16 times the
    // gravity, about 112 units per tick for the strongest.
    shard.Velocity[1] = Add32(shard.Velocity[1], shard.Gravity);
}

std::array<std::array<std::int32_t, 2>, 3> MakeEffectCellRect(std::int32_t layer, std::int32_t row,
                                                              std::int32_t column) noexcept
{
    // Layer 1, row 2, column 3 gives (64, 32), (64, 48) and (48, 48).
    return CellTexturePoints(layer, row, column, ShardCellPixels);
}

void FScreenEffectGrid::BuildQuads(std::int32_t parity, std::int32_t firstColumn, std::int32_t endColumn,
                                   std::vector<FScreenEffectDrawQuad>& quads) const
{
    quads.clear();
    const bool flat = IsFlatMode(Mode);
    // Either size covers the 224 lines: 7 rows of 32 pixels or 14 of 16. The full width takes
    // columns 0 to 9 in the flat modes and 0 to 19 in the others.
    const std::int32_t cellPixels = flat ? 32 : 16;
    const std::int32_t pitch = flat ? 512 : 256;
    const std::int32_t rows = flat ? 7 : 14;
    const auto& centres = flat ? FlatCentreBase : RippleCentreBase;
    const auto& table = flat ? LargeTriangle : SmallTriangle;
    const std::uint8_t grey = Colour[ParityIndex(parity)];
    const std::uint8_t visible = flat && Distance <= 63 ? 0 : 1;
    // An end before the first column leaves the list empty; without the test the negative count
    // would turn into a huge reservation.
    if (endColumn >= firstColumn)
        quads.reserve(static_cast<std::size_t>(2 * rows) *
                      static_cast<std::size_t>(std::int64_t{endColumn} - firstColumn + 1));

    for (std::int32_t layer = 0; layer < 2; ++layer)
    {
        const std::size_t l = static_cast<std::size_t>(layer);
        for (std::int32_t row = 0; row < rows; ++row)
            // A 64-bit count, so that an end column of the largest value still ends the loop.
            for (std::int64_t k = firstColumn; k <= endColumn; ++k)
            {
                const auto column = static_cast<std::int32_t>(k);
                FScreenEffectDrawQuad quad;
                quad.Transform = FFixedTransform::Identity();
                quad.TexturePoints = CellTexturePoints(layer, row, column, cellPixels);
                quad.Visible = visible;
                const std::int32_t x = Add32(Mul32(pitch, column), centres[l][0]);
                const std::int32_t y = Add32(Mul32(pitch, row), centres[l][1]);
                if (flat)
                {
                    // The flat triangles keep their corners relative to their own centre, and the
                    // translation puts them in place.
                    quad.Transform.Translation = {x, y, Distance};
                    quad.Vertices = table[l];
                    quad.Grey = {grey, grey, grey};
                }
                else
                {
                    // Here the vertices carry the full position from the picture's centre, which
                    // RippleHeight needs, so the translation holds the distance alone.
                    quad.Transform.Translation = {0, 0, Distance};
                    for (std::size_t n = 0; n < 3; ++n)
                    {
                        const std::int16_t vx = Wrap16(std::int64_t{x} + table[l][n].X);
                        const std::int16_t vy = Wrap16(std::int64_t{y} + table[l][n].Y);
                        const std::int32_t t = RippleHeight(vx, vy);
                        // A height of 1,280 gives z 320 and raises the grey level by 10.
                        quad.Vertices[n] = {vx, vy, Wrap16(ShiftRightArithmetic(t, 2))};
                        quad.Grey[n] = static_cast<std::uint8_t>(
                            Clamp(Add32(Brightness, ShiftRightArithmetic(t, 7)), 0, 255));
                    }
                }
                quads.push_back(quad);
            }
    }
}

std::int32_t FScreenEffectGrid::RippleHeight(std::int16_t x, std::int16_t y) const noexcept
{
    const std::int32_t r = SquareRootFixed(Add32(Mul32(x, x), Mul32(y, y)));
    // Mode 2 has no phase, so its rings stand still and only grow in height; in the other modes
    // the phase moves them. The height depends on x and y alone, so corners that neighbouring
    // triangles share stay together.
    const std::int32_t wave =
        Mode == 2 ? CosFixed(ConsoleDivide(Mul32(r, 3), 5)) : SinFixed(Add32(Mul32(2, r), Phase));
    // Multiplied before dividing to keep the fraction: a wave value of 4,096 gives the full
    // amplitude.
    return ConsoleDivide(Mul32(wave, Amplitude), 4096);
}

FScreenEffectProjection FScreenEffectGrid::ProjectCell(const FScreenEffectDrawQuad& quad) const noexcept
{
    FGeometryState geometry;
    geometry.Transform = quad.Transform;
    geometry.ProjectionDistance = 512;
    // The screen offsets are 16.16, hence the shift.
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;

    FScreenEffectProjection projection;
    bool overflow = false;
    std::uint16_t lastDepth = 0;
    for (std::size_t n = 0; n < 3; ++n)
    {
        const FProjectedVertex vertex = ProjectToScreen(geometry, quad.Vertices[n]);
        projection.Points[n] = {vertex.ScreenX, vertex.ScreenY};
        // One overflowing vertex is enough to mark the whole triangle.
        overflow = overflow || (vertex.Flags & GeometryFlag::SumNegative) != 0;
        // Overwritten by each vertex, so the third one's depth remains after the loop.
        lastDepth = vertex.Depth;
    }
    projection.Depth = static_cast<std::uint8_t>(lastDepth / 256);
    // Only the rippling modes hide a triangle whose projection overflowed (bit 15 of its flags).
    projection.Visible = quad.Visible != 0 && (IsFlatMode(Mode) || !overflow);
    return projection;
}

FFixedTransform FScreenEffectGrid::CellTransform(const FScreenEffectQuad& shard) noexcept
{
    FFixedTransform transform = MakeRotationMatrixXyz({shard.Angle[0], shard.Angle[1], shard.Angle[2]});
    transform.Translation = {shard.Position[0], shard.Position[1], shard.Position[2]};
    return transform;
}

std::int32_t FScreenEffectGrid::CellShade(const FScreenEffectQuad& shard, std::int32_t layer) noexcept
{
    // The third corner's depth: row 2 of the shard's rotation, rounded toward zero, plus the shard's z.
    const FFixedTransform rotation = CellTransform(shard);
    // Index 2 is the third corner. Its z is 0 in both layers, so the last product below adds
    // nothing.
    const FShortVector& corner = LargeTriangle[layer != 0 ? 1 : 0][2];
    const std::int32_t sum =
        Add32(Add32(Mul32(rotation.At(2, 0), corner.X), Mul32(rotation.At(2, 1), corner.Y)),
              Mul32(rotation.At(2, 2), corner.Z));
    const std::int32_t z = Add32(ConsoleDivide(sum, 4096), shard.Position[2]);
    // A corner behind the viewer gets key 0. An unrotated shard at its starting z of 16,384 gets
    // 64.
    return Clamp(z, 0, 65535) / 256;
}

} // namespace Varnoth
