#include "app/main_loop.h"

MainLoop main_loop = {nullptr, nullptr, 0.0, 0};
