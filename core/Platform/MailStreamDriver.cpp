/*
 * Adapts a TLSStream to the table of C callbacks through which libetpan drives a low-level stream.
 * The data field of the mailstream_low holds a heap-allocated shared_ptr, which streamOf() unwraps
 * for the callbacks that need the stream. StreamError is caught in the read and write callbacks
 * and becomes -1, since an exception must not unwind through C frames.
 */
#include "Platform/MailStreamDriver.h"

#include <libetpan/libetpan.h>

#include <limits>

namespace corvane {

namespace {

TLSStream& streamOf(mailstream_low* low)
{
    return **static_cast<std::shared_ptr<TLSStream>*>(low->data);
}

ssize_t readLow(mailstream_low* low, void* buffer, size_t size)
{
    try {
        return static_cast<ssize_t>(streamOf(low).read(static_cast<char*>(buffer), size));
    } catch (const StreamError&) {
        return -1;
    }
}

ssize_t writeLow(mailstream_low* low, const void* data, size_t size)
{
    try {
        streamOf(low).write(static_cast<const char*>(data), size);
        // Once write() returns normally the full size is reported, so libetpan never sees a short
        // write.
        return static_cast<ssize_t>(size);
    } catch (const StreamError&) {
        return -1;
    }
}

int closeLow(mailstream_low* low)
{
    streamOf(low).close();
    return 0;
}

int fileDescriptorLow(mailstream_low* low)
{
    return streamOf(low).fileDescriptor();
}

void freeLow(mailstream_low* low)
{
    // The holder goes first, because its address is read from low.
    delete static_cast<std::shared_ptr<TLSStream>*>(low->data);
    free(low);
}

void cancelLow(mailstream_low* low)
{
    streamOf(low).cancel();
}

struct mailstream_cancel* noCancel(mailstream_low*)
{
    return nullptr;
}

carray* noCertificateChain(mailstream_low*)
{
    return nullptr;
}

// -1 tells libetpan that idling is not its business: our own loop waits on the descriptor.
int noIdle(mailstream_low*)
{
    return -1;
}

mailstream_low_driver driver = {
    readLow,
    writeLow,
    closeLow,
    fileDescriptorLow,
    freeLow,
    cancelLow,
    noCancel,
    noCertificateChain,
    noIdle,
    noIdle,
    noIdle,
};

}  // namespace

_mailstream* makeMailStream(std::shared_ptr<TLSStream> stream, std::size_t bufferSize)
{
    auto* holder = new std::shared_ptr<TLSStream>(std::move(stream));
    mailstream_low* low = mailstream_low_new(holder, &driver);
    if (!low) {
        // No mailstream_low owns the holder yet; once one does, mailstream_low_free() releases it
        // through freeLow.
        delete holder;
        return nullptr;
    }
    mailstream* result = mailstream_new(low, bufferSize);
    if (!result) {
        mailstream_low_free(low);
        return nullptr;
    }
    return result;
}

}  // namespace corvane
