/*
 * Defines the shared drawing counters, all zero at program start.
 */
#include "render/stats.h"

RenderStats render_stats = {};
