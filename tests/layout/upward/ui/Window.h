// A window header for the layer check's own test.
#pragma once
