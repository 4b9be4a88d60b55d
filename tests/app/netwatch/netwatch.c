/* Loaded into the program under test with LD_PRELOAD: every attempt to reach
 * the network (a TCP/UDP connect, a datagram sent to an address, a host name
 * looked up) is written as one line to the file named by LX_NETWATCH_LOG, then
 * carried out as usual. "loaded" is written first, so that a test can tell an
 * empty log from a shim that was not there. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void note(const char* what, const char* detail) {
    const char* path = getenv("LX_NETWATCH_LOG");
    if (!path) return;
    char line[512];
    const int n = snprintf(line, sizeof line, "%ld %s %s\n", (long)getpid(), what, detail ? detail : "");
    if (n <= 0) return;  /* a longer line is cut */
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
    (void)ignored;
    close(fd);
}

__attribute__((constructor)) static void loaded(void) { note("loaded", ""); }

/* "address port" of an internet address; 0 for any other family. */
static int describe(const struct sockaddr* addr, char* out, size_t size) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (!addr) return 0;
    if (addr->sa_family == AF_INET) {
        const struct sockaddr_in* a = (const struct sockaddr_in*)addr;
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
    } else if (addr->sa_family == AF_INET6) {
        const struct sockaddr_in6* a = (const struct sockaddr_in6*)addr;
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        port = ntohs(a->sin6_port);
    } else {
        return 0;
    }
    snprintf(out, size, "%s %d", host, port);
    return 1;
}

int connect(int fd, const struct sockaddr* addr, socklen_t len) {
    static int (*real)(int, const struct sockaddr*, socklen_t);
    char where[96];
    if (!real) real = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    if (describe(addr, where, sizeof where)) note("connect", where);
    return real(fd, addr, len);
}

ssize_t sendto(int fd, const void* buf, size_t n, int flags, const struct sockaddr* addr, socklen_t len) {
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    char where[96];
    if (!real) real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
    if (describe(addr, where, sizeof where)) note("sendto", where);
    return real(fd, buf, n, flags, addr, len);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
    static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    if (!real) real = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
    note("resolve", node);
    return real(node, service, hints, res);
}

struct hostent* gethostbyname(const char* name) {
    static struct hostent* (*real)(const char*);
    if (!real) real = (struct hostent * (*)(const char*)) dlsym(RTLD_NEXT, "gethostbyname");
    note("resolve", name);
    return real(name);
}

int gethostbyname_r(const char* name, struct hostent* ret, char* buf, size_t len, struct hostent** result, int* err) {
    static int (*real)(const char*, struct hostent*, char*, size_t, struct hostent**, int*);
    if (!real) real = (int (*)(const char*, struct hostent*, char*, size_t, struct hostent**, int*))dlsym(RTLD_NEXT, "gethostbyname_r");
    note("resolve", name);
    return real(name, ret, buf, len, result, err);
}

int gethostbyname2_r(const char* name, int af, struct hostent* ret, char* buf, size_t len, struct hostent** result,
                     int* err) {
    static int (*real)(const char*, int, struct hostent*, char*, size_t, struct hostent**, int*);
    if (!real) real = (int (*)(const char*, int, struct hostent*, char*, size_t, struct hostent**, int*))dlsym(RTLD_NEXT, "gethostbyname2_r");
    note("resolve", name);
    return real(name, af, ret, buf, len, result, err);
}
