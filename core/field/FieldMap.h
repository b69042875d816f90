#pragma once

// Field map files and their loading. Map N (0 to 729) is two files of directory 4: its archive, file
// 2N + 184, and its texture stream, file 2N + 185. The readers here refuse the CD-authoring placeholders
// that stand in for maps the game never shipped, and build the loaded map (FFieldMap): the archive's header
// values and actor definitions, the map's models, walkmesh, areas, images and texture-stream images, its
// byte sections, and its message table with the player's text overrides applied. The field's map entry and
// map change load maps through LoadFieldMap; the texture catalogue, the story documents and the text
// export use the smaller readers.
//
// Mods carry whole field maps, so every archive and stream is untrusted: each reader checks what it reads,
// and every failure is an error text that names the map and the step.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/field/FieldArchive.h"
#include "core/field/FieldArea.h"
#include "core/field/Walkmesh.h"
#include "core/formats/TimImage.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FMessageOverrides;

inline constexpr std::int32_t FieldMapDirectory = 4;
inline constexpr std::int32_t LastFieldMap = 729;

// What the player's text overrides did to a map's message table; empty when nothing was replaced.
struct FFieldMessageOverrides
{
    std::shared_ptr<const FMessageOverrides> Overrides;
    std::string TableId;
    std::vector<std::int32_t> Replaced;                   // in the order they were applied
    std::vector<std::array<std::int32_t, 2>> WindowSizes; // per replaced message: width, lines

    bool Empty() const noexcept { return Replaced.empty(); }
};

// The texture state before an actor's model is drawn, and the model's first part's box as a centre and a
// size.
struct FActorModelBounds
{
    std::uint16_t Actor = 0;
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::int16_t CentreX = 0;
    std::int16_t CentreY = 0;
    std::int16_t CentreZ = 0;
    std::int16_t Size = 0;

    friend bool operator==(const FActorModelBounds&, const FActorModelBounds&) = default;
};

struct FFieldMap
{
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> SlotPlacements{};
    std::array<FFieldLightRecord, 2> LightRecords{};
    std::array<std::int16_t, 3> AmbientColour{};
    std::vector<FFieldActorDefinition> ActorDefinitions;
    std::vector<FMdlModel> Models;
    std::vector<FActorModelBounds> ActorModelBounds;
    FWalkmesh Walkmesh;
    std::vector<FFieldArea> Areas;
    std::vector<FVramImage> Images; // the archive's images, then the texture stream's
    std::uint64_t ArchiveImageCount = 0;
    std::uint64_t TimImageCount = 0; // the archive's images that come from its TIM section, the first ones
    FBytes SpriteSection;
    FBytes EventScripts;
    FBytes EncounterData;
    FBytes Messages; // after the text overrides
    FFieldMessageOverrides MessageOverrides;
    FBytes DiscMessages; // the disc's table, kept only when the overrides changed Messages
};

// What the reader of an archive's images answers: the images in order, every image of the TIM section
// first, then the sprite slots' images, and how many of them the TIM section gave.
struct FFieldArchiveImageList
{
    std::vector<FVramImage> Images;
    std::uint64_t TimImageCount = 0;
};

// The reader of an archive's images (its TIM section and its sprite slots' image sets), which the field's
// drawing provides.
class IFieldArchiveImages
{
  public:
    virtual ~IFieldArchiveImages() = default;
    virtual TResult<FFieldArchiveImageList> ReadFieldArchiveImages(const FFieldArchive& archive) const = 0;
};

// File `file` of directory 4 as whole sectors: "the disc lacks file " N " of directory 4", the read's own
// error, or "this disc holds a placeholder for file " N " of directory 4".
TResult<FBytes> ReadFieldDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t file);

// False for a number outside 0 to 729 and for a map whose archive reads as a placeholder; a failed read
// counts as real (the load reports it).
bool IsRealFieldMap(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map);

// The parsed archive of a map: "there is no field map " N, or "field map " N ": " and the step's error.
TResult<FFieldArchive> ReadFieldArchiveFile(const FIso9660& disc, const FDiscFileIndex& index,
                                            std::int32_t map);

// "field/" and the map number in decimal.
std::string FieldMapKey(std::int32_t map);

TResult<FFieldMap> LoadFieldMap(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map,
                                const IFieldArchiveImages& images);

// The map's message table with the text overrides applied, nothing else built.
TResult<FBytes> ReadFieldMapMessages(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map);

// The first steps of a map's build: the archive's header values and actor definitions (moved out of it),
// its models and their bounds entries; the scenery's own tests and tools need no more of a map.
TResult<FFieldMap> BuildFieldMapPlacements(FFieldArchive& archive);

// Everything of a map but the text overrides.
TResult<FFieldMap> BuildFieldMapAssets(FByteSpan archive, FByteSpan stream,
                                       const IFieldArchiveImages& images);

// Replaces the message bytes and fills the record when the disc's text overrides replace any message of the
// map's table; leaves both alone otherwise.
void ApplyFieldMapTextOverrides(const FIso9660& disc, std::int32_t map, FBytes& messages,
                                FFieldMessageOverrides& record);

// One entry per actor that carries a model, in actor order, each with the texture words that the models
// before it leave behind; "actor " A " places model " M ", which the map lacks".
TResult<std::vector<FActorModelBounds>>
BuildActorModelBounds(std::span<const FFieldActorDefinition> definitions, std::span<const FMdlModel> models);

// The area records of the area section; a trailing part shorter than a record is dropped.
std::vector<FFieldArea> ReadFieldAreas(FByteSpan section);

} // namespace Varnoth
