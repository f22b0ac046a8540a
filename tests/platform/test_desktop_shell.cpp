// The desktop calls: the file manager over a private session bus with a
// stand-in file manager written here, and xdg-open replaced through PATH by a
// script that records what it was given.

#include "platform/DesktopShell.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace quorvel::platform;
using quorvel::test::MakeDir;
using quorvel::test::PercentDecoded;
using quorvel::test::ScopedEnv;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

// Names that a shell, an option parser or a line-based script would take
// apart, and bytes that are not UTF-8.
const std::vector<std::string> AwkwardNames = {
    "a b.txt",     "x; rm -rf y",     "line\nbreak",      "-rf",
    "100%#?&.txt", "bad\xff\xfe.bin", "\xe6\x96\x87.txt", "$(id)`id`",
};

template <class Done> bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A fake xdg-open first on PATH. Each run writes a record: its pid, whether
// it still held the descriptor the test left open without O_CLOEXEC, where
// its stdin points, then its arguments; all NUL-separated.
class FakeOpener {
  public:
    FakeOpener() : path_("PATH", dir_.path() + "bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "")) {
        MakeDir(dir_ / "bin");
        int pipe[2];
        if (::pipe(pipe) != 0) throw std::runtime_error("pipe failed");
        inherited_[0] = pipe[0];
        inherited_[1] = pipe[1];
        const std::string script =
            "#!/bin/sh\n"
            "out=" +
            dir_.path() +
            "run\n"
            "leaked=no\n"
            "[ -e /proc/$$/fd/" +
            std::to_string(pipe[1]) +
            " ] && leaked=yes\n"
            "printf '%s\\0' \"$$\" \"$leaked\" \"$(readlink /proc/$$/fd/0)\" \"$@\" > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out$$\"\n";
        WriteFile(dir_ / "bin/xdg-open", script);
        ::chmod((dir_ / "bin/xdg-open").c_str(), 0755);
    }
    ~FakeOpener() {
        ::close(inherited_[0]);
        ::close(inherited_[1]);
    }

    struct Run {
        pid_t Pid = 0;
        bool Leaked = false;
        std::string Stdin;
        std::vector<std::string> Arguments;
    };

    // The record of the next run, after its process is gone for good (not
    // left as a zombie).
    std::optional<Run> NextRun() {
        std::string found;
        const bool written = WaitFor([&] {
            for (const auto& name : Listing())
                if (name.rfind("run", 0) == 0 && name.find(".tmp") == std::string::npos) {
                    found = name;
                    return true;
                }
            return false;
        });
        if (!written) return std::nullopt;
        std::ifstream in(dir_ / found, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ::unlink((dir_ / found).c_str());
        std::vector<std::string> fields;
        std::string field;
        for (char c : bytes.str()) {
            if (c == '\0') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        if (fields.size() < 3) return std::nullopt;
        Run run;
        run.Pid = static_cast<pid_t>(std::stoi(fields[0]));
        run.Leaked = fields[1] == "yes";
        run.Stdin = fields[2];
        run.Arguments.assign(fields.begin() + 3, fields.end());
        // kill(pid, 0) still succeeds on a zombie; only a reaped process is gone.
        if (!WaitFor([&] { return ::kill(run.Pid, 0) != 0 && errno == ESRCH; })) return std::nullopt;
        return run;
    }

    bool RanAtAll() const { return !Listing().empty(); }

  private:
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir_.path().c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name).rfind("run", 0) == 0) names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    TempDir dir_;
    ScopedEnv path_;
    int inherited_[2] = {-1, -1};
};

