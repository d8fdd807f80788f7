// Window classes and the window procedure: creation and destruction messages go to the default
// procedure, and stale handles and freed objects are never touched.

#include "framework/window/window_class.h"
#include "tests/window/window_fixture.h"

#include <algorithm>
#include <memory>

namespace window_class_test {

namespace {

    int g_other_calls = 0;
    // Passes each message on to the default procedure, so a class registered with it behaves like
    // a plain window. The tests use its address to tell which of two registrations of one name was
    // kept.
    os::LResult counting_procedure(os::WindowHandle w, uint32_t m, os::WParam wp, os::LParam lp)
    {
        ++g_other_calls;
        return os::default_window_procedure(w, m, wp, lp);
    }

} // namespace

using WindowClassTest = FrameworkTest;
using WindowProcedureTest = FrameworkTest;

TEST_F(WindowClassTest, RegisteringAnExistingNameChangesNothing)
{
    // The first call takes the name; the second finds it taken and returns false. Procedure and
    // style differ between the two, so a second call that overwrote the first would show in the
    // lookup below.
    EXPECT_TRUE(window_class_register(counting_procedure, "Test Class", {}, CLASS_STYLE_DEFAULT));
    EXPECT_FALSE(window_class_register(window_procedure, "Test Class", {}, CLASS_STYLE_POPUP));
    std::optional<os::WindowClass> found = os::window_class_find(u"Test Class");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->procedure, counting_procedure);
    EXPECT_EQ(found->style, 0x23u);
    EXPECT_FALSE(found->unicode);
    // The framework's own class exists by the time the test body runs, so registering it again is
    // refused too.
    EXPECT_FALSE(
        window_class_register_wide(window_procedure, FRAMEWORK_WINDOW_CLASS, {}, CLASS_STYLE_DEFAULT));
    EXPECT_TRUE(os::window_class_find(u"Corvane Window/W")->unicode);
}

TEST_F(WindowClassTest, AClassThatCannotBeRegisteredEndsTheProgram)
{
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
    // run. The null procedure leads to system error 87, and the text after the colon is left open
    // because the pattern may match a part of the error output.
    EXPECT_EXIT(window_class_register(nullptr, "Broken Class", {}, CLASS_STYLE_DEFAULT),
        ::testing::ExitedWithCode(1), "Failed to register window class 'Broken Class', code 87: ");
}

TEST_F(WindowProcedureTest, MessagesOfCreationReachTheDefaultProcedure)
{
    RecordingWindow window;
    // message_other() logs a message as "other " and its number, so a count of 0 below means the
    // message did not come to the object.
    ASSERT_TRUE(window.open());
    // WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE and the first WM_SIZE came before the object was tied.
    for (uint32_t message : { os::WM_NCCREATE, os::WM_CREATE, os::WM_NCCALCSIZE, os::WM_GETMINMAXINFO })
        EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "other " + std::to_string(message)), 0)
            << message;
    EXPECT_EQ(window_from_handle(window.handle_get()), &window);
    EXPECT_TRUE(window.is_unicode());
}

TEST_F(WindowProcedureTest, AfterDestructionNothingReachesTheObject)
{
    auto window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window->open());
    os::WindowHandle handle = window->handle_get();
    // Kept as a mere value: is_valid() has to answer without reading the object, which is freed on
    // the next line.
    const WindowBase* address = window.get();
    window.reset();
    EXPECT_FALSE(WindowBase::is_valid(address));
    EXPECT_FALSE(os::window_is_valid(handle));
    EXPECT_EQ(window_from_handle(handle), nullptr);
    EXPECT_EQ(os::message_send(handle, os::WM_COMMAND, 5, 0), 0);
}

TEST_F(WindowProcedureTest, AHandleWhoseUserDataNamesAFreedObjectGetsTheDefault)
{
    auto window = std::make_unique<RecordingWindow>();
    ASSERT_TRUE(window->open());
    auto stale = reinterpret_cast<std::intptr_t>(window.get());
    window.reset();
    // A raw window of the framework class whose user data points to the freed object.
    os::WindowCreate create;
    // The framework's class name puts the framework's procedure behind this window, although no
    // C++ object belongs to it.
    create.class_name = u"Corvane Window/W";
    create.style = os::WS_POPUP;
    create.size = { 10, 10 };
    os::WindowHandle raw = os::window_create(create);
    ASSERT_FALSE(os::is_null(raw));
    // The user data is not null here, so a null test would not be enough: the address has to be
    // recognised as freed before anything is read through it.
    os::window_long_set(raw, os::GWL_USERDATA, stale);
    EXPECT_EQ(window_from_handle(raw), nullptr);
    EXPECT_EQ(os::message_send(raw, os::WM_ERASEBKGND, 0, 0),
        os::default_window_procedure(raw, os::WM_ERASEBKGND, 0, 0));
    EXPECT_EQ(os::message_send(raw, os::WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(os::window_is_valid(raw)); // the default procedure closed it normally
}

TEST_F(WindowProcedureTest, AWindowDestroyedFromOutsideForgetsItsHandle)
{
    RecordingWindow window;
    ASSERT_TRUE(window.open());
    // Destroyed through the system and not through close(), so the object has to learn of it from
    // the messages of destruction. With the handle gone, message_loop_run() must return instead of
    // waiting.
    os::window_destroy(window.handle_get());
    EXPECT_FALSE(window.has_handle());
    EXPECT_TRUE(window.is_closing());
    EXPECT_EQ(window.log.back(), "destroyed");
    EXPECT_EQ(window.message_loop_run(), 0);
}

} // namespace window_class_test
