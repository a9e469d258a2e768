// Points series. Stand-in until the series land: no result is recorded.
#pragma once

// Records the finished race of a series event.
void series_record_result();
