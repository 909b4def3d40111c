// The ladder screen: opening, layout, the played list and its repair, the start animation,
// the first-time help, the ladder's buttons and its back key.
#include "match/PantallaPartida.h"

#include <algorithm>

#include "app/Pantallas.h"
#include "eng/actions.h"
#include "eng/device.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/label.h"
#include "eng/layer.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/sprite.h"
#include "eng/transition.h"
#include "model/PartidaLive.h"
#include "platform/realtime/types.h"
#include "services/BDLocal.h"
#include "services/PublicidadAdmob.h"
#include "services/Utilidades.h"

// The markers run clockwise round a ring, starting right of the top. Marker 3, for example, is
// entry 2, at the far right (420, 260).
const float PantallaPartida::POS_TRAMPILLAS[NUM_TRAMPILLAS][2] = {
    {300, 435}, {397, 380}, {420, 260}, {388, 147}, {294, 90},
    {190, 90},  {95, 147},  {60, 260},  {78, 380},  {180, 435},
};
// Indexed by panel / 2, lowest row first: panels 0 and 1 settle at 586, panels 8 and 9 at 733.
const float PantallaPartida::Y_FILAS[5] = {586, 622, 660, 695, 733};

namespace {

const char* const kFuente = "RobotoCondensed-Regular.ttf";
const char* const kFuenteNegrita = "RobotoCondensed-Bold.ttf";
constexpr float kTransicion = 0.2f;

// The panel images of each pair of prizes, available and won.
const char* const kPanelLibre[5] = {"score_1_on.png", "score_500_on.png", "score_1k_on.png", "score_2k_on.png",
                                    "score_5k_on.png"};
const char* const kPanelGanado[5] = {"score_1_off.png", "score_500_off.png", "score_1k_off.png", "score_2k_off.png",
                                     "score_5k_off.png"};

int idPropio() { return BDLocal::getIntForKey(BDLocal::BD_LOCAL_ID_USUARIO); }

const char* siNo(bool b) { return b ? "SI" : "NO"; }

}  // namespace

// ------------------------------------------------------------------ creation

eng::Scene* PantallaPartida::createScene(PartidaLive* partida, bool flag) {
    eng::Scene* escena = eng::Scene::create();
    // If the screen cannot be created, the scene is still returned, without a child.
    if (PantallaPartida* p = create(partida, flag)) escena->addChild(p);
    return escena;
}

PantallaPartida* PantallaPartida::create(PartidaLive* partida, bool flag) {
    PublicidadAdmob::quitarPublicidadBanner();
    auto* p = new PantallaPartida();
    if (p->init(partida, flag)) {
        p->autorelease();
        return p;
    }
    // The failing init has already released the ladder, so only the screen is freed here and the
    // caller must not release the ladder again.
    delete p;
    return nullptr;
}

PantallaPartida::~PantallaPartida() = default;

bool PantallaPartida::init(PartidaLive* partida, bool) {
    // The match base only: the ladder's layer carries no screen tag.
    if (!PantallaJuegoBase::init()) {
        // Ownership of the ladder passes to init even when it fails, hence the release.
        if (partida) partida->release();
        return false;
    }
    // A null argument becomes an empty ladder, so the code below can use datosPartidaLive without
    // checking it.
    datosPartidaLive = partida ? partida : new PartidaLive();
    contrarioDesconectado = false;
    noCrearSala = false;
    tachado = 0;
    tiempoReal = true;
    visibleSize = eng::Director::instance().getVisibleSize();
    registrarTeclaAtras(nullptr);

    // The flag ends the ladder that was passed in: it is swapped for an empty one and the saved
    // copy is erased. This has to happen before ponerDatosPartida reads either of them. Resetting
    // the flag makes the notice appear once.
    if (BDLocal::getBoolForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS)) {
        mostrarAlerta("salido_partida", "pop_ventana.png", "delete_ico.png");
        nuevaEscalera();
        BDLocal::setFalseForKey(BDLocal::BD_LOCAL_FIN_TRAMPAS);
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
    }

    // Runs ahead of the layout because ponerDatosPartida may already take the connection step.
    gestionPartidasReales();
    ponerDatosPartida(false);

    if (BDLocal::mostrarYGuardar(BDLocal::BD_LOCAL_AYUDA_MOSTRADA)) {
        // While this is set, toqueBoton refuses every marker and button; quitarTuto clears it.
        hayPopup = true;
        eng::Sprite* tuto = eng::Sprite::create("tuto.jpg");
        tuto->setPosition(240, 400);
        tuto->setTag(TAG_TUTO);
        addChild(tuto, 1000);
        auto* l = eng::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [this, tuto](eng::Touch* t, eng::Event*) {
            // Returning false leaves the touch unclaimed during loading or in the lobby. Otherwise
            // it is claimed even outside the picture, so nothing underneath reacts to it.
            if (hayCargando || haylobby) return false;
            if (!tocaNodo(t, tuto)) return true;
            quitarTuto(tuto);
            return true;
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, tuto);
    }
    return true;
}

