// The bean layer on a ten-question match record, next to RapidJSON's own writer and
// reader (default flags) on the same document: what the layer costs over the library.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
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

// Reading a match record into a bean against the library's own reader with its default
// flags on the same bytes, the two taking turns inside one loop so that whatever else
// the machine does slows both alike. "bean/lector" is the bean's time over the reader's.
void BM_PartidaFrenteAlLector(benchmark::State& state) {
    using Reloj = std::chrono::steady_clock;
    const std::string text = textoDeDiez();
    constexpr int kVueltas = 16;  // reads of each kind between two looks at the clock
    Reloj::duration bean{}, lector{};
    for (auto _ : state) {
        const auto t0 = Reloj::now();
        for (int i = 0; i < kVueltas; ++i) {
            PartidaLive p;
            p.deserialize(text.c_str());
            benchmark::DoNotOptimize(p.numGanados);
        }
        const auto t1 = Reloj::now();
        for (int i = 0; i < kVueltas; ++i) {
            rapidjson::Document d;
            d.Parse(text.c_str());
            benchmark::DoNotOptimize(d.IsObject());
        }
        const auto t2 = Reloj::now();
        bean += t1 - t0;
        lector += t2 - t1;
    }
    state.counters["bean/lector"] = std::chrono::duration<double>(bean).count() /
                                    std::chrono::duration<double>(lector).count();
}
BENCHMARK(BM_PartidaFrenteAlLector);

}  // namespace
