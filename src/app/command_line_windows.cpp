#include "app/command_line.h"

QString HelpText()
{
    return QStringLiteral(
        "Usage: kavelin [FILE-OR-FOLDER]\n"
        "       kavelin --help | --version\n"
        "\n"
        "Kavelin views very large BMP pictures of every kind (1 to 32 bits per\n"
        "pixel, RLE8 and RLE4, bit fields, OS/2 files), reading from the file only\n"
        "the rows and columns it shows.\n"
        "\n"
        "FILE-OR-FOLDER is a BMP file to open, or a folder whose first BMP file\n"
        "opens. Quote a path that holds blanks: the first start joins several\n"
        "parameters into one path without blanks. When Kavelin already runs in\n"
        "this Windows session, its window opens each parameter in turn and this\n"
        "start ends.\n"
        "\n"
        "  -h, --help   show this text\n"
        "  --version    show the version\n"
        "\n"
        "In the window the right mouse button opens the menu of every command;\n"
        "the keys and the mouse are described in kavelin.txt beside the program.\n");
}
