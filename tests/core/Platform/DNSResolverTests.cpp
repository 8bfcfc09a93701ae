/*
 * Tests the reading of DNS answers twice: on messages built in memory, and through a resolver that
 * queries a small UDP server on the loopback interface. The builder writes a header and question
 * first, then appends records and keeps the header's answer count in step. The server runs its own
 * thread, parses each query's question and sends back whatever its callback returns. A promise
 * tells the test when the first query has arrived, so a stop can be timed to hit a look-up already
 * under way.
 */
#include "Platform/SystemDNSResolver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// Builds DNS answers the way servers send them: names compressed with dn_comp against everything
// written before, so record names and targets point back into the question.
class Answer {
public:
    // The buffer gets its full size here and size_ tracks how much is used. It must not be
    // reallocated later, because pointers_ holds addresses inside it. The header takes twelve
    // bytes, so the question's name starts at offset 12.
    Answer(const std::string& question, int type, std::uint16_t id = 0x1234)
        : bytes_(NS_MAXMSG)
    {
        // dn_comp expects the start of the message in the first entry and a null after the last
        // one. It adds the names it writes to this list, which lets later names refer back to
        // them.
        pointers_[0] = bytes_.data();
        pointers_[1] = nullptr;
        put16(id);
        put16(0x8180);  // a response, recursion desired and available, no error
        put16(1);
        put16(0);  // answer count, set as records are added
        // The last two counts are for authority and additional records, which these messages don't
        // have.
        put16(0);
        put16(0);
        putName(question);
        put16(static_cast<std::uint16_t>(type));
        put16(ns_c_in);
        question_ = question;
    }

    Answer& srv(std::uint16_t priority, std::uint16_t weight, std::uint16_t port, const std::string& target)
    {
        return record(ns_t_srv, [&] {
            put16(priority);
            put16(weight);
            put16(port);
            putName(target);
        });
    }

    Answer& mx(std::uint16_t preference, const std::string& exchange)
    {
        return record(ns_t_mx, [&] {
            put16(preference);
            putName(exchange);
        });
    }

    Answer& cname(const std::string& target)
    {
        return record(ns_t_cname, [&] { putName(target); });
    }

    // An SRV record whose target is a compression pointer to beyond the message.
    Answer& srvWithBrokenTarget()
    {
        return record(ns_t_srv, [&] {
            put16(1);
            put16(1);
            put16(993);
            // The two top bits mark a compression pointer and the other fourteen give its offset,
            // here 16383. These messages are far shorter, so the name can't be expanded.
            put16(0xC000 | 0x3FFF);
        });
    }

    // Copies out the used part, so the result stays valid after a temporary builder in a call
    // chain is gone.
    std::vector<unsigned char> bytes() const { return {bytes_.begin(), bytes_.begin() + static_cast<long>(size_)}; }

private:
    // Appends one answer record for the question's name. The length of the data isn't known until
    // the callback has written it, because names may be compressed, so two bytes are reserved and
    // filled in afterwards.
    template <typename Data>
    Answer& record(int type, Data&& data)
    {
        putName(question_);
        put16(static_cast<std::uint16_t>(type));
        put16(ns_c_in);
        // The TTL is a 32-bit field; this is its upper half.
        put16(0);
        put16(300);  // TTL
        const std::size_t lengthAt = size_;
        put16(0);
        data();
        // The two bytes of the length field itself don't count. Four 16-bit values, as in the
        // broken SRV record, move size_ to lengthAt + 10 and give a length of 8.
        const auto length = static_cast<std::uint16_t>(size_ - lengthAt - 2);
        bytes_[lengthAt] = static_cast<unsigned char>(length >> 8);
        bytes_[lengthAt + 1] = static_cast<unsigned char>(length);
        // Bytes 6 and 7 of the header hold the answer count, high byte first.
        const std::uint16_t count = static_cast<std::uint16_t>((bytes_[6] << 8 | bytes_[7]) + 1);
        bytes_[6] = static_cast<unsigned char>(count >> 8);
        bytes_[7] = static_cast<unsigned char>(count);
        return *this;
    }

