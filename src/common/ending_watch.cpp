#include "common/ending_watch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace ending {

namespace {

// What the pipe carries besides signal numbers (which stay below 128).
constexpr unsigned char kBegan = 0xF0;
constexpr unsigned char kEnded = 0xF1;
constexpr unsigned char kQuit = 0xFF;

struct Plan {
    std::vector<Argv> desktopClear;
    std::string recordPath;
    std::vector<qint64> children;
    std::vector<std::string> files;
};

// Never destroyed: the thread may read them while the process ends.
std::mutex &planLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}
Plan &thePlan()
{
    static auto *plan = new Plan;
    return *plan;
}

std::mutex g_threadLock;
// Never destroyed while it runs: the process may end (exit, a return from
// main) with the thread still waiting.
std::thread *g_thread = nullptr;
// Read by the signal handler: set before the thread starts, cleared after
// it ended.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;
std::atomic<int> g_limits[4];

void say(const char *text)
{
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
}

qint64 nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void pause10ms()
{
    const timespec ten{0, 10'000'000};
    ::nanosleep(&ten, nullptr);
}

void send(unsigned char byte)
{
    const int fd = g_writeEnd.load();
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}

// Runs a desktop tool within the limit; true when it ended with status 0.
bool runTool(const Argv &argv, int limitMs)
{
    if (argv.empty()) return false;
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, endings;
    sigemptyset(&none);
    sigemptyset(&endings);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&endings, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &endings);
    // A group of its own, so whatever it starts goes with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, args.front(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    const qint64 due = nowMs() + limitMs;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (nowMs() >= due) break;
        pause10ms();
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return false;
}

// Whether pid is a child of this process that has not ended (and so has
// not been reaped: its number is still its own).
bool childAlive(qint64 pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

// Asks a child to end (a stopped one goes on first to hear it), and kills
// it past the limit. Only a child still unreaped: another program may hold
// a reaped one's number by now.
void endChild(qint64 pid, int limitMs)
{
    if (pid <= 0) return;
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        siginfo_t info{};
        const bool ours = ::waitid(P_PIDFD, id_t(fd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        if (ours) {
            ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0);
            ::syscall(SYS_pidfd_send_signal, fd, SIGCONT, nullptr, 0);
            pollfd ended{fd, POLLIN, 0};
            if (::poll(&ended, 1, limitMs) <= 0) {
                ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
                ::poll(&ended, 1, limitMs);
            }
        }
        ::close(fd);
        return;
    }
    // Without process descriptors: the number is checked just before each signal.
    if (!childAlive(pid)) return;
    ::kill(pid_t(pid), SIGTERM);
    ::kill(pid_t(pid), SIGCONT);
    const qint64 due = nowMs() + limitMs;
    while (childAlive(pid) && nowMs() < due) pause10ms();
    if (childAlive(pid)) ::kill(pid_t(pid), SIGKILL);
}

[[noreturn]] void endNow(int signal)
{
    say("ending: the event loop did not end the application in time; ending it from its own thread\n");
    Plan plan;
    {
        const std::lock_guard<std::mutex> lock(planLock());
        plan = thePlan();
    }
    bool cleared = true;
    for (const Argv &command : plan.desktopClear) cleared = runTool(command, g_limits[2].load()) && cleared;
    if (!plan.desktopClear.empty()) {
        if (cleared && !plan.recordPath.empty()) ::unlink(plan.recordPath.c_str());
        say(cleared ? "ending: the desktop proxy was switched off\n"
                    : "ending: the desktop proxy could not be switched off; the next start tries again\n");
    }
    for (const qint64 pid : plan.children) endChild(pid, g_limits[3].load());
    for (const std::string &file : plan.files) ::unlink(file.c_str());
    ::_exit(128 + signal);
}

void watch(int readEnd)
{
    // The handlers run on other threads: its waits are not cut short.
    sigset_t endings;
    sigemptyset(&endings);
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&endings, s);
    ::pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    int first = 0;
    bool began = false;
    qint64 due = -1;
    for (;;) {
        pollfd in{readEnd, POLLIN, 0};
        const int wait = due < 0 ? -1 : int(std::max<qint64>(0, due - nowMs()));
        const int ready = ::poll(&in, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) endNow(first);
        unsigned char bytes[64];
        const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char byte = bytes[i];
            if (byte == kQuit) return;
            if (byte == kEnded) {
                first = 0;
                began = false;
                due = -1;
            } else if (byte == kBegan) {
                if (first && !began) {
                    began = true;
                    due = nowMs() + g_limits[1].load();
                    say("ending: the event loop begins to end\n");
                }
            } else if (first) {
                // A second ending signal: at once.
                endNow(first);
            } else {
                first = byte;
                due = nowMs() + g_limits[0].load();
                char text[120];
                std::snprintf(text, sizeof text, "ending: signal %d; the event loop has %d ms to begin to end\n", first,
                              g_limits[0].load());
                say(text);
            }
        }
    }
}

} // namespace

void setDesktopClear(std::vector<Argv> commands, std::string recordPath)
{
    const std::lock_guard<std::mutex> lock(planLock());
    thePlan().desktopClear = std::move(commands);
    thePlan().recordPath = std::move(recordPath);
}

void watchChild(qint64 pid)
{
    if (pid <= 0) return;
    const std::lock_guard<std::mutex> lock(planLock());
    if (std::find(thePlan().children.begin(), thePlan().children.end(), pid) == thePlan().children.end())
        thePlan().children.push_back(pid);
}

void forgetChild(qint64 pid)
{
    const std::lock_guard<std::mutex> lock(planLock());
    std::erase(thePlan().children, pid);
}

void addFile(const std::string &path)
{
    const std::lock_guard<std::mutex> lock(planLock());
    if (std::find(thePlan().files.begin(), thePlan().files.end(), path) == thePlan().files.end()) thePlan().files.push_back(path);
}

void removeFile(const std::string &path)
{
    const std::lock_guard<std::mutex> lock(planLock());
    std::erase(thePlan().files, path);
}

bool start(Limits limits)
{
    const std::lock_guard<std::mutex> lock(g_threadLock);
    g_limits[0] = limits.loopMs;
    g_limits[1] = limits.orderlyMs;
    g_limits[2] = limits.toolMs;
    g_limits[3] = limits.childMs;
    if (g_thread) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // The handler never waits on a full pipe.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    g_thread = new std::thread(watch, fds[0]);
    return true;
}

void stop()
{
    const std::lock_guard<std::mutex> lock(g_threadLock);
    if (!g_thread) return;
    send(kQuit);
    g_thread->join();
    delete std::exchange(g_thread, nullptr);
    ::close(g_writeEnd.exchange(-1));
    ::close(g_readEnd);
    g_readEnd = -1;
}

void signalled(int signal)
{
    send((unsigned char)signal);
}

void loopBegan()
{
    send(kBegan);
}

void loopEnded()
{
    send(kEnded);
}

} // namespace ending
