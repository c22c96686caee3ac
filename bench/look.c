// SPDX-License-Identifier: MIT
/* The least a reader must do, as the floors that quillmark-cli show and detect are timed against,
 * with one line of output a file as they print:
 *   look show FILE...     open, read the first 4 KiB and the last 1 KiB, close (what show reads:
 *                         the head holds an ID3v2 tag's header and the first frame with its
 *                         encoder header, the tail the ID3v1 tag and the blocks usually before
 *                         it); prints the name and the title or "no ID3v1 tag"
 *   look detect FILE...   open, read the first 4 KiB and the last 675 bytes (what detect reads),
 *                         close; prints the name, a tab and "Lame" when the first 4 KiB hold "LAME", "Xing" when
 *                         they hold "Xing", else "Unknown"
 *   look layout FILE...   open, read the first 4 KiB and the last 1 KiB (as show), close; prints the
 *                         name, the ID3v2 version and size when the file begins with a tag, the
 *                         ID3v1 title, and whether an APE footer stands before the ID3v1 tag
 * Exits 1 at the first file it cannot read (one shorter than the tail read, too). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2 || (strcmp(argv[1], "show") != 0 && strcmp(argv[1], "detect") != 0 &&
                      strcmp(argv[1], "layout") != 0)) {
        fprintf(stderr, "usage: look show|detect|layout FILE...\n");
        return 2;
    }
    const int detect = strcmp(argv[1], "detect") == 0;
    const int layout = strcmp(argv[1], "layout") == 0;
    const size_t tailSize = detect ? 675 : 1024;  /* what detect and show read of the end */
    for (int i = 2; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        struct stat info;
        char head[4096];
        char tail[1024];  /* the largest of the tails */
        ssize_t headSize = 0;
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < (off_t)tailSize ||
            ((headSize = pread(fd, head, sizeof head, 0)) < 0) ||
            pread(fd, tail, tailSize, info.st_size - (off_t)tailSize) != (ssize_t)tailSize || close(fd) != 0) {
            perror(argv[i]);
            return 1;
        }
        const char* tag = tail + tailSize - 128;
        const int tagged = memcmp(tag, "TAG", 3) == 0;
        if (layout) {
            printf("%s\n", argv[i]);
            if (headSize >= 10 && memcmp(head, "ID3", 3) == 0) {
                const unsigned char* h = (const unsigned char*)head;
                printf("ID3v2.%d, %ld bytes\n", h[3], 10L + ((long)(h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F)));
            }
            printf("Title:   %.30s\n%s\n", tagged ? tag + 3 : "", memcmp(tag - 32, "APETAGEX", 8) == 0 ? "APE tag" : "");
        } else if (detect) {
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
