/* kavelin-bench-rle-floor: the least that fitting an RLE8 file into a client
 * area costs. An RLE8 file's rows have no fixed place, so before any row can
 * be shown every code of the pixel data is walked once, from bfOffBits on, a
 * block of 1 MiB at a time, and the place where each row's codes begin is
 * kept; then the rows that kavelin-render shows are read, one read of
 * exactly each row's codes, and decoded into rows of indices, and nothing
 * else is done with them. Plain C with POSIX reads only.
 *
 *   kavelin-bench-rle-floor [--client WxH] [--smooth] [--fragment L,T,R,B]
 *                           [--time | --list] FILE
 *
 * The rows are the viewer's: a part of H rows (the whole picture, then the
 * fragment, as kavelin-render loads them) that does not fit the client area
 * is fitted into h = FitSize rows, and display row K, counted from the
 * bottom, shows part row (K * ((H << 16) / h)) >> 16; smoothing blends part
 * rows R and R + 1 at R = (K * (((H - 1) << 15) / h)) >> 15, the upper one
 * held at the part's top row. A part that fits shows every row. A row that
 * the display shows twice in a row is decoded once.
 *
 * Prints nothing, unless asked: --time prints the reads, their bytes and the
 * milliseconds from opening the file to the last decoded row; --list prints,
 * instead of reading them, the decoded rows' codes as "POSITION COUNT", one
 * line a row, in the order they would be read.
 */

#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { Block = 1 << 20, Longest = 260 /* bytes of the longest code: a literal of 255 indices */ };
static const uint64_t NoRow = UINT64_MAX;

/* The bytes of the code at Code, of which Held bytes are there: 2 for a run,
 * the end of a line or of the picture, 4 for a move, 2 and the indices padded
 * to 2 bytes for a literal; 0 when they are not all there. */
static inline size_t CodeBytes(const unsigned char* Code, size_t Held)
{
    if (Held < 2)
        return 0;
    const size_t Bytes = Code[0] > 0 || Code[1] < 2 ? 2 : Code[1] == 2 ? 4 : 2 + ((Code[1] + 1u) & ~1u);
    return Bytes <= Held ? Bytes : 0;
}

/* Where each stored row's codes begin (NoRow for a row that a move skips)
 * and the column they start at, for the rows the codes reach. */
struct Rows {
    uint64_t* Start;
    int64_t* Column;
    int64_t Count, Room;
    uint64_t DataEnd; /* where the walk ended */
};

static int AddRow(struct Rows* R, uint64_t Start, int64_t Column)
{
    if (R->Count == R->Room) {
        R->Room = R->Room ? 2 * R->Room : 4096;
        uint64_t* S = realloc(R->Start, sizeof *S * (size_t)R->Room);
        if (S)
            R->Start = S;
        int64_t* C = realloc(R->Column, sizeof *C * (size_t)R->Room);
        if (C)
            R->Column = C;
        if (!S || !C)
            return 0;
    }
    R->Start[R->Count] = Start;
    R->Column[R->Count++] = Column;
    return 1;
}

/* Walks every code once, from Offset on, reading a block at a time. A row
 * starts after an end of line and after a move up (past column 0 after a
 * move). 0 0 ends the row, 0 1 the picture, 0 2 dx dy moves, 0 n gives n
 * indices, n v gives n pixels of index v. */
static int Walk(int File, uint64_t Offset, int64_t Height, unsigned char* Buffer, struct Rows* R)
{
    uint64_t Base = Offset; /* the file position of Buffer[0] */
    size_t At = 0, Fill = 0;
    int Ended = 0;
    int64_t Column = 0;
    if (!AddRow(R, Offset, 0))
        return 0;
    for (;;) {
        if (Fill - At < Longest && !Ended) {
            memmove(Buffer, Buffer + At, Fill - At);
            Base += At;
            Fill -= At;
            At = 0;
            const ssize_t Got = pread(File, Buffer + Fill, Block - Fill, (off_t)(Base + Fill));
            Ended = Got <= 0;
            Fill += Got > 0 ? (size_t)Got : 0;
        }
        const unsigned char* Code = Buffer + At;
        const size_t Bytes = CodeBytes(Code, Fill - At);
        if (Bytes == 0) {
            /* The end of the file; of a code it cuts off, the first 2 bytes
             * count as read, as the viewer reads them. */
            At += Fill - At >= 2 ? 2 : 0;
            break;
        }
        At += Bytes;
        if (Code[0] == 0 && Code[1] == 1) {
            break; /* the end of the picture */
        } else if (Code[0] > 0 || Code[1] > 2) {
            Column += Code[0] > 0 ? Code[0] : Code[1];
        } else if (Code[1] == 2 && Code[3] == 0) {
            Column += Code[2];
        } else {
            /* The end of the line, or a move up. */
            const unsigned Up = Code[1] == 2 ? Code[3] : 1;
            Column = Code[1] == 2 ? Column + Code[2] : 0;
            for (unsigned I = 1; I < Up && R->Count < Height; ++I)
                if (!AddRow(R, NoRow, 0))
                    return 0;
            if (R->Count >= Height)
                break;
            if (!AddRow(R, Base + At, Column))
                return 0;
        }
    }
    R->DataEnd = Base + At;
    return 1;
}

