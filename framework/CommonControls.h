#pragma once

// Registers the common control classes the dialogs use (progress bars,
// up-down controls, the standard controls); the first call only.
void AfxInitCommonControls();