    // Network byte order, high byte first: 993 (0x03E1) is written as 03 E1.
    void put16(std::uint16_t value)
    {
        bytes_[size_++] = static_cast<unsigned char>(value >> 8);
        bytes_[size_++] = static_cast<unsigned char>(value);
    }

    void putName(const std::string& name)
    {
        // dn_comp returns the number of bytes written, which is less than the full name when its
        // ending already occurs in the message, or -1 on failure.
        const int used = dn_comp(name.c_str(), bytes_.data() + size_, static_cast<int>(bytes_.size() - size_),
            pointers_, pointers_ + std::size(pointers_) - 1);
        if (used < 0) {
            throw std::runtime_error("dn_comp failed for " + name);
        }
        size_ += static_cast<std::size_t>(used);
    }

    std::vector<unsigned char> bytes_;
    std::size_t size_ = 0;
    unsigned char* pointers_[32]{};
    std::string question_;
};

TEST(DNSAnswerTests, srvRecordsWithCompressedTargetsInAnswerOrder)
{
    const auto message = Answer("_imaps._tcp.example.test", ns_t_srv)
                             .srv(20, 5, 993, "imap.example.test")
                             .srv(10, 50, 143, "mail.other.test")
                             .srv(0, 0, 0, ".")
                             .bytes();

    // Nothing is sorted here: priority 20 stays ahead of 10. The target "." is kept as well,
    // unlike the "." exchange that mxHosts leaves out.
    const auto records = SystemDNSResolver::srvRecords(message);

    const std::vector<SRVRecord> expected{
        {20, 5, 993, "imap.example.test"}, {10, 50, 143, "mail.other.test"}, {0, 0, 0, "."}};
    EXPECT_EQ(records, expected);
}

TEST(DNSAnswerTests, aRecordThatDoesNotExpandIsSkippedAndOtherTypesIgnored)
{
    // The broken record still states its true data length, so a parser can step over it and reach
    // the good one behind it.
    const auto message = Answer("_imaps._tcp.example.test", ns_t_srv)
                             .cname("alias.example.test")
                             .srvWithBrokenTarget()
                             .srv(1, 1, 993, "imap.example.test")
                             .bytes();

    const std::vector<SRVRecord> expected{{1, 1, 993, "imap.example.test"}};
    EXPECT_EQ(SystemDNSResolver::srvRecords(message), expected);
}

TEST(DNSAnswerTests, mxHostsByPreferenceKeepingTheAnswersOrderForEqualOnes)
{
    const auto message = Answer("example.test", ns_t_mx)
                             .mx(20, "backup.example.test")
                             .mx(10, "mx1.example.test")
                             .mx(10, "mx2.provider.test")
                             .mx(0, ".")
                             .bytes();

    // The exchange "." has the lowest preference, 0, and would come first if it weren't dropped.
    // The two hosts with preference 10 keep their order, which takes a stable sort.
    const std::vector<std::string> expected{"mx1.example.test", "mx2.provider.test", "backup.example.test"};
    EXPECT_EQ(SystemDNSResolver::mxHosts(message), expected);
}

TEST(DNSAnswerTests, aMalformedMessageGivesNothing)
{
    auto message = Answer("example.test", ns_t_mx).mx(10, "mx.example.test").bytes();
    // An empty message, one shorter than the twelve-byte header, and one whose record claims three
    // bytes more than are left.
    for (const std::size_t length : {std::size_t{0}, std::size_t{5}, message.size() - 3}) {
        const std::vector<unsigned char> cut(message.begin(), message.begin() + static_cast<long>(length));
        EXPECT_TRUE(SystemDNSResolver::mxHosts(cut).empty()) << length;
    }
}