/* The codes of stored row Row: from Start up to where the next row's begin. */
static int RowCodes(const struct Rows* R, int64_t Row, uint64_t* Start, uint64_t* End)
{
    if (Row >= R->Count || R->Start[Row] == NoRow)
        return 0;
    *Start = R->Start[Row];
    *End = R->DataEnd;
    for (int64_t Next = Row + 1; Next < R->Count; ++Next)
        if (R->Start[Next] != NoRow) {
            *End = R->Start[Next];
            break;
        }
    return *End > *Start;
}

/* Reads stored row Row's codes into Codes (one read) and decodes them into
 * Out, Width indices; what no code sets stays 0. */
static void DecodeRow(int File, const struct Rows* R, int64_t Row, unsigned char* Codes, unsigned char* Out,
                      int64_t Width)
{
    uint64_t Start, End;
    memset(Out, 0, (size_t)Width);
    if (!RowCodes(R, Row, &Start, &End))
        return;
    const ssize_t Got = pread(File, Codes, (size_t)(End - Start), (off_t)Start);
    const size_t Held = Got > 0 ? (size_t)Got : 0;
    int64_t X = R->Column[Row];
    for (size_t At = 0;;) {
        const unsigned char* Code = Codes + At;
        const size_t Bytes = CodeBytes(Code, Held - At);
        if (Bytes == 0 || (Code[0] == 0 && (Code[1] < 2 || (Code[1] == 2 && Code[3] > 0))))
            return; /* the row ends: by its own code, by a move up, or with the file */
        At += Bytes;
        const int64_t Count = Code[0] > 0 ? Code[0] : Code[1] == 2 ? 0 : Code[1];
        const int64_t Shown = X >= Width ? 0 : X + Count > Width ? Width - X : Count;
        if (Shown > 0 && Code[0] > 0)
            memset(Out + X, Code[1], (size_t)Shown);
        else if (Shown > 0)
            memcpy(Out + X, Code + 2, (size_t)Shown);
        X += Code[0] == 0 && Code[1] == 2 ? Code[2] : Count;
    }
}

/* FitSize of the viewer: the side with the larger ratio gets the client's
 * size, the other its own divided by that ratio, cut toward zero. */
static int64_t FittedHeight(int64_t W, int64_t H, long Cw, long Ch)
{
    const double Ky = (double)H / (double)Ch, Kx = (double)W / (double)Cw;
    int64_t Height = Ch;
    if (Kx > Ky)
        Height = (int64_t)((long double)H / (long double)Kx);
    return Height < 1 ? 1 : Height > INT32_MAX ? INT32_MAX : Height;
}

/* Appends Row to Rows, which hold N rows, unless the rows from First on end
 * with it. */
static int64_t Add(int64_t* Rows, int64_t N, int64_t First, int64_t Row)
{
    if (N == First || Rows[N - 1] != Row)
        Rows[N++] = Row;
    return N;
}

/* Appends to Rows, which hold N rows, the rows (counted from the bottom) that
 * a load of the part of Pw x Ph pixels whose bottom row is Bottom shows, in
 * the order of the load; a row that would follow itself is listed once. */
static int64_t PlanRows(int64_t Bottom, int64_t Pw, int64_t Ph, long Cw, long Ch, int Smooth, int64_t* Rows, int64_t N)
{
    const int64_t First = N;
    if (Pw <= Cw && Ph <= Ch) {
        for (int64_t K = 0; K < Ph; ++K)
            N = Add(Rows, N, First, Bottom + K);
        return N;
    }
    const int64_t Shown = FittedHeight(Pw, Ph, Cw, Ch);
    if (!Smooth) {
        const uint64_t Step = ((uint64_t)Ph << 16) / (uint64_t)Shown;
        for (int64_t K = 0; K < Shown; ++K)
            N = Add(Rows, N, First, Bottom + (int64_t)(((uint64_t)K * Step) >> 16));
        return N;
    }
    const uint64_t Step = ((uint64_t)(Ph - 1) << 15) / (uint64_t)Shown;
    const int64_t Top = Bottom + Ph - 1;
    for (int64_t K = 0; K < Shown; ++K) {
        const int64_t Lower = Bottom + (int64_t)(((uint64_t)K * Step) >> 15);
        N = Add(Rows, N, First, Lower);
        N = Add(Rows, N, First, Lower + 1 < Top ? Lower + 1 : Lower);
    }
    return N;
}

static unsigned long U32(const unsigned char* P)
{
    return (unsigned long)P[0] | (unsigned long)P[1] << 8 | (unsigned long)P[2] << 16 | (unsigned long)P[3] << 24;
}

