#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// A streaming reader for small XML documents from servers we do not control. It is deliberately
// narrow: no namespaces, no DTD of any kind (a document type declaration refuses the document, so
// no entity can be declared, expanded or fetched), only the five predefined entities and character
// references, and a cap on the document's size. Anything else ends reading with failure.
class XMLReader {
public:
    static constexpr std::size_t defaultMaximumBytes = 256 * 1024;

    // The views handed to a handler borrow from the reader and live only for that call.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void startElement(
            std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes)
            = 0;
        virtual void endElement(std::string_view name) = 0;
        // Text outside CDATA sections, entities already replaced; one run may arrive in pieces.
        virtual void characters(std::string_view text) = 0;
        // Text of CDATA sections; ignored unless a handler wants it.
        virtual void cdata(std::string_view) { }
    };

    // True when the whole document was well-formed and within the limits; the handler may have
    // seen part of a document that then failed.
    static bool read(std::string_view document, Handler& handler, std::size_t maximumBytes = defaultMaximumBytes);
};

}  // namespace corvane
