// Runs a command to its end and prints the CPU time it took, user and system together, of the
// whole process and the children it waited for, read from wait4 with microsecond resolution
// (GNU time shows only hundredths of a second, too coarse for one short request):
//   run_cost COMMAND [ARG]...   prints "CPU_ms" on standard output
// The command's own standard output goes to standard error, so that the figure stands alone.
// Exits with the command's exit code (128 + the signal when a signal ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_cost COMMAND [ARG]...\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("run_cost: fork");
        return 2;
    }
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        std::perror("run_cost: cannot run the command");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("run_cost: wait4");
        return 2;
    }
    std::printf("%.3f\n", Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
