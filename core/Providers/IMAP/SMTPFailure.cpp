/*
 * Turns a failed SMTP step into the error that tells the caller how to go on. classifySMTPFailure
 * first asks sessionStep whether the phase belongs to setting up the session; if so, the step is
 * entered in its own copy of the facts and the general classification decides. The submission
 * phases are judged here, by transport first and reply kind second, with smtpPhaseText naming the
 * phase in the error.
 */
#include "Providers/IMAP/SMTPFailure.h"

#include <optional>
#include <string>

namespace corvane {

namespace {

using Failure = MailServerFailure;

std::optional<Failure::Step> sessionStep(SMTPPhase phase)
{
    switch (phase) {
    case SMTPPhase::greeting:
    case SMTPPhase::ehlo:
        return Failure::Step::connect;
    case SMTPPhase::startTLS:
        return Failure::Step::startTLS;
    case SMTPPhase::login:
        return Failure::Step::login;
    case SMTPPhase::mailFrom:
    case SMTPPhase::rcptTo:
    case SMTPPhase::data:
    case SMTPPhase::content:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string_view smtpPhaseText(SMTPPhase phase) noexcept
{
    switch (phase) {
    case SMTPPhase::greeting:
        return "greeting";
    case SMTPPhase::ehlo:
        return "EHLO";
    case SMTPPhase::startTLS:
        return "STARTTLS";
    case SMTPPhase::login:
        return "AUTH";
    case SMTPPhase::mailFrom:
        return "MAIL FROM";
    case SMTPPhase::rcptTo:
        return "RCPT TO";
    case SMTPPhase::data:
        return "DATA";
    case SMTPPhase::content:
        return "message content";
    }
    return "SMTP";
}

MailServerFailure::Reply smtpReplyKind(int code) noexcept
{
    // 550 is refused and 451 temporarily refused, while 250, 0 and 600 all fall through to a
    // protocol error.
    if (code >= 500 && code <= 599) {
        return Failure::Reply::refused;
    }
    if (code >= 400 && code <= 499) {
        return Failure::Reply::temporarilyRefused;
    }
    return Failure::Reply::protocolError;
}

MailServerError classifySMTPFailure(SMTPPhase phase, MailServerFailure facts, std::string_view host)
{
    if (const auto step = sessionStep(phase)) {
        facts.step = *step;
        return MailServerError::classify(facts, host);
    }
    const std::string text(smtpPhaseText(phase));
    // Tested before the reply, so a connection lost after a 5xx counts as unreachable and not as
    // rejected.
    if (facts.transport != Failure::Transport::none) {
        return MailServerError::unreachable(std::string(host));
    }
    switch (facts.reply) {
    case Failure::Reply::refused:
        return MailServerError::rejected(text);
    case Failure::Reply::temporarilyRefused:
        return MailServerError::other(text + " deferred");
    case Failure::Reply::protocolError:
        // Our view of the session is lost; nothing more goes over this connection.
        return MailServerError::protocolError(text);
    case Failure::Reply::none:
        break;
    }
    // With neither a transport failure nor a reply recorded, the remaining facts are classified
    // under the command step.
    facts.step = Failure::Step::command;
    return MailServerError::classify(facts, host);
}

}  // namespace corvane
