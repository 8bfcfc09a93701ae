#include "App/Print/PdfJoin.h"

#include <QRegularExpression>

#include <cctype>
#include <map>
#include <optional>

namespace corvane::PdfJoin {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return isWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'
        || c == '/' || c == '%';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Copied text of a document with its references taken out: each is kept with the position in the
// text where it stood, in the document's own numbering, so none is confused with stream bytes.
struct Body {
    QByteArray text;
    std::vector<std::pair<qsizetype, int>> references;
};

// Walks a document's bytes. Objects are copied token by token so that a reference inside a
// string or a stream is never mistaken for one of the document's.
class Reader {
public:
    explicit Reader(const QByteArray& text)
        : text_(text)
    {
    }

    // Every object in file order, later definitions of a number replacing earlier ones; the
    // trailer dictionaries' text (a cross-reference stream's dictionary is an object of its own).
    void read(std::map<int, Body>& objects, Body& trailers)
    {
        while (pos_ < text_.size()) {
            skipWhiteAndComments();
            if (pos_ >= text_.size()) {
                break;
            }
            if (startsWith("trailer")) {
                pos_ += 7;
                copyUntil("startxref", trailers);
                continue;
            }
            if (const std::optional<int> number = objectHeader()) {
                Body body;
                copyUntil("endobj", body);
                objects[*number] = body;
                continue;
            }
            // The cross-reference table, startxref and its offset, anything else between objects.
            skipToken();
        }
    }

private:
    bool startsWith(const char* keyword) const
    {
        const QByteArray word(keyword);
        if (text_.mid(pos_, word.size()) != word) {
            return false;
        }
        const qsizetype end = pos_ + word.size();
        return end >= text_.size() || isDelimiter(text_[end]);
    }

    void skipWhiteAndComments()
    {
        while (pos_ < text_.size()) {
            if (isWhite(text_[pos_])) {
                ++pos_;
            } else if (text_[pos_] == '%') {
                while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') {
                    ++pos_;
                }
            } else {
                return;
            }
        }
    }

    void skipToken()
    {
        ++pos_;
        while (pos_ < text_.size() && !isDelimiter(text_[pos_])) {
            ++pos_;
        }
    }

    std::optional<long long> integerAt(qsizetype& at) const
    {
        const qsizetype start = at;
        while (at < text_.size() && isDigit(text_[at])) {
            ++at;
        }
        if (at == start || (at < text_.size() && !isDelimiter(text_[at]))) {
            at = start;
            return std::nullopt;
        }
        return text_.mid(start, at - start).toLongLong();
    }

    qsizetype skipWhite(qsizetype at) const
    {
        while (at < text_.size() && isWhite(text_[at])) {
            ++at;
        }
        return at;
    }

    // "N G obj": the object's number, with the position after "obj".
    std::optional<int> objectHeader()
    {
        qsizetype at = pos_;
        const std::optional<long long> number = integerAt(at);
        if (!number) {
            return std::nullopt;
        }
        at = skipWhite(at);
        if (!integerAt(at)) {
            return std::nullopt;
        }
        at = skipWhite(at);
        if (text_.mid(at, 3) != "obj" || (at + 3 < text_.size() && !isDelimiter(text_[at + 3]))) {
            return std::nullopt;
        }
        pos_ = at + 3;
        return static_cast<int>(*number);
    }

    // "N G R" at `at`: the number, with `at` after the "R".
    std::optional<int> referenceAt(qsizetype& at) const
    {
        qsizetype next = at;
        const std::optional<long long> number = integerAt(next);
        if (!number || next >= text_.size() || !isWhite(text_[next])) {
            return std::nullopt;
        }
        next = skipWhite(next);
        if (!integerAt(next) || next >= text_.size() || !isWhite(text_[next])) {
            return std::nullopt;
        }
        next = skipWhite(next);
        if (next >= text_.size() || text_[next] != 'R' || (next + 1 < text_.size() && !isDelimiter(text_[next + 1]))) {
            return std::nullopt;
        }
        at = next + 1;
        return static_cast<int>(*number);
    }

