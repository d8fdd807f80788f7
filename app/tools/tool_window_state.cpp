#include "app/tools/tool_window_state.h"

#include "framework/platform/folders.h"
#include "framework/platform/path.h"

#include <string>

String tool_state_file_path(const char* file_name)
{
    return path_join_wide(app_data_product_directory_get_wide(),
        String(std::u16string(file_name, file_name + std::char_traits<char>::length(file_name)).c_str()));
}

String tool_state_file_path_narrow(const char* file_name)
{
    return path_join(app_data_product_directory_get(), String(file_name));
}

bool PositionKeptDialog::open_at(WindowBase* owner, const String& title)
{
    // Without a kept position that applies the dialog takes its default placement when it runs.
    if (!open(owner, title))
        return false;
    keep_position_set(!m_position.is_empty() && position_text_apply(m_position));
    return true;
}

void PositionKeptDialog::on_close()
{
    const String position = position_text_get();
    if (!position.is_empty())
        m_position = position;
    DialogWindow::on_close();
}

bool StateFileDialog::open_with_state(WindowBase* owner, const String& title)
{
    // Without a position in its state file (none is kept while the dialog stands at its default place)
    // the dialog takes its default placement when it runs.
    if (!open(owner, title))
        return false;
    state_file_exchange(tool_state_file_path_narrow(m_file_name), true, STATE_CONTENTS);
    return true;
}

void StateFileDialog::on_close()
{
    state_file_exchange(tool_state_file_path_narrow(m_file_name), false, STATE_CONTENTS);
    DialogWindow::on_close();
}

void StateFileDialog::window_position_exchange(SettingsArchive& archive)
{
    (void)position_exchange(archive, String());
}
