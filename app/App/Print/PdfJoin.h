#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// Joins PDF documents into one whose pages are those of the documents in order, with a document
// information dictionary of exactly a title and a creator, through libqpdf. Each page is copied
// with what it uses (streams byte for byte), so text stays text; every PDF the web engine may
// write is read, with object streams and cross-reference streams, and a damaged cross-reference
// table is rebuilt. Pure; any thread.
namespace corvane::PdfJoin {

// A document that cannot be read as above.
class Malformed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Info {
    QString title;
    QString creator;
};

// No documents give a valid document without pages. Throws Malformed.
QByteArray join(const std::vector<QByteArray>& documents, const Info& info);

}  // namespace corvane::PdfJoin