    // Copies tokens into `body` up to the keyword (which is skipped), keeping references apart; a
    // stream's bytes are copied unread.
    void copyUntil(const char* keyword, Body& body)
    {
        QByteArray& out = body.text;
        long long length = -1;
        bool lengthNext = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (startsWith(keyword)) {
                pos_ += qstrlen(keyword);
                return;
            }
            if (isWhite(c)) {
                out += c;
                ++pos_;
            } else if (c == '%') {
                skipWhiteAndComments();
                out += '\n';
            } else if (c == '(') {
                copyLiteralString(out);
            } else if (c == '<' && text_.mid(pos_, 2) != "<<") {
                const qsizetype end = text_.indexOf('>', pos_);
                if (end < 0) {
                    throw Malformed("unterminated hex string");
                }
                out += text_.mid(pos_, end + 1 - pos_);
                pos_ = end + 1;
            } else if (c == '/') {
                const qsizetype start = pos_;
                skipToken();
                const QByteArray name = text_.mid(start, pos_ - start);
                lengthNext = name == "/Length";
                out += name;
                continue;
            } else if (isDigit(c) || c == '-' || c == '+' || c == '.') {
                qsizetype at = pos_;
                if (const std::optional<int> reference = referenceAt(at)) {
                    body.references.emplace_back(out.size(), *reference);
                    pos_ = at;
                    if (lengthNext) {
                        length = -1;
                    }
                } else {
                    const qsizetype start = pos_;
                    skipToken();
                    const QByteArray number = text_.mid(start, pos_ - start);
                    if (lengthNext) {
                        bool ok = false;
                        const long long value = number.toLongLong(&ok);
                        length = ok ? value : -1;
                    }
                    out += number;
                }
            } else if (startsWith("stream")) {
                copyStream(length, out);
            } else if (c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}') {
                const qsizetype width = (c == '<' || c == '>') && text_.mid(pos_, 2) == QByteArray(2, c) ? 2 : 1;
                out += text_.mid(pos_, width);
                pos_ += width;
            } else {
                const qsizetype start = pos_;
                skipToken();
                out += text_.mid(start, pos_ - start);
            }
            lengthNext = false;
        }
        throw Malformed(QByteArray("missing ").append(keyword).toStdString());
    }

    void copyLiteralString(QByteArray& out)
    {
        const qsizetype start = pos_;
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '\\') {
                ++pos_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                out += text_.mid(start, pos_ - start);
                return;
            }
        }
        throw Malformed("unterminated string");
    }

    // The data runs for the dictionary's direct /Length (-1 when unknown) when "endstream" follows it there; an
    // indirect or wrong length falls back to the next "endstream".
    void copyStream(long long length, QByteArray& out)
    {
        pos_ += 6;
        if (text_.mid(pos_, 2) == "\r\n") {
            pos_ += 2;
        } else if (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
        qsizetype end = -1;
        if (length >= 0 && pos_ + length <= text_.size()) {
            const qsizetype after = skipWhite(pos_ + length);
            if (text_.mid(after, 9) == "endstream") {
                end = pos_ + length;
            }
        }
        if (end < 0) {
            end = text_.indexOf("endstream", pos_);
            if (end < 0) {
                throw Malformed("unterminated stream");
            }
            // The end-of-line before "endstream" is not data.
            if (end > pos_ && text_[end - 1] == '\n') {
                --end;
            }
            if (end > pos_ && text_[end - 1] == '\r') {
                --end;
            }
        }
        out += "stream\n" + text_.mid(pos_, end - pos_) + "\nendstream";
        pos_ = skipWhite(end) + 9;
    }

    const QByteArray& text_;
    qsizetype pos_ = 0;
};

// The reference that follows the key (and blanks) in the body; the last one, as a later trailer
// of an updated document replaces an earlier one.
std::optional<int> referenceAfter(const Body& body, const QByteArray& key)
{
    std::optional<int> found;
    for (const auto& [position, number] : body.references) {
        if (body.text.left(position).trimmed().endsWith(key)) {
            found = number;
        }
    }
    return found;
}

