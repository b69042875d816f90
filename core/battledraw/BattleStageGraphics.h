#pragma once

// A battle stage's two files in disc directory 15: file 2N + 6 is the scenery's model (a gear model pack
// whose fifth section places the skeleton's bones), file 2N + 7 the stage record (a length word, then the
// record). The record's fixed part (its first 1,292 bytes; the reader asks for 1,304) holds the stage's
// settings: the battle rules' layout (its first 836 bytes, which core/battle reads on its own), the floor
// box, six layers, colours, reference points and camera presets. After it come the offsets of the floor's
// corner and triangle tables and of an archive whose entry 0 places the obstacles and the texture scrolls
// and whose later entries are the stage's sequences. Every offset is checked against the record before a
// list is read; a stage that fails any check is refused whole.
//
// Record layout (offsets from the record's first byte, words little-endian):
//   836 u16 scale (4.12)   840 i16 track pool size   842 i16 a count minus one
//   844-850 i16 x4 floor box (x upper, x lower, z lower, z upper)   862 u8 fog flag   863 u8
//   864 + 40N layer N (N 0-5)   1,104-1,110 i16 x4 horizon plane values
//   1,112 / 1,116 / 1,120 colours A, B, C   1,124 / 1,132 i16 x3 points   1,140 ambient   1,144 shadow
//   1,148 + 12N camera preset N   1,244 i16 x3 origin   1,292 / 1,296 / 1,300 u32 corner, triangle and
//   archive offsets

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/GearModelPack.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// A floor triangle as the record stores it (14 bytes): the floor's own triangle.
using FStageFloorTriangle = FFloorTriangle;

// Red, green, blue.
using FStageColour = std::array<std::uint8_t, 3>;

// A bone's place in the scenery: x, y, z and the bone's draw kind.
struct FStageBonePlace
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Z = 0;
    std::int16_t DrawKind = 0;

    friend bool operator==(const FStageBonePlace&, const FStageBonePlace&) = default;
};

struct FBattleStageModel
{
    FGearModelPack Pack;
    std::vector<FStageBonePlace> BonePlaces; // one per bone of the pack's skeleton, in bone order

    friend bool operator==(const FBattleStageModel&, const FBattleStageModel&) = default;
};

// One of the record's six layer entries (40 bytes): four int32 then twelve int16; word 4 is the kind.
struct FStageLayer
{
    std::array<std::int32_t, 4> L{};
    std::array<std::int16_t, 12> W{};

    std::int16_t Kind() const noexcept { return W[4]; }

    friend bool operator==(const FStageLayer&, const FStageLayer&) = default;
};

inline constexpr std::int16_t StageLayerPicture = 1;
inline constexpr std::int16_t StageLayerColouredPicture = 2;
inline constexpr std::int16_t StageLayerHorizonPlane = 3;
inline constexpr std::int16_t StageLayerFogMarker = 5;

// A model-camera preset: a first and a second point.
struct FStageCameraPreset
{
    FShortVector First;
    FShortVector Second;

    friend bool operator==(const FStageCameraPreset&, const FStageCameraPreset&) = default;
};

struct FBattleStageRecord
{
    // The shortest record the reader takes; the fixed part's fields all lie below it.
    static constexpr std::size_t MinimumBytes = 1304;
    static constexpr std::size_t LayerCount = 6;
    static constexpr std::size_t LayerBytes = 40;
    static constexpr std::size_t FirstLayer = 864;
    static constexpr std::size_t FirstCameraPreset = 1148;
    static constexpr std::size_t CornerTableField = 1292;
    static constexpr std::size_t TriangleTableField = 1296;
    static constexpr std::size_t ArchiveField = 1300;

    FBytes Bytes;                      // the record's L bytes
    std::vector<FFloorVertex> Corners; // the floor's corners (x, y, z)
    std::vector<FStageFloorTriangle> Triangles;
    std::vector<FShortVector> Obstacles;
    std::array<std::uint32_t, 3> ScrollTables{}; // record offsets of the three scroll tables
    std::vector<std::uint32_t> Sequences;        // record offsets of archive entries 1 to m - 1

    // The accessors read the fixed part at its offsets. A record the reader made always holds them; one
    // built by hand that is shorter reads zeros past its end.
    std::uint16_t GetWord836() const noexcept;
    std::int16_t GetTrackPoolSize() const noexcept;
    std::int16_t GetWord842() const noexcept;
    std::array<std::int16_t, 4> GetFloorBounds() const noexcept; // x upper, x lower, z lower, z upper
    // Whether a layer (0 to 5, in order) is of kind 5; else whether byte 862 is not 0.
    bool HasKind5Layer() const noexcept;
    std::uint8_t GetByte863() const noexcept;
    // Layer N (0 to 5); an empty layer (kind 0) past the sixth.
    FStageLayer GetLayer(std::size_t n) const noexcept;
    // Projection distance, tilt factor, scroll speed x, scroll speed z.
    std::array<std::int16_t, 4> GetHorizonPlaneValues() const noexcept;
    FStageColour GetFogColour() const noexcept;                   // colour A, 1,112
    std::array<FStageColour, 3> GetLayerColours() const noexcept; // colours A, B, C
    FShortVector GetPoint1124() const noexcept;                   // the light direction
    FShortVector GetPoint1132() const noexcept;                   // the light colour
    FStageColour GetShadowColour() const noexcept;
    FShortVector GetOrigin() const noexcept;
    std::uint32_t GetArchiveOffset() const noexcept;
    // The four int16 at 256 + 8 x place (a party member's and an enemy's fixed placement points, which a
    // sequence reads together); none when they do not lie inside the record.
    std::optional<std::array<std::int16_t, 4>> GetPlaceValues(std::uint32_t place) const noexcept;

    friend bool operator==(const FBattleStageRecord&, const FBattleStageRecord&) = default;
};

struct FBattleStageGraphics
{
    FBattleStageModel Model;
    FBattleStageRecord Record;

    friend bool operator==(const FBattleStageGraphics&, const FBattleStageGraphics&) = default;
};

// The ambient light colour (1,140).
FStageColour ReadStageAmbientColour(const FBattleStageRecord& record) noexcept;
// Preset N (its 12 bytes at 1,148 + 12N); none for a negative N or a record too short for it.
std::optional<FStageCameraPreset> ReadStageCameraPreset(const FBattleStageRecord& record,
                                                        std::int32_t preset) noexcept;

// File F of directory 15, exactly as long as its index record says; "the disc lacks file F of the stages'
// directory" without a record or with a size of 0 or less.
TResult<FBytes> ReadStageDirectoryFile(const FIso9660& disc, const FDiscFileIndex& index, std::int64_t file);

TResult<FBattleStageModel> ReadBattleStageModel(FByteSpan bytes);
TResult<FBattleStageRecord> ReadBattleStageRecord(FByteSpan bytes);

// Stage N's model and record; a fault of either reader is prefixed "stage N: ".
TResult<FBattleStageGraphics> LoadBattleStageGraphics(const FIso9660& disc, const FDiscFileIndex& index,
                                                      std::int32_t stage);

} // namespace Varnoth
