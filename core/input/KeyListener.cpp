#include "core/input/KeyListener.h"
