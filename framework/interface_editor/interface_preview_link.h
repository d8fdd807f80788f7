#pragma once
// The link between the Interface Editor and its live preview (the two sample windows beside the
// element list). The preview lives in a module of its own, which installs a maker here at start-up;
// without one the editor shows only the selected element's swatch. The preview asks the editor to
// select elements through InterfaceEditor::sample_select.

#include <cstdint>
#include <memory>

class Control;
class InterfaceEditor;

class InterfacePreview {
public:
    virtual ~InterfacePreview() = default;
    // The control the editor places under "Preview:"; owned by the preview.
    virtual Control* control_get() = 0;
    // A refresh of the samples; a full one rebuilds their layout. Requests before the refresh runs
    // are served once.
    virtual void refresh_request(bool full) = 0;
    // A broadcast that reached the editor, passed on first.
    virtual void broadcast_receive(uint32_t, int64_t) { }
};

using InterfacePreviewMaker = std::unique_ptr<InterfacePreview> (*)(InterfaceEditor& editor);
void interface_preview_maker_set(InterfacePreviewMaker maker);
InterfacePreviewMaker interface_preview_maker_get();

// The stock texture browser, which the same module provides: shows the browser over the owner with the
// current texture selected and answers the chosen texture number, or -1.
class Window;
using TextureBrowserRunner = int32_t (*)(Window* owner, int32_t current);
void texture_browser_runner_set(TextureBrowserRunner runner);
TextureBrowserRunner texture_browser_runner_get();

// The export and import of the framework settings (commands 11381 export, 11382 import), which the same
// neighbourhood provides: true when the command ran; the editor then reloads its controls and colours.
using SettingsTransferCommand = bool (*)(InterfaceEditor& editor, int32_t command);
void settings_transfer_command_set(SettingsTransferCommand command);
SettingsTransferCommand settings_transfer_command_get();
