// SPDX-License-Identifier: MIT
/* The correctness check run before any timing: every file must be the audio unchanged, followed
 * by the expected tail.
 *   check AUDIO --exact RECORD FILE...   the audio, then exactly the 128 bytes of RECORD
 *   check AUDIO --title TITLE FILE...    the audio, then a tag whose title begins with TITLE
 *                                        (other tools pad fields with blanks, not zeros)
 *   check AUDIO --fields TITLE ARTIST FILE...  the audio, then a tag whose title begins with
 *                                        TITLE and whose artist begins with ARTIST
 *   check AUDIO --none FILE...           the audio alone, no tag
 * Prints each file that fails and exits 1 when any did. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char* ReadAll(const char* path, size_t* size)
{
    int fd = open(path, O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        perror(path);
        exit(2);
    }
    char* bytes = malloc((size_t)info.st_size + 1);
    size_t done = 0;
    while (bytes && done < (size_t)info.st_size) {
        ssize_t got = read(fd, bytes + done, (size_t)info.st_size - done);
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    close(fd);
    if (!bytes || done != (size_t)info.st_size) {
        fprintf(stderr, "%s: cannot read\n", path);
        exit(2);
    }
    *size = done;
    return bytes;
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: check AUDIO --exact RECORD | --title TITLE | --fields TITLE ARTIST | --none FILE...\n");
        return 2;
    }
    size_t audioSize = 0, recordSize = 0;
    char* audio = ReadAll(argv[1], &audioSize);
    const char* mode = argv[2];
    const char* record = NULL;
    const char* title = NULL;
    const char* artist = NULL;
    int first = 4;
    if (strcmp(mode, "--exact") == 0) {
        record = ReadAll(argv[3], &recordSize);
        if (recordSize != 128) {
            fprintf(stderr, "%s: not 128 bytes\n", argv[3]);
            return 2;
        }
    } else if (strcmp(mode, "--title") == 0) {
        title = argv[3];
    } else if (strcmp(mode, "--fields") == 0 && argc > 4) {
        title = argv[3];
        artist = argv[4];
        first = 5;
    } else if (strcmp(mode, "--none") == 0) {
        first = 3;
    } else {
        fprintf(stderr, "check: unknown mode %s\n", mode);
        return 2;
    }

    int failed = 0;
    for (int i = first; i < argc; ++i) {
        size_t size = 0;
        char* bytes = ReadAll(argv[i], &size);
        const size_t expected = audioSize + (record || title ? 128 : 0);
        const char* tail = bytes + audioSize;
        const char* problem = NULL;
        if (size != expected)
            problem = "wrong size";
        else if (memcmp(bytes, audio, audioSize) != 0)
            problem = "audio bytes changed";
        else if (record && memcmp(tail, record, 128) != 0)
            problem = "tag bytes differ";
        else if (title && (memcmp(tail, "TAG", 3) != 0 || strncmp(tail + 3, title, strlen(title)) != 0))
            problem = "no tag with the expected title";
        else if (artist && strncmp(tail + 33, artist, strlen(artist)) != 0)
            problem = "no tag with the expected artist";
        if (problem) {
            printf("%s: %s (%zu bytes)\n", argv[i], problem, size);
            failed = 1;
        }
        free(bytes);
    }
    free(audio);
    return failed;
}
