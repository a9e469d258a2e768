// What a rider looks like: the skins, the part models that match them, the
// number plate and its colours. Drawing and contacts skip what is missing,
// so a rider made without a GL context simply has null handles.
#pragma once

struct BikeModel;
struct Rider;

// Loads the skins given (each may be null) and the part models, falling
// back to the model's own skins set by set, and paints the number plate.
void rider_looks_load(Rider* rider, const BikeModel* model, const char* number, const char* body_texture,
                      const char* head_texture, const char* bike_texture, const char* wheels_texture);
// Releases what the rider owns of its looks: the number-plate texture.
void rider_looks_free(Rider* rider);

// The plate's colours from the bike skin's info text: "[numberbackground:"
// and "[numberforeground:" each followed by "r,g,b" in 0..1 (all three must
// read) replace the white background and black digits.
void number_plate_colours(const char* info, unsigned char background[3], unsigned char foreground[3]);
