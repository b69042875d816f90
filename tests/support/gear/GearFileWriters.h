#pragma once

// Writers of the gear model files for tests, fuzz seeds and later fixtures: section containers, texture
// lists, skeletons, headers with cloths and spheres, cloth meshes, model packs (their MDL parts through
// the graphics fixtures' MDL writer), motion packs (script table, animation bank, scripts, sound
// container), variant archives, sequence extensions, the Battle program's object tables, and their places
// on a fixture disc. Every field a broken file gets wrong can be written as given. No file of the real
// game is used: every byte comes from a seed or from the test.

#include "core/base/Bytes.h"
#include "core/gear/BattleModel.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/graphics/FixedTransform.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/graphics/MdlWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// --- Section containers ---------------------------------------------------------------------------------

// The count, one offset per section from the container's own start, then the sections back to back.
FBytes WriteSectionContainer(const std::vector<FBytes>& sections);
// A container of the given count word and offsets, nothing behind them.
FBytes WriteSectionTable(std::uint32_t countWord, const std::vector<std::uint32_t>& offsets);

// --- Model packs ----------------------------------------------------------------------------------------

struct FGearTextureSpec
{
    std::uint32_t Tag = GearTextureTag::Image;
    std::int16_t X = 0, Y = 0;
    std::int16_t OffsetX = 0, OffsetY = 0;
    std::int16_t Width = 0, Height = 0;
    // None: width x height texels of a pattern when both are above 0.
    std::optional<std::vector<std::uint16_t>> Texels = std::nullopt;
};

// The texels a block carries.
std::vector<std::uint16_t> GearTextureTexels(const FGearTextureSpec& spec);
// What the reader makes of a block.
FModelTexture ExpectedGearTexture(const FGearTextureSpec& spec);

// The count (or `countWord`), as many skipped values of pattern, then the blocks.
FBytes WriteGearTextureList(const std::vector<FGearTextureSpec>& textures,
                            std::optional<std::uint32_t> countWord = std::nullopt);

constexpr std::uint32_t GearSkeletonEntry(std::int16_t part, std::uint16_t parent)
{
    return static_cast<std::uint16_t>(part) | (std::uint32_t{parent} << 16);
}
// The entries, then one whose part `stopPart` ends the list.
FBytes WriteGearSkeleton(const std::vector<std::uint32_t>& entries, std::int16_t stopPart);

// The description's 36 bytes (its sphere count as given) and its spheres.
FBytes WriteGearClothDescription(const FGearClothDescription& description);
// The 20 header bytes (not-read bytes of pattern) and each description.
FBytes WriteGearHeader(const FGearModelHeader& header, const std::vector<FGearClothDescription>& cloths);
// The mesh; the anchor count and the segment total as given when set.
FBytes WriteGearClothMesh(const FGearClothMesh& mesh,
                          std::optional<std::uint16_t> anchorCountWord = std::nullopt,
                          std::optional<std::uint16_t> segmentTotalWord = std::nullopt);

struct FGearModelPackSpec
{
    std::vector<FGearTextureSpec> Textures = {};
    FMdlModelSpec Model = {};
    std::vector<std::uint32_t> Skeleton = {};
    std::int16_t SkeletonStop = 0x7FFF; // the part of the entry that ends the list
    FGearModelHeader Header = {};       // its cloth count as given
    std::vector<FGearClothDescription> Cloths = {};
    std::vector<FGearClothMesh> Meshes = {}; // the header container's entries 1 and on
    std::vector<FBytes> ExtraSections = {};  // after the four
};

// A container of the four sections (and the extra ones): the texture list, the MDL model, the skeleton
// and the header container.
FBytes WriteGearModelPack(const FGearModelPackSpec& spec);

// Two textures (a page image and a palette), a model of `parts` parts, a skeleton of a bone per part and
// one without, and a header of one cloth with two spheres and its mesh.
FGearModelPackSpec MakeTestGearModelPackSpec(std::uint32_t seed, std::size_t parts = 3);
// A cloth mesh of `strands` strands of 1, 2, ... segments.
FGearClothMesh MakeTestClothMesh(std::uint32_t seed, std::size_t strands);
FGearClothDescription MakeTestClothDescription(std::uint32_t seed, std::size_t spheres);

