// Arbitrary UTF-16 text as a command line, an environment text and an os-release file: the split, the
// program removal, the %NAME% expansion and the name reading may meet anything a user or a stored
// setting holds. Nothing may crash; the split and the removal must agree on
// whether there is a program.
#include "framework/platform/environment.h"
#include "framework/platform/os_version.h"
#include "framework/platform/process.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    String text;
    text.assign_wide(reinterpret_cast<const char16_t*>(data), int32_t(size / 2));

    Deque<String> arguments;
    command_line_split_wide(text, arguments);
    String line = text;
    String program;
    command_line_program_remove(program, line);
    // Both find a program exactly when the text holds more than white space.
    if (program.is_empty() != (arguments.count() == 0))
        std::abort();

    String expanded = text;
    (void)environment_expand_wide(expanded);

    String narrow;
    narrow.assign_bytes(data, int32_t(size));
    (void)os_release_name_parse(narrow.data());
    return 0;
}
