// One tick of the race, 1/128 s. In this order:
//   1. replayed riders put where their history says;
//   2. time trial: the laps of slots 0 and 1 remembered;
//   3. contacts: off-line every simulated rider against the ground and the
//      statues, then every pair fastest first; on-line only the client's
//      own rider against the others it can still see;
//   4. roost, the rider served first rotating with the tick;
//   5. a rider the world step could not take put back on the track
//      (race/rider_rescue.h), the world step, then the contact group
//      emptied; 6. ruts;
//   7. slot by slot: the robot's driving, the on-line false start or the
//      replayed rider's fading, the bike's step, the gate crossings;
//   8. the roost particles; 9. the start gates' swing;
//  10. the clock; 11. the demo blocks; 12. the time trial's laps;
//  13. the suspension trace.
#pragma once

void race_step();

// The stages of a tick, for the tests that watch their order.
enum RaceStepStage {
  STAGE_REPLAY,
  STAGE_CONTACTS,
  STAGE_ROOST,  // per rider, in the order served
  STAGE_WORLD_STEP,
  STAGE_CONTACTS_EMPTIED,
  STAGE_RUTS,
  STAGE_ROBOT,    // per slot
  STAGE_PHYSICS,  // per slot
  STAGE_GATES,    // per slot
  STAGE_ROOST_UPDATE,
  STAGE_GATE_SWING,
  STAGE_CLOCK,
  STAGE_DEMO,
  STAGE_TIME_TRIAL,
  STAGE_TRACE,
};

// Called as each stage begins (slot -1 for the stages of the whole tick);
// null in the game.
extern void (*race_step_observer)(int stage, int slot);

// ODE failed to step the world: the fatal out-of-memory path. A slot for
// the tests; the game's ends the program.
extern void (*race_world_step_failed)();
