#pragma once
// The achievements, opened from the main screen: a page taller than the screen, scrolled
// up and down, with the icon of every achievement the server says the player holds, in
// three groups of eight (duels won, ladders won, points earned). The achievements earned
// since the last visit (the local record BDLocal::BD_LOCAL_LOGROS_NUEVOS, which the match
// screens fill) pulse and are announced with a sound; a good answer then clears the
// record. A failed answer only takes the spinner away and keeps the record.
//
// The title and the back and share buttons lie on the page and scroll with it. The back
// key leaves for the main screen only while no popup, spinner or opponent search shows,
// and logs nothing.
#include "eng/scroll_view.h"
#include "ui/Alertas.h"

class PantallaLogros : public Alertas {
public:
    FABRICA_PANTALLA(PantallaLogros)
    static eng::Scene* scene() { return createScene(); }

    // The height of the page; the view shows its top 800 points at first.
    static constexpr float ALTO_PAGINA = 982;

    bool init() override;

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
    void teclaAtras() override;

    void recibirLogros(eng::HttpClient* client, eng::HttpResponse* response);

    // The view that holds the whole page.
    eng::ScrollView* vistaLogros = nullptr;

protected:
    PantallaLogros() = default;
};
