#include "app/main_loop.h"
