#include "model/BaseBean.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "eng/log.h"
#include "model/Constantes.h"
#include "services/BDLocal.h"

namespace {

const char* const kErrorConexion = "ERROR_CONEXION";

int saturar(std::int64_t x) {
    if (x > INT_MAX) return INT_MAX;
    if (x < INT_MIN) return INT_MIN;
    return static_cast<int>(x);
}

// Why a parse was refused beyond what the reader itself reports.
enum class Rechazo { NINGUNO, PROFUNDO, INFINITO };

// Passes the reader's events on to a document, refusing nesting deeper than the bound
// and a number that no double can hold. A refusal stops the reader at that very event,
// so it never recurses deeper than the bound, and the document keeps what it held.
// (The library reads 2e308 as infinity without complaint, and its writer then stops
// half-way: a text written back, a saved ladder say, would no longer parse.)
class Vigilante {
public:
    Vigilante(rapidjson::Document& doc, int maximo) : doc_(doc), maximo_(maximo) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(std::int64_t i) { return doc_.Int64(i); }
    bool Uint64(std::uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) {
        if (!std::isfinite(d)) return rechazar(Rechazo::INFINITO);
        return doc_.Double(d);
    }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copiar) { return doc_.RawNumber(s, n, copiar); }
    bool String(const char* s, rapidjson::SizeType n, bool copiar) { return doc_.String(s, n, copiar); }
    bool Key(const char* s, rapidjson::SizeType n, bool copiar) { return doc_.Key(s, n, copiar); }
    bool StartObject() { return entrar() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --profundidad_;
        return doc_.EndObject(n);
    }
    bool StartArray() { return entrar() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --profundidad_;
        return doc_.EndArray(n);
    }

    Rechazo rechazo() const { return rechazo_; }

private:
    bool entrar() { return ++profundidad_ <= maximo_ || rechazar(Rechazo::PROFUNDO); }
    bool rechazar(Rechazo r) {
        rechazo_ = r;
        return false;
    }

    rapidjson::Document& doc_;
    const int maximo_;
    int profundidad_ = 0;
    Rechazo rechazo_ = Rechazo::NINGUNO;
};

// One read of a C string into a document through the checks above; for
// rapidjson::Document::Populate, which takes the value only when the read succeeded.
//
// Numbers are read the library's default way, never with its full-precision option:
// that path reads past the end of its table of powers of ten on a long run of digits
// with a large exponent, and this text comes from outside. Every field the game reads
// is an integer, a boolean or a text, and those are read exactly; only a fraction the
// game never looks at may come back a unit off in its last place.
struct Lectura {
    const char* texto;
    int maximo;
    rapidjson::ParseResult resultado;
    Rechazo rechazo = Rechazo::NINGUNO;

    bool operator()(rapidjson::Document& doc) {
        Vigilante vigilante(doc, maximo);
        rapidjson::Reader lector;
        rapidjson::StringStream entrada(texto);
        resultado = lector.Parse(entrada, vigilante);
        rechazo = vigilante.rechazo();
        return !resultado.IsError();
    }
};

}  // namespace

BaseBean::BaseBean() { documento.SetObject(); }

BaseBean::~BaseBean() = default;

// --- reading rules ---

namespace {

// The leading decimal integer of a text, held at one past the 32-bit ends so that an
// overflow stays visible.
std::int64_t enteroLargoDeTexto(const char* s) {
    if (!s) return 0;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negativo = false;
    if (*s == '+' || *s == '-') {
        negativo = *s == '-';
        ++s;
    }
    std::int64_t valor = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        valor = valor * 10 + (*s - '0');
        if (valor > static_cast<std::int64_t>(INT_MAX) + 1) {
            valor = static_cast<std::int64_t>(INT_MAX) + 1;  // keeps going without overflow
        }
    }
    return negativo ? -valor : valor;
}

}  // namespace

int BaseBean::enteroDeTexto(const char* s) { return saturar(enteroLargoDeTexto(s)); }

