// Arbitrary bytes through the three MDL readers, then every part read shaded with and without light,
// re-lit, morphed by weights from the input, given texture coordinates and asked for its last texture
// words. Nothing may crash, read out of bounds or allocate without bound.
//
// Input: 16 control bytes, then the MDL data.
//   0-7    four 16-bit morph weights          8-9   texture coordinate shifts
//   10-11  texture coordinate offsets        12-15 a rotation's angles (x, y) for the coordinates

#include "core/base/Bytes.h"
#include "core/graphics/Mdl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t ControlBytes = 16;

void ExercisePart(const FMdlPart& part, const std::uint8_t* control, const FGeometryState& state)
{
    for (const bool lit : {false, true})
    {
        TResult<std::vector<FMdlShading>> shaded = ShadeMdlPartPrimitives(part, lit, state);
        if (!shaded)
            continue;
        if (shaded->size() != part.Primitives.size())
            std::abort();
        for (std::size_t i = 0; i < shaded->size(); ++i)
            LightMdlPrimitive((*shaded)[i], part.Primitives[i], part, state);
    }
    std::vector<std::int32_t> weights;
    for (std::size_t k = 0; k < 4; ++k)
        weights.push_back(LoadI16Le(control + 2 * k));
    std::vector<FShortVector> vertices = part.Vertices;
    ApplyVertexMorphs(part, weights, vertices);
    // A shorter array than the part's: the morphs stay inside it.
    std::vector<FShortVector> fewer(vertices.size() / 2);
    ApplyVertexMorphs(part, weights, fewer);
    const FFixedTransform turn = MakeRotationMatrixXyz({LoadI16Le(control + 12), LoadI16Le(control + 14), 0});
    const FMdlUvMapping mapping{control[8], control[9], control[10], control[11]};
    for (const FMdlPrimitive& primitive : part.Primitives)
        (void)ComputeTextureUvs(part, primitive, turn, mapping);
    (void)FMdlPart::FindLastTexture(part, {1, 2});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < ControlBytes)
        return 0;
    const std::uint8_t* control = data;
    const FByteSpan bytes(data + ControlBytes, size - ControlBytes);
    FGeometryState state;
    FLightSetup lights;
    lights.SetLight(0, {100, -200, 300}, {4096, 2048, 1024});
    lights.SetBackColour({300, 300, 300});
    lights.LoadIntoGeometry(state, FFixedTransform::Identity());

    if (TResult<std::vector<FMdlModel>> list = ReadMdlModelList(bytes))
        for (const FMdlModel& model : *list)
            for (const FMdlPart& part : model)
                ExercisePart(part, control, state);
    if (TResult<FMdlModel> model = ReadMdlModel(bytes))
        for (const FMdlPart& part : *model)
            ExercisePart(part, control, state);
    if (TResult<FMdlPart> part = ReadMdlPart(bytes))
        ExercisePart(*part, control, state);
    return 0;
}
