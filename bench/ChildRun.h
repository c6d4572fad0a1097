#pragma once
// One measured run of another program (or of this one with other arguments)
// in a child process, so that its time and peak memory are its own.

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildRun {
    double seconds = 0; // wall time
    double cpu = 0;     // user + system time of the child
    long peakKb = 0;

    // Keeps the best time and the highest peak of several rounds.
    void keepBest(const ChildRun& r, bool first) {
        if (first || r.seconds < seconds)
            seconds = r.seconds;
        if (first || r.cpu < cpu)
            cpu = r.cpu;
        peakKb = std::max(peakKb, r.peakKb);
    }
};

// Runs argv with its stdout into stdoutFile (left as it is when empty) and,
// when input is given, that text on its stdin; a child that fails ends the
// benchmark.
inline ChildRun runChild(const QStringList& argv, const QString& stdoutFile, const QByteArray& input = {}) {
    int fds[2] = {-1, -1};
    if (!input.isEmpty() && pipe(fds) != 0)
        qFatal("pipe");
    // What this process printed so far goes out once, not again from the child.
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (fds[0] >= 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
        }
        if (!stdoutFile.isEmpty())
            if (!std::freopen(QFile::encodeName(stdoutFile).constData(), "wb", stdout))
                _exit(127);
        std::vector<QByteArray> args;
        for (const QString& a : argv)
            args.push_back(a.toLocal8Bit());
        std::vector<char*> cargs;
        for (auto& a : args)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    if (fds[0] >= 0) {
        close(fds[0]);
        if (write(fds[1], input.constData(), size_t(input.size())) != input.size())
            qFatal("cannot feed the child");
        close(fds[1]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", qPrintable(argv.join(u' ')));
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {t.elapsed() / 1000.0, cpu, usage.ru_maxrss};
}