// A name server on 127.0.0.1 that answers each query with the records `answer` builds for its
// name and id, or stays silent when `answer` is empty.
class LoopbackNameServer {
public:
    using Respond = std::function<std::vector<unsigned char>(const std::string& name, std::uint16_t id)>;

    explicit LoopbackNameServer(Respond respond)
        : respond_(std::move(respond))
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port was left at zero, so the system picks a free one at bind, and getsockname reads
        // it back into address.
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("name server socket");
        }
        port_ = ntohs(address.sin_port);
        // Started last, because serve() uses the socket and the other members straight away.
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackNameServer()
    {
        // The flag must be set before the wake-up below, or the loop could go back to waiting for
        // a datagram that never comes.
        stopping_ = true;
        shutdown(fd_, SHUT_RDWR);
        // A datagram to itself wakes recvfrom, which shutdown alone does not do for UDP.
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_port = htons(port_);
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int waker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sendto(waker, "x", 1, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
        close(waker);
        // The socket is closed after the join, so the thread never reads from a closed or reused
        // descriptor.
        thread_.join();
        close(fd_);
    }

    std::uint16_t port() const { return port_; }
    // A promise gives out its future once, so a second call would throw.
    std::future<void> firstQuery() { return received_.get_future(); }

private:
    void serve()
    {
        unsigned char query[NS_MAXMSG];
        bool first = true;
        while (!stopping_) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // The datagram from the destructor ends up here; continue leads back to the loop
            // condition, which then ends the thread.
            if (got <= 0 || stopping_) {
                continue;
            }
            ns_msg message;
            ns_rr question;
            if (ns_initparse(query, static_cast<int>(got), &message) != 0
                || ns_parserr(&message, ns_s_qd, 0, &question) != 0) {
                continue;
            }
            // A promise can be fulfilled once, and a second set_value would throw, while a
            // resolver may repeat its query. It is set before the answer is built, so a silent
            // server reports the query too.
            if (first) {
                first = false;
                received_.set_value();
            }
            // The reply carries the query's id, by which a resolver matches it to its question.
            const auto answer = respond_(ns_rr_name(question), ns_msg_id(message));
            if (!answer.empty()) {
                sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        }
    }

    Respond respond_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    // Written by the destroying thread while the server thread reads it.
    std::atomic<bool> stopping_{false};
    std::promise<void> received_;
    std::thread thread_;
};

TEST(SystemDNSResolverTests, asksTheNameServerAndReadsItsAnswer)
{
    LoopbackNameServer server([](const std::string& name, std::uint16_t id) {
        if (name == "example.test") {
            return Answer(name, ns_t_mx, id).mx(20, "b.example.test").mx(5, "a.example.test").bytes();
        }
        return Answer(name, ns_t_srv, id).srv(1, 2, 993, "imap.example.test").bytes();
    });
    const SystemDNSResolver resolver({std::chrono::seconds(10), server.port()});

    EXPECT_EQ(resolver.mx("example.test", {}), (std::vector<std::string>{"a.example.test", "b.example.test"}));
    EXPECT_EQ(resolver.srv("_imaps._tcp.example.test", {}), (std::vector<SRVRecord>{{1, 2, 993, "imap.example.test"}}));
}

TEST(SystemDNSResolverTests, aStopEndsALookUpThatGetsNoAnswer)
{
    LoopbackNameServer server([](const std::string&, std::uint16_t) { return std::vector<unsigned char>{}; });
    auto asked = server.firstQuery();
    // A limit far beyond the test's own timeout: only the stop can end the look-up.
    const SystemDNSResolver resolver({std::chrono::hours(1), server.port()});
    std::stop_source stop;
    auto lookup = std::async(std::launch::async, [&] { return resolver.mx("example.test", stop.get_token()); });

    // Makes sure the query is out before the stop, so the test covers a look-up that is waiting
    // for its answer and not one stopped before it began.
    asked.wait();
    stop.request_stop();

    EXPECT_TRUE(lookup.get().empty());
}

}  // namespace
}  // namespace corvane
