#include "screens/Cuenta.h"

#include <cstring>

#include "eng/http_client.h"
#include "eng/log.h"
#include "model/BaseBean.h"

bool Cuenta::respuestaConCuenta(const BaseBean& respuesta) {
    const int id = respuesta.has("idUsuario") ? respuesta.getInt("idUsuario") : 0;
    const bool conToken = *respuesta.getString("token") != '\0';
    if (id >= 1 && conToken) return true;
    eng::log("ERROR: respuesta aceptada sin cuenta (idUsuario %d, %s token)", id, conToken ? "con" : "sin");
    return false;
}

void Cuenta::leerEnviado(eng::HttpResponse* response, BaseBean& enviado) {
    if (!response || !response->request()) return;
    enviado.deserialize(response->request()->requestData().c_str());
}

std::string Cuenta::textoDe(const BaseBean& respuesta, const BaseBean& enviado, const char* clave) {
    const rapidjson::Value* v = respuesta.miembro(clave);
    if (v && v->IsString() && v->GetStringLength() > 0) return std::string(v->GetString(), v->GetStringLength());
    return enviado.getString(clave);
}
