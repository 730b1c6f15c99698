/* kavelin-bench-start-floor: the least that rendering a small BMP file costs
 * as a process. Reads a 24-bit BMP file whole and writes its rows, unchanged,
 * as a BMP file: what kavelin-render does for a picture that fits its client
 * area, without anything else. Plain C and its library only.
 *
 *   kavelin-bench-start-floor INPUT OUTPUT
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long U32(const unsigned char* P)
{
    return (unsigned long)P[0] | (unsigned long)P[1] << 8 | (unsigned long)P[2] << 16 | (unsigned long)P[3] << 24;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "Usage: kavelin-bench-start-floor INPUT OUTPUT\n");
        return 2;
    }
    FILE* In = fopen(argv[1], "rb");
    if (!In)
        return 1;
    unsigned char Head[54];
    if (fread(Head, 1, sizeof Head, In) != sizeof Head || Head[0] != 'B' || Head[1] != 'M' || Head[28] != 24) {
        fclose(In);
        return 1;
    }
    const long Width = (long)U32(Head + 18), Height = labs((long)(int)U32(Head + 22));
    const long Stride = (Width * 24 + 31) / 32 * 4;
    unsigned char* Pixels = malloc((size_t)(Stride * Height));
    if (!Pixels || fseek(In, (long)U32(Head + 10), SEEK_SET) != 0 ||
        fread(Pixels, 1, (size_t)(Stride * Height), In) != (size_t)(Stride * Height)) {
        fclose(In);
        free(Pixels);
        return 1;
    }
    fclose(In);
    FILE* Out = fopen(argv[2], "wb");
    const int Written = Out && fwrite(Head, 1, 54, Out) == 54 &&
                        fwrite(Pixels, 1, (size_t)(Stride * Height), Out) == (size_t)(Stride * Height);
    free(Pixels);
    if (!Out || fclose(Out) != 0 || !Written)
        return 1;
    return 0;
}
