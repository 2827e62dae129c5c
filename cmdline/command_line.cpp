#include "cmdline/command_line.h"

#include <cstring>
#include <stdexcept>

namespace {

bool is_option(const char* argument) {
  return argument[0] == '-' && argument[1] != '\0' &&
         std::strchr(".0123456789", argument[1]) == nullptr;
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  std::string current = "-";
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) add(argv[i], &current);
}

CommandLine::CommandLine(const char* const* argv) {
  if (argv == nullptr || argv[0] == nullptr) return;
  std::string current = "-";
  for (const char* const* arg = argv + 1; *arg != nullptr; ++arg) {
    add(*arg, &current);
  }
}

void CommandLine::add(const char* argument, std::string* current) {
  if (is_option(argument)) {
    *current = argument;
    options_[*current];  // an option given again keeps its list
  } else {
    options_[*current].push_back(argument);
  }
}

bool CommandLine::matches(const char* usage) const {
  UsageGrammar grammar(usage);
  for (const auto& declared : grammar) {
    if (!has(declared.first)) return false;
  }
  for (const auto& [name, values] : options_) {
    if (!grammar.allows(name, values.size())) return false;
  }
  return true;
}

bool CommandLine::matches(const char* usage, const char* optional) const {
  UsageGrammar required(usage);
  UsageGrammar allowed(optional);
  for (const auto& declared : required) {
    if (!has(declared.first)) return false;
  }
  for (const auto& [name, values] : options_) {
    if (!required.allows(name, values.size()) && !allowed.allows(name, values.size()))
      return false;
  }
  return true;
}

bool CommandLine::has(std::string_view name) const {
  return options_.find(name) != options_.end();
}

const std::string& CommandLine::first(std::string_view name) const {
  const std::vector<std::string>& list = values(name);
  if (list.empty()) {
    throw std::out_of_range("option " + std::string(name) + " has no value");
  }
  return list.front();
}

const std::vector<std::string>& CommandLine::values(
    std::string_view name) const {
  auto it = options_.find(name);
  if (it == options_.end()) {
    throw std::out_of_range("option " + std::string(name) +
                            " is not on the command line");
  }
  return it->second;
}

std::string usage_line(const char* program, const char* usage) {
  return std::string("usage: ") + (program ? program : "") + " " + usage +
         "\n";
}

std::string usage_line(const char* program, const char* usage, const char* optional) {
  return std::string("usage: ") + (program ? program : "") + " " + usage + "\noptional:" +
         optional + "\n";
}

bool matches_or_show_usage(const CommandLine& command_line, const char* program,
                           const char* usage, const char* optional, std::ostream& out) {
  if (!optional) return matches_or_show_usage(command_line, program, usage, out);
  if (command_line.matches(usage, optional)) return true;
  out << usage_line(program, usage, optional) << std::flush;
  return false;
}

bool matches_or_show_usage(const CommandLine& command_line, const char* program,
                           const char* usage, std::ostream& out) {
  if (command_line.matches(usage)) return true;
  out << usage_line(program, usage) << std::flush;
  return false;
}
