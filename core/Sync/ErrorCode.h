#pragma once

#include <exception>
#include <string>

namespace corvane {

// The short code of an error in the log lines of the sync core and the application: the full
// textual form of a Gmail, OAuth or Graph error ("server(status: 503, reason: nil)"), the case
// name of a MailServerError without its text ("rejected"), and otherwise the name of the error's
// type ("DatabaseError"); "okänt fel" for no error. Never a secret. Pure.
std::string errorCode(std::exception_ptr error);

}  // namespace corvane
