/*
 * Starts a session script under dbus-run-session in a temporary home and talks to it over two
 * pipes. The constructor sends a password on the script's standard input, reads the bus address
 * from its standard output and then points this process's environment at that bus. The input pipe
 * stays open for the object's life, because closing it is what ends the session. secretTool() runs
 * the command-line client through the shell, which inherits that environment.
 */
#include "KeyringSession.h"

#include "TestPaths.h"

#include "Platform/Crypto.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace corvane::testing {

KeyringSession::KeyringSession()
{
    namespace fs = std::filesystem;
    const fs::path home = folder_.path();
    for (const char* sub : {"data", "config", "cache", "runtime"}) {
        fs::create_directory(home / sub);
    }
    // Sets the mode exactly, whatever the umask; a runtime directory must be accessible to its
    // owner only.
    chmod((home / "runtime").c_str(), 0700);
    // This is the child's whole environment, so no bus address or home from the caller leaks into
    // the session. `envp` points into these strings, so they must stay unchanged until the spawn.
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
    // Close-on-exec keeps the child from inheriting the parent's pipe ends. If it held a copy of
    // the write end of its own input, closing `keepAlive_` would never give it an end of file. The
    // copies made by dup2 below do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The bus and its services must not hold the test's own output open after it ends.
    const std::string log = (home / "session.log").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string script = sourcePath("tests/core/Security/keyring-session.sh");
    std::array<char*, 5> argv{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
        const_cast<char*>("/bin/sh"), script.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "dbus-run-session", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; with its own copy of output[1] open, the read below would
    // hang if the child died without answering.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        throw std::runtime_error("cannot run dbus-run-session");
    }
    keepAlive_ = input[1];

    // A fresh keyring password each run; it travels through the pipe, never the command line.
    std::string password;
    for (const char b : Crypto::randomBytes(16)) {
        // One hex digit from the low four bits of each byte: 0xa7 gives '7'. 16 bytes make 16
        // digits.
        password += "0123456789abcdef"[static_cast<unsigned char>(b) & 0x0f];
    }
    password += '\n';
    const bool sent = write(keepAlive_, password.data(), password.size()) == static_cast<ssize_t>(password.size());

    std::string address;
    char c = 0;
    // Stops at the newline instead of waiting for end of file, since the session goes on running.
    // A failed write skips the loop and leaves the address empty, which is handled as a failed
    // start.
    while (sent && read(output[0], &c, 1) == 1 && c != '\n') {
        address += c;
    }
    close(output[0]);
    if (address.empty()) {
        // The destructor does not run for a constructor that throws.
        close(keepAlive_);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("no session bus; see " + log);
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
}

KeyringSession::~KeyringSession()
{
    // Closing its standard input ends the session script, and the keyring and bus with it.
    close(keepAlive_);
    waitpid(pid_, nullptr, 0);
}

std::string secretTool(const std::string& arguments, SecretToolOutput output)
{
    const std::string redirect = output == SecretToolOutput::withErrors ? " 2>&1" : " 2>/dev/null";
    std::string text;
    FILE* pipe = popen(("secret-tool " + arguments + redirect).c_str(), "r");
    if (!pipe) {
        // Failure comes back as text, not as an exception. The command's exit status is dropped
        // too, so callers can judge only by the output.
        return "popen failed";
    }
    std::array<char, 256> buffer{};
    while (const std::size_t count = fread(buffer.data(), 1, buffer.size(), pipe)) {
        text.append(buffer.data(), count);
    }
    pclose(pipe);
    return text;
}

}  // namespace corvane::testing
