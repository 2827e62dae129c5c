/*
 * Passes the command line to netbuild_main and returns its result as exit status.
 */
#include "netbuild/driver.h"

int main(int argc, char** argv) { return netbuild_main(argc, argv); }
