#pragma once
// One question of a match record: the question, its answer, and the answer as first
// shown (with "_" for each letter the player types).
#include "model/BaseBean.h"

class Pregunta : public BaseBean {
public:
    std::string serialize() override { return BaseBean::serialize(); }

    const char* getPregunta() const { return getString("pregunta"); }
    const char* getRespuesta() const { return getString("respuesta"); }
    const char* getRespuestaMedia() const { return getString("respuestaMedia"); }
    void setPregunta(const char* v) { setString("pregunta", v); }
    void setRespuesta(const char* v) { setString("respuesta", v); }
    void setRespuestaMedia(const char* v) { setString("respuestaMedia", v); }
};
