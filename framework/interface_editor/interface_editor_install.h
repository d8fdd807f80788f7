#pragma once
// Registers the Interface Editor as the opener of the framework's "Interface editor" command (11126) in
// every window. A program calls it once after the window system starts.
void interface_editor_install();
