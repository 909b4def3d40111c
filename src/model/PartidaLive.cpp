#include "model/PartidaLive.h"

#include <cstring>

namespace {
const char* const kListas[] = {"contrarios", "tachados", "nombres", "puntos_tachados"};
}

PartidaLive::PartidaLive() {
    setInt("vidas1", 3);
    setInt("vidas2", 3);
    setInt("ganador", 0);
}

PartidaLive::~PartidaLive() = default;

void PartidaLive::deserialize(const char* text) {
    BaseBean::deserialize(text);
    if (parseFallido() || !documento.IsObject()) return;
    std::string* miembros[] = {&contrarios, &tachados, &nombres, &puntos_tachados};
    for (int i = 0; i < 4; ++i) {
        if (const rapidjson::Value* v = miembro(kListas[i])) {
            *miembros[i] = v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
            borrarEnOrden(kListas[i]);
        }
    }
    if (const rapidjson::Value* v = miembro("numGanados")) {
        numGanados = enteroDe(v);
        borrarEnOrden("numGanados");
    }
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
