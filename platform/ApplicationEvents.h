#pragma once

// The application's events that the engine raises for the whole process. Subscribers are game-thread
// code; whatever stands for the engine's application layer raises them on the game thread (tests raise
// them themselves).

#include "platform/MulticastDelegate.h"

namespace Varnoth::Platform
{

// The application is about to go to the background (on a phone: the player switched away). It may be
// ended there without further notice, so what is pending is saved now.
FSimpleMulticastDelegate& ApplicationWillEnterBackground();

} // namespace Varnoth::Platform
