/* kavelin-bench-paint: how long a program takes from its start to a picture
 * on screen. Runs COMMAND once to warm up, then RUNS times, one after the
 * other, on the X display of DISPLAY under its window manager, and prints the
 * median and the least wall-clock milliseconds from starting it to the moment
 * its window shows the picture of REFERENCE (a 24-bit BMP file, as
 * kavelin-render writes it), pixel for pixel, placed in a client area of
 * W x H as the viewer places a picture that fits (centred; the top-left
 * W x H of the window). Every program is timed the same way:
 *
 * - the launcher watches the root window for the window the window manager
 *   frames (or, without one, for a top-level window mapped);
 * - it reads a row across the middle of the picture's place in that window
 *   from the screen (XGetImage) every 0.2 ms; once it matches, the whole
 *   picture, and the time is taken when that matches too;
 * - the program is then ended (SIGTERM) and waited for.
 *
 *   kavelin-bench-paint [--steps] RUNS REFERENCE WxH COMMAND [ARGUMENT...]
 *
 * With --steps each start gets KAVELIN_START_STEPS set to the launcher's
 * monotonic clock at the start, in nanoseconds; a program that prints a line
 * "start-steps NAME=MS ..." on its standard error (milliseconds since then)
 * gets the median of each NAME printed as well, on a line of its own. */

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { MaxSteps = 16, MaxRuns = 1000 };

static int Order(const void* A, const void* B)
{
    const double X = *(const double*)A, Y = *(const double*)B;
    return X < Y ? -1 : X > Y;
}

