#include "framework/os/lazy_binding.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

// Written with the stubs, for this program.
extern "C" {
extern const uint32_t cv_lazy_library_count;
extern const char* const cv_lazy_library_names[];
extern void* cv_lazy_library_handles[];
extern const uint32_t cv_lazy_symbol_count;
extern const char* const cv_lazy_symbol_names[];
extern const uint16_t cv_lazy_symbol_libraries[];
extern void* cv_lazy_slots[];
}

// A stub's slot leads here first, with the function's number in r11 and the caller's arguments still in
// their registers: they are kept (the integer ones, al with the count of vector arguments of a variadic
// call, and xmm0-7) across the binding, after which the call goes on to the function itself.
__asm__(".text\n"
        ".globl cv_lazy_enter\n"
        ".hidden cv_lazy_enter\n"
        ".type cv_lazy_enter, @function\n"
        "cv_lazy_enter:\n"
        "    pushq %rbp\n"
        "    movq %rsp, %rbp\n"
        "    subq $192, %rsp\n"
        "    movq %rdi, 0(%rsp)\n"
        "    movq %rsi, 8(%rsp)\n"
        "    movq %rdx, 16(%rsp)\n"
        "    movq %rcx, 24(%rsp)\n"
        "    movq %r8, 32(%rsp)\n"
        "    movq %r9, 40(%rsp)\n"
        "    movq %rax, 48(%rsp)\n"
        "    movdqu %xmm0, 64(%rsp)\n"
        "    movdqu %xmm1, 80(%rsp)\n"
        "    movdqu %xmm2, 96(%rsp)\n"
        "    movdqu %xmm3, 112(%rsp)\n"
        "    movdqu %xmm4, 128(%rsp)\n"
        "    movdqu %xmm5, 144(%rsp)\n"
        "    movdqu %xmm6, 160(%rsp)\n"
        "    movdqu %xmm7, 176(%rsp)\n"
        "    movl %r11d, %edi\n"
        "    call cv_lazy_bind\n"
        "    movq %rax, %r11\n"
        "    movq 0(%rsp), %rdi\n"
        "    movq 8(%rsp), %rsi\n"
        "    movq 16(%rsp), %rdx\n"
        "    movq 24(%rsp), %rcx\n"
        "    movq 32(%rsp), %r8\n"
        "    movq 40(%rsp), %r9\n"
        "    movq 48(%rsp), %rax\n"
        "    movdqu 64(%rsp), %xmm0\n"
        "    movdqu 80(%rsp), %xmm1\n"
        "    movdqu 96(%rsp), %xmm2\n"
        "    movdqu 112(%rsp), %xmm3\n"
        "    movdqu 128(%rsp), %xmm4\n"
        "    movdqu 144(%rsp), %xmm5\n"
        "    movdqu 160(%rsp), %xmm6\n"
        "    movdqu 176(%rsp), %xmm7\n"
        "    leave\n"
        "    jmp *%r11\n"
        ".size cv_lazy_enter, .-cv_lazy_enter\n");

namespace {

[[noreturn]] void lazy_binding_failed(const char* what, const char* name, const char* detail)
{
    // Written with the standard error stream's own buffer: the failing call may come from anywhere.
    std::fprintf(stderr, "%s: %s %s cannot be loaded%s%s; the feature that needs it cannot run.\n",
        program_invocation_short_name, what, name, detail ? ": " : "", detail ? detail : "");
    std::fflush(stderr);
    _exit(LAZY_LIBRARY_MISSING_EXIT);
}

} // namespace

extern "C" void* cv_lazy_bind(uint32_t index)
{
    if (index >= cv_lazy_symbol_count)
        std::abort();
    const uint16_t library = cv_lazy_symbol_libraries[index];
    void* handle = __atomic_load_n(&cv_lazy_library_handles[library], __ATOMIC_ACQUIRE);
    if (!handle) {
        // As a library named at the link would be: its symbols open to the libraries loaded after it.
        // Two threads may both load it; the loader counts the second load and hands back the same handle.
        handle = dlopen(cv_lazy_library_names[library], RTLD_LAZY | RTLD_GLOBAL);
        if (!handle)
            lazy_binding_failed("the library", cv_lazy_library_names[library], dlerror());
        __atomic_store_n(&cv_lazy_library_handles[library], handle, __ATOMIC_RELEASE);
    }
    void* address = dlsym(handle, cv_lazy_symbol_names[index]);
    if (!address)
        lazy_binding_failed("the function", cv_lazy_symbol_names[index], cv_lazy_library_names[library]);
    __atomic_store_n(&cv_lazy_slots[index], address, __ATOMIC_RELEASE);
    return address;
}
