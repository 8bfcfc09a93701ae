// The keychain self-test's round trip and report line over a secret store that misbehaves on
// request, the switch that may carry a path, and the atomic output files of the diagnostic modes.
#include "App/SelfTest/DiagnosticOutput.h"
#include "App/SelfTest/DiagnosticSwitches.h"
#include "App/SelfTest/SelfTest.h"
#include "Platform/SecretStore.h"
#include "Security/KeychainStore.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A store that can be told to alter what it hands back, to keep what it is asked to remove, or to
// refuse one kind of call.
class MisbehavingStore final : public SecretStore {
public:
    enum class Fault { none, altersValue, keepsItems, refusesStore, refusesSecondLookup, refusesEverything };

    explicit MisbehavingStore(Fault fault)
        : fault_(fault)
    {
    }

    void store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        refuseIf(fault_ == Fault::refusesStore || fault_ == Fault::refusesEverything);
        items_[service + "/" + account] = secret;
    }

    std::optional<std::string> lookup(const std::string& service, const std::string& account) override
    {
        ++lookups_;
        refuseIf(fault_ == Fault::refusesEverything || (fault_ == Fault::refusesSecondLookup && lookups_ == 2));
        const auto item = items_.find(service + "/" + account);
        if (item == items_.end()) {
            return std::nullopt;
        }
        return fault_ == Fault::altersValue ? item->second + "x" : item->second;
    }

    void clear(const std::string& service, const std::string& account) override
    {
        refuseIf(fault_ == Fault::refusesEverything);
        if (fault_ != Fault::keepsItems) {
            items_.erase(service + "/" + account);
        }
    }

    const std::map<std::string, std::string>& items() const { return items_; }

private:
    static void refuseIf(bool refuse)
    {
        if (refuse) {
            throw SecretStoreError(SecretStoreError::Reason::unavailable, "no secret service on the bus");
        }
    }

    Fault fault_;
    int lookups_ = 0;
    std::map<std::string, std::string> items_;
};

