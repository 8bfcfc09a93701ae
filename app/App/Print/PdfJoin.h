#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// Joins PDF documents into one whose pages are those of the documents in order, with a document
// information dictionary of exactly a title and a creator. Each document's objects are copied
// under new numbers (streams byte for byte), and its page tree hangs under one new root, so
// text stays text. Reads documents with a classic cross-reference table or stream, as the web
// engine writes them; objects packed into object streams are not read. Pure; any thread.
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
