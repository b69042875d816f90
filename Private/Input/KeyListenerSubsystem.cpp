#include "Private/Input/KeyListenerSubsystem.h"
