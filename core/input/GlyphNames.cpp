#include "core/input/GlyphNames.h"
