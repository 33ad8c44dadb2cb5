// Registration of the account menu's types.
#pragma once

void RegisterSettingsTypes();
