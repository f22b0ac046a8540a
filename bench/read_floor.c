/* The floor of "the reads": opens, reads whole and closes every file named on
 * stdin (one path per line), on one thread. With the walk's floor (find) it
 * bounds what any duplicate finder must spend on a tree where every file has
 * to be read.
 *   find TREE -type f | bench/read_floor    (build: cc -O2 -o read_floor read_floor.c) */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void) {
    static char line[4096], buf[1 << 16];
    long files = 0;
    long long bytes = 0;
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = 0;
        int fd = open(line, O_RDONLY | O_NOATIME | O_CLOEXEC);
        if (fd < 0) fd = open(line, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            bytes += n;
        close(fd);
        ++files;
    }
    fprintf(stderr, "%ld files, %lld bytes\n", files, bytes);
    return 0;
}
