#include "LoopbackPorts.h"
#include "Platform/TCPProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane {
namespace {

// A TCP socket bound on 127.0.0.1; listening when asked, else a port nothing accepts on.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) { fd_ = testing::listenOnLoopback(port_, listening ? 4 : 0); }
    ~LoopbackPort() { close(fd_); }

    int port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(TCPProbeTests, aListeningPortIsOpen)
{
    const LoopbackPort open(true);
    EXPECT_TRUE(TCPProbe::isOpen("127.0.0.1", open.port()));
    EXPECT_TRUE(TCPProbe::isOpen("localhost", open.port()));
}

TEST(TCPProbeTests, aClosedPortIsNotOpen)
{
    // Bound but not listening: the kernel refuses connections to it, and no one else can take it.
    const LoopbackPort closed(false);
    EXPECT_FALSE(TCPProbe::isOpen("127.0.0.1", closed.port()));
}

TEST(TCPProbeTests, portsThatNameNoPortAndStoppedProbesAreNotOpen)
{
    const LoopbackPort open(true);
    EXPECT_FALSE(TCPProbe::isOpen("127.0.0.1", 0));
    EXPECT_FALSE(TCPProbe::isOpen("127.0.0.1", -1));
    // Clamped, never wrapped onto the open port.
    EXPECT_FALSE(TCPProbe::isOpen("127.0.0.1", open.port() + 65536));
    EXPECT_FALSE(TCPProbe::isOpen("", open.port()));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(TCPProbe::isOpen("127.0.0.1", open.port(), stop.get_token()));
}

}  // namespace
}  // namespace corvane
