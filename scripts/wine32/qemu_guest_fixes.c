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
 * 3. qemu keeps one global descriptor table for all the threads of a process,
 *    where a real kernel keeps the thread-local entries per thread. Both
 *    set_thread_area and the thread pointer that clone sets for a new thread
 *    write into that one table, so reloading %fs (Wine's TEB) or %gs (glibc's
 *    thread pointer) from a GDT selector takes the base of whichever thread set
 *    the entry last. Wine reloads them when it returns from an exception and
 *    in its signal handlers, and qemu does in rt_sigreturn: once a second
 *    thread exists, a thread that handles an exception (OutputDebugStringA
 *    raises one) or a wine-server signal runs on as the newest thread, with its
 *    TEB, stack and wine-server pipes. We give each thread selectors of its own
 *    in the LDT, which is indexed by selector and so needs no per-thread copy:
 *    - the free GDT TLS entries are taken in the constructor, so Wine's request
 *      for one fails and it falls back, as on a kernel without free entries, to
 *      an LDT entry of each thread's own for %fs;
 *    - every thread's %gs moves to an LDT entry whose base is that thread's
 *      glibc thread pointer: the main thread's in the constructor, every other
 *      thread's when it starts (pthread_create is wrapped), handed back when
 *      the thread ends;
 *    - around the real pthread_create the GDT entry is pointed at the creating
 *      thread and %gs loaded from it again: glibc finds the entry for the new
 *      thread's pointer from the %gs selector, and qemu loads the new thread's
 *      %gs with the selector it inherits.
 *    ZARN_QEMU_NO_THREAD_MEND=1 leaves this part out (for the test that shows
 *    the fault).
 *
 * The constructor also drops LD_PRELOAD so that 64-bit processes started from
 * here do not try to load this 32-bit library.
 *
 * Build: gcc -m32 -shared -fPIC -O2 -o qemu_guest_fixes.so qemu_guest_fixes.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <asm/ldt.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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

/* Per-thread selectors (fault 3). */

/* LDT entries 32-511 are ours: Wine allocates its own from 512 up once %gs is
 * an LDT selector. */
#define FIRST_GS_ENTRY    32
#define GS_ENTRY_LIMIT    512
#define LDT_WRITE         0x11
#define SELECTOR_LDT_USER 7 /* table indicator LDT, privilege level 3 */

static int thread_mend_on;
static int gdt_gs_entry; /* glibc's GDT TLS entry */
static unsigned char gs_entry_taken[GS_ENTRY_LIMIT];
static pthread_mutex_t gs_entries_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t creation_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_key_t gs_entry_key;

static unsigned short current_gs(void) {
    unsigned short selector;
    __asm__ volatile("movw %%gs, %0" : "=r"(selector));
    return selector;
}

static void load_gs(unsigned short selector) {
    __asm__ volatile("movw %0, %%gs" : : "r"(selector) : "memory");
}

/* glibc's thread control block points at itself. */
static uint32_t thread_pointer(void) {
    uint32_t self;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(self));
    return self;
}

/* A flat 32-bit data segment at base; unused TLS entries are taken with one
 * too (no selector ever names them). */
static struct user_desc data_segment(int entry, uint32_t base) {
    struct user_desc desc;
    memset(&desc, 0, sizeof desc);
    desc.entry_number = (unsigned)entry;
    desc.base_addr = base;
    desc.limit = 0xfffff;
    desc.seg_32bit = 1;
    desc.limit_in_pages = 1;
    desc.useable = 1;
    return desc;
}

static int write_ldt(struct user_desc* desc) {
    return (int)syscall(SYS_modify_ldt, LDT_WRITE, desc, sizeof *desc);
}

static void free_gs_entry(void* value) {
    int entry = (int)(uintptr_t)value - 1;
    struct user_desc empty;
    memset(&empty, 0, sizeof empty);
    empty.entry_number = (unsigned)entry;
    empty.read_exec_only = 1;
    empty.seg_not_present = 1;
    write_ldt(&empty);
    pthread_mutex_lock(&gs_entries_lock);
    gs_entry_taken[entry] = 0;
    pthread_mutex_unlock(&gs_entries_lock);
}

/* Moves the calling thread's %gs to an LDT entry of its own. */
static void give_thread_own_gs(void) {
    int entry = -1;
    pthread_mutex_lock(&gs_entries_lock);
    for (int i = FIRST_GS_ENTRY; i < GS_ENTRY_LIMIT; ++i) {
        if (!gs_entry_taken[i]) {
            gs_entry_taken[i] = 1;
            entry = i;
            break;
        }
    }
    pthread_mutex_unlock(&gs_entries_lock);
    if (entry < 0) {
        return; /* more threads than entries: this one stays on the GDT */
    }
    struct user_desc desc = data_segment(entry, thread_pointer());
    if (write_ldt(&desc) != 0) {
        free_gs_entry((void*)(uintptr_t)(entry + 1));
        return;
    }
    load_gs((unsigned short)(entry << 3 | SELECTOR_LDT_USER));
    pthread_setspecific(gs_entry_key, (void*)(uintptr_t)(entry + 1));
}

static void take_free_gdt_tls_entries(void) {
    for (int tries = 0; tries < 8; ++tries) {
        struct user_desc unused = data_segment(-1, 0);
        if (syscall(SYS_set_thread_area, &unused) != 0) {
            return;
        }
    }
}

struct thread_start {
    void* (*routine)(void*);
    void* argument;
};

static void* start_with_own_gs(void* start) {
    struct thread_start begin = *(struct thread_start*)start;
    free(start);
    give_thread_own_gs();
    return begin.routine(begin.argument);
}

typedef int (*pthread_create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                   void* argument) {
    static pthread_create_fn real;
    if (!real) {
        real = (pthread_create_fn)dlsym(RTLD_NEXT, "pthread_create");
    }
    struct thread_start* start = thread_mend_on ? malloc(sizeof *start) : NULL;
    if (!start) {
        return real(thread, attributes, routine, argument);
    }
    start->routine = routine;
    start->argument = argument;
    pthread_mutex_lock(&creation_lock);
    unsigned short own = current_gs();
    struct user_desc creator = data_segment(gdt_gs_entry, thread_pointer());
    syscall(SYS_set_thread_area, &creator);
    load_gs((unsigned short)(gdt_gs_entry << 3 | 3));
    int result = real(thread, attributes, start_with_own_gs, start);
    load_gs(own);
    pthread_mutex_unlock(&creation_lock);
    if (result != 0) {
        free(start);
    }
    return result;
}

static void mend_threads(void) {
    const char* off = getenv("ZARN_QEMU_NO_THREAD_MEND");
    if (off && strcmp(off, "1") == 0) {
        return;
    }
    unsigned short gs = current_gs();
    if (gs & 4) {
        return; /* already an LDT selector: not the layout this mends */
    }
    gdt_gs_entry = gs >> 3;
    if (pthread_key_create(&gs_entry_key, free_gs_entry) != 0) {
        return;
    }
    take_free_gdt_tls_entries();
    thread_mend_on = 1;
    give_thread_own_gs();
}

__attribute__((constructor)) static void start(void) {
    unsetenv("LD_PRELOAD");
    mend_threads();
}
