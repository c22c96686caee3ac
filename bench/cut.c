// SPDX-License-Identifier: MIT
/* The least a durable removal must do, as the floor that quillmark-cli strip is timed against:
 * for each file, open it, read the 3 bytes where a tag would begin, cut the 128 bytes off when
 * they begin with "TAG", flush the cut to the disk (fdatasync), close.
 *   cut FILE...
 * Exits 1 at the first file it cannot cut. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDWR);
        struct stat info;
        char identifier[3];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, identifier, 3, info.st_size - 128) != 3) {
            perror(argv[i]);
            return 1;
        }
        if (memcmp(identifier, "TAG", 3) == 0 &&
            (ftruncate(fd, info.st_size - 128) != 0 || fdatasync(fd) != 0)) {
            perror(argv[i]);
            return 1;
        }
        if (close(fd) != 0) {
            perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
