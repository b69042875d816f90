#pragma once

// The opacity of the "Varnoth " caption that the Field program's picture builder draws over the title
// screen's map (TitleScreenMap) while no field movie plays and the session is not in its movie draw mode:
// the caption fades with the field's own screen fades, so that it never stands over a faded picture.

#include "core/field/FieldScreen.h"

#include <cstdint>

namespace Varnoth
{

// 0 to 255. 0 while the map picture or the high-resolution still shows. Otherwise the darkness starts at
// 4 x the menu fade's level while the menu fade is on (0 with it off or with `menuFadeIgnored`), each
// active fade entry of mode 2 (toward black) raises it to its largest colour component, and the opacity is
// 255 less the darkness (at most 255).
std::int32_t GetTitleCaptionOpacity(const FFieldScreen& screen, bool menuFadeIgnored) noexcept;

} // namespace Varnoth