// A message bus of our own. Without a service folder nothing on it can be
// started on demand: a name nobody owns is refused at once.
class PrivateBus {
  public:
    explicit PrivateBus(const std::string& serviceDir = {}) {
        const std::string services = serviceDir.empty() ? "" : "<servicedir>" + serviceDir + "</servicedir>";
        WriteFile(dir_ / "bus.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir=" +
                      dir_.path() + "</listen>" + services +
                      "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = "dbus-daemon";
        std::string config = "--config-file=" + (dir_ / "bus.conf");
        std::string nofork = "--nofork";
        std::string print = "--print-address=1";
        char* argv[] = {program.data(), config.data(), nofork.data(), print.data(), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char c;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            address_ += c;
        ::close(out[0]);
    }
    ~PrivateBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Running() const { return pid_ > 0 && !address_.empty(); }
    const std::string& Address() const { return address_; }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string address_;
};

// Owns org.freedesktop.FileManager1 on the bus and records each call; answers
// with an empty reply, or never when told to stay silent.
class StandInFileManager {
  public:
    struct Call {
        std::string Member;
        std::string Path;
        std::vector<std::string> Uris;
        std::string StartupId;
    };

    StandInFileManager(const std::string& address, bool answers) : answers_(answers) {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && !dbus_bus_register(connection_, &error)) Drop();
        if (connection_ &&
            dbus_bus_request_name(connection_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            Drop();
        dbus_error_free(&error);
        if (connection_) loop_ = std::thread([this] { Serve(); });
    }
    ~StandInFileManager() {
        stop_ = true;
        if (loop_.joinable()) loop_.join();
        Drop();
    }

    bool Ready() const { return connection_ != nullptr; }
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    void Drop() {
        if (!connection_) return;
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

    void Serve() {
        while (!stop_ && dbus_connection_read_write(connection_, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                    dbus_message_has_interface(message, "org.freedesktop.FileManager1"))
                    Record(message);
                dbus_message_unref(message);
            }
        }
    }

    void Record(DBusMessage* message) {
        Call call;
        call.Member = dbus_message_get_member(message);
        call.Path = dbus_message_get_path(message);
        DBusMessageIter arguments;
        if (dbus_message_iter_init(message, &arguments) &&
            dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_ARRAY) {
            DBusMessageIter uris;
            dbus_message_iter_recurse(&arguments, &uris);
            while (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
                const char* uri = nullptr;
                dbus_message_iter_get_basic(&uris, &uri);
                call.Uris.push_back(uri);
                dbus_message_iter_next(&uris);
            }
            if (dbus_message_iter_next(&arguments) &&
                dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_STRING) {
                const char* id = nullptr;
                dbus_message_iter_get_basic(&arguments, &id);
                call.StartupId = id;
            }
        }
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (!answers_) return;
        if (DBusMessage* reply = dbus_message_new_method_return(message)) {
            dbus_connection_send(connection_, reply, nullptr);
            dbus_connection_flush(connection_);
            dbus_message_unref(reply);
        }
    }

    bool answers_;
    DBusConnection* connection_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread loop_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

const char* const DeadBus = "unix:path=/nonexistent/quorvel-no-bus";

// What the caller sees when no file manager answers: the properties call
// fails with `error`, and the folder goes to the opener as one URI.
void ExpectNoFileManager(int error, const std::string& file, const std::string& folder) {
    FakeOpener opener;
    EXPECT_EQ(ShowItemProperties(file), error);
    ASSERT_EQ(OpenFolder(folder), 0);
    const auto run = opener.NextRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Arguments, std::vector<std::string>{FileUri(folder)});
}

} // namespace

TEST(DesktopShell, FileUriEncodesEveryByteOutsideTheUnreservedSet) {
    const struct {
        std::string Path;
        std::string Uri;
    } cases[] = {
        {"/home/u/a-b_c.d~e/", "file:///home/u/a-b_c.d~e/"},
        {"/a b/100%#?&.txt", "file:///a%20b/100%25%23%3F%26.txt"},
        {"/x/line\nbreak", "file:///x/line%0Abreak"},
        {"/x/bad\xff\xfe", "file:///x/bad%FF%FE"},
        {"/x/\xe6\x96\x87", "file:///x/%E6%96%87"},
        {"/x/a:b;c=d+e,f'g", "file:///x/a%3Ab%3Bc%3Dd%2Be%2Cf%27g"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUri(c.Path), c.Uri);
        EXPECT_EQ(PercentDecoded(FileUri(c.Path).substr(7)), c.Path);
    }
}

TEST(DesktopShell, WithoutABusThePropertiesCallFailsAndTheFolderGoesToTheOpener) {
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", DeadBus);
    TempDir files;
    ExpectNoFileManager(ECONNREFUSED, files / "a b.txt", files.path());
}

TEST(DesktopShell, TheOpenerGetsOneUriPerPathNoShellNoDescriptorAndNoZombie) {
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", DeadBus);
    FakeOpener opener;
    TempDir files;
    for (const std::string& name : AwkwardNames) {
        SCOPED_TRACE(name);
        const std::string path = files / name;
        ASSERT_EQ(OpenWithDefaultApplication(path), 0);
        const auto run = opener.NextRun(); // also waits until the child is reaped
        ASSERT_TRUE(run);
        ASSERT_EQ(run->Arguments.size(), 1u);
        EXPECT_EQ(run->Arguments[0], FileUri(path));
        EXPECT_EQ(PercentDecoded(run->Arguments[0].substr(7)), path);
        EXPECT_FALSE(run->Leaked);
        EXPECT_EQ(run->Stdin, "/dev/null");
    }
}

TEST(DesktopShell, RelativePathsAreRefusedBeforeAnythingStarts) {
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", DeadBus);
    FakeOpener opener;
    for (const std::string path : {"", "-rf", "a b.txt", "./x"}) {
        EXPECT_EQ(OpenWithDefaultApplication(path), EINVAL);
        EXPECT_EQ(OpenFolder(path), EINVAL);
        EXPECT_EQ(ShowItemProperties(path), EINVAL);
    }
    EXPECT_FALSE(opener.RanAtAll());
}

TEST(DesktopShell, WithoutAnOpenerTheErrorComesBack) {
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", DeadBus);
    TempDir empty;
    const ScopedEnv path("PATH", empty.path());
    EXPECT_EQ(OpenWithDefaultApplication("/tmp/x"), ENOENT);
}

// Web, mail and file addresses reach the opener whole, as its one argument,
// and are the only ones that do.
TEST(DesktopShell, AddressesGoToTheOpenerAndNothingElseDoes) {
    FakeOpener opener;
    for (const std::string address : {"https://example.org/a b?x=1&y=%41#top", "http://example.org/",
                                      "mailto:help@example.org", "file:///tmp/a%20b/help.html"}) {
        SCOPED_TRACE(address);
        ASSERT_EQ(OpenAddress(address), 0);
        const auto run = opener.NextRun();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Arguments, std::vector<std::string>{address});
        EXPECT_FALSE(run->Leaked);
    }
    for (const std::string address : {"", "-h", "--help", "javascript:alert(1)", "ftp://example.org/",
                                      "example.org", "/tmp/help.html", " https://example.org/"})
        EXPECT_EQ(OpenAddress(address), EINVAL) << address;
    EXPECT_FALSE(opener.RanAtAll());
}

// What the opener's end tells: its failures come back, one that is still
// running (a browser it started and waits for) counts as started once the
// wait is over, and is reaped when it ends.
TEST(DesktopShell, TheOpenersVerdictComesBack) {
    const struct {
        const char* Script;
        int Expected;
    } cases[] = {
        {"exit 0", 0},       {"exit 3", ESRCH}, // xdg-open found no application for the address
        {"exit 4", EIO},     {"kill -9 $$", EIO},
        {"exec sleep 2", 0}, // still running after the wait: a browser it waits for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        TempDir bin;
        WriteFile(bin / "xdg-open", std::string("#!/bin/sh\n") + c.Script + "\n");
        ::chmod((bin / "xdg-open").c_str(), 0755);
        const ScopedEnv path("PATH", bin.path() + ":" + std::getenv("PATH"));
        EXPECT_EQ(OpenAddress("https://example.org/", 300), c.Expected);
    }
    TempDir empty;
    const ScopedEnv path("PATH", empty.path());
    EXPECT_EQ(OpenAddress("https://example.org/"), ENOENT);
}

class DesktopShellOnABus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!bus_.Running()) GTEST_SKIP() << "dbus-daemon could not be started (package dbus-daemon)";
        address_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.Address());
    }

    PrivateBus bus_;
    std::optional<ScopedEnv> address_;
    TempDir files_;
};

