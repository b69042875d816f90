#include "core/programs/FieldGameProgram.h"
