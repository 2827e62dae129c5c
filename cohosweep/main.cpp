#include "cohosweep/driver.h"

int main(int argc, char** argv) { return cohosweep_main(argc, argv); }
