/*
 * Passes the command line to netorient_main and returns its result as exit status.
 */
#include "netorient/driver.h"

int main(int argc, char** argv) { return netorient_main(argc, argv); }
