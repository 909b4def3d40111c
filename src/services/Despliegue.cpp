/*
 * Reads the package's JSON settings into one process-wide map and answers the getters from it.
 * They go through valor() and cargadoSiHaceFalta(), which runs leer() on the first access and
 * keeps its outcome, good or bad, until recargar(). fijar() writes into the same map, so an
 * override and a value from the file look alike to a caller.
 */
#include "services/Despliegue.h"

#include <map>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "eng/file_utils.h"
#include "eng/log.h"

namespace {

// The members leer() copies out of the file; others in it are ignored. A key constant added to the
// class must be listed here too, or its getter reads as empty.
const char* const kClaves[] = {
    Despliegue::CLAVE_AJUSTES,     Despliegue::SERVIDOR,           Despliegue::SERVIDOR_GLOPTERA,
    Despliegue::SERVIDOR_FOTOS,    Despliegue::APP_ID_TIEMPO_REAL, Despliegue::VERSION_TIEMPO_REAL,
    Despliegue::URL_MARKET_ANDROID, Despliegue::URL_MARKET_AMAZON, Despliegue::URL_FACEBOOK,
    Despliegue::URL_TWITTER,       Despliegue::SERVIDOR_TIEMPO_REAL,
};

// A deployment file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kTamanoMaximo = 64 * 1024;

struct Estado {
    // Set once a read was tried, even if it failed; cargado also needs a JSON object to have been
    // parsed.
    bool leido = false;
    bool cargado = false;
    std::map<std::string, std::string> valores;
};

// A local static is built at the first call, so static initialisers elsewhere may already ask for
// settings.
Estado& estado() {
    static Estado e;
    return e;
}

// Counts bytes, not characters: an accented letter in UTF-8 takes two bytes, both outside the
// three ranges, and fails the key.
bool esClaveValida(const std::string& clave) {
    if (clave.size() != 32) return false;
    for (char c : clave) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

void leer(Estado& e) {
    // Marked before anything can fail, so a missing file is searched for and logged once and not
    // at each getter.
    e.leido = true;
    e.cargado = false;
    e.valores.clear();

    const eng::FileUtils& files = eng::FileUtils::instance();
    const std::string ruta = files.fullPathForFilename(Despliegue::FICHERO);
    if (ruta.empty()) {
        eng::log("Despliegue: ERROR: deployment settings file \"%s\" not found in the package",
                 Despliegue::FICHERO);
        return;
    }
    const std::string texto = files.readFile(ruta);
    if (texto.empty() || texto.size() > kTamanoMaximo) {
        eng::log("Despliegue: ERROR: deployment settings file %s is empty, unreadable or too large",
                 ruta.c_str());
        return;
    }

    rapidjson::Document doc;
    // Iterative parsing: a malformed file nested deeply cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(texto.c_str(), texto.size());
    if (doc.HasParseError()) {
        eng::log("Despliegue: ERROR: %s is not valid JSON (%s at offset %zu)", ruta.c_str(),
                 rapidjson::GetParseError_En(doc.GetParseError()), doc.GetErrorOffset());
        return;
    }
    // FindMember() below may only be called on an object; an array or a bare text as root has to
    // stop here.
    if (!doc.IsObject()) {
        eng::log("Despliegue: ERROR: %s does not hold a JSON object", ruta.c_str());
        return;
    }

    // A missing or mistyped key is skipped alone, and the remaining ones still load.
    for (const char* clave : kClaves) {
        const auto it = doc.FindMember(clave);
        if (it == doc.MemberEnd()) {
            eng::log("Despliegue: ERROR: %s has no \"%s\"", ruta.c_str(), clave);
            continue;
        }
        if (!it->value.IsString()) {
            eng::log("Despliegue: ERROR: \"%s\" in %s is not a text", clave, ruta.c_str());
            continue;
        }
        e.valores[clave] = std::string(it->value.GetString(), it->value.GetStringLength());
    }
    const auto clave = e.valores.find(Despliegue::CLAVE_AJUSTES);
    // A malformed key is only reported. It stays in the map and claveAjustes() returns it, so
    // callers ask claveAjustesValida() before using it.
    if (clave != e.valores.end() && !esClaveValida(clave->second)) {
        // Never log the key itself, only what is wrong with it.
        eng::log("Despliegue: ERROR: \"%s\" must be 32 ASCII letters and digits (it has %zu bytes)",
                 Despliegue::CLAVE_AJUSTES, clave->second.size());
    }
    e.cargado = true;
}

Estado& cargadoSiHaceFalta() {
    Estado& e = estado();
    if (!e.leido) leer(e);
    return e;
}

}  // namespace

const std::string& Despliegue::valor(const std::string& clave) {
    // Gives the returned reference something lasting to point at when the key is absent; find() is
    // used so that a lookup adds no entry.
    static const std::string vacio;
    const Estado& e = cargadoSiHaceFalta();
    const auto it = e.valores.find(clave);
    return it == e.valores.end() ? vacio : it->second;
}

const std::string& Despliegue::claveAjustes() { return valor(CLAVE_AJUSTES); }
bool Despliegue::claveAjustesValida() { return esClaveValida(claveAjustes()); }
const std::string& Despliegue::servidor() { return valor(SERVIDOR); }
const std::string& Despliegue::servidorGloptera() { return valor(SERVIDOR_GLOPTERA); }
const std::string& Despliegue::servidorFotos() { return valor(SERVIDOR_FOTOS); }
const std::string& Despliegue::appIdTiempoReal() { return valor(APP_ID_TIEMPO_REAL); }
const std::string& Despliegue::versionTiempoReal() { return valor(VERSION_TIEMPO_REAL); }
const std::string& Despliegue::servidorTiempoReal() { return valor(SERVIDOR_TIEMPO_REAL); }
const std::string& Despliegue::urlMarketAndroid() { return valor(URL_MARKET_ANDROID); }
const std::string& Despliegue::urlMarketAmazon() { return valor(URL_MARKET_AMAZON); }
const std::string& Despliegue::urlFacebook() { return valor(URL_FACEBOOK); }
const std::string& Despliegue::urlTwitter() { return valor(URL_TWITTER); }

// The load has to come first: otherwise the next getter would run leer(), which clears the map and
// loses the override. Keys outside kClaves are accepted as well.
void Despliegue::fijar(const std::string& clave, const std::string& valor) {
    cargadoSiHaceFalta().valores[clave] = valor;
}

void Despliegue::recargar() {
    Estado& e = estado();
    // Clearing this flag is what makes the next access read again; nothing is read here.
    e.leido = false;
    e.cargado = false;
    e.valores.clear();
}

// May trigger the read itself, and can be true while single keys are missing.
bool Despliegue::cargado() { return cargadoSiHaceFalta().cargado; }
