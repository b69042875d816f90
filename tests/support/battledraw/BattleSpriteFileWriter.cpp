#include "tests/support/battledraw/BattleSpriteFileWriter.h"
