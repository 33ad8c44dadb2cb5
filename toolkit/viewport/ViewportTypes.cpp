// Registration of the viewport components.
#include "toolkit/viewport/ViewportTypes.h"

#include "toolkit/viewport/SafeFrame.h"
#include "toolkit/viewport/UnzoomOnNarrowViewports.h"

// Ties each viewport component class to the name string it is registered under, through the
// engine's RegisterComponent template.
void RegisterViewportTypes() {
  engine::RegisterComponent<UnzoomOnNarrowViewports>("UnzoomOnNarrowViewports");
  engine::RegisterComponent<Tovana::SafeFrame::SafeFrame>("SafeFrame");
}
