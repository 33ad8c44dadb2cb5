// Registration of the menus' and the jingle's component types.
#pragma once

void RegisterFlowTypes();