static double Median(double* V, int N)
{
    qsort(V, (size_t)N, sizeof(double), Order);
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

static double Now(void)
{
    struct timespec T;
    clock_gettime(CLOCK_MONOTONIC, &T);
    return (double)T.tv_sec * 1e3 + (double)T.tv_nsec / 1e6;
}

static int IgnoreErrors(Display* D, XErrorEvent* E)
{
    (void)D;
    (void)E;
    return 0; /* a window read before it is viewable, or one already gone */
}

static uint32_t Get32(const unsigned char* P) { return P[0] | P[1] << 8 | P[2] << 16 | (uint32_t)P[3] << 24; }

/* The reference picture as 0xRRGGBB, top row first. */
static uint32_t* ReadReference(const char* Path, int* W, int* H)
{
    FILE* F = fopen(Path, "rb");
    unsigned char Head[54];
    if (!F || fread(Head, 1, sizeof Head, F) != sizeof Head || Head[0] != 'B' || Head[1] != 'M' ||
        (Head[28] | Head[29] << 8) != 24 || Get32(Head + 30) != 0)
        return NULL;
    *W = (int32_t)Get32(Head + 18);
    const int Height = (int32_t)Get32(Head + 22);
    *H = Height < 0 ? -Height : Height;
    const size_t Stride = (size_t)(*W * 3 + 3) / 4 * 4;
    uint32_t* Pixels = malloc((size_t)*W * (size_t)*H * 4);
    unsigned char* Row = malloc(Stride);
    if (!Pixels || !Row || fseek(F, (long)Get32(Head + 10), SEEK_SET) != 0)
        return NULL;
    for (int R = 0; R < *H; ++R) {
        if (fread(Row, 1, Stride, F) != Stride)
            return NULL;
        const int Y = Height > 0 ? *H - 1 - R : R;
        for (int X = 0; X < *W; ++X)
            Pixels[(size_t)Y * (size_t)*W + (size_t)X] =
                (uint32_t)Row[X * 3 + 2] << 16 | (uint32_t)Row[X * 3 + 1] << 8 | Row[X * 3];
    }
    free(Row);
    fclose(F);
    return Pixels;
}

/* Whether Win shows Rows rows of Expected (W wide) from row Y0 at (Left, Top + Y0). */
static int Shows(Display* D, Window Win, int Left, int Top, const uint32_t* Expected, int W, int Y0, int Rows)
{
    XImage* Got = XGetImage(D, Win, Left, Top + Y0, (unsigned)W, (unsigned)Rows, 0xFFFFFF, ZPixmap);
    if (!Got)
        return 0;
    int Same = 1;
    for (int Y = 0; Y < Rows && Same; ++Y)
        for (int X = 0; X < W; ++X)
            if ((XGetPixel(Got, X, Y) & 0xFFFFFF) != Expected[(size_t)(Y0 + Y) * (size_t)W + (size_t)X]) {
                Same = 0;
                break;
            }
    XDestroyImage(Got);
    return Same;
}

int main(int argc, char** argv)
{
    int A = 1, Steps = 0;
    if (A < argc && strcmp(argv[A], "--steps") == 0) {
        Steps = 1;
        ++A;
    }
    int Cw = 0, Ch = 0;
    const int Runs = A + 3 < argc ? atoi(argv[A]) : 0;
    if (Runs < 1 || Runs > MaxRuns || sscanf(argv[A + 2], "%dx%d", &Cw, &Ch) != 2) {
        fprintf(stderr, "Usage: kavelin-bench-paint [--steps] RUNS REFERENCE WxH COMMAND [ARGUMENT...]\n");
        return 2;
    }
    int W, H;
    const uint32_t* Expected = ReadReference(argv[A + 1], &W, &H);
    if (!Expected || W > Cw || H > Ch) {
        fprintf(stderr, "kavelin-bench-paint: %s is no 24-bit picture that fits %dx%d\n", argv[A + 1], Cw, Ch);
        return 1;
    }
    char** Command = argv + A + 3;
    const int Left = (int)((Cw / 2) - W / 2.0), Top = (int)((Ch / 2) - H / 2.0);

    Display* D = XOpenDisplay(NULL);
    if (!D) {
        fprintf(stderr, "kavelin-bench-paint: no X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window Root = DefaultRootWindow(D);
    XSelectInput(D, Root, SubstructureNotifyMask);

    char StepsFile[] = "/tmp/kavelin-bench-paint-XXXXXX";
    const int StepsFd = Steps ? mkstemp(StepsFile) : -1;
    if (Steps && StepsFd < 0)
        return 1;
    static double Ms[MaxRuns], StepMs[MaxSteps][MaxRuns];
    char StepNames[MaxSteps][32];
    int StepCount = 0, StepRuns[MaxSteps] = {0};

    for (int I = 0; I <= Runs; ++I) {
        posix_spawn_file_actions_t Out;
        if (posix_spawn_file_actions_init(&Out) != 0 ||
            posix_spawn_file_actions_addopen(&Out, 1, "/dev/null", O_WRONLY, 0) != 0 ||
            posix_spawn_file_actions_addopen(&Out, 2, Steps ? StepsFile : "/dev/null", O_WRONLY | O_TRUNC, 0) != 0)
            return 1;
        XSync(D, True); /* what came before this start is not its window */
        const double Start = Now();
        if (Steps) {
            char Clock[32];
            struct timespec T;
            clock_gettime(CLOCK_MONOTONIC, &T);
            snprintf(Clock, sizeof Clock, "%lld", (long long)T.tv_sec * 1000000000LL + T.tv_nsec);
            setenv("KAVELIN_START_STEPS", Clock, 1);
        }
        pid_t Child;
        if (posix_spawn(&Child, Command[0], &Out, NULL, Command, environ) != 0) {
            fprintf(stderr, "kavelin-bench-paint: %s does not start\n", Command[0]);
            return 1;
        }
        posix_spawn_file_actions_destroy(&Out);
        Window Win = 0;
        double Shown = 0;
        while (Now() - Start < 20000) {
            while (XPending(D)) {
                XEvent E;
                XNextEvent(D, &E);
                if (E.type == ReparentNotify && E.xreparent.parent != Root)
                    Win = E.xreparent.window; /* framed by the window manager */
                else if (E.type == MapNotify && E.xmap.event == Root && !E.xmap.override_redirect && !Win)
                    Win = E.xmap.window; /* a top-level window, no window manager yet */
            }
            if (Win && Shows(D, Win, Left, Top, Expected, W, H / 2, 1) && Shows(D, Win, Left, Top, Expected, W, 0, H)) {
                Shown = Now();
                break;
            }
            usleep(200);
        }
        int Ended = 0;
        kill(Child, SIGTERM);
        waitpid(Child, &Ended, 0);
        if (!Shown) {
            fprintf(stderr, "kavelin-bench-paint: %s showed no such picture within 20 s\n", Command[0]);
            return 1;
        }
        usleep(50000); /* the window manager lets the window go */
        if (I == 0)
            continue; /* the warm-up */
        Ms[I - 1] = Shown - Start;
        if (!Steps)
            continue;
        /* The program's own steps. */
        char Line[1024] = "";
        FILE* F = fopen(StepsFile, "r");
        while (F && fgets(Line, sizeof Line, F))
            if (strncmp(Line, "start-steps ", 12) == 0)
                break;
        if (F)
            fclose(F);
        if (strncmp(Line, "start-steps ", 12) != 0)
            continue;
        for (char* Token = strtok(Line + 12, " \n"); Token; Token = strtok(NULL, " \n")) {
            char* Equals = strchr(Token, '=');
            if (!Equals || Equals - Token >= 32)
                continue;
            *Equals = 0;
            int S = 0;
            while (S < StepCount && strcmp(StepNames[S], Token) != 0)
                ++S;
            if (S == StepCount) {
                if (StepCount == MaxSteps)
                    continue;
                strcpy(StepNames[StepCount++], Token);
            }
            StepMs[S][StepRuns[S]++] = atof(Equals + 1);
        }
    }
    double Least = Ms[0];
    for (int I = 1; I < Runs; ++I)
        Least = Ms[I] < Least ? Ms[I] : Least;
    printf("ms %.2f least %.2f\n", Median(Ms, Runs), Least);
    if (StepCount) {
        printf("steps");
        for (int S = 0; S < StepCount; ++S)
            printf(" %s %.2f", StepNames[S], Median(StepMs[S], StepRuns[S]));
        printf("\n");
    }
    if (Steps) {
        close(StepsFd);
        unlink(StepsFile);
    }
    XCloseDisplay(D);
    return 0;
}
