/*
 * Answers the engine's requests for one stored document, so setDocument() must run before the page
 * loads that address.
 */
#include "Views/Reader/MessageSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace corvane {

void MessageSchemeHandler::setDocument(const QUrl& address, QByteArray html)
{
    address_ = address;
    html_ = std::move(html);
}

void MessageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (address_.isEmpty() || job->requestUrl() != address_ || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // As a child of the job, the buffer lasts while the engine reads it and goes with it.
    auto* body = new QBuffer(job);
    body->setData(html_);
    body->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", body);
}

}  // namespace corvane
