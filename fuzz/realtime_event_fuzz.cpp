// Feeds random events to the realtime session's receiver, the way the other device would
// send them (through the service) and as raw calls with any sender number. Whatever comes
// in, nothing may crash, and what reaches a slot must be what the checks promise.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "entorno.h"
#include "model/PartidaLive.h"
#include "platform/java_bridge.h"
#include "platform/realtime/scripted_device.h"
#include "platform/realtime/service.h"
#include "rapidjson/document.h"
#include "realtime/EventosPartida.h"
#include "realtime/ObjPhoton.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"

namespace rt = platform::rt;

namespace {

void fallo(const char* que, const std::string& detalle) {
    std::fprintf(stderr, "realtime event fuzz: %s: %s\n", que, detalle.c_str());
    std::abort();
}

// A JSON record handed to the game must be an object without what a peer may not set.
void comprobarPartida(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (doc.HasParseError() || !doc.IsObject()) fallo("record handed on is not an object", json);
    for (const char* k : {"token", "newToken", "deviceID", "contrarios", "tachados", "nombres", "numGanados"})
        if (doc.HasMember(k)) fallo("record handed on keeps a foreign field", k);
    if (!doc.HasMember("preguntas") || !doc["preguntas"].IsArray() || doc["preguntas"].Empty())
        fallo("record handed on has no questions", json);
    // The beans must take whatever passed the checks.
    PartidaLive p;
    p.deserialize(json.c_str());
    // Every question is one the board can play, or emptied in its place.
    for (int i = 0; i < p.countPreguntas(); ++i) {
        Pregunta* q = p.getPreguntas(i);
        const bool vacia = !*q->getPregunta() && !*q->getRespuesta() && !*q->getRespuestaMedia();
        if (!vacia && !q->jugable()) fallo("record handed on keeps a question the board cannot play", json);
        delete q;
    }
    (void)p.serialize();
}

// What outlives every input: the set-up of every target and the stored account of the
// player. Events change none of these settings; the session itself forgets the room it
// was in when it is made.
void prepararProceso() {
    if (!prepararEntornoDeFuzz()) return;
    Despliegue::recargar();
    BDLocal::setIntForKey(BDLocal::BD_LOCAL_ID_USUARIO, 7);
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_NOMBRE_USUARIO, "ana");
    BDLocal::setTrueForKey(BDLocal::BD_LOCAL_VIBRACION_JUEGO);
}

// One input's world: the service, the game's session and the rival's device, joined in the
// rival's room. Made anew for every input and taken down after it, so that no input sees
// what an earlier one left in the room's cache and every allocation is checked for leaks.
struct Mundo {
    std::int64_t reloj = 0;
    std::shared_ptr<rt::Service> svc;
    std::unique_ptr<rt::ScriptedDevice> rival;
    LoadBalancingListener* lbl = nullptr;

    Mundo() {
        svc = std::make_shared<rt::Service>([this] { return reloj; });
        svc->setMaxPayloadBytes(1 << 20);
        rt::Service::setShared(svc);
        ObjPhoton::crearSesion();
        lbl = ObjPhoton::getInstance()->lbl;
        rival = std::make_unique<rt::ScriptedDevice>("rival", svc);

        lbl->onUnido = [](int id, const std::string& n, const std::string& fb) {
            if (id <= 0 || !EventosPartida::textoValido(n, 1, EventosPartida::MAX_NOMBRE, true) ||
                !EventosPartida::textoValido(fb, 0, EventosPartida::MAX_ID_FB, true))
                fallo("joined event handed on unchecked", n);
        };
        lbl->onEmpezar = [](const std::string& json, int id) {
            if (id <= 0) fallo("start event with a match id below 1", json);
            comprobarPartida(json);
        };
        lbl->onPreguntas = [](const std::string& json) { comprobarPartida(json); };
        lbl->onLetra = [](const std::string& l) {
            if (l != "BORRAR" && (l.size() != 1 || !std::isalnum(static_cast<unsigned char>(l[0]))))
                fallo("letter handed on unchecked", l);
        };
        lbl->onMovimiento = [](bool, bool) {};
        lbl->onRejoin = [](bool) {};
        lbl->onPonerPregunta = [] {};

        lbl->connect("ana");
        rival->connect();
        lbl->service();
        rt::Table props;
        props.put(std::string("tipo"), 1);
        props.put(std::string("idUsuario"), 42);
        rival->createRoom("rival-1", props, {"tipo"});
        lbl->joinRandomRoom(true, "", "");
        lbl->service();
        rival->service();
        if (lbl->getClient()->state() != rt::Joined) fallo("set-up", "the session did not join the rival's room");
    }

