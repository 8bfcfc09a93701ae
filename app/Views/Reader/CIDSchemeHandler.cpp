/*
 * Answers the web engine's requests for inline images. requestStarted() turns the address into a
 * content id, asks the loader for that part and returns; the loader's callback later checks the
 * type and either fails the job or replies with the bytes.
 */
#include "Views/Reader/CIDSchemeHandler.h"

#include "Platform/ParsedURL.h"
#include "Privacy/HTMLSanitizer.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

namespace corvane {

CIDSchemeHandler::CIDSchemeHandler(InlineImageLoader load, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , load_(std::move(load))
{
}

const QSet<QString>& CIDSchemeHandler::allowedTypes()
{
    static const QSet<QString> types{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
        QStringLiteral("image/jpg"), QStringLiteral("image/gif"), QStringLiteral("image/webp"),
        QStringLiteral("image/bmp"), QStringLiteral("image/tiff"), QStringLiteral("image/heic")};
    return types;
}

bool CIDSchemeHandler::serves(const QString& mimeType)
{
    // Only the comparison ignores case: "Image/PNG" matches "image/png".
    return allowedTypes().contains(mimeType.toLower());
}

QString CIDSchemeHandler::contentId(const QString& address)
{
    // The scheme's length plus one for the colon. "corvane-cid:logo%40mail" loses 12 characters,
    // and "logo%40mail" decodes to "logo@mail". The scheme itself is not checked here.
    const qsizetype prefix = static_cast<qsizetype>(HTMLSanitizer::cidScheme.size()) + 1;
    const std::optional<std::string> decoded = PercentEncoding::decode(address.mid(prefix).toStdString());
    return decoded ? QString::fromStdString(*decoded) : QString();
}

void CIDSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // The engine destroys a job it stopped; the pointer then tells the late answer to stay silent.
    QPointer<QWebEngineUrlRequestJob> request(job);
    // The address is taken fully encoded so that contentId() decodes it exactly once.
    load_(contentId(job->requestUrl().toString(QUrl::FullyEncoded)), [request](std::optional<InlineImage> image) {
        if (!request) {
            return;
        }
        if (!image || !serves(image->mimeType)) {
            request->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job owns the buffer, because the engine goes on reading from it after reply() has
        // returned.
        auto* body = new QBuffer(request);
        // The data must be set before opening: QBuffer ignores setData() while it is open.
        body->setData(image->data);
        body->open(QIODevice::ReadOnly);
        // The type goes out as the part gave it, capitals and all.
        request->reply(image->mimeType.toUtf8(), body);
    });
}

}  // namespace corvane
