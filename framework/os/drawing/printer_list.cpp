// The printer list from CUPS: the destinations it reports, with their description and location.

#include "framework/os/drawing/printer.h"

#include <cups/cups.h>

namespace os {

std::vector<PrinterInfo> printers_get()
{
    cups_dest_t* destinations = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinations);
    std::vector<PrinterInfo> printers;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = destinations[i];
        if (d.instance)
            continue; // an instance is a set of options on a queue listed already
        PrinterInfo info;
        info.name = d.name ? d.name : "";
        if (const char* text = cupsGetOption("printer-info", d.num_options, d.options))
            info.description = text;
        if (const char* text = cupsGetOption("printer-location", d.num_options, d.options))
            info.location = text;
        info.is_default = d.is_default != 0;
        printers.push_back(std::move(info));
    }
    cupsFreeDests(count, destinations);
    return printers;
}

} // namespace os
