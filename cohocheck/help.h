// Part of cohocheck/, a tool folder: the entry code of cohocheck.
// The text that cohocheck --help prints, made from man/cohocheck.1 when
// building.
#ifndef COHOCHECK_HELP_H_
#define COHOCHECK_HELP_H_

extern const char kCohocheckHelp[];

#endif  // COHOCHECK_HELP_H_
