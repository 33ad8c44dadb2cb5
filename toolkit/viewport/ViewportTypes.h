// Registration of the viewport components (UnzoomOnNarrowViewports, SafeFrame).
#pragma once

// Once; later calls do nothing.
void RegisterViewportTypes();
