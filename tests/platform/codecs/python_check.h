#pragma once

// Runs a short Python 3 script over bytes and gives back what it printed to standard output, so the
// codec tests can check our encodings against Python's own base64, quopri, csv and xml modules.
// The script reads its input from the file named by sys.argv[1] and writes bytes to sys.stdout.buffer.

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

inline std::string python_run(const std::string& script, const std::string& input)
{
    char input_name[] = "/tmp/tembrola-py-in.XXXXXX";
    char script_name[] = "/tmp/tembrola-py-script.XXXXXX";
    const int input_fd = mkstemp(input_name);
    const int script_fd = mkstemp(script_name);
    EXPECT_GE(input_fd, 0);
    EXPECT_GE(script_fd, 0);
    EXPECT_EQ(write(input_fd, input.data(), input.size()), ssize_t(input.size()));
    EXPECT_EQ(write(script_fd, script.data(), script.size()), ssize_t(script.size()));
    close(input_fd);
    close(script_fd);
    const std::string command = std::string("python3 ") + script_name + " " + input_name;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0)
            output.append(block, n);
        EXPECT_EQ(pclose(pipe), 0) << "python3 failed on:\n" << script;
    } else {
        ADD_FAILURE() << "python3 could not be started";
    }
    unlink(input_name);
    unlink(script_name);
    return output;
}
