// The three bike setup screens: Bike Setup (MenuId 7: the bike, the rider's
// name, number and looks, the main assists), Suspension and Gearing (8: 20
// sliders with the physical values they stand for) and Advanced Stability
// Setup (9: the 15 stability sliders). A change reaches the player's bike at
// once when the watched slot holds the local rider: single options through
// their setters, the rest through bike_setup_apply (ui/bike_setup.h), which
// refuses while the bike moves.
#pragma once

struct Rider;

enum { BIKE_SETUP_ROW_COUNT = 25, SUSPENSION_ROW_COUNT = 21, STABILITY_ROW_COUNT = 16 };

// The Rider of the watched slot when it is the local rider, else null.
Rider* bike_setup_local_rider();
// The chooser's callback for the "Bike" choice: a different bike becomes
// the selection, its graphics list is rebuilt back at "default" and the
// server is told; the bike already selected changes nothing.
void bike_choice_changed(int index);
// The "Stop Wheelies" choice index as the rider's option value.
int stop_wheelies_value(int index);
// The app time of the last refused application (-20 at start).
extern double setup_refused_at;

// The read-out beside a Suspension and Gearing row (1..20) for the selected
// bike; 0 when the row has none or the bike is not in the catalogue.
int suspension_readout(int row, char* out, int size);
