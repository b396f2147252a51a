/* Preloaded into the (native, 64-bit) wine server when 32-bit Windows
 * programs run under qemu-i386-static. It mends ReadProcessMemory and
 * WriteProcessMemory for them.
 *
 * qemu places a guest address G at the host address G + base (base is the
 * lowest free address qemu found, 0x1000 here), but the wine server reads and
 * writes another process's memory at the bare address G: with ptrace
 * PTRACE_PEEKDATA/POKEDATA for a few words and pread/pwrite on /proc/PID/mem
 * for more. Unmended, every list read across processes comes back empty and a
 * write lands 4 KB below its target without an error.
 *
 * For processes whose executable is a qemu binary we add the base to those
 * addresses and offsets. The base is found per process: the 32-bit Wine loader
 * is linked at a fixed address (read from its ELF program headers), so base =
 * where qemu mapped it - that address. Other processes are left alone.
 *
 * Build: gcc -shared -fPIC -O2 -o wineserver_qemu_memory.so wineserver_qemu_memory.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <unistd.h>

/* One cached base per qemu process: pid and start time identify it. Other
 * processes are not cached: a process may still be the shell script that is
 * about to exec qemu. */
struct guest_base {
    pid_t pid;
    unsigned long long start_time;
    uint64_t base;
};

#define CACHE_SIZE 64
static struct guest_base cache[CACHE_SIZE];

static unsigned long long process_start_time(pid_t pid) {
    char path[64], text[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) {
        return 0;
    }
    text[n] = 0;
    /* Field 22 counted after the command's closing parenthesis (field 2). */
    const char* p = strrchr(text, ')');
    unsigned long long value = 0;
    for (int field = 2; p && field < 22; ++field) {
        p = strchr(p + 1, ' ');
    }
    if (p) {
        sscanf(p + 1, "%llu", &value);
    }
    return value;
}

static int is_qemu(pid_t pid) {
    char path[64], exe[4096];
    snprintf(path, sizeof path, "/proc/%d/exe", (int)pid);
    ssize_t n = readlink(path, exe, sizeof exe - 1);
    if (n <= 0) {
        return 0;
    }
    exe[n] = 0;
    const char* name = strrchr(exe, '/');
    return strncmp(name ? name + 1 : exe, "qemu-", 5) == 0;
}

/* The lowest virtual address of a 32-bit ELF file's first loadable segment. */
static uint64_t link_address(const char* file) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    Elf32_Ehdr header;
    uint64_t address = 0;
    if (pread(fd, &header, sizeof header, 0) == (ssize_t)sizeof header &&
        memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS32) {
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf32_Phdr segment;
            off_t at = (off_t)header.e_phoff + (off_t)i * header.e_phentsize;
            if (pread(fd, &segment, sizeof segment, at) != (ssize_t)sizeof segment) {
                break;
            }
            if (segment.p_type == PT_LOAD) {
                address = segment.p_vaddr & ~(uint64_t)0xFFF;
                break;
            }
        }
    }
    close(fd);
    return address;
}

/* Where the guest's 32-bit loader (the file qemu runs) is mapped, less where
 * it is linked. qemu maps the guest binary at offset 0 with its path. */
static uint64_t find_base(pid_t pid) {
    char path[64], line[4352];
    snprintf(path, sizeof path, "/proc/%d/maps", (int)pid);
    FILE* maps = fopen(path, "re");
    if (!maps) {
        return 0;
    }
    uint64_t base = 0;
    while (fgets(line, sizeof line, maps)) {
        unsigned long long start, end, offset;
        char perms[8];
        int name_at = 0;
        if (sscanf(line, "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset, &name_at) <
                4 ||
            name_at == 0 || offset != 0) {
            continue;
        }
        char* file = line + name_at;
        file[strcspn(file, "\n")] = 0;
        if (file[0] != '/' || strstr(file, "qemu-")) {
            continue;
        }
        uint64_t linked = link_address(file);
        if (linked != 0 && start >= linked) {
            base = start - linked;
            break;
        }
    }
    fclose(maps);
    return base;
}

static uint64_t guest_base_of(pid_t pid) {
    struct guest_base* slot = &cache[(unsigned)pid % CACHE_SIZE];
    unsigned long long started = 0;
    if (slot->pid == pid) {
        started = process_start_time(pid);
        if (slot->start_time == started) {
            return slot->base;
        }
    }
    if (!is_qemu(pid)) {
        return 0;
    }
    uint64_t base = find_base(pid);
    if (base != 0) {
        slot->pid = pid;
        slot->start_time = started ? started : process_start_time(pid);
        slot->base = base;
    }
    return base;
}

/* The process behind a descriptor opened on /proc/PID/mem, or 0. */
static pid_t mem_file_process(int fd) {
    char link[64], target[128];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return 0;
    }
    target[n] = 0;
    int pid = 0, consumed = 0;
    if (sscanf(target, "/proc/%d/mem%n", &pid, &consumed) == 1 && target[consumed] == 0) {
        return (pid_t)pid;
    }
    return 0;
}

static off_t mended_offset(int fd, off_t offset) {
    pid_t pid = mem_file_process(fd);
    return pid ? offset + (off_t)guest_base_of(pid) : offset;
}

typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);
typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
typedef long (*ptrace_fn)(enum __ptrace_request, pid_t, void*, void*);

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static pread_fn real;
    if (!real) {
        real = (pread_fn)dlsym(RTLD_NEXT, "pread");
    }
    return real(fd, buffer, count, mended_offset(fd, offset));
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static pwrite_fn real;
    if (!real) {
        real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
    }
    return real(fd, buffer, count, mended_offset(fd, offset));
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    return pread(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    return pwrite(fd, buffer, count, offset);
}

long ptrace(enum __ptrace_request request, ...) {
    static ptrace_fn real;
    if (!real) {
        real = (ptrace_fn)dlsym(RTLD_NEXT, "ptrace");
    }
    va_list args;
    va_start(args, request);
    pid_t pid = va_arg(args, pid_t);
    void* address = va_arg(args, void*);
    void* data = va_arg(args, void*);
    va_end(args);
    if (request == PTRACE_PEEKDATA || request == PTRACE_POKEDATA) {
        address = (char*)address + guest_base_of(pid);
    }
    return real(request, pid, address, data);
}
