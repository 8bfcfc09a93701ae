/*
 * Parses a complete document with expat and passes its elements and text to the caller's Handler.
 * read() keeps one Context on its stack, and expat hands it back to the callbacks as user data. A
 * forbidden construct or an exception from the handler marks that Context as refused and stops the
 * parser. Once expat has returned, read() rethrows a carried exception or turns the outcome into
 * its boolean.
 */
#include "Platform/XMLReader.h"

#include <expat.h>

#include <climits>
#include <exception>
#include <memory>

namespace corvane {

namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const noexcept { XML_ParserFree(parser); }
};

struct Context {
    XML_Parser parser = nullptr;
    XMLReader::Handler* handler = nullptr;
    bool inCDATA = false;
    // Set once and not cleared again. Expat may still deliver a callback or two after it is told
    // to stop, and guarded() drops those by this flag.
    bool refused = false;
    // A handler's exception may not cross expat's C frames; it is carried past them.
    std::exception_ptr error;
    // Refilled for each start tag, so its storage is reused. The views point into expat's memory
    // and must not be kept past the callback.
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
};

Context& contextOf(void* data)
{
    return *static_cast<Context*>(data);
}

// The flag makes later refusals do nothing. XML_FALSE makes the stop final, so XML_Parse returns
// an error.
void refuse(Context& context)
{
    if (!context.refused) {
        context.refused = true;
        XML_StopParser(context.parser, XML_FALSE);
    }
}

// Handler calls go through here: nothing runs after a refusal, and what the handler throws is
// stored before the parser is stopped.
template <typename Call>
void guarded(Context& context, Call&& call)
{
    if (context.refused) {
        return;
    }
    try {
        call();
    } catch (...) {
        context.error = std::current_exception();
        refuse(context);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    Context& context = contextOf(data);
    guarded(context, [&] {
        context.attributes.clear();
        // Expat sends names and values alternately with a null at the end: x="1" y="2" arrives as
        // x, 1, y, 2, null and gives two pairs.
        for (const XML_Char** attribute = attributes; attribute[0] && attribute[1]; attribute += 2) {
            context.attributes.emplace_back(attribute[0], attribute[1]);
        }
        context.handler->startElement(name, context.attributes);
    });
}

void XMLCALL onEnd(void* data, const XML_Char* name)
{
    Context& context = contextOf(data);
    guarded(context, [&] { context.handler->endElement(name); });
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length)
{
    Context& context = contextOf(data);
    guarded(context, [&] {
        // Expat does not end this text with a NUL, so the length is needed.
        const std::string_view run(text, static_cast<std::size_t>(length));
        if (context.inCDATA) {
            context.handler->cdata(run);
        } else {
            context.handler->characters(run);
        }
    });
}

void XMLCALL onCDATAStart(void* data)
{
    contextOf(data).inCDATA = true;
}

void XMLCALL onCDATAEnd(void* data)
{
    contextOf(data).inCDATA = false;
}

// Entities can only be declared inside a DTD, so refusing every document type declaration refuses
// internal entity bombs and external entities alike; the other handlers catch what slips past.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    refuse(contextOf(data));
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
    const XML_Char*, const XML_Char*, const XML_Char*)
{
    refuse(contextOf(data));
}

void XMLCALL onSkippedEntity(void* data, const XML_Char*, int)
{
    refuse(contextOf(data));
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

}  // namespace

bool XMLReader::read(std::string_view document, Handler& handler, std::size_t maximumBytes)
{
    // XML_Parse takes its length as an int, so INT_MAX holds even when the caller allows more.
    if (document.size() > maximumBytes || document.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        throw std::bad_alloc();
    }
    Context context;
    context.parser = parser.get();
    context.handler = &handler;
    XML_SetUserData(parser.get(), &context);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onCharacters);
    XML_SetCdataSectionHandler(parser.get(), onCDATAStart, onCDATAEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetSkippedEntityHandler(parser.get(), onSkippedEntity);
    XML_SetExternalEntityRefHandler(parser.get(), onExternalEntity);

    // The document is passed as its final piece, so an element still open at the end is an error.
    const XML_Status status = XML_Parse(parser.get(), document.data(), static_cast<int>(document.size()), XML_TRUE);
    // Checked before the status, since a throwing handler also sets refused and its exception
    // would otherwise be lost as a plain false.
    if (context.error) {
        std::rethrow_exception(context.error);
    }
    return status == XML_STATUS_OK && !context.refused;
}

}  // namespace corvane
