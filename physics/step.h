// One step of one rider's own dynamics: everything that acts on a bike and
// its rider besides gravity and the contacts. The race step calls it once
// per tick for every occupied slot, after the world step; what it leaves
// (forces, joint motors, contact joints, angular motors) is consumed by the
// next world step.
#pragma once

struct Rider;

// The stages, in this order:
//  1. a resting rider (activity at or below 0.25) only moves its limbs;
//  2. the slow-after-the-start incident; 3. the collision timer toward 0;
//  4. flight bookkeeping; 5. the throw-off test; 6. the crash stage;
//  7. dab and brakes saved; 8. the frame's speed; 9. back-up, dab, hold;
// 10. rider springs; 11. fork; 12. shock; 13. balance and steering;
// 14. automatic shifting; 15. engine and clutch; 16. brakes;
// 17. steering damping; 18. joint reaction; 19. dab and realign;
// 20. dab and brakes restored; 21. limbs; 22. torso velocity history.
void rider_physics_step(Rider* rider);
int rider_is_live(const Rider* rider);
// Feeds the joints' forces of the last world step back to the frame.
void rider_joint_reaction(Rider* rider);
