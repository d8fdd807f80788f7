// The printer reuses one page of pixels from page to page: what one page inked must not show on the
// next. pdfimages lists the images of each page of the PDF.

#include "framework/os/drawing/printer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace printer_pages_test {

using namespace os;

namespace {

    std::string image_list(const std::filesystem::path& pdf)
    {
        const std::string out = pdf.string() + ".images";
        const std::string command = "pdfimages -list '" + pdf.string() + "' > '" + out + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TEST(PrinterPages, InkOfOnePageDoesNotReachTheNext)
    {
        const auto dir
            = std::filesystem::temp_directory_path() / ("printer_pages_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        PrinterSetup setup;
        setup.pdf_path = (dir / "pages.pdf").string();
        setup.dpi = 100;
        DeviceContextHandle dc = printer_dc_create(setup);
        ASSERT_TRUE(dc_is_valid(dc));
        BrushHandle black = brush_solid_create(0);
        ASSERT_GT(print_doc_start(dc, u"Pages"), 0);
        // Page 1 inked, page 2 blank, page 3 inked elsewhere.
        ASSERT_GT(print_page_start(dc), 0);
        fill_rect(dc, { 100, 100, 300, 200 }, black);
        ASSERT_GT(print_page_end(dc), 0);
        ASSERT_GT(print_page_start(dc), 0);
        ASSERT_GT(print_page_end(dc), 0);
        ASSERT_GT(print_page_start(dc), 0);
        fill_rect(dc, { 400, 500, 420, 510 }, black);
        ASSERT_GT(print_page_end(dc), 0);
        ASSERT_GT(print_doc_end(dc), 0);
        dc_delete(dc);
        object_delete(object_of(black));

        // "page num type width height ...": one image on page 1 (200 x 100) and one on page 3 (20 x 10).
        std::istringstream lines(image_list(dir / "pages.pdf"));
        std::string line;
        std::vector<std::string> images;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string page, num, type, width, height;
            if (words >> page >> num >> type >> width >> height
                && std::isdigit(static_cast<unsigned char>(page[0])))
                images.push_back(page + ":" + width + "x" + height);
        }
        EXPECT_EQ(images, (std::vector<std::string> { "1:200x100", "3:20x10" }));
        std::filesystem::remove_all(dir);
    }

} // namespace

} // namespace printer_pages_test
