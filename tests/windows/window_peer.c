/* Another Windows program beside Kavelin's window, as the tests under wine
 * use it: it speaks to the window as any program may, and reads what the
 * window put on the clipboard.
 *
 *   kavelin_window_peer send TEXT...     sends the running window WM_COPYDATA
 *                                        with dwData 0 and each TEXT in the
 *                                        system code page followed by "\r"
 *                                        (as the command line gave it, which
 *                                        is in that code page), waits for the
 *                                        answer and prints it
 *   kavelin_window_peer clipboard OUT    writes the clipboard's picture, taken
 *                                        as CF_DIB as other programs paste it,
 *                                        into the BMP file OUT and prints its
 *                                        size as WxH
 *   kavelin_window_peer codepage         prints the system code page (GetACP)
 *
 * Exit status 0 when it did that; 1, saying why, when there is no window or
 * no picture; 2 for a command line it does not take. */

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Send(int Count, char** Texts)
{
    HWND Window = FindWindowA("TKavelin10_MainForm", NULL);
    size_t Size = 0;
    char* Payload;
    COPYDATASTRUCT Data;
    LRESULT Answer;
    int I;
    if (!Window) {
        fprintf(stderr, "no window of the class TKavelin10_MainForm\n");
        return 1;
    }
    for (I = 0; I < Count; ++I)
        Size += strlen(Texts[I]) + 1;
    Payload = malloc(Size + 1);
    if (!Payload)
        return 1;
    Payload[0] = '\0';
    for (I = 0; I < Count; ++I) {
        strcat(Payload, Texts[I]);
        strcat(Payload, "\r");
    }
    Data.dwData = 0;
    Data.cbData = (DWORD)Size;
    Data.lpData = Payload;
    Answer = SendMessageA(Window, WM_COPYDATA, 0, (LPARAM)&Data);
    free(Payload);
    printf("%ld\n", (long)Answer);
    return 0;
}

/* The bytes of the colour table and the masks between a DIB's header and its
 * pixels. */
static DWORD TableSize(const BITMAPINFOHEADER* Header)
{
    DWORD Colours = Header->biClrUsed;
    DWORD Masks = 0;
    if (Colours == 0 && Header->biBitCount <= 8)
        Colours = 1u << Header->biBitCount;
    if (Header->biSize == sizeof(BITMAPINFOHEADER) && Header->biCompression == BI_BITFIELDS)
        Masks = 3 * sizeof(DWORD);
    return Masks + Colours * sizeof(RGBQUAD);
}

static int Clipboard(const char* Out)
{
    HANDLE Handle;
    const BITMAPINFOHEADER* Header;
    SIZE_T Size;
    BITMAPFILEHEADER File;
    FILE* Stream;
    int Written;
    if (!OpenClipboard(NULL)) {
        fprintf(stderr, "the clipboard cannot be opened\n");
        return 1;
    }
    Handle = GetClipboardData(CF_DIB);
    Header = Handle ? (const BITMAPINFOHEADER*)GlobalLock(Handle) : NULL;
    if (!Header) {
        CloseClipboard();
        fprintf(stderr, "no picture on the clipboard\n");
        return 1;
    }
    Size = GlobalSize(Handle);
    memset(&File, 0, sizeof File);
    File.bfType = 0x4D42; /* "BM" */
    File.bfSize = (DWORD)(sizeof File + Size);
    File.bfOffBits = (DWORD)(sizeof File + Header->biSize + TableSize(Header));
    Stream = fopen(Out, "wb");
    Written = Stream && fwrite(&File, sizeof File, 1, Stream) == 1 && fwrite(Header, Size, 1, Stream) == 1;
    if (Stream && fclose(Stream) != 0)
        Written = 0;
    if (Written)
        printf("%ldx%ld\n", (long)Header->biWidth, labs((long)Header->biHeight));
    GlobalUnlock(Handle);
    CloseClipboard();
    if (!Written) {
        fprintf(stderr, "%s cannot be written\n", Out);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "send") == 0)
        return Send(argc - 2, argv + 2);
    if (argc == 3 && strcmp(argv[1], "clipboard") == 0)
        return Clipboard(argv[2]);
    if (argc == 2 && strcmp(argv[1], "codepage") == 0) {
        printf("%u\n", GetACP());
        return 0;
    }
    fprintf(stderr, "usage: kavelin_window_peer send TEXT... | clipboard OUT.bmp | codepage\n");
    return 2;
}
