// The crash path. Everything below crash_signal_handler runs inside a signal handler on an alternate
// stack and may use only async-signal-safe calls: system calls, the dynamic linker's module walk and
// libunwind's local unwinding. Texts that need the C++ library (system, locale, program path, product)
// are gathered into static buffers when the filter is installed.

#include "framework/platform/crash_report.h"

#include "framework/core/code_page.h"
#include "framework/core/date_time.h"
#include "framework/core/memory.h"
#include "framework/core/memory_stream.h"
#include "framework/os/window/message_registry.h"
#include "framework/platform/last_error.h"
#include "framework/platform/locale_info.h"
#include "framework/platform/os_version.h"
#include "framework/platform/path_internal.h"
#include "framework/platform/thread.h"
#include "framework/platform/thread_internal.h"

#define UNW_LOCAL_ONLY
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <libunwind.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

// Turns fatal signals into a plain-text crash report and gets that report to a helper process, or
// to standard error when the helper cannot be used. crash_filter_install gathers the slow texts,
// sets up alternate stacks and hooks the signals. When one arrives, crash_signal_handler fills the
// shared FaultRecord and passes it to the callback, for which crash_report_helper_run is a ready
// body: it builds the text, saves it and starts the helper. The product line and the helper's
// arguments have to be set beforehand, because the crash path only reads the buffers they fill.
// The module list and the floating-point traps are also served to ordinary callers.
extern char** environ;

String crash_report_email;
String crash_report_comments;

