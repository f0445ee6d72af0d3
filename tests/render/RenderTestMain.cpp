// Main of the window tests. They need an X display: with DISPLAY set they use it; otherwise a private
// Xvfb server is started for the run (and stopped at the end). Without either, every window test skips
// itself with the reason (see RenderFixture.h).

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "render/RenderFixture.h"

namespace {

pid_t g_xvfb = -1;

// Starts `Xvfb -displayfd` and waits (at most 20 s) for it to report its display number.
std::string startXvfb(std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why = "fork failed";
        return {};
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        why = "Xvfb could not be started (is the xvfb package installed?)";
        return {};
    }
    g_xvfb = pid;
    return ":" + number;
}

// SDL and Mesa load the X, GL and D-Bus libraries at run time and unload them at exit, which hides
// where their own start-up allocations come from. Loading them first, never to be unloaded, keeps
// their names in leak reports so the sanitizer run can tell them from ours (see lsan.supp).
void pinSystemLibraries() {
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                            "libXss.so.1", "libXxf86vm.so.1", "libGL.so.1", "libGLX_mesa.so.0",
                            "libdbus-1.so.3", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pinSystemLibraries();
    // Mesa's software renderer draws on the test's own thread: no rasterizer threads are left running
    // when the leak checker stops the process at exit, and parallel test runs share the machine better.
    setenv("LP_NUM_THREADS", "0", 0);
    bool listing = ::testing::GTEST_FLAG(list_tests);
    const char* display = std::getenv("DISPLAY");
    if (!listing && (!display || !*display)) {
        std::string why;
        std::string started = startXvfb(why);
        if (started.empty())
            hp::test::RenderFixture::setNoDisplayReason(why);
        else
            setenv("DISPLAY", started.c_str(), 1);
    }
    int rc = RUN_ALL_TESTS();
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
    }
    return rc;
}
