#include "services/HacerPeticion.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "eng/log.h"
#include "model/BaseBean.h"
#include "model/Constantes.h"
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

std::string accionDe(const rapidjson::Document& d) {
    const rapidjson::Value* v = BaseBean::miembroDe(&d, "accion");
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

}  // namespace

bool HacerPeticion::puedeViajar(const std::string& url, const std::string& body) {
    if (!Utilidades::empiezaPorSinMayusculas(url, "http://")) return true;  // https, or an address curl refuses anyway
    if (esEstaMaquina(hostDe(url))) return true;
    rapidjson::Document d;
    if (!BaseBean::parsear(d, body.c_str(), body.size(), false)) return true;  // a text without members
    const rapidjson::Value* token = BaseBean::miembroDe(&d, "token");
    return !(token && token->IsString() && token->GetStringLength() > 0);
}

void HacerPeticion::enviar(const std::string& url, const std::string& body, const Manejador& manejador, int intentos) {
    eng::log("enviamos al servidor %s", Utilidades::textoSinSecretos(body).c_str());

    auto* request = new eng::HttpRequest();
    request->setRequestType(eng::HttpRequest::Type::POST);
    request->setUrl(url);
    request->setRequestData(body);
    request->setAttempts(intentos);
    {
        rapidjson::Document d;
        if (BaseBean::parsear(d, body.c_str(), body.size(), false)) request->setTag(accionDe(d));
    }
    if (manejador) {
        request->setResponseCallback(manejador.funcion());
        request->setOwner(manejador.propietario());
    }

    eng::HttpClient* client = eng::HttpClient::getInstance();
    // Shared settings of the one client; other users (pictures) set their own.
    client->setTimeoutForConnect(TIEMPO_CONEXION);
    client->setTimeoutForRead(TIEMPO_LECTURA);
    if (puedeViajar(url, body)) {
        client->send(request);
    } else {
        eng::log("ERROR: no se envía la petición: lleva el token de sesión y %s no es https", url.c_str());
        client->answerWithFailure(request, "the session token is only sent over https");
    }
    request->release();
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
            intentos = antes + 1;
            return antes < 20;
        case Familia::GUARDADA_10:
            if (antes < 20) {
                intentos = antes + 2;
                return true;
            }
            intentos = antes + 1;
            return false;
        case Familia::RECONSTRUIR_21:
            if (antes < 21) {
                intentos = antes + 1;
                return true;
            }
            return false;
    }
    return false;
}

std::string HacerPeticion::renovarCamposComunes(const std::string& body) {
    BaseBean bean;
    bean.deserialize(body.c_str());
    if (bean.parseFallido() || !bean.documento.IsObject()) return body;
    return bean.serialize();
}

bool HacerPeticion::reenviar(eng::HttpResponse* fallida, Familia familia, const Manejador& manejador) {
    if (!fallida || !fallida->request()) {
        eng::log("reenvío imposible: no hay petición fallida");
        return false;
    }
    return reenviar(fallida, familia, renovarCamposComunes(fallida->request()->requestData()), manejador);
}

bool HacerPeticion::reenviar(eng::HttpResponse* fallida, Familia familia, const std::string& cuerpoNuevo,
                             const Manejador& manejador) {
    if (!fallida || !fallida->request()) {
        eng::log("reenvío imposible: no hay petición fallida");
        return false;
    }
    int intentos = fallida->request()->attempts();
    if (!contarFallo(familia, intentos)) return false;
    enviar(fallida->request()->url(), cuerpoNuevo, manejador, intentos);
    return true;
}