TEST_F(DesktopShellOnABus, TheFileManagerReceivesTheEncodedUri) {
    StandInFileManager manager(bus_.Address(), true);
    ASSERT_TRUE(manager.Ready());
    FakeOpener opener;
    const std::string file = files_ / "a b%#?\n\xff.txt";
    const std::string folder = files_ / "sub dir/";

    EXPECT_EQ(ShowItemProperties(file), 0);
    EXPECT_EQ(OpenFolder(folder), 0);

    const auto calls = manager.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Member, "ShowItemProperties");
    EXPECT_EQ(calls[0].Path, "/org/freedesktop/FileManager1");
    EXPECT_EQ(calls[0].Uris,
              std::vector<std::string>{"file://" + files_.path() + "a%20b%25%23%3F%0A%FF.txt"});
    EXPECT_EQ(calls[0].StartupId, "");
    EXPECT_EQ(calls[1].Member, "ShowFolders");
    EXPECT_EQ(calls[1].Uris, std::vector<std::string>{"file://" + files_.path() + "sub%20dir/"});
}

TEST_F(DesktopShellOnABus, NoFileManagerOnTheBus) {
    ExpectNoFileManager(ESRCH, files_ / "x", files_.path());
}

// A hung file manager costs FileManagerTimeoutMs, then the caller is free to
// show its own window.
TEST_F(DesktopShellOnABus, AFileManagerThatNeverAnswersTimesOut) {
    StandInFileManager manager(bus_.Address(), false);
    ASSERT_TRUE(manager.Ready());
    EXPECT_EQ(ShowItemProperties(files_ / "x"), ETIMEDOUT);
    EXPECT_EQ(manager.Calls().size(), 1u);
}

