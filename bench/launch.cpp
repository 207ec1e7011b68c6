// Starts programs the same way, one after another in turn, and times each from just before the
// fork to the "shown <ns>" line it prints (see ShownProbe.h); also takes its peak resident size.
//
// pellmora_bench_launch RUNS COMPUTERS PROGRAM...
// Every program runs RUNS times (after one untimed warm-up) with QT_QPA_PLATFORM=offscreen in a
// fresh directory that holds its settings file of COMPUTERS computers, and PELLMORA_BENCH_ROWS set to
// COMPUTERS for a program that makes its rows itself. Prints one line per program:
// "<program> median_ms <m> min_ms <m> maxrss_kb <k>". XDG_RUNTIME_DIR is a fresh directory on
// /dev/shm where there is one.
// With PELLMORA_BENCH_SETTINGS set, the settings file is a copy of that file instead (COMPUTERS is
// then ignored): bench/run times hostile files so.

#include "bench/BenchData.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Run
{
    bool ok = false;
    double ms = 0;
    long maxRssKb = 0;
};

Run RunOnce(const std::string &program, const std::string &dir)
{
    Run run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    const long long start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        // Qt's own notes go to a file beside the settings, shown when a run fails.
        const int log = ::open("stderr.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return run;
    }

    std::string text;
    char buffer[256];
    pollfd watch{out[0], POLLIN, 0};
    // A program that never shows is killed after a minute; it is ours, by its pid.
    while (::poll(&watch, 1, 60000) > 0) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, WNOHANG, &usage) != pid) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
    }

    const std::size_t at = text.find("shown ");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not show its window (status %d); see %s/stderr.log\n", program.c_str(),
                     status, dir.c_str());
        return run;
    }
    run.ok = true;
    run.ms = static_cast<double>(std::atoll(text.c_str() + at + 6) - start) / 1e6;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS COMPUTERS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::clamp(std::atoi(argv[1]), 1, 1000);
    const int computers = std::clamp(std::atoi(argv[2]), 0, 1000000);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // How many rows the plain twin shows, from memory.
    ::setenv("PELLMORA_BENCH_ROWS", std::to_string(computers).c_str(), 1);
    const QDir benchDir(QString::fromStdString(BenchDirectory().string()));
    // The runtime directory in memory where the system has a tmpfs, as a session's /run/user/<uid>
    // is: there the second start's lock file costs no flush to a disk.
    const QDir shm(QStringLiteral("/dev/shm"));
    const QTemporaryDir runtimeDir((shm.exists() ? shm : benchDir).filePath("pellmora-runtime-XXXXXX"));
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);

    struct Program
    {
        std::string path;
        std::string dir;
        std::vector<Run> runs;
    };
    std::vector<Program> programs;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    for (int i = 3; i < argc; ++i) {
        const QString path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        auto &dir = dirs.emplace_back(std::make_unique<QTemporaryDir>(benchDir.filePath("startup-XXXXXX")));
        const std::filesystem::path settings =
            SettingsFilePath(dir->path().toStdString(), path.toStdString());
        if (const char *given = std::getenv("PELLMORA_BENCH_SETTINGS"); given && *given)
            std::filesystem::copy_file(given, settings, std::filesystem::copy_options::overwrite_existing);
        else
            WriteBenchSettings(settings, computers);
        programs.push_back({path.toStdString(), dir->path().toStdString(), {}});
    }

    for (Program &p : programs)
        RunOnce(p.path, p.dir);
    for (int r = 0; r < runs; ++r) {
        for (Program &p : programs)
            p.runs.push_back(RunOnce(p.path, p.dir));
    }

    int failed = 0;
    for (Program &p : programs) {
        std::vector<double> times;
        long rss = 0;
        for (const Run &run : p.runs) {
            if (run.ok) {
                times.push_back(run.ms);
                rss = std::max(rss, run.maxRssKb);
            }
        }
        if (times.size() != p.runs.size()) {
            std::fprintf(stderr, "%s: %zu of %zu runs failed\n", p.path.c_str(), p.runs.size() - times.size(),
                         p.runs.size());
            ++failed;
            continue;
        }
        std::sort(times.begin(), times.end());
        std::printf("%s median_ms %.3f min_ms %.3f maxrss_kb %ld\n",
                    QFileInfo(QString::fromStdString(p.path)).fileName().toLocal8Bit().constData(),
                    times[times.size() / 2], times.front(), rss);
    }
    return failed == 0 ? 0 : 1;
}
