// The program's start loads only what it needs: started for its version, or with nothing to do
// and no display, it loads none of the libraries that its features bind at their first use (the window
// system's, drawing's, text's, sound's and the audio tools'). The loader's own report of the libraries
// it starts (LD_DEBUG=files) is read. (What a job that does its work loads: the headless job journey.)

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>

namespace lazy_start_test {

struct StartRun {
    int exit_code = -1;
    std::set<std::string> libraries; // file names, without their folders
};

// The program run through the shell without DISPLAY, its loader's report read from its error stream.
StartRun start_run(const std::string& arguments)
{
    const std::string command = std::string("env -u DISPLAY LD_DEBUG=files '") + TEMBROLA_PROGRAM + "' "
        + arguments + " 2>&1 >/dev/null";
    StartRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char line[4096];
    const std::string marker = "calling init: ";
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const size_t at = text.find(marker);
        if (at == std::string::npos)
            continue;
        std::string path = text.substr(at + marker.size());
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        result.libraries.insert(path.substr(path.rfind('/') + 1));
    }
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const char* const BOUND_AT_FIRST_USE[]
    = { "libX11.so.6", "libXext.so.6", "libXtst.so.6", "libXrandr.so.2", "libXfixes.so.3",
          "libxkbcommon.so.0", "libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6",
          "libharfbuzz.so.0", "libasound.so.2", "libicuuc.so.72", "libpcre2-8.so.0", "libpcre2-16.so.0",
          "libz.so.1", "libidn2.so.0", "libminizip.so.1", "libFLAC.so.12", "libtag.so.1", "libmp3lame.so.0" };

TEST(LazyStart, StartsThatDoNothingLoadNoneOfTheFeaturesLibraries)
{
    const struct {
        const char* arguments;
        int exit_code;
    } cases[] = { { "--version", 0 }, { "", 1 } };
    for (const auto& start : cases) {
        const StartRun result = start_run(start.arguments);
        EXPECT_EQ(result.exit_code, start.exit_code) << start.arguments;
        ASSERT_TRUE(result.libraries.count("libc.so.6")) << "no loader report for: " << start.arguments;
        for (const char* library : BOUND_AT_FIRST_USE)
            EXPECT_FALSE(result.libraries.count(library)) << library << " loaded by: " << start.arguments;
    }
}

TEST(LazyStart, AJobThatFailsLoadsNoAudioTools)
{
    // A job without a display starts the window-less window system and the framework before it finds
    // that its project is missing; the audio tools are not among what it loads.
    const StartRun result = start_run("-g -c /nonexistent/lazy-start.qvp");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_FALSE(result.libraries.count("libtag.so.1"));
    EXPECT_FALSE(result.libraries.count("libmp3lame.so.0"));
}

} // namespace lazy_start_test
