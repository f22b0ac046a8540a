#include "platform/DesktopShell.h"

#include "platform/PercentEncoding.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvel::platform {
namespace {

constexpr const char* FileManagerName = "org.freedesktop.FileManager1";
constexpr const char* FileManagerPath = "/org/freedesktop/FileManager1";

// Found through PATH, so a test can put its own in front.
constexpr const char* OpenerProgram = "xdg-open";

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

int ErrnoOfBusError(const DBusError& error) {
    const auto is = [&](const char* name) { return dbus_error_has_name(&error, name); };
    if (is(DBUS_ERROR_NO_MEMORY)) return ENOMEM;
    if (is(DBUS_ERROR_SERVICE_UNKNOWN) || is(DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        (error.name && std::strncmp(error.name, "org.freedesktop.DBus.Error.Spawn.", 33) == 0))
        return ESRCH;
    if (is(DBUS_ERROR_NO_REPLY) || is(DBUS_ERROR_TIMEOUT) || is(DBUS_ERROR_TIMED_OUT)) return ETIMEDOUT;
    if (is(DBUS_ERROR_UNKNOWN_METHOD) || is(DBUS_ERROR_UNKNOWN_OBJECT) || is(DBUS_ERROR_UNKNOWN_INTERFACE))
        return ENOSYS;
    return EIO;
}

// The session bus named by DBUS_SESSION_BUS_ADDRESS as it is now (libdbus
// reads the variable once per process), else wherever libdbus finds one.
DBusConnection* ConnectToSessionBus(DBusError& error) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (connection) dbus_connection_set_exit_on_disconnect(connection, FALSE);
        return connection;
    }
    DBusConnection* connection = dbus_connection_open_private(address, &error);
    if (!connection) return nullptr;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (!dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return nullptr;
    }
    return connection;
}

// One FileManager1 method taking (as uris, s startupId), on a connection of
// its own: no state outlives the call, and a bus that goes away can never
// end the process (libdbus exits on disconnect unless told otherwise).
int CallFileManager(const char* method, const std::string& path) {
    if (!IsAbsolute(path)) return EINVAL;
    const std::string uri = FileUri(path);
    dbus_threads_init_default();

    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = ConnectToSessionBus(error);
    if (!connection) {
        const int result = dbus_error_has_name(&error, DBUS_ERROR_NO_MEMORY) ? ENOMEM : ECONNREFUSED;
        dbus_error_free(&error);
        return result;
    }

    int result = ENOMEM;
    DBusMessage* message =
        dbus_message_new_method_call(FileManagerName, FileManagerPath, FileManagerName, method);
    if (message) {
        const char* uriText = uri.c_str();
        const char* startupId = "";
        DBusMessageIter arguments;
        DBusMessageIter uris;
        dbus_message_iter_init_append(message, &arguments);
        const bool built = dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY,
                                                            DBUS_TYPE_STRING_AS_STRING, &uris) &&
                           dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uriText) &&
                           dbus_message_iter_close_container(&arguments, &uris) &&
                           dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &startupId);
        if (built) {
            // Asked just before the call: an owner that appears or goes in
            // between only changes which budget applies.
            const bool running = dbus_bus_name_has_owner(connection, FileManagerName, nullptr);
            const int timeoutMs = running ? FileManagerTimeoutMs : FileManagerStartTimeoutMs;
            DBusMessage* reply =
                dbus_connection_send_with_reply_and_block(connection, message, timeoutMs, &error);
            if (reply) {
                result = 0;
                dbus_message_unref(reply);
            } else {
                result = ErrnoOfBusError(error);
                dbus_error_free(&error);
            }
        }
        dbus_message_unref(message);
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return result;
}

// Waits for the child on a thread of its own, so that it never lingers as a
// zombie while the opened program runs for as long as the user keeps it.
void ReapLater(pid_t child) {
    const auto reap = [child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        reap(); // no thread to spare: wait here, xdg-open itself returns soon
    }
}

// Starts the opener with the URI as its one argument, without a shell. The
// child gets our stdout and stderr, /dev/null as stdin, no other descriptor,
// default signal handling and an empty signal mask, and a session of its
// own, so an application it starts outlives us and our terminal. The caller
// owns `child` once started: it must wait for it or ReapLater.
int StartOpener(const std::string& uri, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int e = posix_spawn_file_actions_init(&actions)) return e;
    if (int e = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return e;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int result = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (result == 0) result = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &none);
    if (result == 0) result = posix_spawnattr_setsigdefault(&attributes, &all);
    if (result == 0)
        result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                           POSIX_SPAWN_SETSID);
    if (result == 0) {
        std::string program = OpenerProgram;
        std::string argument = uri;
        char* argv[] = {program.data(), argument.data(), nullptr};
        result = posix_spawnp(&child, OpenerProgram, &actions, &attributes, argv, environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

int SpawnOpener(const std::string& uri) {
    pid_t child = -1;
    const int result = StartOpener(uri, child);
    if (result == 0) ReapLater(child);
    return result;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// What the opener's exit says; xdg-open ends with 3 when it found no
// application for the address.
int ErrnoOfOpenerStatus(int status) {
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return 0;
        if (WEXITSTATUS(status) == 3) return ESRCH;
    }
    return EIO;
}

} // namespace

std::string FileUri(const std::string& path) {
    // RFC 3986's unreserved characters and the separators.
    return "file://" + PercentEncoded(path, "-._~/");
}

int OpenFolder(const std::string& folder) {
    const int shown = CallFileManager("ShowFolders", folder);
    if (shown == 0 || shown == EINVAL) return shown;
    return SpawnOpener(FileUri(folder));
}

// xdg-open refuses every argument that begins with "-" and knows no "--";
// a file:// URI can never begin so, and it keeps a newline in a name from
// splitting the line-based checks inside the script.
int OpenWithDefaultApplication(const std::string& path) {
    if (!IsAbsolute(path)) return EINVAL;
    return SpawnOpener(FileUri(path));
}

int OpenAddress(const std::string& address, int verdictMs) {
    // Every accepted address begins with its scheme, so never with "-".
    if (!StartsWith(address, "https://") && !StartsWith(address, "http://") &&
        !StartsWith(address, "mailto:") && !StartsWith(address, "file://"))
        return EINVAL;
    pid_t child = -1;
    if (const int started = StartOpener(address, child)) return started;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(verdictMs);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return ErrnoOfOpenerStatus(status);
        if (ended < 0 && errno != EINTR) return 0; // reaped elsewhere: nothing to tell
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReapLater(child);
    return 0;
}

int ShowItemProperties(const std::string& path) {
    return CallFileManager("ShowItemProperties", path);
}

} // namespace quorvel::platform
