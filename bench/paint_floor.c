/* kavelin-bench-paint-floor: the least a program costs that shows a large
 * 24-bit BMP file fitted in a window: plain C and Xlib, nothing else. It opens
 * the display, makes a window with a client area of W x H (default 336 x 265,
 * grey as the viewer's), maps it, reads the file's headers and the pixel rows
 * of the fitted picture (the rows the viewer's sampling load reads, one pread
 * of a whole row each, in the same order), samples their columns as the viewer does, waits
 * for the window's first Expose and puts the picture on screen with one
 * XPutImage, centred as the viewer centres it. Then it stays, redrawing on
 * Expose, until it is ended (a signal, or the window closed).
 *
 *   kavelin-bench-paint-floor [--client WxH] [--list] FILE
 *
 * --list prints each read as "POSITION COUNT" instead of showing anything,
 * for a check against kavelin-bench-floor --list.
 *
 * Only an uncompressed 24-bit file with a 40-byte header, rows bottom-up, is
 * taken: the one the benchmark shows. */

#define _FILE_OFFSET_BITS 64
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static uint32_t Get32(const unsigned char* P) { return P[0] | P[1] << 8 | P[2] << 16 | (uint32_t)P[3] << 24; }

/* The fitted size, as the viewer's FitSize computes it. */
static void FitSize(int64_t W, int64_t H, int Cw, int Ch, int* Dw, int* Dh)
{
    const double Ky = (double)H / (double)Ch, Kx = (double)W / (double)Cw;
    int64_t Width = Cw, Height = Ch;
    if (Kx > Ky)
        Height = (int64_t)((long double)H / (long double)Kx);
    else
        Width = (int64_t)((long double)W / (long double)Ky);
    *Dw = Width < 1 ? 1 : (int)Width;
    *Dh = Height < 1 ? 1 : (int)Height;
}

int main(int argc, char** argv)
{
    int Cw = 336, Ch = 265, List = 0;
    const char* Input = NULL;
    for (int I = 1; I < argc; ++I) {
        if (strcmp(argv[I], "--client") == 0 && I + 1 < argc) {
            if (sscanf(argv[++I], "%dx%d", &Cw, &Ch) != 2 || Cw < 1 || Ch < 1)
                return 2;
        } else if (strcmp(argv[I], "--list") == 0) {
            List = 1;
        } else if (!Input) {
            Input = argv[I];
        } else {
            fprintf(stderr, "Usage: kavelin-bench-paint-floor [--client WxH] [--list] FILE\n");
            return 2;
        }
    }
    if (!Input)
        return 2;

    Display* D = NULL;
    Window Win = 0;
    Atom Delete = 0;
    if (!List) {
        /* The window first: the X server and the window manager map it
         * while the rows are read. */
        D = XOpenDisplay(NULL);
        if (!D)
            return 1;
        const int Screen = DefaultScreen(D);
        XSetWindowAttributes A;
        A.background_pixel = 0x808080;
        A.event_mask = ExposureMask | StructureNotifyMask;
        Win = XCreateWindow(D, RootWindow(D, Screen), (DisplayWidth(D, Screen) - Cw) / 2,
                            (DisplayHeight(D, Screen) - Ch) / 2, (unsigned)Cw, (unsigned)Ch, 0, 24, InputOutput,
                            DefaultVisual(D, Screen), CWBackPixel | CWEventMask, &A);
        XStoreName(D, Win, "Kavelin floor");
        Delete = XInternAtom(D, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(D, Win, &Delete, 1);
        XMapWindow(D, Win);
        XFlush(D);
    }

    const int F = open(Input, O_RDONLY);
    unsigned char Head[54];
    if (F < 0 || pread(F, Head, sizeof Head, 0) != (ssize_t)sizeof Head || Head[0] != 'B' || Head[1] != 'M' ||
        Get32(Head + 14) != 40 || (Head[28] | Head[29] << 8) != 24 || Get32(Head + 30) != 0) {
        fprintf(stderr, "kavelin-bench-paint-floor: not an uncompressed 24-bit BMP file with a 40-byte header\n");
        return 1;
    }
    const int64_t W = (int32_t)Get32(Head + 18), H = (int32_t)Get32(Head + 22);
    const uint64_t Offset = Get32(Head + 10), Stride = (uint64_t)((W * 24 + 31) / 32 * 4);
    if (W < 1 || H < 1)
        return 1;
    int Dw, Dh;
    FitSize(W, H, Cw, Ch, &Dw, &Dh);
    const uint64_t StepX = ((uint64_t)W << 16) / (uint64_t)Dw, StepY = ((uint64_t)H << 16) / (uint64_t)Dh;
    const uint64_t Count = (uint64_t)W * 3; /* a whole row */

    uint32_t* Pixels = malloc((size_t)Dw * (size_t)Dh * 4);
    unsigned char* Row = malloc((size_t)Count);
    if (!Pixels || !Row)
        return 1;
    /* Display row K from the bottom shows file row K * StepY >> 16 from the
     * bottom; the bottom row is read first, as in the file. */
    for (int K = 0; K < Dh; ++K) {
        const int Y = Dh - 1 - K;
        const uint64_t FileRow = (uint64_t)K * StepY >> 16;
        const uint64_t Position = Offset + FileRow * Stride;
        if (List) {
            printf("%llu %llu\n", (unsigned long long)Position, (unsigned long long)Count);
            continue;
        }
        if (pread(F, Row, (size_t)Count, (off_t)Position) != (ssize_t)Count)
            return 1;
        uint32_t* Out = Pixels + (size_t)Y * (size_t)Dw;
        for (int X = 0; X < Dw; ++X) {
            const unsigned char* P = Row + ((uint64_t)X * StepX >> 16) * 3;
            Out[X] = (uint32_t)P[2] << 16 | (uint32_t)P[1] << 8 | P[0];
        }
    }
    if (List)
        return 0;

    const int Screen = DefaultScreen(D);
    XImage* Image = XCreateImage(D, DefaultVisual(D, Screen), 24, ZPixmap, 0, (char*)Pixels, (unsigned)Dw,
                                 (unsigned)Dh, 32, Dw * 4);
    GC Gc = XCreateGC(D, Win, 0, NULL);
    /* Placed as the viewer places a picture that fits. */
    const int Left = (int)((Cw / 2) - Dw / 2.0), Top = (int)((Ch / 2) - Dh / 2.0);
    for (;;) {
        XEvent E;
        XNextEvent(D, &E);
        if (E.type == Expose && E.xexpose.count == 0) {
            XPutImage(D, Win, Gc, Image, 0, 0, Left, Top, (unsigned)Dw, (unsigned)Dh);
            XSync(D, False);
        } else if (E.type == ClientMessage && (Atom)E.xclient.data.l[0] == Delete) {
            break;
        }
    }
    XCloseDisplay(D);
    return 0;
}
