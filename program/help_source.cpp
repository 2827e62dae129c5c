// help_source: writes the C++ source of a program's --help text, made from
// its manual page at build time.
//
//   help_source <page> <symbol> <output cpp>
//
// The output defines `extern const char <symbol>[]`, the page as plain text
// (program/manual_text.h). A page that cannot be shown as text fails the
// build with the page's name and line.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "program/manual_text.h"

namespace {

// text as a C++ string literal, one source line per text line.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '\n': out += "\\n\"\n    \""; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: help_source <page> <symbol> <output cpp>\n";
    return 255;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream page;
  page << in.rdbuf();
  if (!in) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  try {
    const std::string text = manual_text(page.str());
    std::ofstream out(argv[3], std::ios::binary);
    out << "// Made by help_source from " << argv[1] << "; edit the page, not this file.\n"
        << "extern const char " << argv[2] << "[];\n"
        << "const char " << argv[2] << "[] =\n    " << literal(text) << ";\n";
    if (!out.flush()) {
      std::cerr << argv[3] << ": cannot write\n";
      return 1;
    }
  } catch (const manual_error& e) {
    std::cerr << argv[1] << ": " << e.message() << '\n';
    return 1;
  }
  return 0;
}
