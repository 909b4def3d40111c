/*
 * Forwards each banner request to the MensajesJava function that sends the matching message; no
 * banner state is kept here.
 */
#include "services/PublicidadAdmob.h"

#include "services/MensajesJava.h"

void PublicidadAdmob::ponerPublicidadBanner() { MensajesJava::ponerPublicidad(); }
void PublicidadAdmob::bajarPublicidadBanner() { MensajesJava::bajarPublicidad(); }
void PublicidadAdmob::quitarPublicidadBanner() { MensajesJava::quitarPublicidad(); }
void PublicidadAdmob::ponerVisibleBanner() { MensajesJava::ponerVisibleBanner(); }
