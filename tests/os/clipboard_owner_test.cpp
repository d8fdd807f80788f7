// The owner check of the clipboard without a display: nothing answers when the window system is not
// running; the headless clipboard, which lives in this process, always does. (The X11 case, an owner
// that takes the selection and never answers, is tested with the drawing layer's clipboard.)

#include "framework/os/window/clipboard.h"
#include "framework/os/window/window_system.h"

#include <gtest/gtest.h>

namespace clipboard_owner_test {

using namespace os;

TEST(ClipboardOwner, TheHeadlessClipboardAlwaysAnswers)
{
    EXPECT_FALSE(clipboard_owner_answers(150));
    ASSERT_TRUE(window_system_start(BackendKind::Headless));
    EXPECT_TRUE(clipboard_owner_answers(150));
    ASSERT_TRUE(clipboard_text_set(u"held"));
    EXPECT_TRUE(clipboard_owner_answers(0));
    EXPECT_FALSE(clipboard_owner_answers(-1));
    window_system_stop();
}

} // namespace clipboard_owner_test
