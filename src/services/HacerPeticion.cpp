#include "services/HacerPeticion.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <vector>

#include "eng/director.h"
#include "eng/log.h"
#include "eng/scheduler.h"
#include "model/BaseBean.h"
#include "model/Constantes.h"
#include "model/MensajeError.h"
#include "services/Utilidades.h"

namespace {

// The host of an http or https address, without port or user part.
std::string hostDe(const std::string& url) {
    std::size_t inicio = url.find("://");
    if (inicio == std::string::npos) return "";
    inicio += 3;
    std::size_t fin = url.find_first_of("/?#", inicio);
    std::string autoridad = url.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
    std::size_t arroba = autoridad.rfind('@');
    if (arroba != std::string::npos) autoridad = autoridad.substr(arroba + 1);
    // An IPv6 literal has colons of its own, so it is cut after its bracket: "[::1]:80" gives
    // "[::1]".
    if (!autoridad.empty() && autoridad[0] == '[') {
        std::size_t cierre = autoridad.find(']');
        return autoridad.substr(0, cierre == std::string::npos ? std::string::npos : cierre + 1);
    }
    return autoridad.substr(0, autoridad.find(':'));
}

// Loopback only: "localhost", [::1] or a literal 127.x.y.z address.
bool esEstaMaquina(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string accionDe(const rapidjson::Value* d) {
    const rapidjson::Value* v = BaseBean::miembroDe(d, "accion");
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// Whether a body read as `leido` (null: it is not JSON) carries a session token.
bool llevaToken(const rapidjson::Value* leido) {
    const rapidjson::Value* token = BaseBean::miembroDe(leido, "token");
    // An empty token counts as none, so such a body may still go over plain http.
    return token && token->IsString() && token->GetStringLength() > 0;
}

}  // namespace

eng::HttpRequest::Callback HacerPeticion::protegido(eng::HttpRequest::Callback manejador) {
    return [manejador = std::move(manejador)](eng::HttpClient* cliente, eng::HttpResponse* respuesta) {
        const char* accion = respuesta && respuesta->request() ? respuesta->request()->tag().c_str() : "";
        try {
            manejador(cliente, respuesta);
        } catch (const MensajeError& e) {
            eng::log("ERROR: la respuesta de %s dejo escapar \"%s\"; se descarta", accion, e.texto().c_str());
        } catch (const std::exception& e) {
            eng::log("ERROR: la respuesta de %s dejo escapar \"%s\"; se descarta", accion, e.what());
        } catch (...) {
            eng::log("ERROR: la respuesta de %s dejo escapar una excepcion; se descarta", accion);
        }
    };
}

bool HacerPeticion::puedeViajar(const std::string& url, const std::string& body) {
    rapidjson::Document d;
    const bool leido = BaseBean::parsear(d, body.c_str(), body.size(), false);
    return puedeViajar(url, leido ? &d : nullptr);
}

// The address is judged before the body: anything but plain http passes, then loopback passes, and
// only for the rest does the token decide.
bool HacerPeticion::puedeViajar(const std::string& url, const rapidjson::Value* leido) {
    if (!Utilidades::empiezaPorSinMayusculas(url, "http://")) return true;  // https, or an address curl refuses anyway
    if (esEstaMaquina(hostDe(url))) return true;
    return !llevaToken(leido);
}

void HacerPeticion::enviar(const std::string& url, const std::string& body, const rapidjson::Value* leido,
                           const Manejador& manejador, int intentos) {
    eng::log("enviamos al servidor %s", leido ? Utilidades::textoSinSecretos(*leido).c_str()
                                              : Utilidades::textoSinSecretos(body).c_str());

    auto* request = new eng::HttpRequest();
    request->setRequestType(eng::HttpRequest::Type::POST);
    request->setUrl(url);
    request->setRequestData(body);
    request->setTimeouts(TIEMPO_CONEXION, TIEMPO_LECTURA);
    request->setAttempts(intentos);
    request->setTag(accionDe(leido));
    if (manejador) {
        request->setResponseCallback(protegido(manejador.funcion()));
        request->setOwner(manejador.propietario());
    }

    eng::HttpClient* client = eng::HttpClient::getInstance();
    if (puedeViajar(url, leido)) {
        client->send(request);
    } else {
        eng::log("ERROR: no se envía la petición: lleva el token de sesión y %s no es https", url.c_str());
        client->answerWithFailure(request, "the session token is only sent over https");
    }
    request->release();
}

void HacerPeticion::enviar(const std::string& url, const std::string& body, const Manejador& manejador, int intentos) {
    // The document lives only for this call, so the pointer passed on must not be kept.
    rapidjson::Document d;
    const bool leido = BaseBean::parsear(d, body.c_str(), body.size(), false);
    enviar(url, body, leido ? &d : nullptr, manejador, intentos);
}

void HacerPeticion::peticion(const std::string& body, const Manejador& manejador) {
    enviar(Constantes::SERVER(), body, manejador, 0);
}

void HacerPeticion::peticionGloptera(const std::string& body, const Manejador& manejador) {
    enviar(Constantes::SERVER_GLOPTERA(), body, manejador, 0);
}

bool HacerPeticion::contarFallo(Familia familia, int& intentos) {
    int antes = intentos;
    switch (familia) {
        case Familia::RECONSTRUIR_20:
        case Familia::GUARDADA_20:
            // Counts even when giving up: 19 becomes 20 and sends, 20 becomes 21 and does not.
            intentos = antes + 1;
            return antes < 20;
        case Familia::GUARDADA_10:
            // From 0 the steps are 2, 4 and so on up to 20, ten re-sends; the next failure finds
            // 20, leaves 21 and gives up.
            if (antes < 20) {
                intentos = antes + 2;
                return true;
            }
            intentos = antes + 1;
            return false;
        case Familia::RECONSTRUIR_21:
            // The last re-send turns 20 into 21; from then on the counter stays at 21.
            if (antes < 21) {
                intentos = antes + 1;
                return true;
            }
            return false;
    }
    return false;
}

bool HacerPeticion::reenviar(eng::HttpResponse* fallida, Familia familia, const Manejador& manejador) {
    int intentos = 0;
    if (!siguienteIntento(fallida, familia, intentos)) return false;
    std::string url = fallida->request()->url();
    std::string viejo = fallida->request()->requestData();
    enviarTrasEspera(familia, intentos, manejador, [url, viejo, manejador, intentos] {
        // The stored body, read once: its common fields rebuilt, then sent as it is now.
        BaseBean bean;
        bean.deserialize(viejo.c_str());
        if (bean.parseFallido() || !bean.documento.IsObject()) {
            enviar(url, viejo, manejador, intentos);
        } else {
            const std::string body = bean.serialize();
            enviar(url, body, &bean.documento, manejador, intentos);
        }
    });
    return true;
}

bool HacerPeticion::reenviar(eng::HttpResponse* fallida, Familia familia,
                             const std::function<std::string()>& reconstruir, const Manejador& manejador) {
    int intentos = 0;
    if (!siguienteIntento(fallida, familia, intentos)) return false;
    std::string url = fallida->request()->url();
    std::string body = reconstruir ? reconstruir() : std::string();
    enviarTrasEspera(familia, intentos, manejador,
                     [url, body, manejador, intentos] { enviar(url, body, manejador, intentos); });
    return true;
}

bool HacerPeticion::siguienteIntento(eng::HttpResponse* fallida, Familia familia, int& intentos) {
    if (!fallida || !fallida->request()) {
        eng::log("reenvío imposible: no hay petición fallida");
        return false;
    }
    // Starts from the failed request's own count: under RECONSTRUIR_20, a request sent with 3
    // leads to one sent with 4.
    intentos = fallida->request()->attempts();
    return contarFallo(familia, intentos);
}

double HacerPeticion::esperaReenvio(int reenvio) {
    double espera = ESPERA_PRIMER_REENVIO;
    for (int n = 1; n < reenvio && espera < ESPERA_MAXIMA_REENVIO; ++n) espera *= 2;
    return espera < ESPERA_MAXIMA_REENVIO ? espera : ESPERA_MAXIMA_REENVIO;
}

int HacerPeticion::numeroDeReenvio(Familia familia, int intentos) {
    return familia == Familia::GUARDADA_10 ? intentos / 2 : intentos;
}

namespace {
// The scheduler keys of the re-sends scheduled and perhaps still waiting; a key whose
// wait has run (or that a director reset dropped) is pruned when they are counted.
std::vector<std::string>& clavesEnEspera() {
    static std::vector<std::string> claves;
    return claves;
}
}  // namespace

std::size_t HacerPeticion::reenviosEnEspera() {
    auto& claves = clavesEnEspera();
    const eng::Scheduler* s = eng::Director::getInstance()->getScheduler();
    claves.erase(std::remove_if(claves.begin(), claves.end(),
                                [s](const std::string& c) { return !s->isScheduled(c, nullptr); }),
                 claves.end());
    return claves.size();
}

void HacerPeticion::enviarTrasEspera(Familia familia, int intentos, const Manejador& manejador,
                                     std::function<void()> envio) {
    // Each waiting re-send has a key of its own, so two requests of one screen never
    // replace each other's wait.
    static unsigned long siguiente = 0;
    const std::string clave = "HacerPeticion::reenvio#" + std::to_string(++siguiente);
    const std::weak_ptr<void> propietario = manejador.propietario();
    const bool conPropietario = eng::guardsAnObject(propietario);
    const double espera = esperaReenvio(numeroDeReenvio(familia, intentos));
    eng::Director::getInstance()->getScheduler()->schedule(
        [propietario, conPropietario, envio = std::move(envio)](float) {
            if (conPropietario && propietario.expired()) {
                eng::log("reenvío descartado: la pantalla que lo pidió ya no está");
                return;
            }
            envio();
        },
        nullptr, 0, 0, static_cast<float>(espera), clave);
    reenviosEnEspera();  // prunes the keys already run
    clavesEnEspera().push_back(clave);
}
