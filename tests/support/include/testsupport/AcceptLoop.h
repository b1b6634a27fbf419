#pragma once

// The accepting side of the small servers that the tests and benchmarks run on threads of
// their own.

#include <atomic>
#include <functional>

namespace testsupport {

// Hands each connection that comes to `listener` to `take` until `stopping` is set, which it
// looks at every 20 ms at least.
void AcceptUntilStopped(int listener, const std::atomic<bool>& stopping,
                        const std::function<void(int connection)>& take);

}  // namespace testsupport
