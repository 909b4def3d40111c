// The common check of a server answer, and the secret-free form of logged texts.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstring>

#include "eng/http_client.h"
#include "eng/log.h"
#include "model/BaseBean.h"
#include "model/MensajeError.h"
#include "services/BDLocal.h"
#include "services/Utilidades.h"

namespace {

// The right answer of a question is a secret too: a log is no way to read it before it
// is typed.
const char* const kSecretos[] = {"token", "newToken", "pass", "passNuevo", "respuesta"};
const char* const kOculto = "***";

bool esSecreto(const char* nombre, std::size_t n) {
    for (const char* s : kSecretos)
        if (std::strlen(s) == n && std::memcmp(s, nombre, n) == 0) return true;
    return false;
}

// Writes compact JSON as the library's writer does, except that the value of a member
// whose name is a secret (whatever that value is, a whole object or list included) is
// written as the text "***".
class EscritorSinSecretos {
public:
    explicit EscritorSinSecretos(rapidjson::StringBuffer& b) : w_(b) {}

    bool Null() { return valor([this] { return w_.Null(); }); }
    bool Bool(bool x) { return valor([&] { return w_.Bool(x); }); }
    bool Int(int x) { return valor([&] { return w_.Int(x); }); }
    bool Uint(unsigned x) { return valor([&] { return w_.Uint(x); }); }
    bool Int64(std::int64_t x) { return valor([&] { return w_.Int64(x); }); }
    bool Uint64(std::uint64_t x) { return valor([&] { return w_.Uint64(x); }); }
    bool Double(double x) { return valor([&] { return w_.Double(x); }); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool c) { return valor([&] { return w_.RawNumber(s, n, c); }); }
    bool String(const char* s, rapidjson::SizeType n, bool c) { return valor([&] { return w_.String(s, n, c); }); }
    bool Key(const char* s, rapidjson::SizeType n, bool c) {
        if (saltando_) return true;
        secretoSigue_ = esSecreto(s, n);
        return w_.Key(s, n, c);
    }
    bool StartObject() { return abrir([this] { return w_.StartObject(); }); }
    bool EndObject(rapidjson::SizeType n) { return cerrar([&] { return w_.EndObject(n); }); }
    bool StartArray() { return abrir([this] { return w_.StartArray(); }); }
    bool EndArray(rapidjson::SizeType n) { return cerrar([&] { return w_.EndArray(n); }); }

private:
    template <class F>
    bool valor(F escribir) {
        if (saltando_) return true;
        if (secretoSigue_) {
            secretoSigue_ = false;
            return w_.String(kOculto);
        }
        return escribir();
    }
    template <class F>
    bool abrir(F escribir) {
        if (saltando_) {
            ++saltando_;
            return true;
        }
        if (secretoSigue_) {
            secretoSigue_ = false;
            saltando_ = 1;
            return w_.String(kOculto);
        }
        return escribir();
    }
    template <class F>
    bool cerrar(F escribir) {
        if (saltando_) {
            --saltando_;
            return true;
        }
        return escribir();
    }

    rapidjson::Writer<rapidjson::StringBuffer> w_;
    bool secretoSigue_ = false;  // the next value is a secret's
    int saltando_ = 0;           // depth inside a secret's object or list
};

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
    return textoSinSecretos(d);
}

std::string Utilidades::textoSinSecretos(const rapidjson::Value& valor) {
    rapidjson::StringBuffer buffer;
    EscritorSinSecretos escritor(buffer);
    valor.Accept(escritor);
    return std::string(buffer.GetString(), buffer.GetSize());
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
    // An accepted answer whose counts or ids are out of their range is unreadable,
    // before anything of it (a new token included) is kept.
    if (bean->getCorrecto()) bean->aceptarValores();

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