void PantallaPartida::nuevaEscalera() {
    if (datosPartidaLive) datosPartidaLive->release();
    // The new ladder has no language yet; ponerDatosPartida fills in the panel's.
    datosPartidaLive = new PartidaLive();
}

// ------------------------------------------------------------------ layout

void PantallaPartida::ponerDatosPartida(bool) {
    accionAlerta.clear();
    dejamosPulsarPartida = true;
    PartidaLive* p = datosPartidaLive;

    const std::string panel = BDLocal::getStringForKey(BDLocal::IDIOMA_PANEL);
    // A ladder without a language takes the panel's. One that has a different language keeps it,
    // and the player is only told.
    if (!p->has("idioma")) {
        p->setString("idioma", panel);
    } else if (panel != p->getIdioma()) {
        mostrarAlerta("partida_distinto_idioma", "pop_ventana.png", "");
    }
    p->quitar("preguntas");
    eng::log("datos partida %s", Utilidades::textoSinSecretos(p->serialize()).c_str());

    // The sheets are loaded before the first createImgDePlist call below, which takes its images
    // from them.
    Utilidades::crearFicheroPlist("img_partida.plist");
    Utilidades::crearFicheroPlist("eliminado_oponente.plist");
    Utilidades::crearFicheroPlist("eliminado_yo.plist");

    eng::Sprite* fondo = eng::Sprite::create("fondo_partida.jpg");
    fondo->setPosition(240, 400);
    addChild(fondo);
    ponerTrampillas();
    for (int i = 0; i < NUM_TRAMPILLAS; ++i) {
        eng::Sprite* s = Utilidades::createImgDePlist(kPanelLibre[i / 2]);
        // Even panels go left and odd ones right, all waiting at y 850, above the 800-high canvas,
        // until animacionInicio gives them their rows.
        s->setPosition(i % 2 == 0 ? X_PANEL_IZQ : X_PANEL_DER, Y_PANEL_INICIO);
        addChild(s);
        panelesPuntos[i] = s;
    }
    eng::Sprite* volver = eng::Sprite::create("ico_volver.png");
    volver->setPosition(50, 50);
    // ponerListener finds this button by its tag, and toqueBoton tells the nodes apart by the same
    // number.
    volver->setTag(TAG_VOLVER);
    addChild(volver);
    eng::Sprite* borrar = Utilidades::createImgDePlist("bt_abandon.png");
    borrar->setPosition(430, 50);
    borrar->setTag(TAG_BORRAR);
    addChild(borrar);

    // The lists are repaired before they are saved, drawn or handed to the listeners, so all three
    // work from the same entries.
    purgarDatosPartida();
    p = datosPartidaLive;
    // The points are counted afresh from the played list in ponerJugadas, so the total has to
    // start at zero.
    puntosPremio = -1;
    puntosTotal = 0;

    const int ganador = p->getGanador();
    eng::log("ganador %d idUsuario %d", ganador, idPropio());
    const bool decidido = ganador > 0;
    // With an own id of 7, a winner of 7 saves the ladder, a winner of 9 erases the save and shows
    // the elimination, and 0 (undecided) leaves the store as it is.
    if (ganador == idPropio()) {
        p->quitar("preguntas");
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, p->serialize());
    } else if (decidido) {
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
        // Tells onConfirmar to start a new ladder. It must come after the clear at the top of this
        // method.
        accionAlerta = GANADO;
        mostrarEliminado();
    }
    // After an ad the answer of the Java layer runs the connection step. A ladder opened
    // with a client left unusable (a duel dropped on the way here) repairs it at once.
    const int estado = estadoCliente();
    const bool inservible = estado == platform::rt::Uninitialized || estado == platform::rt::PeerCreated ||
                            estado == platform::rt::Joined || estado == platform::rt::Disconnecting ||
                            estado == platform::rt::Disconnected;
    // A decided ladder connects whatever state the client is in, unless an ad is due; an undecided
    // one connects only from one of the states listed above.
    if (decidido ? !publicidadDebida() : inservible) conectarPhoton();

    // Comes after the store has been updated, because it reads the saved ladder to decide whether
    // this one is new.
    animacionInicio();
    const std::vector<int> jugadas = Utilidades::stringToVectorInt(p->tachados, ',');
    ponerJugadas(jugadas);

    // Created after ponerJugadas, which works out the total; made earlier, it would show zero.
    lblPuntos = eng::Label::createWithSystemFont(std::to_string(puntosTotal), kFuenteNegrita, 40);
    lblPuntos->setColor(colores::negro);
    lblPuntos->setPosition(240, 525);
    addChild(lblPuntos);

    ponerListener(jugadas);
}

