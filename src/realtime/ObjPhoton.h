#pragma once
// The holder of the realtime session for the rest of the run: an engine node retained
// once and never released. Nothing until the first screen that needs the session makes it.
#include "eng/node.h"
#include "realtime/LoadBalancingListener.h"

class ObjPhoton : public eng::Node {
public:
    // The holder, or nullptr before the session is made.
    static ObjPhoton* instancia;
    static ObjPhoton* getInstance() { return instancia; }

    // Makes the holder around `listener`, which it owns from then on. A second call keeps
    // the first listener (and deletes the one given).
    static void init(LoadBalancingListener* listener);

    // Makes the session when there is none yet, as the first screen to need it does: a new
    // session, a client on it with the deployment's application id and version over TCP,
    // no lobby statistics, the default region and warnings-level diagnostics, on the
    // shared realtime service. Answers the holder.
    static ObjPhoton* crearSesion();

    // Tests: destroys the holder, the session and its client.
    static void reset();

    LoadBalancingListener* lbl = nullptr;

    ~ObjPhoton() override;

private:
    ObjPhoton() = default;
};
