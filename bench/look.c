// SPDX-License-Identifier: MIT
/* The least a reader must do, as the floors that quillmark-cli show and detect are timed against,
 * with one line of output a file as they print:
 *   look show FILE...     open, read the last 128 bytes, close; prints the name and the title
 *                         or "no ID3v1 tag"
 *   look detect FILE...   open, read the first 4 KiB and the last 128 bytes, close; prints the
 *                         name, a tab and "Lame" when the first 4 KiB hold "LAME", "Xing" when
 *                         they hold "Xing", else "Unknown"
 * Exits 1 at the first file it cannot read. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "show") != 0 && strcmp(argv[1], "detect") != 0)) {
        fprintf(stderr, "usage: look show|detect FILE...\n");
        return 2;
    }
    const int detect = strcmp(argv[1], "detect") == 0;
    for (int i = 2; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        struct stat info;
        char head[4096];
        char tag[128];
        ssize_t headSize = 0;
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            (detect && (headSize = pread(fd, head, sizeof head, 0)) < 0) ||
            pread(fd, tag, sizeof tag, info.st_size - 128) != (ssize_t)sizeof tag || close(fd) != 0) {
            perror(argv[i]);
            return 1;
        }
        const int tagged = memcmp(tag, "TAG", 3) == 0;
        if (detect) {
            const char* guess = memmem(head, (size_t)headSize, "LAME", 4)   ? "Lame"
                                : memmem(head, (size_t)headSize, "Xing", 4) ? "Xing"
                                                                            : "Unknown";
            printf("%s\t%s\n", argv[i], guess);
        } else if (tagged) {
            printf("%s\nTitle:   %.30s\n", argv[i], tag + 3);
        } else {
            printf("%s\nno ID3v1 tag\n", argv[i]);
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