// --- Motion packs ---------------------------------------------------------------------------------------

struct FGearMotionPackSpec
{
    std::vector<FBytes> Records = {}; // the animation bank's sections
    std::vector<FBytes> Scripts = {}; // the script table's sections 1 and on
    std::vector<FBytes> Sounds = {};  // the sound container's sections
};

// The motion pack container of the script table (the bank, then the scripts) and the sound container.
FBytes WriteGearMotionPack(const FGearMotionPackSpec& spec);
// Three animation records, two scripts and `sounds` sound sections (the second and the third differ).
FGearMotionPackSpec MakeTestGearMotionPackSpec(std::uint32_t seed, std::size_t sounds = 3);

// --- Animation records ----------------------------------------------------------------------------------

struct FGearRecordSpec
{
    std::int16_t Duration = 0;
    std::int16_t Flags = 0;
    std::int16_t SinglePose = 0;
    std::int16_t RotationKeys = 0;
    std::int16_t TranslationKeys = 0;
    std::int16_t Length = 0;
    std::int16_t KeptValue16 = 0;
    std::int32_t KeptValue32 = 0;
    FBytes Body = {}; // the pose, or the stream table, pose and streams
};

// The 24-byte header (the bytes nobody reads of pattern), then the body.
FBytes WriteGearRecord(const FGearRecordSpec& spec);

// A record that sets bone 1 to the angles and translation at once (a single pose).
FBytes MakePoseRecord(FShortVector angles, FShortVector translation);
// A record of one rotation stream on the root over four steps, travelling `length`, with `events` key
// events RootStreamKeyEventsAt bytes from its start.
inline constexpr std::uint32_t RootStreamKeyEventsAt = 40;
FBytes MakeRootStreamRecord(std::int16_t length, std::int16_t events = 0);

// --- Fuzz inputs of the motion-pack reads and the skeletons ---------------------------------------------

// The reads' input: a count byte, that many operations of 8 bytes (operation, selector, a 16-bit and a
// 32-bit value, little-endian), then the motion pack's bytes. The fuzz target and the seed program share it.
namespace GearReadFuzzOperation
{
enum : std::uint8_t
{
    ReadU16,      // at Value32
    ReadU8,       // at Value32
    WriteU16,     // Value16 at Value32
    RecordHeader, // at Value32
    ModelRecord,  // record Value16 % 512 - 128, default record Selector
    GearRecord,   // the same through the gear look-up
    PackRecord,   // record Value32 as a signed number
    Ownership,    // Selector bit 0: the module lets the pack go; bit 1: a fresh module
    Count,
};
}

struct FGearReadFuzzOperation
{
    std::uint8_t Operation = 0;
    std::uint8_t Selector = 0;
    std::uint16_t Value16 = 0;
    std::uint32_t Value32 = 0;
};

inline constexpr std::size_t GearReadFuzzOperationBytes = 8;

struct FGearReadFuzzInput
{
    std::vector<FGearReadFuzzOperation> Operations;
    FBytes Pack;
};

// Operations past the input's end are dropped; the pack is what follows them.
FGearReadFuzzInput SplitGearReadFuzzInput(FByteSpan input);
FBytes MakeGearReadFuzzInput(const FGearReadFuzzInput& input);

// The skeletons' input: a 16-bit entry count, that many 4-byte entries, then the operations, which the
// fuzz target reads as a stream of values.
namespace GearSkeletonFuzzOperation
{
enum : std::uint8_t
{
    SetBone,       // bone word, angles, translation, scale, flags byte (bit 0 world, 1 rotation, 2 order)
    Compose,       // model scale word
    ComposeScaled, // model scale word
    PoseFromBones, // then written back into the skeleton
    PoseFromWorld, // then written back into the skeleton
    SetPoseBone,   // bone word, four quaternion and three translation floats as their bits
    Joints,        // joint word, ancestor word, quaternion floats
    Blend,         // fraction float
    Sample,        // 32-bit time
    Quaternion,    // a 4.12 matrix of nine words
    Count,
};
}

struct FGearSkeletonFuzzInput
{
    std::vector<std::uint32_t> Entries;
    FBytes Operations;
};