TEST(KeychainSelfTest, RoundTripOutcomes)
{
    using Fault = MisbehavingStore::Fault;
    struct Case {
        const char* name;
        Fault fault;
        SelfTest::Outcome outcome;
        // Whether the item is gone afterwards.
        bool itemGone;
    };
    const std::vector<Case> cases{
        {"a working keychain", Fault::none, {true, "write-read-delete"}, true},
        {"a value read back changed", Fault::altersValue, {false, "read-mismatch"}, true},
        {"a removal that leaves the item", Fault::keepsItems, {false, "not-removed"}, false},
        {"a refused write", Fault::refusesStore, {false, "error=unexpectedStatus(-25291)", -25291}, true},
        // The clean-up after the failure removes what the first step stored.
        {"a read that fails after the removal", Fault::refusesSecondLookup,
            {false, "error=unexpectedStatus(-25291)", -25291}, true},
        {"no secret service at all", Fault::refusesEverything, {false, "error=unexpectedStatus(-25291)", -25291}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = std::make_shared<MisbehavingStore>(c.fault);
        const KeychainStore keychain("app.corvane.Corvane", store);
        EXPECT_EQ(SelfTest::keychainRoundTrip(keychain), c.outcome);
        EXPECT_EQ(store->items().empty(), c.itemGone);
    }
}

TEST(KeychainSelfTest, TheValueIsANewUUIDUnderTheSelfTestItem)
{
    // Keeps what it stores, so the test can see it.
    const auto store = std::make_shared<MisbehavingStore>(MisbehavingStore::Fault::keepsItems);
    const KeychainStore keychain("app.corvane.Corvane", store);
    SelfTest::keychainRoundTrip(keychain);
    ASSERT_EQ(store->items().size(), 1u);
    const auto& [key, value] = *store->items().begin();
    EXPECT_EQ(key, "app.corvane.Corvane/corvane-self-test");
    EXPECT_EQ(value.size(), 36u);
    const std::string first = value;
    SelfTest::keychainRoundTrip(keychain);
    EXPECT_NE(store->items().begin()->second, first);
}

TEST(KeychainSelfTest, ReportLine)
{
    EXPECT_EQ(SelfTest::reportLine({true, "write-read-delete"}, "app.corvane.Corvane"),
        "OK keychain write-read-delete bundle=app.corvane.Corvane\n");
    EXPECT_EQ(SelfTest::reportLine({false, "error=unexpectedStatus(-2070)"}, "app.corvane.Corvane"),
        "FAIL keychain error=unexpectedStatus(-2070) bundle=app.corvane.Corvane\n");
    EXPECT_EQ(SelfTest::reportLine({false, "not-removed"}, QString()), "FAIL keychain not-removed bundle=?\n");
}

TEST(KeychainSelfTest, AdviceSaysWhatIsMissingForAKeyringThatIsAbsentOrLocked)
{
    const auto store = std::make_shared<MisbehavingStore>(MisbehavingStore::Fault::refusesEverything);
    const SelfTest::Outcome absent = SelfTest::keychainRoundTrip(KeychainStore("app.corvane.Corvane", store));
    EXPECT_EQ(SelfTest::advice(absent), qtTrId("selfTest.keychain.noSecretService"));
    EXPECT_EQ(SelfTest::advice({false, "error=unexpectedStatus(-25308)", -25308}), qtTrId("selfTest.keychain.locked"));
    // Other failures are the report line's alone.
    for (const SelfTest::Outcome& outcome : {SelfTest::Outcome{true, "write-read-delete"},
             SelfTest::Outcome{false, "not-removed"}, SelfTest::Outcome{false, "error=unexpectedStatus(-2070)", -2070}}) {
        EXPECT_TRUE(SelfTest::advice(outcome).isEmpty()) << outcome.detail.toStdString();
    }
}

TEST(DiagnosticSwitches, ASwitchThatMayCarryAPath)
{
    const QString name = QLatin1String(DiagnosticSwitches::keychainSelfTest);
    struct Case {
        QStringList arguments;
        std::optional<QString> value;
    };
    const std::vector<Case> cases{
        {{"corvane"}, std::nullopt},
        {{"corvane", "--self-test-keychain"}, QString()},
        {{"corvane", "--self-test-keychain="}, QString()},
        {{"corvane", "--self-test-keychain=/tmp/report"}, QString("/tmp/report")},
        // Another switch that only begins the same way.
        {{"corvane", "--self-test-keychains"}, std::nullopt},
        {{"corvane", "--self-test-keychainX=/tmp/report"}, std::nullopt},
        // The first one counts.
        {{"corvane", "--self-test-keychain=/a", "--self-test-keychain"}, QString("/a")},
        {{"corvane", "--self-test-keychain", "--self-test-keychain=/a"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(DiagnosticSwitches::optionalValue(c.arguments, name), c.value);
    }
}

std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(DiagnosticOutput, ReplacesAFileWholeAndSaysWhyItCouldNot)
{
    testing::TemporaryDirectory folder;
    const fs::path report = folder.path() / "report.txt";
    std::ofstream(report) << "an older and much longer report\n";
    EXPECT_FALSE(DiagnosticOutput::write(QString::fromStdString(report.string()), "OK\n").has_value());
    EXPECT_EQ(contentOf(report), "OK\n");
    // Nothing of the temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    const fs::path missing = folder.path() / "missing" / "report.txt";
    const QString missingPath = QString::fromStdString(missing.string());
    const auto unwritten = DiagnosticOutput::write(missingPath, "OK\n");
    ASSERT_TRUE(unwritten.has_value());
    EXPECT_EQ(unwritten->path, missingPath);
    EXPECT_FALSE(unwritten->reason.isEmpty());
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_TRUE(DiagnosticOutput::write(QString(), "OK\n").has_value());
}

}  // namespace
}  // namespace corvane
