// The bean layer on a ten-question match record, next to RapidJSON's own writer and
// reader on the same document: what the layer costs over the library.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "eng/file_utils.h"
#include "eng/log.h"
#include "eng/settings_store.h"
#include "model/PartidaLive.h"
#include "services/BDLocal.h"
#include "services/Despliegue.h"
#include "support/scratch_dir.h"

namespace {

// Local settings in a fresh folder, with a device id and a token stored.
struct Ajustes {
    ScratchDir dir;
    Ajustes() {
        eng::Log::setSink([](const std::string&) {});
        eng::FileUtils::instance().setWritablePath(dir.path());
        eng::SettingsStore::instance().reload();
        Despliegue::fijar(Despliegue::CLAVE_AJUSTES, "Bench0123456789abcdefghijklmnopq");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_UID, "0123456789abcdef");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_TOKEN, "tok-0123456789abcdef0123456789");
    }
};

Ajustes& ajustes() {
    static Ajustes a;
    return a;
}

PartidaLive* partidaDeDiez() {
    auto* p = new PartidaLive();
    p->setNombre("Rival de prueba");
    p->setString("idioma", "es");
    p->setBool("aleatoria", true);
    p->setInt("idPartida", 123456);
    p->setMiTurno(1);
    p->setMaster(1);
    p->setRonda(0);
    for (int i = 0; i < 10; ++i) {
        std::string n = std::to_string(i);
        p->addPreguntas(("¿Cuál es la capital del país número " + n + " de la lista?").c_str(),
                        ("RESPUESTA" + n).c_str(), ("R________" + n).c_str());
    }
    p->contrarios = "15,2087,311,";
    p->tachados = "1,4,7,";
    p->nombres = "ana,luis,eva,";
    p->puntos_tachados = "0,3,9,";
    p->numGanados = 3;
    return p;
}

std::string textoDeDiez() {
    ajustes();
    PartidaLive* p = partidaDeDiez();
    std::string s = p->serialize();
    p->release();
    return s;
}

void BM_PartidaSerialize(benchmark::State& state) {
    ajustes();
    PartidaLive* p = partidaDeDiez();
    for (auto _ : state) benchmark::DoNotOptimize(p->serialize());
    p->release();
}
BENCHMARK(BM_PartidaSerialize);

// The write alone, without the common fields read from local settings.
void BM_PartidaEscribir(benchmark::State& state) {
    ajustes();
    PartidaLive* p = partidaDeDiez();
    p->serialize();
    for (auto _ : state) benchmark::DoNotOptimize(BaseBean::escribir(p->documento));
    p->release();
}
BENCHMARK(BM_PartidaEscribir);

void BM_RapidJsonWriter(benchmark::State& state) {
    rapidjson::Document d;
    std::string text = textoDeDiez();
    d.Parse(text.c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        benchmark::DoNotOptimize(std::string(buffer.GetString(), buffer.GetSize()));
    }
}
BENCHMARK(BM_RapidJsonWriter);

void BM_PartidaDeserialize(benchmark::State& state) {
    std::string text = textoDeDiez();
    for (auto _ : state) {
        PartidaLive p;
        p.deserialize(text.c_str());
        benchmark::DoNotOptimize(p.numGanados);
    }
}
BENCHMARK(BM_PartidaDeserialize);

void BM_RapidJsonReader(benchmark::State& state) {
    std::string text = textoDeDiez();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str());
        benchmark::DoNotOptimize(d.IsObject());
    }
}
BENCHMARK(BM_RapidJsonReader);

// The library's full-precision reader, for comparison: the beans use the default one, as
// the full-precision path reads past its own tables on some long numbers.
void BM_RapidJsonReaderFullPrecision(benchmark::State& state) {
    std::string text = textoDeDiez();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str());
        benchmark::DoNotOptimize(d.IsObject());
    }
}
BENCHMARK(BM_RapidJsonReaderFullPrecision);

}  // namespace
