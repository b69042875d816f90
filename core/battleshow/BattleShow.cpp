#include "core/battleshow/BattleShow.h"
