/*
 * Builds a private Dovecot in a temporary folder, runs it and works on its mailboxes from outside.
 * The constructor makes certificates, folders and a configuration file, starts the server and
 * returns only when its ports accept connections. The ports have to be chosen before the
 * configuration is written, since it names them. Later mailbox work goes through doveadm with that
 * same file, each command being a child process that is waited for, while the log methods read the
 * server's files directly.
 */
#include "DovecotServer.h"

#include "LoopbackPorts.h"
#include "TestPaths.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvane::testing {

namespace {

namespace fs = std::filesystem;

// The status is the exit code, or -1 when a signal ended the program, so a check against 0 catches
// both kinds of failure.
struct ProcessResult {
    int status = -1;
    std::string output;
};

// Runs a program with `input` on its standard input and collects standard output and error.
ProcessResult run(const std::vector<std::string>& arguments, const std::string& input = {})
{
    int toChild[2];
    int fromChild[2];
    // With O_CLOEXEC the child keeps only the copies made by dup2 below. If it inherited the write
    // end of its own input pipe, it would never see the end of its input.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's two ends. While it held the write end of the output pipe,
    // the read loop below would never reach the end.
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        throw std::runtime_error("cannot run " + arguments.front());
    }
    // Small inputs: the pipe buffer takes them whole before the child reads.
    std::size_t written = 0;
    // A write may take only part of the data, so the loop goes on from what has been taken.
    while (written < input.size()) {
        const ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // This is the end of input for the child; a command that reads a message from standard input
    // waits for it.
    close(toChild[1]);
    ProcessResult result;
    char buffer[4096];
    // Output is read to its end before waitpid. Waiting first could hang for good, with the child
    // blocked on a full pipe and the parent blocked on the child.
    while (true) {
        const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct Account {
    uid_t uid;
    gid_t gid;
};

Account account(const char* name)
{
    const passwd* entry = getpwnam(name);
    if (!entry) {
        throw std::runtime_error(std::string("no system user ") + name + " (is dovecot-core installed?)");
    }
    // The ids are copied out because getpwnam returns static storage that the next lookup may
    // overwrite.
    return {entry->pw_uid, entry->pw_gid};
}

// Only the last folder of the path gets the mode and the owner; parents created on the way keep
// the defaults. The mode is set by chmod because the one used at creation is cut down by the
// umask.
void makeFolder(const fs::path& path, mode_t mode, std::optional<Account> owner = std::nullopt)
{
    fs::create_directories(path);
    chmod(path.c_str(), mode);
    if (owner && chown(path.c_str(), owner->uid, owner->gid) != 0) {
        throw std::runtime_error("chown failed for " + path.string());
    }
}

}  // namespace

// Port 0 stands for no relay: the submission service is then neither configured nor waited for.
DovecotServer::DovecotServer()
    : DovecotServer(0)
{
}

DovecotServer::DovecotServer(std::uint16_t submissionRelayPort)
    : relayPort_(submissionRelayPort)
{
    const fs::path root = directory_.path();
    // Dovecot's unprivileged processes must reach into the folder.
    chmod(root.c_str(), 0755);
    // The script gets the folder as its argument. The configuration later points to the
    // certificate and key files in it, so this has to succeed before the server starts.
    const auto certificates = run({sourcePath("tests/fixtures/dovecot/make-certificates.sh"), root.string()});
    if (certificates.status != 0) {
        throw std::runtime_error("making test certificates failed: " + certificates.output);
    }
    const Account dovecot = account("dovecot");
    makeFolder(root / "run", 0755);
    makeFolder(root / "state", 0755);
    // The passwd file gives the mail user the uid of dovecot, so that account must own the home
    // folder, which is closed to others.
    makeFolder(root / "home" / user_, 0700, dovecot);
    // Login processes (dovenull) and mail processes (dovecot) both write rawlogs here.
    makeFolder(root / "rawlog", 0777);
    // Matches rawlog_dir in the configuration, where %u becomes the user name.
    makeFolder(root / "rawlog" / user_, 0777, dovecot);

    implicitTLSPort_ = freePort("127.0.0.1");
    startTLSPort_ = freePort("127.0.0.1");
    // Plain text has an address of its own because the configuration turns TLS off by local
    // address, not by port.
    plainPort_ = freePort("127.0.0.3");
    if (relayPort_ != 0) {
        submissionsPort_ = freePort("127.0.0.1");
        submissionPort_ = freePort("127.0.0.1");
    }
    writeConfiguration();

    const std::string configuration = (root / "dovecot.conf").string();
    // -F keeps Dovecot in the foreground, so the pid from the spawn is that of the master process
    // itself. A server that went into the background would leave master_ naming a process that has
    // already ended.
    std::vector<std::string> arguments{"dovecot", "-F", "-c", configuration};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&master_, "dovecot", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start dovecot");
    }
    try {
        waitUntilListening();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        kill(master_, SIGTERM);
        waitpid(master_, nullptr, 0);
        throw;
    }
}

DovecotServer::~DovecotServer()
{
    // The members are destroyed after this body, so waiting here makes sure that the master has
    // ended before directory_ goes.
    if (master_ > 0) {
        kill(master_, SIGTERM);
        int status = 0;
        waitpid(master_, &status, 0);
    }
}

void DovecotServer::writeConfiguration() const
{
    const fs::path root = directory_.path();
    const Account dovecot = account("dovecot");
    // The fields are user, password, uid, gid, an unused one, home, and two left empty. The stream
    // is a temporary, so the file is complete and closed at the end of the statement.
    std::ofstream(root / "passwd") << user_ << ":{PLAIN}" << password_ << ":" << dovecot.uid << ":" << dovecot.gid
                                   << "::" << (root / "home" / user_).string() << "::\n";
    std::ofstream config(root / "dovecot.conf");
    config << "protocols = imap" << (relayPort_ != 0 ? " submission" : "") << "\n"
           << "listen = 127.0.0.1, 127.0.0.2, 127.0.0.3\n"
           << "base_dir = " << (root / "run").string() << "\n"
           << "state_dir = " << (root / "state").string() << "\n"
           << "instance_name = corvane-" << implicitTLSPort_ << "\n"
           << "log_path = " << (root / "dovecot.log").string() << "\n"
           << "ssl = yes\n"
           << "ssl_cert = <" << (root / "server.pem").string() << "\n"
           << "ssl_key = <" << (root / "server.key").string() << "\n"
           << "ssl_min_protocol = TLSv1.2\n"
           << "disable_plaintext_auth = no\n"
           << "auth_mechanisms = plain login\n"
           << "default_login_user = dovenull\n"
           << "default_internal_user = dovecot\n"
           << "default_internal_group = dovecot\n"
           << "first_valid_uid = 1\n"
           << "mail_location = maildir:~/Maildir\n"
           << "rawlog_dir = " << (root / "rawlog" / "%u").string() << "\n"
           << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u "
           << (root / "passwd").string() << "\n}\n"
           << "userdb {\n  driver = passwd-file\n  args = username_format=%u " << (root / "passwd").string() << "\n}\n"
           << "namespace inbox {\n  inbox = yes\n  separator = /\n"
           << "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n"
           << "  mailbox Drafts {\n    special_use = \\Drafts\n    auto = create\n  }\n"
           << "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n"
           << "  mailbox Junk {\n    special_use = \\Junk\n    auto = create\n  }\n"
           << "  mailbox Archive {\n    special_use = \\Archive\n    auto = create\n  }\n"
           << "}\n"
           << "service imap-login {\n  chroot =\n"
           << "  executable = imap-login -R " << (root / "rawlog").string() << "\n"
           << "  inet_listener imap {\n    address = 127.0.0.1\n    port = " << startTLSPort_ << "\n  }\n"
           << "  inet_listener imap_plain {\n    address = 127.0.0.3\n    port = " << plainPort_ << "\n  }\n"
           << "  inet_listener imaps {\n    address = 127.0.0.1, 127.0.0.2\n    port = " << implicitTLSPort_
           << "\n    ssl = yes\n  }\n}\n"
           << "service anvil {\n  chroot =\n}\n"
           << "service imap {\n  process_limit = 64\n}\n"
           << "local 127.0.0.2 {\n  ssl_cert = <" << (root / "wrong.pem").string() << "\n  ssl_key = <"
           << (root / "wrong.key").string() << "\n}\n"
           << "local 127.0.0.3 {\n  ssl = no\n}\n";
    // This goes together with "submission" in the protocols line above, which depends on the same
    // test. The addresses and certificates follow the IMAP listeners, while the hop to the relay
    // is plain SMTP on loopback.
    if (relayPort_ != 0) {
        config << "hostname = submission.test\n"
               << "auth_failure_delay = 0\n"
               << "submission_relay_host = 127.0.0.1\n"
               << "submission_relay_port = " << relayPort_ << "\n"
               << "submission_relay_trusted = yes\n"
               << "submission_relay_ssl = no\n"
               << "service submission-login {\n  chroot =\n"
               << "  inet_listener submission {\n    address = 127.0.0.1\n    port = " << submissionPort_ << "\n  }\n"
               << "  inet_listener submissions {\n    address = 127.0.0.1, 127.0.0.2\n    port = " << submissionsPort_
               << "\n    ssl = yes\n  }\n}\n";
    }
}

void DovecotServer::waitUntilListening() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto pause = std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A server that rejects its configuration exits early. Checking for that ends the wait at
        // once instead of after 30 seconds, and puts the server's log into the error.
        if (waitpid(master_, &status, WNOHANG) == master_) {
            std::ifstream log(directory_.path() / "dovecot.log");
            std::stringstream text;
            text << log.rdbuf();
            throw std::runtime_error("dovecot exited at start: " + text.str());
        }
        // One open port does not prove that the others are open, so each port in use is tried. The
        // submission ports count only with a relay.
        if (accepts("127.0.0.1", implicitTLSPort_) && accepts("127.0.0.1", startTLSPort_)
            && accepts("127.0.0.3", plainPort_)
            && (relayPort_ == 0 || (accepts("127.0.0.1", submissionsPort_) && accepts("127.0.0.1", submissionPort_)))) {
            return;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 5, 10, 20, 40, 80 and then 100 ms, so a quick start is noticed early and
        // a slow one costs few probes.
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    throw std::runtime_error("dovecot did not start listening");
}

std::vector<std::uint32_t> DovecotServer::uids(const std::string& mailbox) const
{
    const std::string output = doveadm({"fetch", "-u", user_, "uid", "mailbox", mailbox});
    std::vector<std::uint32_t> found;
    // Output with "uid: 12" and "uid: 15" gives {12, 15}, in the order printed; output without a
    // match gives an empty list.
    const std::regex line("uid: (\\d+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        found.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1])));
    }
    return found;
}

std::string DovecotServer::doveadm(const std::vector<std::string>& arguments, const std::string& input) const
{
    // Without -c, doveadm would use the system's own configuration and so another server. The
    // option has to stand before the subcommand in `arguments`.
    std::vector<std::string> command{"doveadm", "-c", (directory_.path() / "dovecot.conf").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessResult result = run(command, input);
    if (result.status != 0) {
        throw std::runtime_error("doveadm failed: " + result.output);
    }
    return result.output;
}

void DovecotServer::save(const std::string& mailbox, const std::string& message) const
{
    // The message goes to doveadm on its standard input, and a failure throws from doveadm().
    doveadm({"save", "-u", user_, "-m", mailbox}, message);
}

void DovecotServer::saveAll(const std::string& mailbox, const std::vector<std::string>& messages) const
{
    // Each batch gets a folder of its own, seed-1, seed-2 and so on. A batch that threw leaves its
    // folder behind, and its messages must not end up in the next import.
    static int batch = 0;
    const fs::path seed = directory_.path() / ("seed-" + std::to_string(++batch));
    // In the source maildir the inbox is the root folder, and it always exists on the server.
    const bool inbox = mailbox == "INBOX";
    // In a maildir a mailbox other than the inbox is a subfolder with a leading dot: "Sent" in the
    // first batch is seed-1/.Sent.
    const fs::path folder = inbox ? seed : seed / ("." + mailbox);
    const Account dovecot = account("dovecot");
    // The root needs the three folders too, even when the messages go elsewhere, to count as a
    // maildir. For the inbox both paths are the same and the second call changes nothing.
    for (const char* part : {"cur", "new", "tmp"}) {
        makeFolder(seed / part, 0755, dovecot);
        makeFolder(folder / part, 0755, dovecot);
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Maildir names sort by their leading time stamp, which keeps the given order.
        char name[64];
        // The third message is named 1000000002.seed2.corvane:2, with a final comma. Flag letters
        // would follow that comma; with none there, the message arrives unread.
        std::snprintf(name, sizeof name, "%010zu.seed%zu.corvane:2,", 1'000'000'000 + i, i);
        std::ofstream(folder / "cur" / name, std::ios::binary) << messages[i];
    }
    // doveadm reads the source as the mail user and keeps its index files beside the mail.
    chown(seed.c_str(), dovecot.uid, dovecot.gid);
    // The message files belong to the account running the test until now. The iterator visits what
    // lies below the seed folder but not the folder itself, which is why that is handled
    // separately above.
    for (const auto& entry : fs::recursive_directory_iterator(seed)) {
        if (chown(entry.path().c_str(), dovecot.uid, dovecot.gid) != 0) {
            throw std::runtime_error("chown failed for " + entry.path().string());
        }
    }
    if (!inbox) {
        doveadm({"mailbox", "create", "-u", user_, mailbox});
    }
    // The last three arguments are a search query: all messages of this one mailbox in the source.
    doveadm({"import", "-u", user_, "maildir:" + seed.string(), "", "mailbox", mailbox, "all"});
    // doveadm() returns only after the command has ended, so nothing reads the folder any more.
    fs::remove_all(seed);
}

std::string DovecotServer::rawlog() const
{
    std::string text;
    // Logs from before login lie directly in this folder and those from after it in a folder for
    // the user, so the walk has to be recursive. Each file is added whole, one after another.
    for (const auto& entry : fs::recursive_directory_iterator(directory_.path() / "rawlog")) {
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream content;
            content << file.rdbuf();
            text += content.str();
        }
    }
    return text;
}

std::string DovecotServer::log() const
{
    // If the file cannot be opened, the result is an empty string and not an error.
    std::ifstream file(directory_.path() / "dovecot.log", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void DovecotServer::clearRawlog() const
{
    for (const auto& entry : fs::recursive_directory_iterator(directory_.path() / "rawlog")) {
        // Only files are removed. The user's folder has to stay, because it is made once in the
        // constructor and later sessions write their rawlogs there.
        if (entry.is_regular_file()) {
            fs::remove(entry.path());
        }
    }
}

}  // namespace corvane::testing
