// The text that cohocheck --help prints.
#ifndef COHOCHECK_HELP_H_
#define COHOCHECK_HELP_H_

extern const char kCohocheckHelp[];

#endif  // COHOCHECK_HELP_H_
