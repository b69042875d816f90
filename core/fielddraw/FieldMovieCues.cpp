#include "core/fielddraw/FieldMovieCues.h"
