/*
 * Starts the opener program as a child process for each link and keeps its process id until the
 * child has been collected. Launch and the destructor collect finished children without waiting;
 * WaitForLaunched blocks for the rest.
 */
#include "engine/platform/LocalLinkOpener.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

LocalLinkOpener::LocalLinkOpener(std::string program) : program(std::move(program)) {}

LocalLinkOpener::~LocalLinkOpener() {
    ReapFinished();
}

bool LocalLinkOpener::Launch(const std::string& link) {
    ReapFinished();
    // The argument array needs writable char pointers, so both strings are copied.
    std::string programArg = program;
    std::string linkArg = link;
    char* argv[] = {programArg.data(), linkArg.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself and does not report through errno. Success means the program
    // started, not that the link was shown.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("LinkOpener: cannot start {} to open {}: {}", program, link, std::strerror(rc));
        return false;
    }
    running.push_back(pid);
    Log::Info("LinkOpener: opening {}", link);
    return true;
}

void LocalLinkOpener::ReapFinished() {
    std::erase_if(running, [](pid_t pid) {
        int status = 0;
        // WNOHANG makes this return 0 for a child still running, which keeps it in the list.
        pid_t done = waitpid(pid, &status, WNOHANG);
        // Gone or never ours (ECHILD) both mean there is nothing left to wait for.
        return done == pid || (done < 0 && errno != EINTR);
    });
}

void LocalLinkOpener::WaitForLaunched() {
    for (pid_t pid : running) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    running.clear();
}

} // namespace engine
