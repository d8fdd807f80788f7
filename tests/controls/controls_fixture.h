/*
 * Turns the framework's callbacks into plain lines of text that a test can compare. The control
 * and the window both write to one Journal, which the test owns and passes to each by reference,
 * so the order of the lines shows how their hooks interleave. The journal must therefore outlive
 * both. Some hooks write their line first and then run an optional std::function, through which a
 * test can act in the middle of a focus or choice change.
 */
#pragma once
// A headless window that hosts controls and records the hooks it hears, and a test control that records
// what it is told.

#include "framework/controls/window.h"
#include "tests/window/window_fixture.h"

#include <functional>
#include <string>
#include <vector>

class Journal {
public:
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
};

class TestControl : public Control {
public:
    TestControl(Journal& journal, std::string label, int32_t type = CONTROL_TYPE_PLAIN)
        : m_journal(journal)
        , m_label(std::move(label))
    {
        type_set(type);
    }

    String text_get() const override { return m_text; }
    bool text_set(const char* text) override
    {
        m_text = text;
        return true;
    }
    bool checked_is() const override { return checked; }
    int32_t choice_value_get() const override { return choice; }
    void focus_changed(bool gained) override { note(std::string(gained ? "focus+ " : "focus- ") + m_label); }
    void focus_tabbed_in() override { note("tabbed " + m_label); }
    void child_focus_changed(Control* child, bool gained) override
    {
        // The cast gives null for a child of another class, which is then written as "?". The line
        // goes into the journal before on_child_focus runs, so lines caused by that callback come
        // after it.
        auto* other = dynamic_cast<TestControl*>(child);
        note("child " + m_label + (gained ? " +" : " -") + (other ? other->m_label : std::string("?")));
        if (on_child_focus)
            on_child_focus(child);
    }
    void child_choice_changed(Control* child, int32_t) override
    {
        note("child choice " + m_label);
        if (on_child_choice)
            on_child_choice(child);
    }
    void child_choice_changing(Control*, int32_t) override { note("child choosing " + m_label); }
    bool mouse_left_click(int32_t, int32_t, uint32_t) override
    {
        note("click " + m_label);
        return true;
    }
    void tick() override { note("tick " + m_label); }
    const std::string& label() const { return m_label; }

    bool checked = false;
    int32_t choice = ITEM_VALUE_NONE;
    std::function<void(Control*)> on_child_focus;
    std::function<void(Control*)> on_child_choice;

private:
    void note(std::string line) { m_journal.add(std::move(line)); }
    Journal& m_journal;
    std::string m_label;
    String m_text;
};

class HostWindow : public Window {
public:
    explicit HostWindow(Journal& journal)
        : m_journal(journal)
    {
    }

    bool open_visible()
    {
        WindowCreateOptions options;
        options.title_wide = u"Host";
        options.style = os::WS_POPUP | os::WS_VISIBLE;
        options.position = { 40, 40 };
        options.size = { 300, 200 };
        return create(options);
    }

    void control_focus_changing(Control* c, bool gaining) override
    {
        // Written before the callback, so that whatever on_focus_changing sets off is journalled
        // after this line.
        note(std::string("window focusing ") + (gaining ? "+" : "-") + label(c));
        if (on_focus_changing)
            on_focus_changing(c, gaining);
    }
    void control_focus_changed(Control* c, bool gained) override
    {
        note(std::string("window focused ") + (gained ? "+" : "-") + label(c));
    }
    bool dropdown_choice_changing(Control* c, int32_t) override
    {
        note("window choosing " + label(c));
        // The value is returned to the framework as its answer: false, the default, lets the
        // choice go through, as the drop-down tests show when Enter takes an entry.
        return refuse_choice;
    }
    void dropdown_choice_changed(Control* c, int32_t) override { note("window chose " + label(c)); }
    bool control_command(Control*, int32_t id) override
    {
        note("window command " + std::to_string(id));
        return false;
    }

    bool refuse_choice = false;
    std::function<void(Control*, bool)> on_focus_changing;

private:
    // The validity check has to come before the cast, because dynamic_cast reads the object
    // itself. Live controls that are not a TestControl read as "?" too, so a plain drop-down gives
    // "window chose ?".
    static std::string label(Control* c)
    {
        // A control being destroyed is no longer a TestControl: it reads as "?".
        auto* control = Control::is_valid(c) ? dynamic_cast<TestControl*>(c) : nullptr;
        return control ? control->label() : std::string("?");
    }
    void note(std::string line) { m_journal.add(std::move(line)); }
    Journal& m_journal;
};
