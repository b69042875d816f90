// The sprites' child models over random sprite file bytes and offsets: a model built at the input's offset
// (in the file, at its end or anywhere past it) with or without an override place, found again in the
// drawing's list, and drawn in up to seven instances under a random view, fog and far limit with either
// culling setting. Nothing may crash, read out of bounds or run without end; a refused model has its text
// behind the model's offset, a found model is the one built for its key, and the drawing gives one object
// per instance and one primitive entry per primitive of each.
//
// Input: a head of 48 bytes, then 40 bytes per instance, then the file's bytes.
//   0      bits 0-2 instances, 3 culling in range, 4 the screen's fog, 5 the offset as it is (else
//          reduced to at most the file's size)
//   1-4    the offset                 5       the override flag      6-9    the place x and y (16-bit)
//   10-11  the far limit              12-13   the projection distance
//   14-31  view 0's matrix (nine 16-bit values)                       32-43  its translation (32-bit)
//   44-47  the fog: near and far depths (16-bit); its colours are the input's first six file bytes
//   Each instance: a matrix (nine 16-bit values), a translation (three 32-bit values), the fog word and the
//   draw word (32-bit each), two unused bytes.

#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/SpriteChildModels.h"
#include "core/graphics/SpriteFile.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t HeadBytes = 48;
constexpr std::size_t InstanceBytes = 40;

FFixedTransform ReadTransform(FFuzzReader& in)
{
    FFixedTransform t;
    for (std::int16_t& m : t.Matrix)
        m = static_cast<std::int16_t>(in.Word());
    t.Translation = {in.Signed(), in.Signed(), in.Signed()};
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    FFuzzReader head{data, HeadBytes};
    const std::uint32_t flags = head.Byte();
    const std::size_t instanceCount = flags & 7;
    const bool inRange = (flags & 8) != 0;
    const std::size_t instancesEnd = std::min(size, HeadBytes + instanceCount * InstanceBytes);

    FSpriteFile file;
    file.Bytes.assign(data + instancesEnd, data + size);

    FChildModelKey key;
    key.File = &file;
    key.Offset = head.Long();
    if ((flags & 32) == 0)
        key.Offset = static_cast<std::uint32_t>(key.Offset % (file.Bytes.size() + 1));
    key.PlaceSet = static_cast<std::uint8_t>(head.Byte());
    key.PlaceX = static_cast<std::int16_t>(head.Word());
    key.PlaceY = static_cast<std::int16_t>(head.Word());
    const auto farLimit = static_cast<std::uint16_t>(head.Word());

    FFieldView view;
    view.Distance = static_cast<std::int32_t>(head.Word());
    view.DerivedViews[0] = ReadTransform(head);

    FFieldScreen screen;
    screen.FogOn = (flags & 16) != 0 ? 1 : 0;
    screen.FogNear = static_cast<std::int16_t>(head.Word());
    screen.FogFar = static_cast<std::int16_t>(head.Word());
    for (std::size_t c = 0; c < screen.FogColours.size(); ++c)
        screen.FogColours[c] = c < file.Bytes.size() ? file.Bytes[c] : 0;

    FChildModelList models;
    const TResult<const FChildModel*> built = FindOrBuildChildModel(models, key);
    if (!built)
    {
        if (!built.ErrorText().starts_with("a sprite's model at ") || !models.empty())
            std::abort();
        return 0;
    }
    const FChildModel* model = *built;
    if (models.size() != 1 || model->Key != key || model->Shading.size() != model->Part.Primitives.size() ||
        model->Textures.size() != model->Part.Primitives.size())
        std::abort();
    // Found again for the same key; another place makes another model only when the flag is set.
    FChildModelKey moved = key;
    moved.PlaceX = static_cast<std::int16_t>(moved.PlaceX ^ 0x40);
    const TResult<const FChildModel*> again = FindOrBuildChildModel(models, key);
    const TResult<const FChildModel*> other = FindOrBuildChildModel(models, moved);
    if (!again || *again != model || !other || (*other == model) != (key.PlaceSet == 0))
        std::abort();

    FFuzzReader instanceReader{data + HeadBytes, instancesEnd - HeadBytes};
    std::vector<FChildInstance> instances(instanceCount);
    for (FChildInstance& instance : instances)
    {
        instance.Model = model;
        instance.Transform = ReadTransform(instanceReader);
        instance.Fog = instanceReader.Long();
        instance.DrawWord = instanceReader.Long();
        instanceReader.Word();
    }

    FSpriteModelOutput output;
    for (const bool second : {false, true})
    {
        DrawChildModels(instances, view, screen, farLimit, second ? !inRange : inRange, output);
        if (output.Objects.size() != instances.size() ||
            output.Primitives.size() != instances.size() * model->Part.Primitives.size())
            std::abort();
        if (!instances.empty() && output.Vertices.size() != model->Part.Vertices.size())
            std::abort();
        for (const FChildModelPrimitive& p : output.Primitives)
            if (p.Object >= output.Objects.size() || (p.Depth > farLimit) != ((p.Flags & 0x20) != 0) ||
                (p.Fogged != 0 && (p.ShadingFlags & 1) != 0))
                std::abort();
    }
    return 0;
}