namespace {

// Contexts are copied with memcpy into byte arrays of CRASH_CONTEXT_BYTES, in the record and in
// call_stack_write. A platform whose context is larger must fail here, at build time, and not
// overrun them.
static_assert(sizeof(ucontext_t) <= CRASH_CONTEXT_BYTES);
static_assert(sizeof(unw_context_t) <= CRASH_CONTEXT_BYTES);

constexpr size_t ALTERNATE_STACK_BYTES = 256 * 1024;
constexpr size_t MODULE_LIMIT = 1024;
constexpr size_t TEXT_BYTES = 512;
// How far a faulting address may lie from the stack pointer, on either side, and still count as a
// stack overflow in code_of.
constexpr uint64_t STACK_OVERFLOW_REACH = 64 * 1024;
constexpr int USER_LOCALE_ID = 0x409; // the framework's fixed user locale (see code_page.cpp)
constexpr int HANDLED_SIGNALS[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

// Pairs an exception code with the sentence that the report prints for it.
struct ExceptionName {
    uint32_t code;
    const char* text;
};

// Searched from the top by exception_name_get. The entry with code 0xFFFFFFFF ends the search, so
// new entries belong before it.
constexpr ExceptionName EXCEPTION_NAMES[] = {
    { 0xC0000005, "Illegal memory access." },
    { 0xC000008C, "Array element is out of bounds." },
    { 0x80000003, "Breakpoint encountered." },
    { 0x80000002, "Misaligned memory access." },
    { 0xC000008D, "One of the operands in a floating-point operation is denormal (too small to represent)." },
    { 0xC000008E, "Floating-point division by zero." },
    { 0xC000008F, "Floating-point operation cannot be represented exactly as a decimal fraction." },
    { 0xC0000090, "Invalid floating point operation." },
    { 0xC0000091,
        "The exponent of a floating-point operation is greater than the magnitude allowed by the "
        "corresponding type." },
    { 0xC0000092, "The stack overflowed or underflowed as the result of a floating-point operation." },
    { 0xC0000093,
        "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding "
        "type." },
    { 0xC000001D, "Invalid instruction executed." },
    { 0xC0000006, "Failed to load page into physical memory." },
    { 0xC0000094, "Integer divide by zero." },
    { 0xC0000095, "Integer overflow." },
    { 0xC0000026, "An exception handler returned an invalid disposition." },
    { 0xC0000025, "Cannot continue after a noncontinuable exception occurred." },
    { 0xC0000096, "Attempt to execute a privileged instruction." },
    { 0x80000004, "Single step." },
    { 0xC00000FD, "Stack overflow." },
    { 0xC000013A, "Ctrl+C pressed." },
    { 0x80000001, "Memory Allocated as PAGE_GUARD by VirtualAlloc() was accessed." },
    { 0xC0000017,
        "Called by HeapAlloc() if you specify HEAP_GENERATE_EXCEPTIONS and there is no memory or heap "
        "corruption." },
    { 0xC015000F, "The activation context being deactivated is not the most recently activated one." },
    { 0xE06D7363, "Visual C++ structured exception handling." },
    { 0xFFFFFFFF, "" },
};

// Indexed like FaultRecord::registers, so the order must match the one in record_fill. The null
// entry keeps the place of the flags, which the report prints ahead of the other registers.
constexpr const char* REGISTER_LABELS[CRASH_REGISTER_COUNT] = {
    "\r\n  RAX: ",
    "\r\n  RBX: ",
    "\r\n  RCX: ",
    "\r\n  RDX: ",
    "\r\n  RDI: ",
    "\r\n  RSI: ",
    "\r\n  RIP: ",
    "\r\n  RBP: ",
    "\r\n  RSP: ",
    "\r\n   R8: ",
    "\r\n   R9: ",
    "\r\n  R10: ",
    "\r\n  R11: ",
    "\r\n  R12: ",
    "\r\n  R13: ",
    "\r\n  R14: ",
    "\r\n  R15: ",
    nullptr,
    "\r\n   CS: ",
    "\r\n   FS: ",
    "\r\n   GS: ",
};
// Index of the flags in FaultRecord::registers: 17 general registers, 0 to 16, come before it, and
// the three segment registers follow from 18.
constexpr int FLAGS_REGISTER = 17;
constexpr int SEGMENT_FIRST = 18;

// ---- State of the crash path ----

std::atomic<CrashReportCallback> g_callback { nullptr };
// Set while the callback runs. A second signal that arrives meanwhile skips the callback, so
// g_record is not overwritten under it and a crash inside the report cannot start another report.
volatile sig_atomic_t g_busy = 0;
volatile sig_atomic_t g_filter_active = 0;
FaultRecord g_record;
std::atomic<bool> g_installed { false };

// Filled outside the handler, so that the report can print these texts without allocating. Each is
// cut to TEXT_BYTES - 1 characters.
char g_product[TEXT_BYTES];
char g_os[TEXT_BYTES];
char g_language[TEXT_BYTES];
char g_program_path[TEXT_BYTES];
int g_code_page = 1252;
long g_clock_ticks = 100;
uint32_t g_main_thread = 0;

// The target must have TEXT_BYTES bytes. A null source gives an empty text, and a longer one is
// cut at 511 characters so that the terminator still fits.
void text_copy(char* target, const char* source)
{
    size_t n = 0;
    while (source && source[n] && n + 1 < TEXT_BYTES) {
        target[n] = source[n];
        ++n;
    }
    target[n] = 0;
}

// ---- An allocation-free text writer ----

class ReportWriter {
public:
    // Writes into the caller's buffer, which must outlive the writer. Text that does not fit is
    // dropped without an error, and after each public call the buffer holds a terminated string,
    // so a report that is too long ends early but stays readable.
    ReportWriter(char* buffer, size_t capacity)
        : m_buffer(buffer)
        , m_capacity(capacity)
    {
        terminate();
    }

    // A null text writes nothing, so callers can pass an optional message or a failed name lookup
    // straight in.
    void text(const char* text)
    {
        while (text && *text)
            put(*text++);
        terminate();
    }
    // Stops at n characters or at the terminator, whichever comes first, for buffers that may have
    // no terminator.
    void text_n(const char* text, size_t n)
    {
        for (size_t i = 0; i < n && text[i]; ++i)
            put(text[i]);
        terminate();
    }
    // Changes only the ASCII letters a to z and does not consult the locale; other bytes pass
    // through as they are.
    void text_upper(const char* text)
    {
        while (text && *text) {
            const char c = *text++;
            put(c >= 'a' && c <= 'z' ? char(c - 32) : c);
        }
        terminate();
    }
    // Writes exactly the given number of digits, highest first, with leading zeros. Higher digits
    // that do not fit are dropped: 0x12345 with 4 digits gives 2345.
    void hex(uint64_t value, int digits)
    {
        for (int i = digits - 1; i >= 0; --i)
            put("0123456789ABCDEF"[(value >> (i * 4)) & 0xF]);
        terminate();
    }
    void hex_short(uint64_t value)
    {
        int digits = 1;
        // 0x409 needs 3 digits, since a shift by 12 leaves zero. The limit of 16 comes first in
        // the test because a shift by 64 bits would be undefined.
        while (digits < 16 && (value >> (digits * 4)) != 0)
            ++digits;
        hex(value, digits);
    }
    void decimal(uint64_t value)
    {
        // The digits come out lowest first and are written back in reverse: 405 is stored as 5, 0,
        // 4. A 64-bit value has at most 20 digits, and the do loop makes zero print as "0".
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
        terminate();
    }
    size_t length() const { return m_length; }

private:
    void put(char c)
    {
        // One byte is kept back for the terminator, so m_length stays below the capacity and
        // terminate can write at that index. With capacity 0 nothing is stored.
        if (m_length + 1 < m_capacity)
            m_buffer[m_length++] = c;
    }
    void terminate()
    {
        if (m_capacity > 0)
            m_buffer[m_length] = 0;
    }

    char* m_buffer = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
};

// The durations of the kernel and user times: as the operation log writes them, without allocating.
void milliseconds_write(ReportWriter& out, uint64_t n)
{
    const auto plural = [](uint64_t value) { return value == 1 ? "" : "s"; };
    // The unit grows with the value: 1 gives "1 millisecond", 1234 gives "1.2 seconds", 100000
    // gives "1 minute, 40 seconds" and 90000000 gives "1 day, 1 hours". Only the first number of a
    // pair gets its singular form.
    if (n < 1000) {
        out.decimal(n);
        out.text(" millisecond");
        out.text(plural(n));
    } else if (n < 100000) {
        // Adding 50 rounds to the nearest tenth: 1250 becomes 13 tenths, written 1.3. A value just
        // under the limit, such as 99960, therefore prints as 100.0 seconds.
        const uint64_t tenths = (n + 50) / 100;
        out.decimal(tenths / 10);
        out.text(".");
        out.decimal(tenths % 10);
        out.text(" seconds");
    } else {
        const uint64_t s = n / 1000;
        const uint64_t m = s / 60;
        const uint64_t h = m / 60;
        if (s < 3600) {
            out.decimal(m);
            out.text(" minute");
            out.text(plural(m));
            out.text(", ");
            out.decimal(s - 60 * m);
            out.text(" seconds");
        } else if (m < 1440) {
            out.decimal(h);
            out.text(" hour");
            out.text(plural(h));
            out.text(", ");
            out.decimal(m - 60 * h);
            out.text(" minutes");
        } else {
            out.decimal(h / 24);
            out.text(" day");
            out.text(plural(h / 24));
            out.text(", ");
            out.decimal(h % 24);
            out.text(" hours");
        }
    }
}

// ---- Modules ----

struct ModuleEntry {
    // Borrowed from the dynamic linker, or pointing at g_program_path. The table frees nothing,
    // and the pointer is good only while the module stays loaded.
    const char* path;
    uint64_t base;
    uint64_t size;
};

// Fixed in size, so that it can be filled inside the signal handler without allocating.
struct ModuleTable {
    ModuleEntry entries[MODULE_LIMIT];
    size_t count = 0;
};

ModuleTable g_modules;

// Called by dl_iterate_phdr once per loaded object. A result other than zero ends the walk, which
// is how a full table stops it; the modules after that are left out.
int module_found(dl_phdr_info* info, size_t, void* data)
{
    ModuleTable& table = *static_cast<ModuleTable*>(data);
    if (table.count >= MODULE_LIMIT)
        return 1;
    // The range of a module runs from its lowest to its highest loaded byte. Segments at 0 with
    // size 0x1000 and at 0x2000 with size 0x500 give low 0 and high 0x2500, gaps included. Without
    // a loadable segment low stays above high and the object is skipped.
    uint64_t low = UINT64_MAX;
    uint64_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = header.p_vaddr < low ? header.p_vaddr : low;
        const uint64_t end = header.p_vaddr + header.p_memsz;
        high = end > high ? end : high;
    }
    if (high <= low)
        return 0;
    // The linker reports the main program with an empty name, so its path comes from
    // g_program_path, which texts_gather must have filled before.
    const char* path = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : g_program_path;
    table.entries[table.count++] = { path, info->dlpi_addr + low, high - low };
    return 0;
}

// Starts the table afresh and leaves it sorted by base address, so the report and module_list_get
// show the modules in memory order.
void modules_read(ModuleTable& table)
{
    table.count = 0;
    dl_iterate_phdr(module_found, &table);
    for (size_t i = 1; i < table.count; ++i) { // insertion sort: no allocation, short lists
        const ModuleEntry entry = table.entries[i];
        size_t j = i;
        // Larger bases move up one place until the entry fits: with bases 5, 9, 7 the 9 moves up
        // and 7 takes its place. Each entry is copied out first because the shifting overwrites
        // its slot.
        while (j > 0 && table.entries[j - 1].base > entry.base) {
            table.entries[j] = table.entries[j - 1];
            --j;
        }
        table.entries[j] = entry;
    }
}

// Points into the given path, which must not be null: "/usr/lib/libm.so.6" gives "libm.so.6", and
// a path without a slash is returned whole.
const char* file_name_of(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

// Gives null when the address lies in no module, as with generated code or a damaged program
// counter. The offset is compared after the test against base, so the subtraction cannot wrap and
// no end address has to be formed.
const ModuleEntry* module_holding(const ModuleTable& table, uint64_t address)
{
    for (size_t i = 0; i < table.count; ++i)
        if (address >= table.entries[i].base && address - table.entries[i].base < table.entries[i].size)
            return &table.entries[i];
    return nullptr;
}

// ---- Process times from /proc/self/stat ----

bool process_times_read(uint64_t& age_seconds, uint64_t& kernel_ms, uint64_t& user_ms)
{
    char text[1024];
    const int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const ssize_t n = read(file, text, sizeof text - 1);
    close(file);
    if (n <= 0)
        return false;
    text[n] = 0;
    // Fields after the command name, which ends at the last ')': state is field 3.
    const char* p = nullptr;
    // The command name may itself contain spaces and brackets, so only the last ')' marks its end
    // safely enough for counting: in "7 (a) b) S 1" the fields resume at S.
    for (const char* q = text; *q; ++q)
        if (*q == ')')
            p = q + 1;
    if (!p)
        return false;
    uint64_t fields[20] {};
    int field = 2;
    // The first pass reads field 3. Anything that does not start with a digit, such as the state
    // letter or a negative number, yields 0 and is skipped up to the next space; only fields 14,
    // 15 and 22 are kept.
    while (*p && field < 22) {
        while (*p == ' ')
            ++p;
        ++field;
        uint64_t value = 0;
        while (*p >= '0' && *p <= '9')
            value = value * 10 + uint64_t(*p++ - '0');
        while (*p && *p != ' ')
            ++p;
        // Field 14 is the user time, 15 the kernel time and 22 the start time after boot, all in
        // clock ticks.
        if (field == 14)
            fields[0] = value;
        else if (field == 15)
            fields[1] = value;
        else if (field == 22)
            fields[2] = value;
    }
    if (field < 22 || g_clock_ticks <= 0)
        return false;
    timespec now {};
    // The start time is counted from boot with suspended time included, so it has to be compared
    // with CLOCK_BOOTTIME; the monotonic clock stops during suspend. At 100 ticks a second a start
    // of 12345 is second 123, and at second 200 the age is 77.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t start_seconds = fields[2] / uint64_t(g_clock_ticks);
    age_seconds = uint64_t(now.tv_sec) > start_seconds ? uint64_t(now.tv_sec) - start_seconds : 0;
    // Multiplying before dividing keeps the fraction of a second: 250 ticks at 100 a second give
    // 2500 ms.
    user_ms = fields[0] * 1000 / uint64_t(g_clock_ticks);
    kernel_ms = fields[1] * 1000 / uint64_t(g_clock_ticks);
    return true;
}

// ---- Call stack ----

bool memory_readable(uint64_t address, void* out, size_t n)
{
    // The kernel does the copy from this same process. A bad address then makes the call fail,
    // where a plain read would fault again inside the handler. A partial copy also counts as
    // unreadable.
    iovec local { out, n };
    iovec remote { reinterpret_cast<void*>(address), n };
    return syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0) == ssize_t(n);
}

// Writes one line per frame: stack pointer, program counter, module and, when known, the function
// with its name. With a saved context the walk starts at the faulting instruction, otherwise at
// this function's own caller chain. It writes nothing if unwinding cannot start.
void call_stack_write(ReportWriter& out, const FaultRecord& record, const ModuleTable& modules)
{
    alignas(16) static unsigned char context_bytes[CRASH_CONTEXT_BYTES];
    unw_context_t* context = reinterpret_cast<unw_context_t*>(context_bytes);
    unw_cursor_t cursor;
    bool started = false;
    if (record.has_context) {
        // On x86-64 libunwind's context type is ucontext_t, so the saved signal context can serve
        // as the start of the walk. A copy is used because the registers may be changed below and
        // the record must keep the real ones.
        std::memcpy(context_bytes, record.context, sizeof(ucontext_t));
        ucontext_t* user = reinterpret_cast<ucontext_t*>(context_bytes);
        // A call through a null pointer: the caller's return address is on top of the stack.
        uint64_t return_address = 0;
        const uint64_t stack = uint64_t(user->uc_mcontext.gregs[REG_RSP]);
        // Address 0 has no unwind data, so the walk would end at once. Taking the return address
        // and adding 8 to the stack pointer acts out the return, and the walk begins in the
        // caller.
        if (user->uc_mcontext.gregs[REG_RIP] == 0 && memory_readable(stack, &return_address, 8)) {
            user->uc_mcontext.gregs[REG_RIP] = greg_t(return_address);
            user->uc_mcontext.gregs[REG_RSP] = greg_t(stack + 8);
        }
        // The flag says that the first program counter is the interrupted instruction itself.
        // Without it libunwind treats the value as a return address and looks up the instruction
        // before it.
        started = unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME) == 0;
    } else {
        started = unw_getcontext(context) == 0 && unw_init_local(&cursor, context) == 0;
    }
    if (!started)
        return;
    for (int line = 0; line < CRASH_STACK_LINE_LIMIT; ++line) {
        unw_word_t pc = 0;
        unw_word_t sp = 0;
        unw_get_reg(&cursor, UNW_REG_IP, &pc);
        unw_get_reg(&cursor, UNW_REG_SP, &sp);
        // A zero register marks the end of the chain or a walk gone astray. The line limit also
        // bounds endless recursion and damaged stacks that keep yielding frames.
        if (pc == 0 || sp == 0)
            break;
        out.hex(sp, 16);
        out.text(" ");
        out.hex(pc, 16);
        out.text(" ");
        if (const ModuleEntry* module = module_holding(modules, pc))
            out.text_upper(file_name_of(module->path));
        char name[256];
        unw_word_t offset = 0;
        if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) {
            out.text(" ");
            out.text_n(name, sizeof name);
        }
        out.text("\r\n");
        // Zero means that the outermost frame was reached, a negative value that unwinding failed.
        // The lines written so far stay in both cases.
        if (unw_step(&cursor) <= 0)
            break;
    }
}

