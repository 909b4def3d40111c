#include "screens/PantallaRanking.h"

#include <algorithm>
#include <string>

#include "eng/director.h"
#include "eng/list_view.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "model/Constantes.h"
#include "model/DatosRanking.h"
#include "screens/PantallaMenuRanking.h"
#include "services/Utilidades.h"
#include "ui/ListasComunes.h"

namespace {

// What sets one ranking apart from another. A new ranking that shows a single value column needs
// its constant in the header and an entry in kTipos, but no new drawing code.
struct TipoRanking {
    int tipo;
    const char* titulo;
    const char* accion;
    const char* columna;  // the head of the value column (the friends ranking has two)
    float xValor;         // where a row's value stands
    bool porcentaje;      // the value is a percentage
};

// tipoDe searches by the tipo field, so the order of the entries is free. The null columna and the
// 0 in xValor of AMIGOS are not read, because recibirRanking sends that type to ponerAmigos, which
// places its own two columns.
const TipoRanking kTipos[] = {
    {PantallaRanking::TOP_GANADAS, "top_ganadas", Constantes::ACCION_OBTENER_ESTADIS_TOP_GANADAS, "partidas_ganadas",
     440, false},
    // Points run long: their column stands further left.
    {PantallaRanking::TOP_PUNTOS, "top_puntos", Constantes::ACCION_OBTENER_ESTADIS_TOP_PUNTOS, "puntos", 400, false},
    {PantallaRanking::TOP_PANELES, "top_paneles", Constantes::ACCION_OBTENER_ESTADIS_TOP_PANELES, "paneles", 440,
     false},
    {PantallaRanking::TOP_PORCENTAJE, "top_porcentaje", Constantes::ACCION_OBTENER_ESTADIS_TOP_PORCENTAJE,
     "porcentaje_partidas", 440, true},
    {PantallaRanking::TOP_DUELOS, "top_duelos", Constantes::ACCION_OBTENER_ESTADIS_TOP_DUELOS, "duelos_ganados", 440,
     false},
    {PantallaRanking::AMIGOS, "ranking_top_10_partidas_amigos", Constantes::ACCION_OBTENER_ESTADIS_AMIGOS_GAN_PER,
     nullptr, 0, false},
    {PantallaRanking::TOP_SOLO, "ranking_top_10_partidas_solo", Constantes::ACCION_OBTENER_ESTADIS_TOP_SOLO, "paneles",
     440, false},
};

// Answers a pointer into the constant table, so nobody has to free it and it stays valid for the
// whole run. Null means the type is unknown, which init turns into a failed creation.
const TipoRanking* tipoDe(int tipo) {
    for (const TipoRanking& t : kTipos)
        if (t.tipo == tipo) return &t;
    return nullptr;
}

// The rows an answer gives, up to what a list shows at most.
int filasDe(const DatosRanking& bean) { return std::min(bean.countListaNombres(), Alertas::MAX_FILAS_LISTA); }

}  // namespace

