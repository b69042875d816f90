// The sprites' child models: built once per field entry, drawn every frame.

#include "core/fielddraw/SpriteChildModels.h"

#include "core/graphics/SpriteFile.h"

namespace Varnoth
{

TResult<const FChildModel*> FindOrBuildChildModel(FChildModelList&, const FChildModelKey&)
{
    return MakeError("not built yet");
}

TResult<std::unique_ptr<FChildModel>> BuildChildModel(const FChildModelKey&)
{
    return MakeError("not built yet");
}

void DrawChildModels(std::span<const FChildInstance>, const FFieldView&, const FFieldScreen&, std::uint16_t, bool,
                     FSpriteModelOutput&)
{
}

} // namespace Varnoth
