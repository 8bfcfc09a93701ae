#include "DovecotServer.h"
#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/MailServerError.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Smoke, Connects)
{
    testing::DovecotServer server;
    NetworkIMAPClient client({"localhost", server.implicitTLSPort(), ServerSecurity::tls},
        NetworkIMAPClient::Options{.trustRootFile = server.caFile()});
    client.connect({server.user(), server.password()});
    EXPECT_TRUE(client.supportsQResync());
    for (auto& f : client.listFolders()) {
        std::cout << f.path << " " << (int)f.role << " " << f.isSelectable << "\n";
    }
    auto selection = client.select("INBOX", true);
    std::cout << selection.uidValidity << " " << selection.uidNext << " " << selection.highestModSeq.value_or(0) << "\n";
    client.disconnect();
    std::cout << server.rawlog() << "\n";
}

}  // namespace
}  // namespace corvane
