/*
 * Turns a citizen toward its interaction partner. Each rotateBodyToPartner() call first classifies
 * the pose in determineOrientation(), then either takes one rotation step through Navigation or
 * restores normal animation speed, and finally lets snapToInteractor() align the body. The steps
 * communicate through isRotating, dotOrientacoes and the animator's "frente_a_frente" flag.
 * OnAnimatorMove() reads isRotating as well, so the animation moves the body only during such a
 * turn.
 */
#include "population/world/LookAt.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"

using namespace hp;

// Adding the Animator here lets Start() find it and store it in `anim`.
void LookAt::Awake() {
    if (!GetComponent<Animator>()) gameObject().AddComponent<Animator>();
}

void LookAt::Start() {
    // This assignment replaces any constraints the body had before.
    if (Rigidbody* body = GetComponent<Rigidbody>())
        body->constraints = RigidbodyConstraints::FreezePositionY;
    gajo = GetComponent<GajoCitizen>();
    anim = GetComponent<Animator>();
}

void LookAt::rotateBodyToPartner() {
    GajoCitizen* g = gajo.get();
    Animator* a = anim.get();
    if (!g || !a) return;
    InteractionHandler* h = g->behavior ? g->handler() : nullptr;
    GajoCitizen* partner = h ? h->interactingPartner() : nullptr;
    // A non-null partner implies a non-null handler, so `h` can be dereferenced here.
    if (!partner || !h->isInteracting) return;
    determineOrientation(*partner);
    if (isRotating) {
        WalkerAI* w = g->walker.get();
        if (Navigation* nav = w ? w->navigation() : nullptr)
            nav->makeOneRotationStep(partner->transform().position() - transform().position());
    } else {
        a->speed = 1.0f;
    }
    snapToInteractor(dotOrientacoes);
}

// Measures how far the partner lies ahead along this citizen's forward axis. The value is negative
// in front and grows with distance: a partner 1.5 m straight ahead gives -1.5, one 1.5 m behind
// gives 1.5.
void LookAt::determineOrientation(GajoCitizen& partner) {
    Animator& a = *anim;
    Transform& me = transform();
    Transform& other = partner.transform();
    float o = Dot(me.forward(), me.position() - other.position());
    dotOrientacoes = o;
    bool caseA = o > 0.0f;
    // Tests whether a 1 cm step forward by both would widen the gap. With the partner 2 m away and
    // 60 degrees off forward, o is -1; if it faces straight away, the gap grows by about 0.5 cm
    // and 999 is stored.
    if (o < -0.1f &&
        Distance(me.position() + 0.01f * me.forward(), other.position() + 0.01f * other.forward()) >
            Distance(me.position(), other.position())) {
        dotOrientacoes = 999.0f;  // back to back
        caseA = true;
    }
    // While the flag is false, the value picks the animation speed: 2.5 for case A, 1.25 above
    // -0.925, 1.05 above -1.001. At -1.5 none applies, so the turn ends and the flag becomes true.
    // From then on all three tests are skipped, and nothing in this class sets the flag back.
    if (caseA && !a.GetBool("frente_a_frente")) {
        a.speed = 2.5f;
        isRotating = true;
        a.SetBool("frente_a_frente", false);
        return;
    }
    if (dotOrientacoes > -0.925f && !a.GetBool("frente_a_frente")) {
        a.speed = 1.25f;
        isRotating = true;
        a.SetBool("frente_a_frente", false);
        return;
    }
    if (dotOrientacoes > -1.001f && !a.GetBool("frente_a_frente")) {
        a.speed = 1.05f;
        isRotating = true;
        a.SetBool("frente_a_frente", false);
        return;
    }
    a.speed = 1.0f;
    isRotating = false;
    a.SetBool("frente_a_frente", true);
}

// Acts only once the flag is true, so it does nothing while determineOrientation() still asks for
// a turn.
void LookAt::snapToInteractor(float dot) {
    Animator* a = anim.get();
    GajoCitizen* g = gajo.get();
    InteractionHandler* h = g && g->behavior ? g->handler() : nullptr;
    GajoCitizen* partner = h ? h->interactingPartner() : nullptr;
    if (!a || !partner || !a->GetBool("frente_a_frente")) return;
    targetDir = partner->transform().position() - transform().position();
    // Height is removed so the body stays upright. A partner directly above or below then leaves a
    // zero vector, which has no direction to look along.
    targetDir.y = 0.0f;
    if (targetDir == Vector3(0.0f)) return;
    // Beyond 0.25 either way the body faces the partner at once. In between, with the partner
    // beside it or very close, it turns slowly: 0.5 degrees per second is 0.01 degrees in a 0.02 s
    // frame.
    if (dot < -0.25f || dot > 0.25f) {
        transform().setRotation(LookRotation(targetDir));
    } else {
        speed = 0.5f;
        transform().setRotation(
            RotateTowards(transform().rotation(), LookRotation(targetDir), speed * Time::deltaTime()));
    }
}

// Copies the animator's target pose to the body only during an interaction and while isRotating is
// set; otherwise the transform is left as it is.
void LookAt::OnAnimatorMove() {
    GajoCitizen* g = gajo.get();
    Animator* a = anim.get();
    if (!g || !a || !g->behavior) return;
    InteractionHandler* h = g->handler();
    if (!h || !h->interactingPartner() || !h->isInteracting || !isRotating) return;
    transform().SetPositionAndRotation(a->targetPosition(), a->targetRotation());
}

HP_REFLECT(LookAt)
    .field("head", &LookAt::head)
    .field("anim", &LookAt::anim)
    .field("gajo", &LookAt::gajo)
    .field("layerIndex", &LookAt::layerIndex)
    .field("speed", &LookAt::speed)
    .field("step", &LookAt::step)
    .field("angulo", &LookAt::angulo)
    .field("targetDir", &LookAt::targetDir)
    .field("isRotating", &LookAt::isRotating)
    .field("dotOrientacoes", &LookAt::dotOrientacoes)
    .op("rotateBodyToPartner", &LookAt::rotateBodyToPartner);
