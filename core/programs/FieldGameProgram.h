#pragma once

// The Field program (code 1): towns and dungeons. To be filled: the host of one stay in the field.

namespace Varnoth
{
} // namespace Varnoth
