// SPDX-License-Identifier: MIT
// What the Windows floors (cut_win32.c, floor_win32.c) share: the files they are given, named on
// the command line or, as "@LIST", one a line in the file LIST (a batch longer than a command line
// may be; wine.sh gives its corpus so).
#pragma once
#include <stdio.h>
#include <string.h>

// Calls each with every path from argv[first] on, or with each line of LIST where argv[first] is
// "@LIST" and the last argument; stops at the first call that answers 0. Answers main's status:
// 0 where every call answered 1, 1 where one did not, 2 where the list cannot be read.
static int ForEachPath(int argc, char** argv, int first, int (*each)(const char* path))
{
    if (argc == first + 1 && argv[first][0] == '@') {
        FILE* list = fopen(argv[first] + 1, "r");
        char line[4096];
        if (list == NULL)
            return 2;
        while (fgets(line, sizeof line, list) != NULL) {
            line[strcspn(line, "\r\n")] = 0;
            if (line[0] != 0 && !each(line))
                return 1;
        }
        fclose(list);
        return 0;
    }
    for (int i = first; i < argc; ++i) {
        if (!each(argv[i]))
            return 1;
    }
    return 0;
}
