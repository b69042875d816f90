#pragma once

// The engine's input settings that gamepad devices read: how long a held button waits before it
// repeats, and how often it repeats then (seconds).

namespace Varnoth
{

struct FInputRepeatSettings
{
    float InitialButtonRepeatDelay = 0.2f;
    float ButtonRepeatDelay = 0.1f;
};

} // namespace Varnoth