static int Usage(void)
{
    fprintf(stderr, "Usage: kavelin-bench-rle-floor [--client WxH] [--smooth] [--fragment L,T,R,B] "
                    "[--time | --list] FILE\n");
    return 2;
}

int main(int argc, char** argv)
{
    long Cw = 1920, Ch = 1080;
    long long Part[4];
    int Smooth = 0, Zoom = 0, Time = 0, List = 0;
    const char* Input = NULL;
    for (int I = 1; I < argc; ++I) {
        const int HasValue = I + 1 < argc;
        if (strcmp(argv[I], "--smooth") == 0)
            Smooth = 1;
        else if (strcmp(argv[I], "--time") == 0)
            Time = 1;
        else if (strcmp(argv[I], "--list") == 0)
            List = 1;
        else if (strcmp(argv[I], "--client") == 0 && HasValue) {
            if (sscanf(argv[++I], "%ldx%ld", &Cw, &Ch) != 2 || Cw < 1 || Ch < 1)
                return Usage();
        } else if (strcmp(argv[I], "--fragment") == 0 && HasValue) {
            if (sscanf(argv[++I], "%lld,%lld,%lld,%lld", &Part[0], &Part[1], &Part[2], &Part[3]) != 4)
                return Usage();
            Zoom = 1;
        } else if (argv[I][0] != '-' && !Input)
            Input = argv[I];
        else
            return Usage();
    }
    if (!Input || (Time && List))
        return Usage();

    struct timespec Begin, Finish;
    clock_gettime(CLOCK_MONOTONIC, &Begin);
    const int File = open(Input, O_RDONLY);
    unsigned char Head[34];
    if (File < 0 || pread(File, Head, sizeof Head, 0) != (ssize_t)sizeof Head || Head[0] != 'B' || Head[1] != 'M' ||
        U32(Head + 14) < 40 || Head[28] != 8 || U32(Head + 30) != 1) {
        fprintf(stderr, "kavelin-bench-rle-floor: %s is not an RLE8 file\n", Input);
        return 1;
    }
    const int64_t Width = (int32_t)U32(Head + 18), Signed = (int32_t)U32(Head + 22);
    const int64_t Height = Signed < 0 ? -Signed : Signed;
    if (Width < 1 || Height < 1 || (Zoom && !(0 <= Part[0] && Part[0] < Part[2] && Part[2] <= Width && 0 <= Part[1] &&
                                              Part[1] < Part[3] && Part[3] <= Height))) {
        fprintf(stderr, "kavelin-bench-rle-floor: no such picture or fragment\n");
        return 1;
    }

    unsigned char* Buffer = malloc(Block);
    struct Rows Index = {NULL, NULL, 0, 0, 0};
    /* A load shows at most Ch rows, two rows each when smoothing. */
    int64_t* Rows = malloc(sizeof *Rows * 4 * (size_t)Ch);
    unsigned char* Out = malloc((size_t)Width);
    if (!Buffer || !Rows || !Out) {
        fprintf(stderr, "kavelin-bench-rle-floor: out of memory\n");
        return 1;
    }
    if (!Walk(File, U32(Head + 10), Height, Buffer, &Index)) {
        fprintf(stderr, "kavelin-bench-rle-floor: out of memory\n");
        return 1;
    }
    int64_t N = PlanRows(0, Width, Height, Cw, Ch, Smooth, Rows, 0);
    if (Zoom)
        N = PlanRows(Height - Part[3], Part[2] - Part[0], Part[3] - Part[1], Cw, Ch, Smooth, Rows, N);

    int64_t Reads = 0;
    uint64_t Bytes = 0;
    unsigned char* Codes = NULL; /* a row's codes */
    uint64_t Room = 0;
    for (int64_t I = 0; I < N; ++I) {
        const int64_t Stored = Signed < 0 ? Height - 1 - Rows[I] : Rows[I];
        uint64_t Start, End;
        if (!RowCodes(&Index, Stored, &Start, &End))
            continue;
        if (End - Start > Room) {
            Room = End - Start;
            free(Codes);
            if (!(Codes = malloc(Room))) {
                fprintf(stderr, "kavelin-bench-rle-floor: out of memory\n");
                return 1;
            }
        }
        ++Reads;
        Bytes += End - Start;
        if (List)
            printf("%llu %llu\n", (unsigned long long)Start, (unsigned long long)(End - Start));
        else
            DecodeRow(File, &Index, Stored, Codes, Out, Width);
    }
    close(File);
    clock_gettime(CLOCK_MONOTONIC, &Finish);
    if (Time)
        printf("reads %lld bytes %llu ms %.2f\n", (long long)Reads, (unsigned long long)Bytes,
               (double)(Finish.tv_sec - Begin.tv_sec) * 1e3 + (double)(Finish.tv_nsec - Begin.tv_nsec) / 1e6);
    free(Out);
    free(Rows);
    free(Codes);
    free(Buffer);
    free(Index.Start);
    free(Index.Column);
    return 0;
}