void PantallaPartida::ponerTrampillas() {
    for (int i = 0; i < NUM_TRAMPILLAS; ++i) {
        eng::Sprite* t = Utilidades::createImgDePlist("oponent_on.png");
        t->setPosition(POS_TRAMPILLAS[i][0], POS_TRAMPILLAS[i][1]);
        // The tag is the marker's number, 1 to 10, as used in the played list; the array index is
        // one less.
        t->setTag(i + 1);
        addChild(t);
        trampillas[i] = t;
    }
}

bool PantallaPartida::perdida() const {
    const int ganador = datosPartidaLive->getGanador();
    // A winner of 0 means that nothing is decided yet, which is not a loss.
    return ganador > 0 && ganador != idPropio();
}

void PantallaPartida::ponerJugadas(const std::vector<int>& tachados) {
    PartidaLive* p = datosPartidaLive;
    const std::vector<std::string> nombres = Utilidades::stringToVectorString(p->nombres, ',');
    std::vector<int> premios = Utilidades::stringToVectorInt(p->puntos_tachados, ',');
    eng::log("tachados %zu nombres %zu puntos %zu", tachados.size(), nombres.size(), premios.size());
    const bool esPerdida = perdida();
    const bool ganada = p->getGanador() == idPropio();
    // The three lists run in parallel: position j holds the marker, the name and the prize of the
    // same duel. A shorter name list gives an empty name, a shorter prize list 0 points.
    for (std::size_t j = 0; j < tachados.size(); ++j) {
        const int n = tachados[j];
        // n - 1 indexes trampillas below, so a number outside 1 to 10 must not get through.
        if (n < 1 || n > NUM_TRAMPILLAS) continue;  // the repair leaves none
        const std::string nombre = j < nombres.size() ? nombres[j] : "";
        eng::Label* lblNombre = eng::Label::createWithSystemFont(nombre, kFuente, 16);
        lblNombre->setColor(colores::blanco);
        lblNombre->enableShadow(eng::Color4B::BLACK, eng::Size(2, -2));

        eng::Sprite* premio = Utilidades::createImgDePlist("oponent_prize.png");
        addChild(premio);
        puntosPremio = 0;
        if (j < premios.size()) {
            // Holds a prize index at first; ponerPuntos turns it into points through the
            // reference, so the sum must come after that call.
            puntosPremio = premios[j];
            ponerPuntos(puntosPremio);
            puntosTotal += puntosPremio;
        }
        eng::Label* lblPremio = eng::Label::createWithSystemFont(std::to_string(puntosPremio), kFuente, 16);
        lblPremio->setColor(colores::negro);
        lblPremio->setPosition(40, 20);
        premio->addChild(lblPremio);

        eng::Sprite* t = trampillas[n - 1];
        // On a lost ladder the last entry keeps its original marker image; the others change to
        // the "off" image.
        if (!(esPerdida && j + 1 == tachados.size())) {
            t->setSpriteFrame("oponent_off.png");
            if (!premios.empty() && j + 1 == premios.size() && ganada &&
                BDLocal::getBoolForKey(BDLocal::BD_LOCAL_ANIMACION_GANAR)) {
                // The newest prize is taken out of the total again so that the count-up can add it
                // on screen. With 500 points from before and a last prize of 1000, the total goes
                // from 1500 back to 500.
                puntosTotal -= puntosPremio;
                mostrarOponenteGanado(nombre, puntosPremio);
            }
        }
        lblNombre->setPosition(t->getPosition() + eng::Vec2(0, 43));
        premio->setPosition(t->getPosition() + eng::Vec2(0, -50));
        addChild(lblNombre);
    }
}

