// Part of program/, the entry skeleton every program and tool shares.
// The plain text of a manual page, for --help: each program's manual page
// (man/<name>.1) is the one description of the program, and its --help is
// the page as text without the table formats.
//
// The pages keep to a small part of the man macros, and an input outside it
// is an error, so that what --help shows is what the page says:
//   .TH .nh .ad         page set-up, ignored
//   .SH .SS             section and subsection headings
//   .PP .P .LP .sp .br  paragraph break, blank line, line break
//   .TP .IP .RS .RE     tagged and indented paragraphs, indentation
//   .nf .fi .EX .EE     lines kept as written (examples, tables)
//   .B .I .BR .IR .RB .RI .BI .IB   fonts (dropped in text)
//   \fB \fI \fR \fP  \-  \e  \&  \(aq  \(dq  "\ "   in running text
//   .\"                 comment
#ifndef PROGRAM_MANUAL_TEXT_H_
#define PROGRAM_MANUAL_TEXT_H_

#include <string>

// A line of a page outside that part of the macros.
struct manual_error {
  std::string text;
  std::string message() const { return text; }
};

// The page as plain text, lines of at most 79 characters where words allow,
// without the section "TABLE FORMATS". Raises manual_error naming the line
// of the first input it does not know.
std::string manual_text(const std::string& page);

#endif  // PROGRAM_MANUAL_TEXT_H_
