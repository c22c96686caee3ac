// SPDX-License-Identifier: MIT
/* floor.c for Windows, as the floor that quillmark-cli.exe tag is timed against under Wine: for
 * each file, open it, read the 3 bytes where a tag would begin, write the 128 bytes of the record
 * over the old tag or after the last byte, close.
 *   floor.exe RECORD FILE...
 *   floor.exe RECORD @LIST    the files named in LIST, a name a line (a Windows command line holds
 *                             some 32,000 characters, too few for thousands of names)
 *   floor.exe --seek RECORD ...   each read and write after a seek (SetFilePointerEx) instead of at
 *                                 an offset given with the call: under Wine a call at an offset on
 *                                 this synchronous handle reports its completion to the Wine server,
 *                                 a round trip more each, where a seek asks the file itself
 * RECORD is a file holding the 128 bytes to write. Exits 1 at the first file it cannot tag. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "PathArguments_win32.h"

static char record[128];
static int seeking;

/* count bytes at position: at an offset with the call, or (seeking) after a seek there. */
static BOOL Transfer(HANDLE file, char* bytes, DWORD count, LONGLONG position, BOOL writing, DWORD* done)
{
    OVERLAPPED at = {0};
    if (seeking) {
        LARGE_INTEGER to;
        to.QuadPart = position;
        if (!SetFilePointerEx(file, to, NULL, FILE_BEGIN))
            return FALSE;
        return writing ? WriteFile(file, bytes, count, done, NULL) : ReadFile(file, bytes, count, done, NULL);
    }
    at.Offset = (DWORD)position;
    at.OffsetHigh = (DWORD)(position >> 32);
    return writing ? WriteFile(file, bytes, count, done, &at) : ReadFile(file, bytes, count, done, &at);
}

static int Tag(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER size;
    char identifier[3];
    DWORD done = 0;
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart < 128) {
        fprintf(stderr, "%s: cannot open\n", name);
        return 0;
    }
    if (!Transfer(file, identifier, 3, size.QuadPart - 128, FALSE, &done) || done != 3) {
        fprintf(stderr, "%s: cannot read\n", name);
        return 0;
    }
    if (!Transfer(file, record, sizeof record, memcmp(identifier, "TAG", 3) == 0 ? size.QuadPart - 128 : size.QuadPart,
                  TRUE, &done) ||
        done != sizeof record) {
        fprintf(stderr, "%s: cannot write\n", name);
        return 0;
    }
    CloseHandle(file);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--seek") == 0) {
        seeking = 1;
        --argc;
        ++argv;
    }
    FILE* in = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (in == NULL || fread(record, 1, sizeof record, in) != sizeof record) {
        fprintf(stderr, "usage: floor.exe [--seek] RECORD FILE... | RECORD @LIST\n");
        return 2;
    }
    fclose(in);
    return ForEachPath(argc, argv, 2, Tag);
}
