// SPDX-License-Identifier: MIT
/* What the journaled floors (floor --journal, edit --journal, cut --journal) share: the calls a
 * journaled run makes before it changes a file. Files are taken kFilesAtOnce at a time; each is
 * opened, asked its size and its last 128 bytes read (the bytes its change replaces or cuts, kept
 * for the entry), and its entry formatted (one line of about a journal entry's size: the run,
 * identity, size, times, absolute path); the chunk's lines are appended with one write and one
 * fdatasync before any file of the chunk changes; a last line and fdatasync close the run. */
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kFilesAtOnce = 1024 };

static int Fail(const char* what)
{
    perror(what);
    return 1;
}

struct FloorJournal {
    const char* path;
    int fd;
    char* lines;  // the chunk's entries, not yet written
    size_t used, capacity;
    char run[32];
    char folder[PATH_MAX];  // as an entry names the file's absolute path: the folder asked for once
};

static int FloorJournalOpen(struct FloorJournal* journal, const char* path)
{
    journal->path = path;
    journal->fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (journal->fd < 0)
        return Fail(path);
    /* An entry line is at most a path and a few numbers. */
    journal->capacity = (size_t)kFilesAtOnce * (PATH_MAX + 128);
    journal->used = 0;
    journal->lines = malloc(journal->capacity);
    if (journal->lines == NULL)
        return Fail("malloc");
    snprintf(journal->run, sizeof journal->run, "%ld-%ld", (long)time(NULL), (long)getpid());
    if (getcwd(journal->folder, sizeof journal->folder) == NULL)
        return Fail("getcwd");
    return 0;
}

/* Opens the file at path for writing into *fd, its size into *size and its last 128 bytes into
 * tail, and adds its entry to the chunk's lines. */
static int FloorJournalPlan(struct FloorJournal* journal, const char* path, int index, int* fd, off_t* size,
                            char tail[128])
{
    struct stat info;
    *fd = open(path, O_RDWR);
    if (*fd < 0 || fstat(*fd, &info) != 0 || info.st_size < 128 || pread(*fd, tail, 128, info.st_size - 128) != 128)
        return Fail(path);
    *size = info.st_size;
    const int absolute = path[0] == '/';
    int made = snprintf(journal->lines + journal->used, journal->capacity - journal->used,
                        "file %s %d %lu %lu %lld %lld%09ld %lld%09ld %s%s%s\n", journal->run, index,
                        (unsigned long)info.st_dev, (unsigned long)info.st_ino, (long long)info.st_size,
                        (long long)info.st_atim.tv_sec, info.st_atim.tv_nsec, (long long)info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec, absolute ? "" : journal->folder, absolute ? "" : "/", path);
    if (made < 0 || (size_t)made >= journal->capacity - journal->used)
        return Fail(path);
    journal->used += (size_t)made;
    return 0;
}

/* The chunk's entries on the disk: one write, one fdatasync. */
static int FloorJournalCommit(struct FloorJournal* journal)
{
    if (write(journal->fd, journal->lines, journal->used) != (ssize_t)journal->used || fdatasync(journal->fd) != 0)
        return Fail(journal->path);
    journal->used = 0;
    return 0;
}

static int FloorJournalClose(struct FloorJournal* journal)
{
    free(journal->lines);
    static const char closing[] = "close every file changed\n";
    if (write(journal->fd, closing, sizeof closing - 1) != (ssize_t)(sizeof closing - 1) ||
        fdatasync(journal->fd) != 0 || close(journal->fd) != 0)
        return Fail(journal->path);
    return 0;
}

/* The bytes a change replaces, read again under the open file just before it writes, and
 * compared with those the entry keeps: one byte more than they are, as nothing may have been
 * appended since (an append replaces nothing: it expects the end of the file at its offset). */
static int StillAsJournaled(int fd, off_t at, const char* kept, size_t count, const char* path)
{
    char again[129];
    if (pread(fd, again, count + 1, at) != (ssize_t)count || memcmp(again, kept, count) != 0) {
        fprintf(stderr, "%s: changed since it was journaled\n", path);
        return 0;
    }
    return 1;
}
