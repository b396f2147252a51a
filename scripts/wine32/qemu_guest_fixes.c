/* Preloaded into Wine's 32-bit loader when it runs under qemu-i386-static
 * (LD_PRELOAD given to qemu with -E, so that it lands in the guest). It mends
 * two faults of qemu 7.2's user-mode emulation that Wine trips over:
 *
 * 1. qemu ignores MAP_FIXED_NOREPLACE and maps elsewhere. Wine relies on the
 *    flag to claim fixed addresses (the shared user data page first) and fails
 *    with "failed to map the shared user data: c0000018". We emulate it: map
 *    without the flag and, if the mapping did not land where it was asked to,
 *    give it back and fail with EEXIST, as the kernel would. A file offset that
 *    is not page-aligned fails with EINVAL, as glibc's own check does; qemu
 *    would otherwise round it and DLL images come out corrupted.
 *
 * 2. qemu hands the guest's SIGSEGV handler a context whose trap number is -1.
 *    Wine then reports an illegal instruction instead of handling the fault
 *    (guard pages, access violations caught by the program). We wrap the
 *    handler and set the trap number to 14, a page fault, before Wine sees it.
 *
 * The constructor also drops LD_PRELOAD so that 64-bit processes started from
 * here do not try to load this 32-bit library.
 *
 * Build: gcc -m32 -shared -fPIC -O2 -o qemu_guest_fixes.so qemu_guest_fixes.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

#define PAGE_FAULT_TRAP 14

typedef void* (*mmap_fn)(void*, size_t, int, int, int, off_t);
typedef void* (*mmap64_fn)(void*, size_t, int, int, int, off64_t);
typedef int (*sigaction_fn)(int, const struct sigaction*, struct sigaction*);

__attribute__((constructor)) static void drop_preload(void) {
    unsetenv("LD_PRELOAD");
}

static int offset_unaligned(long long offset) {
    return (offset & (sysconf(_SC_PAGESIZE) - 1)) != 0;
}

/* The mapping made without MAP_FIXED_NOREPLACE, checked against the address
 * asked for. */
static void* check_noreplace(void* wanted, void* got, size_t length) {
    if (got == MAP_FAILED || got == wanted) {
        return got;
    }
    munmap(got, length);
    errno = EEXIST;
    return MAP_FAILED;
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) {
    static mmap64_fn real;
    if (!real) {
        real = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
    }
    if (offset_unaligned(offset)) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    if (!(flags & MAP_FIXED_NOREPLACE)) {
        return real(addr, length, prot, flags, fd, offset);
    }
    void* got = real(addr, length, prot, flags & ~MAP_FIXED_NOREPLACE, fd, offset);
    return check_noreplace(addr, got, length);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap64(addr, length, prot, flags, fd, (off64_t)offset);
}

/* Wine's SIGSEGV handler, called with the trap number mended. */
static void (*wine_segv_handler)(int, siginfo_t*, void*);

static void segv_with_trap_number(int signal, siginfo_t* info, void* context) {
    ucontext_t* uc = context;
    if (uc && (int)uc->uc_mcontext.gregs[REG_TRAPNO] == -1) {
        uc->uc_mcontext.gregs[REG_TRAPNO] = PAGE_FAULT_TRAP;
    }
    wine_segv_handler(signal, info, context);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
    static sigaction_fn real;
    if (!real) {
        real = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
    }
    if (signal != SIGSEGV || !action || !(action->sa_flags & SA_SIGINFO) ||
        action->sa_handler == SIG_DFL || action->sa_handler == SIG_IGN) {
        return real(signal, action, old);
    }
    void (*previous)(int, siginfo_t*, void*) = wine_segv_handler;
    struct sigaction wrapped = *action;
    wine_segv_handler = action->sa_sigaction;
    wrapped.sa_sigaction = segv_with_trap_number;
    int result = real(signal, &wrapped, old);
    if (result != 0) {
        wine_segv_handler = previous;
    } else if (old && old->sa_sigaction == segv_with_trap_number) {
        old->sa_sigaction = previous;
    }
    return result;
}
