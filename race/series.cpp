#include "race/series.h"

// Stand-in: no series.
void series_record_result() {}
