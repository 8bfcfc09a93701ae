/*
 * Builds the errors for a refused scheduled send; outside code obtains them through the two
 * factories, since the constructor is private, and what() follows the kind.
 */
#include "Automation/ScheduledSendError.h"

namespace corvane {

ScheduledSendError::ScheduledSendError(Case kind)
    : std::runtime_error(kind == Case::timeInPast ? "ScheduledSendError.timeInPast" : "ScheduledSendError.alreadySent")
    , kind_(kind)
{
}

ScheduledSendError ScheduledSendError::timeInPast()
{
    return ScheduledSendError(Case::timeInPast);
}

ScheduledSendError ScheduledSendError::alreadySent()
{
    return ScheduledSendError(Case::alreadySent);
}

}  // namespace corvane