// A file manager that the bus starts on demand: its service file runs a
// script that says it started and then waits (at most 30 s) to be told to
// end, or for its folder to go. Whoever takes the name completes the start; the test does, through a
// stand-in, as late as it likes.
class DesktopShellWithAStartableFileManager : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(files_ / "services");
        WriteFile(files_ / "starter.sh", "#!/bin/sh\n"
                                         ": > '" +
                                             (files_ / "started") +
                                             "'\n"
                                             "n=0\n"
                                             "while [ -e '" +
                                             (files_ / "started") + "' ] && [ ! -e '" + (files_ / "end") +
                                             "' ] && [ $n -lt 600 ]; do\n"
                                             "  sleep 0.05; n=$((n + 1))\n"
                                             "done\n");
        ::chmod((files_ / "starter.sh").c_str(), 0755);
        bus_.emplace(files_ / "services");
        if (!bus_->Running()) GTEST_SKIP() << "dbus-daemon could not be started (package dbus-daemon)";
        address_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->Address());
    }
    void TearDown() override { WriteFile(files_ / "end", ""); }

    void ServiceRuns(const std::string& exec) {
        WriteFile(files_ / "services/org.freedesktop.FileManager1.service",
                  "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" + exec + "\n");
    }
    bool Started() const { return ::access((files_ / "started").c_str(), F_OK) == 0; }

    TempDir files_;
    std::optional<PrivateBus> bus_;
    std::optional<ScopedEnv> address_;
};

// Up only after a running file manager's budget has passed: the call waits
// for it and is answered. Giving up at that budget lost the call (the bus
// drops it with our connection), and the caller showed its own window.
TEST_F(DesktopShellWithAStartableFileManager, ASlowStartIsWaitedFor) {
    ServiceRuns(files_ / "starter.sh");
    FakeOpener opener;
    std::optional<StandInFileManager> manager;
    std::thread late([&] {
        if (!WaitFor([&] { return Started(); })) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(FileManagerTimeoutMs + 1000));
        manager.emplace(bus_->Address(), true);
    });
    EXPECT_EQ(ShowItemProperties(files_ / "a b.txt"), 0);
    late.join();
    ASSERT_TRUE(manager && manager->Ready());
    const auto calls = manager->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Member, "ShowItemProperties");
    EXPECT_EQ(calls[0].Uris, std::vector<std::string>{FileUri(files_ / "a b.txt")});

    // Running now: the folder goes to it, not to the opener.
    EXPECT_EQ(OpenFolder(files_.path()), 0);
    EXPECT_EQ(manager->Calls().size(), 2u);
    EXPECT_FALSE(opener.RanAtAll());
}

// The bus reports a start that fails as soon as it fails: no file manager
// (ESRCH), the properties caller shows its own window, and the folder goes
// to the opener.
TEST_F(DesktopShellWithAStartableFileManager, AFailedStartIsNoTimeout) {
    ServiceRuns("/bin/false");
    ExpectNoFileManager(ESRCH, files_ / "x", files_.path());
}
