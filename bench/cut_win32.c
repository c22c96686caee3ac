// SPDX-License-Identifier: MIT
/* cut.c for Windows, as the floor that quillmark-cli.exe strip is timed against under Wine: for
 * each file, open it, read the 3 bytes where a tag would begin, cut the 128 bytes off when they
 * begin with "TAG" (SetFileInformationByHandle), flush it (FlushFileBuffers), close.
 *   cut.exe FILE...
 *   cut.exe @LIST      the files named in LIST, a name a line (a Windows command line holds
 *                      some 32,000 characters, too few for thousands of names)
 * Exits 1 at the first file it cannot cut. */
#define _WIN32_WINNT 0x0600
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "PathArguments_win32.h"

static int Cut(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER size;
    char identifier[3];
    DWORD got = 0;
    OVERLAPPED at = {0};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart < 128) {
        fprintf(stderr, "%s: cannot open\n", name);
        return 0;
    }
    at.Offset = (DWORD)(size.QuadPart - 128);
    at.OffsetHigh = (DWORD)((size.QuadPart - 128) >> 32);
    if (!ReadFile(file, identifier, 3, &got, &at) || got != 3) {
        fprintf(stderr, "%s: cannot read\n", name);
        return 0;
    }
    if (memcmp(identifier, "TAG", 3) == 0) {
        FILE_END_OF_FILE_INFO end;
        end.EndOfFile.QuadPart = size.QuadPart - 128;
        if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) || !FlushFileBuffers(file)) {
            fprintf(stderr, "%s: cannot cut\n", name);
            return 0;
        }
    }
    CloseHandle(file);
    return 1;
}

int main(int argc, char** argv)
{
    return ForEachPath(argc, argv, 1, Cut);
}
