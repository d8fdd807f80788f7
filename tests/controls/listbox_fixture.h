#pragma once
// A shown list of the given kind in an open hosting window of the given kind (made with the journal),
// with helpers that fill the list and read its texts and selection back.

#include "framework/controls/list/listbox.h"
#include "tests/controls/buttons_fixture.h"

#include <initializer_list>
#include <memory>
#include <string>

template <class Host, class List> class ListFixture : public FrameworkTest {
protected:
    explicit ListFixture(Rect bounds)
        : m_bounds(bounds)
    {
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        window = std::make_unique<Host>(journal);
        ASSERT_TRUE(window->open_visible());
        list.window_set(window.get());
        list.shown_set(true);
        list.rect_set(m_bounds);
        journal.clear();
    }
    void TearDown() override
    {
        window.reset();
        FrameworkTest::TearDown();
    }
    void fill(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            list.entry_insert(text, list.count_get(), String(), 0);
    }
    std::string texts()
    {
        std::string out;
        for (int32_t i = 0; i < list.count_get(); ++i)
            out += std::string(i ? "," : "") + list.entry_text_get(i).data();
        return out;
    }
    std::string selected()
    {
        std::string out;
        for (int32_t i = 0; i < list.count_get(); ++i)
            out += list.entry_selected_get(i) ? "1" : "0";
        return out;
    }

    Journal journal;
    std::unique_ptr<Host> window;
    List list;

private:
    Rect m_bounds;
};
