/*
 * Wraps the callable in a plain thread function and starts it with an explicit stack size,
 * blocking the caller until it ends.
 */
#include "tests/support/base/SmallStack.h"

#include <pthread.h>

namespace Varnoth::Test
{

bool RunOnSmallStack(const std::function<void()>& work, std::size_t stackBytes)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    auto run = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started =
        pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
        pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
    // The thread holds only a pointer to `work`, so the join must come before the caller's
    // callable can go away.
    if (started)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace Varnoth::Test
