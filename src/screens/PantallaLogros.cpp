#include "screens/PantallaLogros.h"

#include <string>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/director.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/Logros.h"
#include "services/BDLocal.h"
#include "services/Sonidos.h"

namespace {

// The pulse of a new achievement: twice up and back, then a rest (1.1 s in all).
eng::Action* pulso() {
    auto subeYBaja = [] {
        return eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.3f), eng::ScaleTo::create(0.1f, 1.0f));
    };
    return eng::RepeatForever::create(eng::Sequence::create(eng::DelayTime::create(0.1f), subeYBaja(),
                                                            eng::DelayTime::create(0.1f), subeYBaja(),
                                                            eng::DelayTime::create(0.5f)));
}

// One achievement: its flag, the key the new-achievement record holds, its icon and its
// place on the page. Each group is four columns by two rows. The 1000-points icon is
// named after "1 points".
struct Logro {
    bool (Logros::*tiene)() const;
    const char* clave;
    const char* icono;
    float x;
    float y;
};
const Logro kLogros[] = {
    {&Logros::getDuelosGanados1, "logro_1_duelo", "ico_logro_1_duelo.png", 76, 748},
    {&Logros::getDuelosGanados10, "logro_10_duelo", "ico_logro_10_duelo.png", 182, 748},
    {&Logros::getDuelosGanados50, "logro_50_duelo", "ico_logro_50_duelo.png", 287, 748},
    {&Logros::getDuelosGanados100, "logro_100_duelo", "ico_logro_100_duelo.png", 396, 742},
    {&Logros::getDuelosGanados500, "logro_500_duelo", "ico_logro_500_duelo.png", 76, 651},
    {&Logros::getDuelosGanados1000, "logro_1000_duelo", "ico_logro_1000_duelo.png", 181, 649},
    {&Logros::getDuelosGanados5000, "logro_5000_duelo", "ico_logro_5000_duelo.png", 287, 654},
    {&Logros::getDuelosGanados10000, "logro_10000_duelo", "ico_logro_10000_duelo.png", 396, 653},
    {&Logros::getPartidasGanadas1, "logro_1_partida", "ico_logro_1_partida.png", 76, 500},
    {&Logros::getPartidasGanadas10, "logro_10_partida", "ico_logro_10_partida.png", 182, 500},
    {&Logros::getPartidasGanadas50, "logro_50_partida", "ico_logro_50_partida.png", 287, 502},
    {&Logros::getPartidasGanadas100, "logro_100_partida", "ico_logro_100_partida.png", 396, 496},
    {&Logros::getPartidasGanadas500, "logro_500_partida", "ico_logro_500_partida.png", 76, 403},
    {&Logros::getPartidasGanadas1000, "logro_1000_partida", "ico_logro_1000_partida.png", 182, 398},
    {&Logros::getPartidasGanadas5000, "logro_5000_partida", "ico_logro_5000_partida.png", 287, 408},
    {&Logros::getPartidasGanadas10000, "logro_10000_partida", "ico_logro_10000_partida.png", 396, 408},
    {&Logros::getPuntosGanados1000, "logro_1000_puntos", "ico_logro_1_puntos.png", 76, 250},
    {&Logros::getPuntosGanados10000, "logro_10000_puntos", "ico_logro_10000_puntos.png", 182, 250},
    {&Logros::getPuntosGanados50000, "logro_50000_puntos", "ico_logro_50000_puntos.png", 287, 250},
    {&Logros::getPuntosGanados100000, "logro_100000_puntos", "ico_logro_100000_puntos.png", 396, 247},
    {&Logros::getPuntosGanados500000, "logro_500000_puntos", "ico_logro_500000_puntos.png", 76, 157},
    {&Logros::getPuntosGanados1000000, "logro_1000000_puntos", "ico_logro_1000000_puntos.png", 179, 150},
    {&Logros::getPuntosGanados5000000, "logro_5000000_puntos", "ico_logro_5000000_puntos.png", 289, 161},
    {&Logros::getPuntosGanados10000000, "logro_10000000_puntos", "ico_logro_10000000_puntos.png", 396, 161},
};

}  // namespace

bool PantallaLogros::init() {
    if (!Alertas::init()) return false;
    // The back key's rule is this screen's own (teclaAtras), without a way back to build.
    registrarTeclaAtras(nullptr);
    tamanoVisible = eng::Director::instance().getVisibleSize();

    // The whole page scrolls, and stops at its ends; at first the view shows its top.
    vistaLogros = eng::ScrollView::create(eng::Size(480, 800));
    vistaLogros->setTouchEnabled(true);
    vistaLogros->setDirection(eng::ScrollView::Direction::VERTICAL);
    vistaLogros->setPosition(0, 0);
    vistaLogros->setPageSize(eng::Size(480, ALTO_PAGINA));
    vistaLogros->setContentOffset(eng::Vec2(0, 800 - ALTO_PAGINA));
    addChild(vistaLogros);

    ponerElementos(vistaLogros->getContainer(), {
        Elemento::imagen("fondo_logros.jpg", 240, ALTO_PAGINA / 2),
        Elemento::texto("logros", 250, 910, 40).sombra(),
        Elemento::imagen("ico_volver.png", 400, 905).boton([] { volverA(Pantallas::principal()); }),
        // The share header stands on the screen layer itself, not on the page.
        Elemento::imagen("bt_share.png", 402, 816).boton([this] {
            compartirPantalla(this, eng::Vec2(240, 730), 0.8f);
        }),
    });

    Logros pide;
    enviarPeticion(pide, Constantes::ACCION_OBTENER_LOGROS, {this, &PantallaLogros::recibirLogros});
    return true;
}

void PantallaLogros::teclaAtras() {
    if (hayPopup || hayCargando || haylobby) return;
    volverA(Pantallas::principal());
}

void PantallaLogros::recibirLogros(eng::HttpClient*, eng::HttpResponse* response) {
    Logros bean;
    std::string error;
    // A failure shows nothing, and the new achievements wait for the next visit.
    if (!recibirRespuesta(response, bean, error)) return;

    const std::string nuevos = BDLocal::getStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS);
    if (!nuevos.empty()) Sonidos::sonarLogroNuevo();
    for (const Logro& l : kLogros) {
        if (!(bean.*l.tiene)()) continue;
        eng::Sprite* icono = eng::Sprite::create(l.icono);
        icono->setPosition(l.x, l.y);
        vistaLogros->getContainer()->addChild(icono);
        if (!nuevos.empty() && nuevos.find(l.clave) != std::string::npos) icono->runAction(pulso());
    }
    BDLocal::setStringForKey(BDLocal::BD_LOCAL_LOGROS_NUEVOS, "");
}
