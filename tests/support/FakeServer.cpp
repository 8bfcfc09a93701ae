/*
 * Starts a Python server as a child process and steers it over HTTPS. The constructor waits for
 * the server's ready.json, takes the port and the certificate authority from it, and builds the
 * session that control and the member transport() share. The remaining commands go through
 * control, which posts JSON and throws when the server refuses. Requests come back as Request
 * values, and the inject helpers fill in a Fault and pass it to inject.
 */
#include "FakeServer.h"

#include "ChildProcess.h"
#include "TestPaths.h"

#include "Platform/URLSession.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Debian's interpreter: the kit needs nothing beyond its standard library and openssl.
constexpr const char* python = "/usr/bin/python3";

// Gives nullopt for a file that cannot be opened, is not JSON or holds something other than an
// object. Parsing runs with exceptions off, so bad text comes back as a discarded value.
std::optional<json> readReady(const fs::path& file)
{
    std::ifstream stream(file);
    if (!stream) {
        return std::nullopt;
    }
    json ready = json::parse(stream, nullptr, false);
    if (ready.is_discarded() || !ready.is_object()) {
        return std::nullopt;
    }
    return ready;
}

}  // namespace

std::optional<std::string> FakeServer::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        // The sizes are compared first because std::equal reads as many characters of `name` as
        // the key has. Case is ignored, so "content-type" finds "Content-Type", and the first
        // match wins. The casts matter because tolower is undefined for negative char values.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return std::nullopt;
}

// "/a?b=1" gives "/a". Without a question mark find returns npos, and substr then takes the whole
// target.
std::string FakeServer::Request::path() const
{
    return target.substr(0, target.find('?'));
}

// "/a?b=1" gives "b=1"; "/a" and "/a?" both give an empty string.
std::string FakeServer::Request::query() const
{
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// Throws a parse error when the body is empty or not JSON.
json FakeServer::Request::bodyJson() const
{
    return json::parse(body);
}

// directory_ has to be initialised before process_, since its path goes into the child's command
// line and names the log file.
FakeServer::FakeServer(const std::string& service)
    : process_(std::make_unique<ChildProcess>(
        std::vector<std::string>{
            python, sourcePath("tests/fixtures/fake-server/" + service), "--state-dir", directory_.path().string()},
        directory_.path() / "server.log"))
{
    const fs::path readyFile = directory_.path() / "ready.json";
    process_->waitUntil([&] { return fs::exists(readyFile); }, "the fake server " + service);
    // Read once, as soon as the file exists, so the server has to put it in place complete.
    const std::optional<json> ready = readReady(readyFile);
    if (!ready) {
        throw std::runtime_error("the fake server " + service + " wrote no readable ready.json");
    }
    port_ = ready->at("port").get<std::uint16_t>();
    authority_ = ready->at("authority").get<std::string>();
    session_ = std::make_shared<const URLSession>(authority_.string());
}

// Defined where ChildProcess is a complete type, which the unique_ptr needs in order to delete it.
FakeServer::~FakeServer() = default;

// The path follows the port directly, so it must begin with a slash: port 8443 and "token" would
// otherwise run together as "8443token".
std::string FakeServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

HTTPTransport FakeServer::transport() const
{
    return HTTPTransport::over(session_);
}

json FakeServer::control(const std::string& command, const json& payload) const
{
    URLRequest request;
    request.method = "POST";
    request.url = url("/_control/" + command);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = payload.dump();
    const URLResponse response = session_->perform(request);
    // Parsed without exceptions, so that an answer that is not JSON ends in the error below, which
    // shows the command, the status and the raw body.
    json answer = json::parse(response.body, nullptr, false);
    if (response.status != 200 || answer.is_discarded()) {
        throw std::runtime_error(
            "fake server control " + command + " refused (" + std::to_string(response.status) + "): " + response.body);
    }
    return answer;
}

// Joins the servers' authority files into one bundle, so that a single session can reach all of
// them. The folder must exist already, and a second call with the same folder overwrites the
// bundle.
HTTPTransport FakeServer::transport(const std::vector<const FakeServer*>& servers, const std::filesystem::path& folder)
{
    const std::filesystem::path roots = folder / "fake-server-roots.pem";
    std::ofstream out(roots, std::ios::binary);
    for (const FakeServer* server : servers) {
        std::ifstream authority(server->authorityFile(), std::ios::binary);
        out << authority.rdbuf();
    }
    // Flushes the buffered certificates to disk before the session is given the path.
    out.close();
    return HTTPTransport::over(std::make_shared<URLSession>(roots.string()));
}

std::vector<FakeServer::Request> FakeServer::requests() const
{
    std::vector<Request> result;
    const json answer = control("requests");
    for (const json& entry : answer.at("requests")) {
        Request request;
        request.requestLine = entry.at("requestLine").get<std::string>();
        request.method = entry.at("method").get<std::string>();
        request.target = entry.at("target").get<std::string>();
        // Each header arrives as a pair of name and value. Appending them in order keeps repeated
        // headers, of which header() returns the first.
        for (const json& header : entry.at("headers")) {
            request.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
        }
        request.body = entry.at("body").get<std::string>();
        result.push_back(std::move(request));
    }
    return result;
}

void FakeServer::clearRequests() const
{
    control("requests", {{"clear", true}});
}

void FakeServer::inject(const Fault& fault) const
{
    // These four fields are sent every time, the others only when set. That keeps an empty body,
    // sent as "", apart from no body at all.
    json payload{
        {"count", fault.count}, {"status", fault.status}, {"drop", fault.drop}, {"afterHandling", fault.afterHandling}};
    if (fault.reason) {
        payload["reason"] = *fault.reason;
    }
    if (fault.body) {
        payload["body"] = *fault.body;
    }
    if (!fault.headers.empty()) {
        json headers = json::object();
        for (const auto& [name, value] : fault.headers) {
            headers[name] = value;
        }
        payload["headers"] = headers;
    }
    if (fault.method) {
        payload["method"] = *fault.method;
    }
    if (fault.pathPrefix) {
        payload["path"] = *fault.pathPrefix;
    }
    control("faults", payload);
}

// What is not set here, such as the method and path filters, keeps the defaults of Fault; the
// other two helpers work the same way.
void FakeServer::injectStatus(int status, int count, std::optional<std::string> reason) const
{
    Fault fault;
    fault.status = status;
    fault.count = count;
    fault.reason = std::move(reason);
    inject(fault);
}

void FakeServer::injectAnswer(int status, std::string body, int count) const
{
    Fault fault;
    fault.status = status;
    fault.count = count;
    fault.body = std::move(body);
    inject(fault);
}

void FakeServer::injectDrop(int count) const
{
    Fault fault;
    fault.drop = true;
    fault.count = count;
    inject(fault);
}

void FakeServer::clearFaults() const
{
    control("faults", {{"clear", true}});
}

void FakeServer::acceptTokens(std::optional<std::vector<std::string>> tokens) const
{
    // nullopt is sent as null and an empty vector as [], so having no list stays distinct from a
    // list without tokens. Both branches are made json because the conditional needs one common
    // type.
    control("tokens", {{"accepted", tokens ? json(*tokens) : json(nullptr)}});
}

}  // namespace corvane::testing
