#pragma once

// The model draw list of a frame: the gear models' lit pieces in draw order (the gear draw list fills it).

namespace Varnoth
{

struct FModelDrawList
{
};

} // namespace Varnoth