    // The session goes before the service its client runs on.
    ~Mundo() {
        rival.reset();
        ObjPhoton::reset();
        rt::Service::setShared(nullptr);
    }
    Mundo(const Mundo&) = delete;
    Mundo& operator=(const Mundo&) = delete;
};

const char* const kTextos[] = {
    "BORRAR", "a", "Z", "0", "", ",", "ana", "ri,val", "\xc3\xb1", "\xff",
    R"({"preguntas":[{"pregunta":"p","respuesta":"abc","respuestaMedia":"a_c"}],"master":1,"token":"t"})",
    R"({"idPartida":5,"ronda":0,"vidas1":3,"preguntas":[{"respuesta":"x","respuestaMedia":"_"}]})",
};

rt::Value valor(FuzzedDataProvider& p, int hondo);

rt::Table tabla(FuzzedDataProvider& p, int hondo) {
    rt::Table t;
    const int n = p.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < n && p.remaining_bytes() > 0; ++i) {
        rt::Key k = p.ConsumeBool() ? rt::Key(p.ConsumeIntegralInRange(0, 10)) : rt::Key(p.ConsumeRandomLengthString(8));
        t.put(std::move(k), valor(p, hondo + 1));
    }
    return t;
}

rt::Value valor(FuzzedDataProvider& p, int hondo) {
    switch (p.ConsumeIntegralInRange(0, hondo > 4 ? 7 : 10)) {
        case 0: return rt::Value();
        case 1: return rt::Value(p.ConsumeBool());
        case 2: return rt::Value(p.ConsumeIntegral<std::uint8_t>());
        case 3: return rt::Value(p.ConsumeIntegral<std::int32_t>());
        case 4: return rt::Value(p.ConsumeIntegral<std::int64_t>());
        case 5: return rt::Value(p.PickValueInArray(kTextos));
        case 6: return rt::Value(p.ConsumeRandomLengthString(4096));
        case 7: return rt::Value(std::vector<std::int32_t>{p.ConsumeIntegral<std::int32_t>()});
        case 8: return rt::Value(std::vector<std::string>{p.ConsumeRandomLengthString(16)});
        case 9: return rt::Value(std::vector<rt::Value>{valor(p, hondo + 1), valor(p, hondo + 1)});
        default: return rt::Value(tabla(p, hondo));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    prepararProceso();
    Mundo mundo;
    FuzzedDataProvider p(data, size);
    const std::uint8_t codigos[] = {1, 2, 3, 4, 6, 7, 8, 9, 10};
    while (p.remaining_bytes() > 0) {
        const std::uint8_t codigo =
            p.ConsumeBool() ? p.PickValueInArray(codigos) : p.ConsumeIntegral<std::uint8_t>();
        const bool directo = p.ConsumeIntegralInRange(0, 3) == 0;
        rt::Value contenido = p.ConsumeBool() ? rt::Value(tabla(p, 0)) : valor(p, 0);
        if (directo) {
            mundo.lbl->customEventAction(p.ConsumeIntegralInRange(-2, 4), codigo, contenido);
        } else {
            rt::RaiseOptions o;
            o.caching = p.ConsumeBool() ? rt::caching::AddToRoomCache : rt::caching::DoNotCache;
            mundo.rival->client().opRaiseEvent(true, contenido, codigo, o);
        }
        mundo.lbl->service();
        mundo.rival->service();
    }
    if (mundo.lbl->getClient()->state() != rt::Joined) fallo("the session left the room", "");
    return 0;
}
