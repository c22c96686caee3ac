// SPDX-License-Identifier: MIT
/* The least an editor of one field must do, as the floor that quillmark-cli edit --artist is timed
 * against: for each file, open it, read the 128 bytes where a tag would begin, and write the 30
 * bytes of the artist into the tag (or, without one, a record holding the artist alone after the
 * last byte), close. The other bytes of the tag are the file's own and stay.
 *   edit ARTIST FILE...
 *   edit --journal JOURNAL ARTIST FILE...
 * With --journal, as quillmark-cli edit does with its journal on (and as floor --journal does for
 * a tag): files are taken 1,024 at a time, each opened and its last 128 bytes read and kept for
 * its entry line; the chunk's lines are appended with one write and one fdatasync; then, under
 * each open file, the bytes the write replaces are read again and compared before the write.
 * Exits 1 at the first file it cannot change (or whose end changed since it was read). */
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kFilesAtOnce = 1024 };

static char artist[30];
static char fresh[128] = {'T', 'A', 'G'};  // what a file without a tag gets

static int Fail(const char* what)
{
    perror(what);
    return 1;
}

/* Where the change goes in a file of size bytes whose last 128 bytes are tail, and what it writes. */
static void ChangeOf(const char* tail, off_t size, off_t* at, const char** bytes, size_t* count)
{
    const int tagged = memcmp(tail, "TAG", 3) == 0;
    *at = tagged ? size - 128 + 33 : size;
    *bytes = tagged ? artist : fresh;
    *count = tagged ? sizeof artist : sizeof fresh;
}

static int EditPlainly(char** paths, int count)
{
    for (int i = 0; i < count; ++i) {
        int fd = open(paths[i], O_RDWR);
        struct stat info;
        char tag[128];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, tag, sizeof tag, info.st_size - 128) != (ssize_t)sizeof tag)
            return Fail(paths[i]);
        off_t at;
        const char* bytes;
        size_t size;
        ChangeOf(tag, info.st_size, &at, &bytes, &size);
        if (pwrite(fd, bytes, size, at) != (ssize_t)size || close(fd) != 0)
            return Fail(paths[i]);
    }
    return 0;
}

struct Planned {
    int fd;
    off_t size;
    char tail[128];
};

static int EditJournaled(const char* journalPath, char** paths, int count)
{
    int journal = open(journalPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (journal < 0)
        return Fail(journalPath);
    static struct Planned chunk[kFilesAtOnce];
    size_t capacity = (size_t)kFilesAtOnce * (PATH_MAX + 128);
    char* lines = malloc(capacity);
    if (lines == NULL)
        return Fail("malloc");
    char run[32], folder[PATH_MAX];
    snprintf(run, sizeof run, "%ld-%ld", (long)time(NULL), (long)getpid());
    if (getcwd(folder, sizeof folder) == NULL)
        return Fail("getcwd");
    for (int first = 0; first < count; first += kFilesAtOnce) {
        int n = count - first < kFilesAtOnce ? count - first : kFilesAtOnce;
        size_t used = 0;
        for (int k = 0; k < n; ++k) {
            const char* path = paths[first + k];
            struct Planned* file = &chunk[k];
            struct stat info;
            file->fd = open(path, O_RDWR);
            if (file->fd < 0 || fstat(file->fd, &info) != 0 || info.st_size < 128 ||
                pread(file->fd, file->tail, 128, info.st_size - 128) != 128)
                return Fail(path);
            file->size = info.st_size;
            int made = snprintf(lines + used, capacity - used, "file %s %d %lu %lu %lld %lld%09ld %lld%09ld %s%s%s\n",
                run, first + k, (unsigned long)info.st_dev, (unsigned long)info.st_ino, (long long)info.st_size,
                (long long)info.st_atim.tv_sec, info.st_atim.tv_nsec, (long long)info.st_mtim.tv_sec,
                info.st_mtim.tv_nsec, path[0] == '/' ? "" : folder, path[0] == '/' ? "" : "/", path);
            if (made < 0 || (size_t)made >= capacity - used)
                return Fail(path);
            used += (size_t)made;
        }
        if (write(journal, lines, used) != (ssize_t)used || fdatasync(journal) != 0)
            return Fail(journalPath);
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            off_t at;
            const char* bytes;
            size_t size;
            ChangeOf(file->tail, file->size, &at, &bytes, &size);
            /* The tag the field goes into, or nothing after the end for an append: one byte more. */
            const int tagged = bytes == artist;
            char again[129];
            ssize_t got = pread(file->fd, again, tagged ? 129 : 1, file->size - (tagged ? 128 : 0));
            if (got != (tagged ? 128 : 0) || (tagged && memcmp(again, file->tail, 128) != 0)) {
                fprintf(stderr, "%s: changed since it was journaled\n", paths[first + k]);
                return 1;
            }
            if (pwrite(file->fd, bytes, size, at) != (ssize_t)size || close(file->fd) != 0)
                return Fail(paths[first + k]);
        }
    }
    free(lines);
    static const char closing[] = "close every file changed\n";
    if (write(journal, closing, sizeof closing - 1) != (ssize_t)(sizeof closing - 1) || fdatasync(journal) != 0 ||
        close(journal) != 0)
        return Fail(journalPath);
    return 0;
}

int main(int argc, char** argv)
{
    const char* journal = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--journal") == 0) {
        journal = argv[2];
        first = 3;
    }
    if (argc < first + 1 || strlen(argv[first]) > 30) {
        fprintf(stderr, "usage: edit [--journal JOURNAL] ARTIST FILE...   (ARTIST at most 30 bytes)\n");
        return 2;
    }
    memcpy(artist, argv[first], strlen(argv[first]));
    /* A fresh record: the artist, no other text, no year, genre 255. */
    memcpy(fresh + 33, artist, sizeof artist);
    fresh[127] = (char)255;
    char** paths = argv + first + 1;
    int count = argc - first - 1;
    return journal != NULL ? EditJournaled(journal, paths, count) : EditPlainly(paths, count);
}
