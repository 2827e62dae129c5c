/*
 * Passes the command line to spawnrun_main and returns its result as exit status.
 */
#include "spawnrun/driver.h"

int main(int argc, char** argv) { return spawnrun_main(argc, argv); }
