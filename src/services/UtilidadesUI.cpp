// Sprites, frame animations, the button press, the edit box, analytics, the rocket and
// web addresses from outside.

#include "eng/actions.h"
#include "eng/audio.h"
#include "eng/device.h"
#include "eng/edit_box.h"
#include "eng/log.h"
#include "eng/particle_system.h"
#include "eng/sprite.h"
#include "services/MensajesJava.h"
#include "services/Utilidades.h"

namespace {

// Up by 0.2 over the rest scale in the first half, back to it in the second, both axes
// following the horizontal scale. The rest scale is kept by the action, so a press that
// interrupts another starts again from the same rest scale.
class PulsacionBoton : public eng::ActionInterval {
public:
    // The autorelease hands the new action to the frame's pool, so a caller that neither runs nor
    // retains it needs no delete. The tag set here is what animacionBoton looks for when it checks
    // whether a press is already running.
    static PulsacionBoton* create(float escalaReposo) {
        auto* a = new PulsacionBoton();
        a->initWithDuration(0.1f);
        a->reposo_ = escalaReposo;
        a->setTag(Utilidades::TAG_ANIMACION_BOTON);
        a->autorelease();
        return a;
    }
    float reposo() const { return reposo_; }

    void startWithTarget(eng::Node* target) override {
        eng::ActionInterval::startWithTarget(target);
        // Starts from the scale the node has now, not from reposo_. A press that interrupts
        // another at 1.15 therefore climbs from 1.15 to 1.2 without a jump.
        desde_ = target->getScaleX();
    }
    void update(float t) override {
        if (!target_) return;
        // 0.05 s up from where the node stood, 0.05 s back down to the rest scale.
        float arriba = reposo_ + 0.2f;
        // With a rest scale of 1.0 and a start at 1.0, t = 0.25 gives 1.1, t = 0.5 gives 1.2 and t
        // = 0.75 gives 1.1 again.
        float escala;
        if (t < 0.5f) {
            escala = desde_ + (arriba - desde_) * (t / 0.5f);
        } else {
            // The cap keeps a t above 1 from carrying the scale past the rest value.
            float u = t >= 1.0f ? 1.0f : (t - 0.5f) / 0.5f;
            escala = arriba + (reposo_ - arriba) * u;
        }
        target_->setScale(escala);
    }
    // Copies just the rest scale; desde_ is set again when the copy starts on its own target.
    PulsacionBoton* clone() const override {
        auto* a = create(reposo_);
        return a;
    }
    PulsacionBoton* reverse() const override { return nullptr; }

private:
    PulsacionBoton() = default;
    float reposo_ = 1.0f;
    float desde_ = 1.0f;
};

// Frame names count from 1: "humo" with 3 frames asks for humo_1.png, humo_2.png and humo_3.png. A
// missing frame is logged and left out, which shortens the animation instead of stopping it, and
// zero frames give an empty one.
eng::Animation* animacionDeFrames(const std::string& nombre, int frames, float delay) {
    eng::Animation* animacion = eng::Animation::create();
    auto& cache = eng::SpriteFrameCache::instance();
    for (int i = 1; i <= frames; ++i) {
        std::string nombreFrame = nombre + "_" + std::to_string(i) + ".png";
        eng::SpriteFrame* frame = cache.getSpriteFrameByName(nombreFrame);
        if (frame)
            animacion->addSpriteFrame(frame);
        else
            eng::log("no exite la imagen %s en ningun plist", nombreFrame.c_str());
    }
    animacion->setDelayPerUnit(delay);
    return animacion;
}

// Shared start of both mostrarAnimacion variants. The sprite shows the first frame and becomes a
// child of capa, which must already exist; without it the result is null and the callers stop
// there.
eng::Sprite* spriteDeAnimacion(eng::Node* capa, const std::string& nombre, eng::Vec2 posicion, int z) {
    if (!capa) {
        eng::log("mostrarAnimacion %s sin capa", nombre.c_str());
        return nullptr;
    }
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(nombre + "_1.png");
    sprite->setPosition(posicion);
    capa->addChild(sprite, z);
    return sprite;
}

}  // namespace

// Looks in the loaded sprite sheets first and falls back to an image file of the same name, so a
// sheet has to be loaded with crearFicheroPlist before its frames can be found here.
eng::Sprite* Utilidades::createImgDePlist(const std::string& nombreFrame) {
    eng::SpriteFrame* frame = eng::SpriteFrameCache::instance().getSpriteFrameByName(nombreFrame);
    if (frame) return eng::Sprite::createWithSpriteFrame(frame);
    eng::log("no exite la imagen %s en ningun plist", nombreFrame.c_str());
    return eng::Sprite::create(nombreFrame);
}

void Utilidades::crearFicheroPlist(const std::string& fichero) {
    eng::SpriteFrameCache::instance().addSpriteFramesWithFile(fichero);
}

eng::Sprite* Utilidades::mostrarAnimacion(eng::Node* capa, const std::string& nombre, eng::Vec2 posicion,
                                          int frames, float delay, int z) {
    eng::Sprite* sprite = spriteDeAnimacion(capa, nombre, posicion, z);
    if (!sprite) return nullptr;
    eng::Animation* animacion = animacionDeFrames(nombre, frames, delay);
    // The sprite removes itself after the last frame: 8 frames at 0.1 s last 0.8 s. A caller that
    // keeps the returned pointer longer than that must retain the sprite.
    sprite->runAction(eng::Sequence::create(eng::Animate::create(animacion), eng::RemoveSelf::create()));
    return sprite;
}

