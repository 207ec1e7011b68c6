#pragma once

// POSIX only: work in a forked child (so a kill, a mount namespace or a dropped privilege ends
// with it), and what a child measures of its own memory.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

// What a child reports: Skip or Fail, then its text. Ok carries measurements or nothing.
struct TChildResult
{
    enum Kind
    {
        Ok,
        Skip,
        Fail
    } kind = Fail;
    std::string text;
};

inline TChildResult Ok(const std::string &text = {})
{
    return {TChildResult::Ok, text};
}
inline TChildResult Skip(const std::string &reason)
{
    return {TChildResult::Skip, reason};
}
inline TChildResult Fail(const std::string &reason)
{
    return {TChildResult::Fail, reason};
}

// "what: the text of errno".
inline std::string Errno(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Runs work in a forked child and returns what it reported. The child ends with _exit, so
// nothing of this process (its exit handlers, the leak check) runs twice.
inline TChildResult RunInChild(const std::function<TChildResult()> &work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Fail(Errno("pipe"));
    const pid_t pid = ::fork();
    if (pid < 0)
        return Fail(Errno("fork"));
    if (pid == 0) {
        ::close(fds[0]);
        TChildResult result;
        try {
            result = work();
        } catch (const std::exception &e) {
            result = Fail(std::string("exception: ") + e.what());
        }
        const std::string out = std::to_string(static_cast<int>(result.kind)) + ' ' + result.text;
        const char *p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out.empty()) {
        return Fail(WIFSIGNALED(status)
                        ? "child killed by signal " + std::to_string(WTERMSIG(status))
                        : "child exited with " + std::to_string(WEXITSTATUS(status)) + " and no report");
    }
    const std::size_t space = out.find(' ');
    return {static_cast<TChildResult::Kind>(std::stoi(out.substr(0, space))), out.substr(space + 1)};
}

// A forked child that stops at once for this process to trace it, then runs work and ends: 0 when
// work returns, 2 when it throws. Returns its pid, stopped and traced with PTRACE_O_TRACESYSGOOD
// and PTRACE_O_EXITKILL (it dies with this process); 0 where ptrace is not allowed; -1 when the
// child could not be made or did not stop.
inline pid_t ForkTraced(const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 3 ? 0 : -1;
    if (!WIFSTOPPED(status))
        return -1;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    return pid;
}

// In a child: a mount namespace of its own with every mount private, so what it mounts is seen
// by no one else and goes away with it. Returns why not, or nothing.
inline std::string EnterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return Errno("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Errno("make mounts private");
    return {};
}

// A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"), or -1.
inline std::int64_t StatusKb(const char *field, const std::string &pid = "self")
{
    std::ifstream status("/proc/" + pid + "/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix)) {
            std::istringstream value(line.substr(prefix.size()));
            std::int64_t kb = -1;
            value >> kb;
            return kb;
        }
    }
    return -1;
}

// Sets the peak resident size back to the current one, so a forked child measures its own work
// and not what it inherited.
inline bool ResetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace support
