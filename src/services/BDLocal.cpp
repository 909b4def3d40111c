#include "services/BDLocal.h"

#include <climits>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"

// The # operator turns the constant's name into its text. Renaming a constant therefore changes
// the stored key, and values saved under the old name read as missing.
#define BDLOCAL_CLAVE(nombre) const char* const BDLocal::nombre = #nombre

BDLOCAL_CLAVE(BD_LOCAL_VALORES_INICIALES);
BDLOCAL_CLAVE(BD_LOCAL_ID_USUARIO);
BDLOCAL_CLAVE(BD_LOCAL_NOMBRE_USUARIO);
BDLOCAL_CLAVE(BD_LOCAL_MAIL_USUARIO);
BDLOCAL_CLAVE(BD_LOCAL_ID_FB);
BDLOCAL_CLAVE(BD_LOCAL_SOY_INVITADO);
BDLOCAL_CLAVE(BD_LOCAL_TOKEN);
BDLOCAL_CLAVE(BD_LOCAL_UID);
BDLOCAL_CLAVE(BD_LOCAL_PAIS);
BDLOCAL_CLAVE(BD_LOCAL_MOSTRAR_AMIGOS_GLOPTERA);
BDLOCAL_CLAVE(BD_LOCAL_MOSTRAR_PUBLICIDAD);
BDLOCAL_CLAVE(BD_LOCAL_PARTIDA_10);
BDLOCAL_CLAVE(BD_LOCAL_PARTIDA_SOLO);
BDLOCAL_CLAVE(BD_LOCAL_PARTIDA_SOLO_TEMP);
BDLOCAL_CLAVE(BD_LOCAL_ID_CHISTE);
BDLOCAL_CLAVE(BD_LOCAL_LOGROS_NUEVOS);
BDLOCAL_CLAVE(BD_LOCAL_ANIMACION_GANAR);
BDLOCAL_CLAVE(BD_LOCAL_FIN_TRAMPAS);
BDLOCAL_CLAVE(BD_LOCAL_AYUDA_MOSTRADA);
BDLOCAL_CLAVE(BD_LOCAL_ID_ROOM);
BDLOCAL_CLAVE(BD_LOCAL_SONIDO);
BDLOCAL_CLAVE(BD_LOCAL_VIBRACION_JUEGO);
BDLOCAL_CLAVE(BD_LOCAL_RECIBIR_NOTIS);
BDLOCAL_CLAVE(BD_LOCAL_NOTIS_SONIDO);
BDLOCAL_CLAVE(BD_LOCAL_NOTIS_VIBRACION);
BDLOCAL_CLAVE(BD_LOCAL_NOTIS_LUMINOSO);
BDLOCAL_CLAVE(BD_LOCAL_NOTIS_AGRUPAR);
BDLOCAL_CLAVE(BD_LOCAL_NOTIS_CAMPANA);
BDLOCAL_CLAVE(BD_LOCAL_JUEGO_TURNOS);
BDLOCAL_CLAVE(IDIOMA_PANEL);
BDLOCAL_CLAVE(PUNTUAR_APP);
BDLOCAL_CLAVE(ACTUALIZAR_APP);
BDLOCAL_CLAVE(HORA_B);
BDLOCAL_CLAVE(HAY_PETICION);
BDLOCAL_CLAVE(AVISO_AMAZON);

#undef BDLOCAL_CLAVE

// For key 7 the text is DESCARGAR_JUEGO_7.
std::string BDLocal::claveDescargarJuego(int key) { return "DESCARGAR_JUEGO_" + std::to_string(key); }

