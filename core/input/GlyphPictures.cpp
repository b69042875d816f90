#include "core/input/GlyphPictures.h"
