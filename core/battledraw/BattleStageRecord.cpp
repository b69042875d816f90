/*
 * Decodes a battle stage's settings straight from the record's raw little-endian bytes, at fixed
 * offsets and anew on each call, so nothing is cached and the record is never changed. The public
 * getters pair an offset with one of the small readers, which check the record's size before they
 * touch a byte and give 0 past its end. Gear places and camera presets are tables indexed by the
 * caller, so they return nullopt instead: the caller can then tell a bad index from a real point
 * at zero.
 */
#include "core/battledraw/BattleStageGraphics.h"

namespace Varnoth
{
namespace
{

constexpr std::size_t TrackPoolField = 840;
constexpr std::size_t Word836Field = 836;
constexpr std::size_t Word842Field = 842;
constexpr std::size_t FloorBoundsField = 844;
constexpr std::size_t FogFlagField = 862;
constexpr std::size_t Byte863Field = 863;
constexpr std::size_t HorizonPlaneField = 1104;
constexpr std::size_t FogColourField = 1112;
constexpr std::size_t ColourBField = 1116;
constexpr std::size_t ColourCField = 1120;
constexpr std::size_t Point1124Field = 1124;
constexpr std::size_t Point1132Field = 1132;
constexpr std::size_t AmbientColourField = 1140;
constexpr std::size_t ShadowColourField = 1144;
constexpr std::size_t OriginField = 1244;
// GetLayer reads a layer's 16-bit words from byte 16 on, so the kind is word 4 of them: 16 + 2 * 4
// = 24.
constexpr std::size_t LayerKindOffset = 24;
constexpr std::uint64_t CameraPresetBytes = 12;
constexpr std::uint64_t FirstPlaceField = 256;
constexpr std::uint64_t PlaceBytes = 8;

// Fields read zeros past the end of a record built by hand shorter than the fixed part.
std::uint8_t ByteAt(const FBytes& bytes, std::size_t offset) noexcept
{
    return offset < bytes.size() ? bytes[offset] : std::uint8_t{0};
}

std::uint16_t U16At(const FBytes& bytes, std::size_t offset) noexcept
{
    // A word cut by the record's end reads as 0 whole, not as its one remaining byte.
    return RangeInside(bytes.size(), offset, 2) ? LoadU16Le(bytes.data() + offset) : std::uint16_t{0};
}

std::int16_t I16At(const FBytes& bytes, std::size_t offset) noexcept
{
    return static_cast<std::int16_t>(U16At(bytes, offset));
}

std::uint32_t U32At(const FBytes& bytes, std::size_t offset) noexcept
{
    return RangeInside(bytes.size(), offset, 4) ? LoadU32Le(bytes.data() + offset) : std::uint32_t{0};
}

std::array<std::int16_t, 4> FourI16At(const FBytes& bytes, std::size_t offset) noexcept
{
    return {I16At(bytes, offset), I16At(bytes, offset + 2), I16At(bytes, offset + 4),
            I16At(bytes, offset + 6)};
}

FShortVector PointAt(const FBytes& bytes, std::size_t offset) noexcept
{
    return {I16At(bytes, offset), I16At(bytes, offset + 2), I16At(bytes, offset + 4)};
}

FStageColour ColourAt(const FBytes& bytes, std::size_t offset) noexcept
{
    // The bytes are checked one by one, so a record that ends inside a colour keeps the components
    // it has. PointAt does the same word by word.
    return {ByteAt(bytes, offset), ByteAt(bytes, offset + 1), ByteAt(bytes, offset + 2)};
}

std::size_t LayerAt(std::size_t n) noexcept
{
    return FBattleStageRecord::FirstLayer + FBattleStageRecord::LayerBytes * n;
}

} // namespace

// Read unsigned, unlike the words at 840 and 842. CameraChannel multiplies its lengths by it and
// shifts right by 12, so 4096 keeps a length and 8192 turns 300 into 600.
std::uint16_t FBattleStageRecord::GetWord836() const noexcept
{
    return U16At(Bytes, Word836Field);
}

std::int16_t FBattleStageRecord::GetTrackPoolSize() const noexcept
{
    return I16At(Bytes, TrackPoolField);
}

std::int16_t FBattleStageRecord::GetWord842() const noexcept
{
    return I16At(Bytes, Word842Field);
}

std::array<std::int16_t, 4> FBattleStageRecord::GetFloorBounds() const noexcept
{
    return FourI16At(Bytes, FloorBoundsField);
}

// True when a layer's kind word is the fog marker or, failing that, when the flag byte at 862 is
// not 0; either one is enough.
bool FBattleStageRecord::HasKind5Layer() const noexcept
{
    for (std::size_t n = 0; n < LayerCount; ++n)
        if (I16At(Bytes, LayerAt(n) + LayerKindOffset) == StageLayerFogMarker)
            return true;
    return ByteAt(Bytes, FogFlagField) != 0;
}

std::uint8_t FBattleStageRecord::GetByte863() const noexcept
{
    return ByteAt(Bytes, Byte863Field);
}

FStageLayer FBattleStageRecord::GetLayer(std::size_t n) const noexcept
{
    FStageLayer layer;
    // An index past the last layer gives a default layer, not a fault, and must be stopped here
    // because the bytes that follow the layers belong to other fields.
    if (n >= LayerCount)
        return layer;
    const std::size_t at = LayerAt(n);
    for (std::size_t i = 0; i < layer.L.size(); ++i)
        layer.L[i] = static_cast<std::int32_t>(U32At(Bytes, at + 4 * i));
    for (std::size_t k = 0; k < layer.W.size(); ++k)
        layer.W[k] = I16At(Bytes, at + 16 + 2 * k);
    return layer;
}

std::array<std::int16_t, 4> FBattleStageRecord::GetHorizonPlaneValues() const noexcept
{
    return FourI16At(Bytes, HorizonPlaneField);
}

FStageColour FBattleStageRecord::GetFogColour() const noexcept
{
    return ColourAt(Bytes, FogColourField);
}

// The first of the three is the same colour that GetFogColour returns.
std::array<FStageColour, 3> FBattleStageRecord::GetLayerColours() const noexcept
{
    return {ColourAt(Bytes, FogColourField), ColourAt(Bytes, ColourBField), ColourAt(Bytes, ColourCField)};
}

FShortVector FBattleStageRecord::GetPoint1124() const noexcept
{
    return PointAt(Bytes, Point1124Field);
}

FShortVector FBattleStageRecord::GetPoint1132() const noexcept
{
    return PointAt(Bytes, Point1132Field);
}

FStageColour FBattleStageRecord::GetShadowColour() const noexcept
{
    return ColourAt(Bytes, ShadowColourField);
}

FShortVector FBattleStageRecord::GetOrigin() const noexcept
{
    return PointAt(Bytes, OriginField);
}

std::uint32_t FBattleStageRecord::GetArchiveOffset() const noexcept
{
    return U32At(Bytes, ArchiveField);
}

std::optional<std::array<std::int16_t, 4>>
FBattleStageRecord::GetPlaceValues(std::uint32_t place) const noexcept
{
    // Widened to 64 bits before the check, so a huge index cannot wrap round to an offset inside
    // the record. Place 3 starts at 256 + 8 * 3 = 280.
    const std::uint64_t at = FirstPlaceField + PlaceBytes * place;
    if (!RangeInside(Bytes.size(), at, PlaceBytes))
        return std::nullopt;
    return FourI16At(Bytes, static_cast<std::size_t>(at));
}

FStageColour ReadStageAmbientColour(const FBattleStageRecord& record) noexcept
{
    return ColourAt(record.Bytes, AmbientColourField);
}

std::optional<FStageCameraPreset> ReadStageCameraPreset(const FBattleStageRecord& record,
                                                        std::int32_t preset) noexcept
{
    // Must come before the cast: -1 would become a huge unsigned number, and the product would
    // wrap to an offset 12 bytes before the first preset.
    if (preset < 0)
        return std::nullopt;
    const std::uint64_t at =
        FBattleStageRecord::FirstCameraPreset + CameraPresetBytes * static_cast<std::uint64_t>(preset);
    if (!RangeInside(record.Bytes.size(), at, CameraPresetBytes))
        return std::nullopt;
    const auto offset = static_cast<std::size_t>(at);
    // A preset is two points of three 16-bit words each, so the second starts 6 bytes after the
    // first.
    return FStageCameraPreset{PointAt(record.Bytes, offset), PointAt(record.Bytes, offset + 6)};
}

} // namespace Varnoth
