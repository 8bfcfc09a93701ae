#include "Platform/Crypto.h"
#include "Security/KeychainStore.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace corvane {
namespace {

using KeychainError = KeychainStore::KeychainError;
constexpr const char* service = "app.corvane.Corvane";

// A private session bus with gnome-keyring's secret service, for this test process only: its
// keyring lives in a temporary home and goes away with it.
class KeyringSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::filesystem::path home = folder_.path();
        for (const char* sub : {"data", "config", "cache", "runtime"}) {
            std::filesystem::create_directory(home / sub);
        }
        chmod((home / "runtime").c_str(), 0700);
        std::vector<std::string> environment{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(), "PATH=/usr/local/bin:/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        int input[2];
        int output[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // The bus and its services must not hold the test's own output open after it ends.
        const std::string log = (home / "session.log").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string script = CORVANE_KEYRING_SESSION_SCRIPT;
        std::array<char*, 5> argv{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
            const_cast<char*>("/bin/sh"), script.data(), nullptr};
        const int spawned = posix_spawnp(&pid_, "dbus-run-session", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        ASSERT_EQ(spawned, 0) << "dbus-run-session missing";
        keepAlive_ = input[1];

        // A fresh password each run; it travels through the pipe, never the command line.
        std::string password;
        for (const char c : Crypto::randomBytes(16)) {
            password += "0123456789abcdef"[static_cast<unsigned char>(c) & 0x0f];
        }
        password += '\n';
        ASSERT_EQ(write(keepAlive_, password.data(), password.size()), static_cast<ssize_t>(password.size()));

        std::string address;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(output[0]);
        ASSERT_FALSE(address.empty()) << "no session bus; see " << log;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        for (const auto& entry : environment) {
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) {
                setenv("XDG_RUNTIME_DIR", entry.substr(16).c_str(), 1);
            }
        }
    }

    void TearDown() override
    {
        if (keepAlive_ >= 0) {
            close(keepAlive_);
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    testing::TemporaryDirectory folder_;
    pid_t pid_ = -1;
    int keepAlive_ = -1;
};

const auto* const session = ::testing::AddGlobalTestEnvironment(new KeyringSession);

// secret-tool's answer (standard output and error) for fixed test arguments.
std::string secretTool(const std::string& arguments)
{
    std::string output;
    FILE* pipe = popen(("secret-tool " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) {
        return "popen failed";
    }
    std::array<char, 256> buffer{};
    while (const std::size_t count = fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), count);
    }
    pclose(pipe);
    return output;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(SecretServiceKeychain, setsReplacesReadsAndRemoves)
{
    const KeychainStore keychain(service);
    const std::string account = "oauth.gmail.anna@example.com";
    EXPECT_EQ(keychain.data(account), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(account));

    keychain.set(R"({"accessToken":"first"})", account);
    keychain.set(R"({"accessToken":"second"})", account);
    EXPECT_EQ(keychain.string(account), R"({"accessToken":"second"})");
    EXPECT_EQ(count(secretTool("search --all service app.corvane.Corvane account " + account), "[/"), 1u);
    // Another service's item of the same name is another item.
    EXPECT_EQ(KeychainStore("app.corvane.Other").data(account), std::nullopt);

    keychain.remove(account);
    EXPECT_EQ(keychain.data(account), std::nullopt);
    EXPECT_NO_THROW(keychain.remove(account));
}

TEST(SecretServiceKeychain, keepsBinaryDataAndRefusesItAsText)
{
    const KeychainStore keychain(service);
    const Bytes binary{std::byte{0x00}, std::byte{0xff}, std::byte{0xc3}, std::byte{0x28}, std::byte{0x0a}};
    keychain.set(binary, "binary");
    EXPECT_EQ(keychain.data("binary"), binary);
    try {
        keychain.string("binary");
        FAIL() << "read as text";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error, KeychainError::invalidData());
    }

    keychain.set("lösenord ✓ 日本", "password.imap.anna@example.com");
    EXPECT_EQ(keychain.string("password.imap.anna@example.com"), "lösenord ✓ 日本");
}

TEST(SecretServiceKeychain, itemsAreSeenByOtherSecretServiceClients)
{
    const KeychainStore keychain(service);
    keychain.set("hunter2-test", "password.imap.bo@example.com");
    EXPECT_EQ(secretTool("lookup service app.corvane.Corvane account password.imap.bo@example.com"), "hunter2-test");
}

}  // namespace
}  // namespace corvane
