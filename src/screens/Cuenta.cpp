#include "screens/Cuenta.h"

#include <cstring>

#include "eng/http_client.h"
#include "eng/log.h"
#include "model/BaseBean.h"
#include "ui/Alertas.h"

// Both parts are needed: id 7 with an empty token is refused, as is id 0 with a token.
bool Cuenta::respuestaConCuenta(const BaseBean& respuesta) {
    const int id = respuesta.has("idUsuario") ? respuesta.getInt("idUsuario") : 0;
    const bool conToken = *respuesta.getString("token") != '\0';
    if (id >= 1 && conToken) return true;
    eng::log("ERROR: respuesta aceptada sin cuenta (idUsuario %d, %s token)", id, conToken ? "con" : "sin");
    return false;
}

bool Cuenta::recibirCuenta(Alertas& pantalla, eng::HttpResponse* response, BaseBean& respuesta,
                           const HacerPeticion::Manejador& reenvio, const Alerta& alerta) {
    std::string error;
    if (!pantalla.recibirRespuesta(response, respuesta, error, false)) {
        if (reenvio && sinRespuesta(response) &&
            HacerPeticion::reenviar(response, HacerPeticion::Familia::RECONSTRUIR_20, reenvio)) {
            return false;
        }
        eng::log("ERROR no controlado");
        pantalla.ocultarCargando();
        // The answer's message: a text key, as the thrown text is (an expired session
        // reads "old_token", whose text the alert shows).
        alerta(respuesta.getMensaje());
        return false;
    }
    pantalla.ocultarCargando();
    if (!respuestaConCuenta(respuesta)) {
        alerta(ERROR_SIN_CUENTA);
        return false;
    }
    return true;
}

bool Cuenta::sinRespuesta(const eng::HttpResponse* response) { return !response || !response->succeeded(); }

void Cuenta::leerEnviado(eng::HttpResponse* response, BaseBean& enviado) {
    // Without a request, enviado stays as the caller passed it.
    if (!response || !response->request()) return;
    enviado.deserialize(response->request()->requestData().c_str());
}

std::string Cuenta::textoDe(const BaseBean& respuesta, const BaseBean& enviado, const char* clave) {
    const rapidjson::Value* v = respuesta.miembro(clave);
    // An empty or non-text value counts as missing and falls back to what was sent.
    if (v && v->IsString() && v->GetStringLength() > 0) return std::string(v->GetString(), v->GetStringLength());
    return enviado.getString(clave);
}
