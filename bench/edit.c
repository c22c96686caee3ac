// SPDX-License-Identifier: MIT
/* The least an editor of one field must do, as the floor that quillmark-cli edit --artist is timed
 * against: for each file, open it, read the 128 bytes where a tag would begin, and write the 30
 * bytes of the artist into the tag (or, without one, a record holding the artist alone after the
 * last byte), close. The other bytes of the tag are the file's own and stay.
 *   edit ARTIST FILE...
 * Exits 1 at the first file it cannot change. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2 || strlen(argv[1]) > 30) {
        fprintf(stderr, "usage: edit ARTIST FILE...   (ARTIST at most 30 bytes)\n");
        return 2;
    }
    char artist[30] = {0};
    memcpy(artist, argv[1], strlen(argv[1]));
    /* What a file without a tag gets: the artist, no other text, no year, genre 255. */
    char fresh[128] = {'T', 'A', 'G'};
    memcpy(fresh + 33, artist, sizeof artist);
    fresh[127] = (char)255;

    for (int i = 2; i < argc; ++i) {
        int fd = open(argv[i], O_RDWR);
        struct stat info;
        char tag[128];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, tag, sizeof tag, info.st_size - 128) != (ssize_t)sizeof tag) {
            perror(argv[i]);
            return 1;
        }
        const int tagged = memcmp(tag, "TAG", 3) == 0;
        const ssize_t written = tagged ? pwrite(fd, artist, sizeof artist, info.st_size - 128 + 33)
                                       : pwrite(fd, fresh, sizeof fresh, info.st_size);
        if (written != (tagged ? (ssize_t)sizeof artist : (ssize_t)sizeof fresh) || close(fd) != 0) {
            perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
