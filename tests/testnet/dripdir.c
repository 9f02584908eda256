/* Preloaded into the bad host's smbd only (up.sh builds it into the state folder): a folder holding the file ".drip"
 * never reaches its end. At the end of its entries the folder is read again from the start, after a short pause, so
 * the server keeps answering each request in time with more entries and the listing as a whole never ends.
 * Every other folder is read as it is. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

static int Drips(DIR* dir)
{
    struct stat st;
    const int fd = dirfd(dir);
    return fd >= 0 && fstatat(fd, ".drip", &st, AT_SYMLINK_NOFOLLOW) == 0;
}

static void PauseThenRewind(DIR* dir)
{
    const struct timespec pause = {0, 30 * 1000 * 1000};
    nanosleep(&pause, NULL);
    rewinddir(dir);
}

struct dirent* readdir(DIR* dir)
{
    static struct dirent* (*real)(DIR*);
    if (!real)
        real = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
    const int saved = errno;
    struct dirent* entry = real(dir);
    if (!entry && errno == saved && Drips(dir)) {
        PauseThenRewind(dir);
        errno = saved;
        entry = real(dir);
    }
    return entry;
}

struct dirent64* readdir64(DIR* dir)
{
    static struct dirent64* (*real)(DIR*);
    if (!real)
        real = (struct dirent64 * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir64");
    const int saved = errno;
    struct dirent64* entry = real(dir);
    if (!entry && errno == saved && Drips(dir)) {
        PauseThenRewind(dir);
        errno = saved;
        entry = real(dir);
    }
    return entry;
}
