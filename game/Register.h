// Registration of the memory game's component and asset types.
#pragma once

void RegisterGameTypes();