bool BaseBean::enRango(const rapidjson::Value* v) {
    if (!v) return true;
    std::int64_t x = 0;
    if (v->IsInt64()) x = v->GetInt64();
    else if (v->IsUint64()) return false;  // beyond the 64-bit signed range
    else if (v->IsString()) x = enteroLargoDeTexto(v->GetString());
    else return true;
    return x >= 0 && x <= INT_MAX;
}

std::string BaseBean::claveFueraDeRango(std::initializer_list<const char*> claves) const {
    for (const char* clave : claves)
        if (!enRango(miembro(clave))) return clave;
    return std::string();
}

std::string BaseBean::filaFueraDeRango(const char* lista, const char* campo) const {
    const int n = countArray(lista);
    for (int i = 0; i < n; ++i) {
        const rapidjson::Value* e = elemento(lista, i);
        if (enRango(campo ? miembroDe(e, campo) : e)) continue;
        return campo ? std::string(lista) + "." + campo : std::string(lista);
    }
    return std::string();
}

bool BaseBean::aceptarValores() {
    if (parseFallido_ || !documento.IsObject()) return true;  // unreadable already
    const std::string clave = fueraDeRango();
    if (clave.empty()) return true;
    eng::log("ERROR: respuesta mal formada: %s fuera de rango", clave.c_str());
    documento.SetObject();
    marcarParse(true);
    return false;
}

int BaseBean::enteroDe(const rapidjson::Value* v) {
    if (!v) return 0;
    if (v->IsInt()) return v->GetInt();
    if (v->IsInt64()) return saturar(v->GetInt64());
    if (v->IsUint64()) return INT_MAX;  // beyond the 64-bit signed range
    if (v->IsString()) return enteroDeTexto(v->GetString());
    return 0;
}

bool BaseBean::booleanoDe(const rapidjson::Value* v) {
    if (!v) return false;
    if (v->IsBool()) return v->GetBool();
    if (v->IsInt64()) return v->GetInt64() != 0;
    if (v->IsUint64()) return v->GetUint64() != 0;
    if (v->IsString()) return enteroDeTexto(v->GetString()) != 0;
    return false;
}

const char* BaseBean::textoDe(const rapidjson::Value* v) {
    if (v && v->IsString()) return v->GetString();
    return "";
}

const rapidjson::Value* BaseBean::miembroDe(const rapidjson::Value* v, const char* key) {
    if (!v || !key || !v->IsObject()) return nullptr;
    auto it = v->FindMember(key);
    return it == v->MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* BaseBean::miembro(const char* key) const { return miembroDe(&documento, key); }

bool BaseBean::has(const char* key) const { return miembro(key) != nullptr; }
int BaseBean::getInt(const char* key) const { return enteroDe(miembro(key)); }
bool BaseBean::getBool(const char* key) const { return booleanoDe(miembro(key)); }
const char* BaseBean::getString(const char* key) const { return textoDe(miembro(key)); }

int BaseBean::countArray(const char* key) const {
    const rapidjson::Value* v = miembro(key);
    return v && v->IsArray() ? static_cast<int>(v->Size()) : 0;
}

const rapidjson::Value* BaseBean::elemento(const char* key, int i) const {
    const rapidjson::Value* v = miembro(key);
    if (!v || !v->IsArray() || i < 0 || static_cast<rapidjson::SizeType>(i) >= v->Size()) return nullptr;
    return &(*v)[static_cast<rapidjson::SizeType>(i)];
}

// --- writing ---

rapidjson::Value& BaseBean::objeto() {
    if (!documento.IsObject()) documento.SetObject();
    return documento;
}

void BaseBean::quitar(const char* key) {
    if (!key || !documento.IsObject()) return;
    for (auto it = documento.FindMember(key); it != documento.MemberEnd(); it = documento.FindMember(key)) {
        documento.RemoveMember(it);
    }
}

void BaseBean::borrarEnOrden(const char* key) {
    if (!key || !documento.IsObject()) return;
    for (auto it = documento.FindMember(key); it != documento.MemberEnd(); it = documento.FindMember(key)) {
        documento.EraseMember(it);
    }
}

void BaseBean::setInt(const char* key, int value) {
    if (!key) return;
    quitar(key);
    auto& a = documento.GetAllocator();
    objeto().AddMember(rapidjson::Value(key, a), rapidjson::Value(value), a);
}

void BaseBean::setBool(const char* key, bool value) {
    if (!key) return;
    quitar(key);
    auto& a = documento.GetAllocator();
    objeto().AddMember(rapidjson::Value(key, a), rapidjson::Value(value), a);
}

void BaseBean::setString(const char* key, const char* value) {
    if (!key) return;
    if (!value) value = "";
    // Copied before the old member goes: the value may point into this very document.
    auto& a = documento.GetAllocator();
    rapidjson::Value copia(value, static_cast<rapidjson::SizeType>(std::strlen(value)), a);
    quitar(key);
    objeto().AddMember(rapidjson::Value(key, a), copia, a);
}

void BaseBean::setString(const char* key, const std::string& value) {
    if (!key) return;
    auto& a = documento.GetAllocator();
    rapidjson::Value copia(value.data(), static_cast<rapidjson::SizeType>(value.size()), a);
    quitar(key);
    objeto().AddMember(rapidjson::Value(key, a), copia, a);
}

// --- common accessors ---

void BaseBean::setIdUsuario(int idUsuario) { setInt("idUsuario", idUsuario); }

int BaseBean::getIdUsuario() const {
    if (!has("idUsuario")) return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO);
    return getInt("idUsuario");
}