// ------------------------------------------------------------------ repair of the lists

void PantallaPartida::purgarDatosPartida() {
    PartidaLive* p = datosPartidaLive;
    eng::log("%s --- %s --- %s --- ", p->tachados.c_str(), p->nombres.c_str(), p->puntos_tachados.c_str());
    std::vector<int> tachados = Utilidades::stringToVectorInt(p->tachados, ',');
    const std::vector<std::string> nombres = Utilidades::stringToVectorString(p->nombres, ',');
    eng::log("nombres.size() %d  datosPartidaLive->getNumGanados() %d", static_cast<int>(nombres.size()),
             p->numGanados);
    // A ladder never holds more than its ten markers.
    if (tachados.size() > MAX_ENTRADAS) {
        eng::log("tachados de mas %zu", tachados.size());
        // Keeps the first ten entries, as acotar does for the other lists, so the positions still
        // match.
        tachados.resize(MAX_ENTRADAS);
    }
    std::string rehecho;
    for (std::size_t i = 0; i < tachados.size(); ++i) {
        // A reference, so that a replaced number counts as used when the later entries are
        // checked.
        int& n = tachados[i];
        // Only the later copies count as repeated; the first occurrence keeps its number. From
        // "3,3,12," the first 3 stays, the second gets a free number, and 12 gets another because
        // it is out of range.
        const bool repetido = std::count(tachados.begin(), tachados.end(), n) > 1 &&
                              std::find(tachados.begin(), tachados.end(), n) != tachados.begin() + i;
        if (n < 1 || n > NUM_TRAMPILLAS || repetido) {
            eng::log("tachado mal %d", n);
            std::vector<int> libres;
            for (int k = 1; k <= NUM_TRAMPILLAS; ++k)
                if (std::find(tachados.begin(), tachados.end(), k) == tachados.end()) libres.push_back(k);
            // With at most ten entries, one of them bad or repeated, no more than nine numbers can
            // be in use, so the cut to MAX_ENTRADAS above keeps a number free. The check also
            // protects the modulo below from a zero size.
            if (libres.empty()) {
                // No free number: the entry cannot be repaired, and no other can be either.
                eng::log("tachado sin numero libre");
                n = 0;
                continue;
            }
            n = libres[eng::Random::draw(eng::Random::Stream::Game) % libres.size()];
            eng::log("tachado bien %d", n);
        }
        // Entries are written with a comma after each one, the last included; acotar uses the same
        // form.
        rehecho += std::to_string(n) + ",";
    }
    p->tachados = rehecho;
    // Cuts a list to its first ten entries and rewrites it only when it is longer; a shorter one
    // stays exactly as it was.
    auto acotar = [](std::string& lista) {
        std::vector<std::string> v = Utilidades::stringToVectorString(lista, ',');
        if (v.size() <= MAX_ENTRADAS) return;
        lista.clear();
        for (std::size_t i = 0; i < MAX_ENTRADAS; ++i) lista += v[i] + ",";
    };
    acotar(p->nombres);
    acotar(p->puntos_tachados);
    acotar(p->contrarios);
}

