#include "core/battledraw/BattleSpriteFile.h"

namespace Varnoth
{

TResult<FBattleSpriteFile> ReadBattleSpriteFile(FByteSpan)
{
    return FError("not built");
}

TResult<FBattleSpriteFile> ReadNamedBattleSpriteFile(const TResult<FBytes>&, std::string_view)
{
    return FError("not built");
}

} // namespace Varnoth