// ---- The signal handler ----

uint32_t code_of(int signal_number, const siginfo_t* info, const ucontext_t* context)
{
    switch (signal_number) {
    case SIGSEGV: {
        const uint64_t address = uint64_t(info->si_addr);
        const uint64_t stack = uint64_t(context->uc_mcontext.gregs[REG_RSP]);
        // The larger value is on the left, so the unsigned difference cannot wrap. With the stack
        // pointer at 0x70000000, a fault at 0x6FFFFFF8 is 8 bytes away and counts as an overflow;
        // a fault at address 0 is far off and is an access violation.
        const uint64_t distance = address > stack ? address - stack : stack - address;
        return distance < STACK_OVERFLOW_REACH ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                          : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    default:
        return EXCEPTION_ABORT;
    }
}

// Starts from an empty record, so nothing of an earlier fault remains. The memory address and the
// access kind are set only for an access violation, the one code for which the report prints them.
void record_fill(FaultRecord& record, int signal_number, const siginfo_t* info, const ucontext_t* context)
{
    record = FaultRecord();
    record.code = code_of(signal_number, info, context);
    const greg_t* registers = context->uc_mcontext.gregs;
    record.address = uint64_t(registers[REG_RIP]);
    record.continuable = signal_number == SIGABRT;
    if (record.code == EXCEPTION_ACCESS_VIOLATION) {
        record.memory_address = uint64_t(info->si_addr);
        record.write_access = (registers[REG_ERR] & 0x2) != 0; // the page fault's write bit
    }
    // This order must match REGISTER_LABELS. It has exactly SEGMENT_FIRST entries, with the flags
    // last at index FLAGS_REGISTER.
    const int order[] = { REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RIP, REG_RBP, REG_RSP,
        REG_R8, REG_R9, REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL };
    for (int i = 0; i < SEGMENT_FIRST; ++i)
        record.registers[i] = uint64_t(registers[order[i]]);
    // One 64-bit slot packs the selectors 16 bits apiece, with CS lowest, then GS, then FS. The
    // record stores FS before GS, as the labels do, so the shifts are not in rising order.
    const uint64_t selectors = uint64_t(registers[REG_CSGSFS]);
    record.registers[SEGMENT_FIRST] = selectors & 0xFFFF; // CS
    record.registers[SEGMENT_FIRST + 1] = (selectors >> 32) & 0xFFFF; // FS
    record.registers[SEGMENT_FIRST + 2] = (selectors >> 16) & 0xFFFF; // GS
    std::memcpy(record.context, context, sizeof(ucontext_t));
    record.has_context = true;
}

// Reports through the callback, then lets the signal take its default effect. Without a callback,
// or when one is already running, the report is skipped and only the default effect remains.
void crash_signal_handler(int signal_number, siginfo_t* info, void* context_pointer)
{
    // Kept so that a handler nested in another one leaves the flag set when it returns, as the
    // outer report is still under way.
    const sig_atomic_t previous = g_filter_active;
    g_filter_active = 1;
    const ucontext_t* context = static_cast<const ucontext_t*>(context_pointer);
    const CrashReportCallback callback = g_callback.load();
    bool overflow = false;
    if (callback && !g_busy) {
        g_busy = 1;
        record_fill(g_record, signal_number, info, context);
        // Read from the record here, since g_record may be filled anew once g_busy is cleared.
        overflow = g_record.code == EXCEPTION_STACK_OVERFLOW;
        callback(&g_record);
        g_busy = 0;
    }
    g_filter_active = previous;
    if (overflow)
        _exit(1); // never back into the exhausted stack
    // The default course: a fault happens again on return and ends the process; a signal that was sent
    // (abort, kill) is raised again.
    signal(signal_number, SIG_DFL);
    // A code of zero or below means that a process sent the signal; kill gives SI_USER, which is
    // 0. The signal is blocked while its own handler runs, so raise leaves it pending and it takes
    // effect on return.
    if (info->si_code <= 0)
        raise(signal_number);
}

// Static, so the main thread needs no mapping and its handler stack lasts as long as the process.
alignas(16) unsigned char g_main_alternate_stack[ALTERNATE_STACK_BYTES];
bool g_texts_ready = false;

// The texts that cannot be gathered inside a signal handler.
void texts_gather()
{
    String text;
    os_version_text_get(text, 0);
    text_copy(g_os, text.data());
    locale_language_name_get(text);
    text_copy(g_language, text.data());
    g_code_page = ansi_code_page_get();
    g_clock_ticks = sysconf(_SC_CLK_TCK);
    g_main_thread = main_thread_id_get();
    // readlink adds no terminator, hence the byte kept free and the zero written at n. On failure
    // n is -1 and the path becomes empty.
    const ssize_t n = readlink("/proc/self/exe", g_program_path, TEXT_BYTES - 1);
    g_program_path[n > 0 ? n : 0] = 0;
    g_texts_ready = true;
}

} // namespace

