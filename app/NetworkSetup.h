// The broadcaster's services of this run: the deployment (its file, the local portal's
// environment, the command line) and the platform's services that carry them: the HTTP client
// on every run, and on a window run that keeps the user's data also the protected credential
// store and the analytics log with its uploads.
#pragma once

#include <string>

#include "app/Options.h"
#include "engine/runtime/Engine.h"
#include "network/Deployment.h"

// Composes the deployment (logging what makes it unusable), installs it for the system, and
// installs the HTTP client that trusts its CA with its time-outs. Returns it.
Tovana::Network::Deployment InstallDeployment(engine::Engine& engine, const ProgramOptions& options,
                                              const std::string& contentDir);
// The credential store and the analytics sink in the user's folders.
void InstallUserStores(engine::Engine& engine, const Tovana::Network::Deployment& deployment);
