#include "ui/settings.h"

int message_lines = 5;
int xres = 640;
int yres = 480;
