#pragma once

// The text of a PDF file as pdftotext -layout gives it (every page ends with a form feed); empty when
// pdftotext fails.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pdf_test {

inline std::string pdf_text(const std::filesystem::path& pdf)
{
    const auto txt = pdf.string() + ".txt";
    std::string const command = "pdftotext -layout '" + pdf.string() + "' '" + txt + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace pdf_test
