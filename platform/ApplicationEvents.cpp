/*
 * Holds one process-wide event, built on the first call, so it is ready whenever a subscriber
 * first asks.
 */
#include "platform/ApplicationEvents.h"

namespace Varnoth::Platform
{

FSimpleMulticastDelegate& ApplicationWillEnterBackground()
{
    static FSimpleMulticastDelegate event;
    return event;
}

} // namespace Varnoth::Platform
