// The clipboard between two of our processes on the X server: a child takes the clipboard with text,
// a file list and a bitmap and serves it; this process reads each through the drawing layer.

#include "framework/desktop/clipboard.h"
#include "framework/os/window/drop.h"
#include "framework/os/window/window_system.h"
#include "tests/drawing/clipboard_owner_support.h"
#include "tests/os/gdi_test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clipboard_x11_test {

namespace {

    using namespace wnd;

    std::string dib_2x2()
    {
        return os::test::packed_dib_32(2, 2, { 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF102030u });
    }

    // The child: owns the clipboard with the items and answers requests until told to stop.
    [[noreturn]] void serve(int ready_fd, int quit_fd, const std::vector<os::ClipboardItem>& items)
    {
        bool ok = os::window_system_start(os::BackendKind::X11) && os::clipboard_set(items);
        const char flag = ok ? 'R' : 'F';
        if (write(ready_fd, &flag, 1) != 1)
            _exit(2);
        clipboard_test::serve_until_told(quit_fd);
    }

    // A child process that takes the clipboard: `body` (ready_fd, quit_fd) runs in the child, writes 'R' to
    // ready_fd once it owns the clipboard and ends when quit_fd has something to read. Stopped, if still
    // running, when the test ends, passed or not.
    class OwnerChild {
    public:
        OwnerChild() = default;
        OwnerChild(const OwnerChild&) = delete;
        OwnerChild& operator=(const OwnerChild&) = delete;
        ~OwnerChild()
        {
            if (m_pid > 0)
                stop();
            for (int fd : { m_ready[0], m_ready[1], m_quit[0], m_quit[1] })
                if (fd >= 0)
                    close(fd);
        }

        template <typename Body> testing::AssertionResult start(Body body)
        {
            if (pipe(m_ready) != 0 || pipe(m_quit) != 0)
                return testing::AssertionFailure() << "no pipes";
            m_pid = fork();
            if (m_pid < 0)
                return testing::AssertionFailure() << "no child process";
            if (m_pid == 0) {
                body(m_ready[1], m_quit[0]);
                _exit(4);
            }
            char flag = 0;
            if (read(m_ready[0], &flag, 1) != 1 || flag != 'R')
                return testing::AssertionFailure() << "the child did not take the clipboard";
            return testing::AssertionSuccess();
        }

        // Tells the child to end and waits for it; true when it ended well.
        bool stop()
        {
            const char q = 'Q';
            const bool told = write(m_quit[1], &q, 1) == 1;
            int status = 0;
            const bool waited = waitpid(m_pid, &status, 0) == m_pid;
            m_pid = -1;
            return told && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }

    private:
        int m_ready[2] = { -1, -1 };
        int m_quit[2] = { -1, -1 };
        pid_t m_pid = -1;
    };

    std::vector<os::ClipboardItem> text_files_and_bitmap()
    {
        const std::u16string text = u"Gr\u00fc\u00dfe";
        std::string text_bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
        return { { CLIPBOARD_UNICODETEXT, text_bytes },
            { CLIPBOARD_HDROP, os::file_list_to_drop_files({ u"/music/a b.flac", u"/music/c.mp3" }) },
            { CLIPBOARD_DIB, dib_2x2() } };
    }

    TEST(ClipboardTwoProcesses, TextFilesAndBitmapsCrossOver)
    {
        OwnerChild owner;
        ASSERT_TRUE(owner.start(
            [&](int ready_fd, int quit_fd) { serve(ready_fd, quit_fd, text_files_and_bitmap()); }));
        ASSERT_TRUE(os::window_system_start(os::BackendKind::X11));

        EXPECT_TRUE(clipboard_format_available(CLIPBOARD_UNICODETEXT));
        String text;
        clipboard_unicode_text_get(text);
        EXPECT_EQ(std::u16string(text.data_wide(), size_t(text.length_wide())), u"Gr\u00fc\u00dfe");

        Deque<String> files;
        ASSERT_TRUE(clipboard_files_get(files, 0x2));
        ASSERT_EQ(files.count(), 2);
        EXPECT_EQ(
            std::u16string(files.at(0)->data_wide(), size_t(files.at(0)->length_wide())), u"/music/a b.flac");

        String dib;
        ASSERT_TRUE(clipboard_dib_get(dib));
        EXPECT_TRUE(packed_dib_is_sane(dib.data(), dib.length()));
        EXPECT_GE(dib.length(), 56);

        os::window_system_stop();
        EXPECT_TRUE(owner.stop());
    }

