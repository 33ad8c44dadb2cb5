// Registration of the toolkit's types, one call per component family.
#include "toolkit/Register.h"

#include "toolkit/back/AndroidBackEvent.h"
#include "toolkit/fader/ScreenFader.h"
#include "toolkit/motion/MotionTypes.h"
#include "toolkit/music/Music.h"
#include "toolkit/popin/PopInOnShow.h"
#include "toolkit/sound/CommonSound.h"
#include "toolkit/viewport/ViewportTypes.h"

// Hands registration on to each component family in turn, the motion types last. It keeps no guard
// of its own; repeated calls rely on the family functions doing nothing the second time.
void RegisterToolkitTypes() {
  KopLib::ScreenFader::RegisterScreenFaderTypes();
  KopLib::Music::RegisterMusicTypes();
  KopLib::CommonSound::RegisterCommonSoundTypes();
  KopLib::AndroidBack::RegisterAndroidBackTypes();
  RegisterViewportTypes();
  RegisterPopInTypes();
  RegisterMotionTypes();
}
