#include "ui/settings.h"

int message_lines = 5;
