#include "Private/Input/TouchControlsSubsystem.h"
