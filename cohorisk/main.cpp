/*
 * Passes the command line to cohorisk_main, whose result becomes the exit status.
 */
#include "cohorisk/driver.h"

int main(int argc, char** argv) { return cohorisk_main(argc, argv); }
