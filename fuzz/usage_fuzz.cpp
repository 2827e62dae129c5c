// Fuzz target for the command-line parser. The input is a usage text up to
// the first NUL byte, then the arguments, separated by NUL bytes. Any usage
// text must either parse or raise command_line_exception with a report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t end_of_usage = input.find('\0');
  const std::string usage = input.substr(0, end_of_usage);

  std::vector<std::string> arguments = {"prog"};
  if (end_of_usage != std::string::npos) {
    std::size_t start = end_of_usage + 1;
    while (start <= input.size()) {
      std::size_t stop = input.find('\0', start);
      if (stop == std::string::npos) stop = input.size();
      arguments.push_back(input.substr(start, stop - start));
      start = stop + 1;
    }
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  CommandLine line(static_cast<int>(argv.size() - 1), argv.data());
  try {
    if (line.matches(usage.c_str())) {
      for (const auto* name : {"-", "-i", "-o", "-p"}) {
        if (line.has(name)) line.values(name);
      }
    }
  } catch (const command_line_exception& e) {
    if (e.text != usage.c_str() || e.position < e.text || e.position > e.text + usage.size()) {
      __builtin_trap();  // the position must lie inside the usage text
    }
    const std::string report = e.report();
    if (report.compare(0, 13, "parse error:\n") != 0) __builtin_trap();
  }
  return 0;
}
