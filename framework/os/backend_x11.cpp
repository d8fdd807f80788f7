/*
 * Provides an X11 backend factory that answers null for every argument.
 */
#include "framework/os/window_system_internal.h"

namespace os::detail {

std::unique_ptr<Backend> x11_backend_create(std::string const&)
{
    return nullptr;
}

} // namespace os::detail
