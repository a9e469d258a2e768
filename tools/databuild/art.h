// The game's own art, made by the data builder: the stock collision shapes
// and their digest, bike and rider models with their textures, the sky, the
// statues, the HUD and title images and the fonts. Every step is
// deterministic and writes into the art archive.
#pragma once

#include <string>

#include "tools/databuild/build.h"

// The archive that carries the art.
extern const char ART_ARCHIVE[];

// Stages one art file under its data name (without the "@").
int art_stage(DataBuild* build, const std::string& name, const std::string& bytes);

int art_shapes_step(DataBuild* build);
int art_bikes_step(DataBuild* build);
int art_rider_step(DataBuild* build);
int art_world_step(DataBuild* build);
int art_fonts_step(DataBuild* build);

// The seven stock shape files in the order the start-up check reads them.
extern const char* const STOCK_SHAPE_NAMES[7];
// The 40-digit digest of the given shape file texts, fed in that order.
std::string stock_shapes_digest_hex(const std::string texts[7]);
