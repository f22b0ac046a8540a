/* The machine's floor for a duplicate search, on two threads: the walk
 * (every folder listed, every entry that may be a file examined for its size)
 * and then the reads that any exact method must make, named in NEED (lines of
 * "BYTES PATH": that many bytes from the start of the file, one line per
 * inode). Nothing is compared, hashed or sorted, so no duplicate finder can
 * do the same work in less time on the same machine.
 *
 *   floor TREE [NEED]      (build: cc -O2 -pthread -o floor floor.c)
 *
 * bench.py writes NEED from the sizes and the groups found and times this
 * program beside the tools; without NEED only the walk runs. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#define THREADS 2

/* Folders still to list: a stack of open descriptors shared by the walkers. */
static int* stack;
static size_t depth, room;
static int busy; /* walkers listing a folder, which may push more */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t more = PTHREAD_COND_INITIALIZER;
static atomic_long files;

static void push(int fd) {
    pthread_mutex_lock(&lock);
    if (depth == room) {
        room = room ? room * 2 : 1024;
        stack = realloc(stack, room * sizeof *stack);
        if (!stack) abort();
    }
    stack[depth++] = fd;
    pthread_cond_signal(&more);
    pthread_mutex_unlock(&lock);
}

/* -1 once the stack is empty and no walker can push again. */
static int pop(int done_one) {
    pthread_mutex_lock(&lock);
    busy -= done_one;
    while (depth == 0 && busy > 0)
        pthread_cond_wait(&more, &lock);
    int fd = -1;
    if (depth > 0) {
        fd = stack[--depth];
        ++busy;
    } else {
        pthread_cond_broadcast(&more);
    }
    pthread_mutex_unlock(&lock);
    return fd;
}

static void* walker(void* unused) {
    (void)unused;
    char* buf = malloc(1 << 15);
    int done_one = 0;
    for (int fd; (fd = pop(done_one)) >= 0; done_one = 1) {
        long got;
        while ((got = syscall(SYS_getdents64, fd, buf, 1 << 15)) > 0) {
            for (long at = 0; at < got;) {
                struct dirent64* e = (struct dirent64*)(buf + at);
                at += e->d_reclen;
                const char* n = e->d_name;
                if (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2]))) continue;
                if (e->d_type == DT_DIR) {
                    int sub = openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub >= 0) push(sub);
                } else if (e->d_type == DT_REG || e->d_type == DT_UNKNOWN) {
                    struct stat st;
                    if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ++files;
                }
            }
        }
        close(fd);
    }
    free(buf);
    return NULL;
}

static char** paths;
static long long* wants;
static size_t jobs;
static atomic_size_t next_job;
static atomic_llong bytes;

static void* reader(void* unused) {
    (void)unused;
    char* buf = malloc(1 << 17);
    for (size_t i; (i = atomic_fetch_add(&next_job, 1)) < jobs;) {
        int fd = open(paths[i], O_RDONLY | O_NOATIME | O_CLOEXEC);
        if (fd < 0) fd = open(paths[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (long long left = wants[i]; left > 0;) {
            ssize_t n = read(fd, buf, left < (1 << 17) ? (size_t)left : (1 << 17));
            if (n <= 0) break;
            left -= n;
            bytes += n;
        }
        close(fd);
    }
    free(buf);
    return NULL;
}

static void run(void* (*fn)(void*)) {
    pthread_t t[THREADS];
    for (int i = 0; i < THREADS; ++i)
        pthread_create(&t[i], NULL, fn, NULL);
    for (int i = 0; i < THREADS; ++i)
        pthread_join(t[i], NULL);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: floor TREE [NEED]\n");
        return 2;
    }
    int top = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        perror(argv[1]);
        return 1;
    }
    push(top);
    run(walker);
    if (argc > 2) {
        FILE* f = fopen(argv[2], "r");
        if (!f) {
            perror(argv[2]);
            return 1;
        }
        size_t cap = 0;
        char* line = NULL;
        size_t line_cap = 0;
        ssize_t len;
        while ((len = getline(&line, &line_cap, f)) > 0) {
            if (line[len - 1] == '\n') line[len - 1] = 0;
            char* space = strchr(line, ' ');
            if (!space) continue;
            if (jobs == cap) {
                cap = cap ? cap * 2 : 4096;
                paths = realloc(paths, cap * sizeof *paths);
                wants = realloc(wants, cap * sizeof *wants);
                if (!paths || !wants) abort();
            }
            wants[jobs] = atoll(line);
            paths[jobs++] = strdup(space + 1);
        }
        fclose(f);
        run(reader);
    }
    fprintf(stderr, "%ld files, %zu reads, %lld bytes\n", (long)files, jobs, (long long)bytes);
    return 0;
}
