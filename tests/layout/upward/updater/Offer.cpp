// An Updater file that reaches sideways into Ravkit's texts: the layer check must refuse it, while
// its include of the install library below it is in place.
#include "base/Texts.h"
#include "install/InstallPaths.h"
