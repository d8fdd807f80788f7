#pragma once

#include "framework/core/string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemoryStream;

// Crash reports. Processor faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE) and SIGABRT are caught on an
// alternate signal stack, recorded in one static FaultRecord and handed to the report callback, which
// runs inside the signal handler: it may only use async-signal-safe code, such as crash_report_build into
// a buffer it has set aside beforehand, and a helper process of its own for anything more (the dialog,
// sending). Nothing is sent anywhere from here.
//
// After the callback the fault takes its default course and ends the process, except a stack overflow,
// which ends it at once with exit code 1 (the report has been written by then).
//
// The report keeps the designed text with 64-bit addresses written in full (16 hexadecimal digits), the
// x86-64 registers in place of the 32-bit ones, modules from the dynamic linker's list and call-stack
// frames from libunwind.

inline constexpr uint32_t FATAL_ERROR_CODE = 0xD1EB17CC;
inline constexpr uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr uint32_t EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
inline constexpr uint32_t EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr uint32_t EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr uint32_t EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
inline constexpr uint32_t EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr uint32_t EXCEPTION_INT_OVERFLOW = 0xC0000095;
inline constexpr uint32_t EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
inline constexpr uint32_t EXCEPTION_ABORT = 0x40000015; // abort(): not in the name table

// The registers of the faulting thread, in report order: RAX RBX RCX RDX RDI RSI RIP RBP RSP R8..R15,
// then the flags and the CS, FS and GS selectors.
inline constexpr int CRASH_REGISTER_COUNT = 21;
inline constexpr size_t CRASH_CONTEXT_BYTES = 1024; // room for the thread's ucontext_t
inline constexpr size_t CRASH_REPORT_CAPACITY = 65536;
inline constexpr int CRASH_STACK_LINE_LIMIT = 100;

struct FaultRecord {
    uint32_t code = FATAL_ERROR_CODE;
    uint64_t address = 0; // the instruction
    uint64_t memory_address = 0; // the data address of an access violation
    const char* message = nullptr;
    bool continuable = true;
    bool write_access = false;
    uint64_t registers[CRASH_REGISTER_COUNT] {};
    bool has_context = false; // context holds the faulting thread's ucontext_t
    alignas(16) unsigned char context[CRASH_CONTEXT_BYTES] {};
};

// Answers as the system's filter would: 0 continue the search, 1 execute the handler (end the process).
using CrashReportCallback = int (*)(FaultRecord* record);

// Installs the signal handlers and the alternate stack of the calling thread, and keeps the texts of the
// report that cannot be gathered safely inside a signal handler (system, locale, program path). A null
// callback keeps the handlers installed and declines every fault.
void crash_filter_install(CrashReportCallback callback);
// An alternate signal stack for the calling thread, so that its stack overflows are reported too. Every
// framework thread gets one as it starts once the filter is installed; it is freed when the thread ends.
bool crash_alternate_stack_install();
// True while the filter runs; window code falls back to default processing then.
bool crash_filter_active_get();

// The product line: name, version and edition (kept in static storage; longer texts are cut).
void crash_report_product_set(const char* name, const char* version, const char* edition);

// Writes the report into the buffer (async-signal-safe; at most capacity - 1 bytes and a zero); gives its
// length. A record without context walks the stack of the caller.
size_t crash_report_build(const FaultRecord& record, char* buffer, size_t capacity);
// The same into a stream at its position, whose text is then cut there.
void crash_report_build(const FaultRecord& record, MemoryStream& stream);

// The report's helper process: the exception dialog, a program of its own that shows the report and
// sends it only when the user chooses to. crash_report_helper_run, installed as the report callback,
// writes the report to a new file (mode 0600, an exclusive create under a name prepared at
// crash_report_helper_set with a random part) in the user's private runtime folder, runs the helper with
// the file's path added as its last argument and that folder as its TMPDIR, waits for it and answers 1.
// The helper removes the file. Without a helper or a private folder the report goes to standard error.
void crash_report_helper_set(const std::vector<std::string>& arguments); // UTF-8; empty: none
int crash_report_helper_run(FaultRecord* record);

// The exception's text from the name table, or null.
const char* exception_name_get(uint32_t code);

// Unmasks (enable) or masks one floating-point exception class given by its status code; false, nothing
// changed, for any other code.
bool fpu_exception_set(uint32_t status_code, bool enable);

struct ModuleInfo {
    String path;
    String name;
    uint64_t base = 0;
    uint64_t size = 0;
};
// The loaded modules, sorted by base address; false when there are none.
bool module_list_get(std::vector<ModuleInfo>& list);

// The e-mail address and comments the user typed into the exception dialog, read by the sender.
extern String crash_report_email;
extern String crash_report_comments;