    // The bytes of the largest request the X server takes.
    long max_request_bytes()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return 0;
        const long words = std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display));
        XCloseDisplay(display);
        return words * 4;
    }

    // A bitmap larger than one request goes across in increments, every byte in its place.
    TEST(ClipboardTwoProcesses, ABitmapLargerThanOneRequestCrossesOverInIncrements)
    {
        const long request_bytes = max_request_bytes();
        ASSERT_GT(request_bytes, 0);
        const int32_t width = 1024;
        const int32_t height = int32_t(request_bytes / (width * 4)) + 64;
        std::string big = os::test::packed_dib_32(width, height, {});
        big.resize(big.size() + size_t(width) * size_t(height) * 4);
        uint32_t seed = 7;
        for (size_t i = 40; i < big.size(); i += 4) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t pixel = 0xFF000000u | (seed >> 8);
            std::memcpy(&big[i], &pixel, 4);
        }
        ASSERT_GT(long(big.size()), request_bytes);

        OwnerChild owner;
        ASSERT_TRUE(owner.start([&](int ready_fd, int quit_fd) {
            serve(ready_fd, quit_fd, { { CLIPBOARD_DIB, big } });
        }));
        ASSERT_TRUE(os::window_system_start(os::BackendKind::X11));

        // Twice: the owner's first transfer leaves nothing behind that spoils the second.
        for (int round = 0; round < 2; ++round) {
            String dib;
            ASSERT_TRUE(clipboard_dib_get(dib)) << "round " << round;
            ASSERT_EQ(size_t(dib.length()), big.size());
            EXPECT_EQ(std::memcmp(dib.data(), big.data(), big.size()), 0);
        }

        os::window_system_stop();
        EXPECT_TRUE(owner.stop());
    }

    // A program that takes the clipboard and then never answers: operations give up instead of hanging.
    TEST(ClipboardTwoProcesses, AnOwnerThatDoesNotAnswerIsGivenUpOn)
    {
        OwnerChild owner;
        ASSERT_TRUE(owner.start([](int ready_fd, int quit_fd) {
            Display* display = XOpenDisplay(nullptr);
            char flag = 'F';
            if (display != nullptr) {
                const Window window
                    = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
                XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
                XSync(display, False);
                flag = 'R';
            }
            if (write(ready_fd, &flag, 1) != 1)
                _exit(2);
            char q = 0;
            if (read(quit_fd, &q, 1) != 1) // holds the selection, reads no event
                _exit(3);
            _exit(0);
        }));
        ASSERT_TRUE(os::window_system_start(os::BackendKind::X11));
        EXPECT_FALSE(clipboard_open());
        String text("left alone");
        EXPECT_FALSE(clipboard_get(text, CLIPBOARD_UNICODETEXT));
        EXPECT_TRUE(text.is_empty());
        // Taking the clipboard over needs no answer from the old owner.
        ASSERT_TRUE(os::clipboard_set({ { CLIPBOARD_TEXT, std::string("ours", 5) } }));
        EXPECT_TRUE(clipboard_open());
        clipboard_close();
        clipboard_text_get(text);
        EXPECT_STREQ(text.data(), "ours");
        os::window_system_stop();
        EXPECT_TRUE(owner.stop());
    }

} // namespace

} // namespace clipboard_x11_test
