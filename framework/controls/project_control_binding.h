#pragma once

// Installs the operations through which the project base (ProjectApplication) binds option controls
// to the project: attaching, keys and defaults, the exchange of their values and the default test.
// Window's constructor calls it; calling it again changes nothing.
void project_control_binding_install();
