// Feeds any text to the beans the way a server answer, a peer's record or a damaged saved
// ladder would arrive. Nothing may crash; parse, write, parse, write must give the same
// text twice; a record's text never carries a session token; the common answer check
// either accepts, refuses or throws its one text type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "eng/file_utils.h"
#include "eng/http_client.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "model/DatosRanking.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"

namespace {

void fallo(const char* que, const std::string& a, const std::string& b = "") {
    std::fprintf(stderr, "bean fuzz: %s\n  %s\n  %s\n", que, a.c_str(), b.c_str());
    std::abort();
}

void preparar() {
    static bool hecho = false;
    if (hecho) return;
    hecho = true;
    char plantilla[] = "/tmp/vorlindo-bean-fuzz-XXXXXX";
    const char* dir = ::mkdtemp(plantilla);
    eng::Log::setSink([](const std::string&) {});
    eng::FileUtils::instance().setResourceRoot(VORLINDO_PACKAGE_DIR);
    eng::FileUtils::instance().setWritablePath(std::string(dir ? dir : "/tmp") + "/");
    eng::SettingsStore::instance().reload();
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "fuzz-token");
}

template <class Bean>
void idaYVuelta(const std::string& texto) {
    Bean primero;
    primero.deserialize(texto.c_str());
    const std::string w1 = primero.serialize();
    Bean segundo;
    segundo.deserialize(w1.c_str());
    if (segundo.parseFallido()) fallo("our own text does not parse", w1);
    const std::string w2 = segundo.serialize();
    if (w1 != w2) fallo("writing twice differs", w1, w2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    preparar();
    const std::string texto(reinterpret_cast<const char*>(data), size);

    idaYVuelta<BaseBean>(texto);
    idaYVuelta<PartidaLive>(texto);

    PartidaLive p;
    p.deserialize(texto.c_str());
    const std::string registro = p.serialize();
    {
        // Nested members are the peer's business; the record itself carries no token,
        // and the stored one never appears unless the input held it already.
        PartidaLive leido;
        leido.deserialize(registro.c_str());
        if (leido.has("token") || leido.has("newToken")) fallo("a record carries a token", registro);
        if (registro.find("fuzz-token") != std::string::npos && texto.find("fuzz-token") == std::string::npos)
            fallo("a record carries the session token", registro);
    }
    for (int i = -1; i <= p.countPreguntas(); ++i) {
        if (Pregunta* q = p.getPreguntas(i)) {
            (void)q->getRespuestaMedia();
            q->release();
        }
    }

    Usuario u;
    u.deserialize(texto.c_str());
    for (int i = 0; i < u.countListaAmigosEncontrados(); ++i) u.getListaAmigosEncontrados(i)->release();
    for (int i = 0; i < u.countListaUsuariosEncontrados(); ++i) u.getListaUsuariosEncontrados(i)->release();
    for (int i = 0; i < u.getCountOtrosJuegos(); ++i) u.getOtrosJuegos(i)->release();
    (void)u.getIdUsuario();
    (void)u.getAutomata();

    DatosRanking r;
    r.deserialize(texto.c_str());
    for (int i = -1; i <= r.countListaNombres(); ++i) {
        (void)r.getListaNumGanadas(i);
        (void)r.getListaNombres(i);
    }

    std::string limpio = Utilidades::textoSinSecretos(texto);
    (void)limpio;

    auto* peticion = new eng::HttpRequest();
    eng::HttpResponse respuesta(peticion);
    respuesta.setSucceeded(true);
    respuesta.setResponseData(std::vector<char>(texto.begin(), texto.end()));
    for (bool lanzar : {true, false}) {
        BaseBean bean;
        try {
            bool aceptada = Utilidades::recibirDatos(&respuesta, &bean, lanzar);
            if (aceptada && !bean.getCorrecto()) fallo("accepted without \"correcto\"", texto);
        } catch (const MensajeError& e) {
            if (!lanzar && !texto.empty() && e.texto() != "ERROR_CONEXION") fallo("non-throwing form threw", e.texto());
        }
    }
    return 0;
}
