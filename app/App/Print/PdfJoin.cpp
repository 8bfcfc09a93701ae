#include "App/Print/PdfJoin.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace corvane::PdfJoin {

QByteArray join(const std::vector<QByteArray>& documents, const Info& info)
{
    try {
        QPDF joined;
        joined.emptyPDF();
        QPDFPageDocumentHelper pages(joined);
        // The pages are copied from their documents as the joined one is written: those live until then.
        std::vector<std::unique_ptr<QPDF>> sources;
        for (const QByteArray& document : documents) {
            auto& source = sources.emplace_back(std::make_unique<QPDF>());
            // A damaged cross-reference table is rebuilt; what qpdf would say about it goes nowhere.
            source->setSuppressWarnings(true);
            source->processMemoryFile("document", document.constData(), static_cast<std::size_t>(document.size()));
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages()) {
                pages.addPage(page, false);
            }
        }
        QPDFObjectHandle information = joined.makeIndirectObject(QPDFObjectHandle::newDictionary());
        information.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info.title.toStdString()));
        information.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(info.creator.toStdString()));
        joined.getTrailer().replaceKey("/Info", information);

        QPDFWriter writer(joined);
        writer.setOutputMemory();
        // The pages' streams as the web engine compressed them, not decoded and encoded again.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(written->getBuffer()), static_cast<qsizetype>(written->getSize()));
    } catch (const std::exception& error) {
        // qpdf's own exceptions (QPDFExc, std::runtime_error, std::logic_error) all end up here.
        throw Malformed(error.what());
    }
}

}  // namespace corvane::PdfJoin
