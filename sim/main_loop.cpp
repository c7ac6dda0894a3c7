#include "sim/main_loop.h"
