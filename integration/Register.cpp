// Registration of the host, the startup component, the REST client and its services.
#include "integration/Register.h"

#include "engine/core/Reflection.h"
#include "integration/Vilmo.h"
#include "integration/VilmoStartup.h"
#include "network/AppConfig.h"
#include "network/AppState.h"
#include "network/Metric.h"
#include "network/Ranking.h"
#include "network/RestAPI.h"
#include "network/ServerStatus.h"
#include "network/Token.h"

// Makes the integration host, its startup component and the REST client with its services known to
// the engine as components. The registered names leave out the namespaces: Network::RestAPI is
// known as "RestAPI". Vilmo looks for that client on its own scene object, so both types have to
// be registered here.
void RegisterIntegrationTypes() {
  using namespace Tovana;
  engine::RegisterComponent<Vilmo>("Vilmo");
  engine::RegisterComponent<VilmoStartup>("VilmoStartup");
  engine::RegisterComponent<Network::RestAPI>("RestAPI");
  engine::RegisterComponent<Network::Token>("Token");
  engine::RegisterComponent<Network::AppConfig>("AppConfig");
  engine::RegisterComponent<Network::ServerStatus>("ServerStatus");
  engine::RegisterComponent<Network::AppState>("AppState");
  engine::RegisterComponent<Network::Ranking>("Ranking");
  engine::RegisterComponent<Network::Metric>("Metric");
}