// Whether the object's dictionary (not its stream's bytes) holds the text.
bool declares(const Body& body, const QByteArray& text)
{
    return body.text.left(body.text.indexOf("stream\n")).contains(text);
}

std::optional<long long> integerAfter(const QByteArray& text, const char* key)
{
    const QRegularExpression expression(
        QRegularExpression::escape(QString::fromLatin1(key)) + QStringLiteral("\\s+(\\d+)"));
    const QRegularExpressionMatch match = expression.match(QString::fromLatin1(text));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toLongLong();
}

// The text with each reference given its new number ("null" for a missing object).
QByteArray renumbered(const Body& body, const std::map<int, int>& numbers)
{
    QByteArray out;
    out.reserve(body.text.size());
    qsizetype pos = 0;
    for (const auto& [position, number] : body.references) {
        out += body.text.mid(pos, position - pos);
        const auto found = numbers.find(number);
        out += found == numbers.end() ? QByteArray("null") : QByteArray::number(found->second) + " 0 R";
        pos = position;
    }
    out += body.text.mid(pos);
    return out;
}

QByteArray textString(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (const QChar unit : text) {
        hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

}  // namespace

QByteArray join(const std::vector<QByteArray>& documents, const Info& info)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets{0};
    const auto write = [&](const QByteArray& body) {
        offsets.push_back(out.size());
        out += QByteArray::number(static_cast<qsizetype>(offsets.size() - 1)) + " 0 obj\n" + body + "\nendobj\n";
    };
    // The new page root comes first, so every document knows its number.
    const int root = 1;
    offsets.push_back(0);
    QByteArray kids;
    long long count = 0;
    for (const QByteArray& document : documents) {
        std::map<int, Body> objects;
        Body trailers;
        Reader(document).read(objects, trailers);
        std::optional<int> catalog = referenceAfter(trailers, "/Root");
        for (auto it = objects.rbegin(); !catalog && it != objects.rend(); ++it) {
            if (declares(it->second, "/XRef")) {
                catalog = referenceAfter(it->second, "/Root");
            }
        }
        if (!catalog || !objects.contains(*catalog)) {
            throw Malformed("no document catalog");
        }
        const std::optional<int> pages = referenceAfter(objects.at(*catalog), "/Pages");
        if (!pages || !objects.contains(*pages)) {
            throw Malformed("no page tree");
        }
        std::map<int, int> numbers;
        int next = static_cast<int>(offsets.size());
        for (const auto& [number, body] : objects) {
            if (declares(body, "/ObjStm")) {
                throw Malformed("object streams are not read");
            }
            if (number != *catalog && !declares(body, "/XRef")) {
                numbers[number] = next++;
            }
        }
        for (const auto& [number, body] : objects) {
            if (!numbers.contains(number)) {
                continue;
            }
            QByteArray copy = renumbered(body, numbers);
            if (number == *pages) {
                const qsizetype open = copy.indexOf("<<");
                if (open < 0) {
                    throw Malformed("page tree is not a dictionary");
                }
                copy.insert(open + 2, " /Parent " + QByteArray::number(root) + " 0 R ");
            }
            write(copy);
        }
        kids += QByteArray::number(numbers.at(*pages)) + " 0 R ";
        count += integerAfter(objects.at(*pages).text, "/Count").value_or(0);
    }
    offsets[root] = out.size();
    out += QByteArray::number(root) + " 0 obj\n<< /Type /Pages /Kids [ " + kids + "] /Count "
        + QByteArray::number(count) + " >>\nendobj\n";
    write("<< /Type /Catalog /Pages " + QByteArray::number(root) + " 0 R >>");
    const qsizetype catalog = static_cast<qsizetype>(offsets.size() - 1);
    write("<< /Title " + textString(info.title) + " /Creator " + textString(info.creator) + " >>");
    const qsizetype information = static_cast<qsizetype>(offsets.size() - 1);

    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(static_cast<qsizetype>(offsets.size())) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        out += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(static_cast<qsizetype>(offsets.size())) + " /Root "
        + QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(information) + " 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace corvane::PdfJoin
