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
#include "JournalFloor.h"

static char artist[30];
static char fresh[128] = {'T', 'A', 'G'};  // what a file without a tag gets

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
    struct FloorJournal journal;
    if (FloorJournalOpen(&journal, journalPath) != 0)
        return 1;
    static struct Planned chunk[kFilesAtOnce];
    for (int first = 0; first < count; first += kFilesAtOnce) {
        int n = count - first < kFilesAtOnce ? count - first : kFilesAtOnce;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            if (FloorJournalPlan(&journal, paths[first + k], first + k, &file->fd, &file->size, file->tail) != 0)
                return 1;
        }
        if (FloorJournalCommit(&journal) != 0)
            return 1;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            off_t at;
            const char* bytes;
            size_t size;
            ChangeOf(file->tail, file->size, &at, &bytes, &size);
            /* The tag the field goes into, or for an append nothing after the end. */
            const int tagged = bytes == artist;
            if (!StillAsJournaled(file->fd, file->size - (tagged ? 128 : 0), file->tail, tagged ? 128 : 0,
                                  paths[first + k]))
                return 1;
            if (pwrite(file->fd, bytes, size, at) != (ssize_t)size || close(file->fd) != 0)
                return Fail(paths[first + k]);
        }
    }
    return FloorJournalClose(&journal);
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
