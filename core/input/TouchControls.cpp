#include "core/input/TouchControls.h"
