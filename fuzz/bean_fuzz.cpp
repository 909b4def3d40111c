// Feeds any text to the beans the way a server answer, a peer's record or a damaged saved
// ladder would arrive. Nothing may crash; parse, write, parse, write must give the same
// document twice (a fraction may move in its last place, see casiIgual); a record's text
// never carries a session token; the common answer check either accepts, refuses or
// throws its one text type.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entorno.h"
#include "eng/http_client.h"
#include "model/DatosRanking.h"
#include "model/MensajeError.h"
#include "model/PartidaLive.h"
#include "model/Usuario.h"
#include "rapidjson/document.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "services/Utilidades.h"

namespace {

void fallo(const char* que, const std::string& a, const std::string& b = "") {
    std::fprintf(stderr, "bean fuzz: %s\n  %s\n  %s\n", que, a.c_str(), b.c_str());
    std::abort();
}

void preparar() {
    if (prepararEntornoDeFuzz()) BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "fuzz-token");
}

// A double as an integer that orders like it, so that neighbours differ by one.
std::int64_t enOrden(double d) {
    std::int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? INT64_MIN - i : i;
}

// The same document: member names in the same order, the same texts, integers and
// literals, and fractions at most a few units apart in their last place. The reader's
// default way with numbers can be that far off, so a fraction the game never reads may
// move a little each time a record is passed on; nothing else may change.
bool casiIgual(const rapidjson::Value& a, const rapidjson::Value& b) {
    if (a.GetType() != b.GetType()) return false;
    if (a.IsDouble() || b.IsDouble()) {
        if (!a.IsDouble() || !b.IsDouble()) return false;
        const std::int64_t x = enOrden(a.GetDouble()), y = enOrden(b.GetDouble());
        return (x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                      : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x)) <= 4;
    }
    if (a.IsNumber()) {
        if (a.IsInt64() != b.IsInt64()) return false;
        return a.IsInt64() ? a.GetInt64() == b.GetInt64() : a.GetUint64() == b.GetUint64();
    }
    if (a.IsString())
        return a.GetStringLength() == b.GetStringLength() &&
               std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
    if (a.IsArray()) {
        if (a.Size() != b.Size()) return false;
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
            if (!casiIgual(a[i], b[i])) return false;
        return true;
    }
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount()) return false;
        for (auto i = a.MemberBegin(), j = b.MemberBegin(); i != a.MemberEnd(); ++i, ++j)
            if (!casiIgual(i->name, j->name) || !casiIgual(i->value, j->value)) return false;
        return true;
    }
    return true;  // null, true, false: the type says it all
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
    if (w1 == w2) return;
    rapidjson::Document d1, d2;
    d1.Parse(w1.c_str());
    d2.Parse(w2.c_str());
    if (!casiIgual(d1, d2)) fallo("writing twice differs", w1, w2);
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
    // A row without a name reads as null: it is left out of the list that shows it.
    for (int i = 0; i < u.countListaAmigosEncontrados(); ++i)
        if (Amigo* a = u.getListaAmigosEncontrados(i)) a->release();
    for (int i = 0; i < u.countListaUsuariosEncontrados(); ++i)
        if (Amigo* a = u.getListaUsuariosEncontrados(i)) a->release();
    for (int i = 0; i < u.getCountOtrosJuegos(); ++i)
        if (OtrosJuegos* j = u.getOtrosJuegos(i)) j->release();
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
