/*
 * Holds the single set of drawing counters, zeroed at start-up.
 */
#include "gfx/stats.h"

RenderStats render_stats = {};
