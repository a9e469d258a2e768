// The game's entry point. Start-up, the frame loop and the orderly shut-down
// are filled in subsystem by subsystem.
#include "platform/log.h"

int main(int argc, char** argv) {
  zent_log("Velmora starting\n");
  zent_log_close();
  return 0;
}
