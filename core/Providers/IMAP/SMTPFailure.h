#pragma once

#include "Providers/MailServerError.h"
#include "Providers/MailServerFailure.h"

#include <string_view>

namespace corvane {

// The steps of one SMTP session, in the order they run.
enum class SMTPPhase { greeting, ehlo, startTLS, login, mailFrom, rcptTo, data, content };

// How a phase is named in errors: "MAIL FROM", "RCPT TO", "DATA", "message content" (which
// includes the server's answer after the final dot); the session phases name their command.
std::string_view smtpPhaseText(SMTPPhase phase) noexcept;

// A reply code as a fact: 5xx refused, 4xx temporarily refused, anything else where a refusal was
// expected (including no parsable code) a protocol error.
MailServerFailure::Reply smtpReplyKind(int code) noexcept;

// What the caller must do after `phase` failed; pure, any thread. Until the login the general
// classification decides. In the submission a 5xx is `rejected` with the phase's name, while a 4xx
// (greylisting, a full queue), a time-out and a lost connection are transient, so the message is
// tried again later; after the final dot a lost connection leaves open whether the server took the
// message, which the caller settles before trying again. `host` is the endpoint's.
MailServerError classifySMTPFailure(SMTPPhase phase, MailServerFailure facts, std::string_view host);

}  // namespace corvane
