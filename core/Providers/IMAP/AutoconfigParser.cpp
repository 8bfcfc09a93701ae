/*
 * Turns an autoconfig XML document into server settings for one address. Collector gathers the
 * incoming and outgoing server elements in document order while XMLReader runs, without judging
 * them. Only after the whole document was read does parse pass them to endpointOf, which rejects
 * unusable ones and fills the address placeholders into the host. The first IMAP server that
 * passes decides the result; without one there is none, whereas a missing SMTP server is replaced
 * by a default derived from the IMAP host.
 */
#include "Providers/IMAP/AutoconfigParser.h"

#include "Platform/Ascii.h"
#include "Platform/XMLReader.h"
#include "Providers/IMAP/ServerDiscovery.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <vector>

namespace corvane {

namespace {

struct Server {
    // Lower case; empty when the element has no type.
    std::string type;
    // Child elements at any depth, the first occurrence of a name winning.
    std::map<std::string, std::string, std::less<>> fields;
    std::vector<std::string> authentications;

    // The pointer aims into this server's own map, so it is valid only while the Server lives;
    // null means the element was absent, while an empty element gives an empty string.
    const std::string* field(std::string_view name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? nullptr : &found->second;
    }
};

std::string_view trimmed(std::string_view text)
{
    // Without trimming, a value set on its own line in the XML would keep its line breaks and
    // indentation, and a port such as " 993 " would fail to parse.
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

class Collector final : public XMLReader::Handler {
public:
    std::vector<Server> incoming;
    std::vector<Server> outgoing;

    void startElement(
        std::string_view name, const std::vector<std::pair<std::string_view, std::string_view>>& attributes) override
    {
        // Each start tag drops the text gathered so far, so an element's value is only what
        // follows its last child's end tag or, without children, its whole text.
        text_.clear();
        if (name != "incomingServer" && name != "outgoingServer") {
            return;
        }
        // An unfinished server element is dropped.
        current_ = Server{};
        for (const auto& [attribute, value] : attributes) {
            if (attribute == "type") {
                current_->type = Ascii::lowercased(value);
                break;
            }
        }
        isIncoming_ = name == "incomingServer";
    }

    void endElement(std::string_view name) override
    {
        // Copied before text_ is cleared, because trimmed returns a view into that buffer.
        const std::string value(trimmed(text_));
        text_.clear();
        if (name == "incomingServer" || name == "outgoingServer") {
            // Empty when a nested server element has already taken the place of this one and been
            // closed; the outer end tag then adds nothing.
            if (current_) {
                (isIncoming_ ? incoming : outgoing).push_back(std::move(*current_));
                current_.reset();
            }
            return;
        }
        if (!current_) {
            return;
        }
        // Kept as a list, unlike the other fields, since a server may offer several methods and a
        // later one may be the usable one.
        if (name == "authentication") {
            current_->authentications.push_back(value);
        } else {
            current_->fields.try_emplace(std::string(name), value);
        }
    }

    // Appends, because a parser may deliver the text of one element in several pieces.
    void characters(std::string_view text) override { text_.append(text); }

private:
    // Holds a value only between the start and end tag of a server element; elements outside one
    // are ignored.
    std::optional<Server> current_;
    bool isIncoming_ = false;
    std::string text_;
};

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    // The search resumes behind the inserted value, so a value that contains the placeholder
    // itself can't make the loop run forever.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

struct Placeholders {
    std::string address;
    std::string localPart;
    std::string domain;

    std::string fill(std::string text) const
    {
        replaceAll(text, "%EMAILADDRESS%", address);
        replaceAll(text, "%EMAILLOCALPART%", localPart);
        replaceAll(text, "%EMAILDOMAIN%", domain);
        return text;
    }
};

// 1...65535, with an optional sign; anything else would wrap or name no port.
std::optional<std::uint16_t> portOf(std::string_view text)
{
    // from_chars accepts a minus but no plus, so the plus is removed here: "+993" gives 993, while
    // "-1" parses and then fails the range check.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, so "993x" gives nothing rather than 993.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<ServerEndpoint> endpointOf(const Server& server, const Placeholders& placeholders)
{
    const std::string* hostname = server.field("hostname");
    const std::string* portText = server.field("port");
    const std::string* socketType = server.field("socketType");
    if (!hostname || !portText || !socketType) {
        return std::nullopt;
    }
    const auto port = portOf(*portText);
    if (!port) {
        return std::nullopt;
    }
    const std::string security = Ascii::uppercased(*socketType);
    ServerSecurity kind;
    if (security == "SSL" || security == "TLS") {
        kind = ServerSecurity::tls;
    } else if (security == "STARTTLS") {
        kind = ServerSecurity::starttls;
    } else {
        return std::nullopt;
    }
    // One password method among those listed is enough: "OAuth2" beside "password-cleartext"
    // passes, "OAuth2" alone does not. A server that lists none is accepted.
    if (!server.authentications.empty()) {
        bool password = false;
        for (const std::string& method : server.authentications) {
            const std::string lower = Ascii::lowercased(method);
            password = password || lower.starts_with("password") || lower == "plain";
        }
        if (!password) {
            return std::nullopt;
        }
    }
    std::string host = placeholders.fill(*hostname);
    // Checked after filling, since a host made only of a placeholder becomes empty when the
    // address has no such part.
    if (host.empty()) {
        return std::nullopt;
    }
    return ServerEndpoint{std::move(host), *port, kind};
}

}  // namespace

std::optional<DiscoveredSettings> AutoconfigParser::parse(std::string_view document, const std::string& email)
{
    Collector collector;
    if (!XMLReader::read(document, collector)) {
        return std::nullopt;
    }
    Placeholders placeholders;
    placeholders.address = email;
    const auto at = email.find_first_not_of('@');
    if (at != std::string::npos) {
        placeholders.localPart = email.substr(at, email.find('@', at) - at);
    }
    placeholders.domain = ServerDiscovery::domain(email).value_or("");

    std::optional<ServerEndpoint> imap;
    const Server* imapServer = nullptr;
    for (const Server& server : collector.incoming) {
        // The assignment is intended: an unusable server leaves imap empty and the loop moves on
        // to the next one.
        if (server.type == "imap" && (imap = endpointOf(server, placeholders))) {
            imapServer = &server;
            break;
        }
    }
    if (!imap) {
        return std::nullopt;
    }
    std::optional<ServerEndpoint> smtp;
    for (const Server& server : collector.outgoing) {
        if (server.type == "smtp" && (smtp = endpointOf(server, placeholders))) {
            break;
        }
    }
    DiscoveredSettings settings;
    settings.imap = *imap;
    settings.smtp = smtp.value_or(ServerEndpoint{imap->host, 465, ServerSecurity::tls});
    // Taken from the same server element as the chosen endpoint. The pointer stays valid because
    // collector.incoming no longer changes after reading.
    const std::string* username = imapServer->field("username");
    settings.username = placeholders.fill(username ? *username : std::string("%EMAILADDRESS%"));
    settings.source = DiscoveredSettings::Source::autoconfig;
    return settings;
}

}  // namespace corvane
