#pragma once

// The stage tint's two notices to the show (slot 0 is the destructor): a tint starts the stage's palette
// effects, and its end stops them.

namespace Varnoth
{

class IStageEffectHost
{
  public:
    virtual ~IStageEffectHost() = default;
    virtual void StartStageEffects() = 0;
    virtual void StopStageEffects() = 0;
};

} // namespace Varnoth
