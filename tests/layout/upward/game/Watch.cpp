// A game file that reaches up into the window: the layer check must refuse it.
#include "base/Texts.h"
#include "ui/Window.h"
