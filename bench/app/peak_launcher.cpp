// Starts one program and reports its own peak resident memory and lifetime.
//
//   peak_launcher PROGRAM [ARGUMENT...]
//
// A process's peak resident memory (ru_maxrss) starts, at exec, from the peak of the process it was
// forked from: a program started straight from a benchmark of 17 MB reads at least 17 MB, /bin/true
// included. This launcher is small, so the program it forks starts from the launcher's own peak (about
// a megabyte, what /bin/true itself reads). It writes "SECONDS STATUS PEAK_KB CPU_SECONDS" to descriptor
// 3: the time from the fork to the program's end, its wait status, its ru_maxrss and its CPU time (user
// and system). It uses nothing but the C
// library, so that its own peak stays small.
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    timespec started {}, ended {};
    clock_gettime(CLOCK_MONOTONIC, &started);
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 1;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    const double seconds
        = double(ended.tv_sec - started.tv_sec) + double(ended.tv_nsec - started.tv_nsec) / 1e9;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    dprintf(3, "%.9f %d %ld %.6f\n", seconds, status, usage.ru_maxrss, cpu);
    return 0;
}
