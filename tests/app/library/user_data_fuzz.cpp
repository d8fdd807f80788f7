// Any bytes as the per-user data file "tembrola.dat" read at start-up (the framework's global keys and
// the user settings), in a home folder of the target's own: a script of keys
// (tests/support/fuzz_record_script.h), or after a line "RAW" the file's own bytes.
//
// Whatever the file holds, it loads without a crash; and what a load made of it must be kept: written
// and loaded again, then written once more, the two written files are the same.
#include "app/library/tembrola_project.h"
#include "tests/app/library/library_fuzz_home.h"
#include "tests/support/fuzz_record_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string file_read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    library_fuzz_start();
    std::string path;
    {
        TembrolaProject app;
        const String narrow = app.global_data_path(); // plain ASCII in the target's home
        path.assign(narrow.data(), size_t(narrow.length()));
    }
    if (path.compare(0, fuzz_home().size(), fuzz_home()) != 0)
        std::abort(); // never the user's own file
    std::string first;
    {
        TembrolaProject app;
        std::remove(path.c_str());
        const size_t slash = path.rfind('/');
        fuzz_home_write(path.substr(fuzz_home().size() + 1, slash - fuzz_home().size() - 1) + "/.keep", "");
        if (!fuzz_record::record_file_write(path, data, size))
            return 0;
        if (!app.global_data_exchange(true, 0) || !app.global_data_exchange(false, 0))
            std::abort();
        first = file_read(path);
    }
    {
        TembrolaProject app;
        if (!app.global_data_exchange(true, 0) || !app.global_data_exchange(false, 0))
            std::abort();
        if (file_read(path) != first)
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