namespace {

// Empty until observarEscrituras sets it; escribir tests it before calling.
BDLocal::ObservadorEscritura& observador() {
    static BDLocal::ObservadorEscritura o;
    return o;
}

// Without a valid settings key nothing reaches the store: what is enciphered under any
// other key can never be read back once the deployment file is fixed, and would stay in
// the store for good. The run keeps its values here instead, in the clear, for itself.
struct SinClave {
    std::map<std::string, std::string> valores;
    bool avisado = false;
};

SinClave& sinClave() {
    static SinClave s;
    return s;
}

// The values of this run when there is no valid settings key (said once), else null.
std::map<std::string, std::string>* valoresSinClave() {
    // Null tells the callers to use the store. The pointer leads to the shared map, so what they
    // change there stays for the run.
    if (Despliegue::claveAjustesValida()) return nullptr;
    SinClave& s = sinClave();
    if (!s.avisado) {
        s.avisado = true;
        eng::log("BDLocal: ERROR: no valid settings key in the deployment settings; this run keeps its "
                 "settings in memory and stores none of them");
    }
    return &s.valores;
}

// The engine's store, told how to know a file written under another settings key: none
// of its keys deciphers under this one.
eng::SettingsStore& almacen() {
    static const bool comprobando = [] {
        eng::SettingsStore::instance().setKeyCheck([](const std::string& clave) {
            std::string texto;
            return Utilidades::desencriptar(clave, texto);
        });
        return true;
    }();
    (void)comprobando;
    return eng::SettingsStore::instance();
}

bool esBlanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading decimal integer: blanks, one sign, digits up to the first non-digit; no digits
// gives 0; a value beyond the 32-bit range gives the nearest end.
int enteroInicial(const std::string& s) {
    // For example, a blank followed by -12ab gives -12, while abc and a lone minus sign both give
    // 0.
    std::size_t i = 0;
    while (i < s.size() && esBlanco(s[i])) ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negativo = s[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Holding the value at 2147483648 keeps the next multiplication by ten far inside the
        // range of long long, however many digits follow. It is one above INT_MAX so that
        // -2147483648 can still be reached; without the sign it is brought down to 2147483647
        // below.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negativo) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

bool BDLocal::leer(const char* key, std::string& texto) {
    texto.clear();
    if (key == nullptr) return false;
    if (const auto* enMemoria = valoresSinClave()) {
        const auto it = enMemoria->find(key);
        if (it == enMemoria->end()) return false;
        texto = it->second;
        return true;
    }
    const eng::SettingsStore& store = almacen();
    const std::string clave = Utilidades::encriptar(key);
    if (!store.has(clave)) return false;
    if (!Utilidades::desencriptar(store.get(clave), texto)) {
        eng::log("BDLocal: the stored value of %s cannot be deciphered; it reads as missing", key);
        texto.clear();
        return false;
    }
    return true;
}

bool BDLocal::escribir(const char* key, const std::string& texto) {
    if (key == nullptr) return false;
    if (auto* enMemoria = valoresSinClave()) {
        (*enMemoria)[key] = texto;
        return true;
    }
    if (observador()) observador()(key);
    return almacen().set(Utilidades::encriptar(key), Utilidades::encriptar(texto));
}

// Deciphers the value as well, so it costs as much as reading it. It tells a stored -1, false or
// empty text from a missing one, which the typed getters cannot.
bool BDLocal::hayValor(const char* key) {
    std::string texto;
    return leer(key, texto);
}

bool BDLocal::getBoolForKey(const char* key) {
    std::string texto;
    if (!leer(key, texto)) return false;
    // An integer 0 written by setIntForKey also reads as false here, while an empty stored text
    // reads as true.
    return !(texto == "false" || texto == "0");
}

void BDLocal::setTrueForKey(const char* key) { escribir(key, "true"); }
void BDLocal::setFalseForKey(const char* key) { escribir(key, "false"); }

int BDLocal::getIntForKey(const char* key) {
    std::string texto;
    if (!leer(key, texto)) return -1;
    return enteroInicial(texto);
}

void BDLocal::setIntForKey(const char* key, int value) {
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    escribir(key, buf);
}

std::string BDLocal::getStringForKey(const char* key) {
    // Logs the key alone; the value stays out of the log.
    eng::log("key %s", key ? key : "(null)");
    std::string texto;
    leer(key, texto);
    return texto;
}

void BDLocal::setStringForKey(const char* key, const char* value) {
    // A null value is stored as an empty text, so the key counts as present afterwards.
    escribir(key, value ? std::string(value) : std::string());
}

void BDLocal::setStringForKey(const char* key, const std::string& value) { escribir(key, value); }

bool BDLocal::mostrarYGuardar(const char* key) {
    // A key stored as false counts as not shown yet, just like a missing one.
    if (getBoolForKey(key)) {
        eng::log("mostrarYGuardar false %s", key ? key : "(null)");
        return false;
    }
    setTrueForKey(key);
    eng::log("mostrarYGuardar true");
    return true;
}

void BDLocal::actualizarPubliCompleta() {
    const int actual = getIntForKey(BD_LOCAL_MOSTRAR_PUBLICIDAD);
    // At INT_MAX the counter stays put, since adding one would overflow a signed integer, which is
    // undefined.
    setIntForKey(BD_LOCAL_MOSTRAR_PUBLICIDAD, actual == INT_MAX ? actual : actual + 1);
}

void BDLocal::resetearPubliCompleta() { setIntForKey(BD_LOCAL_MOSTRAR_PUBLICIDAD, 1); }

int BDLocal::obtenerPubliCompleta() { return getIntForKey(BD_LOCAL_MOSTRAR_PUBLICIDAD); }

bool BDLocal::escribirValoresInicialesSiFaltan(FormaValoresIniciales forma) {
    if (getBoolForKey(BD_LOCAL_VALORES_INICIALES)) return false;
    const bool arranque = forma == FormaValoresIniciales::Arranque;
    const auto verdadero = [](const char* k) { return escribir(k, "true"); };
    const auto entero = [](const char* k, int v) { return escribir(k, std::to_string(v)); };

    bool todos = true;
    todos &= entero(BD_LOCAL_ID_USUARIO, 0);
    todos &= verdadero(BD_LOCAL_SONIDO);
    todos &= verdadero(BD_LOCAL_RECIBIR_NOTIS);
    todos &= verdadero(BD_LOCAL_NOTIS_SONIDO);
    todos &= verdadero(BD_LOCAL_NOTIS_AGRUPAR);
    todos &= verdadero(BD_LOCAL_NOTIS_CAMPANA);
    todos &= verdadero(BD_LOCAL_NOTIS_LUMINOSO);
    todos &= verdadero(BD_LOCAL_NOTIS_VIBRACION);
    if (arranque) {
        todos &= escribir(BD_LOCAL_JUEGO_TURNOS, "false");
        todos &= escribir(BD_LOCAL_SOY_INVITADO, "false");
    }
    todos &= entero(ACTUALIZAR_APP, 0);
    todos &= entero(PUNTUAR_APP, 50);
    if (!todos) {
        // Leave the flag unset so the next start tries again rather than trusting
        // defaults that never reached the file.
        eng::log("BDLocal: some first-run settings could not be written; they will be written again");
        // True here means that the defaults were due, not that they were all stored; the flag is
        // still unset.
        return true;
    }
    escribir(BD_LOCAL_VALORES_INICIALES, "true");
    return true;
}

bool BDLocal::borrarTodoSalvo(std::initializer_list<const char*> conservar) {
    std::vector<std::pair<const char*, std::string>> guardados;
    for (const char* key : conservar) {
        std::string texto;
        if (leer(key, texto)) guardados.emplace_back(key, std::move(texto));
    }
    if (auto* enMemoria = valoresSinClave()) {
        enMemoria->clear();
    } else {
        almacen().clearAndDeleteFile();
    }
    bool escrito = true;
    for (const auto& [key, texto] : guardados) escrito &= escribir(key, texto);
    if (valoresSinClave()) return escrito;
    // Each write replaces the whole file; with nothing written the file must be gone.
    const std::string fichero = eng::SettingsStore::instance().filePath();
    const bool limpio = guardados.empty() ? !eng::FileUtils::instance().isFileExist(fichero) : escrito;
    if (!limpio) eng::log("BDLocal: ERROR: %s still holds the values of before", fichero.c_str());
    return limpio;
}

void BDLocal::observarEscrituras(ObservadorEscritura o) { observador() = std::move(o); }

// Replacing the whole object empties the map and also resets avisado, so the next access without a
// valid key logs its error again.
void BDLocal::olvidarValoresEnMemoria() { sinClave() = SinClave(); }
