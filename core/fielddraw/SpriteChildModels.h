#pragma once

// A field sprite's sequence can spawn a child that is a small 3-D model stored in the sprite's own file.
// The field drawing hands each such child over during the frame step: FindOrBuildChildModel parses and
// shades the model on first use and keeps it in the drawing's list until the field is entered anew;
// DrawChildModels projects the queued instances of the next drawn frame and classifies their primitives
// for the frame's draw order.

#include "core/base/Result.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldView.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth
{

struct FSpriteFile;

struct FChildModelKey
{
    const FSpriteFile* File = nullptr; // the sprite file whose bytes hold the model
    std::uint32_t Offset = 0;          // the model's byte offset in them
    std::uint8_t PlaceSet = 0;         // textured primitives read their page from the override place
    std::int16_t PlaceX = 0;
    std::int16_t PlaceY = 0;

    friend bool operator==(const FChildModelKey&, const FChildModelKey&) = default;
};

struct FChildModel
{
    FChildModelKey Key;
    FMdlPart Part;
    std::vector<FMdlShading> Shading;        // one per primitive
    std::vector<FMdlTextureWords> Textures; // one page and CLUT word per primitive
};

// The drawing's list; it owns its models, which stay where they are while the list grows.
using FChildModelList = std::vector<std::unique_ptr<FChildModel>>;

// One queued child of a drawn sprite.
struct FChildInstance
{
    const FChildModel* Model = nullptr;
    FFixedTransform Transform; // the sprite's
    std::uint32_t Fog = 0;     // the sprite's fog flag (0x40000) as a word
    std::uint32_t DrawWord = 0;

    friend bool operator==(const FChildInstance&, const FChildInstance&) = default;
};

struct FChildModelObject
{
    FFixedTransform View; // the view transform after the instance's
    std::array<std::int32_t, 3> Translation{}; // the instance's own

    friend bool operator==(const FChildModelObject&, const FChildModelObject&) = default;
};

struct FChildModelPrimitive
{
    std::uint32_t Object = 0; // index of its object entry
    std::uint32_t Id = 0;     // the instance's draw word << 12 | the primitive's index
    std::uint8_t Kind = 0;
    std::uint8_t VertexCount = 3;
    std::array<FShortVector, 4> Vertices{}; // in model space
    std::array<std::int16_t, 4> ScreenX{};
    std::array<std::int16_t, 4> ScreenY{};
    std::array<std::uint8_t, 8> Uvs{};
    std::uint8_t ShadingFlags = 0; // the shading record's code; bit 0 cleared when fogged
    std::uint16_t Texpage = 0;
    std::uint16_t Clut = 0;
    std::array<std::uint8_t, 12> Colours{};
    std::uint8_t Fogged = 0;
    std::uint16_t Depth = 0;
    std::uint8_t Flags = 0; // the classification's, plus 0x20 beyond the far limit
    std::uint8_t Visible = 0;

    friend bool operator==(const FChildModelPrimitive&, const FChildModelPrimitive&) = default;
};

// The drawing's sprite model output, rebuilt every drawn frame.
struct FSpriteModelOutput
{
    std::vector<FChildModelObject> Objects;
    std::vector<FChildModelPrimitive> Primitives;
    std::vector<FProjectedVertex> Vertices; // of the instance drawn last
};

// The list's model of the key (same file, offset and override flag, and with the flag the same place), or
// the one built and appended now; the build's error otherwise.
TResult<const FChildModel*> FindOrBuildChildModel(FChildModelList& models, const FChildModelKey& key);
// The model at the key's offset of its file, shaded without light: "a sprite's model at " N ": " and the
// reader's or the shading's error, or "a sprite's model at " N " takes its first page or CLUT from the
// model built before it".
TResult<std::unique_ptr<FChildModel>> BuildChildModel(const FChildModelKey& key);

// Projects and classifies the instances' primitives into the output; the fog values are the screen's
// (FogOn, FogColours, FogNear, FogFar).
void DrawChildModels(std::span<const FChildInstance> instances, const FFieldView& view, const FFieldScreen& fog,
                     std::uint16_t farLimit, bool cullingInRange, FSpriteModelOutput& output);

} // namespace Varnoth