FGearSkeletonFuzzInput SplitGearSkeletonFuzzInput(FByteSpan input);
FBytes MakeGearSkeletonFuzzInput(const FGearSkeletonFuzzInput& input);

// Pieces of a fuzz input, each a 32-bit length and its bytes, then the rest of the input. A length past
// the input's end takes what is left; pieces past it are empty.
std::vector<FBytes> SplitLengthPrefixedPieces(FByteSpan input, std::size_t pieces, FBytes& rest);
FBytes JoinLengthPrefixedPieces(const std::vector<FBytes>& pieces, FByteSpan rest);

// The animation fuzz target's input: a 32-bit length and the model pack, a 32-bit length and the motion
// pack, then the operations, which the target reads as a stream of values. The seed program shares it.
struct FGearAnimationFuzzInput
{
    FBytes ModelPack;
    FBytes MotionPack;
    FBytes Operations;
};

// Lengths past the input's end take what is left.
FGearAnimationFuzzInput SplitGearAnimationFuzzInput(FByteSpan input);
FBytes MakeGearAnimationFuzzInput(const FGearAnimationFuzzInput& input);

// --- Variant archives -----------------------------------------------------------------------------------

struct FGearVariantSpec
{
    std::vector<FGearVariantPart> Parts = {};
    std::optional<std::int16_t> CountWord = std::nullopt;
    FBytes MotionPack = {};                      // section 1 with parts
    FBytes ModelPack = {};                       // section 2 with parts
    std::vector<FGearTextureSpec> Textures = {}; // section 1 without parts
    std::vector<FBytes> ExtraSections = {};
};

// Section 0 the parts' list; then the motion and model packs (with parts) or the texture list.
FBytes WriteGearVariantArchive(const FGearVariantSpec& spec);
// Two parts with packs from the seed.
FGearVariantSpec MakeTestGearVariantSpec(std::uint32_t seed);

// --- The Battle program's object tables -----------------------------------------------------------------

// Gears from the seed (first files 10 apart, up to three variants), groups and places of pattern.
FBattleObjectTables MakeTestBattleObjectTables(std::uint32_t seed);
// Writes the three tables into an image as far as it reaches.
void WriteBattleObjectTables(FBytes& image, const FBattleObjectTables& tables);
// A Battle program image of `length` bytes holding the tables.
FBytes MakeBattleObjectTablesImage(const FBattleObjectTables& tables, std::uint64_t length = 342916);

// The fuzz input of the object tables: a 16-bit length selector (the image holds 342,880 + selector % 64
// bytes, around the tables' end) and bytes written over a fixture image from the gear model table on. The
// fuzz target and the seed program share it.
inline constexpr std::uint64_t BattleObjectTablesFuzzLengthBase = 342880;
inline constexpr std::uint64_t BattleObjectTablesFuzzLengthRange = 64;
FBytes BattleObjectTablesImageFromFuzzInput(FByteSpan input);
// The input that gives the image back (an image of a length the selector reaches).
FBytes MakeBattleObjectTablesFuzzInput(FByteSpan image);

// --- Their places on a disc -----------------------------------------------------------------------------

// Directory 4 files 1722 + 2N (motion) and 1723 + 2N (model).
void PlaceGearModel(FGameDiscBuilder& disc, std::int32_t model, FBytes motionPack, FBytes modelPack);
// Directory 41 files f + 1 (model), f + 2 (motion) and f + 2 + v for each variant v from 1.
void PlaceBattleGear(FGameDiscBuilder& disc, const FGearModelEntry& entry, FBytes modelPack,
                     FBytes motionPack, std::vector<FBytes> variants = {});
// Directory 40 files 2k + 1 (model) and 2k + 2 (motion).
void PlaceSpecialModel(FGameDiscBuilder& disc, std::int32_t model, FBytes modelPack, FBytes motionPack);
void PlaceSequenceExtension(FGameDiscBuilder& disc, std::int32_t file, FBytes bytes);

// A disc that holds the Battle program with `tables`, every gear of the table with its variants (variant
// 1 with parts, the others texture swaps), scene 2's graphics with a sprite entry and a model entry
// (entry 1), the three special models and the extension files of group 0 to 16 from base 1.
FGameDiscBuilder MakeGearDisc(const FBattleObjectTables& tables, std::uint32_t seed);

} // namespace Varnoth::Test
