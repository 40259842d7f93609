#include "app/SplitterApp.h"

// The one application object; the framework's entry point runs it.
CSplitterApp theApp;
