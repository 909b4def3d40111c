// The common check of a server answer, and the secret-free form of logged texts.
#include <cstring>

#include "eng/http_client.h"
#include "eng/log.h"
#include "model/BaseBean.h"
#include "model/MensajeError.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

namespace {

const char* const kSecretos[] = {"token", "newToken", "pass", "passNuevo"};
const char* const kOculto = "***";

bool esSecreto(const char* nombre, std::size_t n) {
    for (const char* s : kSecretos)
        if (std::strlen(s) == n && std::memcmp(s, nombre, n) == 0) return true;
    return false;
}

void ocultar(rapidjson::Value& v, rapidjson::Document::AllocatorType& a) {
    if (v.IsObject()) {
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            if (esSecreto(it->name.GetString(), it->name.GetStringLength())) it->value.SetString(kOculto, a);
            else ocultar(it->value, a);
        }
    } else if (v.IsArray()) {
        for (auto& e : v.GetArray()) ocultar(e, a);
    }
}

// The end of the JSON string that opens at s[i] (the index of its closing quote), or
// the text's size when it does not close.
std::size_t finDeTexto(const std::string& s, std::size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i;
    }
    return s.size();
}

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// For a text that does not parse: walks its strings in order, and after a string that
// names a secret and is followed by ':' replaces the value up to its end.
std::string ocultarEnTexto(std::string s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            ++i;
            continue;
        }
        std::size_t fin = finDeTexto(s, i);
        if (fin >= s.size()) break;
        bool secreto = esSecreto(s.data() + i + 1, fin - i - 1);
        std::size_t k = fin + 1;
        while (k < s.size() && blanco(s[k])) ++k;
        if (!secreto || k >= s.size() || s[k] != ':') {
            i = fin + 1;
            continue;
        }
        ++k;
        while (k < s.size() && blanco(s[k])) ++k;
        std::size_t finValor;
        if (k < s.size() && s[k] == '"') {
            finValor = finDeTexto(s, k);
            finValor = finValor < s.size() ? finValor + 1 : s.size();
        } else {
            finValor = s.find_first_of(",}] \t\r\n", k);
            if (finValor == std::string::npos) finValor = s.size();
        }
        std::string reemplazo = std::string("\"") + kOculto + "\"";
        s.replace(k, finValor - k, reemplazo);
        i = k + reemplazo.size();
    }
    return s;
}

}  // namespace

std::string Utilidades::textoSinSecretos(const std::string& texto) {
    rapidjson::Document d;
    if (!BaseBean::parsear(d, texto.c_str(), texto.size(), false)) return ocultarEnTexto(texto);
    ocultar(d, d.GetAllocator());
    return BaseBean::escribir(d);
}

bool Utilidades::recibirDatos(eng::HttpResponse* response, BaseBean* bean, bool lanzar) {
    if (!response) {
        eng::log("Error de conexión");
        throw MensajeError("ERROR_CONEXION");
    }
    if (!response->succeeded()) {
        eng::log("response failed");
        eng::log("error buffer: %s", response->errorText().c_str());
        throw MensajeError("ERROR_CONEXION");
    }
    const std::string texto = response->responseText();
    eng::log("JSON %s", textoSinSecretos(texto).c_str());
    if (texto.empty()) throw MensajeError("ERROR_CONEXION");

    BaseBean sinBean;  // a caller without a bean still gets the verdict
    if (!bean) bean = &sinBean;
    // An answer with a zero byte in it is unreadable: reading it as a C text would judge
    // only the part before the zero.
    bean->deserialize(texto.find('\0') == std::string::npos ? texto.c_str() : nullptr);

    // Only an answer of the game server gets here, so only it may renew the session.
    if (!bean->parseFallido()) {
        const char* nuevo = bean->getString("newToken");
        if (*nuevo) BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, nuevo);
    }

    if (bean->getCorrecto()) {
        eng::log("retorna true");
        return true;
    }
    eng::log("false");
    const std::string mensaje = bean->getMensaje();
    if (lanzar && mensaje == "old_token") throw MensajeError(obtenerCadenaIdioma("old_token"));
    if (lanzar) {
        eng::log("excepcion %s", mensaje.c_str());
        throw MensajeError(mensaje);
    }
    eng::log("retorna false");
    return false;
}
