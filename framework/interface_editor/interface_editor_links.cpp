// The editor's links to its neighbours: the stock texture browser behind the surface form's "Browse",
// the settings export and import behind the editor's File menu, and the texture chooser that the
// description language's texture element makes.

#include "framework/dialogs/builder/dialog_builder.h"
#include "framework/interface_editor/interface_editor.h"
#include "framework/interface_editor/interface_preview.h"
#include "framework/interface_editor/interface_preview_link.h"
#include "framework/interface_editor/settings_transfer.h"
#include "framework/interface_editor/texture_browser.h"
#include "framework/interface_editor/texture_control.h"

namespace {

constexpr int32_t COMMAND_SETTINGS_EXPORT = 11381;

int32_t texture_browser_show(Window* owner, int32_t current)
{
    TextureBrowser browser;
    return browser.run(owner, current);
}

// The export path is the editor's own, remembered across both commands.
bool settings_transfer_run(InterfaceEditor& editor, int32_t command)
{
    String path = editor.export_path_get();
    bool reload = false;
    if (command == COMMAND_SETTINGS_EXPORT)
        settings_export(&editor, path);
    else
        reload = settings_import(&editor, path);
    editor.export_path_set(path);
    return reload;
}

} // namespace

void interface_editor_links_install()
{
    texture_browser_runner_set(texture_browser_show);
    interface_preview_maker_set(interface_preview_make);
    settings_transfer_command_set(settings_transfer_run);
    DialogBuilder::texture_control_maker_set([]() -> Control* { return new TextureControl; });
}
