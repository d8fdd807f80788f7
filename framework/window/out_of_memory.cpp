// The window layer's out-of-memory handler.

#include "framework/window/out_of_memory.h"

#include "framework/core/memory.h"
#include "framework/platform/crash_report.h"

#include <cstdio>
#include <new>
#include <unistd.h>

int out_of_memory_handler(size_t size)
{
    if (memory_release_all())
        return 1;
    // Static: nothing more is allocated on the way out, and the report's walk of the stack starts here.
    static char message[2048];
    const char* advice = memory_advice_get();
    std::snprintf(message, sizeof message, "%s.\r\nAdvice: %s\r\nRequested size = %zu (0x%08zX)",
        "Out Of Memory", advice ? advice : "", size, size);
    static FaultRecord record;
    record = FaultRecord();
    record.code = FATAL_ERROR_CODE;
    record.message = message;
    crash_report_helper_run(&record);
    crash_filter_install(nullptr);
    memory_new_handler_set(nullptr);
    std::set_new_handler(nullptr);
    _exit(1);
}

void out_of_memory_handler_install()
{
    memory_out_handler_install(); // operator new's handler, which passes the failure on
    memory_new_handler_set(out_of_memory_handler);
}
