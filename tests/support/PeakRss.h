#pragma once
// Peak memory of a piece of work, measured in a forked child so earlier tests in the same process do
// not hide it: the child's peak resident set minus that of a child that does nothing.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace hp::test {

/// Peak resident kilobytes of a child process running `work` (then exiting at once); -1 on failure.
inline long childPeakKb(const std::function<void()>& work) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
    return usage.ru_maxrss;
}

/// Kilobytes that `work` adds to the peak of a child that does nothing; nullopt when a child could not
/// be run. The two children's peaks differ by a few pages from run to run, so a figure near zero may
/// come out slightly negative.
inline std::optional<long> extraPeakKb(const std::function<void()>& work) {
    long idle = childPeakKb([] {});
    long busy = childPeakKb(work);
    if (idle < 0 || busy < 0) return std::nullopt;
    return busy - idle;
}

}  // namespace hp::test
