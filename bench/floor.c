// SPDX-License-Identifier: MIT
/* The least a tagger must do, as the floor that quillmark-cli tag is timed against: for each file,
 * open it, read the 3 bytes where a tag would begin, write the 128 bytes of the record over the
 * old tag or after the last byte, close.
 *   floor RECORD FILE...    RECORD is a file holding the 128 bytes to write
 * Exits 1 at the first file it cannot tag. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: floor RECORD FILE...\n");
        return 2;
    }
    char record[128];
    int in = open(argv[1], O_RDONLY);
    if (in < 0 || read(in, record, sizeof record) != (ssize_t)sizeof record) {
        perror(argv[1]);
        return 2;
    }
    close(in);

    for (int i = 2; i < argc; ++i) {
        int fd = open(argv[i], O_RDWR);
        struct stat info;
        char identifier[3];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, identifier, 3, info.st_size - 128) != 3) {
            perror(argv[i]);
            return 1;
        }
        off_t at = memcmp(identifier, "TAG", 3) == 0 ? info.st_size - 128 : info.st_size;
        if (pwrite(fd, record, sizeof record, at) != (ssize_t)sizeof record || close(fd) != 0) {
            perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
