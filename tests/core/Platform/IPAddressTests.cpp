/*
 * Parses addresses from text and checks which of them count as public, then makes sure that host
 * names and malformed numbers give no address at all.
 */
#include "Platform/IPAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

struct AddressCase {
    std::string text;
    bool isPublic;
};

TEST(IPAddressTest, onlyAddressesOfThePublicInternetArePublic)
{
    const std::vector<AddressCase> cases = {
        {"93.184.216.34", true},
        {"8.8.8.8", true},
        {"100.63.255.255", true},
        {"100.128.0.1", true},
        {"172.15.255.255", true},
        {"172.32.0.1", true},
        {"192.0.2.1", true},
        {"2606:2800:220:1:248:1893:25c8:1946", true},
        {"::ffff:93.184.216.34", true},
        {"0.0.0.0", false},
        {"127.0.0.1", false},
        {"127.255.255.254", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.1.1", false},
        {"169.254.169.254", false},
        {"100.64.0.1", false},
        {"192.0.0.8", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::", false},
        {"::1", false},
        {"fe80::1", false},
        {"fc00::1", false},
        {"fd12:3456::1", false},
        {"ff02::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},
        {"::127.0.0.1", false},
        {"64:ff9b::a9fe:a9fe", false},
    };
    for (const AddressCase& entry : cases) {
        const std::optional<IPAddress> address = IPAddress::parse(entry.text);
        // Ends the test here if parsing failed, because the next line dereferences the optional.
        ASSERT_TRUE(address) << entry.text;
        EXPECT_EQ(address->isPublic(), entry.isPublic) << entry.text;
    }
}

TEST(IPAddressTest, namesAndBrokenNumbersAreNoAddress)
{
    for (const char* text : {"", "localhost", "127.0.0.1.", "1.2.3", "::g", "[::1]"}) {
        EXPECT_FALSE(IPAddress::parse(text)) << text;
    }
}

}  // namespace
}  // namespace corvane