// ------------------------------------------------------------------ animations

void PantallaPartida::animacionInicio() {
    // Both conditions are needed: a lost ladder has an empty store too but carries a winner, and a
    // won one has just been saved by ponerDatosPartida.
    const bool nueva =
        BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10).empty() && datosPartidaLive->getGanador() == 0;
    for (int i = 0; i < NUM_TRAMPILLAS; ++i) {
        eng::Sprite* s = panelesPuntos[i];
        const float y = Y_FILAS[i / 2];
        // A ladder already under way gets its panels in place at once, without the drop or the
        // marker timer.
        if (!nueva) {
            s->setPositionY(y);
            continue;
        }
        // The rows drop one after another, the lowest first: row 0 after 0.2 seconds, row 4 after
        // 0.6.
        const float retraso = 0.2f + 0.1f * static_cast<float>(i / 2);
        s->runAction(eng::Sequence::create(
            eng::DelayTime::create(retraso),
            eng::EaseQuarticActionOut::create(eng::MoveTo::create(0.4f, eng::Vec2(s->getPositionX(), y)))));
    }
    if (!nueva) return;
    animacionTrampillas(true);
    // The first wave ends at about 2.2 seconds (1.0 + 0.9 + 0.3) and a later one lasts about 1.4,
    // so neither is still running when the 5 second timer fires.
    schedule(&PantallaPartida::temporizadorTrampillas, 5.0f);
}

void PantallaPartida::temporizadorTrampillas(float) { animacionTrampillas(false); }

void PantallaPartida::animacionTrampillas(bool primeraVez) {
    const float d = primeraVez ? 1.0f : 0.2f;
    eng::log("animacionTrampillas %f", d);
    for (int k = 0; k < NUM_TRAMPILLAS; ++k) {
        eng::Sprite* t = trampillas[k];
        // Only the first wave makes the markers appear from nothing; later ones pulse them from
        // their normal size.
        if (primeraVez) t->setScale(0);
        t->runAction(eng::Sequence::create(eng::DelayTime::create(d + 0.1f * static_cast<float>(k)),
                                           eng::ScaleTo::create(0.2f, 1.2f), eng::ScaleTo::create(0.1f, 1.0f)));
    }
}

void PantallaPartida::ponerPuntos(int& indice) {
    // An index out of range returns untouched, and the caller then adds it to the total as it
    // stands.
    if (indice < 0 || indice >= NUM_PREMIOS) return;
    if (indice == 8) eng::log("poner 5000 izq");
    if (indice == 9) eng::log("poner 5000 der");
    // The panel is changed while indice is still an index; the next line overwrites it with
    // points. Index 5, for instance, marks panel 5 with image 5 / 2 = 2, the 1k one.
    panelesPuntos[indice]->setSpriteFrame(kPanelGanado[indice / 2]);
    indice = tablaPuntos[indice];
}

// ------------------------------------------------------------------ help

void PantallaPartida::quitarTuto(eng::Node* tuto) {
    // A help picture that has already been taken down has no parent, so a repeated close does
    // nothing.
    if (!tuto || !tuto->getParent()) return;
    tuto->removeFromParentAndCleanup(true);
    // The buttons stay refused for another half second, so the tap that closes the help does not
    // also press a marker. The action runs on the screen because the picture has just been
    // removed.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.5f), eng::CallFunc::create([this]() {
                                        hayPopup = false;
                                    })));
}

// ------------------------------------------------------------------ buttons

