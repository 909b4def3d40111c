#include "model/PartidaLive.h"

#include <cstring>

#include "eng/log.h"

namespace {

const char* const kListas[] = {"contrarios", "tachados", "nombres", "puntos_tachados"};
// The ladder's keys that live in members of their own: the four lists, then the wins.
constexpr int kNumGanados = 4;
constexpr int kNumClaves = 5;

// Which ladder key a member name is (an index of kListas, or kNumGanados), -1 for any other.
int claveDeEscalera(const rapidjson::Value& nombre) {
    const char* s = nombre.GetString();
    const std::size_t n = nombre.GetStringLength();
    for (int k = 0; k < 4; ++k) {
        if (std::strlen(kListas[k]) == n && std::memcmp(kListas[k], s, n) == 0) return k;
    }
    return n == 10 && std::memcmp("numGanados", s, n) == 0 ? kNumGanados : -1;
}

}  // namespace

PartidaLive::PartidaLive() {
    setInt("vidas1", 3);
    setInt("vidas2", 3);
    setInt("ganador", 0);
}

PartidaLive::~PartidaLive() = default;

void PartidaLive::deserialize(const char* text) {
    BaseBean::deserialize(text);
    if (parseFallido() || !documento.IsObject()) return;
    // One pass over the members: the first member of each ladder key gives its value, and
    // every member of those names leaves the document. The others move up in their order
    // over the ones that leave, which end up behind them and go in one erase.
    std::string* miembros[] = {&contrarios, &tachados, &nombres, &puntos_tachados};
    bool visto[kNumClaves] = {};
    auto destino = documento.MemberBegin();
    for (auto it = documento.MemberBegin(); it != documento.MemberEnd(); ++it) {
        const int k = claveDeEscalera(it->name);
        if (k < 0) {
            if (destino != it) {
                destino->name.Swap(it->name);
                destino->value.Swap(it->value);
            }
            ++destino;
            continue;
        }
        if (visto[k]) continue;
        visto[k] = true;
        const rapidjson::Value& v = it->value;
        if (k == kNumGanados) numGanados = enteroDe(&v);
        else *miembros[k] = v.IsString() ? std::string(v.GetString(), v.GetStringLength()) : std::string();
    }
    // Only when some go: the library's range erase refuses an object without members.
    if (destino != documento.MemberEnd()) documento.EraseMember(destino, documento.MemberEnd());
}

std::string PartidaLive::serialize() {
    objeto();
    for (const char* key : kListas) borrarEnOrden(key);
    borrarEnOrden("numGanados");
    borrarEnOrden("token");
    borrarEnOrden("newToken");
    borrarEnOrden("version");
    borrarEnOrden("deviceID");
    setString("contrarios", contrarios);
    setString("tachados", tachados);
    setString("nombres", nombres);
    setString("puntos_tachados", puntos_tachados);
    setInt("numGanados", numGanados);
    ponerCamposComunes(false);
    return escribir(documento);
}

Pregunta* PartidaLive::getPreguntas(int i) const {
    const rapidjson::Value* e = elemento("preguntas", i);
    if (!e) return nullptr;
    auto* p = new Pregunta();
    p->setPregunta(textoDe(miembroDe(e, "pregunta")));
    p->setRespuesta(textoDe(miembroDe(e, "respuesta")));
    p->setRespuestaMedia(textoDe(miembroDe(e, "respuestaMedia")));
    return p;
}

bool PartidaLive::hayPreguntaJugable() const {
    const int n = countPreguntas();
    for (int i = 0; i < n; ++i) {
        const rapidjson::Value* e = elemento("preguntas", i);
        if (Pregunta::jugable(textoDe(miembroDe(e, "pregunta")), textoDe(miembroDe(e, "respuesta")),
                              textoDe(miembroDe(e, "respuestaMedia"))))
            return true;
    }
    return false;
}

void PartidaLive::addPreguntas(const char* pregunta, const char* respuesta, const char* respuestaMedia) {
    auto& a = documento.GetAllocator();
    const rapidjson::Value* lista = miembro("preguntas");
    if (!lista || !lista->IsArray()) {
        quitar("preguntas");
        objeto().AddMember("preguntas", rapidjson::Value(rapidjson::kArrayType), a);
    }
    auto texto = [&a](const char* s) {
        if (!s) s = "";
        return rapidjson::Value(s, static_cast<rapidjson::SizeType>(std::strlen(s)), a);
    };
    rapidjson::Value q(rapidjson::kObjectType);
    q.AddMember("pregunta", texto(pregunta), a);
    q.AddMember("respuesta", texto(respuesta), a);
    q.AddMember("respuestaMedia", texto(respuestaMedia), a);
    documento.FindMember("preguntas")->value.PushBack(q, a);
}

void PartidaLive::anadirPreguntasDe(const PartidaLive& lote) {
    const int n = lote.countPreguntas();
    for (int i = 0; i < n; ++i) {
        Pregunta* q = lote.getPreguntas(i);
        if (!q) continue;
        eng::log("anade pregunta %s", q->getPregunta());
        addPreguntas(q->getPregunta(), q->getRespuesta(), q->getRespuestaMedia());
        q->release();
    }
    const int total = countPreguntas();
    eng::log("n preguntas %d", total);
    for (int i = 0; i < total; ++i) {
        if (Pregunta* q = getPreguntas(i)) {
            eng::log("pregunta %d %s", i, q->getPregunta());
            q->release();
        }
    }
}
