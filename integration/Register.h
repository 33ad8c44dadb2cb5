// Registration of the integration layer's and the REST client's component types.
#pragma once

void RegisterIntegrationTypes();
