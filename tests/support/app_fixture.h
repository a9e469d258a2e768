// Puts every record the start-up, the command line and the frame loop write
// back at the values of a fresh start, so that app tests do not see each
// other's changes.
#pragma once

void app_records_reset();
