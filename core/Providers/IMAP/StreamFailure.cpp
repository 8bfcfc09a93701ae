/*
 * Translates stream failures into the facts that MailServerFailure carries, so later
 * classification need not know the TLS stream's own types. A live stream gives its verdict
 * directly, while after a failed handshake the certificate's state is read from the error. Each
 * mapping has a fallback for values it does not list.
 */
#include "Providers/IMAP/StreamFailure.h"

namespace corvane {

MailServerFailure::Transport transportOf(StreamError::Kind kind)
{
    switch (kind) {
    case StreamError::Kind::refused:
        return MailServerFailure::Transport::refused;
    case StreamError::Kind::timedOut:
        return MailServerFailure::Transport::timedOut;
    case StreamError::Kind::noRoute:
        return MailServerFailure::Transport::noRoute;
    case StreamError::Kind::networkDown:
        return MailServerFailure::Transport::networkDown;
    case StreamError::Kind::nameResolution:
        return MailServerFailure::Transport::nameResolution;
    case StreamError::Kind::tlsHandshake:
        return MailServerFailure::Transport::tlsHandshake;
    // These three have no transport value of their own; a cancelled stream is therefore reported
    // just like a dropped one.
    case StreamError::Kind::connectionLost:
    case StreamError::Kind::cancelled:
    case StreamError::Kind::inputRejected:
        return MailServerFailure::Transport::connectionLost;
    }
    return MailServerFailure::Transport::connectionLost;
}

MailServerFailure::Certificate certificateOf(TLSStream::Verdict verdict)
{
    switch (verdict) {
    case TLSStream::Verdict::trusted:
        return MailServerFailure::Certificate::trusted;
    case TLSStream::Verdict::rejected:
        return MailServerFailure::Certificate::rejected;
    case TLSStream::Verdict::otherName:
        return MailServerFailure::Certificate::otherName;
    case TLSStream::Verdict::notChecked:
        return MailServerFailure::Certificate::notChecked;
    }
    // An unlisted verdict must not pass for a trusted certificate.
    return MailServerFailure::Certificate::notChecked;
}

MailServerFailure::Certificate certificateOf(const StreamError& error)
{
    // The wrong name is tested first, so an error that reports both conditions keeps the more
    // specific one.
    if (error.certificateForOtherName()) {
        return MailServerFailure::Certificate::otherName;
    }
    return error.certificateRejected() ? MailServerFailure::Certificate::rejected
                                       : MailServerFailure::Certificate::notChecked;
}

}  // namespace corvane
