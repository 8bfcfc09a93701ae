#pragma once

#include "Platform/TLSStream.h"

#include <memory>

struct _mailstream;

namespace corvane {

// libetpan's stream over our TLSStream, so the mail library reads and writes through OpenSSL with
// verified certificates instead of its own unverified TLS. The returned stream (buffer of
// `bufferSize` bytes) owns one reference to `stream`; mailstream_close() releases it. Read and
// write failures reach libetpan as -1; the reason stays in TLSStream::lastError().
_mailstream* makeMailStream(std::shared_ptr<TLSStream> stream, std::size_t bufferSize);

}  // namespace corvane