PantallaRanking* PantallaRanking::create(int tipo) {
    auto* p = new PantallaRanking();
    // init can refuse the type. Until autorelease is called the object belongs to this method, so
    // a refused one is deleted here.
    if (p->init(tipo)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

eng::Scene* PantallaRanking::createScene(int tipo) { return escenaCon(create(tipo)); }

bool PantallaRanking::init(int tipo) {
    // Not the scene base initialisation: this screen is never told of the background.
    if (!eng::Layer::init()) return false;
    // The type is looked up before anything is placed or sent, so an unknown type fails with no
    // elements added and no request under way.
    const TipoRanking* t = tipoDe(tipo);
    if (!t) {
        eng::log("PantallaRanking: no ranking of type %d", tipo);
        return false;
    }
    // The answer does not say here which ranking was asked for; recibirRanking and ponerTop read
    // it from this field.
    tipoRanking = tipo;
    tamanoVisible = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras([] { return PantallaMenuRanking::createScene(); });

    eng::Sprite* volver = nullptr;
    eng::Sprite* compartir = nullptr;
    ponerElementos(this, {
        Elemento::imagen("fondo_ranking.jpg", 240, 400),
        Elemento::imagen("ico_ranking.png", 85, 730),
        Elemento::texto(t->titulo, 260, 730, 40).sombra(),
        Elemento::imagen("ico_volver.png", 80, 160).en(&volver),
        Elemento::imagen("bt_share.png", 400, 160).en(&compartir),
    });
    registrarBoton(
        volver, [] { volverA(PantallaMenuRanking::createScene()); }, Rechazo::SOLO_CARGANDO, false);
    registrarBoton(
        compartir, [this] { compartirPantalla(this, eng::Vec2(240, 70), 1); }, Rechazo::SOLO_CARGANDO, false);

    // The request object gets no fields of its own here: the action alone tells the server which
    // ranking is wanted.
    DatosRanking pide;
    enviarPeticion(pide, t->accion, {this, &PantallaRanking::recibirRanking});
    return true;
}

// The bean serves both outcomes: on success it holds the ranking, on failure the message to show.
// The return after the alert keeps the list and the column heads off the screen when there is
// nothing to put in them.
void PantallaRanking::recibirRanking(eng::HttpClient*, eng::HttpResponse* response) {
    DatosRanking bean;
    std::string error;
    if (!recibirRespuesta(response, bean, error)) {
        // The server's own message (or the connection error), not the text the check threw.
        mostrarAlerta(bean.getMensaje(), "", "");
        return;
    }
    ponerElementos(this, {Elemento::texto("usuario", 210, 555, 24).caja(300, 60)});
    if (tipoRanking == AMIGOS) {
        ponerAmigos(bean);
    } else {
        ponerTop(bean);
    }
}

bool PantallaRanking::sinNombre(const DatosRanking& bean, int i) {
    if (!bean.getListaNombres(i).empty()) return false;
    eng::log("fila %d del ranking sin nombre: se deja fuera", i);
    return true;
}

// Gives both layouts a list of the same size and place. It is already on the screen when it is
// returned empty, and the caller pushes the rows.
eng::ListView* PantallaRanking::crearLista() {
    eng::ListView* lista = eng::ListView::create();
    lista->setContentSize(eng::Size(480, 350));
    lista->setPosition(0, 200);
    addChild(lista);
    return lista;
}

void PantallaRanking::ponerAmigos(const DatosRanking& bean) {
    eng::ListView* lista = crearLista();
    ponerElementos(this, {
        Elemento::texto("ranking_top_10_partidas_amigos_gan_per", 300, 632, 26),
        Elemento::texto("partidas_ganadas", 320, 555, 24).caja(200, 60),
        Elemento::texto("partidas_perdidas", 440, 555, 24).caja(200, 60),
    });
    const int filas = filasDe(bean);
    for (int i = 0; i < filas; ++i) {
        if (sinNombre(bean, i)) continue;
        eng::Button* fila = listas::nuevaFila();
        ponerElementos(fila, {
            Elemento::literal(" " + bean.getListaNombres(i), 210, 25, 28).caja(300, 60).color(colores::negro),
            Elemento::literal(bean.getListaNumGanadas(i), 350, 25, 32).caja(200, 60).color(colores::azul).sombra(),
            Elemento::literal(bean.getListaNumPerdidas(i), 470, 25, 32).caja(200, 60).color(colores::rojo).sombra(),
        });
        lista->pushBackCustomItem(fila);
    }
}

void PantallaRanking::ponerTop(const DatosRanking& bean) {
    const TipoRanking* t = tipoDe(tipoRanking);
    eng::ListView* lista = crearLista();
    // A player outside the ranking stands after everyone in it.
    const int posicion = bean.getPosicionUsuario() != 0 ? bean.getPosicionUsuario() : bean.getTotalUsu();
    ponerElementos(this, {
        Elemento::literal(Utilidades::obtenerCadenaIdioma("ranking_tu_posicion_es") + ":  " +
                              Utilidades::formatearNumero(posicion),
                          320, 635, 28)
            .caja(350, 60)
            .color(colores::naranja),
        Elemento::literal(Utilidades::obtenerCadenaIdioma("ranking_total_usuarios") + ":  " +
                              Utilidades::formatearNumero(bean.getTotalUsu()),
                          320, 600, 24)
            .caja(350, 60)
            .color(colores::blanco),
        Elemento::texto(t->columna, 420, 555, 24).caja(200, 60),
    });
    const int filas = filasDe(bean);
    for (int i = 0; i < filas; ++i) {
        if (sinNombre(bean, i)) continue;  // the others keep their rank
        std::string valor = Utilidades::formatearNumero(bean.getListaNumPartidasGanadas(i));
        if (t->porcentaje) valor += " %";
        eng::Button* fila = listas::nuevaFila();
        ponerElementos(fila, {
            Elemento::literal(std::to_string(i + 1), 90, 25, 28).caja(60, 60).color(colores::negro),
            Elemento::literal(" " + bean.getListaNombres(i), 250, 25, 28).caja(300, 60).color(colores::negro),
            Elemento::literal(valor, t->xValor, 25, 28).caja(200, 60).color(colores::naranja),
        });
        lista->pushBackCustomItem(fila);
    }
}
