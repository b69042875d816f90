#pragma once

// A model module for tests: any name, and the motion packs it owns listed by the test (a pack dropped
// from the list reads as freed).

#include "core/gear/NamedModule.h"

#include <algorithm>
#include <vector>

namespace Varnoth::Test
{

class FTestModelModule final : public FNamedModule
{
  public:
    explicit FTestModelModule(const char* name = GearModelsModuleName) : FNamedModule(name) {}

    bool IsOwnModel(const FGearMotionPack* pack) const override
    {
        return std::find(Owned.begin(), Owned.end(), pack) != Owned.end();
    }

    std::vector<const FGearMotionPack*> Owned;
};

} // namespace Varnoth::Test
