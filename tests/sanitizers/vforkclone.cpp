// Linked into the test programs of a ThreadSanitizer tree only.
//
// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child borrows the
// parent's memory, and its thread's registers, until it executes the program. GCC 12's
// ThreadSanitizer intercepts clone() and runs its fork bookkeeping in that child, which
// therefore lands in the parent: the parent is marked as a process after a multi-threaded
// fork, the calling thread's accesses are no longer checked nor its reports printed, and
// the next thread the parent starts ends it ("starting new threads after multi-threaded fork
// is not supported"). A child that shares the parent's memory is no fork: such a clone goes
// straight to the C library; every other clone still passes the sanitizer.

#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" {

// The C library's own name of clone(), which the sanitizer does not intercept.
int __clone(int (*function)(void *), void *stack, int flags, void *argument, ...);

int clone(int (*function)(void *), void *stack, int flags, void *argument, ...) noexcept
{
    va_list rest;
    va_start(rest, argument);
    auto *const parentTid = va_arg(rest, pid_t *);
    void *const tls = va_arg(rest, void *);
    auto *const childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if (flags & CLONE_VM)
        return __clone(function, stack, flags, argument, parentTid, tls, childTid);

    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto intercepted = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return intercepted(function, stack, flags, argument, parentTid, tls, childTid);
}

} // extern "C"
