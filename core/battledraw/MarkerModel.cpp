#include "core/battledraw/MarkerModel.h"

#include "core/disc/BootExecutable.h"

namespace Varnoth
{

TResult<FMarkerModel> LoadMarkerModel(const FBootExecutable&)
{
    return FMarkerModel{};
}

} // namespace Varnoth
