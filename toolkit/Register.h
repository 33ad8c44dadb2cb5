// Registration of every component and asset type of the presentation toolkit.
#pragma once

// Registers the fader, the music player and its track list, the sound channels, the back-button
// watcher, the viewport components and the pop-in, with their content-file fields. Once; later
// calls do nothing.
void RegisterToolkitTypes();
