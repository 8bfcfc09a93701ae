#include "Platform/Clock.h"

namespace corvane {

const SystemClock& SystemClock::shared()
{
    static const SystemClock clock;
    return clock;
}

}  // namespace corvane
