// The game's entry point. Start-up, the frame loop and the shut-down live in
// app/ (app/startup.h gives their order); main only fills the hook tables
// and hands them the digests the build took of the game data and the stock
// shapes.
#include "app/game_hooks.h"
#include "app/startup.h"
#include "files/paths.h"
#include "game_data_digest.h"
#include "stock_shapes_digest.h"

int main(int argc, char** argv) {
  game_hooks_install();
  game_data_digest = GAME_DATA_DIGEST;
  stock_shapes_digest = STOCK_SHAPES_DIGEST;
  return app_run(argc, argv);
}
