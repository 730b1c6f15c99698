/* kavelin-bench-launch: how long a program takes as a whole process, start-up
 * included, measured more finely than a shell can: runs COMMAND RUNS times,
 * one after the other, and prints the median and the least wall-clock
 * milliseconds from its start to its end. What it prints goes nowhere.
 *
 *   kavelin-bench-launch RUNS COMMAND [ARGUMENT...]
 */

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static int Order(const void* A, const void* B)
{
    const double X = *(const double*)A, Y = *(const double*)B;
    return X < Y ? -1 : X > Y;
}

int main(int argc, char** argv)
{
    const int Runs = argc > 2 ? atoi(argv[1]) : 0;
    if (Runs < 1) {
        fprintf(stderr, "Usage: kavelin-bench-launch RUNS COMMAND [ARGUMENT...]\n");
        return 2;
    }
    double* Ms = malloc(sizeof(double) * (size_t)Runs);
    posix_spawn_file_actions_t Quiet;
    if (!Ms || posix_spawn_file_actions_init(&Quiet) != 0 ||
        posix_spawn_file_actions_addopen(&Quiet, 1, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(&Quiet, 2, "/dev/null", O_WRONLY, 0) != 0)
        return 1;
    for (int I = 0; I < Runs; ++I) {
        struct timespec Start, End;
        pid_t Child;
        int Status = 0;
        clock_gettime(CLOCK_MONOTONIC, &Start);
        if (posix_spawn(&Child, argv[2], &Quiet, NULL, argv + 2, environ) != 0 || waitpid(Child, &Status, 0) != Child ||
            !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
            fprintf(stderr, "kavelin-bench-launch: %s failed\n", argv[2]);
            free(Ms);
            return 1;
        }
        clock_gettime(CLOCK_MONOTONIC, &End);
        Ms[I] = (double)(End.tv_sec - Start.tv_sec) * 1e3 + (double)(End.tv_nsec - Start.tv_nsec) / 1e6;
    }
    qsort(Ms, (size_t)Runs, sizeof(double), Order);
    printf("ms %.2f least %.2f\n", Runs % 2 ? Ms[Runs / 2] : (Ms[Runs / 2 - 1] + Ms[Runs / 2]) / 2, Ms[0]);
    free(Ms);
    return 0;
}
