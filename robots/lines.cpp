#include "robots/lines.h"

LineSlot* line_store = nullptr;
