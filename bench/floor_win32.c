// SPDX-License-Identifier: MIT
/* floor.c for Windows, as the floor that quillmark-cli.exe tag is timed against under Wine: for
 * each file, open it, read the 3 bytes where a tag would begin, write the 128 bytes of the record
 * over the old tag or after the last byte, close.
 *   floor.exe RECORD FILE...
 *   floor.exe RECORD @LIST    the files named in LIST, a name a line (a Windows command line holds
 *                             some 32,000 characters, too few for thousands of names)
 * RECORD is a file holding the 128 bytes to write. Exits 1 at the first file it cannot tag. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static char record[128];

static int Tag(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER size;
    char identifier[3];
    DWORD done = 0;
    OVERLAPPED at = {0};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size) || size.QuadPart < 128) {
        fprintf(stderr, "%s: cannot open\n", name);
        return 0;
    }
    at.Offset = (DWORD)(size.QuadPart - 128);
    at.OffsetHigh = (DWORD)((size.QuadPart - 128) >> 32);
    if (!ReadFile(file, identifier, 3, &done, &at) || done != 3) {
        fprintf(stderr, "%s: cannot read\n", name);
        return 0;
    }
    if (memcmp(identifier, "TAG", 3) != 0) {
        at.Offset = (DWORD)size.QuadPart;
        at.OffsetHigh = (DWORD)(size.QuadPart >> 32);
    }
    if (!WriteFile(file, record, sizeof record, &done, &at) || done != sizeof record) {
        fprintf(stderr, "%s: cannot write\n", name);
        return 0;
    }
    CloseHandle(file);
    return 1;
}

int main(int argc, char** argv)
{
    FILE* in = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (in == NULL || fread(record, 1, sizeof record, in) != sizeof record) {
        fprintf(stderr, "usage: floor.exe RECORD FILE... | RECORD @LIST\n");
        return 2;
    }
    fclose(in);
    if (argc == 3 && argv[2][0] == '@') {
        FILE* list = fopen(argv[2] + 1, "r");
        char line[4096];
        if (list == NULL)
            return 2;
        while (fgets(line, sizeof line, list) != NULL) {
            line[strcspn(line, "\r\n")] = 0;
            if (line[0] != 0 && !Tag(line))
                return 1;
        }
        fclose(list);
        return 0;
    }
    for (int i = 2; i < argc; ++i) {
        if (!Tag(argv[i]))
            return 1;
    }
    return 0;
}
