/*
 * Gives the mail tests text comparison by length and a Python interpreter as an independent reader
 * of what the code under test wrote.
 */
#pragma once

#include "framework/core/string.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline std::string text_of(const String& s)
{
    return std::string(s.data(), size_t(s.length()));
}

// Takes the text by its wide length, so zero characters inside it are kept.
inline std::u16string wide_text_of(const String& s)
{
    return std::u16string(s.data_wide(), size_t(s.length_wide()));
}

// Runs a Python program with the given input on its standard input; its standard output, or
// "EXIT <code>" after it when the program failed.
inline std::string python_run(const std::string& program, const std::string& input)
{
    char script[] = "/tmp/tembrola_mail_XXXXXX";
    const int fd = mkstemp(script);
    if (fd < 0)
        return "EXIT mkstemp";
    // The import is put in front, so programs can use sys without naming it.
    const std::string full = "import sys\n" + program;
    (void)!write(fd, full.data(), full.size());
    close(fd);
    char data[] = "/tmp/tembrola_mail_in_XXXXXX";
    const int data_fd = mkstemp(data);
    (void)!write(data_fd, input.data(), input.size());
    close(data_fd);
    // Input comes from a file because a pipe opened by popen for reading carries only the output.
    const std::string command = std::string("/usr/bin/python3 ") + script + " < " + data;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n = 0;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // This is the wait status, not the bare exit code: a program that exits with 1 gives "EXIT
    // 256".
    const int status = pipe ? pclose(pipe) : -1;
    unlink(script);
    unlink(data);
    if (status != 0)
        output += "EXIT " + std::to_string(status);
    return output;
}
