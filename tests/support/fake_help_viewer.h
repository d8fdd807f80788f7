#pragma once
// A stand-in help viewer for tests: a script named YHELP.EXE, put first on the search path, writes its
// working folder and its arguments, each ended by a zero byte, into a pipe that report() reads (the
// read waits until the viewer has written).

#include "framework/window/help_launch.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class FakeHelpViewer {
public:
    // Call from SetUp (the asserts end it early on failure).
    void start()
    {
        char pattern[] = "/tmp/help-viewer.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fifo = folder + "/arguments";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string viewer = folder + "/YHELP.EXE";
        {
            std::ofstream script(viewer);
            script << "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > '" << fifo << "'\n";
        }
        ASSERT_EQ(chmod(viewer.c_str(), 0700), 0);
        const char* path = std::getenv("PATH");
        old_path = path ? path : "";
        setenv("PATH", (folder + ":" + old_path).c_str(), 1);
        help_viewer_builtin_set(false);
    }
    void stop()
    {
        if (folder.empty())
            return;
        setenv("PATH", old_path.c_str(), 1);
        std::filesystem::remove_all(folder);
        folder.clear();
    }
    // The viewer's working folder, then its arguments.
    std::vector<std::string> report()
    {
        const int fd = open(fifo.c_str(), O_RDONLY);
        std::string bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
        close(fd);
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            parts.push_back(bytes.substr(start, end - start));
        return parts;
    }

private:
    std::string folder;
    std::string fifo;
    std::string old_path;
};
