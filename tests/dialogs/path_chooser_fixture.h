/*
 * Lets a test use a control that asks for a file or folder without a real chooser appearing. SetUp
 * puts FakeChooser::run in place of the chooser runner; the test sets the output and exit code,
 * works the control, then reads the recorded arguments. The fake's state is static and outlives a
 * test, so SetUp clears it each time, and TearDown puts the former runner back.
 */
#pragma once
// A headless window with the file and folder chooser replaced by a fake that records the arguments of
// its last run and answers what the test set; path texts between UTF-8 std::string and UTF-16.

#include "framework/controls/editbox/editbox.h"
#include "framework/controls/window.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/path.h"
#include "framework/window/menu.h"
#include "tests/controls/controls_fixture.h"
#include "tests/drawing/text_box_test_support.h"
#include "tests/platform/platform_test_folder.h"

#include <memory>
#include <string>
#include <vector>

inline std::string path_test_narrow(const String& wide)
{
    String out;
    wide_to_path(wide, out, PATH_CODE_PAGE_MARKED);
    // The marked conversion may put '|' before the text; it is dropped here, so "|/a" and "/a"
    // both give "/a".
    return out.data()[0] == '|' ? std::string(out.data() + 1) : std::string(out.data());
}

inline String path_test_wide(const std::string& text)
{
    String out;
    path_to_wide(String(("|" + text).c_str()), out, 0);
    return out;
}

// The texts of the options a control adds to its context menu.
inline std::vector<std::string> menu_texts_of(Control& control)
{
    Menu menu;
    control.context_menu_options(menu, Point { 0, 0 }, 0);
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.count(); ++i)
        out.emplace_back(menu.option_get(i)->text_get().data());
    return out;
}

struct FakeChooser {
    static inline std::vector<std::string> arguments;
    static inline std::string output;
    static inline int32_t exit_code = 0;
    static inline int32_t runs = 0;
    static bool run(const std::vector<std::string>& args, std::string& out, int32_t& code)
    {
        arguments = args;
        out = output;
        code = exit_code;
        ++runs;
        // True on each run, so a test varies only the output and the exit code.
        return true;
    }
    // The value of "--name=value", "<none>" when absent.
    static std::string option(const char* name)
    {
        // The '=' belongs to the prefix, so "--file" does not match "--filename=x". The first
        // match wins.
        const std::string prefix = std::string(name) + "=";
        for (const std::string& a : arguments)
            if (a.rfind(prefix, 0) == 0)
                return a.substr(prefix.size());
        return "<none>";
    }
};

template <typename OwnerWindow> class PathChooserTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        window = std::make_unique<OwnerWindow>();
        FakeChooser::arguments.clear();
        FakeChooser::output.clear();
        FakeChooser::exit_code = 0;
        FakeChooser::runs = 0;
        previous = chooser_runner_set(&FakeChooser::run);
    }
    void TearDown() override
    {
        chooser_runner_set(previous);
        // The window goes while the framework set up by the base class still stands.
        window.reset();
        FrameworkTest::TearDown();
    }
    void attach(EditboxControl& control)
    {
        control.window_set(window.get());
        control.shown_set(true);
        // The control keeps using the fixture's canvas, so it must not be drawn or laid out after
        // the fixture is gone. Canvas and font are set before layout.
        control.text_box.canvas_set(&fonts.canvas);
        control.text_box.font_set(FontSpec(String("Fake"), 11, 0));
        control.rect_set(Rect(0, 0, 299, 99));
        control.layout();
    }
    static std::string text_of(EditboxControl& box)
    {
        String wide;
        box.text_wide_get(wide);
        return path_test_narrow(wide);
    }

    drawing_test::FakeFonts fonts;
    std::unique_ptr<OwnerWindow> window;
    TestFolder folder;
    ChooserRunner previous = nullptr;
};
