// The printer list from CUPS: the destinations it reports, with their description and location.

#include "framework/os/drawing/printer.h"
#include "framework/os/shared_object.h"

#include <cups/cups.h>

namespace os {

namespace {

    // CUPS and the many libraries it loads in turn come in only when the printer list is first asked for.
    struct Cups {
        decltype(&cupsGetDests2) get_dests = nullptr;
        decltype(&cupsGetOption) get_option = nullptr;
        decltype(&cupsFreeDests) free_dests = nullptr;
    };

    const Cups* cups()
    {
        static const Cups* const loaded = [] {
            static Cups api;
            void* library = shared_object_load("libcups.so.2");
            const bool bound = shared_object_bind(library, "cupsGetDests2", api.get_dests)
                && shared_object_bind(library, "cupsGetOption", api.get_option)
                && shared_object_bind(library, "cupsFreeDests", api.free_dests);
            return bound ? &api : nullptr;
        }();
        return loaded;
    }

} // namespace

std::vector<PrinterInfo> printers_get()
{
    std::vector<PrinterInfo> printers;
    const Cups* api = cups();
    if (!api)
        return printers; // without CUPS there are no printers to list
    cups_dest_t* destinations = nullptr;
    int count = api->get_dests(CUPS_HTTP_DEFAULT, &destinations);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = destinations[i];
        if (d.instance)
            continue; // an instance is a set of options on a queue listed already
        PrinterInfo info;
        info.name = d.name ? d.name : "";
        if (const char* text = api->get_option("printer-info", d.num_options, d.options))
            info.description = text;
        if (const char* text = api->get_option("printer-location", d.num_options, d.options))
            info.location = text;
        info.is_default = d.is_default != 0;
        printers.push_back(std::move(info));
    }
    api->free_dests(count, destinations);
    return printers;
}

} // namespace os
