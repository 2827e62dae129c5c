#include <malloc.h>

#include "cohosweep/driver.h"

int main(int argc, char** argv) {
  // Every scenario makes and drops per-arc arrays of the same sizes. Keep
  // freed memory for the next scenario instead of handing it back to the
  // system and faulting it in afresh, which costs as much as the model.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return cohosweep_main(argc, argv);
}