void BaseBean::setIdFb(const char* idFB) { setString("idFB", idFB); }

bool BaseBean::getAutomata() const { return getBool("automata"); }

bool BaseBean::getCorrecto() const {
    if (parseFallido_ || !documento.IsObject()) return false;
    const rapidjson::Value* v = miembro("correcto");
    return v && v->IsString() && v->GetStringLength() == 4 && std::memcmp(v->GetString(), "true", 4) == 0;
}

const char* BaseBean::getMensaje() const {
    if (parseFallido_ || !documento.IsObject()) return kErrorConexion;
    const rapidjson::Value* v = miembro("mensaje");
    if (!v || !v->IsString()) return kErrorConexion;
    return v->GetString();
}

// --- serialize / deserialize ---

void BaseBean::ponerCamposComunes(bool conToken) {
    objeto();
    // All three go first and come back in order, so that however often a bean is
    // serialised they stay the last three members, once each.
    borrarEnOrden("version");
    borrarEnOrden("deviceID");
    borrarEnOrden("token");
    setString("version", Constantes::VERSION_JUEGO);
    setString("deviceID", BDLocal::getStringForKey(BDLocal::BD_LOCAL_UID));
    if (conToken) setString("token", BDLocal::getStringForKey(BDLocal::BD_LOCAL_TOKEN));
}

std::string BaseBean::serialize() {
    ponerCamposComunes(true);
    return escribir(documento);
}

void BaseBean::deserialize(const char* text) {
    if (!text) {
        eng::log("JSON no legible: sin texto");
        marcarParse(true);
        return;
    }
    marcarParse(!parsear(documento, text, std::strlen(text)));
}

bool BaseBean::parsear(rapidjson::Document& doc, const char* text, std::size_t length, bool registrar) {
    if (!text) return false;
    if (std::memchr(text, '\0', length)) {
        if (registrar) eng::log("JSON no legible: byte nulo en el texto");
        return false;
    }
    // With no zero byte before text[length], which is the terminating one, the text is
    // read as a C string: the library's faster stream.
    Lectura lectura{text, PROFUNDIDAD_MAXIMA, {}};
    doc.Populate(lectura);
    if (!lectura.resultado.IsError()) return true;
    if (registrar) {
        if (lectura.rechazo == Rechazo::PROFUNDO) {
            eng::log("JSON no legible: anidado más de %d niveles", PROFUNDIDAD_MAXIMA);
        } else if (lectura.rechazo == Rechazo::INFINITO) {
            eng::log("JSON no legible: un número fuera del alcance de un double");
        } else {
            eng::log("JSON no legible: %s (posición %zu)", rapidjson::GetParseError_En(lectura.resultado.Code()),
                     lectura.resultado.Offset());
        }
    }
    return false;
}

std::string BaseBean::escribir(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}
