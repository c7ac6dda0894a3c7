#include "sim/panels.h"
