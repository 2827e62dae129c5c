/*
 * Starts reachcap and returns the driver's status as its own.
 */
#include "reachcap/driver.h"

int main(int argc, char** argv) { return reachcap_main(argc, argv); }
