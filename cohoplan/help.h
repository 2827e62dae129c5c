// Part of cohoplan/, a tool folder: the entry code of cohoplan.
// The text that cohoplan --help prints, made from man/cohoplan.1 when
// building.
#ifndef COHOPLAN_HELP_H_
#define COHOPLAN_HELP_H_

extern const char kCohoplanHelp[];

#endif  // COHOPLAN_HELP_H_