namespace {

// The alternate stack of a thread other than the main one: the stack it replaced (the sanitizers keep
// one of their own) comes back when the thread ends, and the memory is freed.
struct ThreadAlternateStack {
    void* memory = nullptr;
    stack_t previous {};
    ~ThreadAlternateStack()
    {
        if (!memory)
            return;
        // The old stack must be back in place before the memory is unmapped, or a later signal on
        // this thread would run on unmapped pages.
        sigaltstack(&previous, nullptr);
        munmap(memory, ALTERNATE_STACK_BYTES);
    }
};

thread_local ThreadAlternateStack t_alternate_stack;

// An alternate stack belongs to one thread, so a new thread has to register its own. The result
// may be ignored: without one, the handler runs on the thread's normal stack, and only stack
// overflows can then no longer be reported.
void thread_started()
{
    crash_alternate_stack_install();
}

} // namespace

// Gives the calling thread the stack that crash_signal_handler runs on, which is what lets a stack
// overflow be handled at all. Calling it again on a thread that already has one does no harm and
// gives true.
bool crash_alternate_stack_install()
{
    stack_t stack {};
    stack.ss_size = ALTERNATE_STACK_BYTES;
    if (main_thread_is_current()) {
        stack.ss_sp = g_main_alternate_stack;
        return sigaltstack(&stack, nullptr) == 0;
    }
    if (t_alternate_stack.memory)
        return true;
    void* memory
        = mmap(nullptr, ALTERNATE_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack.ss_sp = memory;
    if (sigaltstack(&stack, &t_alternate_stack.previous) != 0) {
        munmap(memory, ALTERNATE_STACK_BYTES);
        return false;
    }
    // Set only once the stack is registered: the destructor takes a non-null pointer as the sign
    // that there is something to restore and unmap.
    t_alternate_stack.memory = memory;
    return true;
}

// A later call only swaps the callback, and a null one turns reporting off while the handlers
// stay. The set-up below runs once.
void crash_filter_install(CrashReportCallback callback)
{
    g_callback.store(callback);
    if (g_installed)
        return;
    // Texts and stacks come before the handlers, so that a signal arriving right after sigaction
    // finds both ready.
    texts_gather();
    crash_alternate_stack_install();
    thread_start_hook_set(thread_started);
    g_installed = true;
    struct sigaction action { };
    action.sa_sigaction = crash_signal_handler;
    // SA_SIGINFO passes the fault details and the register context; SA_ONSTACK moves the handler
    // to the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal_number : HANDLED_SIGNALS)
        sigaction(signal_number, &action, nullptr);
}

bool crash_filter_active_get()
{
    return g_filter_active != 0;
}

// Joins the three parts with spaces for the report's Product line, cut at 511 characters. The line
// is built aside and then copied, so the arguments may be null.
void crash_report_product_set(const char* name, const char* version, const char* edition)
{
    char line[TEXT_BYTES];
    ReportWriter out(line, sizeof line);
    out.text(name);
    out.text(" ");
    out.text(version);
    out.text(" ");
    out.text(edition);
    text_copy(g_product, line);
}

namespace {

constexpr size_t HELPER_ARGUMENT_LIMIT = 32;

// Prepared outside the signal handler: the helper's argument vector with a free slot for the report's
// path, its environment, and the start of the report file's name. Reports go to the user's private
// runtime folder (only the user can create names there) under a name with a random part drawn at
// start-up, so no other user can take or foresee it; the helper is told that folder as its TMPDIR, the
// folder it takes report files from.
std::vector<std::string> g_helper_arguments;
// Two places beyond the limit: one for the report's path, filled in at the crash, and one for the
// null that ends the vector.
char* g_helper_argv[HELPER_ARGUMENT_LIMIT + 2] {};
size_t g_helper_count = 0;
std::vector<std::string> g_helper_environment;
std::vector<char*> g_helper_envp;
char g_report_prefix[TEXT_BYTES];
char g_report_path[TEXT_BYTES + 64];
// Static, so that building the report takes neither heap memory nor room on the alternate stack.
char g_helper_report[CRASH_REPORT_CAPACITY];

// "<folder>/cv-crash-<random>-<pid>-<n>.txt", created new; -1 when no name is free or there is no folder.
int report_file_create()
{
    if (!g_report_prefix[0])
        return -1;
    // The counter steps past names that are taken: after "...-812-0.txt" comes "...-812-1.txt".
    // O_EXCL makes the check and the creation one step. An error other than EEXIST would repeat
    // for the next name too, so it ends the search.
    for (uint64_t attempt = 0; attempt < 100; ++attempt) {
        ReportWriter path(g_report_path, sizeof g_report_path);
        path.text(g_report_prefix);
        path.decimal(uint64_t(getpid()));
        path.text("-");
        path.decimal(attempt);
        path.text(".txt");
        const int file = open(g_report_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

// write may take only part of the bytes or be interrupted, so it goes on from where it stopped. It
// gives up silently on a real error, as the crash path has nobody to tell.
void write_all(int file, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(file, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= size_t(n);
    }
}

} // namespace

// Prepares all that crash_report_helper_run needs, so that nothing is allocated at the crash. The
// first argument must be the program's path, as execve does not search PATH; arguments beyond the
// limit of 32 are dropped.
void crash_report_helper_set(const std::vector<std::string>& arguments)
{
    g_helper_count = 0;
    g_helper_arguments.assign(
        arguments.begin(), arguments.begin() + std::min(arguments.size(), HELPER_ARGUMENT_LIMIT));
    // The vector is complete before its pointers are taken and must not change afterwards, since
    // growth could move the strings and leave the pointers dangling. The environment below follows
    // the same rule.
    for (std::string& argument : g_helper_arguments)
        g_helper_argv[g_helper_count++] = argument.data();
    g_helper_argv[g_helper_count] = nullptr;
    g_helper_argv[g_helper_count + 1] = nullptr;
    // An empty prefix means that no report file can be made. It stays empty without a folder or
    // random bytes, or when the path is too long, and the report then goes to standard error.
    g_report_prefix[0] = 0;
    const std::string folder = os::private_runtime_folder();
    uint64_t token = 0;
    if (!folder.empty() && getrandom(&token, sizeof token, 0) == ssize_t(sizeof token)) {
        char hex[17];
        // Takes 4 bits at a time from the top, with shifts from 60 down to 0, so the token always
        // fills 16 digits.
        for (int i = 0; i < 16; ++i)
            hex[i] = "0123456789abcdef"[(token >> (60 - 4 * i)) & 15];
        hex[16] = 0;
        const std::string prefix = folder + "/cv-crash-" + hex + "-";
        if (prefix.size() < sizeof g_report_prefix)
            text_copy(g_report_prefix, prefix.c_str());
    }
    g_helper_environment.clear();
    for (char** entry = environ; *entry; ++entry) {
        // The inherited TMPDIR is left out so that the entry added below is the only one; with
        // two, it would depend on the reader which one counts.
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0)
            g_helper_environment.emplace_back(*entry);
    }
    if (!folder.empty())
        g_helper_environment.push_back("TMPDIR=" + folder);
    g_helper_envp.clear();
    for (std::string& entry : g_helper_environment)
        g_helper_envp.push_back(entry.data());
    g_helper_envp.push_back(nullptr);
}

// Without a helper or a report file the text goes to standard error. The result is 1 on all paths,
// whether or not the helper ran.
int crash_report_helper_run(FaultRecord* record)
{
    const size_t length = crash_report_build(*record, g_helper_report, sizeof g_helper_report);
    int file = -1;
    if (g_helper_count == 0 || (file = report_file_create()) < 0) {
        write_all(STDERR_FILENO, g_helper_report, length);
        return 1;
    }
    write_all(file, g_helper_report, length);
    close(file);
    g_helper_argv[g_helper_count] = g_report_path;
    // vfork copies no page tables and runs no fork handlers, which suits a damaged process. The
    // child borrows the parent's memory and stack until execve or _exit, so it must do nothing
    // else; _exit also skips the exit handlers and stream flushing that belong to the parent.
    const pid_t child = vfork();
    if (child == 0) {
        execve(g_helper_argv[0], g_helper_argv, g_helper_envp.data());
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        // Waiting keeps the crashed process alive until the helper is done; only an interruption
        // by a signal repeats the wait.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    } else {
        write_all(STDERR_FILENO, g_helper_report, length);
    }
    return 1;
}

// Gives null for an unknown code, which the report writes as nothing. The end marker is tested
// first, so the code 0xFFFFFFFF is unknown too.
const char* exception_name_get(uint32_t code)
{
    for (const ExceptionName& entry : EXCEPTION_NAMES) {
        if (entry.code == 0xFFFFFFFF)
            break;
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

// Writes the whole report into the buffer and gives its length without the terminator; a report
// that does not fit is cut at the end. A record with FATAL_ERROR_CODE carries a message in place
// of a fault, so the code, address and register parts are left out for it.
size_t crash_report_build(const FaultRecord& record, char* buffer, size_t capacity)
{
    // Covers a report made before the filter was installed. Inside the handler the gathering is
    // skipped, as it allocates, and the texts then stay empty.
    if (!g_texts_ready && !g_filter_active)
        texts_gather();
    ReportWriter out(buffer, capacity);
    static ModuleTable modules; // static: too large for the alternate stack
    modules_read(modules);
    const bool fatal = record.code == FATAL_ERROR_CODE;

    out.text(fatal ? "Fatal error: " : "Exception: ");
    out.text(fatal ? record.message : exception_name_get(record.code));
    out.text("\r\n\r\nProduct: ");
    out.text(g_product);
    out.text("\r\n");
    if (!fatal) {
        out.text("Exception code: ");
        out.hex(record.code, 8);
        out.text("\r\nAddress: ");
        out.hex(record.address, 16);
        out.text("\r\n");
        for (size_t i = 0; i < modules.count; ++i) {
            const ModuleEntry& module = modules.entries[i];
            if (record.address >= module.base && record.address - module.base < module.size) {
                out.text("Module: ");
                out.text(file_name_of(module.path));
                out.text("\r\n");
            }
        }
        if (record.code == EXCEPTION_ACCESS_VIOLATION) {
            out.text("Read/write: ");
            out.text(record.write_access ? "write" : "read");
            out.text("\r\nMemory address: ");
            out.hex(record.memory_address, 16);
            out.text("\r\n");
        }
    }
    out.text("Thread ID: ");
    out.decimal(current_thread_id_get());
    out.text("  Main Thread: ");
    out.decimal(g_main_thread);
    out.text("\r\n");
    uint64_t age = 0;
    uint64_t kernel_ms = 0;
    uint64_t user_ms = 0;
    // If /proc cannot be read, the whole line is left out and no zero times are shown.
    if (process_times_read(age, kernel_ms, user_ms)) {
        char duration[64];
        out.text("Process/kernel/user time: ");
        out.text(duration_text(duration, int64_t(age), 0));
        out.text(" / ");
        milliseconds_write(out, kernel_ms);
        out.text(" / ");
        milliseconds_write(out, user_ms);
        out.text("\r\n");
    }
    out.text("OS: ");
    out.text(g_os);
    out.text("\r\nIE: \r\n"); // no such browser here: the label stays with nothing after it
    out.text("Language: ");
    out.text(g_language);
    out.text("\r\nLocale: 0x");
    out.hex_short(USER_LOCALE_ID);
    out.text("  Codepage: ");
    out.decimal(uint64_t(g_code_page));
    out.text("\r\n");
    // When the error is itself an out-of-memory message, the note about an earlier one would say
    // nothing new, so it is dropped.
    const bool out_of_memory = fatal && record.message && std::strstr(record.message, "Out Of Memory");
    if (memory_low_flag_get() && !out_of_memory)
        out.text("A previous out-of-memory condition occurred.\r\n");
    if (!fatal) {
        out.text("\r\nCPU Registers:\r\nFlags: ");
        out.hex(record.registers[FLAGS_REGISTER], 8);
        for (int i = 0; i < CRASH_REGISTER_COUNT; ++i) {
            // Index 17 has no label because the flags were already printed above.
            if (!REGISTER_LABELS[i])
                continue;
            out.text(REGISTER_LABELS[i]);
            if (i >= SEGMENT_FIRST)
                out.hex(record.registers[i], 4);
            else
                out.hex(record.registers[i], 16);
        }
    }
    if (modules.count > 0) {
        out.text("\r\n\r\nModules:\r\n");
        for (size_t i = 0; i < modules.count; ++i) {
            const ModuleEntry& module = modules.entries[i];
            out.hex(module.base, 16);
            out.text(" ");
            // The last address that belongs to the module: base 0x1000 with size 0x2000 gives
            // 0x2FFF.
            out.hex(module.base + module.size - 1, 16);
            out.text(" ");
            out.text(module.path);
            out.text("\r\n");
        }
    }
    out.text("\r\nCall Stack:\r\n");
    call_stack_write(out, record, modules);
    return out.length();
}

// Builds in a static buffer and then writes at the stream's position, so the text is cut at
// CRASH_REPORT_CAPACITY like the helper's.
void crash_report_build(const FaultRecord& record, MemoryStream& stream)
{
    static char buffer[CRASH_REPORT_CAPACITY];
    const size_t length = crash_report_build(record, buffer, sizeof buffer);
    // Whatever lay behind the position goes; the report then follows what lies before it.
    stream.truncate();
    (void)stream.write(buffer, int32_t(length));
}

// Turns the trap for one class of floating-point error on or off for the calling thread. An
// unknown code gives false and changes nothing. Two codes share the invalid class, so disabling
// either one disables both.
bool fpu_exception_set(uint32_t status_code, bool enable)
{
    int flag = 0;
    switch (status_code) {
    case 0xC000008D: // denormal operand: no class of its own here, it raises the invalid class
    case 0xC0000090:
        flag = FE_INVALID;
        break;
    case 0xC000008E:
        flag = FE_DIVBYZERO;
        break;
    case 0xC000008F:
        flag = FE_INEXACT;
        break;
    case 0xC0000091:
        flag = FE_OVERFLOW;
        break;
    case 0xC0000093:
        flag = FE_UNDERFLOW;
        break;
    default:
        return false;
    }
    // Old status flags go first: the x87 unit traps at its next instruction if a flag is already
    // set when its exception is enabled, and that would blame a much earlier operation.
    feclearexcept(FE_ALL_EXCEPT);
    if (enable)
        feenableexcept(flag);
    else
        fedisableexcept(flag);
    return true;
}

// Replaces the list with the loaded modules in address order and gives false when there are none.
// The paths become Strings, so callers do not handle the linker's own pointers.
bool module_list_get(std::vector<ModuleInfo>& list)
{
    list.clear();
    static ModuleTable modules;
    // Needed for the program path, which stands in for the main program's empty name in
    // module_found.
    if (!g_texts_ready)
        texts_gather();
    modules_read(modules);
    for (size_t i = 0; i < modules.count; ++i) {
        ModuleInfo info;
        info.path = String(modules.entries[i].path);
        info.name = String(file_name_of(modules.entries[i].path));
        info.base = modules.entries[i].base;
        info.size = modules.entries[i].size;
        list.push_back(info);
    }
    return !list.empty();
}
