#include "core/fielddraw/FieldMovieCues.h"

#include <gtest/gtest.h>
