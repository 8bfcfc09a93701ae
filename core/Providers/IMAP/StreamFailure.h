#pragma once

#include "Platform/TLSStream.h"
#include "Providers/MailServerFailure.h"

// The TLS stream's failures in the terms of the server-error classification, for the IMAP and
// SMTP connections alike.
namespace corvane {

MailServerFailure::Transport transportOf(StreamError::Kind kind);
MailServerFailure::Certificate certificateOf(TLSStream::Verdict verdict);
// From a failed handshake, when no stream is left to ask.
MailServerFailure::Certificate certificateOf(const StreamError& error);

}  // namespace corvane