eng::Sprite* Utilidades::mostrarAnimacionInfinita(eng::Node* capa, const std::string& nombre,
                                                  eng::Vec2 posicion, int frames, float delay, int z) {
    eng::Sprite* sprite = spriteDeAnimacion(capa, nombre, posicion, z);
    if (!sprite) return nullptr;
    eng::Animation* animacion = animacionDeFrames(nombre, frames, delay);
    // An animation without frames (or without time) would spin without end inside one
    // frame; it just shows the first frame then.
    if (animacion->getFrames().empty() || animacion->getDuration() <= 0) return sprite;
    sprite->runAction(eng::RepeatForever::create(eng::Animate::create(animacion)));
    return sprite;
}

void Utilidades::animacionBoton(eng::Node* nodo) {
    if (!nodo) return;
    float reposo = nodo->getScaleX();
    // Halfway through a press the node's own scale may read 1.15. Taking that as the rest scale
    // would make the button grow with each quick tap, so the value comes from the running action.
    // The cast ignores an action of another type that carries the same tag.
    if (auto* enCurso = dynamic_cast<PulsacionBoton*>(nodo->getActionByTag(TAG_ANIMACION_BOTON))) {
        // Read the rest scale before stopAction, which may release the action.
        reposo = enCurso->reposo();
        nodo->stopAction(enCurso);
    }
    nodo->runAction(PulsacionBoton::create(reposo));
}

// Returns a field without a parent; the caller adds it to a node. A tipo of 1 hides the typed
// text, 2 asks for the e-mail keyboard, and other values give a plain single line.
eng::EditBox* Utilidades::campoInput(const std::string& placeholder, eng::Vec2 posicion, eng::Size tamano,
                                     int maxLongitud, int tipo) {
    static const char* const fuente = "RobotoCondensed-Regular.ttf";
    eng::EditBox* campo = eng::EditBox::create(tamano, "campo_input.png");
    campo->setPosition(posicion);
    campo->setFont(fuente, 26);
    campo->setFontColor(eng::Color3B::BLACK);
    campo->setPlaceHolder(placeholder);
    campo->setPlaceholderFont(fuente, 26);
    campo->setPlaceholderFontColor(eng::Color3B(166, 166, 166));
    campo->setMaxLength(maxLongitud);
    campo->setReturnType(eng::EditBox::ReturnType::DONE);
    if (tipo == 1) {
        campo->setInputMode(eng::EditBox::InputMode::SINGLE_LINE);
        campo->setInputFlag(eng::EditBox::InputFlag::PASSWORD);
    } else if (tipo == 2) {
        campo->setInputMode(eng::EditBox::InputMode::EMAIL_ADDRESS);
        campo->setInputFlag(eng::EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    } else {
        campo->setInputMode(eng::EditBox::InputMode::SINGLE_LINE);
        campo->setInputFlag(eng::EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    }
    return campo;
}

void Utilidades::trackGoogleAnalytics(const std::string& evento) { MensajesJava::trackGoogleAnalytics(evento); }

// Both points are in the coordinates of capa, since trail and explosion become its children. The
// trail takes 0.5 s to reach destino, is hidden there, and then the explosion starts at the same
// point.
void Utilidades::cohete(eng::Node* capa, eng::Vec2 origen, eng::Vec2 destino) {
    eng::log("origen %f-%f", origen.x, origen.y);
    eng::log("destino %f-%f", destino.x, destino.y);
    if (!capa) return;

    eng::ParticleEmitter* estela = eng::ParticleEmitter::create("estela_cohete.plist");
    estela->setTexture("estela_cohete.png");
    estela->setPosition(origen);
    capa->addChild(estela, 101);
    // The rocket sounds play whatever the sound setting says.
    eng::AudioEngine::play2d("sonido/firework_rocket_launch.mp3", false, 1.0f);

    // The explosion goes on the layer; the call runs on the trail, which is the layer's
    // child, so it never outlives the layer.
    auto explotar = eng::CallFunc::create([capa, destino] {
        eng::ParticleEmitter* explosion = eng::ParticleEmitter::create("explosion_cohete.plist");
        explosion->setTexture("explosion_cohete.png");
        explosion->setPosition(destino);
        capa->addChild(explosion, 101);
        eng::AudioEngine::play2d("sonido/firework_explode_s011_fi_25.mp3", false, 1.0f);
    });
    estela->runAction(eng::Sequence::create(eng::MoveTo::create(0.5f, destino), eng::Hide::create(), explotar));
}

bool Utilidades::esDireccionWeb(const std::string& direccion) {
    std::size_t resto;
    if (empiezaPorSinMayusculas(direccion, "https://"))
        resto = 8;
    else if (empiezaPorSinMayusculas(direccion, "http://"))
        resto = 7;
    else
        return false;
    if (resto >= direccion.size()) return false;
    // A host must follow, and nothing in the address may be a control character or blank.
    char primero = direccion[resto];
    if (primero == '/' || primero == '?' || primero == '#') return false;
    // The unsigned type matters: where char is signed, bytes from 0x80 up, as in UTF-8 letters,
    // would be negative and fall under the 0x20 test.
    for (unsigned char c : direccion)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

// True means the address passed the check and went to the device, not that a page was opened.
bool Utilidades::abrirDireccionWeb(const std::string& direccion) {
    if (!esDireccionWeb(direccion)) {
        eng::log("direccion web rechazada: %s", direccion.c_str());
        return false;
    }
    eng::Device::openURL(direccion);
    return true;
}
