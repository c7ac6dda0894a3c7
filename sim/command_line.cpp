#include "sim/command_line.h"
