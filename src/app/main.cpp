// hxt8120: the NGR monitor relay program.

#include "app/program_entry.h"

int main(int argc, char** argv) {
  return hxt::run_program(argc, argv);
}