void PantallaPartida::ponerListener(const std::vector<int>& jugadas) {
    auto* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // The played list is copied into the handler, since the listeners outlive the caller's local
    // list.
    l->onTouchBegan = [this, jugadas](eng::Touch* t, eng::Event* e) { return toqueBoton(t, e, jugadas); };
    eng::EventDispatcher* d = getEventDispatcher();
    bool primero = true;
    auto poner = [&](eng::Node* n) {
        if (!n) return;
        // A listener can be registered with one node only, so the first node takes the original
        // and each further one a clone.
        d->addEventListenerWithSceneGraphPriority(primero ? l : l->clone(), n);
        primero = false;
    };
    for (eng::Sprite* t : trampillas) poner(t);
    poner(getChildByTag(TAG_VOLVER));
    poner(getChildByTag(TAG_BORRAR));
}

bool PantallaPartida::toqueBoton(eng::Touch* toque, eng::Event* evento, const std::vector<int>& jugadas) {
    eng::log("listenerBt hayPopup %s hayCargando %s haylobby %s dejamosPulsarPartida %s", siNo(hayPopup),
             siNo(hayCargando), siNo(haylobby), siNo(dejamosPulsarPartida));
    // Checked before anything else: a popup, the spinner, the lobby or the ad wait blocks markers
    // and buttons alike, and the touch is left unclaimed.
    if (hayPopup || hayCargando || haylobby || !dejamosPulsarPartida) return false;
    eng::Node* nodo = evento->getCurrentTarget();
    if (!tocaNodo(toque, nodo)) return false;
    const int tag = nodo->getTag();
    eng::log("tag %d", tag);
    if (tag == TAG_VOLVER) {
        volverA(Pantallas::principal());
        return true;
    }
    if (tag == TAG_BORRAR) {
        // With no saved ladder there is nothing to lose, so the screen is left without asking;
        // otherwise onConfirmar does the deletion.
        if (BDLocal::getStringForKey(BDLocal::BD_LOCAL_PARTIDA_10).empty()) {
            irA(Pantallas::principal());
            return true;
        }
        accionAlerta = BORRAR;
        mostrarAlertaConfirmacion("borrar_partida", "pop_ventana.png", "delete_ico.png");
        return true;
    }
    if (tag >= 1 && tag <= NUM_TRAMPILLAS) return toqueTrampilla(tag, jugadas);
    return true;
}

void PantallaPartida::onConfirmar() {
    // The pending action decides what the confirmation means. Each branch clears it before
    // leaving, so a second confirmation finds nothing to do, and a plain notice, which sets none,
    // has no effect here.
    const std::string accion = accionAlerta;
    eng::log("PantallaPartida::onConfirmar %s", accion.c_str());
    if (accion == BORRAR) {
        accionAlerta.clear();
        BDLocal::setStringForKey(BDLocal::BD_LOCAL_PARTIDA_10, "");
        volverA(Pantallas::principal());
    } else if (accion == GANADO) {
        accionAlerta.clear();
        irANuevaEscalera();
    } else if (accion == ABANDONAR) {
        accionAlerta.clear();
        volverA(Pantallas::principal());
    }
}

void PantallaPartida::irANuevaEscalera() {
    auto* nueva = new PartidaLive();
    // The language is carried over, so ponerDatosPartida does not replace it with the panel's. It
    // is read before replaceScene, while this screen still holds the old ladder.
    nueva->setString("idioma", datosPartidaLive ? datosPartidaLive->getIdioma() : "");
    eng::Director::instance().replaceScene(createScene(nueva, false));
}

void PantallaPartida::teclaAtras() {
    if (hayPopup || hayCargando) {
        eng::log("CANCEL");
        // During loading the key is swallowed, even with a popup open underneath.
        if (hayCargando) return;
        if (eng::Node* tuto = getChildByTag(TAG_TUTO)) {
            // The help is the ladder's own overlay: the back key closes it as a touch would.
            quitarTuto(tuto);
            return;
        }
        // Only a popup with its content layer has a close sequence.
        if (fondoAlerta && capaAlerta) cerrarPopup(1);
        // With a popup up the key never leaves the screen, even when there was nothing to close.
        return;
    }
    eng::log("ABANDONAR");
    // Leaves without asking and without touching the saved ladder, which stays stored.
    volverA(Pantallas::principal());
    eng::log("ATRAS");
}
